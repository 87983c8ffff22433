// The drawing layer needs a QGuiApplication for fonts; tests make one on the
// main thread before any test runs, as the program does at start-up.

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
