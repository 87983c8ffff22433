// The list view: report and icon views, custom-drawn cells, selection and
// column notifications, the header.

#include "platform/win/CListCtrl.h"
#include "platform/win/WinHost.h"
#include "platform/win/WinResources.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Draws cell (1, 2) itself in red and records notifications.
class ListParent : public CWnd {
public:
    // Codes in order of arrival. Custom draw is left out because painting would mix in entries
    // that no input caused.
    std::vector<UINT> codes;
    // Stays -1 until a column click arrives, as 0 is a valid column.
    int clickedColumn = -1;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_NOTIFY)
            return CWnd::WindowProc(message, wParam, lParam);
        // Notification structures begin with an NMHDR, so the code can be read first and lParam
        // cast to the fuller type once the code is known.
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code != NM_CUSTOMDRAW)
            codes.push_back(header->code);
        if (header->code == LVN_COLUMNCLICK)
            clickedColumn = reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem;
        if (header->code != NM_CUSTOMDRAW)
            return 0;
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
        // Custom draw goes from coarse to fine, and each answer asks for the next stage: whole
        // control, then row, then cell. If either of the first two cases returned CDRF_DODEFAULT,
        // the cell stage would not be reached.
        switch (draw->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT:
            return CDRF_NOTIFYSUBITEMDRAW;
        // At this stage dwItemSpec is the row and iSubItem the column.
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            if (draw->nmcd.dwItemSpec == 1 && draw->iSubItem == 2) {
                draw->nmcd.hdc->FillSolidRect(&draw->nmcd.rc, RGB(255, 0, 0));
                // Keeps the control from drawing its own text and background over the red fill.
                return CDRF_SKIPDEFAULT;
            }
            return CDRF_DODEFAULT;
        default:
            return CDRF_DODEFAULT;
        }
    }
};

struct ListFixture : ::testing::Test {
    // Declared before the list, so the list is destroyed first, while its parent still exists.
    ListParent parent;
    CListCtrl list;
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, RECT{0, 0, 400, 300}, &parent, 80));
        list.InsertColumn(0, u"Name", LVCFMT_LEFT, 100);
        list.InsertColumn(1, u"Kind", LVCFMT_LEFT, 80);
        list.InsertColumn(2, u"Size", LVCFMT_RIGHT, 60);
        for (int i = 0; i < 5; ++i) {
            list.InsertItem(i, u"row");
            list.SetItemText(i, 1, u"video");
            list.SetItemText(i, 2, u"12");
            // The data falls as the row number rises, 100 down to 96, so an ascending sort by data
            // has to reverse the rows.
            list.SetItemData(i, DWORD_PTR(100 - i));
        }
    }
    // Rendering the widget runs the custom draw exchange with the parent, so the image includes
    // the cell the parent painted.
    QImage Grab() { return WinHost::FromWnd(&list)->Widget()->grab().toImage(); }
    QPoint WidgetPoint(const RECT& r)
    {
        // Client and widget coordinates agree for a list without a border.
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

TEST_F(ListFixture, SkippedCellIsRedAtItsSubItemRect)
{
    RECT cell;
    ASSERT_TRUE(list.GetSubItemRect(1, 2, LVIR_BOUNDS, &cell));
    EXPECT_EQ(cell.right - cell.left, 60);
    // Columns 0 and 1 come before it: 100 + 80 = 180.
    EXPECT_EQ(cell.left, 180);
    const QImage image = Grab();
    // The mask drops the alpha byte. The centre and a point near the corner are both tested, so a
    // fill that misses the cell's edge or has text drawn over its middle can be noticed.
    EXPECT_EQ(image.pixel(WidgetPoint(cell)) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.pixel(cell.left + 1, cell.top + 1) & 0xFFFFFF, 0xFF0000u);
    RECT other;
    list.GetSubItemRect(2, 2, LVIR_BOUNDS, &other);
    // The same column one row down keeps its default drawing, which shows that the parent's answer
    // applies to a single cell.
    EXPECT_NE(image.pixel(other.left + 1, other.top + 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(list.HitTest(POINT{cell.left + 3, cell.top + 3}), 1);
}

TEST_F(ListFixture, MessagesChangeStateAndInputNotifies)
{
    EXPECT_EQ(list.GetItemCount(), 5);
    EXPECT_EQ(list.GetItemText(3, 1), CString(u"video"));
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    // A start of -1 means the search begins before the first row, so row 0 is included.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    // The callback compares item data, not row numbers. The last row inserted holds 100 - 4 = 96
    // and so comes first.
    list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return int(a - b); }, 0);
    EXPECT_EQ(list.GetItemData(0), DWORD_PTR(96));
    // The fitted width depends on the font, so only a lower bound is checked.
    list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    EXPECT_GT(list.GetColumnWidth(0), 20);
    // The calls above may have notified the parent too; from here on, the codes come from the
    // click.
    parent.codes.clear();
    RECT row;
    list.GetItemRect(3, &row, LVIR_BOUNDS);
    QWidget* widget = WinHost::FromWnd(&list)->Widget();
    QWidget* viewport = widget->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
    ASSERT_NE(viewport, nullptr);
    // Mouse input belongs to the viewport inside the scroll area, whose origin can differ from the
    // widget's, so the point is mapped across.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, viewport->mapFrom(widget, WidgetPoint(row)));
    // The click moves the selection from row 2 to row 3; the list allows one selected row at a
    // time.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 3);
    ASSERT_FALSE(parent.codes.empty());
    // NM_CLICK has to come last, after the state change the click causes, so a handler can already
    // read the new selection.
    EXPECT_EQ(parent.codes.back(), NM_CLICK);
    EXPECT_NE(std::find(parent.codes.begin(), parent.codes.end(), LVN_ITEMCHANGED), parent.codes.end());
    // The header's click becomes the list's column click.
    CHeaderCtrl* header = list.GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetItemCount(), 3);
    RECT section;
    header->GetItemRect(1, &section);
    EXPECT_EQ(section.right - section.left, 80);
    auto* headerView = static_cast<QAbstractItemView*>(WinHost::FromWnd(header)->Widget());
    QTest::mouseClick(headerView->viewport(), Qt::LeftButton, Qt::NoModifier, WidgetPoint(section));
    // The parent of the list gets the column number, although the click landed on the header, a
    // child of the list.
    EXPECT_EQ(parent.clickedColumn, 1);
    list.DeleteItem(0);
    EXPECT_EQ(list.GetItemCount(), 4);
}

TEST_F(ListFixture, SwitchesBetweenIconAndReportViews)
{
    // The view type is a value under LVS_TYPEMASK and LVS_ICON is zero, so the old bits must be
    // removed; adding LVS_ICON alone would change nothing.
    list.ModifyStyle(LVS_TYPEMASK, LVS_ICON);
    RECT first, second;
    ASSERT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
    ASSERT_TRUE(list.GetItemRect(1, &second, LVIR_BOUNDS));
    EXPECT_EQ(first.top, second.top) << "icons stand side by side";
    EXPECT_GT(second.left, first.left);
    EXPECT_FALSE(WinHost::FromWnd(list.GetHeaderCtrl())->Widget()->isVisible());
    // Runs the painting code for the icon view once; the image itself is not checked.
    Grab();
    list.ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
    ASSERT_TRUE(list.GetItemRect(1, &second, LVIR_BOUNDS));
    ASSERT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
    EXPECT_EQ(second.top - first.top, first.bottom - first.top) << "rows stand one below the other";
    EXPECT_TRUE(WinHost::FromWnd(list.GetHeaderCtrl())->Widget()->isVisible());
}

// Images larger than the standard icon widen and heighten the icon cells,
// so thumbnails stand side by side without covering each other.
TEST_F(ListFixture, LargeImagesWidenTheIconCells)
{
    CImageList thumbnails;
    // The list holds no pictures. The icon cells have to take their size from the image size it
    // was created with.
    ASSERT_TRUE(thumbnails.Create(96, 72, ILC_COLOR32, 0, 4));
    list.SetImageList(&thumbnails, LVSIL_NORMAL);
    list.ModifyStyle(LVS_TYPEMASK, LVS_ICON);
    RECT first, second;
    ASSERT_TRUE(list.GetItemRect(0, &first, LVIR_ICON));
    ASSERT_TRUE(list.GetItemRect(1, &second, LVIR_ICON));
    EXPECT_EQ(first.right - first.left, 96);
    EXPECT_EQ(first.bottom - first.top, 72);
    EXPECT_EQ(first.top, second.top);
    EXPECT_GE(second.left, first.right) << "the icons overlap";
    ASSERT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
    // The cell must hold the 72 pixel image and at least 16 more for the caption, 88 in all.
    EXPECT_GE(first.bottom - first.top, 72 + 16) << "no room for the caption";
    // The image list is a local object, so it is detached before it goes out of scope and the
    // control does not keep using it.
    list.SetImageList(nullptr, LVSIL_NORMAL);
}

}  // namespace

namespace {

// Records each notification code and still passes the message on, so the base class supplies the
// answer, unlike ListParent, which answers itself.
class HeaderParent : public CWnd {
public:
    std::vector<UINT> codes;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY)
            codes.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the event go on to the widget, so counting does not change what is
        // painted.
        return false;
    }
};

// UpdateWindow after one cell was invalidated paints that part only and
// leaves the scroll bar alone (a job list repainted its scroll bars with
// every progress message of a build).
TEST_F(ListFixture, UpdateWindowPaintsTheInvalidPartAndNotTheScrollBar)
{
    // Brings the list to 60 rows, more than its 300 pixels of height can show, so the vertical
    // scroll bar appears.
    for (int i = 5; i < 60; ++i)
        list.InsertItem(i, u"row");
    auto* area = qobject_cast<QAbstractScrollArea*>(WinHost::FromWnd(&list)->Widget());
    ASSERT_TRUE(area);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(area->window()));
    ASSERT_TRUE(area->verticalScrollBar()->isVisible());
    // Delivers paint events still pending from the first showing; otherwise they would reach the
    // counter installed next.
    QCoreApplication::processEvents();
    PaintCounter bar;
    area->verticalScrollBar()->installEventFilter(&bar);
    RECT cell;
    ASSERT_TRUE(list.GetSubItemRect(2, 1, LVIR_BOUNDS, &cell));
    list.InvalidateRect(&cell, FALSE);
    list.UpdateWindow();
    // The update uses up the invalid cell, which leaves nothing marked for the second call below.
    EXPECT_EQ(bar.paints, 0);
    // With nothing invalidated through the window, the control is painted whole.
    list.UpdateWindow();
    // The counter is not reset in between: the first update added nothing, so this one paint
    // belongs to the second.
    EXPECT_EQ(bar.paints, 1);
}

TEST(WinHeaderTest, ImagesAndDragNotifications)
{
    HeaderParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 100}, nullptr, 0));
    CHeaderCtrl header;
    ASSERT_TRUE(header.CreateEx(0, u"SysHeader32", nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 20}, &parent, 3));
    for (int i = 0; i < 2; ++i) {
        HDITEM item;
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_IMAGE;
        item.cxy = 100;
        std::u16string text = i ? u"Kind" : u"Name";
        // The item only points at the text, so the string has to live until the SendMessage below
        // returns.
        item.pszText = text.data();
        // Both items name image 0, but only the first has HDF_IMAGE. The flag, not the index,
        // decides whether a picture is shown.
        item.fmt = HDF_STRING | (i == 0 ? HDF_IMAGE : 0);
        item.iImage = 0;
        header.SendMessage(HDM_INSERTITEM, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    }
    CImageList images;
    images.Create(16, 16, ILC_COLOR32, 1, 1);
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    images.Add(red);
    // The images arrive after the items were inserted, so the header has to find the picture for
    // an existing item.
    header.SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images));
    auto* view = static_cast<QHeaderView*>(WinHost::FromWnd(&header)->Widget());
    EXPECT_TRUE(view->model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).isValid());
    EXPECT_FALSE(view->model()->headerData(1, Qt::Horizontal, Qt::DecorationRole).isValid());
    QWidget* viewport = view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
    // A move changes no button, hence NoButton, while the held left button in the next argument
    // makes it a drag. It runs from x = 30 in the first section to x = 150 in the second, each
    // being 100 wide.
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 10), viewport->mapToGlobal(QPointF(150, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    const auto begin = std::find(parent.codes.begin(), parent.codes.end(), HDN_BEGINDRAG);
    ASSERT_NE(begin, parent.codes.end());
    // The search starts at the begin notification, so an end that came before it would not count.
    EXPECT_NE(std::find(begin, parent.codes.end(), HDN_ENDDRAG), parent.codes.end());
}

}  // namespace
