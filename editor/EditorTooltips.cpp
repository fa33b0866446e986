// The editor's tooltips: for each control its name and current value, what it does, and its
// MIDI binding when it has one.

#include "editor/TaviAudioProcessorEditor.h"

#include "editor/PresetPillButton.h"
#include "engine/Trajectories.h"
#include "overlays/MidiBindingText.h"
#include "plugin/TaviAudioProcessor.h"

#include <cmath>

namespace Tavi
{

namespace
{
    // Built with fromUTF8 because the literal holds bytes outside ASCII, which the plain string
    // constructor does not accept.
    const juce::String separator = juce::String::fromUTF8 ("  \xc2\xb7  ");

    juce::String onOff (bool on) { return on ? "on" : "off"; }

    // Takes a linear peak. A level of 0.5 shows as -6.0 dB; at 0.00001, which is -100 dB, or below
    // it shows "silent".
    juce::String decibels (float peak)
    {
        return peak > 1.0e-5f ? juce::String (juce::Decibels::gainToDecibels (peak), 1) + " dB" : juce::String ("silent");
    }

    // The table below is read by knob index, so it needs an entry for each knob that allKnobs()
    // returns, in the same order.
    struct KnobTip
    {
        const char* name;
        const char* does;
    };

    // By knob, in the editor's order (the two SPEED knobs first).
    const KnobTip knobTips[] {
        { "Speed", "How fast the source travels: one cycle per note value of the host tempo." },
        { "Speed", "How fast the source travels, in cycles per second." },
        { "Radius", "How far from your head the source travels." },
        { "3D Depth", "Interaural delay and head shadow: how strongly the direction is heard." },
        { "Doppler", "Pitch shift from the source's changing distance." },
        { "Distance Air", "Diffuse reflections around the source, darker and wider with distance." },
        { "Mono Bass", "Below this frequency the sound stays mono and centred (OFF below 35 Hz)." },
        { "Mix", "Balance of the dry input and the moved sound." },
    };

    // Indexed by motion mode, in step with modeButtons and modeLabels; a new mode needs its line
    // at the same place in all of them.
    const char* const modeTips[] {
        "Circles the listener.",
        "Traces a figure eight around the head.",
        "Swings left and right in front of the listener.",
        "Wanders along a smooth random path.",
        "Jumps between eight fixed points, gliding briefly.",
        "Stays where you place it on the field.",
    };
} // namespace

// Looks the target up among the current MIDI entries. An unbound target gives an empty string,
// which formatTooltip() takes as a sign to leave the line out.
juce::String TaviAudioProcessorEditor::bindingText (int kind, int sub) const
{
    if (const auto entry = TaviMidiMapOverlay::entryFor (processor.midiTable.getView().entries, kind, sub))
        return midiBindingDescription (*entry);
    return {};
}

// Builds the text line by line: the name with its value, then the description, then one line per
// binding. Empty parts leave neither a separator nor a blank line, so callers can pass {} for
// whatever a control does not have.
juce::String TaviAudioProcessorEditor::formatTooltip (const juce::String& name, const juce::String& value, const juce::String& does,
                                                      std::initializer_list<std::pair<const char*, juce::String>> bindings)
{
    auto text = value.isEmpty() ? name : name + separator + value;
    if (does.isNotEmpty())
        text << "\n" << does;
    for (const auto& [prefix, binding] : bindings)
        if (binding.isNotEmpty())
            text << "\n" << prefix << binding;
    return text;
}

// Works out the text for the component under the mouse. The tests run in order and the first match
// returns, so the panels that lie over the editor come before its own controls. The values are
// read at the time of the call, and an empty result means no tooltip.
juce::String TaviAudioProcessorEditor::tooltipFor (juce::Component& component)
{
    // The popover and the browser describe their own children, at any depth.
    if (lfoPopover.isParentOf (&component))
        return lfoPopover.tooltipFor (component);
    if (presetBrowser.isParentOf (&component))
        return presetBrowser.tooltipFor (component);
    // The overlay is a single component, so its target has to be found from the mouse position
    // instead.
    if (&component == &midiMapOverlay)
        return midiMapTooltip();

    // One snapshot of the settings supplies the on and off states below, so the text follows the
    // processor and not the look of a button.
    const auto settings = processor.makeEngineSettings();
    // A control also matches when the mouse is over one of its child components.
    const auto is = [&component] (const juce::Component& control) { return &component == &control || control.isParentOf (&component); };
    const auto midi = [this] (MidiTargetKind kind, int sub = 0) { return bindingText ((int) kind, sub); };

    const auto knobs = allKnobs();
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        if (! is (*knobs[i]))
            continue;
        // Both SPEED knobs share slot 0, so knob indices 0 and 1 give 0, index 2 (Radius) gives 1
        // and index 7 (Mix) gives 6. The same slot number addresses the LFO bank, the Mutate locks
        // and the MIDI targets.
        const int slot = juce::jmax (0, (int) i - 1);
        auto does = juce::String (knobTips[i].does);
        if (processor.lfoBank.getSlot (slot).enabled)
            does << " An LFO moves it (right-click to edit).";
        else
            does << " Right-click for its LFO, Mutate lock and MIDI learn.";
        if (processor.knobLocks[(size_t) slot])
            does << " Locked against Mutate.";
        // The MIDI kinds of the knobs must follow Rate without gaps and in slot order, as the kind
        // is computed by adding the slot to it.
        return formatTooltip (knobTips[i].name, knobs[i]->getValueText(), does,
                              { { "MIDI: ", midi ((MidiTargetKind) ((int) MidiTargetKind::Rate + slot)) } });
    }

    // One index ties together the button, its label, its description and the sub-number of its
    // MIDI target.
    for (int i = 0; i < numModes; ++i)
        if (is (modeButtons[(size_t) i]))
            return formatTooltip (juce::String ("Motion: ") + modeLabels[(size_t) i], i == settings.mode ? "on" : "off", modeTips[i],
                                  { { "MIDI: ", midi (MidiTargetKind::Mode, i) } });

    if (is (syncButton))
        return formatTooltip ("Tempo Sync", onOff (settings.sync),
                              "On, the speed follows the host's tempo in note values; off, it is a free rate in Hz.",
                              { { "MIDI: ", midi (MidiTargetKind::SyncToggle) } });
    if (is (dualButton))
        return formatTooltip ("Dual Mirror", settings.dualMode ? "dual" : "single",
                              "Dual puts the left input at the source and the right input at its mirror image opposite.",
                              { { "MIDI: ", midi (MidiTargetKind::DualToggle) } });
    if (is (directionButton))
        return formatTooltip ("Direction", settings.reverseDir ? "counter-clockwise" : "clockwise",
                              "Which way the source travels around the listener.",
                              { { "MIDI: ", midi (MidiTargetKind::DirectionToggle) } });
    if (is (reactButton))
        return formatTooltip ("Audio Reactive", onOff (settings.reactOn), "Transients of the input push the source outwards.",
                              { { "MIDI: ", midi (MidiTargetKind::ReactToggle) } });
    // Any value other than binaural shows the first label. The description includes the name of
    // the current response set, and there is no binding line for this control.
    if (is (headModelButton))
        return formatTooltip ("Head Model", headModelLabels[settings.headModel == (int) HeadModel::binaural ? 1 : 0],
                              "Classic: panning, an interaural delay and a head shadow. Binaural: measured head-related responses ("
                                  + processor.hrtf.getSetName() + "), for headphones. Load your own in the info menu.",
                              {});
    if (is (activeButton))
        return formatTooltip ("Bypass", settings.bypass ? "bypassed" : "active",
                              "Bypassed, the input passes through unchanged (with a short cross-fade).",
                              { { "MIDI: ", midi (MidiTargetKind::BypassToggle) } });

    // The arrows and the pill all show the preset that is loaded now, not the one a click would
    // load.
    const auto presetName = processor.presets.getCurrentPresetName();
    if (is (prevButton))
        return formatTooltip ("Previous Preset", presetName, "Loads the preset before this one in the browser's list.",
                              { { "MIDI: ", midi (MidiTargetKind::PreviousPreset) } });
    if (is (nextButton))
        return formatTooltip ("Next Preset", presetName, "Loads the preset after this one in the browser's list.",
                              { { "MIDI: ", midi (MidiTargetKind::NextPreset) } });
    // The description comes from the tooltip set on the button itself, so that text is kept in one
    // place.
    if (is (mutateButton))
        return formatTooltip ("Mutate", {}, mutateButton.getTooltip(), { { "MIDI: ", midi (MidiTargetKind::Mutate) } });
    if (is (midiButton))
    {
        // Only a count of exactly 1 takes the singular; 0 reads "0 mappings".
        const int mappings = processor.midiTable.countActiveMappings();
        return formatTooltip ("MIDI Map", mappings == 1 ? juce::String ("1 mapping") : juce::String (mappings) + " mappings",
                              midiButton.getTooltip(), {});
    }
    if (is (infoButton))
        return formatTooltip ("More", {}, "The preset browser, saving, reset, clearing every knob LFO or MIDI mapping, and links.", {});
    if (is (*presetPill))
    {
        const auto zone = presetPill->getTooltip(); // set by the pill for the part under the mouse
        return formatTooltip ("Preset", presetName, zone.isNotEmpty() ? zone : juce::String ("Open Preset Browser"), {});
    }

    if (is (radar))
    {
        // The position comes from the raw parameter values and is not part of the settings
        // snapshot; two decimals are shown.
        const auto x = processor.parameters.getRawParameterValue (ParamIDs::manualX)->load();
        const auto y = processor.parameters.getRawParameterValue (ParamIDs::manualY)->load();
        const auto place = "x " + juce::String (x, 2) + ", y " + juce::String (y, 2);
        // The same drag means two things: in manual mode it sets the source's place, in the others
        // it moves the whole path. The two axes are separate MIDI targets, so up to two binding
        // lines follow.
        return formatTooltip ("Tavi Field", place,
                              settings.mode == (int) MotionMode::manual ? "Drag to place the source; double-click sends it to the front."
                                                 : "Drag to shift the path; double-click returns it to the front.",
                              { { "MIDI X: ", midi (MidiTargetKind::PositionX) }, { "MIDI Y: ", midi (MidiTargetKind::PositionY) } });
    }

    // The meter is an area of the editor and not a component of its own, so it is tested by mouse
    // position, and only when the editor itself is under the mouse. Two extra pixels on each side
    // make the narrow area easier to hit.
    if (&component == this && meterBounds.expanded (2).contains (getMouseXYRelative()))
        return formatTooltip ("Output Level",
                              "L " + decibels (EngineReadout::load (processor.readout.peakLeft)) + ", R "
                                  + decibels (EngineReadout::load (processor.readout.peakRight)),
                              "The peak level of each output channel.", {});

    return {};
}

// Over a target in MIDI map mode: the target, its binding and what a click does.
juce::String TaviAudioProcessorEditor::midiMapTooltip()
{
    // Target areas are compared in the overlay's own coordinates. Where two areas overlap, the
    // first in the list is described.
    const auto mouse = midiMapOverlay.getMouseXYRelative().toFloat();
    for (const auto& target : buildTargetList())
    {
        if (! target.area.contains (mouse))
            continue;
        const auto binding = bindingText (target.kind, target.sub);
        return formatTooltip (target.label, binding.isNotEmpty() ? binding : juce::String ("not mapped"),
                              "Click, then move a MIDI control to bind it; right-click for more.", {});
    }
    return {};
}

} // namespace Tavi
