// The window platforms a Qt program tries, display first, so that a display
// that cannot be reached never ends the program (Qt aborts when its only
// platform fails). Text only: no Qt here.
#pragma once

#include <string>

namespace orvek::platform {

// The platform that stands for "no display": every list below ends with it.
inline constexpr const char* kNoDisplayPlatform = "offscreen";

// The value for Qt's "-platform" option, platforms separated by ';' and tried
// in order: the one QT_QPA_PLATFORM names (`named`, options included), or,
// when it names none, "wayland" when WAYLAND_DISPLAY is set and "xcb" when
// DISPLAY is set; then kNoDisplayPlatform, once. A program that ends up on
// kNoDisplayPlatform without having asked for it had no display. Does no IO.
std::string windowPlatformsToTry(const std::string& named, const std::string& display,
                                 const std::string& waylandDisplay);

// True when QT_QPA_PLATFORM's value `named` asks for kNoDisplayPlatform
// before any other platform, so landing on it is what was asked. Does no IO.
bool asksForNoDisplay(const std::string& named);

} // namespace orvek::platform
