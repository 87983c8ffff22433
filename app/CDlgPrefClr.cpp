/*
 * Edits the default button colours and contrasts, kept as a set of records that share one palette.
 * Load unpacks the records from two integer arrays in the settings, and Apply packs them back. The
 * state combo and the group buttons choose a record; Refresh works out which and gives it to the
 * embedded colour page. WM_USER, from that page or from the palette page, makes the page show the
 * saved palette afresh.
 */
#include "app/CDlgPrefClr.h"

#include "app/PageControls.h"
#include "platform/kit/CExtPopupColorMenuWnd.h"

namespace {

using E = ExtLayoutEntry;
using C = CDlgPrefClr;
// V:rest [ H:nat [ 4097:nat ; gap 10 ; 4096:rest ] ; gap 5 ; H:nat [ 4098:nat ; gap 10 ; 4099:nat ;
//   4100:nat ; 4101:nat ; gap 4 ] ; gap 10 ; 4102:rest ]
const ExtLayoutEntry kClrLayout[] = {
    E(E::kVertical | E::kRest, 0, 0),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, C::ID_STATE_LABEL, 0),
    E(E::kFixed, -1, 10),
    E(E::kRest, C::ID_STATE, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kFixed, -1, 5),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, C::ID_GROUP_LABEL, 0),
    E(E::kFixed, -1, 10),
    E(E::kNatural, C::ID_FIRST_GROUP, 0),
    E(E::kNatural, C::ID_FIRST_GROUP + 1, 0),
    E(E::kNatural, C::ID_FIRST_GROUP + 2, 0),
    E(E::kFixed, -1, 4),
    E(E::kGroupEnd, 0, 0),
    E(E::kFixed, -1, 10),
    E(E::kRest, C::ID_COLOR_PAGE, 0),
    E(E::kGroupEnd, 0, 0),
    E(0, 0, 0),
};

constexpr int kComboDropHeight = 150;
// The order gives the state number Refresh calculates with: the first text is state 0, the one
// without groups.
constexpr UINT kStateTexts[3] = {67, 68, 66};

CString Colon(UINT id)
{
    return CString(CResString(id)) + u":";
}

}  // namespace

// ---- CWndPrefClr_Color ----------------------------------------------------------

int CWndPrefClr_Color::OnCreate(LPCREATESTRUCT create)
{
    if (CWndInspCommon_Color::OnCreate(create) == -1)
        return -1;
    const CDvdColor defaults;
    for (int i = 0; i < kEntries; ++i) {
        // The base's key button is hidden, not removed: RecalcLayout still reads its rectangle to
        // place the swatch that stands in for it.
        m_keyButtons[i].ShowWindow(SW_HIDE);
        // The key colours come from a default CDvdColor, so they are the same whichever record is
        // shown.
        const COLORREF key = defaults.GetRGB(i);
        if (!m_swatches[i].Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, this, ID_FIRST_ENTRY + 3 * UINT(i)))
            return -1;
        m_swatches[i].SetColors(key, key, key);
        m_swatches[i].SetLabel(CResString(489 + UINT(i)), i < 2 ? RGB(0, 0, 0) : RGB(255, 255, 255),
                               pagectl::LabelFont());
        // Custom colours are turned off here, and WindowProc drops their notification as well.
        m_paletteButtons[i].EnableCustomColor(false);
    }
    return 0;
}

void CWndPrefClr_Color::RecalcLayout(UINT type, int cx, int cy)
{
    // The base must run first, as it places the hidden key buttons whose rectangles are copied
    // below.
    CWndInspCommon_Color::RecalcLayout(type, cx, cy);
    if (cx < 1 || cy < 1)
        return;
    for (int i = 0; i < kEntries; ++i) {
        if (!::IsWindow(m_swatches[i].m_hWnd))
            continue;
        CRect rect;
        // GetWindowRect answers in screen coordinates, while a child window is placed in its
        // parent's client coordinates.
        m_keyButtons[i].GetWindowRect(&rect);
        ScreenToClient(&rect);
        m_swatches[i].SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER);
        m_swatches[i].Invalidate();
    }
}

LRESULT CWndPrefClr_Color::OnLayoutRequest(int id, LayoutRequest* request)
{
    const LRESULT answer = CWndInspCommon_Color::OnLayoutRequest(id, request);
    // The ids run in rows of three, and only the key column is widened: ID_HEADER_KEY + 3 passes
    // the test, ID_HEADER_KEY + 1 does not. The base's answer is kept for the rest.
    if (!request || request->kind != LayoutRequest::kSizeQuery || id < int(ID_HEADER_KEY) || id > int(ID_FIRST_ENTRY + 3 * (kEntries - 1))
        || (id - int(ID_HEADER_KEY)) % 3 != 0)
        return answer;
    // The labels are drawn inside the swatch's margin, with room to spare on
    // both sides so that they never end in an ellipsis.
    static_assert(kEntries == 4);
    // The four labels are named one by one, so a change of kEntries has to stop the build. The
    // widest one sets the width for the whole column.
    const int width = pagectl::WidestText({CResString(489), CResString(490), CResString(491), CResString(492)})
                      + 2 * CCtrlColor::MARGIN + 12;
    // The base's figures are only ever raised, so a column that is already wider keeps its width.
    request->size.minWidth = std::max(request->size.minWidth, width);
    request->size.naturalWidth = std::max(request->size.naturalWidth, width);
    return 1;
}

LRESULT CWndPrefClr_Color::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The saved palette is edited on the palette page only.
    if (message == CExtPopupColorMenuWnd::g_nMsgNotifyCustColor())
        return 0;
    return CWndInspCommon_Color::WindowProc(message, wParam, lParam);
}

// ---- CDlgPrefClr -------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDlgPrefClr, CDlgPropTabPage)

BEGIN_MESSAGE_MAP(CDlgPrefClr, CDlgPropTabPage)
ON_CBN_SELENDOK(CDlgPrefClr::ID_STATE, OnStateChosen)
ON_COMMAND_RANGE(CDlgPrefClr::ID_FIRST_GROUP, CDlgPrefClr::ID_FIRST_GROUP + 2, OnGroup)
END_MESSAGE_MAP()

// Wide enough for the key colours' labels whole beside their colours and contrasts.
CDlgPrefClr::CDlgPrefClr() : CDlgPropTabPage(kClrLayout) { SetPageSize(250, 240, 250, 240); }

int CDlgPrefClr::OnCreate(LPCREATESTRUCT create)
{
    if (CDlgPropTabPage::OnCreate(create) == -1)
        return -1;
    const RECT none{0, 0, 0, 0};
    pagectl::CreateLabel(m_groupLabel, Colon(252), this, ID_GROUP_LABEL);
    for (int g = 0; g < kGroups; ++g) {
        CString caption;
        // Captions count from 1 while the group index counts from 0.
        caption.Format(u"%d", g + 1);
        m_groups[g].Create(caption, WS_CHILD | WS_VISIBLE | BS_PUSHLIKE | BS_AUTORADIOBUTTON, none, this,
                           ID_FIRST_GROUP + UINT(g));
        pagectl::SetFont(m_groups[g], pagectl::LabelFont());
    }
    pagectl::CreateLabel(m_stateLabel, Colon(488), this, ID_STATE_LABEL);
    m_state.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS,
                   RECT{0, 0, 0, kComboDropHeight}, this, ID_STATE);
    pagectl::SetFont(m_state, pagectl::FieldFont());
    for (UINT text : kStateTexts)
        m_state.AddString(CResString(text));
    m_state.SetCurSel(0);
    if (!m_colorPage.Create(WS_CHILD | WS_VISIBLE, none, this, ID_COLOR_PAGE, WM_USER))
        return -1;
    // Load comes last because it sets the combo, the group buttons and the colour page, which must
    // exist by then.
    Load();
    return 0;
}

LRESULT CDlgPrefClr::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (!request || request->kind != LayoutRequest::kSizeQuery)
        return CDlgPropTabPage::OnLayoutRequest(id, request);
    switch (id) {
    case ID_STATE_LABEL:
    case ID_GROUP_LABEL:
        // Measured once and kept; a negative width means not measured yet. Both labels report the
        // same width, so the combo and the group buttons beside them start at the same left edge.
        if (m_labelWidth < 0)
            m_labelWidth = std::max(pagectl::WidestText({Colon(488), Colon(252)}), 50);
        return pagectl::AnswerMinimum(request, m_labelWidth + 4, 24);
    case ID_FIRST_GROUP:
    case ID_FIRST_GROUP + 1:
    case ID_FIRST_GROUP + 2:
        request->size.naturalWidth = 24;
        request->size.naturalHeight = 24;
        return 1;
    default:
        return 0;
    }
}

void CDlgPrefClr::RecalcLayout(UINT type, int cx, int cy)
{
    CDlgPropTabPage::RecalcLayout(type, cx, cy);
    if (!::IsWindow(m_state.m_hWnd))
        return;
    CRect client;
    m_state.GetClientRect(&client);
    // An item height set for index -1 applies to the closed combo's selection field, which is made
    // to fill the height the layout gave it.
    m_state.SendMessage(CB_SETITEMHEIGHT, WPARAM(-1), LPARAM(client.Height()));
    // A combo's window height includes its drop-down list, so the row's height alone would leave
    // the list no room. The width still follows the row.
    if (ExtLayoutEntry* row = m_layout.FindEntry(ID_STATE))
        m_state.SetWindowPos(nullptr, 0, 0, row->Width(), kComboDropHeight, SWP_NOMOVE | SWP_NOZORDER);
}

// Reads the palette from the settings, not from the palette page, so colours changed there do not
// show here before they are applied.
void CDlgPrefClr::ReadPalette()
{
    COLORREF colors[CDvdColorPalette::kColors];
    pagectl::ReadSettingColors(CGlobal::SETTING_PALETTE, colors, CDvdColorPalette::kColors);
    m_palette.SetPalette(colors, false);
}

void CDlgPrefClr::Load()
{
    ReadPalette();
    int colorMap[kRecords];
    int contrastMap[kRecords];
    CGlobal::Instance().GetSettingIntArrayFilled(CGlobal::SETTING_COLORMAP, colorMap, kRecords);
    CGlobal::Instance().GetSettingIntArrayFilled(CGlobal::SETTING_CONTRMAP, contrastMap, kRecords);
    for (int r = 0; r < kRecords; ++r) {
        // The records are given the address of one palette object, so ReadPalette can renew the
        // colours without touching the records.
        m_records[r].SetColorPalette(&m_palette);
        for (int k = 0; k < CDvdColor::kSlots; ++k) {
            // Each slot has a byte of the integer, of which the low four bits count. From 0x0302,
            // slot 0 gets 2 and slot 1 gets 3. The contrasts are packed the same way.
            m_records[r].SetColorIndex(k, BYTE((unsigned(colorMap[r]) >> (8 * k)) & 0x0F));
            m_records[r].SetContrast(k, BYTE((unsigned(contrastMap[r]) >> (8 * k)) & 0x0F));
        }
    }
    // Loading returns the view to state 0 and the first group, so Refresh shows record 0.
    m_state.SetCurSel(0);
    for (int g = 0; g < kGroups; ++g)
        m_groups[g].SetCheck(g == 0 ? BST_CHECKED : BST_UNCHECKED);
    Refresh();
}

void CDlgPrefClr::Apply()
{
    int colorMap[kRecords];
    int contrastMap[kRecords];
    for (int r = 0; r < kRecords; ++r) {
        unsigned colors = 0;
        unsigned contrasts = 0;
        for (int k = 0; k < CDvdColor::kSlots; ++k) {
            // The reverse of Load: index 2 in slot 0 and 3 in slot 1 give 0x0302. Values from 0 to
            // 15 stay within their byte, so the sum cannot carry into the next slot.
            colors += unsigned(m_records[r].GetColorIndex(k)) << (8 * k);
            contrasts += unsigned(m_records[r].GetContrast(k)) << (8 * k);
        }
        colorMap[r] = int(colors);
        contrastMap[r] = int(contrasts);
    }
    CGlobal::Instance().SetSettingIntArray(CGlobal::SETTING_COLORMAP, colorMap, kRecords);
    CGlobal::Instance().SetSettingIntArray(CGlobal::SETTING_CONTRMAP, contrastMap, kRecords);
}

int CDlgPrefClr::GetShownRecord() const
{
    return m_shown;
}

void CDlgPrefClr::Refresh()
{
    // The first checked button wins, and group 0 is taken when none is checked.
    int group = 0;
    for (int g = 0; g < kGroups; ++g) {
        if (m_groups[g].GetCheck() == BST_CHECKED) {
            group = g;
            break;
        }
    }
    // An empty selection is reported as -1 and counts as state 0.
    const int state = std::max(m_state.GetCurSel(), 0);
    const bool grouped = state != 0;
    m_groupLabel.EnableWindow(grouped);
    for (int g = 0; g < kGroups; ++g) {
        m_groups[g].EnableWindow(grouped);
        // State 0 belongs to no group, so the buttons are disabled and the check returns to the
        // first one; the group chosen before is not remembered.
        m_groups[g].SetCheck(g == (grouped ? group : 0) ? BST_CHECKED : BST_UNCHECKED);
    }
    // State 2 in the second group (index 1) shows record 2 + 3 * 1 = 5. State 0 shows record 0
    // whatever the group.
    m_shown = grouped ? state + 3 * group : 0;
    // The page gets the address of the record, not a copy, and Apply later packs these same
    // records.
    m_colorPage.SetColor(&m_records[m_shown]);
}

void CDlgPrefClr::OnStateChosen()
{
    Refresh();
}

void CDlgPrefClr::OnGroup(UINT id)
{
    // The checks are set from the id before Refresh runs, since Refresh finds the group by looking
    // for the checked button.
    for (int g = 0; g < kGroups; ++g)
        m_groups[g].SetCheck(ID_FIRST_GROUP + UINT(g) == id ? BST_CHECKED : BST_UNCHECKED);
    Refresh();
}

LRESULT CDlgPrefClr::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER) {
        // From the embedded page after an edit, or from the palette page
        // after its Apply: show the saved palette's colours.
        ReadPalette();
        // Only the palette was read again, so index and contrast choices not yet applied stay in
        // the records.
        m_colorPage.UpdateControls();
        return 0;
    }
    return CDlgPropTabPage::WindowProc(message, wParam, lParam);
}
