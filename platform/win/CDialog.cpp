#include "platform/win/CDialog.h"

#include "platform/lang/CLangModule.h"
#include "platform/mfc/CStringQt.h"
#include "platform/win/CWinApp.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/WinControls.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinHost.h"
#include "platform/win/WinKeys.h"

#include <QApplication>
#include <QChar>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// Pixels per 4 horizontal and 8 vertical dialog units for the 8-point
// interface font at 96 dpi.
constexpr int kBaseX = 6;
constexpr int kBaseY = 13;

// How long a scripted dialog may wait for its driver to end it.
constexpr DWORD kScriptedLoop_ms = 10000;

// The height a window manager's title bar and frame may add above and below
// a dialog's client area: what a box leaves of the screen's height for them.
constexpr int kFrameTop = 30;
constexpr int kFrameHeight = 40;

// The window on the screen that holds `wnd`: itself, or the pop-up or
// top-level window its chain of child windows ends in.
CWnd* ScreenWindowOf(CWnd* wnd)
{
    while (wnd && (wnd->GetStyle() & WS_CHILD) && wnd->GetParent())
        wnd = wnd->GetParent();
    return wnd;
}

// The free area (less panels and docks) of the screen that shows `window`,
// else of the primary screen.
QRect ScreenAreaOf(CWnd* window)
{
    QScreen* screen = nullptr;
    if (window) {
        RECT r;
        window->GetWindowRect(&r);
        screen = QGuiApplication::screenAt(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Centred on the owner, else on the screen, and moved into the screen's free
// area where that leaves some of it outside (a tall box over a small owner
// near the screen's edge went off the screen with its buttons).
QRect CentredOn(CWnd* owner, QSize size)
{
    QRect area = ScreenAreaOf(owner);
    const QRect screen = area;
    if (owner) {
        RECT r;
        owner->GetWindowRect(&r);
        area = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    QRect place(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
    place.moveLeft(std::max(screen.left(), std::min(place.left(), screen.right() + 1 - size.width())));
    place.moveTop(std::max(screen.top() + kFrameTop, std::min(place.top(), screen.bottom() + 1 - size.height())));
    return place;
}

// The modal dialogs open on this thread, innermost last.
std::vector<HWND>& OpenModals()
{
    thread_local std::vector<HWND> open;
    return open;
}

// The innermost open modal dialog that shows; null when none does.
CWnd* InnermostModal()
{
    for (auto it = OpenModals().rbegin(); it != OpenModals().rend(); ++it) {
        CWnd* open = CWnd::FromHandle(*it);
        if (::IsWindow(*it) && open && open->IsWindowVisible())
            return open;
    }
    return nullptr;
}

bool IsPushButton(CWnd* wnd)
{
    if (!wnd || wnd->GetClassName().CompareNoCase(u"Button") != 0)
        return false;
    const DWORD kind = wnd->GetStyle() & BS_TYPEMASK;
    return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nTemplateId(templateId), m_pParentWnd(parent)
{
}

SIZE CDialog::DialogSize() const
{
    RECT rect{0, 0, 200, 100};
    if (auto size = CLangModule::Get().GetDialogSize(m_nTemplateId))
        rect = RECT{0, 0, size->width, size->height};
    MapDialogRect(&rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

void CDialog::MapDialogRect(RECT* rect) const
{
    if (!rect)
        return;
    rect->left = rect->left * kBaseX / 4;
    rect->right = rect->right * kBaseX / 4;
    rect->top = rect->top * kBaseY / 8;
    rect->bottom = rect->bottom * kBaseY / 8;
}

BOOL CDialog::CreateDialogWindow(CWnd* parent, bool modal)
{
    m_modal = modal;
    m_ended = false;
    m_result = 0;
    const SIZE size = DialogSize();
    const QRect place = CentredOn(ScreenWindowOf(parent), QSize(size.cx, size.cy));
    const auto layout = CLangModule::Get().GetDialogTemplate(m_nTemplateId);
    CString caption = DialogCaption();
    if (caption.IsEmpty() && layout)
        caption = layout->caption;
    if (!CreateEx(WS_EX_DLGMODALFRAME, u"#32770", caption, DialogStyle(),
                  RECT{place.left(), place.top(), place.left() + size.cx, place.top() + size.cy}, parent, 0))
        return FALSE;
    m_templateControls.clear();
    if (layout) {
        for (const LangDialogControl& entry : layout->controls) {
            RECT rect{entry.x, entry.y, entry.x + entry.width, entry.y + entry.height};
            MapDialogRect(&rect);
            auto control = std::make_unique<CWnd>();
            const std::u16string className = QString::fromStdString(entry.className).toStdU16String();
            if (control->CreateEx(0, className.c_str(), entry.text, entry.style | 0x40000000 /* WS_CHILD */, rect, this,
                                  entry.id))
                m_templateControls.push_back(std::move(control));
        }
    }
    CreateControls();
    const LRESULT focus = SendMessage(WM_INITDIALOG, 0, 0);
    if (focus && ::IsWindow(m_hWnd)) {
        if (CWnd* first = GetNextDlgTabItem(nullptr))
            first->SetFocus();
    }
    return ::IsWindow(m_hWnd);
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nTemplateId = templateId;
    m_pParentWnd = parent;
    if (!CreateDialogWindow(parent, false))
        return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

CWnd* CDialog::ActiveModalOwner()
{
    if (CWnd* innermost = InnermostModal())
        return innermost;
    CWnd* main = AfxGetMainWnd();
    return main && ::IsWindow(main->m_hWnd) && main->IsWindowVisible() ? main : nullptr;
}

CWnd* CDialog::OwnerFor(CWnd* parent)
{
    CWnd* innermost = InnermostModal();
    if (!innermost)
        return parent ? parent : ActiveModalOwner();
    // Code often names the main window (or the top of its owners) for its
    // box. Kept above that window only, the box went behind the dialog the
    // user clicked, which had the keyboard but took no input: every key was
    // lost until the box was found and clicked.
    for (CWnd* wnd = parent; wnd; wnd = wnd->GetParent()) {
        if (wnd->m_hWnd == innermost->m_hWnd)
            return parent;
    }
    return innermost;
}

INT_PTR CDialog::DoModal()
{
    const CModalLoop loop;
    // A dialog belongs to the window that is active when it opens (the
    // innermost open dialog, else its parent or the main window): the window
    // manager keeps it above that window, which takes no input while it is
    // open (else a command there could destroy the window whose handler
    // opened the dialog). Without a window that shows, the main window still
    // takes no input.
    CWnd* above = OwnerFor(m_pParentWnd);
    CWnd* owner = above ? above->GetTopLevelParent() : AfxGetMainWnd();
    const bool ownerWasEnabled = owner && owner->IsWindowEnabled();
    if (owner)
        owner->EnableWindow(FALSE);
    CModalResponder& responder = CModalResponder::Get();
    const bool scripted = responder.IsTestMode();
    // The answer is taken before the window exists, as a user's choice would
    // follow it; a missing answer still shows (and tears down) the dialog.
    std::optional<CModalResponder::Answer> answer;
    if (scripted)
        answer = TakeScriptedAnswer();
    if (!CreateDialogWindow(above, true)) {
        if (owner && ownerWasEnabled)
            owner->EnableWindow(TRUE);
        return -1;
    }
    OpenModals().push_back(m_hWnd);
    // Marked modal for the window manager, which then gives the keyboard to
    // the dialog when its owner is clicked.
    if (WinHost* host = WinHost::FromWnd(this); host && host->Widget() && above)
        host->Widget()->setWindowModality(Qt::WindowModal);
    if (!m_ended)
        ShowWindow(SW_SHOW);
    if (!m_ended) {
        if (!scripted) {
            PumpMessagesUntil([this] { return m_ended || !::IsWindow(m_hWnd); });
        } else if (!answer) {
            // As if the user pressed Esc.
            SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDCANCEL), BN_CLICKED), 0);
            if (!m_ended)
                EndDialog(IDCANCEL);
        } else if (answer->driver) {
            answer->driver(this);
            if (!PumpMessagesUntil([this] { return m_ended || !::IsWindow(m_hWnd); }, kScriptedLoop_ms)) {
                responder.Take(CModalResponder::Kind::Dialog, "a driven dialog that never ended");
                EndDialog(IDCANCEL);
            }
        } else {
            // As if the user pressed the button.
            SendMessage(WM_COMMAND, MAKEWPARAM(WORD(answer->button), BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(answer->button) ? GetDlgItem(answer->button)->m_hWnd
                                                                            : nullptr));
            if (!m_ended)
                EndDialog(answer->button);
        }
    }
    std::erase(OpenModals(), m_hWnd);
    if (owner && ownerWasEnabled)
        owner->EnableWindow(TRUE);
    const int result = m_result;
    if (::IsWindow(m_hWnd))
        DestroyWindow();
    m_templateControls.clear();
    return result;
}

void CDialog::EndDialog(int result)
{
    m_result = result;
    m_ended = true;
    if (!m_modal)
        ShowWindow(SW_HIDE);
}

std::optional<CModalResponder::Answer> CDialog::TakeScriptedAnswer()
{
    return CModalResponder::Get().Take(CModalResponder::Kind::Dialog, "dialog " + std::to_string(m_nTemplateId));
}

BOOL CDialog::OnInitDialog()
{
    return TRUE;
}

void CDialog::OnOK()
{
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        LRESULT result = 0;
        if (OnWndMsg(message, wParam, lParam, &result))
            return result;
        return OnInitDialog();
    }
    case WM_CLOSE: {
        // Closing a dialog is its Cancel, unless its map takes WM_CLOSE itself.
        LRESULT result = 0;
        if (!DispatchMapMessage(message, wParam, lParam, &result))
            SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDCANCEL), BN_CLICKED), 0);
        return 0;
    }
    case DM_GETDEFID:
        return MAKELONG(WORD(m_defaultId), DC_HASDEFID);
    case DM_SETDEFID:
        m_defaultId = UINT(wParam);
        return TRUE;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

CWnd* CDialog::GetNextDlgTabItem(CWnd* from, BOOL previous) const
{
    std::vector<CWnd*> stops;
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if ((child->GetStyle() & WS_TABSTOP) && child->IsWindowVisible() && child->IsWindowEnabled())
            stops.push_back(child);
    }
    if (stops.empty())
        return nullptr;
    const auto at = std::find(stops.begin(), stops.end(), from);
    if (at == stops.end())
        return previous ? stops.back() : stops.front();
    const std::size_t index = std::size_t(at - stops.begin());
    return stops[previous ? (index + stops.size() - 1) % stops.size() : (index + 1) % stops.size()];
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN || !::IsWindow(m_hWnd))
        return FALSE;
    CWnd* target = CWnd::FromHandle(msg->hwnd);
    // Multi-line edits keep Enter and Tab for themselves.
    // A read-only one (a long box text) leaves them to the dialog.
    const bool wantsKeys = target && target->GetClassName().CompareNoCase(u"Edit") == 0
                           && (target->GetStyle() & ES_MULTILINE) && !(target->GetStyle() & ES_READONLY);
    switch (msg->wParam) {
    case VK_RETURN: {
        if (wantsKeys)
            return FALSE;
        UINT id = m_defaultId;
        if (IsPushButton(target))
            id = UINT(target->GetDlgCtrlID());
        CWnd* button = GetDlgItem(int(id));
        if (button && !button->IsWindowEnabled()) {
            ::MessageBeep(0);
            return TRUE;
        }
        SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
        return TRUE;
    }
    case VK_ESCAPE: {
        CWnd* button = GetDlgItem(IDCANCEL);
        SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDCANCEL), BN_CLICKED), reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
        return TRUE;
    }
    case VK_TAB: {
        if (wantsKeys)
            return FALSE;
        const bool back = (::GetKeyState(int(VK_SHIFT)) & 0x8000) != 0;
        if (CWnd* next = GetNextDlgTabItem(target, back ? TRUE : FALSE))
            next->SetFocus();
        return TRUE;
    }
    default:
        return PressMnemonic(target, UINT(msg->wParam)) ? TRUE : FALSE;
    }
}

bool CDialog::PressMnemonic(CWnd* focus, UINT key)
{
    // A letter or digit alone, typed where no control takes text (a button
    // has the focus, or nothing has), presses the button it underlines, as
    // the Alt key with it does.
    const bool letter = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    if (!letter || (::GetKeyState(int(VK_CONTROL)) & 0x8000) || (::GetKeyState(int(VK_MENU)) & 0x8000))
        return false;
    if (focus && focus != this && focus->GetClassName().CompareNoCase(u"Button") != 0)
        return false;
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (!IsPushButton(child) || !child->IsWindowVisible() || !child->IsWindowEnabled())
            continue;
        CString text;
        child->GetWindowText(text);
        for (int i = 0; i + 1 < text.GetLength(); ++i) {
            if (text[i] != u'&')
                continue;
            const char16_t marked = text[i + 1];
            if (marked == u'&') {
                ++i;  // "&&" is a plain ampersand
                continue;
            }
            if (QChar(marked).toUpper().unicode() != key)
                break;
            SendMessage(WM_COMMAND, MAKEWPARAM(WORD(child->GetDlgCtrlID()), BN_CLICKED),
                        reinterpret_cast<LPARAM>(child->m_hWnd));
            return true;
        }
    }
    return false;
}

// Message boxes.

namespace {

std::mutex& AppNameLock()
{
    static std::mutex lock;
    return lock;
}

CString& AppName()
{
    static CString name;
    return name;
}

struct BoxButton {
    int id;
    UINT textId;
    const char16_t* fallback;
};

class CMessageBoxDlg : public CDialog {
public:
    CMessageBoxDlg(CWnd* owner, const CString& text, const CString& caption, UINT type)
        : m_text(text), m_caption(caption), m_type(type)
    {
        m_pParentWnd = owner;
    }

    std::vector<int> ButtonIds() const
    {
        switch (m_type & 0xF) {
        case MB_OKCANCEL:
            return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE:
            return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL:
            return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO:
            return {IDYES, IDNO};
        case MB_RETRYCANCEL:
            return {IDRETRY, IDCANCEL};
        default:
            return {IDOK};
        }
    }

protected:
    SIZE DialogSize() const override { return Measure().size; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT && Icon()) {
            CPaintDC dc(this);
            DrawIcon(dc);
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
    CString DialogCaption() const override { return m_caption; }
    /// What Esc and closing answer: Cancel, else No, else the one button;
    /// 0 for a box without such an answer (Abort, Retry and Ignore), which
    /// has no close box and takes neither Esc nor the window manager's close.
    int CloseAnswer() const
    {
        const std::vector<int> ids = ButtonIds();
        for (const int id : {IDCANCEL, IDNO})
            if (std::find(ids.begin(), ids.end(), id) != ids.end())
                return id;
        return ids.size() == 1 ? ids.front() : 0;
    }
    bool HasCloseAnswer() const { return CloseAnswer() != 0; }
    DWORD DialogStyle() const override
    {
        return HasCloseAnswer() ? CDialog::DialogStyle() : CDialog::DialogStyle() & ~WS_SYSMENU;
    }
    void CreateControls() override
    {
        const Layout layout = Measure();
        const SIZE size = layout.size;
        const RECT textRect{TextLeft(), 12, size.cx - 16, size.cy - 44};
        if (layout.scrolls) {
            // Read-only, so Enter and Tab still reach the box's buttons; the
            // text can be selected and copied whole.
            m_scroller.CreateEx(WS_EX_CLIENTEDGE, u"Edit", m_text,
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY, textRect,
                                this, kTextId);
        } else {
            m_label.Create(m_text, WS_CHILD | WS_VISIBLE | SS_LEFT, textRect, this, kTextId);
        }
        const std::vector<int> ids = ButtonIds();
        const int defaultIndex = std::min<int>(int((m_type >> 8) & 0xF), int(ids.size()) - 1);
        int x = (size.cx - int(ids.size()) * 82 + 7) / 2;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const DWORD kind = int(i) == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
            m_buttons.push_back(std::make_unique<CButton>());
            m_buttons.back()->Create(ButtonText(ids[i]), WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind,
                                RECT{x, size.cy - 34, x + 75, size.cy - 11}, this, UINT(ids[i]));
            x += 82;
        }
        SetDefID(UINT(ids[std::size_t(defaultIndex)]));
    }
    std::optional<CModalResponder::Answer> TakeScriptedAnswer() override
    {
        return CModalResponder::Get().Take(CModalResponder::Kind::MessageBox,
                                           "message box \"" + ToQString(m_text).toStdString() + "\"");
    }
    BOOL OnInitDialog() override
    {
        if (CWnd* button = GetDlgItem(int(GetDefID())))
            button->SetFocus();
        return FALSE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const int id = LOWORD(wParam);
        const std::vector<int> ids = ButtonIds();
        if (HIWORD(wParam) == BN_CLICKED && std::find(ids.begin(), ids.end(), id) != ids.end()) {
            EndDialog(id);
            return TRUE;
        }
        // Esc or closing the box gives its close answer; without one it
        // does nothing.
        if (HIWORD(wParam) == BN_CLICKED && id == IDCANCEL) {
            if (HasCloseAnswer())
                EndDialog(CloseAnswer());
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }

private:
    static constexpr int kIconLeft = 14;
    static constexpr UINT kTextId = 0xFFFF;
    // A box whose text scrolls is this wide (where the screen allows), so
    // long paths break into fewer lines.
    static constexpr int kScrollingWidth = 640;

    struct Layout {
        SIZE size{};
        bool scrolls = false;  ///< the text shows in a scrolling field
    };

    /// The height of the text wrapped into `width` pixels, as the label's
    /// widget wraps it: an estimate by characters fell a line short for long
    /// paths and the box cut off its last line.
    int TextHeight(int width) const
    {
        const QFontMetrics metrics(QApplication::font("QLabel"));
        return metrics
            .boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20), Qt::AlignLeft | Qt::TextWordWrap, ToQString(m_text))
            .height();
    }

    /// The box's client size: its text's, as wide as it needs up to a limit.
    /// A box never grows past the screen's free height: a text taller than
    /// that (a list of many files) shows in a scrolling field and the box
    /// takes the height the screen leaves, so its buttons stay on the screen.
    Layout Measure() const
    {
        const int buttons = int(ButtonIds().size());
        const int least = buttons * 82 + 20;
        int width = std::max(least, std::min(480 + TextLeft(), int(m_text.GetLength()) * 7 + 24 + TextLeft()));
        const int iconHeight = Icon() ? kIconTop + kIconSide + 46 : 0;
        const int height = std::max(60 + std::max(TextHeight(width - 16 - TextLeft()), 16), iconHeight);
        const QRect screen = ScreenAreaOf(CDialog::OwnerFor(m_pParentWnd));
        const int room = std::max(screen.height() - kFrameTop - kFrameHeight, iconHeight);
        if (height <= room)
            return Layout{SIZE{width, height}, false};
        width = std::max(least, std::min(std::max(width, kScrollingWidth), screen.width() - 16));
        return Layout{SIZE{width, room}, true};
    }

    static constexpr int kIconTop = 12;
    static constexpr int kIconSide = 32;

    /// The icon asked for: MB_ICONSTOP, MB_ICONQUESTION, MB_ICONEXCLAMATION
    /// or MB_ICONINFORMATION; 0 for none.
    UINT Icon() const
    {
        const UINT icon = m_type & 0xF0;
        return icon >= MB_ICONSTOP && icon <= MB_ICONINFORMATION ? icon : 0;
    }
    int TextLeft() const { return Icon() ? kIconLeft + kIconSide + 14 : 16; }

    /// The icon, drawn: a red disc with a white cross (stop), a blue disc
    /// with a white "?" or "i", a yellow triangle with a black "!".
    void DrawIcon(CDC& dc) const
    {
        const RECT box{kIconLeft, kIconTop, kIconLeft + kIconSide, kIconTop + kIconSide};
        const UINT icon = Icon();
        const COLORREF fill = icon == MB_ICONSTOP          ? RGB(204, 32, 32)
                              : icon == MB_ICONEXCLAMATION ? RGB(250, 200, 30)
                                                           : RGB(32, 96, 200);
        CBrush brush(fill);
        CPen edge(PS_SOLID, 1, icon == MB_ICONEXCLAMATION ? RGB(120, 90, 0) : fill);
        CBrush* oldBrush = dc.SelectObject(&brush);
        CPen* oldPen = dc.SelectObject(&edge);
        if (icon == MB_ICONEXCLAMATION) {
            const POINT corners[] = {{(box.left + box.right) / 2, box.top}, {box.right - 1, box.bottom - 2},
                                     {box.left, box.bottom - 2}};
            dc.Polygon(corners, 3);
        } else {
            dc.Ellipse(&box);
        }
        if (icon == MB_ICONSTOP) {
            CPen cross(PS_SOLID, 4, RGB(255, 255, 255));
            dc.SelectObject(&cross);
            dc.MoveTo(box.left + 10, box.top + 10);
            dc.LineTo(box.right - 10, box.bottom - 10);
            dc.MoveTo(box.right - 10, box.top + 10);
            dc.LineTo(box.left + 10, box.bottom - 10);
            dc.SelectObject(&edge);
        } else {
            CFont font;
            font.CreateFont(-22, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Sans");
            CFont* oldFont = dc.SelectObject(&font);
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(icon == MB_ICONEXCLAMATION ? RGB(0, 0, 0) : RGB(255, 255, 255));
            RECT text = box;
            if (icon == MB_ICONEXCLAMATION)
                text.top += 6;
            dc.DrawText(icon == MB_ICONQUESTION ? CString(u"?") : icon == MB_ICONEXCLAMATION ? CString(u"!") : CString(u"i"),
                        &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            dc.SelectObject(oldFont);
        }
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
    }

    static CString ButtonText(int id)
    {
        switch (id) {
        case IDOK: return u"OK";
        case IDCANCEL: return u"Cancel";
        case IDABORT: return u"&Abort";
        case IDRETRY: return u"&Retry";
        case IDIGNORE: return u"&Ignore";
        case IDYES: return u"&Yes";
        case IDNO: return u"&No";
        default: return u"";
        }
    }

    CString m_text;
    CString m_caption;
    UINT m_type;
    CStatic m_label;
    CWnd m_scroller;
    std::vector<std::unique_ptr<CButton>> m_buttons;
};

}  // namespace

int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type)
{
    CModalResponder& responder = CModalResponder::Get();
    CModalResponder::Seen seen;
    seen.text = text ? text : u"";
    seen.caption = caption ? caption : u"";
    seen.type = type;
    responder.Record(CModalResponder::Kind::MessageBox, seen);
    CMessageBoxDlg box(CWnd::FromHandle(owner), seen.text, seen.caption, type);
    return int(box.DoModal());
}

void AfxSetAppName(const CString& name)
{
    std::lock_guard guard(AppNameLock());
    AppName() = name;
}

CString AfxGetAppName()
{
    std::lock_guard guard(AppNameLock());
    return AppName();
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT)
{
    const CString caption = AfxGetAppName();
    // The application's box names no icon only where its buttons tell one:
    // a question for Yes and No, a warning for OK and Cancel.
    if (!(type & 0xF0)) {
        const UINT buttons = type & 0xF;
        if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL)
            type |= MB_ICONQUESTION;
        else if (buttons == MB_OK || buttons == MB_OKCANCEL)
            type |= MB_ICONEXCLAMATION;
    }
    return MessageBox(nullptr, text, caption, type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId)
{
    const CString text = CLangModule::Get().LoadString(textId);
    return AfxMessageBox(text, type, helpId == UINT(-1) ? textId : helpId);
}
