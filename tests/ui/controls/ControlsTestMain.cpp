// The test program of the controls: one QApplication (offscreen), a private
// home, the windowing layer installed, the English texts loaded and the
// modal responder in test mode (drags and dialogs are scripted).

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
    fixtures::ScriptModalAnswers();
    return RUN_ALL_TESTS();
}
