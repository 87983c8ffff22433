// The project tree, the widget palette and the asset explorer in one frame,
// built as the program builds its panes: each window created at its final
// size and parented before the frame shows. F2 in the tree renames the
// selected item (command 32979). The program writes, for the script that
// drives it (editors_showcase.sh):
//   <ready>   once painted: the screen rectangles of the three menu items,
//             the first thumbnail's centre and the list background colour;
//   <state>   every 200 ms: the menus' names in project order.
// Usage: editors_showcase <seconds> <ready file> <state file>

#include "SessionSupport.h"

#include "core/state/CGlobal.h"
#include "model/objects/CDvdProject.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/WinHost.h"
#include "ui/editors/CWndPalExplorer.h"
#include "ui/editors/CWndPalWidget.h"
#include "ui/editors/CWndProjTree.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdlib>
#include <string>

namespace {

using session::NullDocument;
using session::RectText;
using session::WriteFile;

class Frame : public CWnd {
public:
    CWndProjTree* tree = nullptr;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_F2 && tree) {
            tree->SendMessage(WM_COMMAND, CWndProjTree::ID_RENAME, 0);
            return TRUE;
        }
        return CWnd::PreTranslateMessage(msg);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    QApplication app(argc, argv);
    WinHost::Install();
    CLangModule::Get().LoadFile(std::string(TQ_SOURCE_DIR) + "/resources/lang/thornquaileENU.res");
    CGlobal::Instance().SetProgramFolder(CString(QString::fromUtf8(TQ_BIN_DIR "/").toStdU16String().c_str()));
    const int seconds = std::atoi(argv[1]);
    const QString ready = QString::fromLocal8Bit(argv[2]);
    const QString state = QString::fromLocal8Bit(argv[3]);

    CDvdProject project;
    NullDocument document;
    CGlobal::Instance().SetDocument(&project, &document);
    const char16_t* names[] = {u"Menu A", u"Menu B", u"Menu C"};
    for (const char16_t* name : names)
        project.AddMenu(-1, nullptr)->SetName(name);
    project.AddTrack(-1, nullptr);

    Frame frame;
    frame.CreateEx(0, nullptr, u"Editors showcase", WS_OVERLAPPEDWINDOW, RECT{0, 0, 1000, 640}, nullptr, 0);
    CWndProjTree tree;
    tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_EDITLABELS | TVS_SHOWSELALWAYS,
                RECT{0, 0, 260, 640}, &frame, 50);
    tree.Update(ChangeHint::REFRESH, 0);
    frame.tree = &tree;
    CWndPalWidget palette;
    palette.Create(&frame, RECT{262, 0, 582, 640}, WS_CHILD | WS_VISIBLE);
    CWndPalExplorer explorer;
    explorer.Create(&frame, RECT{584, 0, 1000, 640}, WS_CHILD | WS_VISIBLE);
    frame.ShowWindow(SW_SHOW);
    session::EndWhenClosed(frame);

    QTimer::singleShot(500, [&] {
        QString text;
        HTREEITEM item = tree.GetChildItem(tree.GetGroupItem(0));
        for (int i = 0; item; item = tree.GetNextSiblingItem(item), ++i) {
            RECT r;
            tree.GetItemRect(item, &r, TRUE);
            text += QStringLiteral("menu%1 %2\n").arg(i).arg(RectText(tree, r));
        }
        CCtrlPalTemplateList& list = palette.GetTemplateList();
        RECT first{};
        if (list.GetItemCount() > 0)
            list.GetItemRect(0, &first, LVIR_ICON);
        RECT centre{(first.left + first.right) / 2, (first.top + first.bottom) / 2, 0, 0};
        centre.right = centre.left + 1;
        centre.bottom = centre.top + 1;
        text += QStringLiteral("thumb %1\n").arg(RectText(list, centre));
        RECT corner{2, 2, 3, 3};
        RECT client;
        list.GetClientRect(&client);
        corner = RECT{client.right - 3, client.bottom - 3, client.right - 2, client.bottom - 2};
        text += QStringLiteral("listbg %1\n").arg(RectText(list, corner));
        RECT tab;
        tab = RECT{0, 0, 1, 1};
        text += QStringLiteral("palette %1\n").arg(RectText(palette, tab));
        WriteFile(ready, text);
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QString text;
        for (int i = 0; i < project.GetMenuCount(); ++i)
            text += QString::fromStdU16String(std::u16string(CString(project.GetMenuAt(i)->GetName()).View())) + "\n";
        WriteFile(state, text);
    });
    poll.start(200);
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    tree.DestroyWindow();
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    return 0;
}
