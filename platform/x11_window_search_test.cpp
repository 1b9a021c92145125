// Tests of the window search by class against a real X server (Xvfb) and
// without a display.
#include "platform/x11_window_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "testing/scoped_xvfb.h"

namespace {

using orvek::platform::isWindowOfClassShown;
using orvek::testing::ScopedXWindow;

TEST(X11WindowSearchTest, FindsAShownTopLevelWindowByItsClass)
{
    orvek::testing::ScopedXvfb x;
    ScopedXWindow janela("orvek_update", "TFrmAtualizadorTeste", true);
    ScopedXWindow oculta("oculta", "TJanelaOcultaTeste", false);
    ScopedXWindow moldada("moldada", "TJanelaMolduraTeste", true, true);
    ScopedXWindow moldadaOculta("moldada", "TMolduraOcultaTeste", false, true);

    struct Row {
        const char* name;
        const char* windowClass;
        bool shown;
    } rows[] = {
        {"its class", "TFrmAtualizadorTeste", true},
        {"its class in other case", "tfrmatualizadorteste", true},
        {"its instance name is not its class", "orvek_update", false},
        {"a prefix of the class", "TFrmAtualizador", false},
        {"a window that is not mapped", "TJanelaOcultaTeste", false},
        {"inside a window manager's frame", "TJanelaMolduraTeste", true},
        {"inside a frame that is not mapped", "TMolduraOcultaTeste", false},
        {"no such class", "TNenhumaTeste", false},
        {"empty class", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isWindowOfClassShown(row.windowClass), row.shown);
    }
    janela.hide();
    moldada.hide();
    EXPECT_FALSE(isWindowOfClassShown("TFrmAtualizadorTeste"));
    EXPECT_FALSE(isWindowOfClassShown("TJanelaMolduraTeste"));
}

TEST(X11WindowSearchTest, FalseWithoutADisplay)
{
    std::string gone;
    {
        orvek::testing::ScopedXvfb x;
        gone = x.display();
    }
    // A display nobody serves any more, then none at all.
    ::setenv("DISPLAY", gone.c_str(), 1);
    EXPECT_FALSE(isWindowOfClassShown("TFrmAtualizadorTeste"));
    ::setenv("DISPLAY", "", 1);
    EXPECT_FALSE(isWindowOfClassShown("TFrmAtualizadorTeste"));
    ::unsetenv("DISPLAY");
    EXPECT_FALSE(isWindowOfClassShown("TFrmAtualizadorTeste"));
}

} // namespace
