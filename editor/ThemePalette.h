#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tavi::Theme
{

// The editor's named colours (ARGB).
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
inline const juce::Colour textMuted { 0xff8a8c95 };
inline const juce::Colour textDisabled { 0xff5a5d68 };
inline const juce::Colour silver { 0xffe8ecf7 };        // radar source in single mode
inline const juce::Colour accent { 0xff4d82e0 };
inline const juce::Colour accentBright { 0xff76a6f5 };
inline const juce::Colour gold { 0xffdcc08e };          // radar source A in dual mode
inline const juce::Colour green { 0xff6fbfa6 };         // saved flash
inline const juce::Colour amber { 0xffe2b55a };         // knob lock, modified preset
inline const juce::Colour red { 0xffd9646a };           // close icon when hovered
inline const juce::Colour redStrong { 0xffe54854 };     // favourite hearts
inline const juce::Colour violet { 0xff8b74ff };        // MIDI map mode
inline const juce::Colour cyan { 0xff4deeea };          // MIDI map mode

} // namespace Tavi::Theme
