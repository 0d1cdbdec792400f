#pragma once
// The layout of the console's main window.

#include <vector>

#include "console/ControlSpec.h"

namespace vx::MainLayout {

constexpr int kWidthTwips = 6675;
constexpr int kHeightTwips = 9420;
constexpr double kDefaultFontPt = 14.25;
constexpr unsigned kTitleColour = 0x0000FF;       // blue
constexpr unsigned kTitleBackground = 0xB4B4B4;   // the active-border grey of the desktop

// Every control, containers before their contents, in the order they stack (later ones in front).
const std::vector<ControlSpec>& Controls();

}  // namespace vx::MainLayout
