/*
 * Brings a processor into the state the command line asks for and prints the tables that tell a
 * user what can be asked. The apply functions turn a refusal by the processor, or a text that fits
 * no preset or parameter, into a failed result with a message for the user. Presets and parameter
 * values are set silently, so syncParameterTree() has to run after them and before the state is
 * saved.
 */
#include "tools/render/ProcessorSetup.h"
#include "tools/common/CommandLine.h"

namespace Tavi::Tools
{

void syncParameterTree (TaviAudioProcessor& processor)
{
    for (const auto* id : allParameterIds)
    {
        auto child = processor.parameters.state.getChildWithProperty ("id", juce::String (id));
        // An id without a raw value cell or without a child in the tree is skipped. The null undo
        // manager keeps the write out of any undo history.
        if (const auto* raw = processor.parameters.getRawParameterValue (id); raw != nullptr && child.isValid())
            child.setProperty ("value", raw->load(), nullptr);
    }
}

juce::Result applyHostState (TaviAudioProcessor& processor, const juce::MemoryBlock& state)
{
    if (! processor.restoreStateInformation (state.getData(), (int) state.getSize()))
        return juce::Result::fail ("not a Tavi host state the plug-in would restore");
    return juce::Result::ok();
}

// The whole bank is searched for the name before the text is tried as a number, so a preset whose
// name is made of digits wins over the index. The name has to match exactly, including upper and
// lower case.
juce::Result applyFactoryPreset (TaviAudioProcessor& processor, const juce::String& nameOrIndex)
{
    const auto& bank = processor.presets.getFactoryBank();
    for (size_t i = 0; i < bank.size(); ++i)
    {
        if (bank[i].name == nameOrIndex)
        {
            processor.presets.loadFactoryPreset ((int) i, false);
            return juce::Result::ok();
        }
    }

    const auto index = parseInteger (nameOrIndex);
    if (! index.has_value())
        return juce::Result::fail ("no factory preset named '" + nameOrIndex + "' (see --list-presets)");
    // Indices count from 0 as in the --list-presets table: a bank of 3 takes 0 to 2, and both -1
    // and 3 are refused.
    if (*index < 0 || *index >= (int) bank.size())
        return juce::Result::fail ("factory preset index " + nameOrIndex + " is outside 0.."
                                   + juce::String ((int) bank.size() - 1));
    processor.presets.loadFactoryPreset (*index, false);
    return juce::Result::ok();
}

juce::Result applyPresetFile (TaviAudioProcessor& processor, const juce::String& xmlText)
{
    if (! processor.presets.applyPresetXml (xmlText, false))
        return juce::Result::fail ("not a Tavi preset");
    return juce::Result::ok();
}

namespace
{
    // Gives the value in the parameter's own units, not the 0..1 form, or nothing if the text does
    // not fit. Range is not checked here; applyParameterText() does that afterwards.
    std::optional<float> plainValueFromText (const juce::RangedAudioParameter& param, const juce::String& text)
    {
        // Numbers are tried first for all parameter types, so a choice also takes its index and a
        // switch takes 0 or 1. A choice label that reads as a number would therefore be taken as
        // an index.
        if (const auto number = parseNumber (text))
            return (float) *number;

        if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&param))
        {
            // The label is matched without regard to case, and its position in the list is the
            // plain value: the third label gives 2.0.
            const auto index = choice->choices.indexOf (text, true);
            return index >= 0 ? std::optional<float> ((float) index) : std::nullopt;
        }
        if (dynamic_cast<const juce::AudioParameterBool*> (&param) != nullptr)
        {
            if (text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("true"))
                return 1.0f;
            if (text.equalsIgnoreCase ("off") || text.equalsIgnoreCase ("false"))
                return 0.0f;
        }
        return std::nullopt;
    }

    // Three decimals at most, without trailing zeros: 0.5 goes from "0.500" to "0.5", and 10 from
    // "10.000" to "10." to "10". The point stops the first trim, so the zero of the 10 survives.
    // Values below 0.0005 print as "0".
    juce::String formatNumber (float v)
    {
        return juce::String (v, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    }

    juce::String rangeText (const juce::RangedAudioParameter& param)
    {
        const auto& range = param.getNormalisableRange();
        return formatNumber (range.start) + " .. " + formatNumber (range.end);
    }
} // namespace

juce::Result applyParameterText (TaviAudioProcessor& processor, const juce::String& id, const juce::String& text)
{
    auto* param = processor.parameters.getParameter (id);
    if (param == nullptr)
        return juce::Result::fail ("unknown parameter '" + id + "' (see --list-params)");

    // An empty optional means the text could not be read at all. It is kept apart from a readable
    // number out of range so that the user gets the message that fits.
    const auto value = plainValueFromText (*param, text);
    if (! value.has_value())
        return juce::Result::fail ("'" + text + "' is not a value of " + id + " (see --list-params)");

    const auto& range = param->getNormalisableRange();
    // Both ends are allowed. An outside value is refused here and not clamped, so a mistyped
    // number does not turn quietly into the nearest limit.
    if (*value < range.start || *value > range.end)
        return juce::Result::fail ("value " + text + " of " + id + " is outside " + rangeText (*param));

    processor.setParameterPlain (id, *value, false);
    return juce::Result::ok();
}

juce::String describeParameters (TaviAudioProcessor& processor)
{
    juce::String out;
    out << juce::String ("#").paddedLeft (' ', 2) << "  " << juce::String ("id").paddedRight (' ', 11)
        << juce::String ("name").paddedRight (' ', 19) << juce::String ("type").paddedRight (' ', 8)
        << juce::String ("range").paddedRight (' ', 15) << juce::String ("default").paddedRight (' ', 14)
        << "unit / values\n";

    int row = 0;
    for (auto* base : processor.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (base);
        if (param == nullptr)
            continue;

        const auto& range = param->getNormalisableRange();
        // getDefaultValue() is normalised to 0..1, while the table shows plain values: a choice of
        // three labels with default 0.5 comes out as index 1.
        const auto defaultPlain = range.convertFrom0to1 (param->getDefaultValue());
        juce::String type = "float", defaultText = formatNumber (defaultPlain), extra = param->getLabel();

        if (const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
        {
            type = "choice";
            defaultText << " " << choice->choices[juce::roundToInt (defaultPlain)];
            extra = choice->choices.joinIntoString ("|");
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (param) != nullptr)
        {
            type = "bool";
            defaultText << (defaultPlain > 0.5f ? " on" : " off");
        }
        else
        {
            // The comma is added only after a unit label; without one the column starts with
            // "step". An interval of 0 means a continuous range and prints nothing.
            if (range.interval > 0.0f)
                extra = (extra.isEmpty() ? juce::String() : extra + ", ") + "step " + formatNumber (range.interval);
            if (range.skew != 1.0f)
                extra << ", skew " << formatNumber (range.skew);
        }

        // The widths have to match those of the heading above. Padding never shortens a text, so
        // an entry longer than its column pushes the rest of its row to the right. Rows count from
        // 1 and skip parameters that are not ranged.
        out << juce::String (++row).paddedLeft (' ', 2) << "  " << param->getParameterID().paddedRight (' ', 11)
            << param->getName (64).paddedRight (' ', 19) << type.paddedRight (' ', 8)
            << rangeText (*param).paddedRight (' ', 15) << defaultText.paddedRight (' ', 14) << extra << "\n";
    }
    return out;
}

juce::String describeFactoryPresets (const TaviAudioProcessor& processor)
{
    juce::String out;
    out << juce::String ("#").paddedLeft (' ', 3) << "  " << juce::String ("name").paddedRight (' ', 30) << "category\n";
    int index = 0;
    // Numbered from 0, unlike the parameter table, because applyFactoryPreset() takes this number
    // as its index.
    for (const auto& preset : processor.presets.getFactoryBank())
        out << juce::String (index++).paddedLeft (' ', 3) << "  " << preset.name.paddedRight (' ', 30) << preset.category << "\n";
    return out;
}

} // namespace Tavi::Tools
