/*
 * Runs a tab strip on a QTabBar inside a window, and a container that shows one of several page
 * windows beside that strip. A tab change by the user comes in as currentChanged, is offered to
 * the strip's owner through WM_NOTIFY, and once accepted reaches the container's WindowProc, which
 * shows the chosen page. Changes made by code set m_quiet first, so no notification goes out and
 * the caller has to lay out itself. Pages and tabs share one index: an insert or removal must
 * change both lists and then renumber. Every layout goes through Reposition.
 */
#include "platform/kit/CExtTabPageContainerWnd.h"

#include "platform/win/WinControlHost.h"
#include "platform/win/WinWidget.h"

#include <QHelpEvent>
#include <QTabBar>
#include <QToolTip>

#include <mutex>

namespace {

// Tab sizes pass the window object, so a derived strip can set its widths.
class ExtTabBar : public WinWidget<QTabBar> {
public:
    // While this names no CExtTabWnd, tabSizeHint keeps the size QTabBar measured.
    HWND owner = nullptr;

protected:
    // A tab's own tip (its whole caption) comes before the tips the windows
    // around the strip give.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const int index = tabAt(help->pos());
            // A position outside the tabs gives -1 and goes on to the base class, as does a tab
            // without a tip.
            if (index >= 0 && !tabToolTip(index).isEmpty()) {
                QToolTip::showText(help->globalPos(), tabToolTip(index), this);
                return true;
            }
        }
        return WinWidget<QTabBar>::event(event);
    }
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        if (auto* strip = dynamic_cast<CExtTabWnd*>(CWnd::FromHandle(owner))) {
            const bool vertical = strip->OrientationGet() >= 2;
            // Only the extent along the strip is put to the window: a horizontal tab 80 wide and
            // 22 high proposes 80, a vertical one its height. The other dimension stays as
            // measured.
            const int extent = strip->OnTabWndQueryItemExtent(index, vertical ? size.height() : size.width());
            if (vertical)
                size.setHeight(extent);
            else
                size.setWidth(extent);
        }
        return size;
    }
    // Shrinking tabs may go down to their frame and an ellipsis, so that as
    // many tabs as possible fit the strip.
    QSize minimumTabSizeHint(int index) const override
    {
        QSize size = QTabBar::minimumTabSizeHint(index);
        // Tabs of a scrolling strip are not cut short, so the base minimum stands.
        if (elideMode() == Qt::ElideNone)
            return size;
        const QSize full = tabSizeHint(index);
        const bool vertical = shape() == RoundedWest || shape() == RoundedEast || shape() == TriangularWest
            || shape() == TriangularEast;
        const int text = fontMetrics().horizontalAdvance(tabText(index));
        const int extent = vertical ? full.height() : full.width();
        // What the text does not use is the tab's frame. An extent of 80 with a text of 56 and an
        // ellipsis of 12 gives 24 + 12 = 36. A derived strip may answer less than the text's
        // width; the frame then counts as 0.
        const int least = std::max(extent - text, 0) + fontMetrics().horizontalAdvance(QChar(0x2026));
        // The smaller value wins, so this can lower the base minimum but not raise it.
        if (vertical)
            size.setHeight(std::min(size.height(), least));
        else
            size.setWidth(std::min(size.width(), least));
        return size;
    }
};

// Turns the bar's currentChanged into the question and the notification for the owner, and
// remembers the tab to go back to.
class TabHost : public wincontrol::ControlHost<QTabBar> {
public:
    TabHost(CWnd* wnd, const CREATESTRUCT& cs) : ControlHost(wnd, cs, MakeBar(wnd))
    {
        // A click on a tab leaves the keyboard focus where it was.
        m_control->setFocusPolicy(Qt::NoFocus);
        m_control->setDrawBase(false);
        m_control->setExpanding(false);
        const HWND hwnd = wnd->m_hWnd;
        QObject::connect(m_control, &QTabBar::currentChanged, m_control, [this, hwnd](int index) {
            if (m_quiet)
                return;
            NMHDR header;
            header.hwndFrom = hwnd;
            CWnd* self = CWnd::FromHandle(hwnd);
            CWnd* owner = self ? self->GetOwner() : nullptr;
            if (!owner)
                return;
            header.idFrom = UINT_PTR(self->GetDlgCtrlID());
            header.code = TCN_SELCHANGING;
            // The bar has already moved when currentChanged fires, so during this question
            // SelectionGet answers the new tab, and a refusal has to move the bar back.
            if (owner->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header))) {
                // The owner keeps the old tab.
                m_quiet = true;
                // Moving back fires currentChanged again; m_quiet keeps the owner from being asked
                // about that too.
                m_control->setCurrentIndex(m_last);
                m_quiet = false;
                return;
            }
            // Stored before the owner hears of the change, so a further change refused inside its
            // handler comes back to this tab.
            m_last = index;
            header.code = TCN_SELCHANGE;
            owner->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
        });
    }
    QTabBar* Bar() { return m_control; }
    // Static, because it runs before the base class is constructed.
    static QTabBar* MakeBar(CWnd* wnd)
    {
        auto* bar = new ExtTabBar;
        bar->owner = wnd->m_hWnd;
        return bar;
    }
    // Set while code changes the bar; currentChanged is then ignored.
    bool m_quiet = false;
    // The last tab settled on; -1 while the bar has no tabs.
    int m_last = -1;
};

WinHost* MakeTabs(CWnd* wnd, const CREATESTRUCT& cs)
{
    return new TabHost(wnd, cs);
}

// Null unless a TabHost runs the window; the strip's methods then do nothing or answer 0, -1 or
// FALSE.
TabHost* TabsOf(const CWnd* wnd)
{
    return dynamic_cast<TabHost*>(WinHost::FromWnd(wnd));
}

}  // namespace

void RegisterExtTabClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASS wc;
        wc.lpszClassName = u"ProfUIS-TabWnd";
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClassWithMaker(wc, &MakeTabs);
    });
}

BOOL CExtTabWnd::Create(CWnd* parent, const RECT& rect, UINT id, DWORD style)
{
    RegisterExtTabClass();
    if (!CreateEx(0, u"ProfUIS-TabWnd", nullptr, style, rect, parent, id))
        return FALSE;
    // Style bits changed before the window existed were only stored; they reach the bar here.
    UpdateStrip();
    return TRUE;
}

int CExtTabWnd::ItemInsert(LPCTSTR text, int index)
{
    TabHost* host = TabsOf(this);
    if (!host)
        return -1;
    // QTabBar selects the first tab put into an empty bar, which would otherwise notify the owner.
    host->m_quiet = true;
    const QString caption = QString::fromUtf16(text ? text : u"");
    const int at = host->Bar()->insertTab(index < 0 ? host->Bar()->count() : index, caption);
    // A tab cut short by its strip still names itself in full.
    host->Bar()->setTabToolTip(at, caption);
    // An insert at or before the current tab shifts it: with tab 2 current, an insert at 0 makes
    // it 3.
    host->m_last = host->Bar()->currentIndex();
    host->m_quiet = false;
    return at;
}

BOOL CExtTabWnd::ItemRemove(int index)
{
    TabHost* host = TabsOf(this);
    if (!host || index < 0 || index >= host->Bar()->count())
        return FALSE;
    // Removing the current tab makes the bar choose another one. The owner is not told, so the
    // caller must lay out, as PageRemove does.
    host->m_quiet = true;
    host->Bar()->removeTab(index);
    host->m_last = host->Bar()->currentIndex();
    host->m_quiet = false;
    return TRUE;
}

int CExtTabWnd::ItemGetCount() const
{
    TabHost* host = TabsOf(this);
    return host ? host->Bar()->count() : 0;
}

int CExtTabWnd::SelectionGet() const
{
    TabHost* host = TabsOf(this);
    return host ? host->Bar()->currentIndex() : -1;
}

BOOL CExtTabWnd::SelectionSet(int index)
{
    TabHost* host = TabsOf(this);
    if (!host || index < 0 || index >= host->Bar()->count())
        return FALSE;
    host->m_quiet = true;
    host->Bar()->setCurrentIndex(index);
    host->m_last = index;
    host->m_quiet = false;
    return TRUE;
}

DWORD CExtTabWnd::StripStyleModify(DWORD remove, DWORD add, bool update)
{
    const DWORD previous = m_style;
    // Removal comes first, so a bit given in both words ends up set. From orientation 3, removing
    // 3 and adding 1 gives 1.
    m_style = (m_style & ~remove) | add;
    if (update)
        UpdateStrip();
    return previous;
}

void CExtTabWnd::UpdateStrip()
{
    TabHost* host = TabsOf(this);
    if (!host)
        return;
    QTabBar* bar = host->Bar();
    // Ordered by the orientation bits; the mask keeps the index within the four entries.
    static const QTabBar::Shape shapes[] = {QTabBar::RoundedNorth, QTabBar::RoundedSouth, QTabBar::RoundedWest,
                                            QTabBar::RoundedEast};
    // Each setting lays the tabs out again, which scrolls the strip back to
    // its start: only changes are applied (the container applies the style
    // at every layout, and a tab chosen past the strip's end must stay in
    // sight).
    const QTabBar::Shape shape = shapes[m_style & STYLE_ORIENTATION_MASK];
    if (bar->shape() != shape)
        bar->setShape(shape);
    // Tabs that keep their width scroll; the others shrink, down to an
    // ellipsis (see minimumTabSizeHint).
    const bool scroll = (m_style & STYLE_SCROLL_TABS) != 0;
    if (bar->usesScrollButtons() != scroll)
        bar->setUsesScrollButtons(scroll);
    const Qt::TextElideMode elide = scroll ? Qt::ElideNone : Qt::ElideRight;
    if (bar->elideMode() != elide)
        bar->setElideMode(elide);
    // Expanding tabs would stretch over the whole strip instead of keeping their measured extents.
    if (bar->expanding())
        bar->setExpanding(false);
}

void CExtTabWnd::OrientationSet(int orientation)
{
    // Higher bits are cut off: 5 becomes 1.
    StripStyleModify(STYLE_ORIENTATION_MASK, DWORD(orientation) & STYLE_ORIENTATION_MASK);
}

int CExtTabWnd::Thickness() const
{
    TabHost* host = TabsOf(this);
    if (!host)
        return 0;
    const QSize hint = host->Bar()->sizeHint();
    // A horizontal strip is at least 22 pixels high; a vertical one has no least width.
    return OrientationGet() >= 2 ? hint.width() : std::max(hint.height(), 22);
}

int CExtTabWnd::ItemHitTest(POINT client) const
{
    TabHost* host = TabsOf(this);
    return host ? host->Bar()->tabAt(QPoint(client.x, client.y)) : -1;
}

BOOL CExtTabPageContainerWnd::Create(CWnd* parent, const RECT& rect, UINT id, DWORD style)
{
    if (!CreateEx(0, nullptr, nullptr, style, rect, parent, id))
        return FALSE;
    // Only a starting rectangle; Reposition moves the strip to its side and thickness.
    RECT strip{0, 0, rect.right - rect.left, 22};
    if (!m_tabs.Create(this, strip, 0xFFFE))
        return FALSE;
    Reposition();
    return TRUE;
}

BOOL CExtTabPageContainerWnd::PageInsert(CWnd* page, LPCTSTR caption, int index, bool select)
{
    if (!page || !::IsWindow(page->m_hWnd))
        return FALSE;
    // With three pages, -1 and 7 both give 3, the end.
    const int at = index < 0 || index > int(m_pages.size()) ? int(m_pages.size()) : index;
    page->SetParent(this);
    // The page and its tab go in at the same index before any layout, since Reposition matches
    // them by index.
    m_pages.insert(m_pages.begin() + at, page->m_hWnd);
    m_tabs.ItemInsert(caption, at);
    Renumber();
    // The first page is selected even when not asked for, so the container does not stay empty.
    if (select || m_pages.size() == 1)
        PageSelectionSet(at);
    else
        Reposition();
    return TRUE;
}

BOOL CExtTabPageContainerWnd::PageRemove(int index)
{
    if (index < 0 || index >= int(m_pages.size()))
        return FALSE;
    // The page is only hidden here; it is neither destroyed nor given another parent.
    if (CWnd* page = CWnd::FromHandle(m_pages[std::size_t(index)]))
        page->ShowWindow(SW_HIDE);
    m_pages.erase(m_pages.begin() + index);
    m_tabs.ItemRemove(index);
    Renumber();
    Reposition();
    return TRUE;
}

CWnd* CExtTabPageContainerWnd::PageGet(int index) const
{
    return index >= 0 && index < int(m_pages.size()) ? CWnd::FromHandle(m_pages[std::size_t(index)]) : nullptr;
}

BOOL CExtTabPageContainerWnd::PageSelectionSet(int index)
{
    if (!m_tabs.SelectionSet(index))
        return FALSE;
    Reposition();
    return TRUE;
}

int CExtTabPageContainerWnd::PageSelectionGet() const
{
    return m_tabs.SelectionGet();
}

int CExtTabPageContainerWnd::PageHitTest(POINT client) const
{
    RECT strip;
    m_tabs.GetWindowRect(&strip);
    ScreenToClient(&strip);
    // The point comes in container coordinates and the strip wants its own. With a bottom strip
    // starting at 278, y 290 becomes 12.
    return m_tabs.ItemHitTest(POINT{client.x - strip.left, client.y - strip.top});
}

void CExtTabPageContainerWnd::OrientationSet(int orientation)
{
    ModifyContainerStyle(ORIENTATION_MASK, DWORD(orientation) & ORIENTATION_MASK);
}

void CExtTabPageContainerWnd::ModifyContainerStyle(DWORD remove, DWORD add)
{
    m_dwContainerStyle = (m_dwContainerStyle & ~remove) | add;
    Reposition();
}

DWORD CExtTabPageContainerWnd::TabStripStyleModify(DWORD remove, DWORD add)
{
    // No update yet: OrientationSet inside Reposition applies the whole style word to the bar.
    const DWORD previous = m_tabs.StripStyleModify(remove, add, false);
    const DWORD orientation = CExtTabWnd::STYLE_ORIENTATION_MASK;
    // The container's bits must change before Reposition, which would otherwise copy the old
    // orientation back over the strip's.
    m_dwContainerStyle = (m_dwContainerStyle & ~(remove & orientation)) | (add & orientation);
    Reposition();
    return previous;
}

void CExtTabPageContainerWnd::Renumber()
{
    // Ids follow positions: after page 0 is removed, the page with id 258 gets 257.
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        if (CWnd* page = CWnd::FromHandle(m_pages[i]))
            page->SetDlgCtrlID(int(EXT_TAB_FIRST_PAGE_ID + i));
    }
}

void CExtTabPageContainerWnd::Reposition()
{
    // The strip takes its orientation from the container style each time.
    m_tabs.OrientationSet(int(m_dwContainerStyle & ORIENTATION_MASK));
    RECT client;
    GetClientRect(&client);
    // Measured after the orientation is set, since that decides between width and height.
    const int thickness = m_tabs.Thickness();
    RECT strip = client;
    RECT pages = client;
    // In a client area 300 high, a bottom strip of 22 takes 278 to 300 and the pages 0 to 278.
    switch (m_tabs.OrientationGet()) {
    case 1:
        strip.top = client.bottom - thickness;
        pages.bottom = strip.top;
        break;
    case 2:
        strip.right = thickness;
        pages.left = thickness;
        break;
    case 3:
        strip.left = client.right - thickness;
        pages.right = strip.left;
        break;
    default:
        strip.bottom = thickness;
        pages.top = thickness;
        break;
    }
    // Without a strip window the thickness is 0 and the pages get the whole client area.
    if (::IsWindow(m_tabs.m_hWnd))
        m_tabs.MoveWindow(strip);
    const int selected = PageSelectionGet();
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        CWnd* page = CWnd::FromHandle(m_pages[i]);
        if (!page)
            continue;
        // Hidden pages are moved too, and the selected one before it is shown, so it appears at
        // its final size.
        page->MoveWindow(pages);
        page->ShowWindow(int(i) == selected ? SW_SHOWNA : SW_HIDE);
    }
}

LRESULT CExtTabPageContainerWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE) {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        Reposition();
        return result;
    }
    // The pages die with the container: a container made again (a pane
    // whose host was made again) starts without the dead handles.
    if (message == WM_DESTROY)
        m_pages.clear();
    // The sender is checked because controls in the pages can notify as well. TCN_SELCHANGING goes
    // on to the base class.
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->hwndFrom == m_tabs.m_hWnd
        && reinterpret_cast<const NMHDR*>(lParam)->code == TCN_SELCHANGE) {
        Reposition();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
