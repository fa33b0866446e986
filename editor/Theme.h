#pragma once

// Everything the editor draws with: palette, fonts, surfaces, icons, grain, logo, knob
// graphic and the look-and-feel.
#include "editor/KnobGraphic.h"
#include "editor/TaviLookAndFeel.h"
#include "editor/ThemeFonts.h"
#include "editor/ThemeIcons.h"
#include "editor/ThemeLogo.h"
#include "editor/ThemePalette.h"
#include "editor/ThemeSurfaces.h"
#include "editor/ThemeTexture.h"
