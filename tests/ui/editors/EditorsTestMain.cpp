// The test program of the editors: one QApplication (offscreen), a private
// home, the windowing layer installed, the English texts loaded, the model's
// classes registered (undo snapshots archive the project) and the modal
// responder in test mode.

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
    RegisterModelClasses();
    if (!fixtures::LoadShippedTexts())
        return 2;
    fixtures::ScriptModalAnswers();
    return RUN_ALL_TESTS();
}
