/*
 * Docks, floats, auto-hides, resizes and stores the control bars of a frame window. Bars share a
 * list per frame: Create enters a bar, the destructor takes it out, and the docking methods merely
 * change a bar's side, circle, order and split partner before asking the frame to lay out again.
 * The first bar in the list then answers WM_SIZEPARENT by placing all of them through Layout. For
 * storage, Capture and WriteBarState turn the list into bytes, and ReadBarState checks such bytes
 * in full before Apply changes any bar.
 */
#include "platform/kit/CExtControlBar.h"

#include "platform/kit/CExtPaintManager.h"
#include "platform/mfc/CException.h"
#include "platform/win/CFrameWnd.h"
#include "platform/win/CWinApp.h"
#include "platform/mfc/CStringQt.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinHost.h"
#include "platform/win/WinUser.h"

#include <QPushButton>

#include <algorithm>
#include <map>

namespace {

// The stored state begins with these four bytes; ReadBarState refuses data that starts otherwise
// or carries another version.
constexpr BYTE kMagic[4] = {'T', 'Q', 'B', 'S'};
constexpr WORD kVersion = 1;
// Largest coordinate or size accepted from stored data, in either direction from 0.
constexpr LONG kMaxExtent = 16384;
// Four bytes of magic, two of version and two of bar count.
constexpr std::size_t kHeaderSize = 8;
// One byte telling whether a placement is present, four for its show state and four coordinates of
// four bytes: 21 in all.
constexpr std::size_t kPlacementSize = 1 + 4 + 16;

// The bars of each frame, in docking order (interface thread).
std::map<HWND, std::vector<CExtControlBar*>>& Bars()
{
    // Create appends to a list and Layout sorts a copy, so the list itself stays in order of
    // creation. Indexing with an unknown frame handle adds an empty list.
    static std::map<HWND, std::vector<CExtControlBar*>> bars;
    return bars;
}

// Rises with each bar created, docked or restored. Within a circle the lower number is laid out
// first, so the bar docked last lies innermost on its side.
int g_nextOrder = 0;

void Put16(std::vector<BYTE>& out, WORD v)
{
    out.push_back(BYTE(v));
    out.push_back(BYTE(v >> 8));
}

// Writes the low byte first whatever the machine's byte order. Going through the unsigned type
// makes the shifts well defined for negative values: -2 becomes FE FF FF FF.
void Put32(std::vector<BYTE>& out, std::int32_t v)
{
    const auto u = std::uint32_t(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(BYTE(u >> (8 * i)));
}

std::uint32_t Get32(const BYTE* p)
{
    // Each byte is widened before it is shifted; as a plain int, a top byte of 128 or more would
    // run into the sign bit.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

WORD Get16(const BYTE* p)
{
    return WORD(p[0] | (p[1] << 8));
}

bool InRange(std::int32_t v)
{
    return v >= -kMaxExtent && v <= kMaxExtent;
}

// Indexed by side number, 0 to 4; SideOf is the way back.
constexpr UINT kDockBarOfSide[5] = {AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_RIGHT,
                                     AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_FLOAT};

int SideOf(UINT dockBar)
{
    switch (dockBar) {
    case AFX_IDW_DOCKBAR_LEFT: return 0;
    case AFX_IDW_DOCKBAR_TOP: return 1;
    case AFX_IDW_DOCKBAR_RIGHT: return 2;
    case AFX_IDW_DOCKBAR_BOTTOM: return 3;
    // An id that is none of the four edges counts as floating.
    default: return 4;
    }
}

}  // namespace

// Each record comes to 44 bytes, which EXT_BAR_RECORD_SIZE has to match because ReadBarState steps
// by that constant. With the 8-byte header and the 21-byte placement block, two bars take 8 + 88 +
// 21 = 117 bytes. A field added here needs the same change in the reader, and a new version number
// if old data should be told apart.
std::vector<BYTE> WriteBarState(const std::vector<ExtBarRecord>& bars, const WINDOWPLACEMENT* placement)
{
    std::vector<BYTE> out(std::begin(kMagic), std::end(kMagic));
    Put16(out, kVersion);
    // Count and loop obey the same limit, so the count agrees with the records that follow even
    // when bars are cut off.
    Put16(out, WORD(std::min(bars.size(), EXT_BAR_STATE_MAX_BARS)));
    for (std::size_t i = 0; i < bars.size() && i < EXT_BAR_STATE_MAX_BARS; ++i) {
        const ExtBarRecord& bar = bars[i];
        Put16(out, WORD(bar.id));                                                   // id
        out.push_back(BYTE(bar.side));                                              // side
        out.push_back(BYTE(bar.circle));                                            // circle
        // Bit 0 is visible and bit 1 is auto-hidden, so a shown bar in auto-hide mode stores 3.
        out.push_back(BYTE((bar.visible ? 1 : 0) | (bar.autoHidden ? 2 : 0)));      // flags
        out.push_back(0);                                                           // reserved
        Put16(out, WORD(bar.splitWith));                                            // split partner
        Put32(out, bar.dockedH.cx);                                                 // docked at top/bottom
        Put32(out, bar.dockedH.cy);
        Put32(out, bar.dockedV.cx);                                                 // docked left/right
        Put32(out, bar.dockedV.cy);
        Put32(out, bar.floating.left);                                              // floating rectangle
        Put32(out, bar.floating.top);
        Put32(out, bar.floating.right);
        Put32(out, bar.floating.bottom);
        Put32(out, 0);                                                              // reserved
    }
    out.push_back(placement ? 1 : 0);  // placement present
    // The block is written even without a placement, filled with default values, so the total size
    // depends on the bar count alone.
    const WINDOWPLACEMENT none;
    const WINDOWPLACEMENT& p = placement ? *placement : none;
    Put32(out, std::int32_t(p.showCmd));
    Put32(out, p.rcNormalPosition.left);
    Put32(out, p.rcNormalPosition.top);
    Put32(out, p.rcNormalPosition.right);
    Put32(out, p.rcNormalPosition.bottom);
    return out;
}

// All or nothing: the outputs are assigned after the last check, so a false result leaves them as
// they were. Either output may be null.
bool ReadBarState(const BYTE* data, std::size_t size, std::vector<ExtBarRecord>* bars,
                  std::optional<WINDOWPLACEMENT>* placement)
{
    // The size is tested before the magic and version are read, so data shorter than a header is
    // never looked into.
    if (!data || size < kHeaderSize || !std::equal(std::begin(kMagic), std::end(kMagic), data) || Get16(data + 4) != kVersion)
        return false;
    const std::size_t count = Get16(data + 6);
    // The size must match the count exactly. This one check keeps all the pointer steps below
    // inside the data, so no later read needs its own.
    if (count > EXT_BAR_STATE_MAX_BARS || size != kHeaderSize + count * EXT_BAR_RECORD_SIZE + kPlacementSize)
        return false;
    std::vector<ExtBarRecord> read;
    const BYTE* p = data + kHeaderSize;
    for (std::size_t i = 0; i < count; ++i, p += EXT_BAR_RECORD_SIZE) {
        ExtBarRecord bar;
        bar.id = Get16(p);
        bar.side = p[2];
        bar.circle = p[3];
        bar.visible = p[4] & 1;
        bar.autoHidden = p[4] & 2;
        bar.splitWith = Get16(p + 6);
        std::int32_t v[8];
        // The eight values follow the first 8 bytes of the record: width and height docked at top
        // or bottom, the same docked left or right, then the floating rectangle.
        for (int k = 0; k < 8; ++k)
            v[k] = std::int32_t(Get32(p + 8 + 4 * k));
        // One bad record rejects the whole state: an unknown side, an undefined flag bit, a number
        // out of range or a negative docked size. Floating coordinates may be negative, since a
        // screen can lie left of or above the primary one.
        if (bar.side > 4 || (p[4] & ~3) || std::any_of(std::begin(v), std::end(v), [](std::int32_t x) { return !InRange(x); })
            || v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0)
            return false;
        bar.dockedH = SIZE{v[0], v[1]};
        bar.dockedV = SIZE{v[2], v[3]};
        bar.floating = RECT{v[4], v[5], v[6], v[7]};
        read.push_back(bar);
    }
    std::optional<WINDOWPLACEMENT> place;
    // The loop has left p at the placement block; its first byte must be 0 or 1.
    if (p[0] > 1)
        return false;
    if (p[0] == 1) {
        WINDOWPLACEMENT w;
        w.showCmd = Get32(p + 1);
        std::int32_t r[4];
        for (int k = 0; k < 4; ++k)
            r[k] = std::int32_t(Get32(p + 5 + 4 * k));
        if (w.showCmd > 11 || std::any_of(std::begin(r), std::end(r), [](std::int32_t x) { return !InRange(x); }))
            return false;
        w.rcNormalPosition = RECT{r[0], r[1], r[2], r[3]};
        place = w;
    }
    if (bars)
        *bars = std::move(read);
    if (placement)
        *placement = place;
    return true;
}

CExtControlBar::CExtControlBar() = default;

// Searches the lists of all frames, so it needs neither m_pFrame nor its handle at this point. An
// entry left behind would give Layout and FindBar a dangling pointer.
CExtControlBar::~CExtControlBar()
{
    for (auto& [frame, list] : Bars())
        std::erase(list, this);
}

BOOL CExtControlBar::Create(LPCTSTR caption, CWnd* parent, UINT id, DWORD style)
{
    // With a parent that is not a CFrameWnd the bar is still created, but it enters no list, so
    // Layout and FindBar do not know it.
    m_pFrame = dynamic_cast<CFrameWnd*>(parent);
    if (!CreateEx(0, nullptr, caption, style | 0x40000000 /* WS_CHILD */, RECT{0, 0, 100, 100}, parent, id))
        return FALSE;
    // Entered only once the window exists, because users of the list ask each bar for its control
    // id and visibility.
    if (m_pFrame)
        Bars()[m_pFrame->m_hWnd].push_back(this);
    m_order = g_nextOrder++;
    return TRUE;
}

// Needs no preparation of the frame, as Create has already listed the bar; the result just tells
// whether a frame was given.
BOOL CExtControlBar::FrameEnableDocking(CFrameWnd* frame, DWORD, bool)
{
    return frame != nullptr;
}

BOOL CExtControlBar::FrameInjectAutoHideAreas(CFrameWnd* frame)
{
    return frame != nullptr;
}

// Docking starts afresh: it ends a split and auto-hide, and the new order number puts the bar
// after those already in its circle. Circle 0 is raised to 1. Pass recalc as false to dock several
// bars and lay out once at the end.
BOOL CExtControlBar::DockControlBar(UINT side, UINT circle, CFrameWnd* frame, bool recalc)
{
    if (!frame)
        frame = m_pFrame;
    m_side = SideOf(side);
    m_circle = int(std::max<UINT>(circle, 1));
    m_splitWith = 0;
    m_autoHidden = false;
    m_order = g_nextOrder++;
    // Has to precede the new layout, which positions the bar in the frame's coordinates and so
    // needs it to be the frame's child again.
    PlaceFloating();
    if (recalc && frame)
        frame->RecalcLayout();
    return TRUE;
}

// Puts the bar into the same slot as another one. The partner is remembered by control id, not by
// pointer, and Layout resolves the id each time, so a partner that has gone does no harm.
BOOL CExtControlBar::DockControlBarLTRB(CExtControlBar* against, bool recalc)
{
    if (!against || against == this)
        return FALSE;
    m_side = against->m_side;
    m_circle = against->m_circle;
    m_splitWith = UINT(against->GetDlgCtrlID());
    m_order = g_nextOrder++;
    if (recalc && m_pFrame)
        m_pFrame->RecalcLayout();
    return TRUE;
}

BOOL CExtControlBar::FloatControlBar(POINT screen)
{
    m_side = 4;
    // The floating window takes the size meant for left or right docking: at (300, 200) with 220 x
    // 400 it covers 300 to 520 across and 200 to 600 down.
    m_floating = RECT{screen.x, screen.y, screen.x + m_sizeDockedV.cx, screen.y + m_sizeDockedV.cy};
    PlaceFloating();
    if (m_pFrame)
        m_pFrame->RecalcLayout();
    return TRUE;
}

// A floating bar is a small window of its own at its floating rectangle; a
// docked one is a child of its frame again.
void CExtControlBar::PlaceFloating()
{
    if (m_side == 4) {
        if (GetParent())
            SetParent(nullptr);
        MoveWindow(m_floating);
    } else if (m_pFrame && GetParent() != m_pFrame) {
        // The parent is changed only if it differs, so docking a bar that is already docked does
        // not reparent it.
        SetParent(m_pFrame);
    }
}

BOOL CExtControlBar::AutoHideModeSet(bool autoHide)
{
    const bool was = m_autoHidden;
    m_autoHidden = autoHide;
    m_slidOut = false;
    // Layout hides the widget of an auto-hidden bar, so pinning must show it again. The visibility
    // test keeps a bar closed that was switched off in the meantime.
    if (was && !autoHide) {
        if (WinHost* host = WinHost::FromWnd(this); host && host->Widget() && IsWindowVisible())
            host->Widget()->show();
    }
    if (m_pFrame)
        m_pFrame->RecalcLayout();
    return TRUE;
}

// Creates the tab on first use and reuses it afterwards; null when the frame has no widget to
// carry it.
QPushButton* CExtControlBar::AutoHideTab()
{
    WinHost* frameHost = WinHost::FromWnd(m_pFrame);
    if (!frameHost || !frameHost->Widget())
        return nullptr;
    if (!m_tab) {
        auto* tab = new QPushButton(frameHost->Widget());
        tab->setFocusPolicy(Qt::NoFocus);
        // The tab is a child of the frame's widget and not owned by the bar. Capturing the handle
        // and looking the bar up on each click avoids keeping a pointer that could outlive the
        // bar.
        const HWND self = m_hWnd;
        QObject::connect(tab, &QPushButton::clicked, tab, [self] {
            if (auto* bar = dynamic_cast<CExtControlBar*>(CWnd::FromHandle(self)))
                bar->AutoHideSlideOut();
        });
        m_tab = tab;
    }
    return m_tab;
}

QPushButton* CExtControlBar::AutoHideTabWidget() const
{
    return m_tab;
}

// Lays the bar over the client area without a new layout, so the other bars and the view keep
// their places. FALSE unless the bar is in auto-hide mode and both it and its frame are there.
BOOL CExtControlBar::AutoHideSlideOut()
{
    WinHost* host = WinHost::FromWnd(this);
    if (!m_autoHidden || !m_pFrame || !host || !host->Widget())
        return FALSE;
    // Out over the frame's client area, next to the tab strip.
    RECT client;
    m_pFrame->GetClientRect(&client);
    const bool vertical = m_side == 0 || m_side == 2;
    const int extent = vertical ? m_sizeDockedV.cx : m_sizeDockedH.cy;
    RECT out = client;
    switch (m_side) {
    // Each case steps past the tab strip first and then measures the bar's thickness inwards; the
    // other two edges keep the full client length.
    case 0: out.left += kAutoHideTab; out.right = out.left + extent; break;
    case 1: out.top += kAutoHideTab; out.bottom = out.top + extent; break;
    case 2: out.right -= kAutoHideTab; out.left = out.right - extent; break;
    default: out.bottom -= kAutoHideTab; out.top = out.bottom - extent; break;
    }
    // Tells Layout to leave the widget showing; without it the next layout would hide the bar
    // again.
    m_slidOut = true;
    MoveWindow(out);
    host->Widget()->show();
    // Raised so that it covers its sibling widgets, whose area it overlaps.
    host->Widget()->raise();
    return TRUE;
}

// Returns the first bar with that control id, or null if the frame is null or has no such bar.
CExtControlBar* CExtControlBar::FindBar(CFrameWnd* frame, UINT id)
{
    if (!frame)
        return nullptr;
    for (CExtControlBar* bar : Bars()[frame->m_hWnd]) {
        if (UINT(bar->GetDlgCtrlID()) == id)
            return bar;
    }
    return nullptr;
}

void CExtControlBar::ShowControlBar(CFrameWnd* frame, UINT id, bool show)
{
    if (CExtControlBar* bar = FindBar(frame, id)) {
        // SW_SHOWNA shows the bar without activating it, so the focus stays where it is. The
        // layout that follows hands its space over or back.
        bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
        frame->RecalcLayout();
    }
}

// Lays out every docked bar of the frame at once: circle by circle, each
// bar (or half-split group) takes its thickness from its side of what is
// still free; the frame gets the rest.
void CExtControlBar::Layout(CFrameWnd* frame, RECT* free)
{
    // Sorting works on a copy: the shared list must keep its order, since its first entry decides
    // which bar runs the layout.
    std::vector<CExtControlBar*> bars = Bars()[frame->m_hWnd];
    std::stable_sort(bars.begin(), bars.end(), [](const CExtControlBar* a, const CExtControlBar* b) {
        // A lower circle is served first and so lies further out; within a circle the docking
        // order decides.
        return a->m_circle != b->m_circle ? a->m_circle < b->m_circle : a->m_order < b->m_order;
    });
    // Edge auto-hide: hidden bars leave their slot for a tab on their side;
    // the tab slides the bar out over the frame, and docking back pins it.
    for (int side = 0; side < 4; ++side) {
        std::vector<CExtControlBar*> hidden;
        for (CExtControlBar* bar : bars) {
            // A bar that has been closed gets no tab, even while its auto-hide mode is on.
            if (bar->m_autoHidden && bar->m_side == side && bar->IsWindowVisible())
                hidden.push_back(bar);
        }
        int offset = 0;
        // Cut from the free rectangle before that shrinks below, so the tabs lie exactly in the
        // band the docked bars then lose.
        RECT strip = *free;
        switch (side) {
        case 0: strip.right = free->left + (hidden.empty() ? 0 : kAutoHideTab); break;
        case 1: strip.bottom = free->top + (hidden.empty() ? 0 : kAutoHideTab); break;
        case 2: strip.left = free->right - (hidden.empty() ? 0 : kAutoHideTab); break;
        default: strip.top = free->bottom - (hidden.empty() ? 0 : kAutoHideTab); break;
        }
        for (CExtControlBar* bar : hidden) {
            if (WinHost* host = WinHost::FromWnd(bar); host && host->Widget() && !bar->m_slidOut)
                host->Widget()->hide();
            QPushButton* tab = bar->AutoHideTab();
            if (!tab)
                continue;
            CString caption;
            bar->GetWindowText(caption);
            tab->setText(ToQString(caption));
            const bool vertical = side == 0 || side == 2;
            // Tabs are 80 long on the left and right and 100 at the top and bottom, with 2 between
            // them: the second tab on the left starts 82 below the top of the strip.
            const int length = vertical ? 80 : 100;
            if (vertical)
                tab->setGeometry(strip.left, strip.top + offset, kAutoHideTab, length);
            else
                tab->setGeometry(strip.left + offset, strip.top, length, kAutoHideTab);
            tab->show();
            offset += length + 2;
        }
        // The band is taken before any docked bar gets a slot, so tabs sit at the outermost edge
        // whatever the circles are. A side without hidden bars loses nothing.
        if (!hidden.empty()) {
            switch (side) {
            case 0: free->left += kAutoHideTab; break;
            case 1: free->top += kAutoHideTab; break;
            case 2: free->right -= kAutoHideTab; break;
            default: free->bottom -= kAutoHideTab; break;
            }
        }
    }
    for (CExtControlBar* bar : bars) {
        // The tab is kept for the next time and merely hidden.
        if (!bar->m_autoHidden && bar->m_tab)
            bar->m_tab->hide();
    }
    std::vector<CExtControlBar*> placed;
    for (CExtControlBar* bar : bars) {
        if (!bar->IsWindowVisible() || bar->m_autoHidden || bar->IsFloating())
            continue;
        // If the partner is gone or closed, the bar does not wait for it and leads a slot of its
        // own.
        if (bar->m_splitWith && FindBar(frame, bar->m_splitWith) && FindBar(frame, bar->m_splitWith)->IsWindowVisible())
            continue;  // placed with its partner
        // The leading bar comes first in the slot; those naming its id follow in layout order.
        std::vector<CExtControlBar*> group{bar};
        for (CExtControlBar* other : bars) {
            if (other != bar && other->m_splitWith == UINT(bar->GetDlgCtrlID()) && other->IsWindowVisible()
                && !other->m_autoHidden)
                group.push_back(other);
        }
        const bool vertical = bar->m_side == 0 || bar->m_side == 2;
        int thickness = 0;
        // The slot is as thick as its thickest member. Left and right use the width of the
        // vertical size, top and bottom the height of the horizontal one.
        for (CExtControlBar* member : group)
            thickness = std::max<int>(thickness, vertical ? member->m_sizeDockedV.cx : member->m_sizeDockedH.cy);
        // A slot spans the full length still free and shrinks it for the bars after it. With 800 x
        // 600 free, a left bar 200 thick takes 0 to 200; a top bar placed next runs from 200 to
        // 800 only.
        RECT slot = *free;
        switch (bar->m_side) {
        case 0:
            // The limits in each case stop a bar thicker than the remaining space at the opposite
            // edge, so the free rectangle never turns inside out.
            slot.right = std::min<LONG>(free->right, free->left + thickness);
            free->left = slot.right;
            break;
        case 1:
            slot.bottom = std::min<LONG>(free->bottom, free->top + thickness);
            free->top = slot.bottom;
            break;
        case 2:
            slot.left = std::max<LONG>(free->left, free->right - thickness);
            free->right = slot.left;
            break;
        default:
            slot.top = std::max<LONG>(free->top, free->bottom - thickness);
            free->bottom = slot.top;
            break;
        }
        // The half-split group shares the slot's length equally.
        const int parts = int(group.size());
        for (int i = 0; i < parts; ++i) {
            RECT part = slot;
            if (vertical) {
                const LONG length = slot.bottom - slot.top;
                // Multiplying before dividing lets neighbours share their border exactly: a length
                // of 100 for three bars gives 0 to 33, 33 to 66 and 66 to 100, with no pixel lost.
                part.top = slot.top + length * i / parts;
                part.bottom = slot.top + length * (i + 1) / parts;
            } else {
                const LONG length = slot.right - slot.left;
                part.left = slot.left + length * i / parts;
                part.right = slot.left + length * (i + 1) / parts;
            }
            group[std::size_t(i)]->MoveWindow(part);
        }
    }
}

// The strip for dragging lies on the edge that faces the frame's middle. Floating and auto-hidden
// bars return an empty rectangle, which holds no point, so the mouse handling finds nothing to
// drag.
RECT CExtControlBar::SizingEdge() const
{
    RECT client;
    GetClientRect(&client);
    if (IsFloating() || m_autoHidden)
        return RECT{0, 0, 0, 0};
    switch (m_side) {
    case 0: return RECT{client.right - kSizingEdge, 0, client.right, client.bottom};
    case 1: return RECT{0, client.bottom - kSizingEdge, client.right, client.bottom};
    case 2: return RECT{0, 0, kSizingEdge, client.bottom};
    default: return RECT{0, 0, client.right, kSizingEdge};
    }
}

void CExtControlBar::PlaceChild()
{
    RECT client;
    GetClientRect(&client);
    // The sizing strip stays the bar's own, beside its child.
    const RECT edge = SizingEdge();
    // The test is needed because an empty edge is all zeros: taking its left as the new right
    // border would leave the child no width.
    if (!::IsRectEmpty(&edge)) {
        switch (m_side) {
        case 0: client.right = edge.left; break;
        case 1: client.bottom = edge.top; break;
        case 2: client.left = edge.right; break;
        default: client.top = edge.bottom; break;
        }
    }
    // Only the first child window is placed, below the caption. The limits of 0 keep its size from
    // going negative when the bar is smaller than its caption.
    if (CWnd* child = GetWindow(GW_CHILD))
        child->MoveWindow(client.left, client.top + kCaptionHeight, std::max<LONG>(0, client.right - client.left),
                          std::max<LONG>(0, client.bottom - client.top - kCaptionHeight));
}

LRESULT CExtControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZEPARENT: {
        // The first bar of the frame lays out all of them.
        if (m_pFrame) {
            const auto& list = Bars()[m_pFrame->m_hWnd];
            // Layout shrinks the rectangle in the message itself, which is how the frame learns
            // what is left. The other bars leave it alone; otherwise the same space would be taken
            // once per bar.
            if (!list.empty() && list.front() == this)
                Layout(m_pFrame, &reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam)->rect);
        }
        return TRUE;
    }
    case WM_SIZE:
        PlaceChild();
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_SETTEXT: {
        // The caption is drawn in the client area, so a new text shows only
        // once that strip paints again.
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        RECT client;
        GetClientRect(&client);
        const RECT caption{0, 0, client.right, kCaptionHeight};
        InvalidateRect(&caption, FALSE);
        return result;
    }
    case WM_PAINT: {
        CPaintDC dc(this);
        RECT client;
        GetClientRect(&client);
        RECT caption{0, 0, client.right, kCaptionHeight};
        // Caption and body together fill the whole client area, which is needed because
        // WM_ERASEBKGND below reports the background as done without drawing it.
        dc.FillSolidRect(&caption, g_PaintManager->GetColor(CExtPaintManager::CLR_INTERFACE_DARK));
        RECT body{0, kCaptionHeight, client.right, client.bottom};
        dc.FillSolidRect(&body, g_PaintManager->GetColor(CExtPaintManager::CLR_INTERFACE_LIGHT));
        CString text;
        GetWindowText(text);
        CFont* old = dc.SelectObject(&g_PaintManager->m_FontNormal);
        dc.SetBkMode(TRANSPARENT);
        RECT textRect{4, 0, client.right - 4, kCaptionHeight};
        dc.DrawText(text, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        // The shared font must be out of the device context before that is released, so the former
        // one is put back.
        dc.SelectObject(old);
        return 0;
    }
    case WM_ERASEBKGND:
        return TRUE;
    case WM_SETCURSOR: {
        POINT at;
        ::GetCursorPos(&at);
        ScreenToClient(&at);
        const RECT edge = SizingEdge();
        // While a drag is on, the sizing cursor stays even when the pointer has left the strip.
        // TRUE keeps the default handling from replacing it.
        if (m_sizing || ::PtInRect(&edge, at)) {
            const bool across = m_side == 0 || m_side == 2;
            ::SetCursor(::LoadCursor(nullptr, across ? IDC_SIZEWE : IDC_SIZENS));
            return TRUE;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_LBUTTONDOWN: {
        const POINT at{SHORT(LOWORD(DWORD_PTR(lParam))), SHORT(HIWORD(DWORD_PTR(lParam)))};
        const RECT edge = SizingEdge();
        if (!m_pFrame || !::PtInRect(&edge, at))
            return CWnd::WindowProc(message, wParam, lParam);
        m_sizing = true;
        m_sizingFrom = at;
        // The start is held in screen coordinates because the bar moves under the pointer during
        // the drag; on the right side its own client origin shifts with every step.
        ClientToScreen(&m_sizingFrom);
        m_sizingStart = (m_side == 0 || m_side == 2) ? m_sizeDockedV.cx : m_sizeDockedH.cy;
        // Capture keeps the moves and the button release coming when the pointer is outside the
        // narrow strip.
        SetCapture();
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!m_sizing || !m_pFrame)
            return CWnd::WindowProc(message, wParam, lParam);
        POINT at{SHORT(LOWORD(DWORD_PTR(lParam))), SHORT(HIWORD(DWORD_PTR(lParam)))};
        ClientToScreen(&at);
        const bool across = m_side == 0 || m_side == 2;
        int moved = across ? at.x - m_sizingFrom.x : at.y - m_sizingFrom.y;
        // For a right-hand bar 200 thick, moving the pointer from x 900 to 870 gives -30, turned
        // into +30, so the bar becomes 230.
        if (m_side == 2 || m_side == 3)
            moved = -moved;  // the bar grows towards the frame's middle
        // The bar keeps a usable width and takes at most half the frame.
        RECT frame;
        m_pFrame->GetClientRect(&frame);
        const int half = int(across ? frame.right - frame.left : frame.bottom - frame.top) / 2;
        // Computed from the thickness at the start, not from the last step, so limits and rounding
        // do not add up during the drag. The inner max keeps the upper bound from falling below
        // the lower one, which std::clamp does not allow.
        const int thickness = std::clamp(m_sizingStart + moved, kMinThickness, std::max(kMinThickness, half));
        // Every bar sharing the slot takes the new thickness: the slot is as
        // thick as its thickest bar.
        CExtControlBar* lead = this;
        // A bar that was split onto another one is not the leader of its slot; its partner is.
        if (CExtControlBar* partner = m_splitWith ? FindBar(m_pFrame, m_splitWith) : nullptr)
            lead = partner;
        const UINT leadId = UINT(lead->GetDlgCtrlID());
        for (CExtControlBar* bar : Bars()[m_pFrame->m_hWnd]) {
            // If just the dragged bar changed, shrinking could have no effect: with two bars at
            // 200 and one of them set to 150, the slot would stay 200 thick.
            if (bar == lead || bar->m_splitWith == leadId)
                (across ? bar->m_sizeDockedV.cx : bar->m_sizeDockedH.cy) = thickness;
        }
        m_pFrame->RecalcLayout();
        return 0;
    }
    case WM_LBUTTONUP:
        if (!m_sizing)
            return CWnd::WindowProc(message, wParam, lParam);
        m_sizing = false;
        CWnd::ReleaseCapture();
        return 0;
    // Losing the capture to another window ends the drag as well; otherwise later moves would go
    // on resizing with no button held.
    case WM_CAPTURECHANGED:
        m_sizing = false;
        return CWnd::WindowProc(message, wParam, lParam);
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

// Closed and auto-hidden bars are recorded too, in the order of the frame's list.
std::vector<ExtBarRecord> CExtControlBar::Capture(CFrameWnd* frame)
{
    std::vector<ExtBarRecord> records;
    for (CExtControlBar* bar : Bars()[frame->m_hWnd]) {
        ExtBarRecord record;
        record.id = UINT(bar->GetDlgCtrlID());
        record.side = bar->m_side;
        record.circle = bar->m_circle;
        record.visible = bar->IsWindowVisible();
        record.autoHidden = bar->m_autoHidden;
        record.splitWith = bar->m_splitWith;
        record.dockedH = bar->m_sizeDockedH;
        record.dockedV = bar->m_sizeDockedV;
        record.floating = bar->m_floating;
        records.push_back(record);
    }
    return records;
}

// Bars without a record keep their state. Each restored bar takes a new order number, so within a
// circle they line up in the order of the records.
void CExtControlBar::Apply(CFrameWnd* frame, const std::vector<ExtBarRecord>& records)
{
    for (const ExtBarRecord& record : records) {
        CExtControlBar* bar = FindBar(frame, record.id);
        if (!bar)
            continue;  // a bar this version no longer has
        bar->m_side = record.side;
        // Stored data may hold circle 0, which is raised to 1 just as in DockControlBar.
        bar->m_circle = std::max(record.circle, 1);
        bar->m_autoHidden = record.autoHidden;
        bar->m_splitWith = record.splitWith;
        bar->m_sizeDockedH = record.dockedH;
        bar->m_sizeDockedV = record.dockedV;
        bar->m_floating = record.floating;
        bar->m_order = g_nextOrder++;
        bar->PlaceFloating();
        bar->ShowWindow(record.visible ? SW_SHOWNA : SW_HIDE);
    }
    // One layout after the loop, when every bar has its side, size and visibility; partners of a
    // split may be restored in either order.
    frame->RecalcLayout();
}

// Replaces the value BarState in the given section. A null placement is allowed and is stored as
// absent.
bool CExtControlBar::ProfileBarStateSave(CFrameWnd* frame, LPCTSTR section, const WINDOWPLACEMENT* placement)
{
    CWinApp* app = AfxGetApp();
    if (!frame || !app)
        return false;
    const std::vector<BYTE> bytes = WriteBarState(Capture(frame), placement);
    return app->WriteProfileBinary(section, u"BarState", bytes.data(), UINT(bytes.size()));
}

bool CExtControlBar::ProfileBarStateLoad(CFrameWnd* frame, LPCTSTR section, WINDOWPLACEMENT* placement)
{
    CWinApp* app = AfxGetApp();
    std::vector<BYTE> bytes;
    if (!frame || !app || !app->GetProfileBinary(section, u"BarState", &bytes))
        return false;
    std::vector<ExtBarRecord> records;
    std::optional<WINDOWPLACEMENT> place;
    // Checked in full before anything is applied, so damaged data leaves the bars as they are.
    if (!ReadBarState(bytes.data(), bytes.size(), &records, &place))
        return false;
    Apply(frame, records);
    // The caller's placement is written only if the data holds one, so defaults set beforehand
    // survive.
    if (placement && place)
        *placement = *place;
    return true;
}

// Handles both directions, as the archive dictates. The bytes are those of ProfileBarStateSave
// with their length in front, so the reader knows how much to take from the stream.
bool CExtControlBar::ProfileBarStateSerialize(CArchive& archive, CFrameWnd* frame, WINDOWPLACEMENT* placement)
{
    if (!frame)
        return false;
    try {
        if (archive.IsStoring()) {
            const std::vector<BYTE> bytes = WriteBarState(Capture(frame), placement);
            archive << DWORD(bytes.size());
            archive.Write(bytes.data(), UINT(bytes.size()));
            return true;
        }
        DWORD size = 0;
        archive >> size;
        // The largest size WriteBarState can produce: header, the maximum of records and the
        // 21-byte placement block. Testing against it before allocating keeps a corrupt length
        // from asking for a huge buffer.
        const std::size_t limit = 8 + EXT_BAR_STATE_MAX_BARS * EXT_BAR_RECORD_SIZE + 21;
        if (size > limit)
            return false;
        std::vector<BYTE> bytes(size);
        // Fewer bytes than announced means a truncated archive, and nothing is applied.
        if (size && archive.Read(bytes.data(), UINT(size)) != size)
            return false;
        std::vector<ExtBarRecord> records;
        std::optional<WINDOWPLACEMENT> place;
        if (!ReadBarState(bytes.data(), bytes.size(), &records, &place))
            return false;
        Apply(frame, records);
        if (placement && place)
            *placement = *place;
        return true;
    } catch (CException& e) {
        // A caught CException has to be disposed of through its own Delete; the archive's failure
        // then reaches the caller as false.
        e.Delete();
        return false;
    }
}

UINT CExtControlBar::GetDockBarId() const
{
    // A side outside 0 to 4 is reported as floating, which also keeps the index within the table.
    return kDockBarOfSide[m_side >= 0 && m_side <= 4 ? m_side : 4];
}

// Corrects the show state, picks the screen the window belongs to, then fits first the size and
// then the position to it. The first entry of screens is taken as the primary one; with no
// screens, only the show state is corrected.
void FitPlacementToScreens(WINDOWPLACEMENT& placement, const std::vector<RECT>& screens)
{
    // SW_HIDE (0) through SW_FORCEMINIMIZE (11) are the show states there are.
    if (placement.showCmd > 11)
        placement.showCmd = SW_SHOWNORMAL;
    if (screens.empty())
        return;
    RECT& r = placement.rcNormalPosition;
    constexpr LONG kLimit = 32767;
    // Coordinates this far out are not used at all. Having them ruled out here also keeps the
    // widths and areas computed below from overflowing.
    const bool wild = r.left < -kLimit || r.top < -kLimit || r.right > kLimit || r.bottom > kLimit || r.left > kLimit
                      || r.top > kLimit || r.right < -kLimit || r.bottom < -kLimit;
    const bool empty = r.right <= r.left || r.bottom <= r.top;
    // The screen that shows most of the window takes it whole, title bar
    // and all; one that shows none of it goes to the primary screen's middle.
    const RECT* home = nullptr;
    // Starting at 0 means a screen must show some part of the window to win; on a tie the earlier
    // one stays. A window with 300 of its columns on the first screen and 500 on the second goes
    // to the second.
    long long shown = 0;
    if (!wild && !empty) {
        for (const RECT& screen : screens) {
            RECT common;
            if (!::IntersectRect(&common, &r, &screen))
                continue;
            const long long area = (long long)(common.right - common.left) * (common.bottom - common.top);
            if (area > shown) {
                shown = area;
                home = &screen;
            }
        }
    }
    if (!home) {
        const RECT& primary = screens.front();
        const RECT fallback = DefaultFrameRect(primary);
        // A window that is merely off all screens keeps its own size; one with unusable
        // coordinates gets the default size. Either is centred: 800 wide on a primary screen from
        // 0 to 1920 starts at 560.
        const LONG width = wild || empty ? fallback.right - fallback.left : r.right - r.left;
        const LONG height = wild || empty ? fallback.bottom - fallback.top : r.bottom - r.top;
        r = RECT{0, 0, width, height};
        ::OffsetRect(&r, primary.left + (primary.right - primary.left - width) / 2,
                     primary.top + (primary.bottom - primary.top - height) / 2);
        home = &primary;
    }
    // The size is cut down to the screen first, so the bounds for the position below cannot cross.
    // On a 1920 wide screen, a window at 1800 with width 400 moves to 1520 and ends at 1920.
    const LONG width = std::clamp<LONG>(r.right - r.left, 1, std::max<LONG>(home->right - home->left, 1));
    const LONG height = std::clamp<LONG>(r.bottom - r.top, 1, std::max<LONG>(home->bottom - home->top, 1));
    r.left = std::clamp<LONG>(r.left, home->left, home->right - width);
    r.top = std::clamp<LONG>(r.top, home->top, home->bottom - height);
    r.right = r.left + width;
    r.bottom = r.top + height;
}
