#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tavi::Theme
{

// The editor's colours (ARGB), the one place each is written. The named colours first, then
// the shades that belong to one drawing each, grouped by what draws them.
inline const juce::Colour bgBase { 0xff1b1b1e };        // window background
inline const juce::Colour bgAbyss { 0xff0a0a0d };       // darkest fill (header meter, radar)
inline const juce::Colour surface { 0xff1e1e22 };       // widget and menu background
inline const juce::Colour surfaceRaised { 0xff222227 }; // default fill; panel gradient top
inline const juce::Colour surfaceLow { 0xff19191d };    // panel gradient bottom
inline const juce::Colour surfaceHover { 0xff28282e };  // highlighted pop-up row
inline const juce::Colour edge { 0xff292a30 };          // frame of the header meter
inline const juce::Colour outline { 0xff292a30 };       // outlines and the header line
inline const juce::Colour textPrimary { 0xfff3f3f6 };
inline const juce::Colour textSecondary { 0xffd2d3da };
inline const juce::Colour textMuted { 0xff8a8c95 };     // labels and captions: at least 4.5 : 1 on every surface
inline const juce::Colour textDisabled { 0xff5a5d68 };
inline const juce::Colour silver { 0xffe8ecf7 };        // radar source in single mode
inline const juce::Colour accent { 0xff4d82e0 };
inline const juce::Colour accentBright { 0xff76a6f5 };
inline const juce::Colour gold { 0xffdcc08e };          // radar source A in dual mode
inline const juce::Colour green { 0xff6fbfa6 };         // saved flash
inline const juce::Colour amber { 0xffe2b55a };         // knob lock, modified preset
inline const juce::Colour red { 0xffd9646a };           // close icon when hovered
inline const juce::Colour redStrong { 0xffe54854 };     // favourite hearts
inline const juce::Colour warning { 0xffff8a65 };       // a save, rename, delete or favourite that failed; delete confirmation
inline const juce::Colour violet { 0xff8b74ff };        // MIDI map mode
inline const juce::Colour cyan { 0xff4deeea };          // MIDI map mode

// Soft button
inline const juce::Colour buttonRim { 0xd809090c };
inline const juce::Colour buttonTop { 0xff212227 };
inline const juce::Colour buttonBottom { 0xff17181c };
inline const juce::Colour buttonTopLit { 0xff292a31 };
inline const juce::Colour buttonBottomLit { 0xff1d1e23 };
inline const juce::Colour buttonEdge { 0x18ffffff };
inline const juce::Colour buttonEdgeLit { 0x30ffffff };
inline const juce::Colour buttonEdgeLow { 0x06ffffff };

// Panel
inline const juce::Colour panelShadow { 0x80000000 };
inline const juce::Colour panelShadowNear { 0x48000000 };
inline const juce::Colour panelRim { 0xcc0a0a0d };
inline const juce::Colour panelLightTop { 0x22ffffff };
inline const juce::Colour panelLightBottom { 0x06ffffff };

// Inset field
inline const juce::Colour insetLip { 0x14ffffff };
inline const juce::Colour insetTop { 0xff0a0a0d };
inline const juce::Colour insetBottom { 0xff111116 };
inline const juce::Colour insetShadow { 0xc8000000 };
inline const juce::Colour insetEdge { 0xff282930 };

// Knob graphic and its body image
inline const juce::Colour tickLitMajor { 0xfff2f3f7 };
inline const juce::Colour tickLitMinor { 0xffb8bbc4 };
inline const juce::Colour tickMajor { 0xff727580 };
inline const juce::Colour tickMinor { 0xff474952 };
inline const juce::Colour knobMarker { 0xff686b75 };
inline const juce::Colour knobPointer { 0xffe8e9ee };
inline const juce::Colour knobShadow { 0xd0000000 };
inline const juce::Colour knobShadowNear { 0x90000000 };
inline const juce::Colour knobRing { 0xf208080a };
inline const juce::Colour knobBodyTop { 0xff222328 };
inline const juce::Colour knobBodyTopLit { 0xff28292f };
inline const juce::Colour knobBodyBottom { 0xff0e0e12 };
inline const juce::Colour knobRimLight { 0x24ffffff };
inline const juce::Colour knobCapRing { 0xe8070709 };
inline const juce::Colour knobCapTop { 0xff2c2d34 };
inline const juce::Colour knobCapTopLit { 0xff34353d };
inline const juce::Colour knobCapBottom { 0xff141418 };
inline const juce::Colour knobCapLight { 0x3dffffff };
inline const juce::Colour knobCapLightLit { 0x55ffffff };
inline const juce::Colour knobCapLightLow { 0x06ffffff };
inline const juce::Colour knobWellRing { 0xd808080b };
inline const juce::Colour knobWellTop { 0xff23242a };
inline const juce::Colour knobWellTopLit { 0xff282930 };
inline const juce::Colour knobWellBottom { 0xff101014 };
inline const juce::Colour knobWellShadow { 0x98000000 };
inline const juce::Colour knobWellLight { 0x2affffff };
inline const juce::Colour knobWellLightLow { 0x00ffffff };

// Knob badges
inline const juce::Colour lfoBadge { 0xff212227 };      // interpolated towards the accent
inline const juce::Colour lfoBadgeHover { 0xff262830 };

// Look-and-feel: combo boxes, text buttons, pop-up menus, tooltips
inline const juce::Colour comboBackground { 0xff151519 };
inline const juce::Colour textButtonBackground { 0xff212227 };
inline const juce::Colour menuShadow { 0xd8000000 };
inline const juce::Colour menuShadowNear { 0x88000000 };
inline const juce::Colour menuTop { 0xff212227 };
inline const juce::Colour menuBottom { 0xff17171b };
inline const juce::Colour menuRim { 0xee08080a };
inline const juce::Colour menuLight { 0x26ffffff };
inline const juce::Colour menuSeparator { 0x18ffffff };
inline const juce::Colour shortcutBadge { 0xff131419 };
inline const juce::Colour shortcutBadgeEdge { 0xff2e3038 };

// Radar
inline const juce::Colour radarGlow { 0xff171a24 };     // centre of the field disc

// Preset browser
inline const juce::Colour browserVeil { 0xc2050609 };
inline const juce::Colour sidebarShade { 0x28000000 };
inline const juce::Colour scrollThumb { 0xff424552 };
inline const juce::Colour rowHover { 0xff262730 };
inline const juce::Colour rowDivider { 0x0bffffff };

// MIDI map overlay
inline const juce::Colour midiMapVeil { 0x28080812 };
inline const juce::Colour midiBadge { 0xee0d0f16 };

// Knob LFO popover
inline const juce::Colour popoverVeil { 0x3c08080c };
inline const juce::Colour popoverShadow { 0xe0000000 };
inline const juce::Colour popoverShadowNear { 0x80000000 };
inline const juce::Colour popoverTop { 0xff23242a };
inline const juce::Colour popoverBottom { 0xff16161b };
inline const juce::Colour popoverRim { 0xec09090c };
inline const juce::Colour popoverLight { 0x28ffffff };

} // namespace Tavi::Theme
