// The drop tests' program: one QApplication (offscreen), a private home, the
// windowing layer, the English texts, the model's classes and the modal
// responder in test mode, so every message box must be expected by a test.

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
        return 1;
    RegisterModelClasses();
    fixtures::ScriptModalAnswers();
    return RUN_ALL_TESTS();
}
