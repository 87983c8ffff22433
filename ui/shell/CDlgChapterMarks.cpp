/*
 * Builds the dialog's controls in WM_CREATE from the result members, lets the layout table place
 * them on WM_SIZE and copies the fields back on OK. The layout manager asks for control sizes
 * through WM_LAYOUTMGR. OnOK corrects the fields before it reads them; Cancel leaves the results
 * as they were.
 */
#include "ui/shell/CDlgChapterMarks.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "platform/win/WinControls.h"
#include "platform/win/WinKeys.h"
#include "ui/controls/CExtLayoutWnd.h"

namespace {

constexpr UINT kTemplate = 11;
constexpr DWORD SS_CENTERIMAGE = 0x0200;
constexpr int kMinCount = 1;
constexpr int kMaxCount = 99;
constexpr double kMinInterval = 0.2;
constexpr double kMaxInterval = 3600.0;

// Lets a negative size into the table: -20 becomes 0xFFFFFFEC, where a bare -20 in the braces
// would be refused as narrowing.
DWORD Gap(int pixels)
{
    return DWORD(pixels);
}

const ExtLayoutEntry* LayoutTable()
{
    using E = CDlgChapterMarks;
    // The ids must match those OnCreate gives to the controls. Insets are packed with the vertical
    // one in the high word and the horizontal one in the low word, here 20 each.
    static const ExtLayoutEntry table[] = {
        {0x13, 0, (20u << 16) | 20u},
        {0x24, 0, 0},
        {4, int(E::ID_HEADING), 0},
        {1, -1, Gap(-20)},
        {1, int(E::ID_COUNT), 40},
        {0xF0, -1, 0},
        {1, -1, 8},
        {1, int(E::ID_EVEN), 20},
        {1, -1, 4},
        {0x24, 0, 0},
        {4, int(E::ID_FIXED), 0},
        {1, int(E::ID_INTERVAL), 50},
        {1, -1, 5},
        {3, int(E::ID_UNIT), 0},
        {0xF0, -1, 0},
        {1, -1, 20},
        {0x24, 0, 0},
        {3, -1, 0},
        {4, IDOK, 0},
        {1, -1, Gap(-20)},
        {4, IDCANCEL, 0},
        {0xF0, -1, 0},
        {0xF0, -1, 0},
        {0, -1, 0},
    };
    return table;
}

// A null handle in WM_SETFONT selects the system font, so a missing font is tolerated.
HFONT FontHandle(CFont* font)
{
    return font ? HFONT(font->GetSafeHandle()) : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgChapterMarks, CDialog)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CDlgChapterMarks::CDlgChapterMarks(CWnd* parent) : CDialog(kTemplate, parent), m_layout(LayoutTable())
{
}

CString CDlgChapterMarks::DialogCaption() const
{
    return CResString(537);
}

// Default runs first so that a failed creation stops before a child is made. Children start with
// empty rectangles, and OnSize places them. Their creation order is also the tab order.
int CDlgChapterMarks::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    CGlobal& global = CGlobal::Instance();
    CFont* bold = global.GetFont(1, 9, true, false);
    CFont* normal = global.GetFont(1, 9, false, false);
    const RECT none{0, 0, 0, 0};

    m_heading.Create(CResString(534), WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE, none, this, ID_HEADING);
    m_heading.SendMessage(WM_SETFONT, WPARAM(FontHandle(bold)), FALSE);
    m_heading.SetFormat(DT_SINGLELINE | DT_CENTER);

    m_countField.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, none, this, ID_COUNT);
    m_countField.SendMessage(WM_SETFONT, WPARAM(FontHandle(normal)), FALSE);
    m_countField.SetMaxWholeDigits(2);
    m_countField.SetRange(kMinCount, kMaxCount);
    m_countField.ModifyFlags(0x1, 0);
    m_countField.SetIntValue(m_count);

    // WS_GROUP on the first radio button alone puts both in one group, so checking one clears the
    // other. A radio button added after them without WS_GROUP would join it.
    m_evenButton.Create(CResString(535), WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, none,
                        this, ID_EVEN);
    m_fixedButton.Create(CResString(536), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, none, this, ID_FIXED);
    (m_even ? m_evenButton : m_fixedButton).SetCheck(BST_CHECKED);

    m_intervalField.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, none, this, ID_INTERVAL);
    m_intervalField.SendMessage(WM_SETFONT, WPARAM(FontHandle(normal)), FALSE);
    m_intervalField.AllowNegative(false);
    m_intervalField.SetMaxDecimalPlaces(2);
    m_intervalField.SetRange(kMinInterval, kMaxInterval);
    m_intervalField.SetValue(m_interval);

    m_unit.Create(CResString(194), WS_CHILD | WS_VISIBLE, none, this, ID_UNIT);
    m_unit.SendMessage(WM_SETFONT, WPARAM(FontHandle(normal)), FALSE);
    m_unit.SetFormat(DT_SINGLELINE | DT_BOTTOM);

    m_ok.Create(CResString(177), WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, IDOK);
    m_cancel.Create(CResString(140), WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, IDCANCEL);
    return 0;
}

void CDlgChapterMarks::OnSize(UINT, int cx, int cy)
{
    Default();
    m_layout.LayoutWindow(this, cx, cy);
}

BOOL CDlgChapterMarks::OnEraseBkgnd(CDC* dc)
{
    return FillWindowBackground(this, dc);
}

// Returns 1 after filling in a size and 0 in other cases, including a resize it has carried out.
LRESULT CDlgChapterMarks::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (!request)
        return 0;
    if (request->kind == LayoutRequest::kResize) {
        if (ExtLayoutEntry* row = m_layout.FindEntry(id)) {
            m_layout.ResizeEntry(row, request->resize.dx, request->resize.dy, this);
            m_layout.ApplyLayout(this);
        }
        return 0;
    }
    if (request->kind != LayoutRequest::kSizeQuery)
        return 0;
    LayoutSizeInfo& size = request->size;
    switch (id) {
    case IDOK:
    case IDCANCEL:
        size.naturalWidth = size.minWidth = 70;
        size.naturalHeight = size.minHeight = 28;
        return 1;
    case ID_HEADING:
        // A negative width means not measured yet. The text is measured on the first query, with
        // the bold font from OnCreate, and the result kept.
        if (m_headingWidth < 0) {
            const CSize extent = GetWindowTextExtent(&m_heading);
            m_headingWidth = extent.cx;
            m_headingHeight = extent.cy;
        }
        size.naturalWidth = size.minWidth = m_headingWidth + 4;
        size.naturalHeight = size.minHeight = 20;
        return 1;
    case ID_FIXED:
        size.naturalWidth = size.minWidth = 120;
        size.naturalHeight = size.minHeight = 20;
        return 1;
    default:
        return 0;
    }
}

// Also run by OnOK. A count outside the range goes to 1 from either side, not to the nearer bound.
void CDlgChapterMarks::OnEditEnter()
{
    const int count = m_countField.GetIntValue();
    if (count < kMinCount || count > kMaxCount)
        m_countField.SetIntValue(kMinCount);
    m_countField.SetSel(0, -1);
    m_countField.SendMessage(EM_SCROLLCARET, 0, 0);
}

// The condition is negated as a whole so that a NaN, which fails both comparisons, gets the
// default too. Enter in a field does not run this; OnOK does.
void CDlgChapterMarks::CorrectInterval()
{
    const double interval = m_intervalField.GetValue();
    if (!(interval >= kMinInterval && interval <= kMaxInterval))
        m_intervalField.SetValue(kDefaultInterval);
}

void CDlgChapterMarks::OnOK()
{
    // The Enter rules first: an empty or zero count would delete every mark,
    // the locked start mark too, and spread none.
    OnEditEnter();
    CorrectInterval();
    // Read after the corrections, which write to the fields, and before CDialog::OnOK, which
    // closes the dialog.
    m_count = m_countField.GetIntValue();
    m_even = m_evenButton.GetCheck() == BST_CHECKED;
    m_interval = m_intervalField.GetValue();
    CDialog::OnOK();
}

// Returning TRUE ends the handling of the key, so Enter cannot press the default button; Escape
// still reaches CDialog.
BOOL CDlgChapterMarks::PreTranslateMessage(MSG* msg)
{
    // Enter confirms a field, never the dialog.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

// Both message numbers come from calls, so they are compared here rather than listed in the
// message map.
LRESULT CDlgChapterMarks::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LAYOUTMGR())
        return OnLayoutRequest(int(wParam), reinterpret_cast<LayoutRequest*>(lParam));
    if (message == CCtrlEdit::EditEnterMessage()) {
        OnEditEnter();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
