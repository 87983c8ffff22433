// The test program of the windowing layer: one QApplication on the main
// thread (offscreen), a private runtime folder and a temporary home, and the
// windowing layer installed.

#include "platform/win/WinHost.h"
#include "tests/fixtures/TestProgram.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const auto home = fixtures::UsePrivateHome();
    QApplication app(argc, argv);
    WinHost::Install();
    return RUN_ALL_TESTS();
}
