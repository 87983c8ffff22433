// The build runs on a worker thread and reports to a window of ours, draws
// through the drawing layer (a QGuiApplication) and names its rows with the
// shipped English texts; settings and folders go to a private home.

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
