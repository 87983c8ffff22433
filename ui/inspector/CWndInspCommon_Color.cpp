/*
 * Shows one colour record as four rows of controls and writes back what the user picks.
 * UpdateControls copies the bound record into the buttons and combos; the change handlers go the
 * other way, reading all the rows, storing them and calling ReportChange. Popup messages reach
 * OnColorChanged and OnEditPalette through WindowProc, while the combos come in through the
 * message map. A record must be bound with SetColor before an edit has any effect, since the
 * handlers store nothing without one.
 */
#include "ui/inspector/CWndInspCommon_Color.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdColor.h"
#include "model/menus/CDvdColorPalette.h"
#include "ui/controls/CMsgBoxHook.h"
#include "ui/inspector/CWndInspector.h"
#include "ui/inspector/InspLayout.h"
#include "ui/shell/CDlgColorWnd.h"
#include "ui/shell/CDlgPaletteWnd.h"

#include <algorithm>

using namespace insplayout;

namespace {

constexpr UINT kHeaderTexts[3] = {162, 143, 178};
constexpr UINT kEqualColoursText = 87;
constexpr int kDropHeight = 150;

using C = CWndInspCommon_Color;

// Built once and shared by the pages that pass no table. The rows run down from entry 3 to entry
// 0: 4108 is 4099 + 3 * 3, the key button of entry 3, and the last row starts at 4099, that of
// entry 0.
const ExtLayoutEntry* DefaultTable()
{
    static const ExtLayoutEntry table[] = {
        V(kRest),
        H(kNat), Rest(4096), Gap(15), Nat(4097), Gap(15), Nat(4098), End(),
        Gap(2),
        H(kNat), Rest(4108), Gap(15), Nat(4109), Gap(15), Nat(4110), End(),
        Gap(13),
        H(kNat), Rest(4105), Gap(15), Nat(4106), Gap(15), Nat(4107), End(),
        Gap(13),
        H(kNat), Rest(4102), Gap(15), Nat(4103), Gap(15), Nat(4104), End(),
        Gap(13),
        H(kNat), Rest(4099), Gap(15), Nat(4100), Gap(15), Nat(4101), End(),
        End(),
        Stop(),
    };
    return table;
}

// Entry 2 has its key button at 4099 + 6 = 4105, its palette button at 4106 and its combo at 4107.
// The message map and the default table spell these numbers out, so they must change together with
// this formula.
UINT KeyId(int entry) { return C::ID_FIRST_ENTRY + UINT(3 * entry); }
UINT PaletteId(int entry) { return KeyId(entry) + 1; }
UINT ContrastId(int entry) { return KeyId(entry) + 2; }

}  // namespace

// The texts are added in ascending order to an empty list, so the list index is the contrast
// itself. UpdateControls and OnContrastChanged rely on that and convert nothing.
void FillContrastCombo(CExtComboBox& combo)
{
    for (int c = 0; c <= 15; ++c) {
        CString text;
        text.Format(u"%d", c);
        combo.AddString(text);
    }
}

void KeepDropHeight(CWnd& parent, CExtComboBox& combo, int height)
{
    if (!combo.m_hWnd)
        return;
    // GetWindowRect answers in screen coordinates but MoveWindow takes the parent's, hence the
    // conversion. Position and width stay as the layout left them.
    RECT box;
    combo.GetWindowRect(&box);
    parent.ScreenToClient(&box);
    combo.MoveWindow(box.left, box.top, box.right - box.left, height, TRUE);
}

// The first match wins: a colour standing at both 2 and 7 gives 2.
int PaletteIndexOf(const COLORREF* palette, int count, COLORREF color)
{
    const COLORREF* found = std::find(palette, palette + count, color);
    return found == palette + count ? -1 : int(found - palette);
}

// ---- Key-colour button ---------------------------------------------------------------------------

BOOL CExtColorButton2::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Saved before the base class handles the click, because the popup may change m_clrSelected
    // before OnCustomColor needs the old colour.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
        m_before = m_clrSelected;
    return CExtCustomColorButton::OnChildNotify(message, wParam, lParam, result);
}

// The saved colour goes back first, so a cancelled dialog leaves the button as it was before the
// click. On OK the message to the parent leads this page to OnColorChanged, which can still refuse
// the colour.
void CExtColorButton2::OnCustomColor(LPARAM lParam)
{
    m_clrSelected = m_before;
    CDlgColorPopup dialog(m_before, this);
    if (dialog.DoModal() == IDOK) {
        m_clrSelected = dialog.GetColor();
        if (CWnd* parent = GetParent())
            parent->SendMessage(CExtPopupColorMenuWnd::g_nMsgNotifyColorChangedFinally(), WPARAM(m_clrSelected),
                                lParam);
    }
    if (m_hWnd)
        Invalidate();
}

LRESULT CExtColorButton2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CExtPopupColorMenuWnd::g_nMsgNotifyCustColor()) {
        OnCustomColor(lParam);
        return 0;
    }
    return CExtCustomColorButton::WindowProc(message, wParam, lParam);
}

// ---- Page --------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWndInspCommon_Color, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
    ON_CBN_SELENDOK(4101, OnContrastChanged)
    ON_CBN_SELENDOK(4104, OnContrastChanged)
    ON_CBN_SELENDOK(4107, OnContrastChanged)
    ON_CBN_SELENDOK(4110, OnContrastChanged)
END_MESSAGE_MAP()

CWndInspCommon_Color::CWndInspCommon_Color(const ExtLayoutEntry* table) : CExtLayoutWnd(table ? table : DefaultTable())
{
}

BOOL CWndInspCommon_Color::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, UINT notifyMessage)
{
    m_notifyMessage = notifyMessage;
    return CreateEx(0, nullptr, u"CWndInspCommon_Color", style | WS_CLIPCHILDREN, rect, parent, id);
}

int CWndInspCommon_Color::OnCreate(LPCREATESTRUCT cs)
{
    // Returning -1 from WM_CREATE makes CreateEx fail, so Create gives FALSE when a control cannot
    // be made.
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    CFont* bold = CGlobal::Instance().GetFont(1, 9, true, false);
    for (int i = 0; i < 3; ++i) {
        if (!m_headers[i].Create(CResString(kHeaderTexts[i]), WS_CHILD | WS_VISIBLE | SS_CENTER | kSsCenterImage, empty,
                                 this, ID_HEADER_KEY + UINT(i)))
            return -1;
        m_headers[i].SetFont(bold);
    }
    for (int k = 0; k < kEntries; ++k) {
        if (!m_keyButtons[k].Create(u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, empty, this, KeyId(k)) ||
            !m_paletteButtons[k].Create(u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, empty, this, PaletteId(k)))
            return -1;
        // The labels and buttons start empty and wait for the layout, but a combo box takes its
        // height as that of the open list, so it gets one here.
        if (!m_contrast[k].Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS,
                                  RECT{0, 0, 50, kDropHeight}, this, ContrastId(k)))
            return -1;
        m_contrast[k].SetFont(bold);
        FillContrastCombo(m_contrast[k]);
        m_contrast[k].SetCurSel(0);
    }
    return 0;
}

// Unbinding leaves the controls as they last looked, because UpdateControls returns at once on
// null. A record set before the window exists is kept, but shows only when UpdateControls runs
// again.
void CWndInspCommon_Color::SetColor(CDvdColor* color)
{
    m_color = color;
    UpdateControls();
}

void CWndInspCommon_Color::UpdateControls()
{
    if (!m_color || !m_hWnd)
        return;
    // Zero is black, so a record without a palette object shows a black grid rather than leftover
    // memory.
    COLORREF palette[kPaletteColors] = {};
    if (CDvdColorPalette* colors = m_color->GetColorPalette())
        colors->GetPalette(palette);
    for (int i = 0; i < kEntries; ++i) {
        m_paletteButtons[i].SetColorGrid(4, 4, palette);
        m_keyButtons[i].m_clrSelected = m_color->GetRGB(i);
        m_paletteButtons[i].SetPopupOptions(m_color->GetContrast(i));
        // The index is held inside the array: 20 would read colour 15.
        m_paletteButtons[i].m_clrSelected = palette[std::min<int>(m_color->GetColorIndex(i), kPaletteColors - 1)];
        // Selecting by code sends no CBN_SELENDOK, so filling the combos does not run
        // OnContrastChanged.
        m_contrast[i].SetCurSel(m_color->GetContrast(i));
        m_keyButtons[i].Invalidate();
        m_paletteButtons[i].Invalidate();
    }
}

void CWndInspCommon_Color::RecalcLayout(UINT type, int cx, int cy)
{
    // The base class must go first: it places the combos, and the loop then restores the drop
    // height that this placing overwrites.
    CExtLayoutWnd::RecalcLayout(type, cx, cy);
    for (CExtComboBox& combo : m_contrast)
        KeepDropHeight(*this, combo, kDropHeight);
}

// Headers and entries share one run of ids, so the remainder by 3 is the column: 4096 and 4105
// give 0, 4107 gives 2. In column 0 a header text 50 wide is answered with 54, and one 20 wide
// with 34, because 30 is the least.
LRESULT CWndInspCommon_Color::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (!request || request->kind != LayoutRequest::kSizeQuery || id < int(ID_HEADER_KEY) || id > 4110)
        return CExtLayoutWnd::OnLayoutRequest(id, request);
    // Each column at least as wide as its header's text.
    const int column = (id - int(ID_HEADER_KEY)) % 3;
    const int text = m_headers[column].m_hWnd ? int(GetWindowTextExtent(&m_headers[column]).cx) : 0;
    switch (column) {
    case 0:
        return AnswerSize(request, std::max(text, 30) + 4, 24, 40, 24);
    case 1:
        return AnswerSize(request, -1, -1, std::max(40, text + 6), 24);
    default:
        return AnswerSize(request, -1, -1, std::max(50, text + 6), -1);
    }
}

// SendMessage returns only after the owner has handled the change, so the record must be complete
// before this call.
void CWndInspCommon_Color::ReportChange()
{
    CWnd* owner = GetOwner();
    if (owner && owner->m_hWnd)
        owner->SendMessage(m_notifyMessage, reinterpret_cast<WPARAM>(m_color), 0);
}

LRESULT CWndInspCommon_Color::OnColorChanged(WPARAM, LPARAM)
{
    if (!m_color)
        return 0;
    // Each pair of key colours is compared once, before anything is stored. Giving entry 1 the
    // colour of entry 3 stops at i = 1, j = 3: the key buttons return to the record's colours and
    // the owner is told nothing.
    for (int i = 0; i < kEntries; ++i) {
        for (int j = i + 1; j < kEntries; ++j) {
            if (m_keyButtons[i].m_clrSelected != m_keyButtons[j].m_clrSelected)
                continue;
            AppMessageBoxId(kEqualColoursText, MB_ICONEXCLAMATION, 0);
            for (int k = 0; k < kEntries; ++k) {
                m_keyButtons[k].m_clrSelected = m_color->GetRGB(k);
                m_keyButtons[k].Invalidate();
            }
            return 0;
        }
    }
    COLORREF palette[kPaletteColors] = {};
    if (CDvdColorPalette* colors = m_color->GetColorPalette())
        colors->GetPalette(palette);
    for (int i = 0; i < kEntries; ++i) {
        // A colour that is in no palette entry keeps the entry's index.
        const int index = PaletteIndexOf(palette, kPaletteColors, m_paletteButtons[i].m_clrSelected);
        if (index >= 0)
            m_color->SetColorIndex(i, BYTE(index));
        m_color->SetRGB(i, m_keyButtons[i].m_clrSelected);
    }
    // Shows the record again, so a palette button whose colour was not found returns to the colour
    // at its kept index.
    UpdateControls();
    ReportChange();
    return 0;
}

void CWndInspCommon_Color::OnContrastChanged()
{
    if (!m_color)
        return;
    for (int i = 0; i < kEntries; ++i) {
        // GetCurSel gives -1 when nothing is selected; that entry then keeps its contrast.
        const int selected = m_contrast[i].GetCurSel();
        if (selected >= 0)
            m_color->SetContrast(i, BYTE(selected));
    }
    ReportChange();
}

LRESULT CWndInspCommon_Color::OnEditPalette(WPARAM, LPARAM)
{
    CDvdColorPalette* colors = m_color ? m_color->GetColorPalette() : nullptr;
    if (!colors) {
        UpdateControls();
        return 0;
    }
    COLORREF palette[kPaletteColors] = {};
    colors->GetPalette(palette);
    CDlgPalettePopup dialog(palette, this);
    const bool edited = dialog.DoModal() == IDOK;
    // The dialog worked on a local copy, so Cancel leaves the palette alone. The entries' indexes
    // are not touched here: one at index 5 shows whatever colour now stands at 5.
    if (edited) {
        dialog.GetPalette(palette);
        colors->SetPalette(palette, dialog.GetStoreAsDefault() != 0);
    }
    // The popup left its custom-colour mark on the button: show the record.
    UpdateControls();
    if (edited)
        ReportChange();
    return 0;
}

HBRUSH CWndInspCommon_Color::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    return InspectorCtlColor(dc, ctlType, nullptr);
}

LRESULT CWndInspCommon_Color::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CExtPopupColorMenuWnd::g_nMsgNotifyColorChangedFinally())
        return OnColorChanged(wParam, lParam);
    if (message == CExtPopupColorMenuWnd::g_nMsgNotifyCustColor())
        return OnEditPalette(wParam, lParam);
    return CExtLayoutWnd::WindowProc(message, wParam, lParam);
}
