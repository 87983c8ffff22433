// The menu editor in a frame of its own, built as the program builds its
// tabs: the editor created and sized inside the frame before the frame shows,
// on a project made in code (one PAL 4:3 menu). Keys stand in for the
// program's menus and tool bar: F5 aligns top edges (34040), F6 selects all,
// F7 copies, F8 pastes, F9 saves the project. The program writes, for the
// script that drives it (menu_editor_session.sh):
//   <ready>  once painted: "canvas x y" (the canvas's screen origin) and
//            "scroll x y w h" (the scroll box's screen rectangle);
//   <saved>  the project file, on F9.
// Usage: menu_editor_session <seconds> <ready file> <project file>

#include "ProjectFileSupport.h"
#include "SessionSupport.h"

#include "core/state/CGlobal.h"
#include "model/menus/CDvdMenu.h"
#include "model/objects/CDvdProject.h"
#include "ui/editors/CWndMenuCanvas.h"
#include "ui/editors/CWndMenuEditor.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <string>

namespace {

using session::NullDocument;
using session::RectText;
using session::WriteFile;

class Frame : public CWnd {
public:
    CWndMenuEditor* editor = nullptr;
    CDvdProject* project = nullptr;
    QString saveTo;

    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message != WM_KEYDOWN || !editor)
            return CWnd::PreTranslateMessage(msg);
        switch (msg->wParam) {
        case VK_F5:
            editor->SendMessage(WM_COMMAND, 34040, 0);
            return TRUE;
        case VK_F1 + 5:
            editor->SendMessage(WM_COMMAND, CWndMenuCanvas::ID_SELECT_ALL, 0);
            return TRUE;
        case VK_F1 + 6:
            editor->SendMessage(WM_COMMAND, CWndMenuCanvas::ID_COPY, 0);
            return TRUE;
        case VK_F1 + 7:
            editor->SendMessage(WM_COMMAND, CWndMenuCanvas::ID_PASTE, 0);
            return TRUE;
        case VK_F1 + 8:
            Save();
            return TRUE;
        default:
            return CWnd::PreTranslateMessage(msg);
        }
    }

    void Save() { session::SaveProject(*project, saveTo); }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    QApplication app(argc, argv);
    session::StartLikeTheProgram();
    const int seconds = std::atoi(argv[1]);
    const QString ready = QString::fromLocal8Bit(argv[2]);

    CDvdProject project;
    NullDocument document;
    CGlobal::Instance().SetDocument(&project, &document);
    session::AddMainMenu(project);

    Frame frame;
    frame.project = &project;
    frame.saveTo = QString::fromLocal8Bit(argv[3]);
    frame.CreateEx(0, nullptr, u"Menu editor session", WS_OVERLAPPEDWINDOW, RECT{0, 0, 1100, 760}, nullptr, 0);
    CWndMenuEditor editor;
    editor.Create(WS_CHILD | WS_VISIBLE, &frame);
    RECT client;
    frame.GetClientRect(&client);
    editor.MoveWindow(client);
    CGlobal::Instance().SetListener(&editor, 4);
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    frame.editor = &editor;
    frame.ShowWindow(SW_SHOW);
    session::EndWhenClosed(frame);

    QTimer::singleShot(800, [&] {
        CWndMenuCanvas& canvas = editor.GetCanvas();
        RECT origin{0, 0, 1, 1};
        RECT scroll;
        editor.GetScrollBox().GetClientRect(&scroll);
        QString text = QStringLiteral("canvas %1\n").arg(RectText(canvas, origin));
        text += QStringLiteral("scroll %1\n").arg(RectText(editor.GetScrollBox(), scroll));
        WriteFile(ready, text);
    });
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    CGlobal::Instance().SetListener(nullptr, 4);
    editor.DestroyWindow();
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    return 0;
}
