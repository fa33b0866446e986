/*
 * Builds the MIDI buffers and saved-state trees that mapping tests feed in, so a test can state
 * its input as a short list. MapAttributes becomes one Map child through mapTree, and mappingsTree
 * gathers such children in list order under a single MidiMappings root.
 */
#pragma once

#include "modulation/MidiMappingTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>

namespace Tavi::Testing
{

// The messages get sample positions 0, 1, 2 and so on, so the buffer keeps the order of the list.
inline juce::MidiBuffer bufferOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer buffer;
    int position = 0;
    for (const auto& m : messages)
        buffer.addEvent (m, position++);
    return buffer;
}

inline juce::MidiMessage cc (int number, int value, int channel = 1)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}

// A Map child as the saved state holds it.
struct MapAttributes
{
    int src = 0;
    int ch = 0;
    int num = 0;
    bool inv = false;
    int kind = 0;
    int sub = 0;
};

inline juce::ValueTree mapTree (const MapAttributes& m)
{
    juce::ValueTree map ("Map");
    map.setProperty ("src", m.src, nullptr);
    map.setProperty ("ch", m.ch, nullptr);
    map.setProperty ("num", m.num, nullptr);
    map.setProperty ("inv", m.inv, nullptr);
    map.setProperty ("kind", m.kind, nullptr);
    map.setProperty ("sub", m.sub, nullptr);
    return map;
}

inline juce::ValueTree mappingsTree (std::initializer_list<MapAttributes> maps)
{
    juce::ValueTree tree ("MidiMappings");
    for (const auto& m : maps)
        tree.appendChild (mapTree (m), nullptr);
    return tree;
}

constexpr int kindOf (MidiTargetKind k) { return (int) k; }
// Counts from firstValueKind, which itself gives 0; a kind before it gives a negative number.
constexpr int valueIndex (MidiTargetKind k) { return (int) k - firstValueKind; }

} // namespace Tavi::Testing
