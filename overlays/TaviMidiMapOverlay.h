#pragma once

#include "modulation/MidiMappingTable.h"
#include "overlays/TargetItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace Tavi
{

// MIDI map mode: dims the editor, frames every mappable control with its binding, arms
// learning on a click and offers learn, invert, remove and clear on a right click.
class TaviMidiMapOverlay : public juce::Component
{
public:
    // Menu item IDs of the context menu.
    enum MenuItem { learnItem = 1, invertItem = 2, removeItem = 3, clearAllItem = 4, assignedItem = 99 };

    explicit TaviMidiMapOverlay (MidiMappingTable& table);
    ~TaviMidiMapOverlay() override;

    void mouseDown (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    std::function<std::vector<TargetItem>()> getTargets;
    std::function<std::vector<juce::Rectangle<int>>()> getPassThroughAreas;
    std::function<void()> onChanged;

    // The first active entry of a target, in table order.
    static std::optional<MidiMapping> entryFor (const MidiMappingTable::Entries& entries, int kind, int sub);

    // The context menu of a target, given the table's entries.
    static juce::PopupMenu buildContextMenu (const TargetItem& target, const MidiMappingTable::Entries& entries);

    // Applies a context-menu result for the target (kind, sub).
    void applyMenuResult (int result, int kind, int sub);

    // The one-line hint of what to do, drawn centred in the area the owner gives (in the
    // overlay's coordinates).
    void setHintArea (juce::Rectangle<int> area) { hintArea = area; }
    juce::Rectangle<int> getHintArea() const noexcept { return hintArea; }
    juce::String getHintText() const;

private:
    void showContextMenu (const TargetItem& target);
    void notifyChanged();

    void paintHint (juce::Graphics& g) const;

    MidiMappingTable& table;
    juce::Rectangle<int> hintArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaviMidiMapOverlay)
};

} // namespace Tavi
