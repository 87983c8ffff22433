/*
 * Edits a pause as one int: zero or more is a number of seconds, a negative value is an endless
 * pause. SetStillTime shows a value and GetStillTime reads it back from the controls. A click on a
 * radio button or a valid Enter in the seconds edit ends in OnModeClicked, which sends the value
 * to the owner. m_shown holds the last value set or sent, to return to when a typed one is
 * refused.
 */
#include "ui/inspector/CWndInspCommon_Pause.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "ui/inspector/CWndInspector.h"
#include "ui/inspector/InspLayout.h"

using namespace insplayout;

namespace {

constexpr UINT kUnitText = 194;
constexpr UINT kInfiniteText = 160;

using P = CWndInspCommon_Pause;

const ExtLayoutEntry* PauseTable()
{
    static const ExtLayoutEntry table[] = {
        V(kRest),
        H(kNat), Px(P::ID_SECONDS_RADIO, 16), Gap(4), Px(P::ID_SECONDS, 30), Gap(4), Nat(P::ID_UNIT), End(),
        Gap(4),
        Rest(P::ID_INFINITE_RADIO),
        End(),
        Stop(),
    };
    return table;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndInspCommon_Pause, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(CWndInspCommon_Pause::ID_SECONDS_RADIO, OnModeClicked)
    ON_BN_CLICKED(CWndInspCommon_Pause::ID_INFINITE_RADIO, OnModeClicked)
END_MESSAGE_MAP()

CWndInspCommon_Pause::CWndInspCommon_Pause() : CExtLayoutWnd(PauseTable()) {}

BOOL CWndInspCommon_Pause::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, UINT notifyMessage)
{
    m_notifyMessage = notifyMessage;
    return CreateEx(0, nullptr, u"CWndInspCommon_Pause", style, rect, parent, id);
}

int CWndInspCommon_Pause::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    if (!m_unit.Create(CResString(kUnitText), WS_CHILD | WS_VISIBLE | kSsCenterImage, empty, this, ID_UNIT))
        return -1;
    CFont* courier = CGlobal::Instance().GetFont(0, 9, false, false);
    // WS_GROUP opens the radio group and the second button follows without it, so checking one
    // automatically clears the other.
    if (!m_secondsRadio.Create(u"", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON | kBsFlat, empty, this,
                               ID_SECONDS_RADIO) ||
        !m_infiniteRadio.Create(CResString(kInfiniteText), WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | kBsFlat, empty,
                                this, ID_INFINITE_RADIO))
        return -1;
    m_secondsRadio.SetFont(courier);
    m_infiniteRadio.SetFont(courier);
    if (!m_seconds.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, empty, this, ID_SECONDS))
        return -1;
    m_seconds.SetFont(courier);
    // With negatives barred from the edit, a value below zero is left to mean endless.
    m_seconds.AllowNegative(false);
    m_seconds.SetRange(0, kMaxSeconds);
    return 0;
}

// Before the window exists only m_shown is kept, and OnCreate does not apply it, so the value must
// be set again to be seen. For -1 the edit shows 0 and is disabled. SetCheck sends no BN_CLICKED,
// so the owner is not notified.
void CWndInspCommon_Pause::SetStillTime(int value)
{
    m_shown = value;
    if (!m_hWnd)
        return;
    const bool infinite = value < 0;
    m_seconds.SetIntValue(infinite ? 0 : value);
    m_seconds.EnableWindow(!infinite);
    m_secondsRadio.SetCheck(infinite ? BST_UNCHECKED : BST_CHECKED);
    m_infiniteRadio.SetCheck(infinite ? BST_CHECKED : BST_UNCHECKED);
}

// Reads the controls, not m_shown, so seconds typed without Enter are included.
int CWndInspCommon_Pause::GetStillTime() const
{
    return m_secondsRadio.GetCheck() == BST_CHECKED ? m_seconds.GetIntValue() : -1;
}

void CWndInspCommon_Pause::OnModeClicked()
{
    const bool seconds = m_secondsRadio.GetCheck() == BST_CHECKED;
    m_seconds.EnableWindow(seconds);
    m_shown = seconds ? m_seconds.GetIntValue() : -1;
    // An endless pause travels as WPARAM(-1), so the receiver must cast it back to int before
    // testing the sign.
    if (CWnd* owner = GetOwner(); owner && owner->m_hWnd)
        owner->SendMessage(m_notifyMessage, WPARAM(m_shown), 0);
}

LRESULT CWndInspCommon_Pause::OnLayoutRequest(int id, LayoutRequest* request)
{
    // The unit label is sized to its own text, with 4 added to the height: a text 20 by 13 is
    // answered with 20 by 17.
    if (request && request->kind == LayoutRequest::kSizeQuery && id == int(ID_UNIT) && m_unit.m_hWnd) {
        const CSize text = GetWindowTextExtent(&m_unit);
        return AnswerSize(request, text.cx, text.cy + 4);
    }
    return CExtLayoutWnd::OnLayoutRequest(id, request);
}

HBRUSH CWndInspCommon_Pause::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    return InspectorCtlColor(dc, ctlType, nullptr);
}

LRESULT CWndInspCommon_Pause::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Typing alone sends nothing; Enter does. If 5 was last accepted and the new number is out of
    // range, the edit goes back to 5, the message appears and the owner hears nothing. The old
    // value is restored before the message, so the refused number is already gone when it shows.
    if (message == CCtrlEdit::EditEnterMessage() && UINT(lParam) == ID_SECONDS) {
        m_seconds.SetSel(0, -1);
        m_seconds.ScrollCaret();
        if (!m_seconds.IsValid()) {
            // More than the disc holds: the value stays, and the edit's
            // range message says what may be typed.
            SetStillTime(m_shown);
            m_seconds.SetSel(0, -1);
            m_seconds.ShowErrorMessage();
            return 0;
        }
        OnModeClicked();
        return 0;
    }
    return CExtLayoutWnd::WindowProc(message, wParam, lParam);
}
