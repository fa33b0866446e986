// What the open editor repaints, counted the way a window paints: every repaint request is
// collected and each frame paints only the invalidated region (the benchmark's painter).

#include "overlays/OverlayTestSupport.h"
#include "tools/common/OffscreenPainter.h"

using namespace Tavi;
using namespace Tavi::OverlayTest;

namespace
{
    // An editor off the desktop, painted only through the painter.
    class EditorRepaint : public ::testing::Test
    {
    protected:
        EditorRepaint()
        {
            processor = std::make_unique<TaviAudioProcessor>();
            processor->prepareToPlay (48000.0, 512);
            editor.reset (dynamic_cast<TaviAudioProcessorEditor*> (processor->createEditor()));
            editor->setVisible (true);
            painter = std::make_unique<Tools::OffscreenPainter> (*editor, 1.0f);
        }

        ~EditorRepaint() override
        {
            painter.reset();
            editor.reset();
            processor->releaseResources();
        }

        void still()
        {
            processor->setParameterPlain (ParamIDs::mode, 5.0f, false); // MANUAL
            for (int slot = 0; slot < numKnobSlots; ++slot)
                processor->lfoBank.setSlot (slot, {});
        }

        // One frame of a host: a few audio blocks (a steady sine in), the editor's tick, a paint.
        bool frame (bool withAudio = true)
        {
            tick (withAudio);
            return painter->paintFrame();
        }

        void tick (bool withAudio)
        {
            if (withAudio)
            {
                juce::AudioBuffer<float> buffer (2, 256);
                for (int block = 0; block < 3; ++block, samples += 256)
                {
                    for (int i = 0; i < 256; ++i)
                        for (int ch = 0; ch < 2; ++ch)
                            buffer.setSample (ch, i, 0.25f * std::sin (0.0288f * (float) (samples + i)));
                    juce::MidiBuffer midi;
                    processor->processBlock (buffer, midi);
                }
            }
            editor->timerCallback();
        }

        void settle()
        {
            for (int i = 0; i < 90; ++i)
                frame();
        }

        ScopedTempHome home;
        std::unique_ptr<TaviAudioProcessor> processor;
        std::unique_ptr<TaviAudioProcessorEditor> editor;
        std::unique_ptr<Tools::OffscreenPainter> painter;
        juce::int64 samples = 0;
    };
} // namespace

// Nothing on screen changes, so nothing is painted: not with the audio stopped, not with it running.
TEST_F (EditorRepaint, AnUnchangedFramePaintsNothing)
{
    ASSERT_TRUE (painter->paintFrame()); // the first frame paints the whole window
    still();
    settle();

    const int painted = painter->getFramesPainted();
    for (int i = 0; i < 30; ++i)
    {
        EXPECT_FALSE (frame()) << "frame " << i << " painted " << painter->getPendingRegion().getBounds().toString();
        EXPECT_FALSE (frame (false));
    }
    EXPECT_EQ (painter->getFramesPainted(), painted);
    EXPECT_EQ (editor->getRadar().getFieldLayer().getRenderCount(), 1);
}

// A moving source repaints part of the radar only: the window's surface, the panels and the
// field come from their cached images.
TEST_F (EditorRepaint, AMovingSourceRepaintsPartOfTheRadarOnly)
{
    for (int slot = 0; slot < numKnobSlots; ++slot)
        processor->lfoBank.setSlot (slot, {});
    processor->setParameterPlain (ParamIDs::sync, 0.0f, false);
    processor->setParameterPlain (ParamIDs::freeHz, 1.0f, false);
    painter->paintFrame();
    settle();

    const auto radar = editor->getRadar().getBounds();
    const auto pixelsBefore = painter->getPixelsPainted();
    int painted = 0;
    for (int i = 0; i < 20; ++i)
        painted += frame() ? 1 : 0;
    EXPECT_EQ (painted, 20);
    const auto perFrame = (double) (painter->getPixelsPainted() - pixelsBefore) / 20.0;
    EXPECT_GT (perFrame, 100.0);
    EXPECT_LT (perFrame, 0.6 * radar.getWidth() * radar.getHeight());

    // Every request of a frame lies in the radar or the meter.
    tick (true);
    ASSERT_FALSE (painter->getPendingRegion().isEmpty());
    for (const auto& r : painter->getPendingRegion())
        EXPECT_TRUE (radar.contains (r) || editor->getMeterBounds().expanded (4).contains (r)) << r.toString();
    EXPECT_EQ (editor->getRadar().getFieldLayer().getRenderCount(), 1);
}

// A running knob LFO repaints that knob's ring only, not its texts or the other knobs.
TEST_F (EditorRepaint, AKnobLfoRepaintsItsRing)
{
    still();
    KnobLfoSlot lfo;
    lfo.enabled = true;
    lfo.rate = 0; // 1/16: quick
    lfo.depth = 0.8f;
    processor->lfoBank.setSlot (1, lfo);
    painter->paintFrame();
    settle();

    auto& knob = editor->getKnobForSlot (1);
    const auto ring = editor->getLocalArea (&knob, knob.getLfoArcArea());
    tick (true);
    ASSERT_FALSE (painter->getPendingRegion().isEmpty());
    for (const auto& r : painter->getPendingRegion())
        EXPECT_TRUE (ring.contains (r) || editor->getMeterBounds().expanded (4).contains (r) || editor->getRadar().getBounds().contains (r))
            << r.toString();
    EXPECT_LT (ring.getBottom(), knob.getBounds().getBottom() - 20) << "the label and value rows stay out";
}

// The cached layers follow the size and the display scale, each rendered once.
TEST_F (EditorRepaint, LayersAreRenderedOncePerSizeAndScale)
{
    const auto& field = editor->getRadar().getFieldLayer();
    painter->paintFrame();
    EXPECT_EQ (field.getRenderCount(), 1);
    painter->invalidateAll();
    painter->paintFrame();
    EXPECT_EQ (field.getRenderCount(), 1);

    editor->setSize (900, 700);
    painter->paintFrame();
    EXPECT_EQ (field.getRenderCount(), 2);

    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.0f);
    EXPECT_EQ (field.getRenderCount(), 3);
    EXPECT_EQ (field.getImage().getWidth(), 2 * editor->getRadar().getWidth());
    EXPECT_EQ (snapshot.getWidth(), 1800);
}

// Painting only what changed, frame after frame, gives the picture a full paint gives: no stale
// trail, glow, knob arc, meter or dual label left behind (bypassed, the glow is small and the
// labels reach beyond it).
TEST_F (EditorRepaint, IncrementalFramesMatchAFullPaint)
{
    KnobLfoSlot lfo;
    lfo.enabled = true;
    lfo.rate = 1;
    lfo.depth = -0.7f;
    processor->lfoBank.setSlot (3, lfo);
    processor->setParameterPlain (ParamIDs::dualMode, 1.0f, false);
    for (const bool bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "active");
        processor->setParameterPlain (ParamIDs::bypass, bypassed ? 1.0f : 0.0f, false);
        painter->paintFrame();
        for (int i = 0; i < 120; ++i)
            frame();

        const auto full = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto d = EditorTest::compareImages (painter->getImage(), full);
        EXPECT_LT (d.meanAbsolute, 0.05);
        EXPECT_LT (d.fractionOver16, 0.0002);
    }
}
