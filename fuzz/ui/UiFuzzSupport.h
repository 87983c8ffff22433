#pragma once
// Start-up shared by the fuzz targets that drive windows (with the font
// libraries' leak suppressions of fuzz/FuzzFontLeaks.h): a private home,
// a Qt application on the offscreen platform with the window layer, the
// shipped texts, the model's classes and a modal responder that answers
// every box with its default and reports nothing.

#include "fuzz/FuzzFontLeaks.h"
#include "fuzz/FuzzScratch.h"
#include "model/objects/ModelClasses.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include <cstdlib>
#include <string>

namespace uifuzz {

/// Points settings, runtime files and asset look-ups at the process's
/// scratch folder (removed at exit), starts the application (once) and
/// loads the language file from TQ_SOURCE_DIR's tree, else the build's copy
/// in bin/ beside the fuzz/ folder. Returns the home.
inline std::string StartWindows(const char* name, int* argc, char*** argv)
{
    const std::string home = fuzzscratch::Folder(name);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    static QApplication app(*argc, *argv);
    WinHost::Install();
    const char* source = std::getenv("TQ_SOURCE_DIR");
    if (source)
        CLangModule::Get().LoadFile(std::string(source) + "/resources/lang/thornquaileENU.res");
    else
        CLangModule::Get().LoadFile(QCoreApplication::applicationDirPath().toStdString() +
                                    "/../bin/thornquaileENU.res");
    RegisterModelClasses();
    CModalResponder::Get().SetTestMode(true);
    CModalResponder::Get().SetFailureHook([](const std::string&) {});
    return home;
}

/// Ends a run as the event loop would: windows shown and closed in the run leave window-system
/// events and deferred deletes behind. Kept, they make every run end with more allocations than
/// frees, and libFuzzer then scans the whole heap for leaks after each run.
inline void FinishRun()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace uifuzz
