// Shows every kind of window of the controls folder in one frame, built the
// way the program builds its windows: each made at its final size, pages and
// panes put into their holders, the frame shown last (with the scene
// "shown-first" the frame shows before anything is made in it, which must
// look the same). Used by controls_showcase.sh for a screenshot under a
// virtual X server.
//
// Usage: controls_showcase <seconds> <ready file> [built-first|shown-first]
// Once the frame is painted the program opens the colour button's drop-down
// and shows a drop strip, as a user's click and a drag would, and then writes
// the ready file: one line per place the script checks ("name x y" for a
// pixel, "name x y w h" for an area, screen coordinates) and the job list's
// column widths. The drop-down stays open until the program is ended.

#include "core/tasks/CProgressTask.h"
#include "platform/kit/CExtCmdManager.h"
#include "platform/lang/CLangModule.h"
#include "platform/shell/ShellNamespace.h"
#include "platform/win/CFrameWnd.h"
#include "platform/win/CMenu.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/CWinApp.h"
#include "platform/win/WinClass.h"
#include "platform/win/WinHost.h"
#include "ui/controls/CCtrlColor.h"
#include "ui/controls/CCtrlComboBtn.h"
#include "ui/controls/CCtrlComboPageContainer.h"
#include "ui/controls/CCtrlDIB.h"
#include "ui/controls/CCtrlDragTree.h"
#include "ui/controls/CCtrlEdit.h"
#include "ui/controls/CCtrlEditNumeric.h"
#include "ui/controls/CCtrlEditTime.h"
#include "ui/controls/CCtrlList2.h"
#include "ui/controls/CCtrlMenuListBox.h"
#include "ui/controls/CCtrlProgress.h"
#include "ui/controls/CCtrlProgressList.h"
#include "ui/controls/CCtrlReportList.h"
#include "ui/controls/CCtrlRuler.h"
#include "ui/controls/CCtrlScroll.h"
#include "ui/controls/CCtrlShellList.h"
#include "ui/controls/CCtrlShellTree.h"
#include "ui/controls/CCtrlSlider.h"
#include "ui/controls/CCtrlToolBar.h"
#include "ui/controls/CExtComboBox2.h"
#include "ui/controls/CExtCustomColorButton.h"
#include "ui/controls/CExtLayoutSizer.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/controls/CExtSplitTabWnd.h"
#include "ui/controls/CExtSplitWnd.h"
#include "ui/controls/CToggleWnd.h"
#include "ui/controls/CWndAspect.h"
#include "ui/controls/CWndDropMenu.h"
#include "ui/controls/TargetMenus.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The owner messages of the showcased controls; nothing answers them.
constexpr UINT kSliderDrag = WM_USER + 9;
constexpr UINT kJobsDone = WM_USER + 1;
constexpr UINT kScrolled = WM_USER + 2;
constexpr UINT kDropCommand = WM_USER + 5;

// Plain windows filled with one colour, to tell pages and panes apart.
struct Fill {
    const char16_t* className;
    COLORREF color;
};
constexpr Fill kFills[] = {
    {u"ShowcaseGreen", RGB(40, 160, 60)},   {u"ShowcaseRed", RGB(200, 50, 50)},
    {u"ShowcaseBlue", RGB(50, 70, 200)},    {u"ShowcaseYellow", RGB(220, 200, 40)},
    {u"ShowcaseTeal", RGB(30, 150, 150)},   {u"ShowcasePurple", RGB(140, 60, 160)},
    {u"ShowcaseOrange", RGB(230, 130, 30)}, {u"ShowcaseBrown", RGB(120, 80, 40)},
};
enum FillIndex { Green, Red, Blue, Yellow, Teal, Purple, Orange, Brown };

void RegisterFills()
{
    for (const Fill& fill : kFills) {
        WNDCLASS wc;
        wc.lpszClassName = fill.className;
        wc.hbrBackground = CreateSolidBrush(fill.color);
        RegisterClass(&wc);
    }
}

bool MakeFill(CWnd& wnd, FillIndex fill, CWnd* parent, const RECT& rect, DWORD visible = WS_VISIBLE, UINT id = 0)
{
    return wnd.CreateEx(0, kFills[fill].className, nullptr, WS_CHILD | visible, rect, parent, id);
}

// A pane split by a sizer, made the way the editors make theirs: the
// children at no size in WM_CREATE, then laid out at the pane's size.
class SizerPane : public CExtLayoutWnd {
public:
    enum : UINT { ID_TOP = 1, ID_SIZER = 2, ID_BOTTOM = 3 };
    SizerPane() : CExtLayoutWnd(Table()) {}
    CWnd top, bottom;
    CExtLayoutSizer sizer;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_CREATE)
            return CExtLayoutWnd::WindowProc(message, wParam, lParam);
        if (CExtLayoutWnd::WindowProc(message, wParam, lParam) == -1)
            return -1;
        const RECT none{0, 0, 0, 0};
        if (!MakeFill(top, Teal, this, none, WS_VISIBLE, ID_TOP) ||
            !sizer.Create(WS_CHILD | WS_VISIBLE, this, &GetLayoutManager(), ID_SIZER, FALSE, none) ||
            !MakeFill(bottom, Purple, this, none, WS_VISIBLE, ID_BOTTOM))
            return -1;
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        RecalcLayout(SIZE_RESTORED, cs->cx, cs->cy);
        return 0;
    }

private:
    // V [ top 40 ; sizer 4 ; bottom rest ]
    static const ExtLayoutEntry* Table()
    {
        static const ExtLayoutEntry table[] = {
            {ExtLayoutEntry::kVertical | ExtLayoutEntry::kRest, 0, 0},
            {ExtLayoutEntry::kFixed, int(ID_TOP), 40},
            {ExtLayoutEntry::kFixed, int(ID_SIZER), 4},
            {ExtLayoutEntry::kRest, int(ID_BOTTOM), 0},
            {ExtLayoutEntry::kGroupEnd, -1, 0},
            {0, -1, 0},
        };
        return table;
    }
};

// The colours of the colour button's grid (the first is looked for on screen).
constexpr COLORREF kGrid[16] = {
    RGB(20, 200, 120), RGB(255, 255, 255), RGB(0, 0, 0),     RGB(128, 128, 128),
    RGB(255, 0, 0),    RGB(0, 255, 0),     RGB(0, 0, 255),   RGB(255, 255, 0),
    RGB(255, 0, 255),  RGB(0, 255, 255),   RGB(128, 0, 0),   RGB(0, 128, 0),
    RGB(0, 0, 128),    RGB(128, 128, 0),   RGB(128, 0, 128), RGB(0, 128, 128),
};

struct Showcase {
    CFrameWnd frame;
    CWnd ruleStrip;
    CCtrlComboBtn comboButton;
    CComboBox language;
    CCtrlRuler ruler;
    CCtrlColor swatch;
    CCtrlEditNumeric number;
    CCtrlEditTime time;
    CCtrlSlider slider;
    CCtrlProgress progress;
    CCtrlList2 list;
    CCtrlProgressList jobs;
    CCtrlReportList report;
    CCtrlScroll scroll{200, 300, RGB(255, 255, 255)};
    CWnd scrollPage;
    CWndAspect aspect;
    CWnd aspectChild;
    CExtSplitWnd split;
    CWnd splitFirst, splitSecond;
    CExtSplitTabWnd tabs;
    CWnd tabFirst, tabSecond;
    CCtrlComboPageContainer pages;
    CWnd pageFirst, pageSecond;
    CToggleWnd toggle;
    CWnd toggleFirst, toggleSecond;
    CCtrlMenuListBox menuList;
    CBitmap menuIcon;
    CCtrlDIB image;
    CExtLayoutWnd layout{nullptr};
    CStatic layoutLabel;
    // The last row: an editor's tool bar, the explorer's folder tree and file
    // list, a tree that drags its items, a colour button with its drop-down,
    // a filtered edit, a sizer between two panes and a drop strip.
    QTemporaryDir folder;
    CWnd barHolder;
    CCtrlToolBar toolBar;
    CExtComboBox2* barCombo = nullptr;
    CExtCustomColorButton colorButton;
    CCtrlShellTree shellTree;
    CCtrlShellList shellList;
    CCtrlDragTree dragTree;
    CCtrlEditAlphanumeric name{20, u"\\/:*?\"<>|"};
    SizerPane sizerPane;
    CMenu dropMenu;
    CWndDropMenu dropStrip;

    bool BuildFrame()
    {
        return frame.CreateEx(0, nullptr, u"Controls showcase", 0x00CF0000, RECT{0, 0, 1220, 1010}, nullptr, 0);
    }

    bool Build()
    {
        CWnd* f = &frame;
        // Top row: the small controls. The strip under the language combo is
        // made first, so a combo taller than its box would cover it.
        bool ok = MakeFill(ruleStrip, Orange, f, RECT{190, 64, 340, 90});
        ok = ok && comboButton.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 170, 34}, f, 101);
        comboButton.SetText(u"Choose");
        comboButton.AddString(u"First item");
        comboButton.AddString(u"Second item");
        comboButton.SetCurSel(0);
        ok = ok && CreateLanguageCombo(language, RECT{190, 10, 340, 200}, f, 102);
        ok = ok && ruler.Create(TRUE, 20, WS_CHILD | WS_VISIBLE, f, 103, FALSE);
        ruler.MoveWindow(190, 40, 150, 20);
        ruler.SetScale(1000, 10, 150, 0);
        ok = ok && swatch.Create(WS_CHILD | WS_VISIBLE, RECT{360, 10, 420, 40}, f, 104);
        swatch.SetColors(RGB(0, 120, 215), RGB(255, 255, 255), RGB(0, 0, 0));
        ok = ok && number.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{440, 10, 540, 34}, f, 105);
        number.SetWindowText(u"12.5");
        ok = ok && time.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{550, 10, 680, 34}, f, 106);
        ok = ok && slider.Create(WS_CHILD | WS_VISIBLE, RECT{700, 10, 920, 44}, f, 107, kSliderDrag);
        slider.SetRange(0, 100);
        slider.EnableRangeMarkers(TRUE);
        slider.SetRangeMarkers(20, 70);
        slider.SetPos(40);
        ok = ok && progress.Create(WS_CHILD | WS_VISIBLE, RECT{940, 10, 1200, 30}, f, 108);
        progress.SetRange32(0, 100);
        progress.SetPos(60);

        // Lists: the in-place editing list, the job list and the report list.
        ok = ok && list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, RECT{10, 100, 400, 300}, f, 110);
        list.InsertColumn(0, u"Name", LVCFMT_LEFT, 150);
        list.InsertColumn(1, u"Kind", LVCFMT_LEFT, 120);
        list.InsertColumn(2, u"Length", LVCFMT_RIGHT, 80);
        for (int row = 0; row < 4; ++row) {
            list.InsertItem(row, row % 2 ? u"Chapter clip" : u"Menu background");
            list.SetItemText(row, 1, row % 2 ? u"Video" : u"Still image");
            list.SetItemText(row, 2, u"0:42");
        }
        ok = ok && jobs.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{410, 100, 800, 300}, f, 111, kJobsDone);
        jobs.SendMessage(CProgressTask::WM_TASK_BEGINSTEP, reinterpret_cast<WPARAM>(u"Encoding the menus"));
        jobs.SendMessage(CProgressTask::WM_TASK_LINE, 1, reinterpret_cast<LPARAM>(u"Main menu"));
        ok = ok && report.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, RECT{810, 100, 1200, 300}, f, 112);
        report.InsertColumn(0, u"File", LVCFMT_LEFT, 200);
        report.InsertColumn(1, u"Size", LVCFMT_RIGHT, 100);
        report.InsertItem(0, u"intro.mpg");
        report.SetItemText(0, 1, u"12 MB");

        // Holders of other windows: the page comes into the holder with SetParent.
        ok = ok && scroll.Create(WS_CHILD | WS_VISIBLE, f, 120, kScrolled);
        ok = ok && MakeFill(scrollPage, Green, f, RECT{0, 0, 10, 10});
        scroll.SetChild(&scrollPage);
        scroll.MoveWindow(10, 310, 290, 250);
        ok = ok && aspect.Create(WS_CHILD | WS_VISIBLE, f, 121);
        ok = ok && MakeFill(aspectChild, Red, f, RECT{0, 0, 10, 10});
        aspect.SetAspect(4, 3);
        aspect.SetChild(&aspectChild);
        aspect.MoveWindow(310, 310, 290, 250);
        ok = ok && MakeFill(splitFirst, Blue, f, RECT{0, 0, 10, 10});
        ok = ok && MakeFill(splitSecond, Yellow, f, RECT{0, 0, 10, 10});
        ok = ok && split.Create(WS_CHILD | WS_VISIBLE | 1, f, &splitFirst, &splitSecond, RECT{610, 310, 900, 560}, f,
                                4, 122);
        ok = ok && tabs.Create(f);
        ok = ok && MakeFill(tabFirst, Teal, f, RECT{0, 0, 10, 10});
        ok = ok && MakeFill(tabSecond, Purple, f, RECT{0, 0, 10, 10});
        tabs.AddView(&tabFirst, u"Menu editor");
        tabs.AddView(&tabSecond, u"Timeline");
        tabs.MoveWindow(910, 310, 290, 250);

        // Bottom row.
        ok = ok && pages.Create(WS_CHILD | WS_VISIBLE, RECT{10, 570, 300, 820}, f, 130, u"Pages");
        // Pages are made at the size they will have; the container places
        // them again only when it is laid out anew.
        CRect frameClient;
        pages.m_frame.GetClientRect(&frameClient);
        ok = ok && MakeFill(pageFirst, Brown, f, frameClient);
        ok = ok && MakeFill(pageSecond, Green, f, frameClient);
        pages.AddPage(&pageFirst, u"First page");
        pages.AddPage(&pageSecond, u"Second page");
        ok = ok && toggle.Create(f, RECT{310, 570, 500, 820}, WS_CHILD | WS_VISIBLE, 131);
        ok = ok && MakeFill(toggleFirst, Orange, &toggle, RECT{0, 0, 190, 250});
        ok = ok && MakeFill(toggleSecond, Blue, &toggle, RECT{0, 0, 190, 250});
        toggle.SetWindows(&toggleFirst, &toggleSecond, &toggleFirst);
        ok = ok && menuList.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_OWNERDRAWVARIABLE | LBS_NOTIFY,
                                   RECT{510, 570, 700, 820}, f, 132);
        std::vector<DWORD> pixels(32 * 32, 0xFF3070C0);
        menuIcon.CreateBitmap(32, 32, 1, 32, pixels.data());
        menuList.AddItem(&menuIcon, u"Menus", nullptr);
        menuList.AddItem(&menuIcon, u"Tracks", nullptr);
        ok = ok && image.Create(u"No picture", f, RECT{710, 570, 900, 820}, WS_CHILD | WS_VISIBLE | WS_BORDER, 133, 0);
        ok = ok && layout.Create(WS_CHILD | WS_VISIBLE, RECT{910, 570, 1200, 820}, f, 134);
        ok = ok && layoutLabel.Create(u"Layout window", WS_CHILD | WS_VISIBLE, RECT{10, 10, 200, 30}, &layout, 1);
        return ok && BuildLastRow();
    }

    bool BuildLastRow()
    {
        CWnd* f = &frame;
        // The menu editor's tool bar in the window that holds it, its menu
        // picker on the first button.
        bool ok = MakeFill(barHolder, Yellow, f, RECT{10, 830, 800, 860});
        barCombo = toolBar.AddComboBox(32830, CString(u"Menu"), WS_VSCROLL | CBS_HASSTRINGS | CBS_DROPDOWN, 110, 200);
        ok = ok && toolBar.Create(28, WS_CHILD | WS_VISIBLE, &barHolder, 0xE801, 0, 0);
        toolBar.MoveWindow(0, 0, 790, 30);
        barCombo->AddString(u"Main menu");
        barCombo->SetCurSel(0);
        ok = ok && colorButton.Create(u"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{810, 832, 900, 856}, f, 141);
        colorButton.SetColorGrid(4, 4, kGrid);
        colorButton.m_clrSelected = kGrid[0];

        // A folder of a few entries for the explorer's tree and list.
        const QDir dir(folder.path());
        ok = ok && dir.mkdir(QStringLiteral("Backgrounds")) && dir.mkdir(QStringLiteral("Movies"));
        for (const char* name : {"intro.mpg", "title.png"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            ok = ok && file.open(QIODevice::WriteOnly) && file.resize(4096);
        }
        const DWORD treeStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
        ok = ok && shellTree.Create(treeStyle, RECT{10, 866, 200, 1000}, f, 142);
        ok = ok && shellList.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, RECT{210, 866, 500, 1000}, f, 143);
        // The folder tree starts at the desktop, as the explorer's does; the
        // list shows the made folder.
        shellTree.SetRootFolder(nullptr, 0);
        LPITEMIDLIST list = IDListFromPath(folder.path().toStdString());
        ok = ok && list;
        if (list) {
            shellList.FillFolder(list, CString());
            ILFree(list);
        }
        ok = ok && dragTree.Create(treeStyle, RECT{510, 866, 660, 1000}, f, 144);
        const HTREEITEM menus = dragTree.InsertItem(u"Menus");
        dragTree.InsertItem(u"Main menu", menus);
        dragTree.InsertItem(u"Chapters", menus);
        dragTree.InsertItem(u"Tracks");
        dragTree.Expand(menus, TVE_EXPAND);
        ok = ok && name.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{670, 866, 800, 890}, f, 145);
        name.SetText(u"Title menu");
        ok = ok && sizerPane.Create(WS_CHILD | WS_VISIBLE, RECT{670, 900, 800, 1000}, f, 146);
        // The strip a drag over a menu offers, as a click menu would show it.
        ok = ok && dropMenu.LoadMenu(35);
        ok = ok && dropStrip.Create(nullptr, RECT{0, 0, 200, 200}, kDropCommand, WS_CHILD, 1);
        return ok;
    }

    // What a user's drag and click would open once the frame shows: the drop
    // strip beside the pointer, and the colour button's drop-down, which
    // keeps the program in its loop until it closes.
    void OpenPopups(const std::function<void()>& whileOpen)
    {
        CWinApp* app = AfxGetApp();
        // The strip takes its prompts from the main window; with none set
        // while it shows, the frame's children stay enabled for the shot.
        app->m_pMainWnd = &frame;
        dropStrip.LoadMenuItems(dropMenu.GetSubMenu(0));
        app->m_pMainWnd = nullptr;
        dropStrip.ShowAt(TRUE, 1000, 880);
        QTimer::singleShot(300, whileOpen);
        CModalResponder::Get().SetTestMode(false);
        colorButton.OpenPopup();
    }

    // The checked places, in screen coordinates.
    std::string Facts()
    {
        std::string out;
        const auto centre = [&](const char* name, CWnd& wnd) {
            CRect r;
            wnd.GetWindowRect(&r);
            out += std::string(name) + " " + std::to_string((r.left + r.right) / 2) + " " +
                   std::to_string((r.top + r.bottom) / 2) + "\n";
        };
        const auto area = [&](const char* name, const CRect& r) {
            out += std::string(name) + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                   std::to_string(r.Width()) + " " + std::to_string(r.Height()) + "\n";
        };
        const auto title = [&](const char* name, CListCtrl& owner) {
            CHeaderCtrl* header = owner.GetHeaderCtrl();
            CRect item;
            header->SendMessage(HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
            header->ClientToScreen(&item);
            area(name, item);
        };
        CRect r;
        comboButton.GetWindowRect(&r);
        area("combo_button", r);
        title("list_title", list);
        title("job_title", jobs);
        centre("scroll_page", scrollPage);
        centre("aspect_child", aspectChild);
        centre("split_first", splitFirst);
        centre("split_second", splitSecond);
        centre("tab_view", tabFirst);
        centre("page", pageFirst);
        centre("toggle", toggleFirst);
        ruleStrip.GetWindowRect(&r);
        out += "strip " + std::to_string(r.left + 10) + " " + std::to_string((r.top + r.bottom) / 2) + "\n";
        language.GetWindowRect(&r);
        out += "language_height " + std::to_string(r.Height()) + "\n";
        title("shell_title", shellList);
        const auto item = [&](const char* name, CTreeCtrl& tree) {
            CRect r;
            tree.GetItemRect(tree.GetRootItem(), &r, TRUE);
            tree.ClientToScreen(&r);
            area(name, r);
        };
        item("shell_tree_item", shellTree);
        item("drag_tree_item", dragTree);
        name.GetWindowRect(&r);
        area("alnum_edit", r);
        barCombo->GetWindowRect(&r);
        area("bar_combo", r);
        const QToolButton* stop = toolBar.ButtonWidget(32817);
        const QPoint stopAt = stop ? stop->mapToGlobal(stop->rect().center()) : QPoint();
        out += "bar_stop " + std::to_string(stopAt.x()) + " " + std::to_string(stopAt.y()) + "\n";
        centre("sizer_top", sizerPane.top);
        centre("sizer_bottom", sizerPane.bottom);
        RECT strip = dropStrip.ItemRect(0);
        dropStrip.ClientToScreen(&strip);
        area("drop_item", CRect(strip));
        // The open drop-down holds the keyboard (as a popup it takes the
        // pointer through the window system, not through a capture of ours).
        if (CWnd* popup = CWnd::GetFocus()) {
            popup->GetWindowRect(&r);
            area("color_popup", r);
        }
        out += "job_columns";
        for (int c = 0; c < 3; ++c)
            out += " " + std::to_string(jobs.GetColumnWidth(c));
        out += "\n";
        return out;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WinHost::Install();
    const char* source = std::getenv("TQ_SOURCE_DIR");
    const std::string root = source ? source : TQ_TEST_SOURCE_DIR;
    if (!CLangModule::Get().LoadFile(root + "/resources/lang/thornquaileENU.res"))
        return 2;
    // Nothing here asks the user; a box that did would fail instead of waiting.
    CModalResponder::Get().SetTestMode(true);
    RegisterFills();
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 0;
    const QString ready = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const bool shownFirst = argc > 3 && std::string(argv[3]) == "shown-first";
    // The application whose name is the tool bars' command profile.
    CWinApp program(u"Thornquaile");
    Showcase shown;
    if (!shown.BuildFrame())
        return 1;
    // The frame's command profile exists before any tool bar is made.
    g_CmdManager->ProfileSetup(CCtrlToolBar::ProfileName(), shown.frame.m_hWnd);
    if (shownFirst)
        shown.frame.ShowWindow(SW_SHOW);
    if (!shown.Build())
        return 1;
    if (!shownFirst)
        shown.frame.ShowWindow(SW_SHOW);
    // The colour drop-down's loop never returns to this one: the program
    // ends from inside it, leaving the windows to the system, but not its
    // temporary folder, which no destructor would remove.
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, [&shown] {
            shown.folder.remove();
            ::_exit(0);
        });
    // Runs once the loop has shown and painted the window.
    QTimer::singleShot(0, &app, [&] {
        QApplication::processEvents();
        shown.OpenPopups([&] {
            if (ready.isEmpty())
                return;
            // Written aside and renamed: the script never reads half a file.
            QFile file(ready + QStringLiteral(".part"));
            if (file.open(QIODevice::WriteOnly)) {
                file.write(shown.Facts().c_str());
                file.close();
                file.rename(ready);
            }
        });
    });
    return app.exec();
}
