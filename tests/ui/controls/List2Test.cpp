// The in-place editing list: range checks, colours, check boxes and their
// header state, progress and check-box drawing, cell editors, rows freed.

#include "ControlsTestSupport.h"
#include "ui/controls/CCtrlList2.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives an editing list of three columns and three rows with mouse messages and notifications,
// then reads back its cells, its header state and its drawn pixels. The parent's hook collects
// each check-box message as a Click, so a test can tell how often and for which cell the list
// reported a change. Presses reach the list directly or as a notification through the parent, and
// both ways lead to the same check boxes. A check state of -1 means that the cell has no box. For
// a column header, 1 is an unchecked box and 2 a checked one.
struct Click {
    WPARAM row;
    LPARAM column;
};

// Stands in for a real cell editor. The calls list keeps the order of begins and ends, while rect
// and data hold the values of the latest begin only.
class RecordingEditor : public CListCellEditor {
public:
    std::vector<CString> calls;
    CRect rect;
    DWORD_PTR data = 0;
    void BeginEdit(int row, int column, CRect r, DWORD_PTR d) override
    {
        CString call;
        call.Format(u"begin %d %d", row, column);
        calls.push_back(call);
        rect = r;
        data = d;
    }
    void EndEdit() override { calls.push_back(CString(u"end")); }
};

struct List2Fixture : ::testing::Test {
    TestParent parent;
    CCtrlList2 list;
    std::vector<Click> clicks;
    void SetUp() override
    {
        ASSERT_TRUE(parent.Make());
        // The hook only takes notes and returns false, so it does not claim the message for
        // itself.
        parent.answer = [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
            if (message == CCtrlList2::CheckboxClickedMessage())
                clicks.push_back({wParam, lParam});
            return false;
        };
        // Report view is needed for columns, and the id 11 is the one the hand-made notifications
        // below carry.
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 400, 300}, &parent, 11));
        // Columns come before rows here; a column added once rows exist is a case of its own,
        // tested further down.
        for (int c = 0; c < 3; ++c)
            list.InsertColumn(c, u"col", LVCFMT_LEFT, 100);
        for (int r = 0; r < 3; ++r)
            ASSERT_EQ(list.InsertItem(r, u"row"), r);
    }
    CRect Cell(int row, int column)
    {
        CRect rect;
        EXPECT_TRUE(list.GetSubItemRect(row, column, LVIR_BOUNDS, rect));
        return rect;
    }
    // Sends just the press, at the middle of the cell, straight to the list and without any
    // notification to the parent.
    void ClickCell(int row, int column)
    {
        const CRect r = Cell(row, column);
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(r.CenterPoint().x), WORD(r.CenterPoint().y)));
    }
    // A press as the platform's list reports it: NM_CLICK to the parent.
    void ReportClick(int row, int column)
    {
        const CRect r = Cell(row, column);
        NMITEMACTIVATE info;
        info.hdr.hwndFrom = list.m_hWnd;
        info.hdr.idFrom = 11;
        info.hdr.code = NM_CLICK;
        info.iItem = row;
        info.iSubItem = column;
        info.ptAction = POINT{r.CenterPoint().x, r.CenterPoint().y};
        // Sent to the parent, because that is where a list's notifications arrive; the list's own
        // handling runs when the parent passes it back.
        parent.SendMessage(WM_NOTIFY, 11, reinterpret_cast<LPARAM>(&info));
    }
    // Takes the same way through the parent as ReportClick, but names a column only.
    void ClickHeader(int column)
    {
        NMLISTVIEW info;
        info.hdr.hwndFrom = list.m_hWnd;
        info.hdr.idFrom = 11;
        info.hdr.code = LVN_COLUMNCLICK;
        info.iSubItem = column;
        parent.SendMessage(WM_NOTIFY, 11, reinterpret_cast<LPARAM>(&info));
    }
};

TEST_F(List2Fixture, RowsHaveOneCellPerColumnAndSettersCheckTheRange)
{
    // With three columns the last valid index is 2. Outside the range the setters return FALSE and
    // change nothing, while the getters return their neutral value: null, -1 for a check box, and
    // 0 for progress and item data.
    EXPECT_NE(list.GetCell(0, 2), nullptr);
    EXPECT_EQ(list.GetCell(0, 3), nullptr);
    EXPECT_FALSE(list.SetItemText(0, 3, u"x"));
    EXPECT_FALSE(list.SetCheckbox(0, 3, 1));
    EXPECT_FALSE(list.SetCellAttribute(3, 0, TRUE));
    EXPECT_FALSE(list.ShowCellProgress(0, -1, FALSE, TRUE, nullptr));
    EXPECT_EQ(list.GetCheckbox(0, 3), -1);
    EXPECT_EQ(list.GetCellProgress(5, 1), 0);
    list.SetCellProgressBusy(5, 1, TRUE);  // no row: nothing happens
    EXPECT_EQ(list.InsertItem(-1, u"x"), -1);
    EXPECT_TRUE(list.SetItemData(1, 77));
    EXPECT_EQ(list.GetItemData(1), 77u);
    EXPECT_EQ(list.GetItemData(9), 0u);

    EXPECT_TRUE(list.SetItemTextAndColors(0, 1, u"red", RGB(255, 0, 0), RGB(0, 0, 255)));
    EXPECT_EQ(list.GetCell(0, 1)->textColor, RGB(255, 0, 0));
    // A null text leaves the text as it is, and a colour of -1 goes back to the system colour, so
    // the cell still reads "red" but in the default colours.
    EXPECT_TRUE(list.SetItemTextAndColors(0, 1, nullptr, COLORREF(-1), COLORREF(-1)));
    EXPECT_EQ(list.GetCell(0, 1)->textColor, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(list.GetCell(0, 1)->backColor, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(list.GetItemText(0, 1), CString(u"red"));
}

TEST_F(List2Fixture, CheckingEveryRowRaisesTheHeaderState)
{
    ASSERT_TRUE(list.SetColumnCheckState(1, 1));
    for (int r = 0; r < 3; ++r)
        list.SetCheckbox(r, 1, 0);
    // The header must stay at 1 until the third row is checked, because it rises to 2 only when no
    // box in the column is left unchecked.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(list.GetColumnCheckState(1), 1);
        ClickCell(r, 1);
    }
    EXPECT_EQ(list.GetColumnCheckState(1), 2);
    // Clearing a single box is enough to drop the header back to 1. That makes four clicks in all,
    // and two rows are still checked.
    ClickCell(1, 1);
    EXPECT_EQ(list.GetCheckbox(1, 1), 0);
    EXPECT_EQ(list.GetColumnCheckState(1), 1);
    ASSERT_EQ(clicks.size(), 4u);
    EXPECT_EQ(clicks[2].row, 2u);
    EXPECT_EQ(clicks[2].column, 1);
    EXPECT_EQ(list.CountCheckedRows(1), 2);
}

TEST_F(List2Fixture, HeaderClickFlipsEveryCheckBoxOfTheColumn)
{
    list.SetCheckbox(0, 2, 1);
    list.SetCheckbox(2, 2, 1);  // row 1 has no box
    list.SetColumnCheckState(2, 2);
    clicks.clear();
    // The header falls from 2 to 1 and takes every existing box with it. Row 1 has none and must
    // not gain one, so it stays at -1.
    ClickHeader(2);
    EXPECT_EQ(list.GetColumnCheckState(2), 1);
    EXPECT_EQ(list.GetCheckbox(0, 2), 0);
    EXPECT_EQ(list.GetCheckbox(1, 2), -1);
    EXPECT_EQ(list.GetCheckbox(2, 2), 0);
    // The whole column is reported by a single message with -1 for row and column, not by one
    // message per row.
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].row, WPARAM(-1));
    EXPECT_EQ(clicks[0].column, -1);
    ClickHeader(2);
    EXPECT_EQ(list.GetCheckbox(2, 2), 1);
    // A column without a header box ignores header clicks.
    clicks.clear();
    list.SetCheckbox(0, 0, 1);
    ClickHeader(0);
    EXPECT_EQ(list.GetCheckbox(0, 0), 1);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(List2Fixture, ProgressCellsDrawFrameFillAndBusyBlock)
{
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF grey = RGB(0xE0, 0xE0, 0xE0);
    list.ShowCellProgress(0, 1, FALSE, TRUE, nullptr);
    const CRect c = Cell(0, 1);
    // These are the frame's own lines: left at l, right at r and bottom at b. The bar fills what
    // lies between, from l + 1 to r - 1, which is why the checks step one pixel inwards.
    const int l = c.left + 1, t = c.top, r = c.right - 2, b = c.bottom - 1;
    QImage image = Grab(&list);
    EXPECT_EQ(PixelAt(image, l, (t + b) / 2), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(PixelAt(image, l + 1, t + 1), grey);
    EXPECT_EQ(PixelAt(image, r - 1, b - 1), grey);
    EXPECT_FALSE(HasColor(image, c, highlight));

    list.SetCellProgress(0, 1, 100);
    image = Grab(&list);
    EXPECT_EQ(PixelAt(image, l + 1, t + 1), highlight);
    EXPECT_EQ(PixelAt(image, r - 1, b - 1), highlight);  // the last filled column is r - 3 of the cell
    EXPECT_EQ(PixelAt(image, r, (t + b) / 2), GetSysColor(COLOR_BTNSHADOW));
    // "100%" in the cell's background colour over the bar.
    EXPECT_TRUE(HasColor(image, RECT{l + 2, t + 2, r - 1, b - 1}, GetSysColor(COLOR_WINDOW)));

    list.ShowCellProgress(0, 1, TRUE, TRUE, nullptr);
    list.SetCellProgress(0, 1, 4);
    image = Grab(&list);
    // The busy block is centred on the progress position and reaches h pixels to each side. With a
    // 100-pixel cell the inner width is 96, and 96 * 4 / 100 gives 3 in whole numbers, so the
    // centre is 3 pixels into the bar. If h is larger than 3, the block is cut off at the frame,
    // which is the std::max below.
    const int x = (l + 1) + (r - (l + 1)) * 4 / 100;
    const int h = (b - t) / 2;
    int first = -1, last = -1;
    for (int px = l + 1; px < r; ++px) {
        if (PixelAt(image, px, t + 2) == highlight) {
            if (first < 0)
                first = px;
            last = px;
        }
    }
    EXPECT_EQ(first, std::max(x - h, l + 1));
    EXPECT_EQ(last, x + h - 1);
    // A busy cell shows no percentage, so right of the block there is no pixel in the colour the
    // figures had before.
    EXPECT_FALSE(HasColor(image, RECT{x + h, t + 1, r, b}, GetSysColor(COLOR_WINDOW)));
}

TEST_F(List2Fixture, CheckBoxCellsCentreAnEmptyBoxAndDrawTheMark)
{
    // The empty text matters: a box without text is centred in its cell, while one with text
    // stands near the left edge.
    list.SetItemText(1, 2, u"");
    list.SetCheckbox(1, 2, 1);
    list.SetItemText(1, 1, u"on");
    list.SetCheckbox(1, 1, 0);
    const CRect c = Cell(1, 2);
    const int side = c.bottom - 1 - c.top;
    // Half the box is taken off the middle of the cell. With a width of 100 and a side of 16 the
    // frame starts at 50 - 8 = 42 pixels from the cell's left edge.
    const int left = c.left + c.Width() / 2 - side / 2 - 1 + 1;  // the frame's left edge
    const QImage image = Grab(&list);
    const COLORREF black = RGB(0, 0, 0);
    EXPECT_EQ(PixelAt(image, left, c.top + side / 2), black);
    EXPECT_NE(PixelAt(image, left - 1, c.top + side / 2), black);
    // The mark is a stroke three pixels high in each column. Its right end at column 9 covers rows
    // 3 to 5 and its lower left part at column 3 rows 5 to 7, so row 6 of column 9 is already
    // clear.
    for (int y = 3; y < 6; ++y)
        EXPECT_EQ(PixelAt(image, left + 9, c.top + y), black);
    for (int y = 5; y < 8; ++y)
        EXPECT_EQ(PixelAt(image, left + 3, c.top + y), black);
    EXPECT_NE(PixelAt(image, left + 9, c.top + 6), black);
    // A box with text sits 9 pixels in; the unchecked one has no mark.
    const CRect boxed = Cell(1, 1);
    EXPECT_EQ(PixelAt(image, boxed.left + 10, boxed.top + 1), black);
    // The same spot inside the box that was black in the checked one.
    EXPECT_NE(PixelAt(image, boxed.left + 10 + 9, boxed.top + 3), black);
}

// Ink pixels (darker than mid grey) in a rectangle of the list's picture.
int Ink(const QImage& image, const CRect& r, int* leftmost = nullptr)
{
    int n = 0;
    // Starts at the right edge, so a rectangle without ink reports that edge as its leftmost
    // position.
    int left = r.right;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ++n;
                left = std::min(left, x);
            }
    if (leftmost)
        *leftmost = left;
    return n;
}

TEST_F(List2Fixture, SelectionBoldAndHeaderAlignmentShapeTextCells)
{
    HDITEM item;
    // Only the format is changed, and only in the header. The column was inserted left-aligned, so
    // text that now ends at the right shows that the cells follow the header item.
    item.mask = HDI_FORMAT;
    item.fmt = HDF_RIGHT;
    list.GetHeaderCtrl()->SetItem(2, &item);
    list.SetItemText(0, 2, u"right");
    list.SetItemText(1, 2, u"right");
    list.SetCellAttribute(1, 2, TRUE);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // The highlight colour is expected only with the focus, so it has to be set before the picture
    // is taken.
    list.SetFocus();
    const QImage image = Grab(&list);
    // The selected row's first cell takes the highlight while the list has the focus; without
    // full-row selection the other cells keep their colours.
    const CRect first = Cell(0, 0);
    EXPECT_EQ(PixelAt(image, first.left + 1, first.top + 1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(PixelAt(image, Cell(0, 1).left + 1, first.top + 1), GetSysColor(COLOR_WINDOW));
    // Right-aligned text ends 4 pixels inside the cell; the bold copy has more ink.
    const CRect plain = Cell(0, 2);
    const CRect bold = Cell(1, 2);
    int plainLeft = 0, boldLeft = 0;
    const int plainInk = Ink(image, plain, &plainLeft);
    const int boldInk = Ink(image, bold, &boldLeft);
    // A short word that begins past the middle of the cell cannot be left-aligned or centred.
    EXPECT_GT(plainLeft, plain.left + plain.Width() / 2);
    EXPECT_EQ(Ink(image, CRect(plain.right - 4, plain.top, plain.right, plain.bottom)), 0);
    EXPECT_GT(boldInk, plainInk);
    // Both words end at the same right margin, so wider bold letters can only push the start to
    // the left.
    EXPECT_LE(boldLeft, plainLeft);
}

TEST_F(List2Fixture, EditorsBeginOnTheirCellAndEndElsewhere)
{
    RecordingEditor editor;
    // The row's item data is handed to the editor on begin, which is how 42 turns up there.
    list.SetItemData(2, 42);
    list.SetCellValue(2, 1, &editor);
    ClickCell(2, 1);
    ASSERT_EQ(editor.calls.size(), 1u);
    EXPECT_EQ(editor.calls[0], CString(u"begin 2 1"));
    EXPECT_EQ(editor.rect, Cell(2, 1));
    EXPECT_EQ(editor.data, 42u);
    EXPECT_EQ(list.GetActiveEditor(), &editor);
    // A press on another cell ends the edit exactly once, and the list then has no active editor.
    ClickCell(0, 0);
    ASSERT_EQ(editor.calls.size(), 2u);
    EXPECT_EQ(editor.calls[1], CString(u"end"));
    EXPECT_EQ(list.GetActiveEditor(), nullptr);
    ClickCell(2, 1);
    NMHEADER track;
    track.hdr.hwndFrom = list.GetHeaderCtrl()->m_hWnd;
    track.hdr.code = HDN_BEGINTRACKW;
    // Sent to the list itself, since the list is the header's parent. Dragging a column edge would
    // move the cell away from under its open editor, so the edit has to end first.
    list.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&track));
    EXPECT_EQ(editor.calls.back(), CString(u"end"));
    EXPECT_EQ(list.GetActiveEditor(), nullptr);
}

TEST_F(List2Fixture, ColumnsAddedLaterAndDeletedRowsStayInBounds)
{
    list.InsertColumn(3, u"late", LVCFMT_RIGHT, 60);
    // Rows that were there before the column get a cell for it too, starting without a check box.
    // Without that cell the setters below would be out of range.
    EXPECT_EQ(list.GetCell(0, 3)->checkState, -1);
    EXPECT_TRUE(list.SetCheckbox(0, 3, 1));
    EXPECT_TRUE(list.SetItemTextAndColors(1, 3, u"x", RGB(1, 2, 3), COLORREF(-1)));
    EXPECT_EQ(list.GetCheckbox(0, 3), 1);
    Grab(&list);
    // Called through the base class, past any method of the same name in the list, and the cells
    // must still follow the rows. Row 0 keeps its box after row 1 is gone.
    EXPECT_TRUE(list.CListCtrl::DeleteItem(1));
    EXPECT_EQ(list.GetItemCount(), 3 - 1);
    EXPECT_EQ(list.GetCheckbox(0, 3), 1);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    // One row is left in the list on purpose, so closing the window also has to deal with cells
    // that were not deleted before.
    list.InsertItem(0, u"again");
    list.DestroyWindow();
}

TEST(List2AttachTest, AnExistingListGetsTheFlatHeaderWhenSubclassed)
{
    TestParent parent;
    ASSERT_TRUE(parent.Make());
    // As a dialog template makes it: a window of the list class behind a plain object.
    CWnd control;
    ASSERT_TRUE(control.CreateEx(0, u"SysListView32", nullptr, WS_CHILD | WS_VISIBLE | LVS_REPORT,
                                 RECT{0, 0, 200, 100}, &parent, 12));
    CCtrlList2 list;
    // The window was created by another object, so the list's own creation never ran. The header
    // therefore has to be taken over at this point, and the two checks below confirm that it was.
    ASSERT_TRUE(list.SubclassWindow(control.m_hWnd));
    EXPECT_TRUE(list.m_headerSubclassed);
    EXPECT_EQ(list.GetHeaderCtrl(), &list.m_header);
    list.DestroyWindow();
}

}  // namespace

TEST_F(List2Fixture, AClickReportedByTheListTogglesACheckBoxOnce)
{
    list.SetCheckbox(1, 2, 0);
    // With no button message before it, the notification alone must toggle the box from 0 to 1.
    ReportClick(1, 2);
    EXPECT_EQ(list.GetCheckbox(1, 2), 1);
    // A press that came as WM_LBUTTONDOWN is not taken twice.
    ClickCell(1, 2);
    // This reports the press just handled. If both counted, the box would be back at 1 and there
    // would be three messages instead of two.
    ReportClick(1, 2);
    EXPECT_EQ(list.GetCheckbox(1, 2), 0);
    EXPECT_EQ(clicks.size(), 2u);
}
