// The configurator tests run with one QApplication, without a display unless
// the caller chose a platform.
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

#include "configurator/localidade_kit.h"
#include "configurator/traducao_qt.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    FixarLocalidadeKit();
    CarregarTraducaoQt(); // as the program does; traducao_qt_test.cpp checks it
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
