// The model draws text through the drawing layer, which needs a
// QGuiApplication; settings go to a private home folder, and texts come from
// the shipped English resource file.

#include "model/objects/ModelClasses.h"
#include "tests/fixtures/TestProgram.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const auto home = fixtures::UsePrivateHome();
    QGuiApplication app(argc, argv);
    if (!fixtures::LoadShippedTexts())
        return 1;
    RegisterModelClasses();
    return RUN_ALL_TESTS();
}
