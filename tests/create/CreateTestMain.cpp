// The engine draws text through the drawing layer, which needs a
// QGuiApplication; settings go to a private home folder.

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
