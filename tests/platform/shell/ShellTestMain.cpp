// The shell tests run with a GUI application (offscreen) for the icons, in a
// private home.

#include "tests/fixtures/TestProgram.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const auto home = fixtures::UsePrivateHome();
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
