#pragma once

#include <clap/ext/gui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace Tavi::Clap
{

// The processor's editor embedded in a host X11 window. CLAP sizes are physical pixels: the
// editor's logical size times the scale it is drawn at, which is the host's (gui.set_scale)
// once the host gives one and otherwise the scale JUCE uses for the display. Main thread only.
class ClapEditorHost : private juce::ComponentListener
{
public:
    // The editor must exist; the host's gui extension may be null.
    ClapEditorHost (std::unique_ptr<juce::AudioProcessorEditor> editorToEmbed, const clap_host_t& host,
                    const clap_host_gui_t* hostGui);
    ~ClapEditorHost() override;

    static bool isApiSupported (const char* api, bool isFloating) noexcept;

    bool setParent (const clap_window_t& window);
    bool setScale (double scale);
    bool getSize (uint32_t& width, uint32_t& height) const;
    bool canResize() const;
    bool getResizeHints (clap_gui_resize_hints_t& hints) const;
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool show();
    bool hide();

    juce::AudioProcessorEditor& getEditor() const noexcept { return *editor; }

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    double displayScale() const;   // JUCE's own, from the display
    double physicalScale() const;  // the display's times the editor's transform
    juce::Rectangle<int> constrained (juce::Rectangle<int> logical) const;

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    const clap_host_t& host;
    const clap_host_gui_t* hostGui;
    bool resizingForHost = false;
};

} // namespace Tavi::Clap
