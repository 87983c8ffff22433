/*
 * Implements a list view and its column header on Qt widgets, driven by window messages, with thin
 * wrapper classes that pack arguments into those messages. A wrapper call reaches ControlProc of
 * the matching host, which changes its own vectors and then recomputes scroll ranges or repaints.
 * The list owns the rows and column widths, while the header keeps the titles and sends width
 * changes and clicks back as WM_NOTIFY. Both sides must keep the same column order, so the list
 * updates its own record before it messages the header. RegisterListControls has to run before
 * either window class can be created.
 */
#include "platform/win/CListCtrl.h"

#include "platform/gdi/CDC.h"
#include "platform/win/WinControlHost.h"
#include "platform/win/WinKeys.h"
#include "platform/win/WinResources.h"
#include "platform/win/WinWidget.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStandardItemModel>

#include <algorithm>
#include <mutex>
#include <numeric>

using namespace wincontrol;

namespace {

// Painting, hit testing, scroll ranges and page sizes all divide or multiply by this one height,
// so rows cannot differ in height.
constexpr int kRowHeight = 17;
constexpr int kHeaderHeight = 20;
// An icon cell for the standard 32-pixel icon; larger images widen and
// heighten it by what they add, as the platform's default spacing does.
constexpr int kIconCellWidth = 75;
constexpr int kIconCellHeight = 64;
constexpr int kStandardIcon = 32;
constexpr COLORREF kHighlight = RGB(51, 153, 255);

// QRect's right and bottom are the last pixels inside, RECT's are one past them. QRect(10, 5, 20,
// 17) has right 29 and bottom 21 and becomes {10, 5, 30, 22}.
RECT ToRect(const QRect& r)
{
    return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// Fills the common header and sends it synchronously, so callers can pass structures from their
// own stack. The receiver casts the pointer back to the larger structure, which works because the
// header is its first member. Without an owner the answer is 0, which callers read as consent or
// default handling: a header drag goes on, and per-item delete notices are sent.
LRESULT NotifyOwner(HWND control, UINT code, NMHDR* header)
{
    CWnd* wnd = CWnd::FromHandle(control);
    CWnd* owner = wnd ? wnd->GetOwner() : nullptr;
    if (!owner)
        return 0;
    header->hwndFrom = control;
    header->idFrom = UINT_PTR(wnd->GetDlgCtrlID());
    header->code = code;
    return owner->SendMessage(WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

// The header: a QHeaderView over a model of one row of section titles.
class HeaderHost : public ControlHost<QHeaderView> {
public:
    HeaderHost(CWnd* wnd, const CREATESTRUCT& cs) : ControlHost(wnd, cs, new WinWidget<QHeaderView>(Qt::Horizontal))
    {
        // The model is a child of the control and is destroyed with it, so the host holds only a
        // plain pointer.
        m_model = new QStandardItemModel(0, 0, m_control);
        m_control->setModel(m_model);
        // This stops the user from moving sections by mouse; moveSection still works from code,
        // and HDM_SETORDERARRAY relies on that.
        m_control->setSectionsMovable(false);
        m_control->setSectionsClickable(true);
        // A stretched last section would change width by itself, and each such change would be
        // reported to the owner as a new column width.
        m_control->setStretchLastSection(false);
        m_control->setFocusPolicy(Qt::NoFocus);
        m_dragFilter.host = this;
        // The filter sits on the viewport because a scroll area's mouse events are delivered there
        // and not to the view itself.
        m_control->viewport()->installEventFilter(&m_dragFilter);
        const HWND hwnd = wnd->m_hWnd;
        QObject::connect(m_control, &QHeaderView::sectionClicked, m_control, [hwnd](int index) {
            NMHEADER info;
            info.iItem = index;
            NotifyOwner(hwnd, HDN_ITEMCLICKW, &info.hdr);
        });
        // A section's new width, dragged or set, goes to the owner as the
        // item's change: a list lays its rows out by it.
        QObject::connect(m_control, &QHeaderView::sectionResized, m_control, [hwnd](int index, int, int size) {
            // Only the width is marked valid in the mask, and the owner must read no other field.
            // The item lives on this stack frame, so the pointer is good only during the
            // notification.
            HDITEM item;
            item.mask = HDI_WIDTH;
            item.cxy = size;
            NMHEADER info;
            info.iItem = index;
            info.pitem = &item;
            NotifyOwner(hwnd, HDN_ITEMCHANGEDW, &info.hdr);
            if (CWnd* wnd = CWnd::FromHandle(hwnd); wnd && wnd->GetOwner())
                wnd->GetOwner()->Invalidate(FALSE);
        });
        QObject::connect(m_control, &QHeaderView::sectionPressed, m_control, [this, hwnd](int index) {
            // A press next to a divider starts tracking its width.
            const QPoint at = m_control->mapFromGlobal(QCursor::pos());
            // The edge is the right border of the pressed section. For a section at 100 that is 60
            // wide it is 160, so positions 156 to 164 count as on the divider.
            const int edge = m_control->sectionViewportPosition(index) + m_control->sectionSize(index);
            if (std::abs(at.x() - edge) <= 4) {
                NMHEADER info;
                info.iItem = index;
                NotifyOwner(hwnd, HDN_BEGINTRACKW, &info.hdr);
            }
        });
    }

    int Count() const { return m_model->columnCount(); }

protected:
    // Answers the header messages. wParam is usually a logical section index, checked once here as
    // valid; the order messages use it as a position or a count instead. Returning true means that
    // the message was handled here.
    bool ControlProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        const int index = int(wParam);
        const bool valid = index >= 0 && index < Count();
        switch (message) {
        case HDM_GETITEMCOUNT:
            *result = Count();
            return true;
        case HDM_INSERTITEM: {
            const auto* item = reinterpret_cast<const HDITEM*>(lParam);
            // Positions outside the range are pulled in, not refused: with three sections, 99
            // appends at 3 and -1 inserts at 0.
            const int at = std::clamp(index, 0, Count());
            // The model's columns and the four vectors are parallel by logical index, so all five
            // grow together. They must be grown before Set runs, since it indexes them at the new
            // position. Fields missing from the item's mask keep the zero or null put in here.
            m_model->insertColumn(at);
            m_formats.insert(m_formats.begin() + at, 0);
            m_params.insert(m_params.begin() + at, 0);
            m_images.insert(m_images.begin() + at, 0);
            m_bitmaps.insert(m_bitmaps.begin() + at, nullptr);
            if (item)
                Set(at, *item);
            *result = at;
            return true;
        }
        case HDM_DELETEITEM:
            if (!valid) {
                *result = FALSE;
                return true;
            }
            // All five containers shrink at the same index; leaving one out would shift the data
            // of each later section by one.
            m_model->removeColumn(index);
            m_formats.erase(m_formats.begin() + index);
            m_params.erase(m_params.begin() + index);
            m_images.erase(m_images.begin() + index);
            m_bitmaps.erase(m_bitmaps.begin() + index);
            *result = TRUE;
            return true;
        case HDM_GETITEM:
        case HDM_SETITEM: {
            auto* item = reinterpret_cast<HDITEM*>(lParam);
            if (!valid || !item) {
                *result = FALSE;
                return true;
            }
            if (message == HDM_SETITEM) {
                Set(index, *item);
            } else {
                // Only fields named in the mask are written, so a caller can ask for the width
                // alone and keep the rest of its structure. Text also needs a buffer, whose size
                // is taken from cchTextMax.
                if (item->mask & HDI_WIDTH)
                    item->cxy = m_control->sectionSize(index);
                if ((item->mask & HDI_TEXT) && item->pszText)
                    CopyOut(m_model->headerData(index, Qt::Horizontal).toString(), WPARAM(item->cchTextMax),
                            reinterpret_cast<LPARAM>(item->pszText));
                if (item->mask & HDI_FORMAT)
                    item->fmt = m_formats[std::size_t(index)];
                if (item->mask & HDI_LPARAM)
                    item->lParam = m_params[std::size_t(index)];
                if (item->mask & HDI_ORDER)
                    item->iOrder = m_control->visualIndex(index);
                if (item->mask & HDI_IMAGE)
                    item->iImage = m_images[std::size_t(index)];
                if (item->mask & HDI_BITMAP)
                    item->hbm = m_bitmaps[std::size_t(index)];
            }
            *result = TRUE;
            return true;
        }
        // The left side is a viewport position, so it follows the header's scroll offset. Adding
        // the section size gives the exclusive right edge that RECT wants, with no further
        // adjustment.
        case HDM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!valid || !rect) {
                *result = FALSE;
                return true;
            }
            const int left = m_control->sectionViewportPosition(index);
            *rect = RECT{left, 0, left + m_control->sectionSize(index), m_control->height()};
            *result = TRUE;
            return true;
        }
        // Here wParam is a visual position. Qt answers -1 for a position outside the header.
        case HDM_ORDERTOINDEX:
            *result = m_control->logicalIndex(index);
            return true;
        case HDM_GETORDERARRAY: {
            auto* order = reinterpret_cast<int*>(lParam);
            // The caller states the array's length in wParam and it must equal the section count
            // exactly, so the loop cannot run past the caller's array or leave part of it
            // unfilled.
            if (!order || index != Count()) {
                *result = FALSE;
                return true;
            }
            for (int i = 0; i < index; ++i)
                order[i] = m_control->logicalIndex(i);
            *result = TRUE;
            return true;
        }
        case HDM_SETORDERARRAY: {
            const auto* order = reinterpret_cast<const int*>(lParam);
            if (!order || index != Count()) {
                *result = FALSE;
                return true;
            }
            // A sorted copy must read 0, 1, 2 and so on, which proves that the array names each
            // section exactly once. {0, 0, 2} fails at position 1. The whole check comes before
            // the first move, so a refused array leaves the order as it was.
            std::vector<int> check(order, order + index);
            std::sort(check.begin(), check.end());
            for (int i = 0; i < index; ++i) {
                if (check[std::size_t(i)] != i) {
                    *result = FALSE;
                    return true;
                }
            }
            // Places sections from left to right. A section still to be placed lies at or right of
            // the current position, so moving it does not disturb those already placed. From 0, 1,
            // 2 the order {2, 0, 1} moves section 2 to the front, and the other two steps find
            // their section in place.
            for (int visual = 0; visual < index; ++visual)
                m_control->moveSection(m_control->visualIndex(order[visual]), visual);
            *result = TRUE;
            return true;
        }
        case HDM_HITTEST: {
            auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
            if (!info)
                return true;
            info->iItem = m_control->logicalIndexAt(info->pt.x);
            info->flags = info->iItem < 0 ? HHT_NOWHERE : HHT_ONHEADER;
            if (info->iItem >= 0) {
                // Only the hit section's own right edge is compared. For a section from 100 to
                // 160, x 157 is 3 pixels away and gives HHT_ONDIVIDER, while x 150 stays
                // HHT_ONHEADER.
                const int edge = m_control->sectionViewportPosition(info->iItem) + m_control->sectionSize(info->iItem);
                if (std::abs(info->pt.x - edge) <= 4)
                    info->flags = HHT_ONDIVIDER;
            }
            *result = info->iItem;
            return true;
        }
        case HDM_SETHOTDIVIDER:
            m_hotDivider = int(lParam);
            *result = m_hotDivider;
            return true;
        // The previous list is returned, so it is read before the member is replaced. Sections
        // hold pixmaps copied from the old list, hence the refresh of each one afterwards.
        case HDM_SETIMAGELIST:
            *result = reinterpret_cast<LRESULT>(m_imageList);
            m_imageList = reinterpret_cast<CImageList*>(lParam);
            for (int i = 0; i < Count(); ++i)
                RefreshImage(i);
            return true;
        default:
            return false;
        }
    }

private:
    // Applies just the fields named in the mask to section index, which must already exist in the
    // model and the vectors. Insertion and HDM_SETITEM share it. A null text clears the title, and
    // a negative width becomes 0.
    void Set(int index, const HDITEM& item)
    {
        if (item.mask & HDI_TEXT)
            m_model->setHeaderData(index, Qt::Horizontal, item.pszText ? QString::fromUtf16(item.pszText) : QString());
        // Resizing emits sectionResized, so the owner is notified from inside this call whenever
        // the width really changes.
        if (item.mask & HDI_WIDTH)
            m_control->resizeSection(index, std::max(item.cxy, 0));
        if (item.mask & HDI_FORMAT) {
            m_formats[std::size_t(index)] = item.fmt;
            // The low two bits of the format hold the alignment as a number, not as separate
            // flags, so they are masked and compared. HDF_STRING | HDF_CENTER is 0x4002, and its
            // low bits are 2, the centre value.
            const Qt::Alignment align = (item.fmt & 3) == HDF_RIGHT    ? Qt::AlignRight
                                        : (item.fmt & 3) == HDF_CENTER ? Qt::AlignHCenter
                                                                       : Qt::AlignLeft;
            m_model->setHeaderData(index, Qt::Horizontal, QVariant::fromValue(int(align | Qt::AlignVCenter)),
                                   Qt::TextAlignmentRole);
        }
        if (item.mask & HDI_LPARAM)
            m_params[std::size_t(index)] = item.lParam;
        if (item.mask & HDI_IMAGE)
            m_images[std::size_t(index)] = item.iImage;
        if (item.mask & HDI_BITMAP)
            m_bitmaps[std::size_t(index)] = item.hbm;
        // Runs last because the picture depends on both the format and the image index, and either
        // may have just been stored above.
        if (item.mask & (HDI_IMAGE | HDI_FORMAT))
            RefreshImage(index);
    }

    // HDF_IMAGE sections show their image of the list beside the text.
    void RefreshImage(int index)
    {
        // The stored image number is looked up only when HDF_IMAGE is set, since without that flag
        // it may be any number. An empty variant removes a picture shown earlier.
        const QImage* image = m_imageList && (m_formats[std::size_t(index)] & HDF_IMAGE)
                                  ? m_imageList->Image(m_images[std::size_t(index)])
                                  : nullptr;
        m_model->setHeaderData(index, Qt::Horizontal, image ? QVariant(QPixmap::fromImage(*image)) : QVariant(),
                               Qt::DecorationRole);
    }

    // A press on a section that moves past the drag distance: HDN_BEGINDRAG,
    // then HDN_ENDDRAG at the release (the sections themselves stay put).
    struct DragFilter : QObject {
        HeaderHost* host = nullptr;
        int pressed = -1;
        QPoint pressAt;
        bool dragging = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            auto* mouse = dynamic_cast<QMouseEvent*>(event);
            if (!mouse)
                return false;
            if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
                pressAt = mouse->position().toPoint();
                pressed = host->m_control->logicalIndexAt(pressAt);
                // Only horizontal movement counts, and it must exceed the system distance: if that
                // is 4, a press at 50 starts a drag at 55 but not at 54.
                dragging = false;
            } else if (event->type() == QEvent::MouseMove && pressed >= 0 && !dragging
                       && (mouse->buttons() & Qt::LeftButton)
                       && std::abs(mouse->position().toPoint().x() - pressAt.x()) > ::GetSystemMetrics(SM_CXDRAG)) {
                NMHEADER info;
                info.iItem = pressed;
                // A non-zero answer keeps the header from dragging.
                dragging = NotifyOwner(host->Hwnd(), HDN_BEGINDRAG, &info.hdr) == 0;
                // After a refusal the press is forgotten, so the owner is not asked again on each
                // further move of the same press.
                if (!dragging)
                    pressed = -1;
                return dragging;
            } else if (event->type() == QEvent::MouseButtonRelease && dragging) {
                NMHEADER info;
                info.iItem = pressed;
                HDITEM item;
                item.mask = HDI_ORDER;
                // Reports where the pointer was released as a visual position, -1 when it is
                // beyond the last section. Nothing moves here; an owner that wants the new order
                // applies it itself, for instance with HDM_SETORDERARRAY.
                item.iOrder = host->m_control->visualIndexAt(mouse->position().toPoint().x());
                info.pitem = &item;
                NotifyOwner(host->Hwnd(), HDN_ENDDRAG, &info.hdr);
                dragging = false;
                pressed = -1;
                // Consuming the release keeps it from QHeaderView, which would otherwise treat the
                // end of the drag as a click on the section.
                return true;
            }
            return false;
        }
    } m_dragFilter;

    QStandardItemModel* m_model;
    // These four vectors hold one entry per model column, by logical index, and change size only
    // in HDM_INSERTITEM and HDM_DELETEITEM.
    std::vector<int> m_formats;
    std::vector<LPARAM> m_params;
    std::vector<HBITMAP> m_bitmaps;  // HDI_BITMAP: not owned
    std::vector<int> m_images;  // HDI_IMAGE: an image index, or any number a user keeps there
    CImageList* m_imageList = nullptr;  // not owned
    int m_hotDivider = -1;
};

class ListHost;

// A scroll area that offers each viewport event to the list first. Its list pointer is set by the
// ListHost constructor and cleared by the destructor, after which events go only to the base
// class. Scrolling repaints the whole viewport instead of shifting pixels, because the list works
// out positions from the scroll bars when it paints.
class ListArea : public WinWidget<QAbstractScrollArea> {
public:
    ListHost* list = nullptr;
    void SetTopMargin(int top) { setViewportMargins(0, top, 0, 0); }

protected:
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int, int) override { viewport()->update(); }
};

struct ListItem {
    // Indexed by sub-item number, not by column position. It may be shorter than the column count,
    // and readers treat a missing entry as an empty text.
    std::vector<CString> texts;
    UINT state = 0;
    LPARAM param = 0;
    int image = 0;
};

struct ListColumn {
    int fmt = LVCFMT_LEFT;
    int width = 60;
    // Names the entry of ListItem::texts that this column shows. It is separate from the column's
    // position, so a column inserted in front can show texts[2] without any row changing.
    int subItem = 0;
};

// Holds the rows and columns, paints them and turns mouse and key input into notifications.
// Geometry has two coordinate systems: the viewport, where scrolling and painting happen, and the
// client area, which messages and notifications use; ViewOffset converts between them. In report
// view the vertical scroll bar counts rows, in the other views it counts pixels.
class ListHost : public WinHost {
public:
    ListHost(CWnd* wnd, const CREATESTRUCT& cs) : WinHost(wnd, cs, new ListArea), m_area(static_cast<ListArea*>(Widget()))
    {
        m_area->list = this;
        m_area->setFocusPolicy(Qt::StrongFocus);
        m_area->viewport()->setMouseTracking(true);
        m_area->setFrameShape((cs.dwExStyle & WS_EX_CLIENTEDGE) || (DWORD(cs.style) & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
        QObject::connect(m_area->verticalScrollBar(), &QScrollBar::valueChanged, m_area, [this] { m_area->viewport()->update(); });
    }
    // The area outlives this part of the host while the base destroys it:
    // its viewport events must no longer reach the list.
    ~ListHost() override
    {
        if (QWidget* area = Widget())
            static_cast<ListArea*>(area)->list = nullptr;
    }

    // Creates the header on first need and does nothing later. Its widget is moved under the
    // scroll area so that it can sit in the margin above the viewport. The starting rectangle
    // hardly matters, as Layout sets the real geometry and visibility, which is also needed
    // because Qt hides a widget when its parent changes.
    void MakeHeader()
    {
        if (m_header.m_hWnd)
            return;
        m_header.CreateEx(0, u"SysHeader32", nullptr, WS_CHILD, RECT{0, 0, 100, kHeaderHeight}, Wnd(), 0);
        if (WinHost* host = FromWnd(&m_header); host && host->Widget())
            host->Widget()->setParent(m_area);
        Layout();
    }

    // The view kind is a number within the style bits, so it is masked and compared instead of
    // tested as a flag. Reading the style on each call makes a style change take effect without a
    // cached copy.
    bool Report() const { return (Wnd()->GetStyle() & LVS_TYPEMASK) == LVS_REPORT; }
    bool HeaderShown() const { return Report() && !(Wnd()->GetStyle() & LVS_NOCOLUMNHEADER); }
    int HeaderHeight() const { return HeaderShown() ? kHeaderHeight : 0; }

    // Recomputes the header's place and the scroll ranges, then repaints. It has to run after a
    // change of row count, column widths, image size, style or viewport size, since hit testing
    // and painting use the scroll bars it sets.
    void Layout()
    {
        // The margin comes first because it moves and resizes the viewport, whose geometry is read
        // just below to place the header directly above it.
        m_area->SetTopMargin(HeaderHeight());
        if (WinHost* host = FromWnd(&m_header); host && host->Widget()) {
            const QRect view = m_area->viewport()->geometry();
            host->Widget()->setGeometry(view.left(), view.top() - HeaderHeight(), view.width(), HeaderHeight());
            host->Widget()->setVisible(HeaderShown());
            m_header.ShowWindow(HeaderShown() ? SW_SHOWNA : SW_HIDE);
        }
        const int rows = int(m_items.size());
        if (Report()) {
            // The vertical range is in whole rows. A viewport 170 pixels high holds 10 rows of 17,
            // so 25 rows give a range of 0 to 15. The minimum of 1 covers a viewport lower than
            // one row.
            const int page = std::max(1, m_area->viewport()->height() / kRowHeight);
            m_area->verticalScrollBar()->setRange(0, std::max(0, rows - page));
            m_area->verticalScrollBar()->setPageStep(page);
            const int total = TotalWidth();
            m_area->horizontalScrollBar()->setRange(0, std::max(0, total - m_area->viewport()->width()));
            m_area->horizontalScrollBar()->setPageStep(m_area->viewport()->width());
        } else {
            const QSize cell = IconCell();
            // At least one cell goes in each line, which also avoids dividing by zero in a narrow
            // window. At 300 pixels and 75 per cell there are 4 per line, so 10 items need (10 +
            // 3) / 4 = 3 lines.
            const int perRow = std::max(1, m_area->viewport()->width() / cell.width());
            const int lines = (rows + perRow - 1) / perRow;
            m_area->verticalScrollBar()->setRange(0, std::max(0, lines * cell.height() - m_area->viewport()->height()));
            m_area->verticalScrollBar()->setPageStep(m_area->viewport()->height());
            m_area->horizontalScrollBar()->setRange(0, 0);
        }
        m_area->viewport()->update();
    }

    // The size of the icon-view images: the normal image list's.
    QSize IconSize() const
    {
        if (!m_normal)
            return QSize(kStandardIcon, kStandardIcon);
        const SIZE size = m_normal->GetImageSize();
        // An image list that reports an empty size still gives at least one pixel each way.
        return QSize(std::max<int>(1, size.cx), std::max<int>(1, size.cy));
    }

    // Images up to 32 pixels keep the 75 by 64 cell. Larger ones add their excess: 48 by 48 images
    // give 91 by 80.
    QSize IconCell() const
    {
        const QSize icon = IconSize();
        return QSize(kIconCellWidth + std::max(0, icon.width() - kStandardIcon),
                     kIconCellHeight + std::max(0, icon.height() - kStandardIcon));
    }

    // The image's place in an icon cell: centred, near the top.
    QRect IconRect(const QRect& cell) const
    {
        // For a cell at 0, 0 of 75 by 64 the centre is x 37, so a 32-pixel icon starts at 21, 4.
        const QSize icon = IconSize();
        return QRect(cell.center().x() - icon.width() / 2, cell.top() + 4, icon.width(), icon.height());
    }

    // An index outside the columns has width 0, which lets callers sum or query widths without a
    // check of their own.
    int ColumnWidth(int column) const
    {
        return column >= 0 && std::size_t(column) < m_columns.size() ? m_columns[std::size_t(column)].width : 0;
    }

    int TotalWidth() const
    {
        int total = 0;
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            total += ColumnWidth(int(i));
        return total;
    }

    // The client-coordinate offset of the viewport's origin.
    QPoint ViewOffset() const
    {
        return m_area->viewport()->mapTo(m_area, QPoint(0, 0)) - ClientArea().topLeft();
    }

    // Gives client coordinates for one column, or for the whole row when column is -1; outside
    // report view the column is ignored and the whole icon cell returned. With row 10 on top, row
    // 12 lies at y 34 of the viewport. With widths 60 and 80 and a horizontal scroll of 30, column
    // 1 starts at x 30. Rows scrolled away get positions outside the viewport.
    QRect SubItemRect(int item, int column) const
    {
        const QPoint offset = ViewOffset();
        if (!Report()) {
            const QSize size = IconCell();
            const int perRow = std::max(1, m_area->viewport()->width() / size.width());
            const QRect cell((item % perRow) * size.width(),
                             (item / perRow) * size.height() - m_area->verticalScrollBar()->value(), size.width(),
                             size.height());
            return cell.translated(offset);
        }
        int x = -m_area->horizontalScrollBar()->value();
        for (int c = 0; c < column; ++c)
            x += ColumnWidth(c);
        const int y = (item - m_area->verticalScrollBar()->value()) * kRowHeight;
        const int width = column < 0 ? TotalWidth() : ColumnWidth(column);
        return QRect(x, y, width, kRowHeight).translated(offset);
    }

    // The inverse of SubItemRect: returns the row under a client point, or -1 for empty space. The
    // viewport test comes first, so the divisions below work on coordinates that are not negative.
    // With row 10 on top, y 40 gives 40 / 17 + 10 = 12.
    int HitItem(QPoint client) const
    {
        const QPoint view = client - ViewOffset();
        if (!m_area->viewport()->rect().contains(view))
            return -1;
        int index = -1;
        if (Report()) {
            index = view.y() / kRowHeight + m_area->verticalScrollBar()->value();
            // In report view the space right of the last column belongs to no row, so a click
            // there counts as a click on nothing.
            if (view.x() + m_area->horizontalScrollBar()->value() >= TotalWidth())
                return -1;
        } else {
            const QSize size = IconCell();
            const int perRow = std::max(1, m_area->viewport()->width() / size.width());
            const int column = view.x() / size.width();
            // The strip right of the last full cell is blank. With 4 cells of 75 in a 310-pixel
            // viewport, x 305 gives column 4, which would otherwise select the first item of the
            // next line.
            if (column >= perRow)
                return -1;
            index = ((view.y() + m_area->verticalScrollBar()->value()) / size.height()) * perRow + column;
        }
        return index >= 0 && std::size_t(index) < m_items.size() ? index : -1;
    }

    // Returns the column's position, not its sub-item number. Each width is taken off x until the
    // rest fits: with widths 60 and 80, x 100 leaves 40 and hits column 1. Beyond the last column
    // the result is -1, which the callers turn into 0.
    int HitColumn(QPoint client) const
    {
        int x = client.x() - ViewOffset().x() + m_area->horizontalScrollBar()->value();
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            if (x < ColumnWidth(int(c)))
                return int(c);
            x -= ColumnWidth(int(c));
        }
        return -1;
    }

    // Sends one custom draw stage and returns the owner's CDRF answer. An item of -1 stands for
    // the whole control and is sent with no state and no param. The structure is passed by
    // reference so that the owner's colour changes are visible to Paint afterwards.
    LRESULT CustomDraw(DWORD stage, CDC* dc, int item, int column, const QRect& rect, NMLVCUSTOMDRAW& info)
    {
        info.nmcd.dwDrawStage = stage;
        info.nmcd.hdc = dc;
        info.nmcd.rc = ToRect(rect);
        info.nmcd.dwItemSpec = DWORD_PTR(std::max(item, 0));
        info.nmcd.uItemState = item >= 0 && (m_items[std::size_t(item)].state & LVIS_SELECTED) ? CDIS_SELECTED : 0;
        info.nmcd.lItemlParam = item >= 0 ? m_items[std::size_t(item)].param : 0;
        info.iSubItem = column;
        return NotifyOwner(Hwnd(), NM_CUSTOMDRAW, &info.nmcd.hdr);
    }

    void Paint(QPaintEvent* event)
    {
        QWidget* viewport = m_area->viewport();
        // The whole list is drawn into an image first and copied at the end, so no half-drawn
        // state shows. The minimum size of one pixel keeps the image valid when the viewport is
        // empty.
        QImage image(viewport->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        image.fill(Qt::white);
        CDC dc;
        dc.CreateOnImage(&image);
        const QPoint offset = ViewOffset();
        // Drawing is in client coordinates, as the owner's custom draw expects.
        dc.SetViewportOrg(-offset.x(), -offset.y());
        dc.SetBkMode(TRANSPARENT);
        // The list's font (WM_SETFONT), else the interface font.
        if (Font())
            dc.SelectObject(Font());
        else
            dc.SelectStockObject(DEFAULT_GUI_FONT);
        NMLVCUSTOMDRAW info;
        const LRESULT pre = CustomDraw(CDDS_PREPAINT, &dc, -1, 0, viewport->rect().translated(offset), info);
        const int count = int(m_items.size());
        int first = 0;
        int last = count - 1;
        if (Report()) {
            first = m_area->verticalScrollBar()->value();
            // One row more than fits is included so that a partly visible row at the bottom is
            // painted. With 100 pixels and row 10 on top, rows 10 to 16 are drawn. An empty list
            // gives last = -1 and the loop does not run.
            last = std::min(count - 1, first + viewport->height() / kRowHeight + 1);
        }
        for (int i = first; i <= last; ++i) {
            // The reference points into m_items and is used after the owner has been called, so
            // custom draw handlers have to leave the rows in place.
            const ListItem& item = m_items[std::size_t(i)];
            const bool selected = item.state & LVIS_SELECTED;
            // The colours are set anew for each row, so that a change the owner makes for one row
            // does not carry over to the next.
            info.clrText = selected ? RGB(255, 255, 255) : RGB(0, 0, 0);
            info.clrTextBk = selected ? kHighlight : RGB(255, 255, 255);
            LRESULT itemAnswer = CDRF_DODEFAULT;
            if (pre & CDRF_NOTIFYITEMDRAW)
                itemAnswer = CustomDraw(CDDS_ITEMPREPAINT, &dc, i, 0, SubItemRect(i, -1), info);
            // The owner has drawn the whole row itself; none of its cells are drawn or announced.
            if (itemAnswer & CDRF_SKIPDEFAULT)
                continue;
            if (!Report()) {
                const QRect cell = SubItemRect(i, 0);
                const QRect icon = IconRect(cell);
                RECT iconRect = ToRect(icon);
                // The highlight goes behind the image, so it shows through the transparent parts.
                // Without an image a grey square marks the icon's place, unless the item is
                // selected and the highlight already does so.
                if (selected)
                    dc.FillSolidRect(&iconRect, kHighlight);
                if (m_normal && m_normal->Image(item.image))
                    m_normal->Draw(&dc, item.image, POINT{icon.left(), icon.top()}, ILD_TRANSPARENT);
                else if (!selected)
                    dc.FillSolidRect(&iconRect, RGB(200, 200, 200));
                // The label uses what the icon leaves free. In a 75 by 64 cell the icon ends at y
                // 35, so the text runs from 38 to 63 and is inset by 2 pixels at both sides.
                RECT label = ToRect(QRect(cell.left() + 2, icon.bottom() + 3, cell.width() - 4, cell.bottom() - icon.bottom() - 3));
                dc.SetTextColor(RGB(0, 0, 0));
                dc.DrawText(item.texts.empty() ? CString() : item.texts[0], &label, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
                continue;
            }
            const bool fullRow = m_extended & LVS_EX_FULLROWSELECT;
            for (std::size_t c = 0; c < m_columns.size(); ++c) {
                const QRect cell = SubItemRect(i, int(c));
                // Columns scrolled out of sight at either side are skipped before the owner is
                // asked, which saves notifications in wide lists.
                if (cell.right() < offset.x() || cell.left() > offset.x() + viewport->width())
                    continue;
                if (itemAnswer & CDRF_NOTIFYSUBITEMDRAW) {
                    if (CustomDraw(CDDS_ITEMPREPAINT | CDDS_SUBITEM, &dc, i, int(c), cell, info) & CDRF_SKIPDEFAULT)
                        continue;
                }
                RECT r = ToRect(cell);
                // Without LVS_EX_FULLROWSELECT only the first column shows the selection; the
                // other cells keep black text on the background.
                if (selected && (c == 0 || fullRow))
                    dc.FillSolidRect(&r, info.clrTextBk);
                dc.SetTextColor(selected && (c == 0 || fullRow) ? info.clrText : RGB(0, 0, 0));
                const std::size_t sub = std::size_t(m_columns[c].subItem);
                const CString text = sub < item.texts.size() ? item.texts[sub] : CString();
                // The margins of 6 pixels at each side are the 12 that automatic column sizing
                // adds to the text. A change here needs the same change in LVM_SETCOLUMNWIDTH.
                RECT textRect{r.left + 6, r.top, r.right - 6, r.bottom};
                if (c == 0 && m_small && m_small->Image(item.image)) {
                    const SIZE size = m_small->GetImageSize();
                    m_small->Draw(&dc, item.image, POINT{r.left + 2, r.top + (r.bottom - r.top - size.cy) / 2}, ILD_TRANSPARENT);
                    // The image takes 2 pixels before and 4 after it, together the usual 6 of the
                    // left margin, so a cell with an image needs exactly the image's width more.
                    textRect.left = r.left + 2 + size.cx + 4;
                }
                const UINT align = m_columns[c].fmt == LVCFMT_RIGHT ? DT_RIGHT : m_columns[c].fmt == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
                dc.DrawText(text, &textRect, align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
                if (m_extended & LVS_EX_GRIDLINES) {
                    CPen grid(PS_SOLID, 1, RGB(224, 224, 224));
                    CPen* old = dc.SelectObject(&grid);
                    // The lines use the cell's own last pixel column and row, so neighbouring
                    // cells do not draw the same line twice.
                    dc.MoveTo(r.right - 1, r.top);
                    dc.LineTo(r.right - 1, r.bottom);
                    dc.MoveTo(r.left, r.bottom - 1);
                    dc.LineTo(r.right, r.bottom - 1);
                    // The old pen is selected back before grid goes out of scope, so the context
                    // does not keep a pen that has been destroyed.
                    dc.SelectObject(old);
                }
            }
        }
        // Drawing on the image ends here, before the painter reads it.
        dc.DeleteDC();
        QPainter painter(viewport);
        painter.drawImage(event->rect().topLeft(), image, event->rect());
    }

    // Changes only the bits in mask and tells the owner when something really changed. A row that
    // is selected and focused (3), given state 0 with mask LVIS_SELECTED (2), ends at 1, still
    // focused. The new state is stored before the notification, so an owner that queries the row
    // sees it. An index out of range is ignored, and callers rely on that.
    void SetState(int index, UINT state, UINT mask)
    {
        if (index < 0 || std::size_t(index) >= m_items.size())
            return;
        ListItem& item = m_items[std::size_t(index)];
        const UINT old = item.state;
        item.state = (item.state & ~mask) | (state & mask);
        if (item.state == old)
            return;
        NMLISTVIEW info;
        info.iItem = index;
        info.uChanged = LVIF_STATE;
        info.uOldState = old;
        info.uNewState = item.state;
        info.lParam = item.param;
        NotifyOwner(Hwnd(), LVN_ITEMCHANGED, &info.hdr);
        m_area->viewport()->update();
    }

    // Clears the other rows before it sets the new one, so the owner hears of the deselection
    // first and does not see two selected rows in between. An index of -1 clears the selection and
    // focus of all rows.
    void SelectOnly(int index)
    {
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (int(i) != index && (m_items[i].state & (LVIS_SELECTED | LVIS_FOCUSED)))
                SetState(int(i), 0, LVIS_SELECTED | LVIS_FOCUSED);
        }
        if (index >= 0)
            SetState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }

    // Returns true when the event is finished here and false when the scroll area should handle it
    // too. A resize needs both: the list recomputes its ranges and the base class does its own
    // work.
    bool ViewportEvent(QEvent* event)
    {
        switch (event->type()) {
        case QEvent::Paint:
            Paint(static_cast<QPaintEvent*>(event));
            return true;
        case QEvent::Resize:
            Layout();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint client = m_area->viewport()->mapTo(m_area, mouse->position().toPoint()) - ClientArea().topLeft();
            const int index = HitItem(client);
            m_area->setFocus();
            if (mouse->button() == Qt::LeftButton && event->type() == QEvent::MouseButtonPress) {
                // Control toggles the one row and leaves the others, and a control click on empty
                // space changes nothing. With LVS_SINGLESEL or without Control the row replaces
                // the selection; on empty space index is -1, which clears it.
                if ((mouse->modifiers() & Qt::ControlModifier) && !(Wnd()->GetStyle() & LVS_SINGLESEL)) {
                    if (index >= 0)
                        SetState(index, m_items[std::size_t(index)].state ^ LVIS_SELECTED, LVIS_SELECTED);
                } else {
                    SelectOnly(index);
                }
                m_pressAt = client;
                m_pressed = index;
            }
            // Built and sent after the selection has changed, so an owner that asks for the
            // selected rows in its click handler gets the new ones. The click is reported at the
            // press, not at the release.
            NMITEMACTIVATE info;
            info.iItem = index;
            info.iSubItem = std::max(HitColumn(client), 0);
            info.ptAction = POINT{client.x(), client.y()};
            info.uKeyFlags = UINT(MouseKeyFlags(mouse->buttons(), mouse->modifiers()));
            if (event->type() == QEvent::MouseButtonDblClick) {
                // Activation needs a row, whereas NM_DBLCLK is also sent for empty space, with an
                // item of -1.
                if (index >= 0)
                    NotifyOwner(Hwnd(), LVN_ITEMACTIVATE, &info.hdr);
                NotifyOwner(Hwnd(), NM_DBLCLK, &info.hdr);
            } else {
                NotifyOwner(Hwnd(), mouse->button() == Qt::RightButton ? NM_RCLICK : NM_CLICK, &info.hdr);
            }
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (m_pressed < 0 || !(mouse->buttons() & Qt::LeftButton))
                return true;
            const QPoint client = m_area->viewport()->mapTo(m_area, mouse->position().toPoint()) - ClientArea().topLeft();
            const QPoint moved = client - m_pressAt;
            if (std::abs(moved.x()) > ::GetSystemMetrics(SM_CXDRAG) || std::abs(moved.y()) > ::GetSystemMetrics(SM_CYDRAG)) {
                NMLISTVIEW info;
                info.iItem = m_pressed;
                info.ptAction = POINT{m_pressAt.x(), m_pressAt.y()};
                // Cleared before the owner is called, since its handler may run a whole drag with
                // mouse events of its own. It also limits each press to one LVN_BEGINDRAG. The
                // point reported is where the press happened, not where the pointer is now.
                m_pressed = -1;
                NotifyOwner(Hwnd(), LVN_BEGINDRAG, &info.hdr);
            }
            return true;
        }
        case QEvent::MouseButtonRelease:
            m_pressed = -1;
            return true;
        default:
            return false;
        }
    }

protected:
    bool PaintsItself() const override { return true; }
    void OnStyleChanged(CWnd* wnd) override
    {
        WinHost::OnStyleChanged(wnd);
        // A switch to report view may be the first time a header is needed. On a switch away the
        // header is kept, and Layout hides it.
        if (Report())
            MakeHeader();
        Layout();
    }
    bool ControlProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    friend class CListCtrlAccess;
    ListArea* m_area;
    std::vector<ListItem> m_items;
    // One entry per header section, in the header's logical order. Insertions and deletions must
    // be made on both sides.
    std::vector<ListColumn> m_columns;
    CHeaderCtrl m_header;
    CImageList* m_normal = nullptr;  // not owned
    CImageList* m_small = nullptr;
    CImageList* m_state = nullptr;
    DWORD m_extended = 0;
    QPoint m_pressAt;
    // The row whose left press may still turn into a drag, or -1. m_pressAt is the client point of
    // that press.
    int m_pressed = -1;
};

bool ListArea::viewportEvent(QEvent* event)
{
    if (list && list->ViewportEvent(event))
        return true;
    return QAbstractScrollArea::viewportEvent(event);
}

// Answers the list messages. index is wParam read as a row, and valid tells whether that row
// exists; column messages use the same index but check it against m_columns. LVM_GETITEM,
// LVM_SETITEM and LVM_INSERTITEM take the row from the structure instead. True means handled, and
// *result carries the answer.
bool ListHost::ControlProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const int count = int(m_items.size());
    const int index = int(wParam);
    const bool valid = index >= 0 && index < count;
    switch (message) {
    case WM_CREATE:
        if (Report())
            MakeHeader();
        Layout();
        // Returning false leaves WM_CREATE open for further handling after the list has set itself
        // up.
        return false;
    case LVM_GETITEMCOUNT:
        *result = count;
        return true;
    case LVM_INSERTITEM: {
        const auto* in = reinterpret_cast<const LVITEM*>(lParam);
        if (!in) {
            *result = -1;
            return true;
        }
        ListItem item;
        // At least one text exists even before any column does, so the main text at index 0 can be
        // written without a check.
        item.texts.resize(std::max<std::size_t>(1, m_columns.size()));
        if (in->mask & LVIF_TEXT)
            item.texts[0] = in->pszText ? in->pszText : u"";
        if (in->mask & LVIF_PARAM)
            item.param = in->lParam;
        if (in->mask & LVIF_IMAGE)
            item.image = in->iImage;
        if (in->mask & LVIF_STATE)
            item.state = in->state & in->stateMask;
        // The row number is pulled into range: 99 in a list of 3 rows appends at 3. The position
        // used is returned, and callers need that one for later calls.
        const int at = std::clamp(in->iItem, 0, count);
        m_items.insert(m_items.begin() + at, std::move(item));
        Layout();
        *result = at;
        return true;
    }
    case LVM_DELETEITEM: {
        if (!valid) {
            *result = FALSE;
            return true;
        }
        NMLISTVIEW info;
        info.iItem = index;
        info.lParam = m_items[std::size_t(index)].param;
        // The owner is told while the row still exists, so it can release what param refers to.
        // The row is erased only afterwards.
        NotifyOwner(Hwnd(), LVN_DELETEITEM, &info.hdr);
        m_items.erase(m_items.begin() + index);
        Layout();
        *result = TRUE;
        return true;
    }
    case LVM_DELETEALLITEMS: {
        NMLISTVIEW all;
        all.iItem = -1;
        // A non-zero answer asks for no LVN_DELETEITEM per item.
        const bool quiet = NotifyOwner(Hwnd(), LVN_DELETEALLITEMS, &all.hdr) != 0;
        for (int i = 0; !quiet && i < count; ++i) {
            NMLISTVIEW info;
            // Each notice gives row 0, as if the rows were removed from the top one after another.
            // They all stay in m_items until the clear below, so the owner has to identify them by
            // lParam.
            info.iItem = 0;
            info.lParam = m_items[std::size_t(i)].param;
            NotifyOwner(Hwnd(), LVN_DELETEITEM, &info.hdr);
        }
        m_items.clear();
        Layout();
        *result = TRUE;
        return true;
    }
    case LVM_GETITEM:
    case LVM_SETITEM: {
        auto* in = reinterpret_cast<LVITEM*>(lParam);
        if (!in || in->iItem < 0 || in->iItem >= count || in->iSubItem < 0) {
            *result = FALSE;
            return true;
        }
        ListItem& item = m_items[std::size_t(in->iItem)];
        if (message == LVM_SETITEM) {
            if (in->mask & LVIF_TEXT) {
                // Texts grow on demand: setting sub-item 3 on a row with one text extends it to
                // four, and those between stay empty.
                if (std::size_t(in->iSubItem) >= item.texts.size())
                    item.texts.resize(std::size_t(in->iSubItem) + 1);
                item.texts[std::size_t(in->iSubItem)] = in->pszText ? in->pszText : u"";
            }
            if (in->mask & LVIF_PARAM)
                item.param = in->lParam;
            if (in->mask & LVIF_IMAGE)
                item.image = in->iImage;
            // The state comes after the param, so the LVN_ITEMCHANGED sent from here already
            // carries the new param.
            if (in->mask & LVIF_STATE)
                SetState(in->iItem, in->state, in->stateMask);
            m_area->viewport()->update();
        } else {
            if ((in->mask & LVIF_TEXT) && in->pszText && in->cchTextMax > 0) {
                const CString text = std::size_t(in->iSubItem) < item.texts.size() ? item.texts[std::size_t(in->iSubItem)] : CString();
                CopyOut(ToQString(text), WPARAM(in->cchTextMax), reinterpret_cast<LPARAM>(in->pszText));
            }
            if (in->mask & LVIF_PARAM)
                in->lParam = item.param;
            if (in->mask & LVIF_IMAGE)
                in->iImage = item.image;
            if (in->mask & LVIF_STATE)
                in->state = item.state & in->stateMask;
        }
        *result = TRUE;
        return true;
    }
    case LVM_SETITEMTEXT:
    case LVM_GETITEMTEXT: {
        auto* in = reinterpret_cast<LVITEM*>(lParam);
        if (!valid || !in || in->iSubItem < 0) {
            *result = message == LVM_SETITEMTEXT ? FALSE : 0;
            return true;
        }
        ListItem& item = m_items[std::size_t(index)];
        if (message == LVM_SETITEMTEXT) {
            if (std::size_t(in->iSubItem) >= item.texts.size())
                item.texts.resize(std::size_t(in->iSubItem) + 1);
            item.texts[std::size_t(in->iSubItem)] = in->pszText ? in->pszText : u"";
            m_area->viewport()->update();
            *result = TRUE;
        } else {
            // Without a buffer only the length is returned. CListCtrl::GetItemText uses this to
            // size its buffer before a second call.
            const CString text = std::size_t(in->iSubItem) < item.texts.size() ? item.texts[std::size_t(in->iSubItem)] : CString();
            *result = in->pszText ? CopyOut(ToQString(text), WPARAM(in->cchTextMax), reinterpret_cast<LPARAM>(in->pszText))
                                  : text.GetLength();
        }
        return true;
    }
    case LVM_SETITEMSTATE: {
        const auto* in = reinterpret_cast<const LVITEM*>(lParam);
        if (!in) {
            *result = FALSE;
            return true;
        }
        // Row -1 addresses all rows, each of which notifies only if its state changes.
        if (index == -1) {
            for (int i = 0; i < count; ++i)
                SetState(i, in->state, in->stateMask);
        } else if (valid) {
            // In a single-selection list the old selection is cleared before a new row is
            // selected. This clears the target row too, together with any focus, and the state
            // asked for is then set on it.
            if ((in->state & in->stateMask & LVIS_SELECTED) && (Wnd()->GetStyle() & LVS_SINGLESEL))
                SelectOnly(-1);
            SetState(index, in->state, in->stateMask);
        }
        *result = valid || index == -1;
        return true;
    }
    case LVM_GETITEMSTATE:
        *result = valid ? LRESULT(m_items[std::size_t(index)].state & UINT(lParam)) : 0;
        return true;
    // Searches forward from the row after index, so -1 starts at the top. With rows 2 and 5
    // selected, LVNI_SELECTED gives 2, then 5, then -1. When both flags are set a row must satisfy
    // both, and with neither the next row is returned.
    case LVM_GETNEXTITEM: {
        const UINT flags = UINT(LOWORD(DWORD_PTR(lParam)));
        *result = -1;
        for (int i = index + 1; i < count; ++i) {
            const UINT state = m_items[std::size_t(i)].state;
            if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED))
                continue;
            if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED))
                continue;
            *result = i;
            break;
        }
        return true;
    }
    case LVM_GETSELECTEDCOUNT:
        *result = std::count_if(m_items.begin(), m_items.end(), [](const ListItem& i) { return i.state & LVIS_SELECTED; });
        return true;
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!valid || !rect) {
            *result = FALSE;
            return true;
        }
        // The rectangle carries input as well: top holds the sub-item and left the part wanted.
        // Both have to be read before the result is written over them. Sub-item 0 is accepted even
        // when there are no columns.
        const int column = message == LVM_GETSUBITEMRECT ? rect->top : -1;
        if (message == LVM_GETSUBITEMRECT && (column < 0 || std::size_t(column) >= std::max<std::size_t>(1, m_columns.size()))) {
            *result = FALSE;
            return true;
        }
        QRect area = SubItemRect(index, column == 0 && message == LVM_GETSUBITEMRECT && Report() ? 0 : column);
        // The whole row for sub-item 0's bounds, as the platform answers.
        if (message == LVM_GETSUBITEMRECT && column == 0 && rect->left == LVIR_BOUNDS && Report())
            area = SubItemRect(index, -1);
        if (message == LVM_GETITEMRECT && rect->left == LVIR_ICON && !Report())
            area = IconRect(area);
        *rect = ToRect(area);
        *result = TRUE;
        return true;
    }
    case LVM_HITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!info) {
            *result = -1;
            return true;
        }
        // Takes the point in client coordinates. The column is found separately from the row, and
        // a point in no column is reported as sub-item 0.
        info->iItem = HitItem(QPoint(info->pt.x, info->pt.y));
        info->iSubItem = std::max(HitColumn(QPoint(info->pt.x, info->pt.y)), 0);
        info->flags = info->iItem < 0 ? LVHT_NOWHERE : LVHT_ONITEMLABEL;
        *result = info->iItem;
        return true;
    }
    case LVM_ENSUREVISIBLE:
        if (valid) {
            if (Report()) {
                QScrollBar* bar = m_area->verticalScrollBar();
                // Scrolls as little as possible. With row 10 on top and 5 rows per page, row 3
                // becomes the top row, row 17 gives 17 - 5 + 1 = 13 as the top row, and row 12
                // moves nothing.
                const int page = std::max(1, m_area->viewport()->height() / kRowHeight);
                if (index < bar->value())
                    bar->setValue(index);
                else if (index >= bar->value() + page)
                    bar->setValue(index - page + 1);
            } else {
                // Outside report view the bar counts pixels, so the cell is brought back to
                // viewport coordinates and the bar moves by the amount that sticks out at the top
                // or bottom.
                const QRect cell = SubItemRect(index, 0).translated(-ViewOffset());
                QScrollBar* bar = m_area->verticalScrollBar();
                if (cell.top() < 0)
                    bar->setValue(bar->value() + cell.top());
                else if (cell.bottom() > m_area->viewport()->height())
                    bar->setValue(bar->value() + cell.bottom() - m_area->viewport()->height());
            }
        }
        *result = valid;
        return true;
    case LVM_GETTOPINDEX:
        *result = Report() ? m_area->verticalScrollBar()->value() : 0;
        return true;
    case LVM_GETCOUNTPERPAGE:
        *result = Report() ? m_area->viewport()->height() / kRowHeight : count;
        return true;
    case LVM_SORTITEMS: {
        auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
        if (!compare) {
            *result = FALSE;
            return true;
        }
        // The comparison function receives the rows' params, not their indexes, with wParam as its
        // third argument. It has to give a consistent order. Equal rows keep their sequence, and
        // since state and texts are part of the row, the selection moves with it. No notification
        // is sent.
        std::stable_sort(m_items.begin(), m_items.end(), [compare, wParam](const ListItem& a, const ListItem& b) {
            return compare(a.param, b.param, LPARAM(wParam)) < 0;
        });
        m_area->viewport()->update();
        *result = TRUE;
        return true;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        // A mask of 0 means all bits, so the style is replaced as a whole. Otherwise only the
        // masked bits change: 0x21 with mask 0x20 and value 0 becomes 0x01. The style before the
        // change is the answer.
        const DWORD mask = wParam ? DWORD(wParam) : ~0u;
        *result = m_extended;
        m_extended = (m_extended & ~mask) | (DWORD(lParam) & mask);
        m_area->viewport()->update();
        return true;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        *result = m_extended;
        return true;
    case LVM_GETHEADER:
        // Asking for the header creates it, so the handle can be used before any column exists and
        // outside report view, where it stays hidden.
        MakeHeader();
        *result = reinterpret_cast<LRESULT>(m_header.m_hWnd);
        return true;
    case LVM_INSERTCOLUMN: {
        const auto* in = reinterpret_cast<const LVCOLUMN*>(lParam);
        if (!in) {
            *result = -1;
            return true;
        }
        // The header must exist before the first column is recorded, otherwise its section count
        // would lag behind m_columns.
        MakeHeader();
        ListColumn column;
        if (in->mask & LVCF_FMT)
            column.fmt = in->fmt & 3;
        if (in->mask & LVCF_WIDTH)
            column.width = std::max(0, in->cx);
        const int at = std::clamp(index, 0, int(m_columns.size()));
        // The default sub-item is the column count before the insertion. A column put in front of
        // two others then shows texts[2], and the existing columns keep their texts.
        column.subItem = (in->mask & LVCF_SUBITEM) ? in->iSubItem : int(m_columns.size());
        // Recorded before the header is told, because the header sends its width back during the
        // insertion, and WM_NOTIFY then looks for it at this index.
        m_columns.insert(m_columns.begin() + at, column);
        HDITEM header;
        header.mask = HDI_WIDTH | HDI_FORMAT | (in->mask & LVCF_TEXT ? HDI_TEXT : 0);
        header.cxy = column.width;
        // A titled column's header item carries its text as a string item,
        // which is what header drawing (ours and owner-drawn) looks for.
        header.fmt = column.fmt | (in->mask & LVCF_TEXT ? HDF_STRING : 0);
        header.pszText = in->pszText;
        m_header.SendMessage(HDM_INSERTITEM, WPARAM(at), reinterpret_cast<LPARAM>(&header));
        Layout();
        *result = at;
        return true;
    }
    case LVM_DELETECOLUMN:
        if (index < 0 || std::size_t(index) >= m_columns.size()) {
            *result = FALSE;
            return true;
        }
        // Only the column goes; the rows keep their texts and the remaining columns their sub-item
        // numbers, so what they show does not change.
        m_columns.erase(m_columns.begin() + index);
        m_header.SendMessage(HDM_DELETEITEM, WPARAM(index));
        Layout();
        *result = TRUE;
        return true;
    case LVM_GETCOLUMN:
    case LVM_SETCOLUMN: {
        auto* in = reinterpret_cast<LVCOLUMN*>(lParam);
        if (!in || index < 0 || std::size_t(index) >= m_columns.size()) {
            *result = FALSE;
            return true;
        }
        ListColumn& column = m_columns[std::size_t(index)];
        HDITEM header;
        header.mask = (in->mask & LVCF_TEXT ? HDI_TEXT : 0) | (in->mask & LVCF_WIDTH ? HDI_WIDTH : 0) | (in->mask & LVCF_FMT ? HDI_FORMAT : 0);
        header.pszText = in->pszText;
        header.cchTextMax = in->cchTextMax;
        if (message == LVM_SETCOLUMN) {
            // The list's own width is updated before HDM_SETITEM is sent, so the width notice that
            // comes back finds nothing left to change.
            if (in->mask & LVCF_WIDTH)
                column.width = std::max(0, in->cx);
            if (in->mask & LVCF_FMT)
                column.fmt = in->fmt & 3;
            if (in->mask & LVCF_SUBITEM)
                column.subItem = in->iSubItem;
            header.cxy = column.width;
            if (in->mask & (LVCF_FMT | LVCF_TEXT)) {
                // The item's other format bits (sort marks, owner drawing) stay.
                HDITEM now;
                now.mask = HDI_FORMAT;
                m_header.SendMessage(HDM_GETITEM, WPARAM(index), reinterpret_cast<LPARAM>(&now));
                // Only the two alignment bits are replaced. A left-aligned title with an upward
                // sort mark, 0x4400, set to right alignment becomes 0x4401 and keeps its mark.
                header.fmt = (in->mask & LVCF_FMT) ? (now.fmt & ~3) | column.fmt : now.fmt;
                if (in->mask & LVCF_TEXT)
                    header.fmt |= HDF_STRING;
                header.mask |= HDI_FORMAT;
            }
            m_header.SendMessage(HDM_SETITEM, WPARAM(index), reinterpret_cast<LPARAM>(&header));
            Layout();
        } else {
            if (in->mask & LVCF_WIDTH)
                in->cx = column.width;
            if (in->mask & LVCF_FMT)
                in->fmt = column.fmt;
            if (in->mask & LVCF_SUBITEM)
                in->iSubItem = column.subItem;
            // The list stores no titles, so the text comes from the header, which writes it
            // straight into the caller's buffer. Width, format and sub-item are answered from
            // m_columns.
            if (in->mask & LVCF_TEXT)
                m_header.SendMessage(HDM_GETITEM, WPARAM(index), reinterpret_cast<LPARAM>(&header));
        }
        *result = TRUE;
        return true;
    }
    case LVM_GETCOLUMNWIDTH:
        *result = ColumnWidth(index);
        return true;
    case LVM_SETCOLUMNWIDTH: {
        if (index < 0 || std::size_t(index) >= m_columns.size()) {
            *result = FALSE;
            return true;
        }
        // The low word is read as a signed 16-bit number, so that the automatic sizes arrive as
        // negative values: 0xFFFF is -1, LVSCW_AUTOSIZE.
        int width = int(SHORT(LOWORD(DWORD_PTR(lParam))));
        if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
            const QFontMetrics metrics(m_area->font());
            // Measured in the font the cells are painted in, with the icon
            // the first column paints before its text.
            QImage scratch(1, 1, QImage::Format_RGB32);
            CDC dc;
            dc.CreateOnImage(&scratch);
            if (Font())
                dc.SelectObject(Font());
            else
                dc.SelectStockObject(DEFAULT_GUI_FONT);
            int widest = 0;
            // The texts measured are those of the sub-item the column shows, which need not have
            // the column's own number. Rows without that text are passed over.
            const std::size_t sub = std::size_t(m_columns[std::size_t(index)].subItem);
            for (const ListItem& item : m_items) {
                if (sub >= item.texts.size())
                    continue;
                int extent = int(dc.GetTextExtent(item.texts[sub]).cx);
                if (index == 0 && m_small && m_small->Image(item.image))
                    extent += m_small->GetImageSize().cx;
                widest = std::max(widest, extent);
            }
            dc.DeleteDC();
            width = widest + 12;
            // A width of exactly 12 is the margins alone, meaning that no row has anything to
            // measure, so the title decides even for LVSCW_AUTOSIZE. A widest text of 80 gives 92;
            // a title of 100 would raise that to 112 when the header is asked for.
            if (width == 12 || LVSCW_AUTOSIZE_USEHEADER == int(SHORT(LOWORD(DWORD_PTR(lParam))))) {
                HDITEM header;
                TCHAR text[256] = {};
                header.mask = HDI_TEXT;
                header.pszText = text;
                header.cchTextMax = 256;
                m_header.SendMessage(HDM_GETITEM, WPARAM(index), reinterpret_cast<LPARAM>(&header));
                width = std::max(width, metrics.horizontalAdvance(QString::fromUtf16(text)) + 12);
                // The last column with the header's size fills what is left.
                if (std::size_t(index) + 1 == m_columns.size()) {
                    // The other columns' widths are taken from the viewport. In 400 pixels with
                    // 250 used by the others, 150 are left, and the column takes them unless its
                    // content is wider.
                    const int rest = m_area->viewport()->width() - (TotalWidth() - ColumnWidth(index));
                    width = std::max(width, rest);
                }
            }
        }
        // Stored before the header is told, so that its notification matches this width and does
        // not start another layout.
        m_columns[std::size_t(index)].width = std::max(0, width);
        HDITEM header;
        header.mask = HDI_WIDTH;
        header.cxy = m_columns[std::size_t(index)].width;
        m_header.SendMessage(HDM_SETITEM, WPARAM(index), reinterpret_cast<LPARAM>(&header));
        Layout();
        *result = TRUE;
        return true;
    }
    case LVM_SETIMAGELIST: {
        // Any number other than the two named ones selects the state list. The reference lets one
        // piece of code return the old pointer and store the new one. The list does not take
        // ownership, so the caller keeps the images alive while they are set.
        CImageList*& slot = wParam == LVSIL_NORMAL ? m_normal : wParam == LVSIL_SMALL ? m_small : m_state;
        *result = reinterpret_cast<LRESULT>(slot);
        slot = reinterpret_cast<CImageList*>(lParam);
        // The normal list's image size sets the icon cells.
        Layout();
        return true;
    }
    case WM_NOTIFY: {
        // The header's column click becomes the list's LVN_COLUMNCLICK.
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // A column's edge dragged in the header: the rows follow.
        if (header && header->hwndFrom == m_header.m_hWnd && header->code == HDN_ITEMCHANGEDW) {
            const auto* change = reinterpret_cast<const NMHEADER*>(lParam);
            const int column = change->iItem;
            // The comparison with the stored width ends the round trip: a change that began in the
            // list comes back equal and is dropped, while one from a drag in the header differs,
            // is stored and lays out the rows.
            if (change->pitem && (change->pitem->mask & HDI_WIDTH) && column >= 0
                && std::size_t(column) < m_columns.size()
                && m_columns[std::size_t(column)].width != std::max(0, change->pitem->cxy)) {
                m_columns[std::size_t(column)].width = std::max(0, change->pitem->cxy);
                Layout();
            }
            return false;
        }
        if (header && header->hwndFrom == m_header.m_hWnd && header->code == HDN_ITEMCLICKW
            && !(Wnd()->GetStyle() & LVS_NOSORTHEADER)) {
            NMLISTVIEW info;
            info.iItem = -1;
            // The number passed on is the header section's index, which is the column's position
            // and not the sub-item it shows.
            info.iSubItem = reinterpret_cast<const NMHEADER*>(lParam)->iItem;
            NotifyOwner(Hwnd(), LVN_COLUMNCLICK, &info.hdr);
        }
        return false;
    }
    case WM_KEYDOWN: {
        NMLVKEYDOWN info;
        info.wVKey = WORD(wParam);
        NotifyOwner(Hwnd(), LVN_KEYDOWN, &info.hdr);
        // The focus is looked up after LVN_KEYDOWN, so a focus change made by the owner's handler
        // is taken into account.
        int focus = -1;
        for (int i = 0; i < count; ++i) {
            if (m_items[std::size_t(i)].state & LVIS_FOCUSED)
                focus = i;
        }
        int next = focus;
        // Without a focused row, focus is -1 and Down goes to row 0. In an empty list Down and End
        // give -1, which the test below drops. The ends do not wrap around.
        if (wParam == VK_DOWN)
            next = std::min(count - 1, focus + 1);
        else if (wParam == VK_UP)
            next = std::max(0, focus - 1);
        else if (wParam == VK_HOME)
            next = 0;
        else if (wParam == VK_END)
            next = count - 1;
        else if (wParam == VK_RETURN && focus >= 0) {
            NMITEMACTIVATE activate;
            activate.iItem = focus;
            NotifyOwner(Hwnd(), LVN_ITEMACTIVATE, &activate.hdr);
        }
        if (next != focus && next >= 0) {
            // The move replaces the selection and then scrolls the row into view. If the row stays
            // the same, neither happens and no state notification is sent.
            SelectOnly(next);
            SendMessage(Hwnd(), LVM_ENSUREVISIBLE, WPARAM(next), FALSE);
        }
        return true;
    }
    case WM_CHAR:
    case WM_KEYUP:
        return true;
    default:
        return false;
    }
}

WinHost* MakeList(CWnd* wnd, const CREATESTRUCT& cs)
{
    return new ListHost(wnd, cs);
}

WinHost* MakeHeader(CWnd* wnd, const CREATESTRUCT& cs)
{
    return new HeaderHost(wnd, cs);
}

}  // namespace

// Registers both window classes once, however often and from whichever thread it is called. The
// header class is needed along with the list class, because a list creates its header by class
// name.
void RegisterListControls()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASS wc;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // By the Windows convention a system colour number plus one can stand in for a brush
        // handle.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_WINDOW + 1));
        wc.lpszClassName = u"SysListView32";
        RegisterClassWithMaker(wc, &MakeList);
        wc.lpszClassName = u"SysHeader32";
        RegisterClassWithMaker(wc, &MakeHeader);
    });
}

// The wrappers.

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, u"SysListView32", nullptr, style, rect, parent, id);
}

int CListCtrl::InsertColumn(int column, LPCTSTR heading, int format, int width, int subItem)
{
    LVCOLUMN info;
    // A negative width or sub-item is left out of the mask, so the control applies its own
    // defaults: a width of 60 and the column count as the sub-item.
    info.mask = LVCF_TEXT | LVCF_FMT | (width >= 0 ? LVCF_WIDTH : 0) | (subItem >= 0 ? LVCF_SUBITEM : 0);
    // The message structure takes a writable pointer, so the heading is copied into a local
    // string. That is enough because SendMessage returns only after the control has stored the
    // text.
    std::u16string text = heading ? heading : u"";
    info.pszText = text.data();
    info.fmt = format;
    info.cx = width;
    info.iSubItem = subItem;
    return int(SendMessage(LVM_INSERTCOLUMN, WPARAM(column), reinterpret_cast<LPARAM>(&info)));
}

CImageList* CListCtrl::SetImageList(CImageList* list, int which)
{
    return reinterpret_cast<CImageList*>(SendMessage(LVM_SETIMAGELIST, WPARAM(which), reinterpret_cast<LPARAM>(list)));
}

BOOL CListCtrl::DeleteColumn(int column) { return BOOL(SendMessage(LVM_DELETECOLUMN, WPARAM(column))); }
int CListCtrl::GetColumnWidth(int column) const { return int(::SendMessage(m_hWnd, LVM_GETCOLUMNWIDTH, WPARAM(column))); }
BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    // A negative width such as LVSCW_AUTOSIZE is squeezed into the low word as 16 bits, which the
    // control turns back into a signed number.
    return BOOL(SendMessage(LVM_SETCOLUMNWIDTH, WPARAM(column), MAKELPARAM(WORD(SHORT(width)), 0)));
}

int CListCtrl::InsertItem(const LVITEM* item) { return int(SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(item))); }

// The row starts with param 0, as the mask names only text and image; SetItemData sets it
// afterwards. The returned position can differ from item when that was out of range.
int CListCtrl::InsertItem(int item, LPCTSTR text, int image)
{
    LVITEM info;
    info.mask = LVIF_TEXT | LVIF_IMAGE;
    info.iItem = item;
    std::u16string copy = text ? text : u"";
    info.pszText = copy.data();
    info.iImage = image;
    return InsertItem(&info);
}

BOOL CListCtrl::DeleteItem(int item) { return BOOL(SendMessage(LVM_DELETEITEM, WPARAM(item))); }
BOOL CListCtrl::DeleteAllItems() { return BOOL(SendMessage(LVM_DELETEALLITEMS)); }
int CListCtrl::GetItemCount() const { return int(::SendMessage(m_hWnd, LVM_GETITEMCOUNT)); }

BOOL CListCtrl::SetItemText(int item, int subItem, LPCTSTR text)
{
    LVITEM info;
    info.iSubItem = subItem;
    std::u16string copy = text ? text : u"";
    info.pszText = copy.data();
    return BOOL(SendMessage(LVM_SETITEMTEXT, WPARAM(item), reinterpret_cast<LPARAM>(&info)));
}

// Asks twice: the first call relies on pszText starting as null and returns only the length, the
// second fills a buffer of that length plus one for the terminator. For a row or sub-item that
// does not exist the length is 0 and the result is an empty string.
CString CListCtrl::GetItemText(int item, int subItem) const
{
    LVITEM info;
    info.iSubItem = subItem;
    const int length = int(::SendMessage(m_hWnd, LVM_GETITEMTEXT, WPARAM(item), reinterpret_cast<LPARAM>(&info)));
    std::u16string buffer(std::size_t(length) + 1, u'\0');
    info.pszText = buffer.data();
    info.cchTextMax = length + 1;
    ::SendMessage(m_hWnd, LVM_GETITEMTEXT, WPARAM(item), reinterpret_cast<LPARAM>(&info));
    return CString(buffer.c_str());
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    LVITEM info;
    info.mask = LVIF_PARAM;
    info.iItem = item;
    info.lParam = LPARAM(data);
    return BOOL(SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&info)));
}

// For a row out of range the control writes nothing, so the initial lParam of the structure comes
// back and the caller cannot tell this from stored data.
DWORD_PTR CListCtrl::GetItemData(int item) const
{
    LVITEM info;
    info.mask = LVIF_PARAM;
    info.iItem = item;
    ::SendMessage(m_hWnd, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&info));
    return DWORD_PTR(info.lParam);
}

// An item of -1 applies the change to all rows. Only bits in mask are touched, so selecting a row
// takes LVIS_SELECTED in both arguments.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    LVITEM info;
    info.state = state;
    info.stateMask = mask;
    return BOOL(SendMessage(LVM_SETITEMSTATE, WPARAM(item), reinterpret_cast<LPARAM>(&info)));
}

UINT CListCtrl::GetItemState(int item, UINT mask) const { return UINT(::SendMessage(m_hWnd, LVM_GETITEMSTATE, WPARAM(item), LPARAM(mask))); }
// To walk the selection, start with -1 and pass each result back in until -1 is returned.
int CListCtrl::GetNextItem(int item, int flags) const
{
    return int(::SendMessage(m_hWnd, LVM_GETNEXTITEM, WPARAM(item), MAKELPARAM(WORD(flags), 0)));
}
UINT CListCtrl::GetSelectedCount() const { return UINT(::SendMessage(m_hWnd, LVM_GETSELECTEDCOUNT)); }

BOOL CListCtrl::GetItemRect(int item, RECT* rect, UINT code) const
{
    if (!rect)
        return FALSE;
    // The part wanted travels in the rectangle's left field, so whatever the caller had there is
    // overwritten even if the call fails.
    rect->left = LONG(code);
    return BOOL(::SendMessage(m_hWnd, LVM_GETITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(rect)));
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int area, RECT* rect) const
{
    if (!rect)
        return FALSE;
    // The control reads the sub-item from top and the part from left, then replaces both with the
    // result.
    rect->top = subItem;
    rect->left = area;
    return BOOL(::SendMessage(m_hWnd, LVM_GETSUBITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(rect)));
}

int CListCtrl::HitTest(POINT point, UINT* flags) const
{
    LVHITTESTINFO info;
    info.pt = point;
    const int item = int(::SendMessage(m_hWnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    if (flags)
        *flags = info.flags;
    return item;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL partialOK) { return BOOL(SendMessage(LVM_ENSUREVISIBLE, WPARAM(item), partialOK)); }
// The compare function sees the data stored with SetItemData, so rows need distinct data before
// sorting can tell them apart; data is handed to it unchanged as the third argument.
BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data)
{
    return BOOL(SendMessage(LVM_SORTITEMS, WPARAM(data), reinterpret_cast<LPARAM>(compare)));
}
// The mask sent is 0, so this replaces the complete extended style. To add one bit, combine it
// with GetExtendedStyle first.
DWORD CListCtrl::SetExtendedStyle(DWORD style) { return DWORD(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(style))); }
DWORD CListCtrl::GetExtendedStyle() const { return DWORD(::SendMessage(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE)); }
// May create the header as a side effect. The header belongs to the list and goes away with it, so
// the caller must not delete it.
CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    return static_cast<CHeaderCtrl*>(CWnd::FromHandle(reinterpret_cast<HWND>(::SendMessage(m_hWnd, LVM_GETHEADER))));
}
int CListCtrl::GetTopIndex() const { return int(::SendMessage(m_hWnd, LVM_GETTOPINDEX)); }
// Counts only rows that fit completely in report view; in the other views the answer is the number
// of all items.
int CListCtrl::GetCountPerPage() const { return int(::SendMessage(m_hWnd, LVM_GETCOUNTPERPAGE)); }

int CHeaderCtrl::GetItemCount() const { return int(::SendMessage(m_hWnd, HDM_GETITEMCOUNT)); }
// The caller chooses the fields through item->mask and, for text, supplies the buffer and its
// size.
BOOL CHeaderCtrl::GetItem(int index, HDITEM* item) const
{
    return BOOL(::SendMessage(m_hWnd, HDM_GETITEM, WPARAM(index), reinterpret_cast<LPARAM>(item)));
}
BOOL CHeaderCtrl::SetItem(int index, HDITEM* item) { return BOOL(SendMessage(HDM_SETITEM, WPARAM(index), reinterpret_cast<LPARAM>(item))); }
BOOL CHeaderCtrl::GetItemRect(int index, RECT* rect) const
{
    return BOOL(::SendMessage(m_hWnd, HDM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(rect)));
}
int CHeaderCtrl::OrderToIndex(int order) const { return int(::SendMessage(m_hWnd, HDM_ORDERTOINDEX, WPARAM(order))); }
// count must be exactly the number of sections, as given by GetItemCount. Entry i receives the
// logical index of the section shown at position i.
BOOL CHeaderCtrl::GetOrderArray(int* order, int count) const
{
    return BOOL(::SendMessage(m_hWnd, HDM_GETORDERARRAY, WPARAM(count), reinterpret_cast<LPARAM>(order)));
}
// The array has the same form as the one from GetOrderArray and must name each section once;
// otherwise FALSE comes back and the order is unchanged.
BOOL CHeaderCtrl::SetOrderArray(int count, const int* order)
{
    return BOOL(SendMessage(HDM_SETORDERARRAY, WPARAM(count), reinterpret_cast<LPARAM>(order)));
}
// The point goes in through info and the flags come back in it; the return value repeats the
// section index, -1 for none.
int CHeaderCtrl::HitTest(HDHITTESTINFO* info) const
{
    return int(::SendMessage(m_hWnd, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
}
