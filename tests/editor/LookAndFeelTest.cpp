/*
 * Calls the look and feel's methods directly and compares sizes, colours, bounds and pixels with
 * expected values. Sizing and colour rules are checked without drawing, while the background,
 * selection and snapshot tests render into an image and examine it. A look and feel must outlive
 * the components that use it, so tests that attach one declare it first and detach it at the end.
 * The fixed numbers mirror the layout rules, so a deliberate layout change has to be repeated
 * here.
 */
#include "EditorTestSupport.h"
#include "editor/TaviLookAndFeel.h"
#include "editor/ThemeFonts.h"
#include "plugin/TaviAudioProcessor.h"

using namespace Tavi;

TEST (LookAndFeel, IdealPopupMenuItemSize)
{
    struct Case { const char* text; bool separator; int standardHeight; int width, height; };
    // A standard height of 12 is raised to the minimum of 25 and 40 passes through, while 0
    // selects the default of 26. The short text leaves the width at its minimum of 180; a
    // separator ignores its 30 and takes 60 by 9.
    const Case cases[] {
        { "Reset", false, 12, 180, 25 },
        { "Reset", false, 0, 180, 26 },
        { "Reset", false, 40, 180, 40 },
        { "", true, 30, 60, 9 },
    };

    Theme::TaviLookAndFeel lf;
    for (const auto& c : cases)
    {
        int w = 0, h = 0;
        lf.getIdealPopupMenuItemSizeWithOptions (c.text, c.separator, c.standardHeight, w, h, {});
        EXPECT_EQ (w, c.width) << c.text << " " << c.standardHeight;
        EXPECT_EQ (h, c.height) << c.text << " " << c.standardHeight;
    }

    // Long enough to pass the 180 minimum, so the width becomes the measured text, rounded up,
    // plus 64 for the space around it.
    const juce::String longText ("Explore the whole collection of every product we have ever made");
    int w = 0, h = 0;
    lf.getIdealPopupMenuItemSize (longText, false, 0, w, h);
    EXPECT_EQ (w, (int) std::ceil (Theme::uiFont (11.6f).getStringWidthFloat (longText)) + 64);
    EXPECT_GT (w, 180);
}

TEST (LookAndFeel, TransparentOnColourFallsBackToTheAccent)
{
    Theme::TaviLookAndFeel lf;
    juce::TextButton plain ("A"), violet ("B"), clear ("C");
    for (auto* b : { &plain, &violet, &clear })
        b->setLookAndFeel (&lf);

    violet.setColour (juce::TextButton::buttonOnColourId, Theme::violet);
    // A fully transparent on-colour counts as unset, so this button reports the same accent as the
    // one given no colour.
    clear.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);

    EXPECT_EQ (Theme::TaviLookAndFeel::buttonAccent (plain), Theme::accent);
    EXPECT_EQ (Theme::TaviLookAndFeel::buttonAccent (violet), Theme::violet);
    EXPECT_EQ (Theme::TaviLookAndFeel::buttonAccent (clear), Theme::accent);

    for (auto* b : { &plain, &violet, &clear })
        b->setLookAndFeel (nullptr);
}

TEST (LookAndFeel, TinyMenuWindowsDrawNoBackground)
{
    Theme::TaviLookAndFeel lf;
    struct Case { int w, h; bool drawn; };
    // The cases pin both limits: a width of 23 or a height of 22 is too small, but 24 by 23 draws.
    // Swapping the two dimensions would fail the third case.
    for (const auto& c : { Case { 23, 60, false }, Case { 60, 22, false }, Case { 24, 23, true }, Case { 200, 120, true } })
    {
        // The image starts cleared, so a pixel with alpha above zero proves that something was
        // drawn.
        juce::Image image (juce::Image::ARGB, c.w, c.h, true);
        {
            juce::Graphics g (image);
            lf.drawPopupMenuBackgroundWithOptions (g, c.w, c.h, {});
        }
        bool any = false;
        for (int y = 0; y < c.h && ! any; ++y)
            for (int x = 0; x < c.w && ! any; ++x)
                any = image.getPixelAt (x, y).getAlpha() > 0;
        EXPECT_EQ (any, c.drawn) << c.w << " x " << c.h;
    }

    EXPECT_EQ (lf.getPopupMenuBorderSize(), 12);
    juce::Component window;
    // Components are not opaque by default, so without this the check below would pass even if the
    // call did nothing.
    window.setOpaque (true);
    lf.preparePopupMenuWindow (window);
    EXPECT_FALSE (window.isOpaque());
}

TEST (LookAndFeel, ComboBoxLabelSitsInsideTheBox)
{
    Theme::TaviLookAndFeel lf;
    juce::ComboBox box;
    juce::Label label;
    box.setSize (120, 26);
    lf.positionComboBoxText (box, label);
    // The text starts 8 in and 1 down and gives up 22 of the width and 2 of the height: 120 - 22 =
    // 98, 26 - 2 = 24.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (8, 1, 98, 24));

    // Here 20 - 22 would be negative, so the width stops at its minimum of 10.
    box.setSize (20, 26);
    lf.positionComboBoxText (box, label);
    EXPECT_EQ (label.getWidth(), 10);
}

TEST (LookAndFeel, ComboMenusOpenInsideThePluginWindow)
{
    struct Editor : juce::AudioProcessorEditor
    {
        explicit Editor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
    };
    TaviAudioProcessor processor;
    Theme::TaviLookAndFeel lf;
    {
        Editor editor (processor);
        juce::Component panel;
        juce::ComboBox box;
        juce::Label label;
        // The box sits two levels down, so taking its direct parent would give the panel and not
        // the editor.
        editor.addAndMakeVisible (panel);
        panel.addAndMakeVisible (box);

        EXPECT_EQ (lf.getOptionsForComboBoxPopupMenu (box, label).getParentComponent(), &editor);

        juce::ComboBox loose;
        EXPECT_EQ (lf.getOptionsForComboBoxPopupMenu (loose, label).getParentComponent(), nullptr);
        // JUCE expects the processor to hear of this before the editor is destroyed at the end of
        // the scope.
        processor.editorBeingDeleted (&editor);
    }
}

// The menu, button and combo drawing, rendered for looking at.
TEST (LookAndFeel, SnapshotMenuAndButtons)
{
    Theme::TaviLookAndFeel lf;
    const auto sheet = EditorTest::drawn (260, 260, "menu", [&] (juce::Graphics& g)
    {
        lf.drawPopupMenuBackground (g, 240, 236);
        // Each row starts where the one before ends: the header at 17 is 22 high, so items begin
        // at 39 and step by 26 to the separator at 169, whose 9 leads to 178.
        const int x = 0, w = 240;
        lf.drawPopupMenuSectionHeader (g, { x, 17, w, 22 }, "Radius");
        lf.drawPopupMenuItem (g, { x, 39, w, 26 }, false, true, true, false, false, "Modulate with LFO...", {}, nullptr, nullptr);
        lf.drawPopupMenuItem (g, { x, 65, w, 26 }, false, true, false, true, false, "Unlock from Mutate", {}, nullptr, nullptr);
        lf.drawPopupMenuItem (g, { x, 91, w, 26 }, false, true, false, false, false, "Learn MIDI Control...", "CMD+L", nullptr, nullptr);
        lf.drawPopupMenuItem (g, { x, 117, w, 26 }, false, false, false, false, false, "Disabled item", {}, nullptr, nullptr);
        lf.drawPopupMenuItem (g, { x, 143, w, 26 }, false, true, false, false, true, "More", {}, nullptr, nullptr);
        lf.drawPopupMenuItem (g, { x, 169, w, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        lf.drawPopupMenuItem (g, { x, 178, w, 26 }, false, true, false, false, false, "Reset to Default", {}, nullptr, nullptr);
    });
    EXPECT_GT (EditorTest::coverage (sheet), 0.1);

    juce::Component row;
    row.setLookAndFeel (&lf);
    row.setSize (330, 40);
    juce::TextButton off ("ORBIT"), on ("FIGURE-8"), disabled ("STEP"), midi ("MIDI");
    on.setToggleState (true, juce::dontSendNotification);
    midi.setToggleState (true, juce::dontSendNotification);
    midi.setColour (juce::TextButton::buttonOnColourId, Theme::violet);
    disabled.setEnabled (false);
    juce::ComboBox combo;
    combo.addItem ("Sine", 1);
    combo.setSelectedId (1, juce::dontSendNotification);
    // Buttons are 58 wide with gaps of 4, starting at 6, 68, 130 and 192. The combo runs from 254
    // to 324, which leaves a margin of 6 in the row's 330.
    int x = 6;
    for (juce::Component* c : std::initializer_list<juce::Component*> { &off, &on, &disabled, &midi, &combo })
    {
        row.addAndMakeVisible (c);
        c->setBounds (x, 6, c == &combo ? 70 : 58, 28);
        x += c == &combo ? 76 : 62;
    }
    const auto buttons = EditorTest::snapshot (row, "buttons");
    EXPECT_GT (EditorTest::coverage (buttons), 0.2);
    row.setLookAndFeel (nullptr);
}

// Selected text stands out in every field: a drawn selection differs clearly from the field.
TEST (LookAndFeel, SelectedTextIsVisible)
{
    Theme::TaviLookAndFeel lf;
    juce::TextEditor field;
    field.setLookAndFeel (&lf);
    // Leaves the fill painted below as the ground under the selection, so the pixel can be
    // compared with insetTop.
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::textColourId, Theme::textPrimary);
    field.setSize (200, 24);
    field.setText ("Deep Orbit");
    field.selectAll();

    juce::Image image (juce::Image::RGB, 200, 24, true);
    {
        juce::Graphics g (image);
        g.fillAll (Theme::insetTop);
        field.paintEntireComponent (g, true);
    }
    // Within the selection the field's dark turns to the accent: even at the half strength JUCE
    // draws it with without focus (the scheme's own default moved the blue by 5 of 255).
    const auto p = image.getPixelAt (8, 12);
    EXPECT_GT (p.getBlue() - Theme::insetTop.getBlue(), 40) << p.toDisplayString (true);
    field.setLookAndFeel (nullptr);
}
