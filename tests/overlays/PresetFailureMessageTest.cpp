// The editor says when a preset write fails: in the pill for the header's actions, over the
// list for the browser's, in the warning colour and with the preset manager's reason.

#include "overlays/OverlayTestSupport.h"
#include "editor/PresetPillButton.h"
#include "overlays/RowListCanvas.h"

#include <sys/stat.h>

using namespace Tavi;
using namespace Tavi::OverlayTest;

namespace
{
    // A non-empty folder where the preset file would go: no write can replace it, even as root.
    void blockPreset (const juce::String& name)
    {
        ASSERT_TRUE (PresetManager::getUserPresetFolder().getChildFile (name + ".tavipreset").getChildFile ("inside").create().wasOk());
    }

    // favorites.txt as a FIFO: the favourites cannot be read, so no toggle is written.
    void blockFavourites()
    {
        const auto file = PresetManager::getAppDataFolder().getChildFile ("favorites.txt");
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
    }

    // Whether the colour appears among the image's pixels.
    bool showsColour (const juce::Image& image, juce::Colour colour)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto p = image.getPixelAt (x, y); std::abs (p.getRed() - colour.getRed()) < 8
                                                             && std::abs (p.getGreen() - colour.getGreen()) < 8
                                                             && std::abs (p.getBlue() - colour.getBlue()) < 8)
                    return true;
        return false;
    }
} // namespace

class PresetFailureMessage : public EditorFixture
{
protected:
    TaviAudioProcessorEditor::PresetPillButton& pill() { return editor->getPresetPill(); }
    TaviPresetBrowserOverlay& browser() { return editor->getPresetBrowser(); }
};

TEST_F (PresetFailureMessage, PillSaysWhySaveAndFavouriteFailed)
{
    blockPreset ("Blocked");
    const auto before = pill().createComponentSnapshot (pill().getLocalBounds());
    EXPECT_FALSE (showsColour (before, Theme::warning));

    pill().beginNameEntry ("Blocked");
    pill().getNameEditor().keyPressed (key (juce::KeyPress::returnKey));
    pumpMessages();
    EXPECT_TRUE (pill().isFailureShowing());
    EXPECT_TRUE (pill().getFailureText().startsWith ("Not saved: ")) << pill().getFailureText();
    EXPECT_TRUE (pill().getFailureText().contains ("folder")) << pill().getFailureText();
    EXPECT_FALSE (pill().isFlashShowing());
    EXPECT_TRUE (showsColour (pill().createComponentSnapshot (pill().getLocalBounds()), Theme::warning));
    EXPECT_FALSE (processor->presets.getIdentity().isUserPreset);

    // A save that works replaces the message with the saved flash.
    pill().beginNameEntry ("Fine");
    pill().getNameEditor().keyPressed (key (juce::KeyPress::returnKey));
    pumpMessages();
    EXPECT_FALSE (pill().isFailureShowing());
    EXPECT_TRUE (pill().isFlashShowing());

    blockFavourites();
    processor->presets.loadFactoryPreset (3, true);
    pill().onFavouriteClicked();
    EXPECT_TRUE (pill().getFailureText().startsWith ("Favorite not changed: ")) << pill().getFailureText();
    EXPECT_TRUE (pill().getFailureText().contains ("favorites.txt")) << pill().getFailureText();
    EXPECT_FALSE (processor->presets.isFavourite (processor->presets.getCurrentPresetKey()));
}

TEST_F (PresetFailureMessage, BrowserSaysWhySaveAndFavouriteFailed)
{
    blockPreset ("Blocked");
    editor->openBrowser();
    EXPECT_FALSE (browser().getNotice().isVisible());

    browser().toggleSaveMode();
    browser().getNameField().setText ("Blocked", juce::dontSendNotification);
    browser().commitSave();
    ASSERT_TRUE (browser().getNotice().isVisible());
    EXPECT_TRUE (browser().getNotice().getText().startsWith ("Not saved: ")) << browser().getNotice().getText();
    EXPECT_TRUE (browser().isSaveMode()) << "the name stays for another try";
    EXPECT_TRUE (browser().getViewport().getBounds().contains (browser().getNotice().getBounds()));

    const auto image = browser().createComponentSnapshot (browser().getNotice().getBounds());
    EXPECT_TRUE (showsColour (image, Theme::warning));

    browser().getNameField().setText ("Fine", juce::dontSendNotification);
    browser().commitSave();
    EXPECT_FALSE (browser().getNotice().isVisible());

    blockFavourites();
    click (browser().getCanvas(), { 20.0f, 24.0f });
    ASSERT_TRUE (browser().getNotice().isVisible());
    EXPECT_TRUE (browser().getNotice().getText().startsWith ("Favorite not changed: ")) << browser().getNotice().getText();
    EXPECT_TRUE (processor->presets.getFavourites().empty());

    browser().closeBrowser();
    EXPECT_FALSE (browser().getNotice().isVisible());
}

// Rename in place: a right-click on a user row opens a name field over its name; Return renames
// (the favourite follows), a taken name keeps the field open and says why, Escape cancels.
TEST_F (PresetFailureMessage, BrowserRenamesInPlaceAndSaysWhyARenameFailed)
{
    saveUser ("Alpha");
    saveUser ("Beta");
    ASSERT_TRUE (processor->presets.setFavourite ("user:Alpha", true));
    editor->openBrowser();
    auto& canvas = browser().getCanvas();
    ASSERT_EQ (browser().getRows()[0].name, "Alpha");

    const auto rename = [&] (const juce::String& text) {
        browser().getRenameField().setText (text, juce::dontSendNotification);
        browser().getRenameField().keyPressed (key (juce::KeyPress::returnKey));
        pumpMessages();
    };

    click (canvas, { 120.0f, 24.0f }, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (browser().isRenaming());
    EXPECT_EQ (browser().getRenameField().getText(), "Alpha");
    EXPECT_EQ (processor->presets.getCurrentPresetName(), "Beta") << "a right-click loads nothing";

    rename ("Be:ta");
    EXPECT_TRUE (browser().isRenaming()) << "the name stays for another try";
    ASSERT_TRUE (browser().getNotice().isVisible());
    EXPECT_TRUE (browser().getNotice().getText().startsWith ("Not renamed: ")) << browser().getNotice().getText();
    EXPECT_TRUE (browser().getNotice().getText().contains ("already exists")) << browser().getNotice().getText();
    EXPECT_TRUE (PresetManager::getUserPresetFolder().getChildFile ("Alpha.tavipreset").existsAsFile());

    rename ("Gamma");
    EXPECT_FALSE (browser().isRenaming());
    EXPECT_FALSE (browser().getNotice().isVisible());
    EXPECT_FALSE (PresetManager::getUserPresetFolder().getChildFile ("Alpha.tavipreset").exists());
    EXPECT_TRUE (processor->presets.isFavourite ("user:Gamma"));
    EXPECT_EQ (browser().getRows()[1].name, "Gamma");

    // F2 renames the current user preset; Escape leaves it as it was.
    EXPECT_TRUE (browser().keyPressed (key (juce::KeyPress::F2Key)));
    ASSERT_TRUE (browser().isRenaming());
    EXPECT_EQ (browser().getRenameField().getText(), "Beta");
    browser().getRenameField().keyPressed (key (juce::KeyPress::escapeKey));
    pumpMessages();
    EXPECT_FALSE (browser().isRenaming());
    EXPECT_EQ (processor->presets.getCurrentPresetName(), "Beta");
}
