// Whether a top-level window of a given window class is shown on the X11
// display this process reaches (the stand-in for a window search by class).
#pragma once

#include <string_view>

namespace orvek::platform {

// True when a window of class windowClass (the class part of its WM_CLASS,
// ASCII case ignored) is shown (mapped and viewable) as a top-level window on
// any screen of the display that DISPLAY names: a child of a root window, or
// the client window inside a window manager's frame. False for an empty class,
// without a display, or when the display cannot be reached. Talks to the X
// server; never raises.
bool isWindowOfClassShown(std::string_view windowClass);

} // namespace orvek::platform
