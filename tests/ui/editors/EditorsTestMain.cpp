// The test program of the editors: one QApplication (offscreen), a private
// home, the windowing layer installed, the English texts loaded, the model's
// classes registered (undo snapshots archive the project) and the modal
// responder in test mode.

#include "model/objects/ModelClasses.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinHost.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    QDir(home.path()).mkdir(QStringLiteral("runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/runtime")).toUtf8().constData(), 1);
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    WinHost::Install();
    RegisterModelClasses();
    const char* source = std::getenv("TQ_SOURCE_DIR");
    const std::string root = source ? source : TQ_TEST_SOURCE_DIR;
    if (!CLangModule::Get().LoadFile(root + "/resources/lang/thornquaileENU.res"))
        return 2;
    CModalResponder::Get().SetTestMode(true);
    CModalResponder::Get().SetFailureHook([](const std::string& what) { ADD_FAILURE() << "unanswered: " << what; });
    return RUN_ALL_TESTS();
}
