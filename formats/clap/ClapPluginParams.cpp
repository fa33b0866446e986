#include "formats/clap/ClapPlugin.h"
#include "plugin/HostModulation.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Tavi::Clap
{

// Host values are plain values in the parameter's own range; the processor's parameters store
// them normalised. Texts come from the framework's conversions, with the unit label appended.
// A parameter's cookie is its entry in `params`, so events that carry it need no search.
// Host modulation is an offset in the same plain units, kept as a fraction of the range.

namespace
{
    bool isStepped (const juce::RangedAudioParameter& parameter) noexcept
    {
        return parameter.isDiscrete() || parameter.isBoolean();
    }

    // A host value clamped to the range; stepped values are truncated to whole numbers as CLAP
    // defines.
    float normalisedFromHost (const juce::RangedAudioParameter& parameter, double plain) noexcept
    {
        const auto& range = parameter.getNormalisableRange();
        auto value = juce::jlimit ((double) range.start, (double) range.end, plain);
        if (isStepped (parameter))
            value = std::trunc (value);
        return parameter.convertTo0to1 ((float) value);
    }
} // namespace

uint32_t ClapPlugin::paramCount() const noexcept
{
    return (uint32_t) params.size();
}

bool ClapPlugin::paramInfo (uint32_t index, clap_param_info_t& info) const
{
    if (index >= params.size())
        return false;

    const auto& p = params[index];
    const auto& range = p.parameter->getNormalisableRange();

    info = {};
    info.id = p.id;
    info.flags = 0;
    if (p.parameter->isAutomatable())
        info.flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (isStepped (*p.parameter))
        info.flags |= CLAP_PARAM_IS_STEPPED;
    if (p.parameter == processor->getBypassParameter())
        info.flags |= CLAP_PARAM_IS_BYPASS;
    if (hostModulation != nullptr && hostModulation->isTarget ((int) index))
        info.flags |= CLAP_PARAM_IS_MODULATABLE;
    info.cookie = const_cast<Param*> (&p);
    p.parameter->getName (CLAP_NAME_SIZE - 1).copyToUTF8 (info.name, sizeof (info.name));
    info.module[0] = 0;
    info.min_value = range.start;
    info.max_value = range.end;
    info.default_value = plainValueOf (p, p.parameter->getDefaultValue());
    return true;
}

int ClapPlugin::paramIndexForId (clap_id id) const noexcept
{
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].id == id)
            return (int) i;
    return -1;
}

int ClapPlugin::paramIndexFor (clap_id id, const void* cookie) const noexcept
{
    // A cookie is trusted only when it is one of our entries and names the same parameter.
    const auto address = reinterpret_cast<std::uintptr_t> (cookie);
    const auto first = reinterpret_cast<std::uintptr_t> (params.data());
    if (cookie != nullptr && address >= first && (address - first) % sizeof (Param) == 0)
    {
        const auto index = (address - first) / sizeof (Param);
        if (index < params.size() && params[index].id == id)
            return (int) index;
    }
    return paramIndexForId (id);
}

clap_id ClapPlugin::clapIdOfParameter (const char* parameterId) const noexcept
{
    if (parameterId != nullptr)
        for (const auto& p : params)
            if (p.parameter->getParameterID() == parameterId)
                return p.id;
    return CLAP_INVALID_ID;
}

double ClapPlugin::plainValueOf (const Param& p, float normalised) const noexcept
{
    return (double) p.parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));
}

bool ClapPlugin::paramValue (clap_id id, double& value) const
{
    const int index = paramIndexForId (id);
    if (index < 0)
        return false;

    const auto& p = params[(size_t) index];
    value = plainValueOf (p, p.parameter->getValue());
    return true;
}

bool ClapPlugin::paramValueToText (clap_id id, double value, char* display, uint32_t size) const
{
    const int index = paramIndexForId (id);
    if (index < 0 || display == nullptr || size == 0 || ! std::isfinite (value))
        return false;

    const auto* parameter = params[(size_t) index].parameter;
    const float normalised = normalisedFromHost (*parameter, value);
    auto text = parameter->getText (normalised, (int) size - 1);
    if (const auto label = parameter->getLabel(); label.isNotEmpty())
        text << " " << label;

    text.copyToUTF8 (display, size);
    return true;
}

bool ClapPlugin::paramTextToValue (clap_id id, const char* display, double& value) const
{
    const int index = paramIndexForId (id);
    if (index < 0 || display == nullptr)
        return false;

    // The host's text is read only when it is well-formed UTF-8: the framework's string functions
    // step past the end of a malformed one. A kilobyte is more than any value's text.
    constexpr int maxTextBytes = 1024;
    const auto length = (int) strnlen (display, (size_t) maxTextBytes + 1);
    if (length > maxTextBytes || ! juce::CharPointer_UTF8::isValidString (display, length))
        return false;

    const auto* parameter = params[(size_t) index].parameter;
    auto text = juce::String::fromUTF8 (display, length).trim();
    if (const auto label = parameter->getLabel(); label.isNotEmpty() && text.endsWithIgnoreCase (label))
        text = text.dropLastCharacters (label.length()).trimEnd();
    if (text.isEmpty())
        return false;

    // Text that names no value is refused rather than read as the framework's fallback value.
    const bool isNumber = text.containsAnyOf ("0123456789");

    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (parameter))
    {
        const int label = choice->choices.indexOf (text, true);
        if (label < 0 && ! isNumber)
            return false;
        value = label >= 0 ? (double) label : juce::jlimit (0.0, (double) (choice->choices.size() - 1), (double) text.getIntValue());
        return true;
    }

    const float normalised = parameter->getValueForText (text);
    if (! std::isfinite (normalised))
        return false; // "nan", "inf"
    if (! isNumber && ! (isStepped (*parameter) && parameter->getText (normalised, 0).equalsIgnoreCase (text)))
        return false;

    value = (double) parameter->convertFrom0to1 (normalised);
    return true;
}

void ClapPlugin::applyParamEvent (const clap_event_header_t& header) noexcept
{
    if (header.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;
    if (header.type == CLAP_EVENT_PARAM_MOD && header.size >= sizeof (clap_event_param_mod_t))
        applyParamModEvent (reinterpret_cast<const clap_event_param_mod_t&> (header));
    if (header.type != CLAP_EVENT_PARAM_VALUE || header.size < sizeof (clap_event_param_value_t))
        return;

    const auto& event = reinterpret_cast<const clap_event_param_value_t&> (header);
    const int index = paramIndexFor (event.param_id, event.cookie);
    if (index < 0 || ! std::isfinite (event.value))
        return;

    auto* parameter = params[(size_t) index].parameter;
    const float normalised = normalisedFromHost (*parameter, event.value);
    if (parameter->getValue() != normalised)
        parameter->setValueNotifyingHost (normalised);
}

// Only whole-instance modulation: the parameters are not declared modulatable per note or key.
// An amount of zero ends the modulation.
void ClapPlugin::applyParamModEvent (const clap_event_param_mod_t& event) noexcept
{
    if (hostModulation == nullptr || event.note_id >= 0 || event.key >= 0 || ! std::isfinite (event.amount))
        return;

    const int index = paramIndexFor (event.param_id, event.cookie);
    if (index < 0 || ! hostModulation->isTarget (index))
        return;

    const auto& range = params[(size_t) index].parameter->getNormalisableRange();
    const double span = (double) range.end - (double) range.start;
    hostModulation->set (index, span > 0.0 ? (float) juce::jlimit (-1.0, 1.0, event.amount / span) : 0.0f);
}

void ClapPlugin::paramFlush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    if (! initialised)
        return;
    applyHostParamEvents (in);
    emitQueuedChanges (out);
}

} // namespace Tavi::Clap
