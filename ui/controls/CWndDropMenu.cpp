/*
 * Shows a strip of commands that works as a click menu or as a drop target, and posts the chosen
 * command to its receiver. m_useDropTarget picks the mode: a click menu disables the main window's
 * children and takes input through ClickMenuInput, while a drop strip follows the drag.
 * CWndDropWithMenu owns such a strip: a drag over it picks a menu, a timer shows the strip, and a
 * drop on either window posts a message that comes back to OnDropMenuCommand. The drop handler
 * travels in that message, and whoever holds it last deletes its chain.
 */
#include "ui/controls/CWndDropMenu.h"

#include "core/state/CGlobal.h"
#include "model/menus/CMenuItemDropSite.h"
#include "platform/win/CFrameWnd.h"
#include "platform/win/CMenu.h"
#include "platform/win/CWinApp.h"
#include "platform/win/WinHost.h"
#include "platform/win/WinKeys.h"
#include "platform/win/WinUser.h"
#include "ui/controls/COffscreenDC.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr UINT_PTR kShowTimer = 1;
// The strip's own timer: how long it waits for a drag said to have gone onto
// it before it takes the drag for ended beside it.
constexpr UINT_PTR kAwaitTimer = 1;
constexpr UINT kAwaitMs = 250;

// Whether the system draws layered windows; asked once per run.
bool WantsTransparency()
{
    static const bool wanted = [] {
        OSVERSIONINFO info;
        // A failed version query counts as yes.
        if (!GetVersionEx(&info))
            return true;
        return !(info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 5 && info.dwMinorVersion == 0);
    }();
    return wanted;
}

}  // namespace

// While a click menu shows, the rest of the main window is disabled under it
// and answers nothing, so the menu takes the program's input as a desktop
// menu does: every key goes to it as WM_KEYDOWN (a shortcut would act on the
// window behind), and a press anywhere but on the menu closes it without a
// choice. That press and its release are eaten, so the window under the
// pointer does not act on half a click; this object stays until the release
// has come, then deletes itself.
class ClickMenuInput final : public QObject {
public:
    ClickMenuInput(CWndDropMenu* menu, QWidget* strip)
        : QObject(QCoreApplication::instance()), m_menu(menu), m_strip(strip)
    {
        // A filter on the application sees events before the widgets they are meant for, so
        // returning true below keeps them from those widgets.
        QCoreApplication::instance()->installEventFilter(this);
    }

    /// The menu closed or went: input goes where it belongs again.
    void Detach()
    {
        // With a release still to be eaten the object lives on without a menu, and the release
        // case deletes it.
        m_menu = nullptr;
        if (!m_eatRelease)
            deleteLater();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            if (!m_menu)
                return false;
            // An accepted override makes Qt send the key as a plain KeyPress instead of firing the
            // shortcut; that press then reaches the menu through the next case.
            event->accept();
            return true;
        case QEvent::KeyPress:
            if (!m_menu)
                return false;
            // A key without a virtual key code is eaten too, so it does not reach the window
            // behind.
            if (const UINT vk = VirtualKeyFromQt(static_cast<QKeyEvent*>(event)->key()))
                ::SendMessage(m_menu->m_hWnd, WM_KEYDOWN, vk, 1);
            return true;
        case QEvent::KeyRelease:
            return m_menu != nullptr;
        case QEvent::MouseButtonPress:
        // Qt sends a double click in place of the second press, so it has to close the menu as
        // well.
        case QEvent::MouseButtonDblClick:
            if (!m_menu || OnStrip(static_cast<QMouseEvent*>(event)))
                return false;
            // Set before Dismiss, which ends in Detach: with the flag still false, Detach would
            // schedule this object for deletion and nothing would eat the release.
            m_eatRelease = true;
            m_menu->Dismiss();
            return true;
        case QEvent::MouseButtonRelease:
            if (!m_eatRelease)
                return false;
            m_eatRelease = false;
            if (!m_menu)
                deleteLater();
            return true;
        default:
            return false;
        }
    }

private:
    bool OnStrip(const QMouseEvent* mouse) const
    {
        return m_strip && m_strip->isVisible()
            && m_strip->rect().contains(m_strip->mapFromGlobal(mouse->globalPosition().toPoint()));
    }

    CWndDropMenu* m_menu;
    // Turns null by itself when the widget is destroyed, so OnStrip then answers false.
    QPointer<QWidget> m_strip;
    bool m_eatRelease = false;
};

// percent is opacity, not transparency: 90 gives 90 * 255 / 100 = 229, an opacity of about 0.9,
// and 100 is solid. Values outside 0 to 100 are clamped. The opacity is set on the widget's
// top-level window.
void SetWindowTransparency(HWND hwnd, int percent)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd)
        return;
    OSVERSIONINFO info;
    if (GetVersionEx(&info) && (info.dwPlatformId != VER_PLATFORM_WIN32_NT || info.dwMajorVersion < 5))
        return;
    wnd->ModifyStyleEx(0, WS_EX_LAYERED);
    const int alpha = std::clamp(percent * 255 / 100, 0, 255);
    if (WinHost* host = WinHost::FromWnd(wnd); host && host->Widget())
        host->Widget()->window()->setWindowOpacity(alpha / 255.0);
}

// CWndDropMenu.

BEGIN_MESSAGE_MAP(CWndDropMenu, CWndDrop)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYDOWN()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CWndDropMenu::~CWndDropMenu()
{
    // m_input is set only while a click menu shows, so here the main window's children are still
    // disabled and would stay so once the menu is gone.
    if (m_input) {
        EnableMainChildren(TRUE);
        StopTakingInput();
    }
    DeleteItems();
}

BOOL CWndDropMenu::Create(CWnd* parent, const RECT& rect, UINT message, DWORD style, int dropTarget)
{
    // Both are stored before CreateEx because OnCreate runs inside it, and CWndDrop::OnCreate
    // reads m_useDropTarget to decide whether to register for drops.
    m_message = message;
    m_useDropTarget = dropTarget;
    if (!CreateEx(WS_EX_TOOLWINDOW, nullptr, u"CWndDropMenu", style, rect, parent, UINT(-1)))
        return FALSE;
    if (WantsTransparency())
        SetWindowTransparency(m_hWnd, 90);
    return TRUE;
}

int CWndDropMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CWndDrop::OnCreate(cs) == -1)
        return -1;
    m_titleFont = CGlobal::Instance().GetFont(3, 10, true, false);
    m_promptFont = CGlobal::Instance().GetFont(3, 8, false, false);
    return 0;
}

void CWndDropMenu::DeleteItems()
{
    while (!m_items.IsEmpty())
        delete m_items.RemoveHead();
}

// Replaces the entries with those of menu and sizes the window to them. The answer is 0 only when
// there is no main window; an empty or null menu answers 1 and leaves no entries.
int CWndDropMenu::LoadMenuItems(CMenu* menu)
{
    DeleteItems();
    m_defaultCommand = 0;
    // The hover is a position in the list just emptied, so it must not outlive the items.
    m_hover = nullptr;
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd)
        return 0;
    const int count = menu ? menu->GetMenuItemCount() : 0;
    if (count <= 0)
        return 1;
    const auto* frame = dynamic_cast<const CFrameWnd*>(main);
    for (int i = 0; i < count; ++i) {
        const int id = int(menu->GetMenuItemID(i));
        // Separators have the id 0 and submenus -1, so neither becomes an entry.
        if (id <= 0)
            continue;
        auto* item = new CWndDropMenuItem;
        item->m_command = id;
        menu->GetMenuString(UINT(id), item->m_title, MF_BYCOMMAND);
        if (frame)
            frame->GetMessageString(UINT(id), item->m_prompt);
        m_items.AddTail(item);
    }
    // A lone entry is the default whether marked or not. With more, only the one the menu marks
    // counts, and 0 stands for none.
    if (count < 2) {
        m_defaultCommand = int(menu->GetMenuItemID(0));
    } else {
        const UINT id = menu->GetDefaultItem(0, FALSE);
        m_defaultCommand = id == UINT(-1) ? 0 : int(id);
    }
    Layout();
    return 1;
}

CString CWndDropMenu::GetItemTitle(int index) const
{
    POSITION pos = index >= 0 ? m_items.FindIndex(index) : nullptr;
    return pos ? static_cast<const CWndDropMenuItem*>(m_items.GetAt(pos))->m_title : CString();
}

// Gives the entries one width, from the widest title or prompt, and one line height. With w 100
// and h 12 an entry is 108 by 32, or 20 high without a prompt, and the window is 124 wide. Two
// entries with prompts end at 40 and 78, which makes the window 86 high.
void CWndDropMenu::Layout()
{
    int w = 0;
    int h = 0;
    if (CDC* dc = GetDC()) {
        for (POSITION p = m_items.GetHeadPosition(); p;) {
            const auto* item = static_cast<const CWndDropMenuItem*>(m_items.GetNext(p));
            CFont* old = dc->SelectObject(m_titleFont);
            const SIZE title = dc->GetTextExtent(item->m_title);
            dc->SelectObject(m_promptFont);
            const SIZE prompt = dc->GetTextExtent(item->m_prompt);
            // The old font goes back before the context is released, so no font of this window
            // stays selected in it.
            dc->SelectObject(old);
            w = std::max({w, int(title.cx), int(prompt.cx)});
            h = std::max({h, int(title.cy), int(prompt.cy)});
        }
        ReleaseDC(dc);
    }
    m_itemWidth = w + 8;
    m_itemHeight = 2 * h + 8;
    m_lineHeight = h;
    const int count = int(m_items.GetCount());
    const int height = count > 0 ? int(ItemRect(count - 1).bottom) + 8 : 16;
    SetWindowPos(nullptr, 0, 0, w + 24, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWndDropMenu::EntryHeight(const CWndDropMenuItem& item) const
{
    // An entry without a prompt (the DVD map's connect entries) has no empty
    // second line.
    return item.m_prompt.IsEmpty() ? m_itemHeight - m_lineHeight : m_itemHeight;
}

// Adds up the entries above, because their heights differ. Entries start 8 from the top and stand
// 6 apart, so a first entry 32 high puts the second at 46. An index past the end gives a place
// below the last entry.
RECT CWndDropMenu::ItemRect(int index) const
{
    int top = 8;
    int height = m_itemHeight;
    int i = 0;
    for (POSITION p = m_items.GetHeadPosition(); p; ++i) {
        height = EntryHeight(*static_cast<const CWndDropMenuItem*>(m_items.GetNext(p)));
        if (i == index)
            break;
        top += height + 6;
    }
    return RECT{8, top, m_itemWidth + 8, top + height};
}

// The right and bottom edges are outside an entry, and a point in a margin or gap gives null.
POSITION CWndDropMenu::HitPosition(int x, int y) const
{
    int index = 0;
    for (POSITION p = m_items.GetHeadPosition(); p; ++index) {
        // Kept because GetNext moves p on to the following entry.
        const POSITION at = p;
        m_items.GetNext(p);
        const RECT r = ItemRect(index);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return at;
    }
    return nullptr;
}

int CWndDropMenu::IndexOf(POSITION position) const
{
    // A null position matches nothing and gives -1, which HitTest and GetHoverIndex pass on as no
    // entry.
    int index = 0;
    for (POSITION p = m_items.GetHeadPosition(); p; ++index) {
        if (p == position)
            return index;
        m_items.GetNext(p);
    }
    return -1;
}

int CWndDropMenu::HitTest(int x, int y) const
{
    return IndexOf(HitPosition(x, y));
}

int CWndDropMenu::GetHoverIndex() const
{
    return IndexOf(m_hover);
}

BOOL CWndDropMenu::OnEraseBkgnd(CDC*)
{
    // Paint fills the whole client area itself; erasing first would only flicker.
    return TRUE;
}

void CWndDropMenu::OnPaint()
{
    PAINTSTRUCT ps;
    CDC* dc = BeginPaint(&ps);
    if (!dc)
        return;
    {
        // The inner block ends the buffer's life before EndPaint, since its destructor does the
        // copy into dc.
        COffscreenDC buffer(dc);
        Paint(&buffer);
    }
    EndPaint(&ps);
}

void CWndDropMenu::Paint(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    dc->FillSolidRect(&client, kBackground);
    // Without a layout yet there is only the background to draw.
    if (m_itemWidth <= 0 || m_itemHeight <= 0)
        return;
    int index = 0;
    for (POSITION p = m_items.GetHeadPosition(); p; ++index) {
        const POSITION at = p;
        const auto* item = static_cast<const CWndDropMenuItem*>(m_items.GetNext(p));
        RECT r = ItemRect(index);
        // The colour comes from m_highlight rather than the constant, so that Flash can change it
        // and call Paint again.
        dc->FillSolidRect(&r, at == m_hover ? m_highlight : kEntry);
        r.left += 4;
        r.top += 4;
        r.right -= 4;
        r.bottom -= 4;
        CFont* old = dc->SelectObject(m_titleFont);
        dc->TextOut(r.left, r.top, item->m_title);
        if (!item->m_prompt.IsEmpty()) {
            dc->SelectObject(m_promptFont);
            // The prompt starts at the middle of the inner box: for an entry from 46 to 78 that is
            // (50 + 74 + 1) / 2 = 62, right below a title 12 high.
            dc->TextOut(r.left, (r.top + r.bottom + 1) / 2, item->m_prompt);
        }
        dc->SelectObject(old);
    }
}

// Blinks the highlighted entry and blocks the thread for four pauses. It paints directly, since no
// paint message is handled while it sleeps. It needs m_hover still set; without it the pauses pass
// but no entry changes colour.
void CWndDropMenu::Flash()
{
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(s_flashPauseMs)); };
    for (COLORREF color : {kFlash, kHighlight, kFlash}) {
        m_highlight = color;
        if (CDC* dc = GetDC()) {
            Paint(dc);
            ReleaseDC(dc);
        }
        pause();
    }
    pause();
    m_highlight = kHighlight;
}

void CWndDropMenu::SetHover(POSITION hover)
{
    m_hover = hover;
    Invalidate(FALSE);
}

// The owner comes first: the strip of a CWndDropWithMenu is created without a parent and knows its
// window only as owner.
CWnd* CWndDropMenu::Receiver() const
{
    CWnd* owner = GetOwner();
    return owner ? owner : GetParent();
}

void CWndDropMenu::EnableMainChildren(BOOL enable)
{
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd)
        return;
    for (CWnd* child = main->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        child->EnableWindow(enable);
}

// Opens or closes the menu with its corner 10 up and left of the point, so the pointer lies inside
// it: (300, 200) puts the corner at (290, 190). When closing, the position does not matter.
void CWndDropMenu::ShowAt(BOOL show, int x, int y)
{
    // Enabled again before GiveFocusBack below, because a disabled window cannot take the focus
    // and the receiver may be among these children.
    EnableMainChildren(!show);
    SetWindowPos(nullptr, x - 10, y - 10, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(show ? SW_SHOWNORMAL : SW_HIDE);
    if (!show) {
        StopTakingInput();
        GiveFocusBack();
        return;
    }
    // A drop strip takes neither focus nor input, which stay with the drag.
    if (m_useDropTarget)
        return;
    // A new menu: the pointer's first move over it, wherever it lands,
    // highlights what is under it, and no entry is chosen by a key until
    // one is highlighted.
    ForgetLastDragPoint();
    SetHover(nullptr);
    SetFocus();
    // Showing a menu that already shows keeps its filter; a second one would never be detached.
    if (!m_input) {
        WinHost* host = WinHost::FromWnd(this);
        m_input = new ClickMenuInput(this, host ? host->Widget() : nullptr);
    }
}

// Closes without posting a command.
void CWndDropMenu::Dismiss()
{
    m_hover = nullptr;
    ShowAt(FALSE, 0, 0);
}

void CWndDropMenu::StopTakingInput()
{
    if (m_input)
        m_input->Detach();
    // Only forgotten, not deleted: the filter deletes itself, perhaps after a release it still
    // waits for.
    m_input = nullptr;
}

void CWndDropMenu::GiveFocusBack()
{
    // If another window has taken the focus meanwhile, it keeps it.
    if (GetFocus() != this)
        return;
    if (CWnd* owner = Receiver(); owner && owner->m_hWnd)
        owner->SetFocus();
}

// Called when the pointer is over the strip but no drag has reached it yet. OnDragOver sets
// m_dragSeen; if that has not happened when the timer fires, the strip hides.
void CWndDropMenu::AwaitDrag()
{
    m_dragSeen = false;
    SetTimer(kAwaitTimer, kAwaitMs);
}

void CWndDropMenu::OnTimer(UINT_PTR id)
{
    if (id != kAwaitTimer) {
        CWndDrop::OnTimer(id);
        return;
    }
    // The timer is meant to fire once, while SetTimer alone would repeat it.
    KillTimer(kAwaitTimer);
    // The window that offered the strip lost the drag with the pointer over
    // the strip, but the drag never came onto it: it was cancelled (Escape)
    // or dropped before the pointer moved since the strip showed under it.
    if (!m_dragSeen && IsWindowVisible()) {
        ForgetLastDragPoint();
        m_hover = nullptr;
        ShowWindow(SW_HIDE);
        if (CWnd* owner = Receiver())
            owner->Invalidate(FALSE);
    }
}

DWORD CWndDropMenu::OnDragOver(COleDataObject*, DWORD, CPoint point)
{
    // Set even for a resting pointer, before the distance test, because it tells OnTimer that the
    // drag did arrive.
    m_dragSeen = true;
    if (!IsNearLastDragPoint(point.x, point.y)) {
        SetHover(HitPosition(point.x, point.y));
        // Paints the new highlight now instead of leaving it to a later paint message.
        UpdateWindow();
        m_lastDragX = point.x;
        m_lastDragY = point.y;
    }
    return DROPEFFECT_COPY;
}

void CWndDropMenu::OnDragLeave()
{
    ForgetLastDragPoint();
    SetHover(nullptr);
    CWnd* owner = Receiver();
    if (!owner || !IsWindowVisible())
        return;
    POINT cursor;
    GetCursorPos(&cursor);
    CRect ownerRect;
    owner->GetWindowRect(&ownerRect);
    CRect own;
    GetWindowRect(&own);
    // The strip stays only when the pointer went from it back over the receiver, whose own
    // drag-over then decides. A pointer outside the receiver, or still on the strip because the
    // drag ended there, hides it.
    if (!ownerRect.PtInRect(cursor) || own.PtInRect(cursor))
        ShowWindow(SW_HIDE);
}

BOOL CWndDropMenu::OnDrop(COleDataObject* data, DWORD, CPoint point)
{
    ForgetLastDragPoint();
    // m_hover stays set through the flash and until the command is read below; clearing it earlier
    // would lose the choice.
    Flash();
    ShowWindow(SW_HIDE);
    // The handler the drag came in with, from the window that offered the
    // strip: a stranger's data may no longer be readable once it has dropped.
    auto* offering = dynamic_cast<CWndDropWithMenu*>(Receiver());
    CDropHandler* handler = offering ? offering->TakeDragHandler() : nullptr;
    // The fallback when the receiver has no handler to give. Its drop point is set here in screen
    // coordinates, as TakeDragHandler does for its own.
    if (!handler && data) {
        handler = m_factory.CreateHandler(data);
        if (handler) {
            POINT screen = point;
            ClientToScreen(&screen);
            handler->m_dropX = screen.x;
            handler->m_dropY = screen.y;
        }
    }
    if (handler) {
        CWnd* owner = Receiver();
        if (owner && m_hover) {
            const auto* item = static_cast<const CWndDropMenuItem*>(m_items.GetAt(m_hover));
            // Ownership of the handler goes with the message; OnDropMenuCommand deletes the chain.
            // Without an entry under the pointer it is deleted here instead.
            owner->PostMessage(m_message, reinterpret_cast<WPARAM>(handler), LPARAM(item->m_command));
        } else {
            handler->DeleteChain();
        }
    }
    m_hover = nullptr;
    return TRUE;
}

void CWndDropMenu::PostDefaultDrop(COleDataObject* data, CPoint point)
{
    if (data)
        PostDefaultDrop(m_factory.CreateHandler(data), point);
}

// Takes ownership of handler and posts it with the default command, or with 0 when the menu has
// none. point is in the receiver's client coordinates and is stored as screen coordinates. Without
// a receiver the chain is deleted, so the caller must not use handler afterwards.
void CWndDropMenu::PostDefaultDrop(CDropHandler* handler, CPoint point)
{
    if (!handler)
        return;
    CWnd* owner = Receiver();
    if (!owner) {
        handler->DeleteChain();
        return;
    }
    POINT screen = point;
    owner->ClientToScreen(&screen);
    handler->m_dropX = screen.x;
    handler->m_dropY = screen.y;
    owner->PostMessage(m_message, reinterpret_cast<WPARAM>(handler), LPARAM(m_defaultCommand));
}

void CWndDropMenu::OnMouseMove(UINT, CPoint point)
{
    if (m_useDropTarget) {
        Default();
        return;
    }
    // Small moves are ignored, so a highlight chosen with the arrow keys survives a slight shake
    // of the mouse: after a move to (100, 50), one to (102, 51) changes nothing.
    if (IsNearLastDragPoint(point.x, point.y))
        return;
    m_lastDragX = point.x;
    m_lastDragY = point.y;
    SetHover(HitPosition(point.x, point.y));
    SetFocus();
}

void CWndDropMenu::OnLButtonDown(UINT, CPoint point)
{
    if (m_useDropTarget) {
        Default();
        return;
    }
    // The entry under the pointer at the click, whatever moves reached the
    // menu before it.
    SetHover(HitPosition(point.x, point.y));
    Choose(m_hover);
}

// Flashes, closes, then posts the command with a null handler, which tells the receiver that
// nothing was dropped. A null item, from a click between entries, closes the menu without a
// command.
void CWndDropMenu::Choose(POSITION item)
{
    Flash();
    // Closed before the post, so the main window's children are enabled when the command runs.
    ShowAt(FALSE, 0, 0);
    CWnd* owner = Receiver();
    if (owner && item) {
        const auto* entry = static_cast<const CWndDropMenuItem*>(m_items.GetAt(item));
        owner->PostMessage(m_message, 0, LPARAM(entry->m_command));
    }
    m_hover = nullptr;
}

void CWndDropMenu::StepHover(int step)
{
    const int count = GetItemCount();
    if (count == 0)
        return;
    const int at = GetHoverIndex();
    // Wraps at both ends; adding count keeps the sum from going negative. With three entries, up
    // from 0 gives (0 - 1 + 3) % 3 = 2. With none highlighted, down starts at the first and up at
    // the last.
    const int next = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
    SetHover(m_items.FindIndex(next));
}

void CWndDropMenu::OnKeyDown(UINT key, UINT, UINT)
{
    if (m_useDropTarget || !IsWindowVisible())
        return;
    switch (key) {
    case VK_ESCAPE:
        Dismiss();
        break;
    case VK_UP:
        StepHover(-1);
        break;
    case VK_DOWN:
        StepHover(1);
        break;
    case VK_RETURN:
        // Return without a highlighted entry leaves the menu open.
        if (m_hover)
            Choose(m_hover);
        break;
    default:
        break;
    }
}

BOOL CWndDropMenu::PreTranslateMessage(MSG* msg)
{
    // A drop strip leaves Escape to the drag, which it cancels; a click
    // menu closes on it.
    if (m_useDropTarget && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return TRUE;
    return CWndDrop::PreTranslateMessage(msg);
}

// CWndDropWithMenu.

BEGIN_MESSAGE_MAP(CWndDropWithMenu, CWndDrop)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_MESSAGE(WM_DROPMENUCOMMAND, OnDropMenuCommand)
END_MESSAGE_MAP()

CWndDropWithMenu::~CWndDropWithMenu()
{
    DeleteHandler();
    if (m_popup.m_hWnd)
        m_popup.DestroyWindow();
}

int CWndDropWithMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CWndDrop::OnCreate(cs) == -1)
        return -1;
    m_popup.Create(nullptr, RECT{0, 0, 200, 200}, WM_DROPMENUCOMMAND, WS_CHILD, 1);
    // The strip posts its commands to its receiver, and this makes that window this one.
    m_popup.SetOwner(this);
    return 0;
}

void CWndDropWithMenu::DeleteHandler()
{
    if (m_handler)
        m_handler->DeleteChain();
    m_handler = nullptr;
}

void CWndDropWithMenu::HidePopup()
{
    if (m_popup.IsWindowVisible()) {
        m_popup.ShowWindow(SW_HIDE);
        // Repaints what the strip covered, and only when it was showing.
        Invalidate(FALSE);
    }
}

void CWndDropWithMenu::StartTimer(UINT delay)
{
    m_pendingDelay = delay;
    // Setting the same timer again restarts the wait, so the strip appears only once the pointer
    // has rested for the full delay.
    SetTimer(kShowTimer, delay);
}

void CWndDropWithMenu::StopTimer()
{
    m_pendingDelay = 0;
    KillTimer(kShowTimer);
}

DWORD CWndDropWithMenu::OnDragEnter(COleDataObject* data, DWORD, CPoint)
{
    // A handler may remain from an earlier drag, since OnDragLeave keeps it for the strip to take.
    DeleteHandler();
    m_handler = m_factory.CreateHandler(data);
    if (m_handler && !m_handler->Accepts(GetDropKinds()))
        DeleteHandler();
    m_accepts = m_handler ? 1 : 0;
    return m_accepts ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

// Picks the menu for what lies under the pointer and starts the wait for its strip. Moves of up to
// 3 pixels repeat the last answer. No menu means refusal, but the handler stays, so a later point
// can accept again; an empty menu accepts without a strip.
DWORD CWndDropWithMenu::OnDragOver(COleDataObject*, DWORD, CPoint point)
{
    const auto answer = [this] { return m_accepts ? DROPEFFECT_COPY : DROPEFFECT_NONE; };
    if (!m_handler || IsNearLastDragPoint(point.x, point.y))
        return answer();
    m_lastDragX = point.x;
    m_lastDragY = point.y;
    const int key = HitTest(point.x, point.y);
    CMenu* menu = GetDropMenu(m_handler, key);
    if (!menu) {
        HidePopup();
        m_accepts = 0;
        return DROPEFFECT_NONE;
    }
    if (menu->GetMenuItemCount() > 0) {
        UINT delay = 500;
        if (key == m_menuKey) {
            if (m_popup.IsWindowVisible()) {
                CRect area;
                m_popup.GetWindowRect(&area);
                // The strip stays while the pointer is within 40 pixels of it, so the user can
                // reach it. Farther off it hides and is offered again at the new place after 250
                // ms instead of 500.
                area.InflateRect(40, 40);
                ScreenToClient(&area);
                if (area.PtInRect(point)) {
                    m_accepts = 1;
                    return DROPEFFECT_COPY;
                }
                HidePopup();
                delay = 250;
            }
        } else {
            HidePopup();
            // Kept after the drag for OnDropMenuCommand, which passes it on with the command.
            m_menuKey = key;
        }
        m_popup.LoadMenuItems(menu);
        StartTimer(delay);
    } else {
        HidePopup();
    }
    m_accepts = 1;
    return DROPEFFECT_COPY;
}

void CWndDropWithMenu::OnTimer(UINT_PTR id)
{
    if (id != kShowTimer) {
        CWndDrop::OnTimer(id);
        return;
    }
    StopTimer();
    if (m_popup.GetItemCount() == 0) {
        m_popup.ShowWindow(SW_HIDE);
        return;
    }
    POINT p{m_lastDragX, m_lastDragY};
    ClientToScreen(&p);
    // Remembered as the drop point for a drop on the strip: the place the strip was opened for,
    // not the entry it lands on.
    m_stripPoint = p;
    RECT client;
    m_popup.GetClientRect(&client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    // Near the right edge the strip opens to the left, with the pointer still 10 inside it. On a
    // screen 1920 wide, a strip of 124 at 1900 would reach 2014, so it starts at 1786 and ends at
    // 1910. The next line does the same for the height.
    const int x = p.x + w - 10 > GetSystemMetrics(SM_CXSCREEN) ? p.x - w + 10 : p.x - 10;
    const int y = p.y + h - 10 > GetSystemMetrics(SM_CYSCREEN) ? p.y - h + 10 : p.y - 10;
    m_popup.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Shown without activation, so the window the drag came from stays active.
    m_popup.ShowWindow(SW_SHOWNA);
}

void CWndDropWithMenu::OnDragLeave()
{
    StopTimer();
    if (m_popup.IsWindowVisible()) {
        POINT cursor;
        GetCursorPos(&cursor);
        CRect own;
        m_popup.GetWindowRect(&own);
        if (own.PtInRect(cursor)) {
            // The drag went onto the strip, or ended over it without coming
            // onto it (the strip showed under a resting pointer): the strip
            // tells which.
            m_popup.AwaitDrag();
            // The handler and m_menuKey are kept here, as a drop on the strip still needs both.
            return;
        }
    }
    HidePopup();
    m_menuKey = 0;
    ForgetLastDragPoint();
}

BOOL CWndDropWithMenu::OnDrop(COleDataObject* data, DWORD, CPoint point)
{
    ForgetLastDragPoint();
    StopTimer();
    // With the strip open, a drop beside it chooses nothing and is turned down.
    if (m_popup.IsWindowVisible()) {
        DeleteHandler();
        HidePopup();
        return FALSE;
    }
    // The handler made when the drag came in: a stranger's data may no longer
    // be readable once it has dropped.
    CDropHandler* handler = m_handler ? m_handler : (data ? m_factory.CreateHandler(data) : nullptr);
    // PostDefaultDrop takes the handler over; a pointer left here would have the chain deleted
    // twice.
    m_handler = nullptr;
    if (!handler)
        return FALSE;
    // A payload that cannot be used is refused: the drag's source hears so
    // now, the user why when the posted drop arrives.
    const BOOL refused = handler->IsRefused();
    // The refusal is read before this call, which may delete the handler.
    m_popup.PostDefaultDrop(handler, point);
    return !refused;
}

// Hands the drag's handler to the strip, which must then post or delete it. Null when this window
// holds none.
CDropHandler* CWndDropWithMenu::TakeDragHandler()
{
    CDropHandler* handler = m_handler;
    m_handler = nullptr;
    if (handler) {
        handler->m_dropX = m_stripPoint.x;
        handler->m_dropY = m_stripPoint.y;
    }
    return handler;
}

// The end of each posted command, from a click, a strip or a default drop. A null handler means a
// click. OnDropCommand is skipped when RefuseDrop answers true, and it must not keep the handler,
// whose chain is deleted right after.
LRESULT CWndDropWithMenu::OnDropMenuCommand(WPARAM wParam, LPARAM lParam)
{
    auto* handler = reinterpret_cast<CDropHandler*>(wParam);
    if (!handler || !handler->RefuseDrop())
        OnDropCommand(int(lParam), handler, m_menuKey);
    if (handler)
        handler->DeleteChain();
    // Reset only now, because OnDropCommand above still needs it.
    m_menuKey = 0;
    Invalidate(FALSE);
    return 0;
}
