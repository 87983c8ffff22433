// The drop tests' program: one QApplication (offscreen), a private home, the
// windowing layer, the English texts, the model's classes and the modal
// responder in test mode, so every message box must be expected by a test.

#include "model/objects/ModelClasses.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinHost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WinHost::Install();
    if (!CLangModule::Get().LoadFile(TQ_TEST_SOURCE_DIR "/resources/lang/thornquaileENU.res")) {
        std::fprintf(stderr, "cannot load the resource file: %s\n", CLangModule::Get().GetLastError().c_str());
        return 1;
    }
    RegisterModelClasses();
    CModalResponder::Get().SetTestMode(true);
    CModalResponder::Get().SetFailureHook([](const std::string& what) { ADD_FAILURE() << "unanswered: " << what; });
    return RUN_ALL_TESTS();
}
