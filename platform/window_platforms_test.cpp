// Tests of the window platforms a Qt program tries.
#include "platform/window_platforms.h"

#include <gtest/gtest.h>

namespace orvek::platform {
namespace {

TEST(WindowPlatformsTest, TheDisplayFirstThenNoDisplayOnce)
{
    struct Caso {
        const char* named;
        const char* display;
        const char* wayland;
        const char* list;
        bool asked;   // landing on offscreen is what QT_QPA_PLATFORM asked for
    } casos[] = {
        {"", "", "", "offscreen", false},   // a service's environment: no display at all
        {"", ":0", "", "xcb;offscreen", false},
        {"", "", "wayland-0", "wayland;offscreen", false},
        {"", ":0", "wayland-0", "wayland;xcb;offscreen", false},
        {"xcb:nomitshm", ":99", "", "xcb:nomitshm;offscreen", false},
        {"vnc", "", "", "vnc;offscreen", false},
        {"offscreen", ":0", "", "offscreen", true},
        {"xcb;offscreen", ":0", "", "xcb;offscreen", false},
        {"offscreen:fontconfig", "", "", "offscreen:fontconfig", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.named) + "|" + c.display + "|" + c.wayland);
        const std::string list = windowPlatformsToTry(c.named, c.display, c.wayland);
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(asksForNoDisplay(c.named), c.asked);
    }
}

} // namespace
} // namespace orvek::platform
