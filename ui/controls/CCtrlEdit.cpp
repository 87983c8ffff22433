#include "ui/controls/CCtrlEdit.h"

#include "core/state/CGlobal.h"
#include "platform/win/WinMsgMap.h"
#include "platform/win/WinUser.h"

namespace {

constexpr UINT EM_SCROLLCARET_MSG = 0x00B7;

}  // namespace

CCtrlEdit::CCtrlEdit()
{
    EditEnterMessage();
}

CCtrlEdit::~CCtrlEdit() = default;

UINT CCtrlEdit::EditEnterMessage()
{
    static const UINT message = ::RegisterWindowMessage(u"CCtrlEdit_EN_EDITENTER");
    return message;
}

void CCtrlEdit::Redraw()
{
    if (!m_hWnd)
        return;
    const CString valid = GetValidText();
    if (valid != GetText())
        SetWindowText(valid);
}

CString CCtrlEdit::GetValidText() const
{
    return GetText();
}

bool CCtrlEdit::ShouldEnter(char16_t)
{
    return true;
}

void CCtrlEdit::SetText(LPCTSTR text)
{
    SetWindowText(text);
}

CString CCtrlEdit::GetText() const
{
    CString text;
    if (m_hWnd)
        GetWindowText(text);
    return text;
}

void CCtrlEdit::SetBackColor(COLORREF color)
{
    m_backBrush.DeleteObject();
    m_backBrush.CreateSolidBrush(color);
    if (m_hWnd)
        Invalidate(TRUE);
}

void CCtrlEdit::NotifyOwner(WPARAM code)
{
    CWnd* target = GetOwner();
    if (target && target->m_hWnd)
        target->SendMessage(EditEnterMessage(), code, LPARAM(GetDlgCtrlID()));
}

void CCtrlEdit::DefaultChar(char16_t ch)
{
    DefWindowProc(WM_CHAR, WPARAM(ch), 1);
}

void CCtrlEdit::DefaultKey(UINT key)
{
    DefWindowProc(WM_KEYDOWN, WPARAM(key), 1);
}

void CCtrlEdit::ScrollCaret()
{
    SendMessage(EM_SCROLLCARET_MSG);
}

BOOL CCtrlEdit::PreTranslateMessage(MSG* msg)
{
    // Enter is announced before the key goes on; it is not consumed.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        NotifyOwner(VK_RETURN);
    // Tab leaves a typed field as a click elsewhere does, but the focus it
    // moves need not reach another window of ours: the owner hears the focus
    // loss here, so the field is taken or shows its value again either way.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && m_behavior && (m_routes & ROUTE_KILLFOCUS))
        NotifyOwner(0);
    return CExtEdit::PreTranslateMessage(msg);
}

LRESULT CCtrlEdit::PasteFilter()
{
    int start = 0;
    int end = 0;
    GetSel(start, end);
    DefWindowProc(WM_PASTE, 0, 0);
    const CString valid = GetValidText();
    if (valid != GetText()) {
        SetWindowText(valid);
        SetSel(start, end);
        ScrollCaret();
    }
    return 0;
}

namespace {

// The messages through which the user changes the text (keys go to the
// control inside their message); Enter, Escape and Tab end or leave the edit.
bool IsTyping(UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_CHAR:
        return wParam != VK_RETURN && wParam != VK_ESCAPE && wParam != VK_TAB;
    case WM_KEYDOWN:
        return wParam != VK_RETURN && wParam != VK_ESCAPE && wParam != VK_TAB;
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case EM_UNDO:
        return true;
    default:
        return false;
    }
}

}  // namespace

LRESULT CCtrlEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsTyping(message, wParam) || !m_hWnd)
        return HandleMessage(message, wParam, lParam);
    // Text the user changed is an edit in progress for whoever the field
    // belongs to, from its first keystroke (CGlobal::NoteTyping).
    const CString before = GetText();
    const LRESULT result = HandleMessage(message, wParam, lParam);
    if (m_hWnd && ::IsWindow(m_hWnd) && GetText() != before)
        CGlobal::NoteTyping(m_hWnd);
    return result;
}

LRESULT CCtrlEdit::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CGlobal::WM_COMMIT_EDIT()) {
        // What typed text waits for is a focus loss: its receivers hear one
        // (the owner before the parent, as when the focus goes), while the
        // focus and the text stay as they are.
        if (m_behavior && (m_routes & ROUTE_KILLFOCUS))
            NotifyOwner(0);
        if (CWnd* parent = GetParent(); parent && parent->m_hWnd)
            parent->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), EN_KILLFOCUS), LPARAM(m_hWnd));
        return 1;
    }
    switch (message) {
    case WM_SETTEXT: {
        const LRESULT result = CExtEdit::WindowProc(message, wParam, lParam);
        const CString set(reinterpret_cast<LPCTSTR>(lParam));
        const CString valid = GetValidText();
        if (valid != set)
            SetWindowText(valid);
        return result;
    }
    case WM_PASTE:
        return m_behavior && (m_routes & ROUTE_PASTE) ? m_behavior->BehaviorPaste() : PasteFilter();
    case WM_CUT: {
        int start = 0;
        int end = 0;
        GetSel(start, end);
        if (start != end) {
            SendMessage(WM_COPY);
            ReplaceSel(u"", FALSE);
        }
        return 0;
    }
    case WM_CLEAR: {
        int start = 0;
        int end = 0;
        GetSel(start, end);
        if (start != end)
            SendMessage(WM_KEYDOWN, VK_DELETE, 0);
        return 0;
    }
    case WM_CHAR:
        if (m_behavior && (m_routes & ROUTE_CHAR)) {
            m_behavior->BehaviorChar(UINT(wParam), LOWORD(DWORD_PTR(lParam)), HIWORD(DWORD_PTR(lParam)));
            return 0;
        }
        break;
    case WM_KEYDOWN:
        if (m_behavior && (m_routes & ROUTE_KEYDOWN)) {
            m_behavior->BehaviorKeyDown(UINT(wParam), LOWORD(DWORD_PTR(lParam)), HIWORD(DWORD_PTR(lParam)));
            return 0;
        }
        break;
    case WM_KILLFOCUS:
        if (m_behavior && (m_routes & ROUTE_KILLFOCUS)) {
            // The owner hears of the focus loss before the text is normalised.
            NotifyOwner(0);
            m_behavior->BehaviorKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
            return 0;
        }
        break;
    default:
        break;
    }
    return CExtEdit::WindowProc(message, wParam, lParam);
}

BOOL CCtrlEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if ((message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC)
        && (m_backBrush.GetSafeHandle() || (m_colorFlags & COLOR_ALWAYS))) {
        CDC* dc = reinterpret_cast<CDC*>(wParam);
        if (!m_backBrush.GetSafeHandle()) {
            // Bit 0 without a brush: keep the context's own background.
            m_backBrush.CreateSolidBrush(dc->GetBkColor());
        }
        if (m_textColor)
            dc->SetTextColor(m_textColor);
        LOGBRUSH log;
        if (m_backBrush.GetLogBrush(&log))
            dc->SetBkColor(log.lbColor);
        if (result)
            *result = reinterpret_cast<LRESULT>(HBRUSH(m_backBrush.GetSafeHandle()));
        return TRUE;
    }
    return CExtEdit::OnChildNotify(message, wParam, lParam, result);
}

// The behaviour base: each slot's own handling is the edit's.

void CCtrlEditBehavior::BehaviorKeyDown(UINT, UINT, UINT)
{
    m_pEdit->Default();
}

void CCtrlEditBehavior::BehaviorKillFocus(CWnd*)
{
    m_pEdit->Default();
}

LRESULT CCtrlEditBehavior::BehaviorPaste()
{
    return m_pEdit->PasteFilter();
}

LRESULT CCtrlEditBehavior::BehaviorDefault()
{
    return m_pEdit->Default();
}

void CCtrlEditBehavior::BehaviorRedraw()
{
    m_pEdit->Redraw();
}

bool CCtrlEditBehavior::BehaviorShouldEnter(char16_t ch)
{
    return m_pEdit->ShouldEnter(ch);
}

bool CCtrlEditBehavior::ModifyFlags(UINT add, UINT remove)
{
    const UINT flags = add | (m_uFlags & ~remove);
    if (flags == m_uFlags)
        return false;
    m_uFlags = flags;
    BehaviorRedraw();
    return true;
}

// Alphanumeric fields.

CCtrlEditAlphanumeric::CCtrlEditAlphanumeric(int maxChars, LPCTSTR invalidChars)
    : CCtrlEditBehavior(this), m_maxChars(maxChars), m_invalidChars(invalidChars ? invalidChars : u"")
{
    m_behavior = this;
    m_routes = ROUTE_CHAR;
}

void CCtrlEditAlphanumeric::SetInvalidCharacters(LPCTSTR chars)
{
    const CString next(chars ? chars : u"");
    if (next == m_invalidChars)
        return;
    m_invalidChars = next;
    BehaviorRedraw();
}

CString CCtrlEditAlphanumeric::BehaviorValidText() const
{
    std::u16string text = Text();
    if (m_maxChars > 0 && int(text.size()) > m_maxChars)
        text.resize(std::size_t(m_maxChars));
    const std::u16string_view invalid = m_invalidChars.View();
    for (std::size_t i = text.size(); i > 0; --i)
        if (invalid.find(text[i - 1]) != std::u16string_view::npos)
            text.erase(i - 1, 1);
    return CString(text);
}

void CCtrlEditAlphanumeric::BehaviorChar(UINT ch, UINT, UINT)
{
    if (IsReadOnly())
        return;
    const char16_t c = char16_t(ch);
    if (m_invalidChars.View().find(c) != std::u16string_view::npos) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    if (m_maxChars > 0 && GetWindowTextLength() >= m_maxChars && c >= 0x20) {
        // A full field overwrites the character after the caret.
        int start = 0;
        int end = 0;
        GetSel(start, end);
        if (start < m_maxChars && BehaviorShouldEnter(c)) {
            SetSel(start, start + 1);
            ScrollCaret();
            ReplaceSel(CString(c), TRUE);
        }
        return;
    }
    if (BehaviorShouldEnter(c))
        DefaultChar(c);
}
