// Standard controls: messages change their state, input notifies the owner,
// and reflected notifications reach the control first.

#include "tests/platform/win/WinTestWindow.h"

#include "platform/win/CTreeCtrl.h"
#include "platform/win/WinCommonControls.h"
#include "platform/win/WinHost.h"
#include "platform/win/WinResources.h"

#include <QApplication>
#include <QHelpEvent>
#include <QComboBox>
#include <QListWidget>
#include <QMouseEvent>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A parent that records the notifications of its children.
class NotifyParentWnd : public CWnd {
public:
    std::vector<std::pair<int, int>> notes;  // id, code
    // The low word of wParam is the control's id and the high word the notification code, so
    // EN_CHANGE (0x0300) from control 11 arrives as 0x0300000B. After recording it, the usual
    // routing goes on.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        notes.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
};

// An edit that takes its own EN_CHANGE through reflection.
class ReflectingEdit : public CEdit {
public:
    // Counts the notifications that came back to the edit itself.
    int changes = 0;
    void OnReflectedChange() { ++changes; }
    DECLARE_MESSAGE_MAP()
};

// This form of the reflection macro keeps the notification with the control. The form ending in
// _EX lets the handler pass it on to the parent, which the test below must not see.
BEGIN_MESSAGE_MAP(ReflectingEdit, CEdit)
    ON_CONTROL_REFLECT(EN_CHANGE, OnReflectedChange)
END_MESSAGE_MAP()

QWidget* WidgetOf(CWnd& wnd)
{
    // The host is used without a check, so the window must have been created before its widget is
    // asked for.
    return WinHost::FromWnd(&wnd)->Widget();
}

// The parent belongs to the fixture while the controls are locals of the tests, so the controls go
// before the window they sit in.
struct ControlsFixture : ::testing::Test {
    NotifyParentWnd parent;
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running, so the tests can rely on a
        // parent window.
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"dlg", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
        parent.ShowWindow(SW_SHOW);
    }
    // Every kind of field the user types into: an edit, a multi-line edit
    // and a drop-down combo box (ids 50-52).
    void MakeFields(CEdit& line, CEdit& lines, CComboBox& combo)
    {
        ASSERT_TRUE(line.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 20}, &parent, 50));
        ASSERT_TRUE(lines.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, RECT{0, 30, 100, 80}, &parent, 51));
        // The height of a drop-down combo box covers its list too, hence the 110 pixels for a
        // one-line field.
        ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, RECT{0, 90, 100, 200}, &parent, 52));
    }
};

TEST_F(ControlsFixture, EditAnswersSelectionAndReplaceAndNotifiesChange)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{5, 5, 100, 25}, &parent, 11));
    edit.SetWindowText(u"hello");
    // Selects "el" in "hello": the start is included, the end is not. Replacing it gives "hELlo".
    edit.SetSel(1, 3);
    int start = 0, end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    // TRUE asks for a replacement that can be undone, which the CanUndo check relies on.
    edit.ReplaceSel(u"EL", TRUE);
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(u"hELlo"));
    EXPECT_TRUE(edit.CanUndo());
    edit.SetReadOnly(TRUE);
    // The read-only state has to show in both places, the Qt widget and the window's style.
    EXPECT_TRUE(static_cast<QLineEdit*>(WidgetOf(edit))->isReadOnly());
    EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
    EXPECT_FALSE(parent.notes.empty());
    // Looks at the last notification instead of a count, since setting the text earlier may have
    // notified as well.
    EXPECT_EQ(parent.notes.back(), (std::pair<int, int>{11, EN_CHANGE}));
    // A posted VK_LEFT moves the caret as a typed one would.
    edit.SetSel(3, 3);
    // The edit is read-only by now, but moving the caret changes no text, so the key still counts.
    // The message waits in the queue until it is pumped, and then the caret goes from 3 to 2.
    edit.PostMessage(WM_KEYDOWN, VK_LEFT, 1);
    PumpPendingMessages();
    edit.GetSel(start, end);
    EXPECT_EQ(start, 2);
}

TEST_F(ControlsFixture, ReflectedNotificationStaysWithTheControl)
{
    ReflectingEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{5, 5, 100, 25}, &parent, 12));
    // Leaves just the typing to be judged, without what creating the edit may have sent.
    parent.notes.clear();
    QTest::keyClicks(WidgetOf(edit), QStringLiteral("ab"));
    // Two keys typed, two changes, both counted by the control.
    EXPECT_EQ(edit.changes, 2);
    // Other notifications may still reach the parent; EN_CHANGE alone is ruled out.
    for (const auto& note : parent.notes)
        EXPECT_NE(note.second, int(EN_CHANGE)) << "a plain reflection keeps the parent's entries out";
}

TEST_F(ControlsFixture, ButtonsClickCheckAndGroupRadios)
{
    CButton push, first, second, third;
    ASSERT_TRUE(push.Create(u"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{0, 0, 50, 20}, &parent, 20));
    // WS_GROUP opens a run that lasts until the next control with that style. "A" and "B" form one
    // run, and "C" starts another.
    ASSERT_TRUE(first.Create(u"A", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, RECT{0, 30, 50, 50}, &parent, 21));
    ASSERT_TRUE(second.Create(u"B", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, RECT{0, 60, 50, 80}, &parent, 22));
    ASSERT_TRUE(third.Create(u"C", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, RECT{0, 90, 50, 110}, &parent, 23));
    parent.notes.clear();
    QTest::mouseClick(WidgetOf(push), Qt::LeftButton);
    // One click brings one notification, with nothing before or after it.
    ASSERT_EQ(parent.notes.size(), 1u);
    EXPECT_EQ(parent.notes[0], (std::pair<int, int>{20, BN_CLICKED}));
    // "A" and "C" can be checked together because they lie in different runs. Clicking "B" then
    // has to clear "A" and leave "C" alone.
    first.SetCheck(BST_CHECKED);
    third.SetCheck(BST_CHECKED);
    QTest::mouseClick(WidgetOf(second), Qt::LeftButton);
    EXPECT_EQ(second.GetCheck(), BST_CHECKED);
    EXPECT_EQ(first.GetCheck(), BST_UNCHECKED) << "same WS_GROUP run";
    EXPECT_EQ(third.GetCheck(), BST_CHECKED) << "a new group starts at WS_GROUP";
}

TEST_F(ControlsFixture, ComboAnswersListMessagesAndNotifiesSelectionInOrder)
{
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{0, 0, 120, 200}, &parent, 30));
    EXPECT_EQ(combo.AddString(u"one"), 0);
    EXPECT_EQ(combo.AddString(u"three"), 1);
    // Inserting at 1 pushes "three" from index 1 to index 2, which the item data and search checks
    // below count on.
    EXPECT_EQ(combo.InsertString(1, u"two"), 1);
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    // A value with the top bit of 32 set: stored as a signed int, it would come back changed where
    // DWORD_PTR is wider.
    combo.SetItemData(2, 0xDEADBEEF);
    EXPECT_EQ(combo.GetItemData(2), DWORD_PTR(0xDEADBEEF));
    CString text;
    combo.GetLBText(1, text);
    EXPECT_EQ(text, CString(u"two"));
    // Index 9 lies past the three items and must give an error, as must selecting index 5 below.
    EXPECT_EQ(combo.GetLBText(9, text), CB_ERR);
    // Starting at -1 searches from the first item. "THREE" finds "three", so the comparison
    // ignores case.
    EXPECT_EQ(combo.FindStringExact(-1, u"THREE"), 2);
    EXPECT_EQ(combo.SetCurSel(5), CB_ERR);
    combo.SetCurSel(0);
    // Cleared after the program's own selection, so the codes collected below come from the key
    // press.
    parent.notes.clear();
    auto* box = static_cast<QComboBox*>(WidgetOf(combo));
    box->setFocus();
    // Steps from item 0 to item 1 as the user would, without opening the list.
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(combo.GetCurSel(), 1);
    std::vector<int> codes;
    for (const auto& note : parent.notes) {
        // Filtered by id and by the two codes of interest, because focus changes may add others.
        // What is left must keep its order.
        if (note.first == 30 && (note.second == CBN_SELCHANGE || note.second == CBN_SELENDOK))
            codes.push_back(note.second);
    }
    EXPECT_EQ(codes, (std::vector<int>{CBN_SELCHANGE, CBN_SELENDOK}));
    combo.DeleteString(0);
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
}

// The hook's lambda captures nothing, so it needs a list it can reach by name. The list lives as
// long as the program, so a test has to clear it before use.
std::vector<HWND>& TypedFields()
{
    static std::vector<HWND> fields;
    return fields;
}

// The typing hook hears each field the user types into (a line, a text of
// several lines, a combo box's field) and never the program setting a
// text; setting the text a field already holds keeps its caret.
TEST_F(ControlsFixture, TypingIsTheUsersAndTheSameTextKeepsTheCaret)
{
    CEdit line;
    CEdit lines;
    CComboBox combo;
    MakeFields(line, lines, combo);
    TypedFields().clear();
    SetEditTypingHook([](HWND field) { TypedFields().push_back(field); });
    // The casts give the three controls one common type, as the list needs.
    for (CWnd* field : {static_cast<CWnd*>(&line), static_cast<CWnd*>(&lines), static_cast<CWnd*>(&combo)}) {
        SCOPED_TRACE(field->GetDlgCtrlID());
        // Emptied for each field, so the entries checked below belong to this field alone.
        TypedFields().clear();
        field->SetWindowText(u"First");
        EXPECT_TRUE(TypedFields().empty()) << "the program's text is no typing";
        QWidget* widget = WidgetOf(*field);
        // In a combo box the typing happens in its inner line edit, but the hook is still expected
        // to name the combo box's own window.
        if (auto* box = qobject_cast<QComboBox*>(widget))
            widget = box->lineEdit();
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Home);
        QTest::keyClicks(widget, QStringLiteral("ab"));
        // Two keys, two entries. With the caret put at the start first, the text is now "abFirst"
        // and the caret stands at 2.
        EXPECT_EQ(TypedFields(), (std::vector<HWND>{field->m_hWnd, field->m_hWnd}));
        // Shown again with the text it holds: the next key goes on at the caret.
        field->SetWindowText(u"abFirst");
        // At the kept caret, 2, the key gives "abcFirst". Had setting the text sent the caret back
        // to the start, it would be "cabFirst".
        QTest::keyClicks(widget, QStringLiteral("c"));
        CString text;
        field->GetWindowText(text);
        EXPECT_EQ(text, CString(u"abcFirst"));
    }
    // The hook is not tied to this fixture, so it is taken out here; otherwise typing in later
    // tests would go on filling the list.
    SetEditTypingHook(nullptr);
}

// A field's whole text chosen from its end (End, Shift+Home), then its
// window filled again around it (the text set to another and back, a combo's
// list emptied and filled): kept by CKeepFocusedEditPlace, the first key
// replaces what was chosen. A field shown with another text is left as set.
TEST_F(ControlsFixture, TheFocusedFieldKeepsItsSelectionThroughARefill)
{
    CEdit line;
    CEdit lines;
    CComboBox combo;
    MakeFields(line, lines, combo);
    // Setting a text the field already holds keeps its caret, so an edit goes through a different
    // text first to make sure the place is lost. A combo box loses it by having its list emptied
    // and filled.
    const auto fill = [&combo](CWnd* field, LPCTSTR text) {
        if (field != &combo) {
            field->SetWindowText(u"something else");
            field->SetWindowText(text);
            return;
        }
        combo.ResetContent();
        combo.AddString(text);
        // Selecting the added item is what puts its text into the field again.
        combo.SetCurSel(0);
    };
    // Qt gives the keyboard focus to a widget in the active window, and the focus check below
    // depends on it.
    QApplication::setActiveWindow(WidgetOf(parent));
    for (CWnd* field : {static_cast<CWnd*>(&line), static_cast<CWnd*>(&lines), static_cast<CWnd*>(&combo)}) {
        SCOPED_TRACE(field->GetDlgCtrlID());
        fill(field, u"Chapter 1");
        field->SetFocus();
        // Without the focus there would be no place to keep, so the test stops here instead of
        // failing further down.
        ASSERT_EQ(::GetFocus(), field->m_hWnd);
        QWidget* widget = WidgetOf(*field);
        if (auto* box = qobject_cast<QComboBox*>(widget))
            widget = box->lineEdit();
        QTest::keyClick(widget, Qt::Key_End);
        // Selects "Chapter 1" backwards, with the anchor at 9 and the caret at 0, so the place to
        // keep is a range and not just a caret.
        QTest::keyClick(widget, Qt::Key_Home, Qt::ShiftModifier);
        {
            // The object acts through its lifetime: it has to be made before the refill, and the
            // block ends before the next key so that the selection is back in time.
            const CKeepFocusedEditPlace place;
            fill(field, u"Chapter 1");
        }
        QTest::keyClicks(widget, QStringLiteral("Z"));
        CString text;
        field->GetWindowText(text);
        // "Z" alone proves that the whole text was still selected. With the selection lost,
        // "Chapter 1" would remain around it.
        EXPECT_EQ(text, CString(u"Z"));
        {
            // The same guard around a different text: here the new text must stand as it was
            // filled in.
            const CKeepFocusedEditPlace place;
            fill(field, u"Another");
        }
        field->GetWindowText(text);
        EXPECT_EQ(text, CString(u"Another"));
    }
}

// A WM_SETTEXT whose text pointer is null (a caller's mistake) empties the
// text of every kind of window and crashes none.
TEST_F(ControlsFixture, NullTextEmptiesEveryKindOfWindow)
{
    CWnd plain;
    CEdit edit, multiLine;
    CComboBox editable;
    CStatic label;
    CButton button;
    ASSERT_TRUE(plain.CreateEx(0, nullptr, u"plain", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 20}, &parent, 40));
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 20, 100, 40}, &parent, 41));
    ASSERT_TRUE(multiLine.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, RECT{0, 40, 100, 80}, &parent, 42));
    ASSERT_TRUE(editable.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, RECT{0, 80, 100, 180}, &parent, 43));
    ASSERT_TRUE(label.Create(u"label", WS_CHILD | WS_VISIBLE, RECT{100, 0, 150, 20}, &parent, 44));
    ASSERT_TRUE(button.Create(u"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{100, 20, 150, 40}, &parent, 45));
    // One of each kind, the parent as a top level included, since each kind may store its text in
    // a different place.
    const std::pair<const char*, CWnd*> windows[] = {{"plain", &plain},       {"edit", &edit},
                                                     {"multi-line edit", &multiLine}, {"combo", &editable},
                                                     {"static", &label},      {"button", &button},
                                                     {"top level", &parent}};
    for (const auto& [name, wnd] : windows) {
        SCOPED_TRACE(name);
        // Something must be there first, or an empty text afterwards would prove nothing.
        wnd->SetWindowText(u"before");
        // The zero lParam is the null text pointer. It counts as a valid request, so the answer is
        // TRUE and not an error.
        EXPECT_EQ(wnd->SendMessage(WM_SETTEXT, 0, 0), TRUE);
        CString text;
        wnd->GetWindowText(text);
        EXPECT_TRUE(text.IsEmpty()) << text.GetLength();
        // The length is asked for separately, since it may be found by another path than the text.
        EXPECT_EQ(wnd->GetWindowTextLength(), 0);
    }
}

// A parent that draws its owner-drawn list box rows and records scrolls.
class OwnerParentWnd : public CWnd {
public:
    // The scroll codes of WM_HSCROLL in the order they came, taken from the low word of wParam.
    std::vector<WORD> scrolls;
    int measured = 0;
    int drawn = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_MEASUREITEM) {
            ++measured;
            // The row height goes back through the structure; the list box test expects to find
            // the same 20 in the item's rectangle.
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 20;
            return TRUE;
        }
        if (message == WM_DRAWITEM) {
            ++drawn;
            auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            // The colour depends on the item's data, so a red row shows that the data set on the
            // item travelled with the draw request.
            item->hDC->FillSolidRect(&item->rcItem, item->itemData == 7 ? RGB(255, 0, 0) : RGB(0, 0, 255));
            return TRUE;
        }
        if (message == WM_HSCROLL)
            scrolls.push_back(LOWORD(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Like the fixture above, but with a parent that measures and draws items and records scrolling.
struct CommonFixture : ::testing::Test {
    OwnerParentWnd parent;
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"dlg", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
    }
};

TEST_F(CommonFixture, OwnerDrawnListBoxPaintsThroughTheOwner)
{
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_NOTIFY, RECT{0, 0, 120, 100}, &parent, 40));
    list.AddString(u"one");
    list.AddString(u"two");
    // Marks "two" with the value the owner paints red; "one" stays blue.
    list.SetItemData(1, 7);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    list.SetCurSel(1);
    EXPECT_EQ(list.GetCurSel(), 1);
    CString text;
    list.GetText(0, text);
    EXPECT_EQ(text, CString(u"one"));
    // Grabbing makes the widget paint at once, which is what sends the draw requests to the owner.
    // The counts below are read after it for that reason.
    const QImage image = WinHost::FromWnd(&list)->Widget()->grab().toImage();
    EXPECT_GT(parent.measured, 0);
    EXPECT_GT(parent.drawn, 0);
    RECT second;
    list.GetItemRect(1, &second);
    // The height the owner gave for the item, now seen from the list's side.
    EXPECT_EQ(second.bottom - second.top, 20);
    QListWidget* widget = static_cast<QListWidget*>(WinHost::FromWnd(&list)->Widget());
    // The item's rectangle counts from the viewport, while the picture covers the whole widget
    // with any frame around it, so the point is shifted before the pixel is read.
    const QPoint inSecond = widget->viewport()->mapTo(widget, QPoint(second.left + 5, second.top + 5));
    // The mask drops the alpha byte. The row is also the selected one, so the owner's red must not
    // be covered by a selection colour.
    EXPECT_EQ(image.pixel(inSecond) & 0xFFFFFF, 0xFF0000u);
    list.DeleteString(0);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(CommonFixture, SliderDragGivesThumbTrackThenEndTrack)
{
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, RECT{0, 0, 200, 30}, &parent, 50));
    slider.SetRange(0, 100);
    slider.SetPos(10);
    EXPECT_EQ(slider.GetPos(), 10);
    RECT thumb, channel;
    slider.GetThumbRect(&thumb);
    slider.GetChannelRect(&channel);
    EXPECT_GT(channel.right - channel.left, thumb.right - thumb.left);
    QWidget* widget = WinHost::FromWnd(&slider)->Widget();
    // The middle of the thumb, so that the press takes hold of it and the move that follows is a
    // drag.
    const QPoint grip((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, grip);
    // Built by hand to state that the left button is held during the move; the global position is
    // shifted by the same 60 pixels.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(60, 0)), widget->mapToGlobal(QPointF(grip + QPoint(60, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, grip + QPoint(60, 0));
    // At least two, so that the first and the last are different entries. How many tracking codes
    // come in between is left open.
    ASSERT_GE(parent.scrolls.size(), 2u);
    EXPECT_EQ(parent.scrolls.front(), TB_THUMBTRACK);
    EXPECT_EQ(parent.scrolls.back(), TB_ENDTRACK);
    EXPECT_GT(slider.GetPos(), 10);
}

TEST_F(CommonFixture, ProgressAndScrollBarKeepTheirPositions)
{
    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 10}, &parent, 60));
    progress.SetRange32(0, 50);
    // Setting the position returns the one before it, here the initial 0.
    EXPECT_EQ(progress.SetPos(20), 0);
    progress.SetStep(40);
    // Returns the old position, 20, while the new one would be 20 + 40 = 60. That is 10 past the
    // end of 50, so the bar goes on from the start at 10.
    EXPECT_EQ(progress.StepIt(), 20);
    EXPECT_EQ(progress.GetPos(), 10) << "stepping past the end wraps";
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, RECT{0, 20, 100, 37}, &parent, 61));
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    info.nMin = 0;
    info.nMax = 99;
    info.nPage = 10;
    // Beyond what can be reached: with a page of 10, the last position is 99 - 10 + 1 = 90, which
    // is what the bar answers below.
    info.nPos = 95;
    bar.SetScrollInfo(&info);
    EXPECT_EQ(bar.GetScrollPos(), 90);
    SCROLLINFO back;
    bar.GetScrollInfo(&back);
    EXPECT_EQ(back.nMax, 99);
    EXPECT_EQ(back.nPage, 10u);
}

}  // namespace


namespace {

class TreeParentWnd : public CWnd {
public:
    // Each notification code in the order received, including those that are then refused.
    std::vector<UINT> codes;
    std::vector<LPARAM> deleted;  // the data of each item whose deletion was told
    // When set, both expanding and collapsing are turned down, since the same code announces
    // either.
    bool refuse = false;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY) {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            codes.push_back(header->code);
            // For a deletion the item is described in itemOld, and its lParam is the data the
            // program had attached.
            if (header->code == TVN_DELETEITEMW)
                deleted.push_back(reinterpret_cast<const NMTREEVIEW*>(lParam)->itemOld.lParam);
            // TRUE stops the change before it happens. The code was recorded above, so a test can
            // still see that the owner was asked.
            if (header->code == TVN_ITEMEXPANDINGW && refuse)
                return TRUE;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A negative answer puts the first argument ahead, so the larger data comes first: for 9 and 5 it
// gives -1. Comparing instead of subtracting leaves no difference to overflow.
int CompareDescending(LPARAM a, LPARAM b, LPARAM)
{
    return a > b ? -1 : a < b ? 1 : 0;
}

TEST(WinTreeTest, ExpandingComesBeforeExpandedAndStaleHandlesAreRefused)
{
    TreeParentWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, 0));
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, RECT{0, 0, 200, 200}, &parent, 70));
    const HTREEITEM menus = tree.InsertItem(u"Menus");
    const HTREEITEM first = tree.InsertItem(u"Main", menus);
    // TVI_FIRST places "Chapters" ahead of "Main", although it was inserted later.
    tree.InsertItem(u"Chapters", menus, TVI_FIRST);
    tree.SetItemData(first, 5);
    EXPECT_EQ(tree.GetCount(), 3u);
    EXPECT_EQ(tree.GetItemText(tree.GetChildItem(menus)), CString(u"Chapters"));
    EXPECT_EQ(tree.GetItemData(first), DWORD_PTR(5));
    // The first value is the new state and the second the mask of bits to change, so other state
    // bits keep their values.
    tree.SetItemState(menus, TVIS_BOLD, TVIS_BOLD);
    EXPECT_EQ(tree.GetItemState(menus, TVIS_BOLD), TVIS_BOLD);
    parent.codes.clear();
    auto* widget = static_cast<QTreeWidget*>(WinHost::FromWnd(&tree)->Widget());
    widget->expandItem(widget->topLevelItem(0));  // as a click on the button does
    EXPECT_EQ(parent.codes, (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
    EXPECT_TRUE(tree.GetItemState(menus, TVIS_EXPANDED));
    // From here the owner says no, first to a collapse made in the widget and then to one made by
    // code.
    parent.refuse = true;
    widget->collapseItem(widget->topLevelItem(0));
    EXPECT_TRUE(tree.GetItemState(menus, TVIS_EXPANDED)) << "a refused collapse leaves the item open";
    // Code expands and collapses as a click does: the owner hears of each
    // change, once, and may refuse it.
    parent.codes.clear();
    // The refusal comes back as FALSE, and the owner hears just the question, without the
    // "expanded" that would follow a real change.
    EXPECT_FALSE(tree.Expand(menus, TVE_COLLAPSE));
    EXPECT_TRUE(tree.GetItemState(menus, TVIS_EXPANDED));
    EXPECT_EQ(parent.codes, std::vector<UINT>{TVN_ITEMEXPANDINGW});
    parent.refuse = false;
    // The item is open at this point: the collapse closes it and the toggle opens it again, so
    // both change something and both bring the pair of notifications.
    for (const UINT code : {UINT(TVE_COLLAPSE), UINT(TVE_TOGGLE)}) {
        parent.codes.clear();
        EXPECT_TRUE(tree.Expand(menus, code));
        EXPECT_EQ(parent.codes, (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
    }
    EXPECT_TRUE(tree.GetItemState(menus, TVIS_EXPANDED));
    parent.codes.clear();
    // Already open, so the call succeeds with nothing to do.
    EXPECT_TRUE(tree.Expand(menus, TVE_EXPAND));
    EXPECT_TRUE(parent.codes.empty()) << "no change, no notification";
    // "Chapters" gets 9 and "Main" has 5 from before, so sorting by descending data must give
    // "Chapters" and then "Main".
    tree.SetItemData(tree.GetChildItem(menus), 9);
    TVSORTCB sort;
    sort.hParent = menus;
    sort.lpfnCompare = &CompareDescending;
    ASSERT_TRUE(tree.SortChildrenCB(&sort));
    EXPECT_EQ(tree.GetItemText(tree.GetChildItem(menus)), CString(u"Chapters"));
    EXPECT_EQ(tree.GetItemText(tree.GetNextSiblingItem(tree.GetChildItem(menus))), CString(u"Main"));
    parent.codes.clear();
    // Selecting by code tells the owner as well, with a single notification.
    tree.SelectItem(first);
    EXPECT_EQ(tree.GetSelectedItem(), first);
    EXPECT_EQ(parent.codes, std::vector<UINT>{TVN_SELCHANGEDW});
    RECT rect;
    // FALSE asks for the whole row instead of the text alone; the middle of that row must lead
    // back to the same item.
    ASSERT_TRUE(tree.GetItemRect(first, &rect, FALSE));
    EXPECT_EQ(tree.HitTest(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}), first);

    // A drag's drop target shows in the selection's colours; the caret stays.
    const HTREEITEM chapters = tree.GetChildItem(menus);
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
    // Sets the drop target, which is kept apart from the selected item: the checks below expect
    // "Chapters" for one and still "Main" for the other.
    ASSERT_TRUE(tree.SendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(chapters)));
    EXPECT_EQ(tree.GetDropHilightItem(), chapters);
    EXPECT_EQ(tree.GetSelectedItem(), first);
    EXPECT_EQ(tree.GetItemState(chapters, TVIS_DROPHILITED), TVIS_DROPHILITED);
    EXPECT_EQ(tree.GetItemState(first, TVIS_DROPHILITED), 0u);
    RECT target;
    ASSERT_TRUE(tree.GetItemRect(chapters, &target, FALSE));
    const QColor highlight = widget->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor base = widget->palette().color(QPalette::Active, QPalette::Base);
    // If both colours were the same, the pixel checks could not tell a highlighted row from a
    // plain one.
    ASSERT_NE(highlight, base);
    // Four pixels in from the right end of the row, clear of the short item text, so the pixel
    // shows the background.
    const QPoint inRow(target.right - 4, (target.top + target.bottom) / 2);
    EXPECT_EQ(widget->viewport()->grab().toImage().pixelColor(inRow), highlight);
    // A null item takes the highlight away and the row must go back to its plain background.
    ASSERT_TRUE(tree.SendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, 0));
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
    EXPECT_EQ(tree.GetItemState(chapters, TVIS_DROPHILITED), 0u);
    EXPECT_EQ(widget->viewport()->grab().toImage().pixelColor(inRow), base);
    // Making an item visible opens its parents.
    tree.Expand(menus, TVE_COLLAPSE);
    // The item lies in the branch just closed, so it cannot come into view until its parent is
    // open again.
    EXPECT_TRUE(tree.EnsureVisible(chapters));
    EXPECT_TRUE(tree.GetItemState(menus, TVIS_EXPANDED));
    EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), nullptr);
    // Deleting the target ends the highlight.
    tree.SendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(chapters));
    tree.DeleteItem(chapters);
    // The target is gone, so the answer must be null and not the handle of a deleted item.
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);

    parent.codes.clear();
    tree.DeleteItem(menus);
    // "Chapters" was deleted just before, so two items are left to tell of: "Menus" and its child
    // "Main".
    EXPECT_EQ(std::count(parent.codes.begin(), parent.codes.end(), TVN_DELETEITEMW), 2);
    // "Main" went with its parent although its own handle was never passed for deletion. Asking
    // for its text gives an empty one, and deleting it again fails.
    EXPECT_EQ(tree.GetItemText(first), CString()) << "a deleted item's handle is refused";
    EXPECT_FALSE(tree.DeleteItem(first));
}

// The scroll messages move the rows: a line is a row; the thumb's position
// names the first row shown.
TEST(WinTreeTest, ScrollMessagesMoveTheRows)
{
    TreeParentWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, 0));
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 200}, &parent, 72));
    std::vector<HTREEITEM> rows;
    // The rows all have the same text, so the test tells them apart by handle.
    for (int i = 0; i < 40; ++i)
        rows.push_back(tree.InsertItem(u"Row"));
    // Lets the tree lay out its rows before asking how many fit.
    QApplication::processEvents();
    const int shown = int(tree.GetVisibleCount());
    // Some rows must stay out of view, or there would be nothing to scroll.
    ASSERT_GT(shown, 2);
    ASSERT_LT(shown, 40);
    struct Step {
        const char* name;
        WORD code;
        // Used by the two thumb codes; the others pass 0.
        WORD position;
        int first;  // the row shown first after it; -1: the last row shows at the bottom
    };
    // The steps build on one another, since the tree is not reset in between: the first row goes
    // 0, 1, 2, 1, 0, 0, 7, 9, then to the end and back to 0.
    const Step steps[] = {
        {"a line down", SB_LINEDOWN, 0, 1},
        {"another line down", SB_LINEDOWN, 0, 2},
        {"a line up", SB_LINEUP, 0, 1},
        {"a line up at the top stays", SB_LINEUP, 0, 0},
        {"a line up at the top stays", SB_LINEUP, 0, 0},
        {"the thumb let go at 7", SB_THUMBPOSITION, 7, 7},
        {"the thumb dragged to 9", SB_THUMBTRACK, 9, 9},
        {"the end", SB_BOTTOM, 0, -1},
        {"the start", SB_TOP, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The scroll code goes in the low word and the thumb's position in the high word.
        tree.SendMessage(WM_VSCROLL, MAKEWPARAM(step.code, step.position), 0);
        QApplication::processEvents();
        const HTREEITEM first = tree.GetNextItem(nullptr, TVGN_FIRSTVISIBLE);
        if (step.first >= 0) {
            EXPECT_EQ(first, rows[std::size_t(step.first)]);
        } else {
            RECT last;
            // Which row comes first at the end depends on how many fit, so the check looks at the
            // other side: the last row lies fully inside and the first row has left the top.
            ASSERT_TRUE(tree.GetItemRect(rows.back(), &last, FALSE));
            RECT client;
            tree.GetClientRect(&client);
            EXPECT_LE(last.bottom, client.bottom);
            EXPECT_NE(first, rows.front());
        }
    }
}

// Owners keep what an item's data points to until the item's deletion is told:
// a tree destroyed with items in it, alone or with its parent, tells of every one.
TEST(WinTreeTest, DestroyingTheTreeTellsTheOwnerOfEveryItemLeft)
{
    // The parent and the tree are made anew in each round, as each round destroys its own.
    for (const bool withParent : {false, true}) {
        SCOPED_TRACE(withParent ? "the parent destroyed" : "the tree destroyed");
        TreeParentWnd parent;
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, 0));
        CTreeCtrl tree;
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 200}, &parent, 71));
        const HTREEITEM root = tree.InsertItem(u"Computer");
        const HTREEITEM home = tree.InsertItem(u"Home", root);
        tree.InsertItem(u"Videos", home);
        tree.InsertItem(u"Music", root);
        DWORD_PTR data = 1;
        // Gives "Computer" 1, "Home" 2, "Videos" 3 and "Music" 4, so every item can be recognised
        // by its data, at all three levels.
        for (HTREEITEM item : {root, home, tree.GetChildItem(home), tree.GetNextSiblingItem(home)})
            tree.SetItemData(item, data++);
        parent.deleted.clear();
        if (withParent)
            parent.DestroyWindow();
        else
            tree.DestroyWindow();
        // The order in which the items are told of is left open. After sorting, a missing item or
        // one told twice would still show.
        std::sort(parent.deleted.begin(), parent.deleted.end());
        EXPECT_EQ(parent.deleted, (std::vector<LPARAM>{1, 2, 3, 4}));
    }
}

}  // namespace

namespace {

// Answers WM_CTLCOLORSTATIC with white text on blue and gives tool tips.
class ColourParent : public CWnd {
public:
    // Kept as a member because the control gets the brush's handle and paints with it after the
    // message has returned.
    CBrush blue{RGB(0, 0, 255)};
    std::vector<HWND> tipsAskedFor;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CTLCOLORSTATIC) {
            // Here wParam carries a pointer to the CDC object itself. The text colour is set on
            // it, and the background comes from the brush returned below.
            reinterpret_cast<CDC*>(wParam)->SetTextColor(RGB(255, 255, 255));
            return reinterpret_cast<LRESULT>(blue.GetSafeHandle());
        }
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TTN_NEEDTEXTW) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            // The notification names the tool by its window handle in idFrom, which lets the test
            // see which control was asked about.
            tipsAskedFor.push_back(reinterpret_cast<HWND>(info->hdr.idFrom));
            // Four units: the three letters and the closing zero.
            std::copy_n(u"Tip", 4, info->szText);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(WinControlColourTest, StaticPaintsWithTheOwnersColoursAndTipsAreAsked)
{
    ColourParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
    CStatic label;
    // No text, so the pixel in the middle of the label shows nothing but the background.
    ASSERT_TRUE(label.Create(u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 80, 20}, &parent, 5));
    const QImage image = WinHost::FromWnd(&label)->Widget()->grab().toImage();
    // The picture stores red in the high byte and blue in the low one, so the brush's RGB(0, 0,
    // 255) reads as 0x0000FF. The mask drops the alpha byte.
    EXPECT_EQ(image.pixel(40, 10) & 0xFFFFFF, 0x0000FFu);
    // Tool tips are switched on at the parent, while the event below goes to the label: the
    // request has to find its way up.
    parent.EnableToolTips(TRUE);
    QWidget* widget = WinHost::FromWnd(&label)->Widget();
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(widget, &help);
    ASSERT_EQ(parent.tipsAskedFor.size(), 1u);
    EXPECT_EQ(parent.tipsAskedFor[0], label.m_hWnd);
}

TEST(WinControlColourTest, MultiLineEditCountsLineEndsAsTwoUnits)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, RECT{0, 0, 150, 80}, &parent, 6));
    edit.SetWindowText(u"one\r\ntwo");
    // Three letters, two units for the line end and three more letters make 8.
    EXPECT_EQ(edit.GetWindowTextLength(), 8);
    // With the line end at 3 and 4, "two" covers 5 to 8. Counted as a single unit, it would begin
    // at 4 and the selection would miss its first letter.
    edit.SetSel(5, 8);
    int start = 0, end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 8);
    // The new text brings a line end of its own, which must come back as the same two units, while
    // the first line stays untouched.
    edit.ReplaceSel(u"TWO\r\nthree");
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(u"one\r\nTWO\r\nthree"));
}

}  // namespace
