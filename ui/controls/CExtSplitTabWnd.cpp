/*
 * Lets tabs be dragged within a pane, between panes and to a page's edge, where the pane is split.
 * CExtTabDrag watches a pane's tab strip, reorders tabs itself and reports moves, drops and
 * cancels to the listener, which is the CExtSplitTabWnd. That window finds the target pane and its
 * drop zone, shows the zone with an inverted frame, and on a drop moves the page or builds a new
 * split. It owns panes and splits through m_panes and m_splits. One that a drag has emptied is
 * deleted later by a posted message, because the drag code is still running inside it.
 */
#include "ui/controls/CExtSplitTabWnd.h"

#include "platform/gdi/CGdiObject.h"
#include "platform/win/WinDC.h"

#include <algorithm>

// ---- CExtTabDrag -------------------------------------------------------------

LRESULT CExtTabDrag::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The strip's messages are looked at here first and then all passed on to the base class, so
    // normal tab behaviour goes on during a drag.
    CExtTabWnd& strip = m_pane->GetSafeTabWindow();
    const POINT client{SHORT(LOWORD(DWORD_PTR(lParam))), SHORT(HIWORD(DWORD_PTR(lParam)))};
    auto screenPoint = [&] {
        POINT screen = client;
        strip.ClientToScreen(&screen);
        return screen;
    };
    CExtTabDragListener* listener = m_pane->m_listener;
    int& dragIndex = m_pane->m_dragIndex;
    switch (message) {
    case WM_LBUTTONDOWN: {
        const int hit = strip.ItemHitTest(client);
        // A press beside the tabs stores a negative index, which keeps the move, release and Esc
        // branches idle.
        dragIndex = hit;
        if (hit >= 0 && listener)
            listener->OnTabDragStart(m_pane, hit, screenPoint());
        break;
    }
    case WM_MOUSEMOVE:
        if (dragIndex >= 0) {
            const int hit = strip.ItemHitTest(client);
            if (hit >= 0) {
                // Over another tab the pages are swapped about at once, and dragIndex follows the
                // dragged page to its new index. Only points off the tabs go to the listener.
                if (hit != dragIndex) {
                    ReorderTab(dragIndex, hit);
                    dragIndex = hit;
                }
            } else if (listener) {
                listener->OnTabDragMove(m_pane, dragIndex, screenPoint());
            }
        }
        break;
    case WM_LBUTTONUP:
        if (dragIndex >= 0) {
            const int index = dragIndex;
            // Cleared before the listener runs: a drop can move the page or empty this pane, after
            // which the old index would no longer name the dragged tab.
            dragIndex = -1;
            if (listener) {
                // A release over a tab is reported as a cancel, since any reordering was already
                // done during the move.
                if (strip.ItemHitTest(client) < 0)
                    listener->OnTabDragDrop(m_pane, index, screenPoint());
                else
                    listener->OnTabDragCancel(m_pane, index);
            }
        }
        break;
    case WM_CHAR:
        if (wParam == 27 && dragIndex >= 0) {
            const int index = dragIndex;
            dragIndex = -1;
            if (listener)
                listener->OnTabDragCancel(m_pane, index);
        }
        break;
    default:
        break;
    }
    return CExtSubclassWnd::WindowProc(message, wParam, lParam);
}

// The target index counts in the final order: with pages A, B, C, moving 0 to 2 leaves B, C after
// the removal, and inserting at 2 gives B, C, A. m_titles goes through the same two steps because
// it must match the pages index by index.
void CExtTabDrag::ReorderTab(int from, int to)
{
    const int count = m_pane->PageGetCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    CWnd* page = m_pane->PageGet(from);
    const CString title = m_pane->GetPageTitle(from);
    m_pane->PageRemove(from);
    m_pane->m_titles.erase(m_pane->m_titles.begin() + from);
    // Inserting renumbers every page to 257 + its index.
    m_pane->PageInsert(page, title, to, true);
    m_pane->m_titles.insert(m_pane->m_titles.begin() + to, title);
    m_pane->PageSelectionSet(to);
}

// ---- CExtTabPane -------------------------------------------------------------

CExtTabPane::CExtTabPane() = default;

CExtTabPane::~CExtTabPane()
{
    // Unhooks the strip while the hook object and the strip are both still there.
    m_drag.Attach(nullptr);
}

BOOL CExtTabPane::Create(CWnd* parent, CExtTabDragListener* listener)
{
    m_listener = listener;
    if (!CExtTabPageContainerWnd::Create(parent, RECT{0, 0, 0, 0}, UINT(-1), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS))
        return FALSE;
    // The hook needs the strip's window, so it is attached only after the container has been
    // created.
    m_drag.Attach(&GetSafeTabWindow());
    SetTabOrientation(0);
    // Tabs keep the width of their titles and scroll when they overflow.
    TabStripStyleModify(0, CExtTabWnd::STYLE_SCROLL_TABS);
    return TRUE;
}

BOOL CExtTabPane::AddPage(CWnd* page, const CString& title, bool select)
{
    // Position -1 appends, which is why the title can simply go to the end of m_titles. A failed
    // insert adds no title, so the two lists stay the same length.
    if (!PageInsert(page, title, -1, select))
        return FALSE;
    m_titles.push_back(title);
    return TRUE;
}

int CExtTabPane::SetTabOrientation(int orientation)
{
    // The whole orientation field is cleared before the new value goes in, and the return value is
    // the earlier orientation. Only the low two bits of the argument count.
    const DWORD previous = TabStripStyleModify(CExtTabWnd::STYLE_ORIENTATION_MASK, DWORD(orientation) & 3);
    return int(previous & CExtTabWnd::STYLE_ORIENTATION_MASK);
}

void CExtTabPane::RemovePage(int index, int count, bool destroy)
{
    // The index stays the same because later pages move down into the gap. Of five pages, index 1
    // with count 2 removes the second and third. The loop ends early when the pages run out.
    for (int k = 0; k < count && index >= 0 && index < PageGetCount(); ++k) {
        if (CWnd* page = GetPageWindow(index)) {
            // Hidden first, because a page that is not destroyed lives on and would otherwise stay
            // visible after leaving the pane.
            page->ShowWindow(SW_HIDE);
            if (destroy)
                page->DestroyWindow();
        }
        PageRemove(index);
        m_titles.erase(m_titles.begin() + index);
    }
    const int left = PageGetCount();
    // Selects the page to the left of the removed ones, or the new first page when they began at
    // 0. Removing index 2 of four pages selects 1.
    if (left > 0)
        PageSelectionSet(index > 0 ? std::min(index - 1, left - 1) : 0);
}

// Null for an index without a page and for a page whose window is already destroyed, so callers
// need just one test.
CWnd* CExtTabPane::GetPageWindow(int index) const
{
    CWnd* page = PageGet(index);
    return page && ::IsWindow(page->m_hWnd) ? page : nullptr;
}

CString CExtTabPane::GetPageTitle(int index) const
{
    return index >= 0 && index < int(m_titles.size()) ? m_titles[std::size_t(index)] : CString();
}

// Answers 0 for no target, 1 for the tab strip, and 2, 3, 4 or 5 when the top, bottom, left or
// right edge of the selected page is nearest. In a page of 200 x 100, a point 30 from the left and
// 40 from the top has distances 40, 60, 30 and 170, so the zone is 4.
int CExtTabPane::GetDropZone(POINT screen)
{
    RECT strip;
    GetSafeTabWindow().GetWindowRect(&strip);
    if (::PtInRect(&strip, screen))
        return 1;
    CWnd* page = GetPageWindow(PageSelectionGet());
    if (!page)
        return 0;
    RECT rect;
    page->GetWindowRect(&rect);
    if (!::PtInRect(&rect, screen))
        return 0;
    // The nearest edge decides; ties go to the edge tested first.
    int zone = 2;
    int best = screen.y - rect.top;
    if (rect.bottom - screen.y <= best) {
        zone = 3;
        best = rect.bottom - screen.y;
    }
    if (screen.x - rect.left < best) {
        zone = 4;
        best = screen.x - rect.left;
    }
    if (rect.right - screen.x < best)
        zone = 5;
    return zone;
}

LRESULT CExtTabPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        // WM_DESTROY reaches a parent before its children are destroyed, so the strip still exists
        // here and can give up the capture and its hook.
        if (CWnd::GetCapture() == &GetSafeTabWindow())
            CWnd::ReleaseCapture();
        m_drag.Attach(nullptr);
    }
    return CExtTabPageContainerWnd::WindowProc(message, wParam, lParam);
}

// ---- CExtDropZoneTracker ---------------------------------------------------

void CExtDropZoneTracker::DrawFrame(CWnd* wnd, const RECT& rect)
{
    if (!wnd || !::IsWindow(wnd->m_hWnd))
        return;
    // Client coordinates to the whole window's.
    RECT window;
    wnd->GetWindowRect(&window);
    POINT origin{0, 0};
    wnd->ClientToScreen(&origin);
    RECT r = rect;
    ::OffsetRect(&r, origin.x - window.left, origin.y - window.top);
    CWindowDC dc(wnd);
    CBrush* old = dc.SelectObject(CDC::GetHalftoneBrush());
    constexpr int kFrame = 4;
    auto bar = [&dc](int l, int t, int rr, int b) { dc.PatBlt(l, t, rr - l, b - t, PATINVERT); };
    // Too thin for four separate bars, so the whole rectangle is inverted once.
    if (r.right - r.left <= kFrame || r.bottom - r.top <= kFrame) {
        bar(r.left, r.top, r.right, r.bottom);
    } else {
        // The bars are laid like a pinwheel, each corner belonging to one bar only. A corner
        // covered twice would be inverted back and show as a hole.
        bar(r.left, r.top, r.right - kFrame, r.top + kFrame);
        bar(r.left + kFrame, r.bottom - kFrame, r.right, r.bottom);
        bar(r.left, r.top + kFrame, r.left + kFrame, r.bottom);
        bar(r.right - kFrame, r.top, r.right, r.bottom - kFrame);
    }
    dc.SelectObject(old);
}

void CExtDropZoneTracker::MoveTo(CWnd* wnd, const RECT& rect, int zone)
{
    // The same place again changes nothing, which avoids flicker on small mouse moves.
    if (wnd == m_wnd && ::EqualRect(&rect, &m_rect))
        return;
    // Erase works from the stored window and rectangle, so it has to run before they are
    // overwritten.
    Erase();
    m_wnd = wnd;
    m_rect = rect;
    m_zone = zone;
    DrawFrame(m_wnd, m_rect);
}

void CExtDropZoneTracker::Erase()
{
    if (!m_wnd)
        return;
    DrawFrame(m_wnd, m_rect);
    // A null window means that no frame is showing. It stops a second Erase from drawing the frame
    // again, and lets MoveTo draw at the same place later.
    m_wnd = nullptr;
}

// ---- CExtSplitTabWnd ---------------------------------------------------------

BEGIN_MESSAGE_MAP(CExtSplitTabWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_MESSAGE(CExtSplitTabWnd::WM_DELETE_SPLIT, OnDeleteSplit)
END_MESSAGE_MAP()

CExtSplitTabWnd::~CExtSplitTabWnd()
{
    // The tracker holds a plain pointer to a page window, so it goes before the panes.
    m_tracker.reset();
    m_panes.clear();
    m_splits.clear();
}

BOOL CExtSplitTabWnd::Create(CWnd* parent)
{
    return CreateEx(0, nullptr, u"CExtSplitTabWnd", WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, parent, UINT(-1));
}

int CExtSplitTabWnd::OnCreate(LPCREATESTRUCT /*cs*/)
{
    // Returning -1 makes window creation fail, so a window that was created starts with one pane
    // for AddView to use.
    return CreatePane() ? 0 : -1;
}

void CExtSplitTabWnd::OnSize(UINT /*type*/, int cx, int cy)
{
    if (cx < 1 || cy < 1)
        return;
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        // Only the first visible child is sized to the client area; panes inside a split are left
        // to that split. A split hidden by MoveTab while it waits for deletion is passed over.
        if (child->IsWindowVisible()) {
            child->MoveWindow(0, 0, cx, cy);
            break;
        }
    }
}

BOOL CExtSplitTabWnd::AddView(CWnd* wnd, const CString& title)
{
    if (m_panes.empty())
        return FALSE;
    return m_panes.front()->AddPage(wnd, title, false);
}

CExtTabPane* CExtSplitTabWnd::CreatePane()
{
    auto pane = std::make_unique<CExtTabPane>();
    if (!pane->Create(this, this))
        return nullptr;
    // The pane joins the list only once its window exists. The list holds pointers, so the
    // returned address stays valid when the vector grows.
    m_panes.push_back(std::move(pane));
    return m_panes.back().get();
}

// Runs from the message queue, when the drag that emptied the pane has returned. The split's
// window is destroyed while its object still exists; the pane pointer is only compared, not
// followed.
LRESULT CExtSplitTabWnd::OnDeleteSplit(WPARAM wParam, LPARAM lParam)
{
    auto* split = reinterpret_cast<CExtSplitWnd*>(wParam);
    auto* pane = reinterpret_cast<CExtTabPane*>(lParam);
    if (split && ::IsWindow(split->m_hWnd))
        split->DestroyWindow();
    std::erase_if(m_panes, [pane](const auto& p) { return p.get() == pane; });
    std::erase_if(m_splits, [split](const auto& s) { return s.get() == split; });
    return 0;
}

CExtTabPane* CExtSplitTabWnd::PaneAt(POINT screen) const
{
    for (const auto& pane : m_panes) {
        if (!::IsWindow(pane->m_hWnd))
            continue;
        RECT rect;
        pane->GetClientRect(&rect);
        pane->ClientToScreen(&rect);
        if (::PtInRect(&rect, screen))
            return pane.get();
    }
    return nullptr;
}

void CExtSplitTabWnd::OnTabDragStart(CExtTabPane*, int, POINT)
{
    m_tracker = std::make_unique<CExtDropZoneTracker>();
}

void CExtSplitTabWnd::OnTabDragMove(CExtTabPane* pane, int /*index*/, POINT screen)
{
    if (!m_tracker)
        return;
    CExtTabPane* target = PaneAt(screen);
    const int zone = target ? target->GetDropZone(screen) : 0;
    // A pane's only page cannot be dropped on its own pane, as splitting would leave an empty
    // half. A pane's own strip is no target either, because the tab is already there.
    if (target && zone != 0 && !(target == pane && pane->PageGetCount() == 1)) {
        CWnd* page = target->GetPageWindow(target->PageSelectionGet());
        if (page && (zone != 1 || target != pane)) {
            RECT rect;
            page->GetClientRect(&rect);
            // The frame covers the half the new pane would take. Client rectangles start at 0, 0,
            // so for a page of 300 x 200, zone 3 gives (0, 100, 300, 200). Zone 1 on another pane
            // keeps the whole page.
            switch (zone) {
            case 2: rect.bottom = rect.bottom / 2; break;
            case 3: rect.top = rect.bottom / 2; break;
            case 4: rect.right = rect.right / 2; break;
            case 5: rect.left = rect.right / 2; break;
            default: break;
            }
            m_tracker->MoveTo(page, rect, zone);
            return;
        }
    }
    m_tracker->Erase();
}

void CExtSplitTabWnd::OnTabDragDrop(CExtTabPane* pane, int index, POINT screen)
{
    m_tracker.reset();
    CExtTabPane* target = PaneAt(screen);
    // The zone is worked out afresh from the release point, and the conditions below refuse the
    // same drops that OnTabDragMove shows no frame for.
    const int zone = target ? target->GetDropZone(screen) : 0;
    if (!target || zone == 0)
        return;
    if (target == pane) {
        if (zone == 1 || pane->PageGetCount() == 1)
            return;
        // Zones 2 to 5 become sides 0 to 3: top, bottom, left, right.
        SplitPane(target, zone - 2, pane, index);
    } else if (zone == 1) {
        MoveTab(target, pane, index);
    } else {
        SplitPane(target, zone - 2, pane, index);
    }
}

void CExtSplitTabWnd::OnTabDragCancel(CExtTabPane*, int)
{
    m_tracker.reset();
}

void CExtSplitTabWnd::MoveTab(CExtTabPane* target, CExtTabPane* source, int index)
{
    // Page and title are fetched first, because RemovePage drops both from the source's lists. The
    // page window itself is kept, as destroy is false.
    CWnd* page = source->GetPageWindow(index);
    const CString title = source->GetPageTitle(index);
    source->RemovePage(index, 1, false);
    if (page)
        target->AddPage(page, title, true);
    if (source->PageGetCount() != 0)
        return;
    // An emptied pane goes only if it sits in a split. The sole pane, a direct child of this
    // window, stays and can take pages again.
    if (auto* split = dynamic_cast<CExtSplitWnd*>(source->GetParent())) {
        split->RemoveChild(source);
        split->ShowWindow(SW_HIDE);
        // The source's hook is still on the call stack: delete later.
        PostMessage(WM_DELETE_SPLIT, reinterpret_cast<WPARAM>(split), reinterpret_cast<LPARAM>(source));
    }
}

// Puts a new pane with the dragged page beside target. The caller must not pass a source that is
// also target and has just one page, because MoveTab would empty the very pane being split.
void CExtSplitTabWnd::SplitPane(CExtTabPane* target, int side, CExtTabPane* source, int index)
{
    CExtTabPane* pane = CreatePane();
    if (!pane)
        return;
    MoveTab(pane, source, index);
    // Read after MoveTab, since that call can take the source out of its split and so change the
    // windows around target.
    CWnd* parent = target->GetParent();
    RECT rect;
    target->GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    // Top and left put the new pane first, and sides 2 and 3 set the style's low bit. A drop in
    // zone 4 is side 2, so the new pane is first with the bit set; zone 3 is side 1, second with
    // the bit clear.
    const bool newFirst = side == 0 || side == 2;
    const DWORD style = WS_CHILD | WS_VISIBLE | (side >= 2 ? 1u : 0u);
    auto split = std::make_unique<CExtSplitWnd>();
    if (!split->Create(style, parent, newFirst ? pane : target, newFirst ? target : pane, rect, this, 4, UINT(-1)))
        return;
    // If target already sat in a split, the new split takes its place there, which is how splits
    // nest.
    if (auto* outer = dynamic_cast<CExtSplitWnd*>(parent))
        outer->ReplaceChild(target, split.get());
    m_splits.push_back(std::move(split));
}
