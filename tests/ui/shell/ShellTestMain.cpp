// The test program of the shell services: one QApplication (offscreen), a
// private home, the windowing layer, the English texts, the model's classes
// and the modal responder in test mode (every box and dialog is scripted).

#include "model/objects/ModelClasses.h"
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
    if (!fixtures::LoadShippedTexts())
        return 2;
    RegisterModelClasses();
    fixtures::ScriptModalAnswers();
    return RUN_ALL_TESTS();
}
