#pragma once
// Shared pieces of the programs that scripts drive under a virtual X server:
// a document that ignores the modified mark, screen rectangles as text, and
// files the script reads written whole (under a temporary name, renamed),
// and the start-up these programs share with the real one.

#include "core/state/CGlobal.h"
#include "core/state/CGlobalBinding.h"
#include "model/menus/CDvdMenu.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/WinHost.h"
#include "platform/win/WinUser.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <string>

namespace session {

class NullDocument : public CGlobalDocument {
public:
    void SetModifiedFlag(BOOL) override {}
    CString GetPathName() const override { return CString(); }
};

/// What the program's start-up does before its first window: the window layer
/// with frames of previews and canvases reaching their windows, the model's
/// classes, the language texts and the program folder (where the templates are).
/// Call after the QApplication is made.
inline void StartLikeTheProgram()
{
    WinHost::Install();
    WinHost::InstallRenderingHooks();
    RegisterModelClasses();
    CLangModule::Get().LoadFile(std::string(TQ_SOURCE_DIR) + "/resources/lang/thornquaileENU.res");
    CGlobal::Instance().SetProgramFolder(CString(QString::fromUtf8(TQ_BIN_DIR "/").toStdU16String().c_str()));
}

/// Ends the event loop once `frame` is gone, as closing a program's main window
/// ends the program: the scripts close the frame through its close box and
/// wait for the program to finish its own clean-up.
inline void EndWhenClosed(CWnd& frame)
{
    if (WinHost* host = WinHost::FromWnd(&frame))
        QObject::connect(host->Widget(), &QObject::destroyed, qApp, &QCoreApplication::quit);
}

/// A PAL menu named "Main" at the end of the project.
inline CDvdMenu* AddMainMenu(CDvdProject& project)
{
    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    menu->SetName(u"Main");
    menu->SetPAL(TRUE);
    return menu;
}

/// "left top width height" of a client rectangle, in screen pixels.
inline QString RectText(CWnd& wnd, const RECT& client)
{
    RECT r = client;
    wnd.ClientToScreen(&r);
    return QStringLiteral("%1 %2 %3 %4").arg(r.left).arg(r.top).arg(r.right - r.left).arg(r.bottom - r.top);
}

inline void WriteFile(const QString& path, const QString& text)
{
    // Renamed over the old file in one step: a script reading it between two
    // writes never finds it missing (removed first, it did, now and then).
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        file.commit();
    }
}

}  // namespace session
