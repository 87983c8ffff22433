/*
 * Computes and applies window layouts from a flat table of rows, in which a group row is followed
 * by its children and an end row. The constructor copies the table and links siblings;
 * LayoutWindow gives the root the client size, LayoutGroup divides each group's rectangle among
 * its children from the top down, and ApplyLayout moves the controls. Measure works the other way,
 * building a group's limits from its children, and serves both the layout and the window's minimum
 * size. The rectangles in the rows are shared state: measuring reads what an earlier capture or
 * layout left there.
 */
#include "ui/controls/CExtLayoutManager.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/CGdiObject.h"
#include "platform/msg/MsgCore.h"
#include "platform/win/CFrameWnd.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CExtLayoutManager, CObject)

namespace {

constexpr int kMaxExtent = 0x7fff;

// The cast to short restores the sign, so a half of 0xFFFB is read as -5. Margins rely on this.
short LowHalf(DWORD value)
{
    return short(value & 0xFFFF);
}
short HighHalf(DWORD value)
{
    return short((value >> 16) & 0xFFFF);
}

// Natural sizes compare as unsigned numbers: a negative natural size counts
// as larger than any maximum.
int ClampNatural(int natural, int minimum, int maximum)
{
    std::uint32_t n = std::uint32_t(natural);
    if (n > std::uint32_t(maximum))
        n = std::uint32_t(maximum);
    // The minimum is applied last, so it wins if it is larger than the maximum. With limits 0 and
    // 100, a natural size of -1 becomes 100.
    if (n < std::uint32_t(minimum))
        n = std::uint32_t(minimum);
    return int(n);
}

}  // namespace

const UINT& WM_LAYOUTMGR()
{
    // Registering the same name gives the same number throughout the session, so other windows can
    // recognise the message.
    static const UINT message = ::RegisterWindowMessage(u"WM_LAYOUTMGR");
    return message;
}

CSize GetWindowTextExtent(CWnd* wnd)
{
    if (!wnd)
        return CSize(0, 0);
    CString text;
    wnd->GetWindowText(text);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* font = wnd->GetFont<CFont>();
    // Without a font of its own the window is measured with the DC's default font. The old font
    // goes back before dc is destroyed, so the window's font isn't left selected in it.
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    const CSize extent = dc.GetTextExtent(text);
    if (old)
        dc.SelectObject(old);
    return extent;
}

CExtLayoutManager::CExtLayoutManager(const ExtLayoutEntry* table)
{
    WM_LAYOUTMGR();
    if (!table)
        return;
    std::size_t count = 0;
    while (table[count].kind != 0)
        ++count;
    // The terminating row with kind 0 is copied too, because the loops over rows stop at it. The
    // links point into m_rows, so the vector must not grow or move afterwards.
    m_rows.assign(table, table + count + 1);
    for (ExtLayoutEntry& row : m_rows)
        row.next = row.prev = nullptr;
    if (count > 0)
        LinkRows(&m_rows.front(), nullptr);
}

// Links one run of siblings and returns the row that ended it: a group end or the table's
// terminator. For the rows group, A, B, end, 0 the inner call links A with B and returns the end
// row; the outer call goes on behind it and stops at 0. Children are thus not linked to their
// group, and ParentOf has to find it by position.
ExtLayoutEntry* CExtLayoutManager::LinkRows(ExtLayoutEntry* first, ExtLayoutEntry* parent)
{
    (void)parent;  // a group's children always follow it directly
    ExtLayoutEntry* previous = nullptr;
    ExtLayoutEntry* row = first;
    while (row->kind != 0 && row->kind != ExtLayoutEntry::kGroupEnd) {
        row->prev = previous;
        row->next = nullptr;
        if (previous)
            previous->next = row;
        previous = row;
        if (row->IsGroup()) {
            ExtLayoutEntry* end = LinkRows(row + 1, row);
            // A table that ends inside a group stops here.
            if (end->kind == 0)
                return end;
            row = end + 1;
        } else {
            ++row;
        }
    }
    return row;
}

ExtLayoutEntry* CExtLayoutManager::FindEntry(int id)
{
    for (ExtLayoutEntry& row : m_rows) {
        if (row.kind == 0)
            break;
        // If an id occurs twice, the first row wins.
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

ExtLayoutEntry* CExtLayoutManager::ParentOf(ExtLayoutEntry* row)
{
    if (!row || m_rows.empty())
        return nullptr;
    ExtLayoutEntry* first = row;
    // Goes back to the first sibling; the row just before that one is the group, because a group's
    // children follow it directly. A first sibling at the start of the table has no parent.
    while (first->prev)
        first = first->prev;
    if (first == &m_rows.front())
        return nullptr;
    return first - 1;
}

void CExtLayoutManager::CaptureRects(CWnd* wnd)
{
    if (!wnd)
        return;
    for (ExtLayoutEntry& row : m_rows) {
        if (row.kind == 0)
            break;
        // Rows without an id, and rows whose control doesn't exist, keep the rectangle they had.
        if (row.id == 0)
            continue;
        CWnd* child = wnd->GetDlgItem(row.id);
        if (!child)
            continue;
        RECT rect;
        child->GetWindowRect(&rect);
        wnd->ScreenToClient(&rect);
        row.left = rect.left;
        row.top = rect.top;
        row.right = rect.right;
        row.bottom = rect.bottom;
    }
}

void CExtLayoutManager::CaptureSizes(CWnd* wnd)
{
    CaptureRects(wnd);
    for (ExtLayoutEntry& row : m_rows) {
        if (row.kind == 0)
            break;
        const WORD high = WORD(row.kind & 0xF0);
        // Height goes into the high word and width into the low word, as Measure unpacks them: 80
        // wide and 24 high is stored as 0x00180050.
        if (row.Behaviour() == ExtLayoutEntry::kNatural && (high == 0 || high == 0xF0))
            row.value = (DWORD(row.Height() & 0xFFFF) << 16) | DWORD(row.Width() & 0xFFFF);
    }
}

void CExtLayoutManager::QueryWindowSize(ExtLayoutEntry* row, LayoutSizeInfo* info, CWnd* wnd)
{
    LayoutRequest request;
    request.id = row->id;
    request.kind = LayoutRequest::kSizeQuery;
    // The request works on a copy of the sizes. They are taken over only on a non-zero answer, so
    // info stays as it was when nobody replies.
    request.size = *info;
    const LPARAM lParam = reinterpret_cast<LPARAM>(&request);
    // The window is asked first, which lets it answer for its controls; the control itself is
    // asked only when the window returns 0.
    LRESULT answer = wnd->SendMessage(WM_LAYOUTMGR(), WPARAM(row->id), lParam);
    if (answer == 0) {
        if (CWnd* child = wnd->GetDlgItem(row->id))
            answer = child->SendMessage(WM_LAYOUTMGR(), WPARAM(row->id), lParam);
    }
    if (answer != 0)
        *info = request.size;
}

// Fills info with the minimum, maximum and natural size of a row. A group adds up its children
// along its own axis and combines them across it; a single row starts from its rectangle, is
// adjusted by its behaviour and may then be changed by the window's answer. Groups return early,
// so they are neither queried nor clamped.
void CExtLayoutManager::Measure(LayoutSizeInfo* info, ExtLayoutEntry* row, CWnd* wnd)
{
    LayoutSizeInfo s;
    s.maxWidth = kMaxExtent;
    s.maxHeight = kMaxExtent;
    s.naturalWidth = row->Width();
    s.naturalHeight = row->Height();

    if (row->IsGroup()) {
        const bool vertical = row->IsVerticalGroup();
        s.naturalWidth = s.naturalHeight = 0;
        // The summed axis starts from nothing; the cross axis from the defaults.
        if (vertical)
            s.maxHeight = 0;
        else
            s.maxWidth = 0;
        for (ExtLayoutEntry* child = row + 1; child; child = child->next) {
            // In an empty group the row after it is already the end row, so this check is needed
            // besides the next link.
            if (child->kind == 0 || child->kind == ExtLayoutEntry::kGroupEnd)
                break;
            LayoutSizeInfo c;
            Measure(&c, child, wnd);
            if (vertical) {
                s.minWidth = std::max(s.minWidth, c.minWidth);
                s.minHeight += c.minHeight;
                s.maxWidth = std::min(s.maxWidth, c.maxWidth);
                // The cap keeps the sum of unlimited children at the limit: 0x7fff + 0x7fff stays
                // 0x7fff.
                s.maxHeight = std::min(s.maxHeight + c.maxHeight, kMaxExtent);
                s.naturalWidth = std::max(s.naturalWidth, c.naturalWidth);
                s.naturalHeight += c.naturalHeight;
            } else {
                s.minHeight = std::max(s.minHeight, c.minHeight);
                s.minWidth += c.minWidth;
                s.maxHeight = std::min(s.maxHeight, c.maxHeight);
                s.maxWidth = std::min(s.maxWidth + c.maxWidth, kMaxExtent);
                s.naturalHeight = std::max(s.naturalHeight, c.naturalHeight);
                s.naturalWidth += c.naturalWidth;
            }
        }
        // A negative margin counts toward the natural size but not the minimum.
        const int mx = LowHalf(row->value);
        const int my = HighHalf(row->value);
        s.minWidth += 2 * std::max(mx, 0);
        s.minHeight += 2 * std::max(my, 0);
        // With children 20 and 30 wide side by side, a margin of 5 or -5 gives a natural width of
        // 60; the minimum grows by 10 for 5 and by nothing for -5.
        s.naturalWidth += 2 * std::abs(mx);
        s.naturalHeight += 2 * std::abs(my);
        *info = s;
        return;
    }

    ExtLayoutEntry* parent = ParentOf(row);
    // A row without a parent is measured as if it stood in a vertical group.
    const bool vertical = !parent || parent->IsVerticalGroup();
    switch (row->Behaviour()) {
    case ExtLayoutEntry::kFixed: {
        const int v = int(row->value);
        // A value of 40 fixes minimum, natural and maximum size at 40. With -40 the minimum is 0,
        // so the row may shrink when space is short but still doesn't exceed 40.
        const int size = std::abs(v);
        if (vertical) {
            s.minHeight = v >= 0 ? v : 0;
            s.naturalHeight = s.maxHeight = size;
        } else {
            s.minWidth = v >= 0 ? v : 0;
            s.naturalWidth = s.maxWidth = size;
        }
        break;
    }
    case ExtLayoutEntry::kPercent:
        if (parent) {
            const int percent = int(row->value);
            if (vertical) {
                // Uses the parent's current rectangle, margins included, so that has to be set
                // first: 30 percent of a height of 150 is 45. The division drops fractions.
                s.naturalHeight = percent * parent->Height() / 100;
                s.naturalWidth = parent->Width();
            } else {
                s.naturalWidth = percent * parent->Width() / 100;
                s.naturalHeight = parent->Height();
            }
        }
        break;
    case ExtLayoutEntry::kNatural:
        // A value of 0 means no size was stored; the natural size then remains that of the row's
        // current rectangle.
        if (row->value != 0) {
            s.naturalWidth = int(row->value & 0xFFFF);
            s.naturalHeight = int(row->value >> 16);
        }
        break;
    default:
        break;
    }

    if (row->id != 0 && wnd) {
        if (CWnd* child = wnd->GetDlgItem(row->id)) {
            // While the window itself is hidden its controls count as invisible too, so a control
            // is treated as hidden only when the window is showing.
            if (!child->IsWindowVisible() && wnd->IsWindowVisible()) {
                // A hidden control keeps only its minimum.
                s.naturalWidth = s.naturalHeight = 0;
            } else {
                if (parent) {
                    s.availWidth = parent->Width();
                    s.availHeight = parent->Height();
                }
                QueryWindowSize(row, &s, wnd);
            }
        }
    }

    // Done after the query, so sizes supplied by a window are held within the limits as well.
    s.naturalWidth = ClampNatural(s.naturalWidth, s.minWidth, s.maxWidth);
    s.naturalHeight = ClampNatural(s.naturalHeight, s.minHeight, s.maxHeight);
    *info = s;
}

// Extends the child toward its natural size along the group's axis and takes the growth out of
// remaining. A child of 20 that wants 50 with 10 left grows to 30. It never shrinks a child, even
// if the natural size is smaller.
void CExtLayoutManager::GrowEntry(ExtLayoutEntry* child, bool vertical, int* remaining, CWnd* wnd)
{
    LayoutSizeInfo s;
    Measure(&s, child, wnd);
    const int current = vertical ? child->Height() : child->Width();
    const int want = vertical ? s.naturalHeight : s.naturalWidth;
    const int extra = std::min(std::max(want - current, 0), std::max(*remaining, 0));
    if (vertical)
        child->bottom += extra;
    else
        child->right += extra;
    *remaining -= extra;
}

void CExtLayoutManager::PlaceChildren(ExtLayoutEntry* group, const RECT& inner, bool vertical)
{
    int position = vertical ? inner.top : inner.left;
    for (ExtLayoutEntry* child = group + 1; child; child = child->next) {
        if (child->kind == 0 || child->kind == ExtLayoutEntry::kGroupEnd)
            break;
        if (vertical) {
            // The size has to be read before top and bottom are overwritten. Across the axis a
            // child simply fills the inner rectangle.
            const int size = child->Height();
            child->left = inner.left;
            child->right = inner.right;
            child->top = position;
            child->bottom = position + size;
            position += size;
        } else {
            const int size = child->Width();
            child->top = inner.top;
            child->bottom = inner.bottom;
            child->left = position;
            child->right = position + size;
            position += size;
        }
    }
}

// Divides the group's rectangle in passes: minimums, growth, the rest, then positions. The group's
// own rectangle must be set beforehand. With 100 to share, a fixed child of 20 and a rest child
// without a minimum end up with 20 and 80.
void CExtLayoutManager::LayoutGroup(ExtLayoutEntry* row, CWnd* wnd)
{
    if (!row || !row->IsGroup())
        return;
    const bool vertical = row->IsVerticalGroup();
    // Margins never take more than half the rectangle on each side.
    const int mx = std::min(std::abs(int(LowHalf(row->value))), row->Width() / 2);
    const int my = std::min(std::abs(int(HighHalf(row->value))), row->Height() / 2);
    const RECT inner{row->left + mx, row->top + my, row->right - mx, row->bottom - my};
    int remaining = vertical ? inner.bottom - inner.top : inner.right - inner.left;

    auto children = [row](auto&& visit) {
        for (ExtLayoutEntry* child = row + 1; child; child = child->next) {
            if (child->kind == 0 || child->kind == ExtLayoutEntry::kGroupEnd)
                break;
            visit(child);
        }
    };

    // First pass: every child gets its minimum while space lasts.
    children([&](ExtLayoutEntry* child) {
        LayoutSizeInfo s;
        Measure(&s, child, wnd);
        // Only the length matters in this pass; the final position comes from PlaceChildren. When
        // space runs out, later children get less than their minimum, down to nothing.
        const int size = std::min(vertical ? s.minHeight : s.minWidth, remaining);
        if (vertical)
            child->bottom = child->top + size;
        else
            child->right = child->left + size;
        remaining -= size;
    });
    // Second pass: the others grow toward their natural size.
    ExtLayoutEntry* lastRest = nullptr;
    // Children grow in table order, so when space is short the earlier ones are served first.
    children([&](ExtLayoutEntry* child) {
        if (child->Behaviour() == ExtLayoutEntry::kRest)
            lastRest = child;
        else
            GrowEntry(child, vertical, &remaining, wnd);
    });
    // Only the last rest child takes what is left; earlier ones keep their minimum.
    if (lastRest) {
        const int extra = std::max(remaining, 0);
        if (vertical)
            lastRest->bottom += extra;
        else
            lastRest->right += extra;
        remaining -= extra;
    }
    PlaceChildren(row, inner, vertical);
    // Nested groups come last, because they divide the final rectangle that PlaceChildren has just
    // given them.
    children([&](ExtLayoutEntry* child) {
        if (child->IsGroup())
            LayoutGroup(child, wnd);
    });
}

void CExtLayoutManager::LayoutWindow(CWnd* wnd, int cx, int cy)
{
    ExtLayoutEntry* root = Root();
    if (!root || root->kind == 0)
        return;
    // The root starts at 0, 0, so the computed rectangles are in client coordinates, as
    // DeferWindowPos expects for child windows.
    root->left = root->top = 0;
    root->right = cx;
    root->bottom = cy;
    LayoutGroup(root, wnd);
    ApplyLayout(wnd);
}

void CExtLayoutManager::ApplyLayout(CWnd* wnd)
{
    if (m_rows.empty() || !wnd)
        return;
    int count = 0;
    for (const ExtLayoutEntry& row : m_rows) {
        if (row.kind == 0)
            break;
        if (row.id != 0)
            ++count;
    }
    // The moves are collected and carried out together, which reduces flicker. A table without ids
    // needs no batch.
    HDWP batch = count >= 1 ? ::BeginDeferWindowPos(count) : nullptr;
    for (ExtLayoutEntry& row : m_rows) {
        if (row.kind == 0)
            break;
        const RECT rect{row.left, row.top, row.right, row.bottom};
        if (row.id == 0) {
            // Such a row has no control to move, so only its area in the window is repainted.
            wnd->InvalidateRect(&rect, TRUE);
            continue;
        }
        CWnd* child = wnd->GetDlgItem(row.id);
        if (!child)
            continue;
        // DeferWindowPos may return a different handle, so its result replaces batch; null means
        // the batch is gone and must not be used again.
        if (batch)
            batch = ::DeferWindowPos(batch, child->m_hWnd, nullptr, rect.left, rect.top, rect.right - rect.left,
                                     rect.bottom - rect.top, SWP_NOZORDER);
        child->InvalidateRect(nullptr, TRUE);
    }
    if (batch)
        ::EndDeferWindowPos(batch);
}

// Moves a row between its two neighbours, as a splitter does. In a vertical group with dy = 10 the
// row before grows by 10, the row after shrinks by 10 and the row itself shifts, so the total
// stays the same. The first and last sibling can't be moved. Only rectangles change here; the
// controls follow when ApplyLayout runs.
void CExtLayoutManager::ResizeEntry(ExtLayoutEntry* row, int dx, int dy, CWnd* wnd)
{
    if (!row || !row->prev || !row->next)
        return;
    ExtLayoutEntry* before = row->prev;
    ExtLayoutEntry* after = row->next;
    ExtLayoutEntry* parent = ParentOf(row);
    if (parent && parent->IsVerticalGroup()) {
        before->bottom += dy;
        after->top += dy;
        dx = 0;
    } else {
        before->right += dx;
        after->left += dx;
        dy = 0;
    }
    row->left += dx;
    row->right += dx;
    row->top += dy;
    row->bottom += dy;
    // A neighbouring group has a new rectangle, so its children must be divided again.
    if (before->IsGroup())
        LayoutGroup(before, wnd);
    if (after->IsGroup())
        LayoutGroup(after, wnd);
}

void CExtLayoutManager::MeasureWindow(CWnd* wnd, LayoutSizeInfo* info)
{
    *info = LayoutSizeInfo{};
    ExtLayoutEntry* root = Root();
    if (!root || root->kind == 0)
        return;
    Measure(info, root, wnd);
    // For a window that isn't visible, the result stays the bare content size, without frame
    // parts.
    if (!wnd || !wnd->IsWindowVisible())
        return;
    const DWORD style = wnd->GetStyle();
    const DWORD exStyle = wnd->GetExStyle();
    int dx = 0;
    int dy = 0;
    // Child windows are given no caption or menu height here, while the border parts below apply
    // to them too.
    if (!(style & WS_CHILD)) {
        if (style & WS_CAPTION)
            dy += ::GetSystemMetrics(SM_CYCAPTION);
        if (auto* frame = dynamic_cast<CFrameWnd*>(wnd); frame && frame->GetMenu())
            dy += ::GetSystemMetrics(SM_CYMENU);
    }
    if (style & WS_THICKFRAME) {
        dx += 2 * ::GetSystemMetrics(SM_CXFRAME);
        dy += 2 * ::GetSystemMetrics(SM_CYFRAME);
    } else if (style & WS_BORDER) {
        dx += 2 * ::GetSystemMetrics(SM_CXBORDER);
        dy += 2 * ::GetSystemMetrics(SM_CYBORDER);
    }
    if (exStyle & WS_EX_CLIENTEDGE) {
        dx += 2 * ::GetSystemMetrics(SM_CXEDGE);
        dy += 2 * ::GetSystemMetrics(SM_CYEDGE);
    }
    // Only the minimum is widened by the frame; the natural and maximum sizes still describe the
    // content.
    info->minWidth += dx;
    info->minHeight += dy;
}

void CExtLayoutManager::GetMinMaxInfo(CWnd* wnd, MINMAXINFO* info)
{
    if (!info)
        return;
    LayoutSizeInfo s;
    MeasureWindow(wnd, &s);
    // Tracking sizes refer to the whole window, which is why the minimum from MeasureWindow
    // includes the frame.
    info->ptMinTrackSize.x = s.minWidth;
    info->ptMinTrackSize.y = s.minHeight;
    info->ptMaxTrackSize.x = std::min(s.maxWidth, kMaxExtent);
    info->ptMaxTrackSize.y = std::min(s.maxHeight, kMaxExtent);
}
