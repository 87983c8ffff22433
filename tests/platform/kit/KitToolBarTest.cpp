// The tool bar: text beside icons, the drop-down part, idle update-UI, and
// the menu bar.

#include "platform/kit/CExtCmdManager.h"
#include "platform/kit/CExtToolControlBar.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/CMenu.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinControls.h"
#include "platform/win/WinHost.h"

#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "tests/fixtures/TestProgram.h"

#include <gtest/gtest.h>

namespace {

// Notes the id of each command that reaches the frame before the base class routes it, so a
// command is recorded whether or not the message map has a handler for it.
class ToolFrame : public CFrameWnd {
public:
    std::vector<UINT> commands;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commands.push_back(LOWORD(wParam));
        return CFrameWnd::OnCommand(wParam, lParam);
    }

protected:
    // The handlers do nothing on purpose: their presence in the message map is what counts,
    // because the idle update disables a button whose command has no handler.
    void OnBuild() {}
    void OnBuildNow() {}
    void OnUpdateBuild(CCmdUI* ui) { ui->SetCheck(1); }
    DECLARE_MESSAGE_MAP()
};
// Command 32782 has a handler and an updater, 33995 has a handler only, and 57643 has neither. The
// test below relies on all three cases.
BEGIN_MESSAGE_MAP(ToolFrame, CFrameWnd)
    ON_COMMAND(32782, OnBuild)
    ON_COMMAND(33995, OnBuildNow)
    ON_UPDATE_COMMAND_UI(32782, OnUpdateBuild)
END_MESSAGE_MAP()

TEST(KitToolBarTest, TextBesideIconsDropDownUpdateUiAndMenuBar)
{
    QTemporaryDir dir;
    QFile res(dir.path() + QStringLiteral("/kit.res"));
    ASSERT_TRUE(res.open(QIODevice::WriteOnly));
    // The doubled backslash puts a literal \n into the string of 32782, separating its two parts,
    // while the single ones end lines of the file. In the button list 0 is a separator, which is
    // why GetButtonCount reports 3 for four entries.
    res.write("[strings]\n32782 = Builds the disc\\nBuild\n"
              "[menu 22]\npopup &File\nitem 57600 &New\nend\npopup &Edit\nitem 57643 &Undo\nend\n"
              "[menu 27]\npopup Build\nitem 33995 Build now\nend\n"
              "[toolbar 22]\nbuttons 57600 0 32782 57643\n");
    res.close();
    ASSERT_TRUE(CLangModule::Get().LoadFile(res.fileName().toStdString()));
    CModalResponder::Get().SetTestMode(true);
    ToolFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"f", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 600, 400}, nullptr, 0));
    // The commands are registered under a profile tied to the frame's window before the bars below
    // are loaded; the icon test further down covers the opposite order.
    g_CmdManager->ProfileSetup(u"Tool", frame.m_hWnd);
    g_CmdManager->UpdateFromToolBar(u"Tool", 22);
    CExtMenuControlBar menuBar;
    ASSERT_TRUE(menuBar.Create(nullptr, &frame, 32896));
    ASSERT_TRUE(menuBar.LoadMenuBar(22));
    CExtToolControlBar toolBar;
    ASSERT_TRUE(toolBar.Create(u"Toolbar", &frame, 0xE800));
    ASSERT_TRUE(toolBar.LoadToolBar(22));
    EXPECT_EQ(toolBar.GetButtonCount(), 3);
    ASSERT_TRUE(toolBar.SetButtonText(32782, u"Build"));
    EXPECT_EQ(toolBar.ButtonWidget(32782)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(toolBar.GetButtonText(32782), CString(u"Build"));
    CMenu build;
    ASSERT_TRUE(build.LoadMenu(27));
    ASSERT_TRUE(toolBar.SetButtonMenu(32782, &build));
    // Both steps are needed before positions are read: the frame places the bars, then the event
    // loop lets the tool bar arrange its buttons.
    frame.RecalcLayout();
    QCoreApplication::processEvents();  // the tool bar lays out its buttons
    RECT menuRect, toolRect;
    menuBar.GetWindowRect(&menuRect);
    toolBar.GetWindowRect(&toolRect);
    EXPECT_EQ(toolRect.top, menuRect.bottom) << "the tool bar docks under the menu bar";

    // The answer is queued before the click, because the menu opens and is answered while the
    // click is being handled. In test mode the responder picks 33995 in place of a user.
    CModalResponder::Get().LoadCommand(33995);
    QTest::mouseClick(toolBar.DropDownWidget(32782), Qt::LeftButton);
    ASSERT_FALSE(frame.commands.empty());
    EXPECT_EQ(frame.commands.back(), 33995u);
    // The menu opens under its own button (the second), not at the bar's start.
    const POINT opened = CModalResponder::Get().LastSeen(CModalResponder::Kind::PopupMenu).point;
    QToolButton* button = toolBar.ButtonWidget(32782);
    // The expected point is the button's lower left corner in screen coordinates. The check
    // against the bar's left edge matters because a menu opened at the bar's start would otherwise
    // be a plausible result.
    const QPoint under = button->mapToGlobal(QPoint(0, button->height()));
    EXPECT_GT(opened.x, toolRect.left);
    EXPECT_EQ(opened.x, under.x());
    EXPECT_EQ(opened.y, under.y());
    // A click on the button itself, not on its arrow, sends the button's own command and opens no
    // menu.
    QTest::mouseClick(toolBar.ButtonWidget(32782), Qt::LeftButton);
    EXPECT_EQ(frame.commands.back(), 32782u);

    toolBar.SetButtonCheckStyle(32782);
    // Stands in for the idle loop: the update handler calls SetCheck(1), so 32782 shows as
    // checked, while 57643 finds no handler and is disabled.
    frame.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    toolBar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_TRUE(toolBar.IsButtonChecked(32782));
    EXPECT_FALSE(toolBar.IsButtonEnabled(57643)) << "no handler: disabled";

    CModalResponder::Get().LoadCommand(57643);
    // Index 1 is the Edit popup, counted from 0 after File. The queued choice is refused because
    // its item is greyed, so the result is 0.
    EXPECT_EQ(menuBar.TrackPopup(1), 0u) << "undo has no handler, so its item is greyed";
    // The refused answer must still be used up, or it would be left over for the next menu that
    // opens.
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
    CLangModule::Get().Unload();
}

// A bar whose buttons were made before their commands had icons (an editor
// bar registers its commands, and so cuts its strip, after loading its
// buttons) shows the icons once the records hold them.
TEST(KitToolBarTest, ButtonsTakeUpIconsFilledInLater)
{
    QTemporaryDir dir;
    // Two cells of 16 pixels side by side, the left one red and the right one blue, so each
    // button's icon shows which cell it was cut from.
    QImage strip(2 * 16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x)
            strip.setPixel(x, y, x < 16 ? qRgb(200, 0, 0) : qRgb(0, 0, 200));
    }
    strip.setPixel(0, 0, qRgb(192, 192, 192));  // the strips' transparent colour
    ASSERT_TRUE(strip.save(dir.path() + QStringLiteral("/strip.png"), "PNG"));
    QFile res(dir.path() + QStringLiteral("/kit.res"));
    ASSERT_TRUE(res.open(QIODevice::WriteOnly));
    // The strip has two cells for three entries, as a separator takes no cell: 100 gets the red
    // cell and 101, although third in the list, the blue one.
    res.write("[toolbar 23]\nbitmap strip.png\nsize 16 16\nbuttons 100 0 101\n");
    res.close();
    ASSERT_TRUE(CLangModule::Get().LoadFile(res.fileName().toStdString()));
    ToolFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"f", WS_OVERLAPPEDWINDOW, RECT{0, 0, 400, 300}, nullptr, 0));
    g_CmdManager->ProfileSetup(u"LateIcons", frame.m_hWnd);
    CExtToolControlBar toolBar;
    ASSERT_TRUE(toolBar.Create(u"Toolbar", &frame, 0xE800));
    // The buttons are made while the profile has no commands from this bar yet, so they start with
    // null icons. UpdateFromToolBar fills the records afterwards, and the idle message makes the
    // bar look at them again.
    ASSERT_TRUE(toolBar.LoadToolBar(23));
    EXPECT_EQ(toolBar.CommandProfile(), CString(u"LateIcons"));
    EXPECT_TRUE(toolBar.ButtonWidget(100)->icon().isNull());

    ASSERT_TRUE(g_CmdManager->UpdateFromToolBar(u"LateIcons", 23));
    toolBar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    const struct {
        UINT id;
        QRgb inside;
    } rows[] = {{100, qRgb(200, 0, 0)}, {101, qRgb(0, 0, 200)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const QIcon icon = toolBar.ButtonWidget(row.id)->icon();
        ASSERT_FALSE(icon.isNull());
        // Converting to ARGB32 makes the pixel directly comparable with a qRgb value. The pixel at
        // (8, 8) lies well away from the corner that holds the transparent colour.
        const QImage shown = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown.pixel(8, 8), row.inside);
    }
    const QImage first = toolBar.ButtonWidget(100)->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0) << "the key colour is transparent";
    CLangModule::Get().Unload();
}

// Every strip shipped for a tool bar holds a cell for each of its buttons.
TEST(KitToolBarTest, ShippedStripsCoverEveryButton)
{
    // Works on the shipped resources, not on a file written by the test, so a toolbar entry added
    // without a matching cell in its strip fails here.
    ASSERT_TRUE(fixtures::LoadShippedTexts());
    ToolFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"f", WS_OVERLAPPEDWINDOW, RECT{0, 0, 400, 300}, nullptr, 0));
    g_CmdManager->ProfileSetup(u"Shipped", frame.m_hWnd);
    // The main tool bar, asset explorer, menu editor, chapter marks,
    // subtitles, text editor, DVD map, track editor and play-list editor.
    for (const UINT bar : {22u, 21u, 28u, 25u, 42u, 44u, 24u, 47u, 37u}) {
        SCOPED_TRACE(bar);
        const auto resource = CLangModule::Get().GetToolBar(bar);
        ASSERT_TRUE(resource);
        ASSERT_TRUE(g_CmdManager->UpdateFromToolBar(u"Shipped", bar));
        for (const UINT id : resource->buttons) {
            if (id == 0)
                continue;
            SCOPED_TRACE(id);
            const CExtCmdItem* command = g_CmdManager->CmdGetPtr(u"Shipped", id);
            ASSERT_NE(command, nullptr);
            // A null icon means that the strip ran out of cells before it reached this button.
            EXPECT_FALSE(command->m_icon.isNull());
            // All bars share one profile, so a command used on two bars has one record. Without
            // this reset, the picture from an earlier bar would hide a missing cell in a later
            // one.
            g_CmdManager->CmdGetPtr(u"Shipped", id)->m_icon = QImage();  // the next bar shares no picture
        }
    }
}

}  // namespace

namespace {

// A combo that puts its own entry into the popup when the bar asks. wParam carries the popup, and
// the return value 1 tells the bar that the control has handled it, so no entry for the button
// itself is expected.
class PutAwareCombo : public CComboBox {
public:
    int asked = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CExtToolControlBar::g_nMsgPutToPopupMenu()) {
            ++asked;
            reinterpret_cast<CExtPopupMenuWnd*>(wParam)->ItemInsert(34000, -1, u"Single Layer");
            return 1;
        }
        return CComboBox::WindowProc(message, wParam, lParam);
    }
};

// Records each position and passes it on to the base class, which keeps the value that
// ScrollPosGet returns.
class CountingSlider : public CExtBarSliderButton {
public:
    std::vector<ULONG> positions;
    void ScrollPosSet(ULONG pos) override
    {
        positions.push_back(pos);
        CExtBarSliderButton::ScrollPosSet(pos);
    }
};

TEST(KitToolBarTest, OverflowingControlsAreOfferedThePopupAndSlidersCallTheirOverride)
{
    CFrameWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"f", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 600, 400}, nullptr, 0));
    CExtToolControlBar bar;
    ASSERT_TRUE(bar.Create(u"Toolbar", &frame, 0xE800));
    const UINT ids[] = {100, 101, 102};
    ASSERT_TRUE(bar.SetButtons(ids, 3));
    CountingSlider slider;
    slider.ScrollTotalRangeSet(50);
    ASSERT_TRUE(bar.SetButtonSlider(101, &slider, 120));
    PutAwareCombo combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, RECT{0, 0, 150, 100}, &bar, 102));
    ASSERT_TRUE(bar.SetButtonCtrl(102, &combo));
    // On a bar already shown, an empty combo keeps the width it was made
    // with (its contents would make it narrower).
    QCoreApplication::processEvents();
    EXPECT_EQ(WinHost::FromWnd(&combo)->Widget()->width(), 150);
    // Moves the Qt slider itself, as a user would, to show that the change reaches the virtual
    // override. The value 30 lies within the range of 50 set above.
    slider.m_slider->setValue(30);
    ASSERT_FALSE(slider.positions.empty());
    EXPECT_EQ(slider.positions.back(), 30u);
    EXPECT_EQ(slider.ScrollPosGet(), 30u);
    bar.MoveWindow(0, 0, 60, 26);  // too narrow for the combo
    QCoreApplication::processEvents();
    CExtPopupMenuWnd popup;
    popup.CreatePopupMenu(frame.m_hWnd);
    bar.BuildOverflowMenu(&popup);
    // The combo is asked exactly once for each menu built.
    EXPECT_EQ(combo.asked, 1);
    // Guards the next line, which looks up the last item by the count minus 1.
    ASSERT_GE(popup.ItemGetCount(), 1);
    EXPECT_NE(popup.ItemGetCmdID(popup.ItemGetCount() - 1), 102u) << "the combo put its own entry in";
}

// A wrapping bar shows every button, control and drop-down in rows as long as
// the bar is wide, in the bar's order, and says how tall its rows are; a
// hidden button takes no room and nothing goes to the overflow.
TEST(KitToolBarTest, WrappingBarShowsEveryItemInRows)
{
    CFrameWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"f", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 600, 400}, nullptr, 0));
    CExtToolControlBar bar;
    // Wrapping is chosen before the bar is created, so its window is made for rows from the start.
    bar.SetWrapping(true);
    ASSERT_TRUE(bar.Create(u"Toolbar", &frame, 0xE800));
    const UINT ids[] = {100, 101, 0, 102, 103, 104, 105, 106};
    ASSERT_TRUE(bar.SetButtons(ids, 8));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, RECT{0, 0, 150, 100}, &bar, 100));
    ASSERT_TRUE(bar.SetButtonCtrl(100, &combo));
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    ASSERT_TRUE(bar.SetButtonMenu(101, &menu));
    // A hidden button must leave the rows and must not turn up in the overflow menu either; both
    // are checked below.
    ASSERT_TRUE(bar.SetButtonVisible(104, false));
    EXPECT_FALSE(bar.IsButtonVisible(104));
    EXPECT_TRUE(bar.IsButtonVisible(105));

    QWidget* comboWidget = WinHost::FromWnd(&combo)->Widget();
    const int oneRow = bar.HeightForWidth(1000);
    // The combo takes 150 of the 170 pixels, so the 20 left over can't hold the remaining buttons
    // and at least one more row is needed. At 1000 pixels everything fits in one row.
    const int narrow = 170;
    const int rows = bar.HeightForWidth(narrow);
    EXPECT_GT(rows, oneRow) << "the buttons in a row below the combo";
    // The bar gets exactly the height it asked for, so a height reported too small shows up as a
    // button outside the panel.
    bar.MoveWindow(0, 0, narrow, rows);
    QCoreApplication::processEvents();
    // The widget that holds the combo serves as the common coordinate system for all the positions
    // compared below.
    const QWidget* panel = comboWidget->parentWidget();
    ASSERT_TRUE(panel);
    // An empty QRect has its top and left at 0, so the first button must lie below or to the right
    // of the panel's corner, where the combo is.
    QRect last;
    // Left out are 100, which is shown as the combo, the separator 0 and the hidden 104.
    for (UINT id : {101u, 102u, 103u, 105u, 106u}) {
        QToolButton* button = bar.ButtonWidget(id);
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->isVisible()) << id;
        const QRect at(button->mapTo(panel, QPoint(0, 0)), button->size());
        EXPECT_TRUE(panel->rect().contains(at)) << id << " lies outside the bar";
        // Reading order: a button is either in a lower row than the one before it or further right
        // in the same row.
        EXPECT_TRUE(at.top() > last.top() || (at.top() == last.top() && at.left() > last.left())) << id << " out of order";
        last = at;
    }
    EXPECT_FALSE(bar.ButtonWidget(104)->isVisible());
    EXPECT_TRUE(comboWidget->isVisible());
    const QRect dropDown(bar.DropDownWidget(101)->mapTo(panel, QPoint(0, 0)), bar.DropDownWidget(101)->size());
    const QRect button(bar.ButtonWidget(101)->mapTo(panel, QPoint(0, 0)), bar.ButtonWidget(101)->size());
    EXPECT_TRUE(dropDown.left() > button.left() || dropDown.top() > button.top()) << "the arrow follows its button";
    // Adding 1 allows equal tops, so the combo may share a row with button 101 but may not lie
    // below it.
    EXPECT_LT(comboWidget->mapTo(panel, QPoint(0, 0)).y(), button.top() + 1) << "the combo comes first";
    CExtPopupMenuWnd popup;
    popup.CreatePopupMenu(frame.m_hWnd);
    bar.BuildOverflowMenu(&popup);
    EXPECT_EQ(popup.ItemGetCount(), 0);
}

}  // namespace
