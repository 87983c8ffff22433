// The menu editor and the properties host side by side in a frame, built as
// the program builds them: both made at their final size as children of the
// frame before the frame shows, on a project made in code (one PAL menu with
// two buttons, the first with a box highlight). The program writes, for the
// script that drives it (menu_inspector_showcase.sh), each file once its
// step can be taken:
//   <dir>/ready   "button x y": the first button's centre on the screen;
//   <dir>/tab     "tab x y": the highlight tab, once the button pane shows;
//   <dir>/group   "group x y w h": the third colour group's button, and
//                 "panebg x y": a point of the pane's own background, once
//                 the highlight tab shows;
//   <dir>/done    "group N": the first button's colour group, once a group
//                 was picked;
//   <dir>/shown-K once the script has seen <dir>/next-K (K = 1, 2, 3), the
//                 menu, the disc and the drop zone in turn are current, for
//                 screenshots of their panes.
// Usage: menu_inspector_showcase <seconds> <dir>

#include "tests/ui/editors/SessionSupport.h"

#include "core/state/CGlobal.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/objects/CDvdProject.h"
#include "platform/kit/CExtCmdManager.h"
#include "ui/controls/CCtrlToolBar.h"
#include "ui/editors/CWndMenuCanvas.h"
#include "ui/editors/CWndMenuEditor.h"
#include "ui/inspector/CWndInspButton.h"
#include "ui/inspector/CWndProperties.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdlib>
#include <string>

namespace {

using session::NullDocument;
using session::RectText;
using session::WriteFile;

constexpr int kHiliteTab = 4;

CWndInspButton* ButtonPane()
{
    for (CWndInspector* pane : CWndProperties::Panes())
        if (auto* found = dynamic_cast<CWndInspButton*>(pane))
            return found;
    return nullptr;
}

/// The screen point of a tab of the container: the middle of the first run
/// of strip pixels the tab answers for.
bool TabPoint(CExtTabPageContainerWnd& tabs, int index, QString& text)
{
    CExtTabWnd& strip = tabs.GetSafeTabWindow();
    RECT client;
    strip.GetClientRect(&client);
    const int y = (client.top + client.bottom) / 2;
    int first = -1, last = -1;
    for (int x = client.left; x < client.right; ++x) {
        if (strip.ItemHitTest(POINT{x, y}) == index) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    if (first < 0)
        return false;
    RECT point{(first + last) / 2, y, (first + last) / 2 + 1, y + 1};
    text = QStringLiteral("tab %1\n").arg(RectText(strip, point));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    QApplication app(argc, argv);
    session::StartLikeTheProgram();
    const int seconds = std::atoi(argv[1]);
    const QString dir = QString::fromLocal8Bit(argv[2]);

    CDvdProject project;
    NullDocument document;
    CGlobal::Instance().SetDocument(&project, &document);
    CDvdMenu* menu = session::AddMainMenu(project);
    CDvdMenuButton* buttons[2] = {};
    for (int i = 0; i < 2; ++i) {
        CDvdMenuButton prototype;
        prototype.SetButtonRect(RECT{100 + 260 * i, 120, 300 + 260 * i, 240});
        buttons[i] = static_cast<CDvdMenuButton*>(menu->AddItem(&prototype, -1));
    }
    buttons[0]->SetHiliteMode(2);
    CDvdMenuDropZone zonePrototype;
    zonePrototype.SetFrameRect(RECT{100, 300, 300, 420});
    CDvdMenuObj* zone = menu->AddItem(&zonePrototype, -1);
    project.SetCurrentMenu(menu);

    CWnd frame;
    frame.CreateEx(0, nullptr, u"Menu inspector showcase", WS_OVERLAPPEDWINDOW, RECT{0, 0, 1240, 760}, nullptr, 0);
    g_CmdManager->ProfileSetup(CCtrlToolBar::ProfileName(), frame.m_hWnd);
    g_CmdManager->ProfileWndAdd(CCtrlToolBar::ProfileName(), frame.m_hWnd);
    RECT client;
    frame.GetClientRect(&client);
    CWndMenuEditor editor;
    editor.Create(WS_CHILD | WS_VISIBLE, &frame);
    editor.MoveWindow(0, 0, client.right - 400, client.bottom, FALSE);
    CWndProperties host;
    host.Create(&frame, RECT{client.right - 400, 0, client.right, client.bottom}, WS_CHILD | WS_VISIBLE);
    CCtrlToolBar::RegisterCommands(nullptr);
    CGlobal::Instance().SetListener(&editor, 4);
    CGlobal::Instance().SetListener(&host, 2);
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    // The canvas shows the buttons' highlight state.
    editor.SendMessage(WM_COMMAND, 34014, 0);
    frame.ShowWindow(SW_SHOW);
    session::EndWhenClosed(frame);

    QTimer::singleShot(800, [&] {
        CWndMenuCanvas& canvas = editor.GetCanvas();
        RECT centre{200, 180, 201, 181};
        WriteFile(dir + QStringLiteral("/ready"), QStringLiteral("button %1\n").arg(RectText(canvas, centre)));
    });
    QTimer poll;
    int step = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CWndInspButton* pane = ButtonPane();
        if (!pane || host.GetShownPane() != pane)
            return;
        QString text;
        if (step == 0 && TabPoint(pane->GetTabs(), kHiliteTab, text)) {
            WriteFile(dir + QStringLiteral("/tab"), text);
            step = 1;
        } else if (step == 1 && pane->GetTabs().PageSelectionGet() == kHiliteTab) {
            CButton& group = pane->GetHilitePage().GetColorPane().GetSimplePage().GetGroupButton(2);
            if (!group.IsWindowVisible())
                return;
            RECT r;
            group.GetClientRect(&r);
            text = QStringLiteral("group %1\n").arg(RectText(group, r));
            RECT corner{2, 2, 3, 3};
            text += QStringLiteral("panebg %1\n").arg(RectText(*pane, corner));
            WriteFile(dir + QStringLiteral("/group"), text);
            step = 2;
        } else if (step == 2 && buttons[0]->GetColorGroup() != 0) {
            WriteFile(dir + QStringLiteral("/done"), QStringLiteral("group %1\n").arg(buttons[0]->GetColorGroup()));
            step = 3;
        }
    });
    // The other panes, each when the script asks for it.
    QTimer others;
    int shown = 0;
    QObject::connect(&others, &QTimer::timeout, [&] {
        if (shown >= 3 || !QFile::exists(dir + QStringLiteral("/next-%1").arg(shown + 1)))
            return;
        CDvdKindTag* tags[3] = {menu->GetKindTag(), project.GetProjectTag(), zone->GetKindTag()};
        CGlobal::Instance().SetCurrentObject(tags[shown]);
        ++shown;
        WriteFile(dir + QStringLiteral("/shown-%1").arg(shown), QStringLiteral("shown\n"));
    });
    poll.start(100);
    others.start(100);
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    CGlobal::Instance().SetListener(nullptr, 2);
    CGlobal::Instance().SetListener(nullptr, 4);
    host.DestroyWindow();
    editor.DestroyWindow();
    frame.DestroyWindow();
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    return 0;
}
