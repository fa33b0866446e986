/*
 * Converts between the host's pixels and the editor's logical units through physicalScale,
 * rounding in both directions. setSize takes only a size that adjustSize would leave alone, so a
 * host should adjust first. Resizes that begin in the editor travel the other way, from the
 * component listener to request_resize, and resizingForHost keeps a host's own resize from
 * returning as a request.
 */
#include "formats/clap/ClapEditorHost.h"

#include <cmath>
#include <cstring>

namespace Tavi::Clap
{

// Takes ownership of the editor but only refers to the host and its gui table, so both must
// outlive this object.
ClapEditorHost::ClapEditorHost (std::unique_ptr<juce::AudioProcessorEditor> editorToEmbed, const clap_host_t& h,
                                const clap_host_gui_t* gui)
    : editor (std::move (editorToEmbed)), host (h), hostGui (gui)
{
    jassert (editor != nullptr);
    editor->addComponentListener (this);
}

ClapEditorHost::~ClapEditorHost()
{
    // Unregistering comes first, so that taking down the window and deleting the editor cannot
    // call back into an object being destroyed.
    editor->removeComponentListener (this);
    if (editor->isOnDesktop())
        editor->removeFromDesktop();
    editor.reset();
}

bool ClapEditorHost::isApiSupported (const char* api, bool isFloating) noexcept
{
    return ! isFloating && api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0;
}

bool ClapEditorHost::setParent (const clap_window_t& window)
{
    if (window.api == nullptr || std::strcmp (window.api, CLAP_WINDOW_API_X11) != 0 || window.x11 == 0)
        return false;

    if (editor->isOnDesktop())
        editor->removeFromDesktop();

    // Opacity is set first because JUCE chooses the window's transparency style from it when it
    // makes the peer.
    editor->setOpaque (true);
    editor->addToDesktop (0, reinterpret_cast<void*> (window.x11));
    return editor->isOnDesktop();
}

double ClapEditorHost::displayScale() const
{
    double scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    // Without a peer the primary display stands in, so the result can change once the editor is
    // embedded.
    if (auto* peer = editor->getPeer())
        scale *= peer->getPlatformScaleFactor();
    else if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        scale *= display->scale;
    // setScale and the size conversions divide by this, so it must never be zero.
    return scale > 0.0 ? scale : 1.0;
}

double ClapEditorHost::physicalScale() const
{
    return displayScale() * (double) editor->getTransform().getScaleFactor();
}

// The host's scale replaces the display's: the editor is drawn with the transform that makes up
// the difference (JUCE's own host-scale route, as in its VST3 wrapper).
bool ClapEditorHost::setScale (double scale)
{
    // Written as a negated range so that NaN is refused too.
    if (! (scale >= 0.5 && scale <= 4.0))
        return false;

    // With a display scale of 2 and a host scale of 1.5 the transform is 0.75, and physicalScale
    // gives 2 * 0.75 = 1.5.
    editor->setScaleFactor ((float) (scale / displayScale()));
    if (auto* peer = editor->getPeer())
        peer->updateBounds();
    return true;
}

bool ClapEditorHost::getSize (uint32_t& width, uint32_t& height) const
{
    const double scale = physicalScale();
    width = (uint32_t) std::lround (editor->getWidth() * scale);
    height = (uint32_t) std::lround (editor->getHeight() * scale);
    return true;
}

bool ClapEditorHost::canResize() const
{
    return editor->isResizable();
}

bool ClapEditorHost::getResizeHints (clap_gui_resize_hints_t& hints) const
{
    const bool resizable = editor->isResizable();
    hints.can_resize_horizontally = resizable;
    hints.can_resize_vertically = resizable;
    hints.preserve_aspect_ratio = false;
    hints.aspect_ratio_width = 1;
    hints.aspect_ratio_height = 1;

    if (auto* c = editor->getConstrainer(); resizable && c != nullptr && c->getFixedAspectRatio() > 0.0)
    {
        hints.preserve_aspect_ratio = true;
        // The ratio becomes whole numbers over 1000: 1.5 is sent as 1500 to 1000.
        hints.aspect_ratio_width = (uint32_t) std::lround (c->getFixedAspectRatio() * 1000.0);
        hints.aspect_ratio_height = 1000;
    }
    return true;
}

juce::Rectangle<int> ClapEditorHost::constrained (juce::Rectangle<int> logical) const
{
    if (auto* c = editor->getConstrainer())
    {
        const juce::Rectangle<int> limits (0, 0, 1 << 15, 1 << 15);
        // The flags mark the bottom and right edges as moving, so the top left corner stays put.
        c->checkBounds (logical, editor->getLocalBounds(), limits, false, false, true, true);
    }
    return logical;
}

bool ClapEditorHost::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (! editor->isResizable())
        return false;

    const double scale = physicalScale();
    // At scale 1.5, 1000 pixels become 667 logical units and return as 1001, which then maps to
    // itself.
    const auto logical = constrained ({ (int) std::lround (width / scale), (int) std::lround (height / scale) });
    width = (uint32_t) std::lround (logical.getWidth() * scale);
    height = (uint32_t) std::lround (logical.getHeight() * scale);
    return true;
}

bool ClapEditorHost::setSize (uint32_t width, uint32_t height)
{
    uint32_t current[2] {};
    getSize (current[0], current[1]);
    // Tested before adjustSize, so a fixed-size editor still accepts the size it already has.
    if (width == current[0] && height == current[1])
        return true;

    uint32_t adjusted[2] { width, height };
    if (! adjustSize (adjusted[0], adjusted[1]) || adjusted[0] != width || adjusted[1] != height)
        return false;

    const double scale = physicalScale();
    // JUCE notifies the listener during setSize; the guard is restored on return.
    const juce::ScopedValueSetter<bool> guard (resizingForHost, true);
    editor->setSize ((int) std::lround (width / scale), (int) std::lround (height / scale));
    return true;
}

bool ClapEditorHost::show()
{
    editor->setVisible (true);
    return true;
}

bool ClapEditorHost::hide()
{
    editor->setVisible (false);
    return true;
}

void ClapEditorHost::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (! wasResized || resizingForHost || hostGui == nullptr || hostGui->request_resize == nullptr)
        return;

    uint32_t width = 0, height = 0;
    getSize (width, height);
    hostGui->request_resize (&host, width, height);
}

} // namespace Tavi::Clap
