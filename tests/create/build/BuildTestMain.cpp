// The build runs on a worker thread and reports to a window of ours, draws
// through the drawing layer (a QGuiApplication) and names its rows with the
// shipped English texts; settings and folders go to a private home.

#include "model/objects/ModelClasses.h"
#include "platform/lang/CLangModule.h"

#include <QFile>
#include <QGuiApplication>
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
    QGuiApplication app(argc, argv);
    if (!CLangModule::Get().LoadFile(TQ_TEST_SOURCE_DIR "/resources/lang/thornquaileENU.res")) {
        std::fprintf(stderr, "cannot load the resource file: %s\n", CLangModule::Get().GetLastError().c_str());
        return 1;
    }
    RegisterModelClasses();
    return RUN_ALL_TESTS();
}
