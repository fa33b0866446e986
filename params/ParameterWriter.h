#pragma once

#include "engine/EngineSettings.h"

#include <juce_data_structures/juce_data_structures.h>

namespace Tavi
{

// How the processor's own features (presets, MIDI, Mutate) change and read the parameters,
// without reaching into the processor. Message thread, except that a host may change programs
// (silent sets) from a thread of its own.
class ParameterWriter
{
public:
    virtual ~ParameterWriter() = default;

    // From a plain value. With notify, inside a host-notified change gesture; without, silently,
    // and the raw value cell holds the new value at once. Unknown IDs are ignored.
    virtual void setParameterPlain (const juce::String& id, float plainValue, bool notify) = 0;

    // From a normalised position (clamped to 0..1), inside a host-notified change gesture.
    virtual void setParameterNormalised (const juce::String& id, float normalised) = 0;

    // A switch flipped inside a host-notified change gesture.
    virtual void toggleParameter (const juce::String& id) = 0;

    // The current unmodulated values.
    virtual EngineSettings makeEngineSettings() const noexcept = 0;

    // A copy of the parameter tree with every current value (the PARAM children of saved
    // states and preset files).
    virtual juce::ValueTree copyParameterState() = 0;
};

} // namespace Tavi
