#include "editor/TaviAudioProcessorEditor.h"
#include "plugin/TaviAudioProcessor.h"

namespace Tavi
{

// Placeholder window until the editor lands.
TaviAudioProcessorEditor::TaviAudioProcessorEditor (TaviAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setResizable (true, true);
    setResizeLimits (700, 550, 1040, 820);
    setSize (780, 610);
}

TaviAudioProcessorEditor::~TaviAudioProcessorEditor() = default;

void TaviAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0d1117));
    g.setColour (juce::Colours::white);
    g.drawText ("Tavi", getLocalBounds(), juce::Justification::centred);
}

} // namespace Tavi
