#include "ui/editors/CTimeLineTime.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "platform/win/WinClass.h"
#include "platform/win/WinDC.h"
#include "ui/controls/CExtLayoutManager.h"
#include "ui/editors/CTimeLineScale.h"

#include <algorithm>
#include <cmath>
#include <utility>

IMPLEMENT_DYNAMIC(CTimeLineTime, CWnd)

namespace {

const UINT& EditEnter()
{
    static const UINT message = CCtrlEdit::EditEnterMessage();
    return message;
}

const UINT& EditTyped()
{
    static const UINT message = CGlobal::WM_EDIT_TYPED();
    return message;
}

// The control-colour kinds of the edit's messages.
constexpr UINT kColorMessageBox = 0;
constexpr UINT kColorEdit = 1;

} // namespace

BEGIN_MESSAGE_MAP(CTimeLineTime, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_REGISTERED_MESSAGE(EditEnter(), OnEditEnter)
    ON_REGISTERED_MESSAGE(EditTyped(), OnEditTyped)
    ON_NOTIFY(TCN_SELCHANGING, CTimeLineTime::kTabsId, OnTabChanging)
END_MESSAGE_MAP()

int CTimeLineTime::CTabs::OnTabWndQueryItemExtent(int, int proposed) const
{
    // A quarter of the strip, or the caption's width where that is more: a
    // quarter of the narrow strip cut both captions to a letter.
    CRect client;
    GetClientRect(&client);
    return std::max(MulDiv(client.Width(), 1, 4), proposed);
}

CTimeLineTime::CTimeLineTime() = default;

CTimeLineTime::~CTimeLineTime()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CTimeLineTime::Create(CTimeLineScale* scale, DWORD style, const RECT& rect, CWnd* parent, UINT message, UINT id)
{
    m_scale = scale;
    m_message = message;
    return CreateEx(0, AfxRegisterWndClass(0), u"CTimeLineTime", style | WS_BORDER | WS_CLIPCHILDREN, rect, parent,
                    id);
}

int CTimeLineTime::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    CRect client;
    GetClientRect(&client);
    if (!m_edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 80, 16}, this, kEditId))
        return -1;
    m_edit.Set24HourFormat(true);
    const double rate = m_scale ? m_scale->GetFrameRate() : 25.0;
    m_edit.SetFrameRate(int(rate + 0.5));
    m_edit.SetFont(CGlobal::Instance().GetFont(2, 9, false, false));
    m_edit.SetTime(0, 0, 0, 0);
    const int half = client.Height() / 2;
    if (!m_tabs.Create(this, RECT{0, half + 1, client.right, client.bottom}, kTabsId))
        return -1;
    m_tabs.StripStyleModify(0, CExtTabWnd::STYLE_SCROLL_TABS);
    m_tabs.ItemInsert(CResString(kCompactText));
    m_tabs.ItemInsert(CResString(kExpandedText));
    m_tabs.SelectionSet(0);
    m_tab = 0;
    return 0;
}

void CTimeLineTime::OnSize(UINT, int cx, int cy)
{
    if (!m_edit.m_hWnd)
        return;
    // Measured apart from the edit in its font: a context taken on the edit
    // itself would leave it showing the picture it had then, so the time it
    // is given later never showed.
    const CSize extent = GetWindowTextExtent(&m_edit);
    m_edit.MoveWindow((cx - extent.cx) / 2, (cy / 2 - extent.cy) / 2, extent.cx, extent.cy);
    m_tabs.MoveWindow(0, cy / 2 + 1, cx, cy - (cy / 2 + 1));
}

BOOL CTimeLineTime::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CTimeLineTime::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, CGlobal::Instance().GetColor(0));
    dc.FillSolidRect(0, client.Height() / 2, client.Width(), 1, CGlobal::Instance().GetColor(1));
}

HBRUSH CTimeLineTime::OnCtlColor(CDC* dc, CWnd*, UINT type)
{
    if (type != kColorEdit && type != kColorMessageBox)
        return nullptr;
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    dc->SetBkColor(CGlobal::Instance().GetColor(0));
    return CGlobal::Instance().GetBkBrush();
}

void CTimeLineTime::SetTime(int hours, int minutes, int seconds, int frames)
{
    if (!m_typing)
        m_edit.SetTime(hours, minutes, seconds, frames);
}

void CTimeLineTime::ResetRate()
{
    const double rate = m_scale ? m_scale->GetFrameRate() : 25.0;
    m_edit.SetFrameRate(int(rate + 0.5));
    SetTime(0, 0, 0, 0);
}

LRESULT CTimeLineTime::OnEditTyped(WPARAM, LPARAM)
{
    m_typing = true;
    return 1;
}

BOOL CTimeLineTime::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN || msg->wParam != VK_ESCAPE || msg->hwnd != m_edit.m_hWnd || !m_typing)
        return CWnd::PreTranslateMessage(msg);
    // Escape drops the typed time: the display follows the cursor again at
    // once, and a later focus loss has nothing to take.
    m_typing = false;
    int h = 0, m = 0, s = 0, f = 0;
    if (m_scale)
        m_scale->GetTimecode(m_scale->GetCursor()->GetFrame(), h, m, s, f);
    m_edit.SetTime(h, m, s, f);
    return TRUE;
}

LRESULT CTimeLineTime::OnEditEnter(WPARAM key, LPARAM)
{
    // Enter or a focus loss takes the typed time; what the edit shows from
    // here on is the cursor's. A focus loss with nothing typed (Escape
    // dropped it, or the field was only clicked) leaves the cursor where it
    // is: the display may lag a playing cursor by a frame.
    const bool typed = std::exchange(m_typing, false);
    if (!m_scale || (!typed && key != VK_RETURN))
        return 0;
    int h = m_edit.GetHour();
    int m = m_edit.GetMinute();
    int s = m_edit.GetSecond();
    int f = m_edit.GetFrame();
    if (!m_scale->SetCursorTimecodeAndNotify(h, m, s, f))
        m_edit.SetTime(h, m, s, f);
    return 0;
}

BOOL CTimeLineTime::AskOwner(int to)
{
    CWnd* owner = GetOwner();
    return owner ? owner->SendMessage(m_message, WPARAM(to), LPARAM(m_tab)) != 0 : TRUE;
}

void CTimeLineTime::OnTabChanging(NMHDR*, LRESULT* result)
{
    // The strip reports after it moved: its selection is the tab asked for.
    const int to = m_tabs.SelectionGet();
    if (to == m_tab || AskOwner(to)) {
        m_tab = to;
        *result = 0;
    } else {
        *result = 1;
    }
}

void CTimeLineTime::SelectTab(int index)
{
    if (index < 0 || index > 1 || index == m_tab)
        return;
    if (!AskOwner(index))
        return;
    m_tab = index;
    m_tabs.SelectionSet(index);
}

// ---- CTimeLineZoom -----------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTimeLineZoom, CWnd)

BEGIN_MESSAGE_MAP(CTimeLineZoom, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CTimeLineZoom::CTimeLineZoom() = default;

CTimeLineZoom::~CTimeLineZoom()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CTimeLineZoom::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, UINT message)
{
    m_message = message;
    return CreateEx(0, AfxRegisterWndClass(0), u"CTimeLineZoom", style | WS_BORDER, rect, parent, id);
}

int CTimeLineZoom::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    CRect client;
    GetClientRect(&client);
    RECT place{17, 0, std::max(17, int(client.right) - 17), client.bottom};
    if (!m_slider.Create(WS_CHILD | WS_VISIBLE | TBS_NOTICKS, place, this, kSliderId, 0))
        return -1;
    m_slider.SetColors(RGB(255, 255, 255), 0x6BCEFA, CGlobal::Instance().GetColor(0));
    m_slider.SetRange(0, kLevels - 1);
    m_slider.SetPos(kLevels - 1);
    m_lastPos = kLevels - 1;
    m_tip = CResString(kTipText);
    EnableToolTips(TRUE);
    return 0;
}

void CTimeLineZoom::OnSize(UINT, int cx, int cy)
{
    if (m_slider.m_hWnd)
        m_slider.MoveWindow(17, 0, std::max(cx - 34, 0), cy);
}

BOOL CTimeLineZoom::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, CGlobal::Instance().GetColor(0));
    return TRUE;
}

void CTimeLineZoom::OnHScroll(UINT, UINT, CScrollBar*)
{
    const int pos = m_slider.GetPos();
    if (pos == m_lastPos)
        return;
    m_lastPos = pos;
    if (CWnd* owner = GetOwner())
        owner->PostMessage(m_message, WPARAM(kLevels - 1 - pos), 0);
}

LRESULT CTimeLineZoom::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header && header->code == TTN_NEEDTEXTW) {
            reinterpret_cast<NMTTDISPINFOW*>(lParam)->lpszText = const_cast<LPTSTR>(LPCTSTR(m_tip));
            return 0;
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
