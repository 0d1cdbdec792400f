#pragma once
#include <vector>

#include "console/ControlSpec.h"

namespace vx::SplashLayout {

constexpr int kWidthTwips = 12015;
constexpr int kHeightTwips = 10680;
constexpr double kFontPt = 9;
constexpr unsigned kLinkHoverColour = 0x0000FF;  // blue
constexpr unsigned kLinkColour = 0x000000;       // black, once the pointer has left the link
constexpr const char* kPicture = ":/vx36/splash.jpg";
constexpr const char* kCaption = "Form1";  // not shown: the window has no title bar

const std::vector<ControlSpec>& Controls();

}  // namespace vx::SplashLayout
