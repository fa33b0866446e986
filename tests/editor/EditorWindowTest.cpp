#include "EditorTestSupport.h"
#include "editor/PresetPillButton.h"
#include "editor/TaviAudioProcessorEditor.h"
#include "plugin/TaviAudioProcessor.h"

using namespace Tavi;

namespace
{
    float plain (TaviAudioProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }
} // namespace

TEST (EditorWindow, RadarPlacesTheManualPosition)
{
    TaviAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& radar = dynamic_cast<TaviAudioProcessorEditor&> (*editor).getRadar();
    EXPECT_EQ (radar.getBounds(), juce::Rectangle<int> (14, 64, 752, 340));

    radar.mouseDown (EditorTest::mouseAt (radar, { 376 + 5000, 172 }));
    radar.mouseUp (EditorTest::mouseAt (radar, { 376 + 5000, 172 }));
    EXPECT_NEAR (plain (processor, ParamIDs::manualX), 1.0f, 1e-3f);
    EXPECT_NEAR (plain (processor, ParamIDs::manualY), 0.0f, 1e-3f);

    radar.mouseDown (EditorTest::mouseAt (radar, { 100, 100 }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_NEAR (plain (processor, ParamIDs::manualX), 0.0f, 1e-3f);
    EXPECT_NEAR (plain (processor, ParamIDs::manualY), 0.65f, 1e-3f);
    EXPECT_EQ (radar.getTrailCount(), 0);

    processor.editorBeingDeleted (editor.get());
}

TEST (EditorWindow, SnapshotDefaultWindow)
{
    TaviAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& window = dynamic_cast<TaviAudioProcessorEditor&> (*editor);
    EXPECT_EQ (editor->getWidth(), 780);
    EXPECT_EQ (editor->getHeight(), 610);

    EngineReadout::store (processor.readout.inputLevel, 0.4f);
    for (int i = 0; i < 30; ++i)
    {
        EngineReadout::store (processor.readout.sourceX, 0.78f * std::sin (0.1f * (float) i));
        EngineReadout::store (processor.readout.sourceY, 0.78f * std::cos (0.1f * (float) i));
        window.getRadar().pushFrame (processor.readout, processor.makeEngineSettings());
    }

    const auto image = EditorTest::snapshot (*editor, "editor", 1.0f);
    EXPECT_GT (EditorTest::coverage (image), 0.1);

    editor->setSize (1040, 820);
    EditorTest::snapshot (*editor, "editor-large", 1.0f);
    processor.editorBeingDeleted (editor.get());
}
