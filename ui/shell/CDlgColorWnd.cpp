/*
 * Lets the user choose a colour with a picker, by red, green and blue or by hue, saturation and
 * lightness. In the pane an accepted change ends in SetColor, which sets the picker, the swatch
 * and the number fields together and notes the shown numbers in m_shown; OnEditEnter compares with
 * these to tell an edit from a mere visit. The popup owns one pane, adds OK and Cancel and lays
 * them out with its own manager. The two conversion functions use scales of 0 to 255, hue
 * included.
 */
#include "ui/shell/CDlgColorWnd.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "platform/win/WinClass.h"
#include "platform/win/WinControls.h"
#include "platform/win/WinKeys.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr UINT kTemplate = 11;
constexpr DWORD kFieldFlags = 0x180C;
constexpr UINT kLabelTexts[CDlgColorWnd::kFields] = {83, 77, 75, 81, 86, 82};
constexpr UINT kModeTexts[] = {74, 85, 76};
// Entry i is the picker mode for text i of kModeTexts; it travels as the combo item's data.
constexpr int kModes[] = {0, 5, 6};

// The fields of one channel: label and edit side by side.
#define TQ_FIELD_ROW(label, edit) {0x24, 0, 0}, {4, (label), 0}, {1, -1, 4}, {1, (edit), 30}, {0xF0, -1, 0}

// The ids are written as numbers and must match those OnCreate hands out: labels 4099 to 4104 and
// edits 4105 to 4110, each edit 6 above its label.
const ExtLayoutEntry* PaneTable()
{
    static const ExtLayoutEntry table[] = {
        {0x13, 0, 0},
        {1, 4097, 20},
        {1, -1, 8},
        {0x23, 0, 0},
        {3, 4096, 0},
        {1, -1, 12},
        {0x14, 0, 0},
        TQ_FIELD_ROW(4099, 4105),
        {1, -1, 4},
        TQ_FIELD_ROW(4100, 4106),
        {1, -1, 4},
        TQ_FIELD_ROW(4101, 4107),
        {1, -1, 10},
        TQ_FIELD_ROW(4102, 4108),
        {1, -1, 4},
        TQ_FIELD_ROW(4103, 4109),
        {1, -1, 4},
        TQ_FIELD_ROW(4104, 4110),
        {1, -1, 10},
        {3, 4098, 0},
        {0xF0, -1, 0},
        {0xF0, -1, 0},
        {0xF0, -1, 0},
        {0, -1, 0},
    };
    return table;
}

#undef TQ_FIELD_ROW

const ExtLayoutEntry* DefaultPopupTable()
{
    static const ExtLayoutEntry table[] = {
        {0x13, 0, (12u << 16) | 12u},
        {3, CDlgColorPopup::ID_PANE, 0},
        {1, -1, 16},
        {0x24, 0, 0},
        {3, -1, 0},
        {4, IDOK, 0},
        {1, -1, 8},
        {4, IDCANCEL, 0},
        {0xF0, -1, 0},
        {0xF0, -1, 0},
        {0, -1, 0},
    };
    return table;
}

int Clamp255(int value)
{
    return std::clamp(value, 0, 255);
}

// A field value as a fraction: (value + 0.5) / 255, at most 1.
double Fraction(int value)
{
    // The half step lets a later truncation land on the same number: 128 becomes 128.5 / 255, and
    // that times 255 truncates to 128. For 255 the cap holds the result at 1.
    return std::min((Clamp255(value) + 0.5) / 255.0, 1.0);
}

// Takes t as a fraction of a turn round the hue circle. The channel climbs from m1 to m2 in the
// first sixth, stays there to the half, falls back by two thirds and then rests at m1. One wrap is
// enough, since callers go at most a third of a turn outside 0 to 1.
double HueChannel(double m1, double m2, double t)
{
    if (t < 0.0)
        t += 1.0;
    else if (t > 1.0)
        t -= 1.0;
    if (6.0 * t < 1.0)
        return m1 + (m2 - m1) * 6.0 * t;
    if (2.0 * t < 1.0)
        return m2;
    if (3.0 * t < 2.0)
        return m1 + (m2 - m1) * (2.0 / 3.0 - t) * 6.0;
    return m1;
}

// Rounds to the nearest number, so 0.5 shows as 128 and 1.0 as 255.
int Shown(double x)
{
    return std::min(int(x * 255.0 + 0.5), 255);
}

HFONT FontHandle(CFont* font)
{
    return font ? HFONT(font->GetSafeHandle()) : nullptr;
}

}  // namespace

// RGB(255, 128, 0) gives hue 21, saturation 255 and lightness 128. For a grey, hue and saturation
// stay 0 and the divisions by the spread, which would be zero, are skipped.
void ColorToHsl(COLORREF color, int& hue, int& saturation, int& lightness)
{
    const double r = (color & 0xFF) / 255.0;
    const double g = ((color >> 8) & 0xFF) / 255.0;
    const double b = ((color >> 16) & 0xFF) / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double l = (max + min) / 2.0;
    double h = 0.0;
    double s = 0.0;
    if (max != min) {
        const double d = max - min;
        s = l < 0.5 ? d / (max + min) : d / (2.0 - max - min);
        // The strongest channel picks a base of 0, 2 or 4 sixths, and the other two shift it by at
        // most one sixth. Blue above green under a red maximum gives a negative value, which
        // wraps: RGB(255, 0, 128) ends at 234.
        if (r == max)
            h = (g - b) / d;
        else if (g == max)
            h = 2.0 + (b - r) / d;
        else
            h = 4.0 + (r - g) / d;
        h /= 6.0;
        if (h < 0.0)
            h += 1.0;
    }
    hue = Shown(h);
    saturation = Shown(s);
    lightness = Shown(l);
}

// Not an exact inverse of ColorToHsl, because its inputs are rounded: 21, 255, 128, taken from
// RGB(255, 128, 0), comes back with a green of 129.
COLORREF HslToColor(int hue, int saturation, int lightness)
{
    const double h = Fraction(hue);
    const double s = Fraction(saturation);
    const double l = Fraction(lightness);
    if (s == 0.0) {
        const BYTE grey = BYTE(int(l * 255.0));
        return RGB(grey, grey, grey);
    }
    // m2 is the strongest channel level and m1 the weakest; their mean is the lightness. Red reads
    // the circle a third of a turn ahead of green, and blue a third behind.
    const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double m1 = 2.0 * l - m2;
    const BYTE red = BYTE(int(HueChannel(m1, m2, h + 1.0 / 3.0) * 255.0));
    const BYTE green = BYTE(int(HueChannel(m1, m2, h) * 255.0));
    const BYTE blue = BYTE(int(HueChannel(m1, m2, h - 1.0 / 3.0) * 255.0));
    return RGB(red, green, blue);
}

// ---------------------------------------------------------------------------
// The pane.

BEGIN_MESSAGE_MAP(CDlgColorWnd, CExtLayoutWnd)
ON_WM_CREATE()
ON_CBN_SELENDOK(CDlgColorWnd::ID_MODE, OnModeChosen)
ON_CONTROL_RANGE(EN_KILLFOCUS, CDlgColorWnd::ID_RED, CDlgColorWnd::ID_LIGHTNESS, OnFieldLeft)
END_MESSAGE_MAP()

CDlgColorWnd::CDlgColorWnd(COLORREF initial, const ExtLayoutEntry* table)
    : CExtLayoutWnd(table ? table : PaneTable()), m_initial(initial)
{
}

const ExtLayoutEntry* CDlgColorWnd::DefaultTable()
{
    return PaneTable();
}

BOOL CDlgColorWnd::Create(CWnd* parent, const RECT& rect, DWORD style, UINT id)
{
    return CreateEx(0, AfxRegisterWndClass(0), u"CDlgColorWnd", style, rect, parent, id);
}

int CDlgColorWnd::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    CFont* font = CGlobal::Instance().GetFont(1, 9, false, false);
    const RECT none{0, 0, 0, 0};
    // For a drop-down list the height includes the opened list, hence 150 where the other children
    // start empty.
    m_mode.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS, RECT{0, 0, 0, 150}, this,
                  ID_MODE);
    for (std::size_t i = 0; i < std::size(kModeTexts); ++i) {
        const int item = m_mode.AddString(CResString(kModeTexts[i]));
        m_mode.SetItemData(item, DWORD_PTR(kModes[i]));
    }
    m_mode.SetCurSel(0);
    m_color.Create(this, none, ID_COLOR, 0);
    for (int i = 0; i < kFields; ++i) {
        m_labels[i].Create(CResString(kLabelTexts[i]), WS_CHILD | WS_VISIBLE | SS_RIGHT, none, this,
                           ID_FIRST_LABEL + UINT(i));
        m_labels[i].SendMessage(WM_SETFONT, WPARAM(FontHandle(font)), FALSE);
        m_edits[i].Create(WS_CHILD | WS_VISIBLE | ES_RIGHT, none, this, ID_RED + UINT(i));
        m_edits[i].SendMessage(WM_SETFONT, WPARAM(FontHandle(font)), FALSE);
        m_edits[i].ModifyFlags(kFieldFlags, 0);
        m_edits[i].SetRange(0, 255);
    }
    m_swatch.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, none, this, ID_SWATCH);
    // Comes last, because SetColor skips the number fields while they have no window.
    SetColor(m_initial);
    return 0;
}

// Works from the colour alone, so typed numbers are replaced by recomputed ones and both groups of
// numbers agree. m_shown must change together with the text, or leaving an untouched field would
// count as an edit.
void CDlgColorWnd::SetColor(COLORREF color)
{
    m_color.SetColor(color);
    m_swatch.SetColors(color, COLORREF(-1), COLORREF(-1));
    if (!m_edits[0].m_hWnd)
        return;
    int hue = 0, saturation = 0, lightness = 0;
    ColorToHsl(color, hue, saturation, lightness);
    const int values[kFields] = {int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF),
                                 hue, saturation, lightness};
    for (int i = 0; i < kFields; ++i) {
        CString text;
        text.Format(u"%d", values[i]);
        m_edits[i].SetWindowText(text);
        m_shown[i] = values[i];
    }
}

// lParam is the control id, and the ids run on from ID_RED, so the difference is the index.
// Numbers are clamped before use: 300 counts as 255.
LRESULT CDlgColorWnd::OnEditEnter(WPARAM, LPARAM id)
{
    if (id < LPARAM(ID_RED) || id > LPARAM(ID_LIGHTNESS))
        return 0;
    auto value = [this](UINT field) { return Clamp255(m_edits[field - ID_RED].GetIntValue()); };
    CCtrlEditInteger& field = m_edits[id - LPARAM(ID_RED)];
    // A field that still shows its value applies nothing: hue, saturation
    // and lightness are rounded, and a colour taken back through them moves
    // by a few units although nobody changed it.
    if (field.GetIntValue() != m_shown[id - LPARAM(ID_RED)]) {
        // The edited field decides which three numbers define the colour; SetColor then recomputes
        // the other three.
        if (id <= LPARAM(ID_BLUE))
            SetColor(RGB(value(ID_RED), value(ID_GREEN), value(ID_BLUE)));
        else
            SetColor(HslToColor(value(ID_HUE), value(ID_SATURATION), value(ID_LIGHTNESS)));
    }
    field.SendMessage(EM_SETSEL, 0, -1);
    field.SendMessage(EM_SCROLLCARET, 0, 0);
    return 0;
}

LRESULT CDlgColorWnd::OnColorChanged(WPARAM, LPARAM notification)
{
    if (const auto* record = reinterpret_cast<const ColorChangedRecord*>(notification))
        SetColor(record->m_clrCurrent);
    return 0;
}

void CDlgColorWnd::OnModeChosen()
{
    const int item = m_mode.GetCurSel();
    if (item < 0)
        return;
    m_color.SetMode(int(m_mode.GetItemData(item)));
    m_color.Invalidate();
    m_color.UpdateWindow();
}

// Leaving a field applies it as Enter does. After Enter the field already equals m_shown, so
// leaving it does not apply it twice.
void CDlgColorWnd::OnFieldLeft(UINT id)
{
    OnEditEnter(0, LPARAM(id));
}

// The first query measures the labels and keeps the widest, so that with the same 4 pixels added
// the edits start at the same place.
LRESULT CDlgColorWnd::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery && id >= int(ID_FIRST_LABEL) &&
        id < int(ID_FIRST_LABEL) + kFields) {
        if (m_labelWidth < 0) {
            m_labelWidth = m_labelHeight = 0;
            for (CExtLabel& label : m_labels) {
                const CSize extent = GetWindowTextExtent(&label);
                m_labelWidth = std::max<int>(m_labelWidth, extent.cx);
                m_labelHeight = std::max<int>(m_labelHeight, extent.cy);
            }
        }
        request->size.minWidth = request->size.naturalWidth = m_labelWidth + 4;
        request->size.minHeight = request->size.naturalHeight = 20;
        return 1;
    }
    return CExtLayoutWnd::OnLayoutRequest(id, request);
}

LRESULT CDlgColorWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CCtrlEdit::EditEnterMessage())
        return OnEditEnter(wParam, lParam);
    if (message == CExtColorCtrl::g_nMsgColorChanged())
        return OnColorChanged(wParam, lParam);
    return CExtLayoutWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The popup.

BEGIN_MESSAGE_MAP(CDlgColorPopup, CDialog)
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

CDlgColorPopup::CDlgColorPopup(COLORREF initial, CWnd* parent, const ExtLayoutEntry* table)
    : CDialog(kTemplate, parent), m_layout(table ? table : DefaultPopupTable()), m_initial(initial)
{
}

CDlgColorPopup::~CDlgColorPopup() = default;

// The caller owns the pane; OnInitDialog hands it to m_pane.
CDlgColorWnd* CDlgColorPopup::CreatePane(COLORREF initial)
{
    return new CDlgColorWnd(initial);
}

// Before OnInitDialog there is no pane and the initial colour is the answer. Afterwards the pane
// is asked however the dialog was closed, so callers must look at the dialog's result.
COLORREF CDlgColorPopup::GetColor() const
{
    return m_pane ? m_pane->GetColor() : m_initial;
}

BOOL CDlgColorPopup::OnInitDialog()
{
    CDialog::OnInitDialog();
    const RECT none{0, 0, 0, 0};
    m_ok.Create(CResString(177), WS_CHILD | WS_VISIBLE, none, this, IDOK);
    m_cancel.Create(CResString(140), WS_CHILD | WS_VISIBLE, none, this, IDCANCEL);
    m_pane.reset(CreatePane(m_initial));
    m_pane->Create(this, none, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, ID_PANE);
    SetWindowText(CResString(312));
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER);
    // SetWindowPos can already have caused a WM_SIZE, before the sizes were captured, so the
    // layout runs once more afterwards.
    m_layout.CaptureSizes(this);
    LayOut();
    return TRUE;
}

void CDlgColorPopup::LayOut()
{
    RECT client;
    GetClientRect(&client);
    m_layout.LayoutWindow(this, client.right - client.left, client.bottom - client.top);
}

BOOL CDlgColorPopup::PreTranslateMessage(MSG* msg)
{
    // Enter confirms a number field, never the dialog.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void CDlgColorPopup::OnSize(UINT, int cx, int cy)
{
    Default();
    m_layout.LayoutWindow(this, cx, cy);
}

BOOL CDlgColorPopup::OnEraseBkgnd(CDC* dc)
{
    return FillWindowBackground(this, dc);
}

void CDlgColorPopup::OnGetMinMaxInfo(MINMAXINFO* info)
{
    m_layout.GetMinMaxInfo(this, info);
}

// OK and Cancel get a fixed 80 by 24. A resize changes the entry found for the id and lays out
// again; an id without an entry is ignored.
LRESULT CDlgColorPopup::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (!request)
        return 0;
    if (request->kind == LayoutRequest::kSizeQuery && (id == IDOK || id == IDCANCEL)) {
        request->size.naturalWidth = request->size.minWidth = 80;
        request->size.naturalHeight = request->size.minHeight = 24;
        return 1;
    }
    if (request->kind == LayoutRequest::kResize) {
        if (ExtLayoutEntry* row = m_layout.FindEntry(id)) {
            m_layout.ResizeEntry(row, request->resize.dx, request->resize.dy, this);
            m_layout.ApplyLayout(this);
        }
    }
    return 0;
}

LRESULT CDlgColorPopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LAYOUTMGR())
        return OnLayoutRequest(int(wParam), reinterpret_cast<LayoutRequest*>(lParam));
    return CDialog::WindowProc(message, wParam, lParam);
}
