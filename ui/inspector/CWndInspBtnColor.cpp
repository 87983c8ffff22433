/*
 * Edits the colours and contrast of a menu's buttons per state and colour group, on a simple and
 * an advanced page held by one container. The simple page writes palette, colour indexes and
 * contrast to the menu through Apply; the advanced page shows one colour record and copies its
 * entries to the menu when the colour page reports. Each page then reports to the container, which
 * refreshes the other page and tells its own owner. Refresh goes the other way, from menu to
 * controls, and shows nothing until there is both a window and a menu. The compact variant works
 * on a single button.
 */
#include "ui/inspector/CWndInspBtnColor.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdColor.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "ui/inspector/CWndInspector.h"
#include "ui/inspector/InspLayout.h"
#include "ui/shell/CDlgPaletteWnd.h"

#include <algorithm>

using namespace insplayout;

namespace {

constexpr UINT kGroupText = 252;
constexpr UINT kStateText = 253;
// Indexed by state number: the rows of the simple page and the entries of the advanced state list
// both take this order, so changing it would pair names with the wrong state.
constexpr UINT kStateTexts[3] = {67, 68, 66};
constexpr UINT kHeadingTexts[3] = {0, 143, 178};
constexpr UINT kEditPaletteText = 88;
constexpr UINT kMenuTitle = 229;
constexpr UINT kButtonTitle = 143;
constexpr UINT kSimpleTitle = 195;
constexpr UINT kAdvancedTitle = 131;
constexpr int kDropHeight = 150;
constexpr int kColors = 16;
constexpr COLORREF kWhite = 0xFFFFFF;

using Common = CWndInspBtnColorCommon;


// The numbers are the ids the controls are created with. The row of state 0 stands above the group
// buttons, and those of states 1 and 2 below them, as the part that depends on the group. The
// tables are static, so the returned pointer stays valid after the call.
const ExtLayoutEntry* SimpleTable(bool compact)
{
    static const ExtLayoutEntry menuTable[] = {
        V(kRest, 8, 8),
        H(kNat), Rest(4112), Gap(10), Nat(4113), Gap(10), Nat(4114), End(),
        Gap(3),
        H(kNat), Rest(4100), Gap(10), Nat(4101), Gap(10), Nat(4102), End(),
        Gap(2), Nat(4103), Gap(10),
        H(kNat), Nat(4096), Gap(10), Nat(4097), Nat(4098), Nat(4099), Gap(4), End(),
        Gap(20),
        H(kNat), Rest(4104), Gap(10), Nat(4105), Gap(10), Nat(4106), End(),
        Gap(2), Nat(4107), Gap(15),
        H(kNat), Rest(4108), Gap(10), Nat(4109), Gap(10), Nat(4110), End(),
        Gap(2), Nat(4111),
        End(),
        Stop(),
    };
    static const ExtLayoutEntry compactTable[] = {
        V(kRest, 8, 2),
        H(kNat), Rest(4109), Gap(10), Nat(4110), Gap(10), Nat(4111), End(),
        Gap(3),
        H(kNat), Rest(4100), Gap(10), Nat(4101), Gap(10), Nat(4102), End(),
        Gap(16),
        H(kNat), Nat(4096), Gap(10), Nat(4097), Nat(4098), Nat(4099), Gap(4), End(),
        Gap(8),
        H(kNat), Rest(4103), Gap(10), Nat(4104), Gap(10), Nat(4105), End(),
        Gap(6),
        H(kNat), Rest(4106), Gap(10), Nat(4107), Gap(10), Nat(4108), End(),
        End(),
        Stop(),
    };
    return compact ? compactTable : menuTable;
}

// Id 4101 is the state label in the full table but the colour page in the compact one, where the
// state list shares a row with the group buttons; OnCreate and OnLayoutRequest follow the same
// split.
const ExtLayoutEntry* AdvancedTable(bool compact)
{
    static const ExtLayoutEntry menuTable[] = {
        V(kRest, 8, 8),
        H(kNat), Nat(4101), Gap(10), Rest(4100), End(),
        Gap(5),
        H(kNat), Nat(4096), Gap(10), Nat(4097), Nat(4098), Nat(4099), Gap(4), End(),
        Gap(10),
        Rest(4102),
        End(),
        Stop(),
    };
    static const ExtLayoutEntry compactTable[] = {
        V(kRest, 8, 4),
        H(kNat), Rest(4100), Gap(8), Nat(4097), Nat(4098), Nat(4099), End(),
        Gap(4),
        Rest(4101),
        End(),
        Stop(),
    };
    return compact ? compactTable : menuTable;
}

// Layout for the colour page inside the compact advanced page; the full version passes null
// instead. After the first row the rows stand in reverse id order, from the one at 4108 down to
// the one at 4099.
const ExtLayoutEntry* CompactColorTable()
{
    static const ExtLayoutEntry table[] = {
        V(kRest),
        H(kNat), Rest(4096), Gap(15), Nat(4097), Gap(15), Nat(4098), End(),
        H(kNat), Rest(4108), Gap(15), Nat(4109), Gap(15), Nat(4110), End(),
        Gap(2),
        H(kNat), Rest(4105), Gap(15), Nat(4106), Gap(15), Nat(4107), End(),
        Gap(2),
        H(kNat), Rest(4102), Gap(15), Nat(4103), Gap(15), Nat(4104), End(),
        Gap(2),
        H(kNat), Rest(4099), Gap(15), Nat(4100), Gap(15), Nat(4101), End(),
        End(),
        Stop(),
    };
    return table;
}

const ExtLayoutEntry* ContainerTable()
{
    static const ExtLayoutEntry table[] = {V(kRest), Rest(4096), End(), Stop()};
    return table;
}

}  // namespace

// ---- Page base ----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWndInspBtnColorCommon, CExtLayoutWnd)

BEGIN_MESSAGE_MAP(CWndInspBtnColorCommon, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CWndInspBtnColorCommon::CWndInspBtnColorCommon(const ExtLayoutEntry* table, bool compact)
    : CExtLayoutWnd(table), m_compact(compact)
{
}

BOOL CWndInspBtnColorCommon::Create(CWnd* parent, const RECT& rect, DWORD style, UINT reportMessage)
{
    m_reportMessage = reportMessage;
    return CreateEx(0, nullptr, m_compact ? u"CWndInspBtnColorCompCommon" : u"CWndInspBtnColorCommon", style, rect,
                    parent, UINT(-1));
}

// Returning -1 makes Windows abandon the creation. Group 0 is checked at the end so that a page
// without a button has a group to show before the first click.
int CWndInspBtnColorCommon::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    CFont* bold = CGlobal::Instance().GetFont(1, 9, true, false);
    if (!m_groupLabel.Create(CResString(kGroupText, RESSTR_COLON), WS_CHILD | WS_VISIBLE | kSsCenterImage, empty, this,
                             ID_GROUP_LABEL))
        return -1;
    m_groupLabel.SetFont(bold);
    for (int g = 0; g < kGroups; ++g) {
        CString caption;
        caption.Format(u"%d", g + 1);
        if (!m_groups[g].Create(caption, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | BS_PUSHLIKE, empty, this,
                                ID_FIRST_GROUP + UINT(g)))
            return -1;
        m_groups[g].SetFont(bold);
    }
    CheckGroup(0);
    return 0;
}

// Clearing the button makes ShownGroup follow the radio buttons, so the page edits the menu's
// groups instead of following one button's.
void CWndInspBtnColorCommon::SetMenu(CDvdMenu* menu)
{
    m_button = nullptr;
    m_menu = menu;
    Refresh();
}

void CWndInspBtnColorCommon::SetButton(CDvdMenuButton* button)
{
    m_button = button;
    m_menu = button ? button->GetOwnerMenu() : nullptr;
    Refresh();
}

// Gives 0 when no button is checked, which happens on the advanced page while state 0 is chosen.
int CWndInspBtnColorCommon::CheckedGroup() const
{
    for (int g = 0; g < kGroups; ++g)
        if (m_groups[g].m_hWnd && m_groups[g].GetCheck() == BST_CHECKED)
            return g;
    return 0;
}

// A button's own group wins over the radio buttons. It is clamped, so a stored value outside the
// range shows the nearest valid group: -1 shows group 0.
int CWndInspBtnColorCommon::ShownGroup() const
{
    if (m_button)
        return std::clamp(m_button->GetColorGroup(), 0, kGroups - 1);
    return CheckedGroup();
}

void CWndInspBtnColorCommon::CheckGroup(int group)
{
    for (int g = 0; g < kGroups; ++g)
        if (m_groups[g].m_hWnd)
            m_groups[g].SetCheck(g == group ? BST_CHECKED : BST_UNCHECKED);
}

// Moves the button to the checked group before Apply writes that group's colours, so the button
// uses what was just edited.
void CWndInspBtnColorCommon::ApplyCurrent()
{
    const int group = CheckedGroup();
    if (m_button)
        m_button->SetColorGroup(group);
    Apply(group);
}

// SendMessage returns only after the receiver has handled the report. The second parameter is 1
// while a slider is being dragged, which lets the receiver tell passing steps from the final one.
void CWndInspBtnColorCommon::Report()
{
    if (CWnd* target = PageReportTarget(*this))
        target->SendMessage(m_reportMessage, reinterpret_cast<WPARAM>(this), m_dragging ? 1 : 0);
}

// With a button the click changes the document and is reported. For a menu it only chooses which
// group is shown, so nothing is reported; the check must be set before Refresh, since ShownGroup
// then reads it.
void CWndInspBtnColorCommon::OnGroupClicked(int group)
{
    if (m_button)
        m_button->SetColorGroup(group);
    CheckGroup(group);
    Refresh();
    if (m_button)
        Report();
}

LRESULT CWndInspBtnColorCommon::OnColorChosen(WPARAM, LPARAM)
{
    return 0;
}

// Runs the palette dialog on a copy, so cancelling leaves the menu unchanged. Only OK writes the
// copy back, together with the dialog's choice whether to store it as the default, and only that
// is reported.
LRESULT CWndInspBtnColorCommon::OnEditPalette(WPARAM, LPARAM)
{
    if (!m_menu) {
        Refresh();
        return 0;
    }
    COLORREF palette[kColors] = {};
    m_menu->GetPalette(palette);
    CDlgPalettePopup dialog(palette, this);
    const bool edited = dialog.DoModal() == IDOK;
    if (edited) {
        dialog.GetPalette(palette);
        m_menu->SetPalette(palette, dialog.GetStoreAsDefault() != 0);
    }
    // The popup left its custom-colour mark on the button: show the table.
    Refresh();
    if (edited)
        Report();
    return 0;
}

BOOL CWndInspBtnColorCommon::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && id >= ID_FIRST_GROUP && id < ID_FIRST_GROUP + kGroups) {
        OnGroupClicked(int(id - ID_FIRST_GROUP));
        return TRUE;
    }
    return CExtLayoutWnd::OnCommand(wParam, lParam);
}

HBRUSH CWndInspBtnColorCommon::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    return InspectorCtlColor(dc, ctlType, nullptr);
}

// These message numbers come from function calls at run time, so they are compared here and not
// listed as constants in the message map.
LRESULT CWndInspBtnColorCommon::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CExtPopupColorMenuWnd::g_nMsgNotifyColorChangedFinally())
        return OnColorChosen(wParam, lParam);
    if (message == CExtPopupColorMenuWnd::g_nMsgNotifyCustColor())
        return OnEditPalette(wParam, lParam);
    return CExtLayoutWnd::WindowProc(message, wParam, lParam);
}

// ---- Simple page --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWndInspBtnColorSmp, CWndInspBtnColorCommon)
IMPLEMENT_DYNAMIC(CWndInspBtnColorCompSmp, CWndInspBtnColorSmp)

BEGIN_MESSAGE_MAP(CWndInspBtnColorSmp, CWndInspBtnColorCommon)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CWndInspBtnColorSmp::CWndInspBtnColorSmp(bool compact) : CWndInspBtnColorCommon(SimpleTable(compact), compact) {}

// Each state takes four ids, or three on the compact page, which has no sliders: state 2 starts at
// 4108 or 4106. The layout tables hold the same numbers.
UINT CWndInspBtnColorSmp::RowLabelId(int state) const
{
    return 4100 + UINT((m_compact ? 3 : 4) * state);
}

int CWndInspBtnColorSmp::OnCreate(LPCREATESTRUCT cs)
{
    if (CWndInspBtnColorCommon::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    CFont* bold = CGlobal::Instance().GetFont(1, 9, true, false);
    // The headings follow the last row's ids: 4100 + 3 * 4 = 4112, or 4100 + 3 * 3 = 4109 when
    // compact.
    const UINT firstHeading = m_compact ? 4109 : 4112;
    for (int i = 0; i < 3; ++i) {
        const CString text = kHeadingTexts[i] ? CString(CResString(kHeadingTexts[i])) : CString();
        if (!m_headings[i].Create(text, WS_CHILD | WS_VISIBLE | SS_CENTER | kSsCenterImage, empty, this,
                                  firstHeading + UINT(i)))
            return -1;
        m_headings[i].SetFont(bold);
    }
    for (int s = 0; s < kStates; ++s) {
        if (!m_rows[s].Create(CResString(kStateTexts[s]), WS_CHILD | WS_VISIBLE | kSsCenterImage, empty, this,
                              RowLabelId(s)) ||
            !m_palette[s].Create(u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, empty, this, PaletteId(s)) ||
            !m_contrast[s].Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS,
                                  RECT{0, 0, 60, kDropHeight}, this, ContrastId(s)))
            return -1;
        m_rows[s].SetFont(bold);
        // The texts 0 to 15 are added in order and the list is not sorted, so a list index is the
        // contrast value itself; Refresh, Apply and the sliders rely on that.
        for (int c = 0; c <= 15; ++c) {
            CString text;
            text.Format(u"%d", c);
            m_contrast[s].AddString(text);
        }
        m_contrast[s].SetCurSel(0);
        if (!m_compact) {
            if (!m_sliders[s].Create(WS_CHILD | WS_VISIBLE | TBS_NOTICKS, empty, this, SliderId(s), 0))
                return -1;
            m_sliders[s].SetRange(0, 15);
        }
    }
    return 0;
}

// Loads every row from the menu for the shown group. Setting a combo box selection by code sends
// no selection notification, so this does not lead back into Apply. The colour index is limited to
// 15, as it picks from the 16-entry palette.
void CWndInspBtnColorSmp::Refresh()
{
    if (!m_hWnd || !m_menu)
        return;
    const int group = ShownGroup();
    COLORREF palette[kColors] = {};
    m_menu->GetPalette(palette);
    for (int s = 0; s < kStates; ++s) {
        const int contrast = m_menu->GetButtonContrast(group, s, 3);
        const int index = std::min<int>(m_menu->GetButtonColorIndex(group, s, 3), kColors - 1);
        m_palette[s].SetColorGrid(4, 4, palette);
        m_palette[s].m_clrSelected = palette[index];
        m_palette[s].SetPopupOptions(DWORD(contrast));
        m_palette[s].Invalidate();
        m_contrast[s].SetCurSel(contrast);
        if (!m_compact) {
            m_sliders[s].SetPos(contrast);
            m_sliders[s].SetColors(kWhite, palette[index], CGlobal::Instance().GetColor(0));
            m_sliders[s].Invalidate();
        }
    }
    // The button's own group may differ from the checked one, so the radio buttons are brought in
    // line here; ApplyCurrent reads the group from them.
    CheckGroup(group);
}

// Writes every row and not only the changed one. Refresh gave each colour button the same palette,
// so reading the first one's grid is enough.
void CWndInspBtnColorSmp::Apply(int group)
{
    if (!m_menu)
        return;
    COLORREF palette[kColors] = {};
    m_palette[0].GetColorGrid(palette, kColors);
    m_menu->SetPalette(palette, false);
    for (int s = 0; s < kStates; ++s) {
        // A colour that is in no palette entry keeps the entry's index.
        const COLORREF* found = std::find(palette, palette + kColors, m_palette[s].m_clrSelected);
        // The distance from the start of the palette is the index, so a match at the sixth entry
        // writes 5; with equal colours the first match counts.
        if (found != palette + kColors)
            m_menu->SetButtonColorIndex(group, s, 3, BYTE(found - palette));
        const int contrast = m_contrast[s].GetCurSel();
        if (contrast >= 0)
            m_menu->SetButtonContrast(group, s, 3, BYTE(contrast));
    }
    Report();
}

void CWndInspBtnColorSmp::ColorSliders()
{
    if (m_compact)
        return;
    for (int s = 0; s < kStates; ++s) {
        m_sliders[s].SetColors(kWhite, m_palette[s].m_clrSelected, CGlobal::Instance().GetColor(0));
        m_sliders[s].Invalidate();
    }
}

LRESULT CWndInspBtnColorSmp::OnColorChosen(WPARAM, LPARAM)
{
    ColorSliders();
    ApplyCurrent();
    return 0;
}

// CBN_SELENDOK arrives when the user confirms a list choice. The sliders are then set from their
// lists, with 0 for a list without a selection, and the values are applied.
BOOL CWndInspBtnColorSmp::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == CBN_SELENDOK) {
        for (int s = 0; s < kStates; ++s) {
            if (id != ContrastId(s))
                continue;
            if (!m_compact)
                for (int r = 0; r < kStates; ++r)
                    m_sliders[r].SetPos(std::max(0, m_contrast[r].GetCurSel()));
            ApplyCurrent();
            return TRUE;
        }
    }
    return CWndInspBtnColorCommon::OnCommand(wParam, lParam);
}

// A moved slider sets its list first, because Apply reads the contrast from the lists and not from
// the sliders. m_dragging holds only during ApplyCurrent, where Report picks it up, and is cleared
// afterwards so that later edits count as final.
void CWndInspBtnColorSmp::OnHScroll(UINT code, UINT, CScrollBar* bar)
{
    for (int s = 0; s < kStates && !m_compact; ++s)
        if (reinterpret_cast<CWnd*>(bar) == &m_sliders[s])
            m_contrast[s].SetCurSel(m_sliders[s].GetPos());
    // Every step of a drag shows at once; the release takes the one step.
    m_dragging = !CCtrlSlider::IsGestureEnd(code);
    ApplyCurrent();
    m_dragging = false;
}

LRESULT CWndInspBtnColorSmp::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (!request || request->kind != LayoutRequest::kSizeQuery)
        return CWndInspBtnColorCommon::OnLayoutRequest(id, request);
    if (id >= int(ID_FIRST_GROUP) && id < int(ID_FIRST_GROUP) + kGroups)
        return AnswerSize(request, -1, -1, 24, 24);
    if (id == int(ID_GROUP_LABEL))
        return AnswerSize(request, int(GetWindowTextExtent(&m_groupLabel).cx) + 4, 24);
    const UINT firstHeading = m_compact ? 4109 : 4112;
    for (int s = 0; s < kStates; ++s) {
        // Heading 0 stands over the row labels and shares their width, the widest label plus 4, so
        // that the columns line up. The width is measured once and kept; a negative m_rowWidth
        // means not yet measured, so a label text changed later would need it reset.
        if (id == int(RowLabelId(s)) || (s == 0 && id == int(firstHeading))) {
            if (m_rowWidth < 0)
                for (CExtLabel& row : m_rows)
                    m_rowWidth = std::max<int>(m_rowWidth, GetWindowTextExtent(&row).cx);
            return AnswerSize(request, m_rowWidth + 4, 24);
        }
        if (id == int(PaletteId(s)))
            return AnswerSize(request, -1, -1, 40, 24);
        if (id == int(ContrastId(s)))
            return AnswerSize(request, -1, -1, 60, -1);
        if (!m_compact && id == int(SliderId(s)))
            return AnswerSize(request, -1, 16, -1, 16);
    }
    return CWndInspBtnColorCommon::OnLayoutRequest(id, request);
}

// For a drop-down combo box the window height includes the opened list. The layout may leave
// another height, so it is set again after each layout; with too little the list would have no
// room to open.
void CWndInspBtnColorSmp::RecalcLayout(UINT type, int cx, int cy)
{
    CWndInspBtnColorCommon::RecalcLayout(type, cx, cy);
    for (CExtComboBox& combo : m_contrast) {
        if (!combo.m_hWnd)
            continue;
        RECT box;
        combo.GetWindowRect(&box);
        ScreenToClient(&box);
        combo.MoveWindow(box.left, box.top, box.right - box.left, kDropHeight, TRUE);
    }
}

BOOL CWndInspBtnColorSmp::EraseBackground(CDC* dc)
{
    CWndInspBtnColorCommon::EraseBackground(dc);
    if (!dc || !m_rows[0].m_hWnd)
        return TRUE;
    // A frame around the part that depends on the group.
    CRect row;
    CRect group;
    m_rows[0].GetWindowRect(&row);
    m_groupLabel.GetWindowRect(&group);
    ScreenToClient(&row);
    ScreenToClient(&group);
    CRect client;
    GetClientRect(&client);
    // Halfway between the state 0 row and the group label: a row ending at 60 and a label starting
    // at 80 put the frame's top at 70.
    const int top = (row.bottom + group.top) / 2;
    CBrush frame(CGlobal::Instance().GetColor(1));
    const CRect box(client.left + 2, top, client.right - 2, client.bottom - 1);
    dc->FrameRect(&box, &frame);
    return TRUE;
}

// ---- Advanced page ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWndInspBtnColorAdv, CWndInspBtnColorCommon)
IMPLEMENT_DYNAMIC(CWndInspBtnColorCompAdv, CWndInspBtnColorAdv)

CWndInspBtnColorAdv::CWndInspBtnColorAdv(bool compact)
    : CWndInspBtnColorCommon(AdvancedTable(compact), compact), m_colorPage(compact ? CompactColorTable() : nullptr)
{
}

int CWndInspBtnColorAdv::OnCreate(LPCREATESTRUCT cs)
{
    if (CWndInspBtnColorCommon::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    if (!m_state.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS,
                        RECT{0, 0, 80, kDropHeight}, this, ID_STATE))
        return -1;
    m_state.SetFont(CGlobal::Instance().GetFont(1, 9, false, false));
    for (UINT text : kStateTexts)
        m_state.AddString(CResString(text));
    m_state.SetCurSel(0);
    if (!m_compact) {
        if (!m_stateLabel.Create(CResString(kStateText, RESSTR_COLON), WS_CHILD | WS_VISIBLE | kSsCenterImage, empty,
                                 this, 4101))
            return -1;
        m_stateLabel.SetFont(CGlobal::Instance().GetFont(1, 9, true, false));
    } else {
        m_groupLabel.ShowWindow(SW_HIDE);
    }
    if (!m_colorPage.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, empty, this, m_compact ? 4101 : 4102,
                            WM_COLOR_REPORT))
        return -1;
    return 0;
}

void CWndInspBtnColorAdv::Refresh()
{
    // Without a menu the colour page keeps no record of the last one.
    if (!m_menu)
        m_colorPage.SetColor(nullptr);
    if (!m_hWnd || !m_menu)
        return;
    const int state = std::max(0, m_state.GetCurSel());
    const int group = ShownGroup();
    // State 0 is read from group 0 whatever group is shown, which is why the group buttons are
    // cleared and disabled for it. State 2 with group 1 shown reads GetButtonColor(1, 2).
    const BOOL grouped = state != 0;
    m_groupLabel.EnableWindow(grouped);
    for (CExtRadioButton& button : m_groups)
        button.EnableWindow(grouped);
    if (state == 0) {
        for (CExtRadioButton& button : m_groups)
            button.SetCheck(BST_UNCHECKED);
    } else {
        CheckGroup(group);
    }
    m_colorPage.SetColor(m_menu->GetButtonColor(state == 0 ? 0 : group, state));
}

// There is nothing to write here, as colour changes reach the menu in OnColorReport.
void CWndInspBtnColorAdv::Apply(int)
{
    Report();
}

BOOL CWndInspBtnColorAdv::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == ID_STATE && HIWORD(wParam) == CBN_SELENDOK) {
        Refresh();
        return TRUE;
    }
    return CWndInspBtnColorCommon::OnCommand(wParam, lParam);
}

// The colour page hands over its record as a pointer in the first parameter. The entry colours are
// copied with SetColorRGB, which takes neither group nor state, so they are set for the menu as a
// whole. Without a menu or a record only the report is sent.
LRESULT CWndInspBtnColorAdv::OnColorReport(WPARAM record, LPARAM)
{
    auto* color = reinterpret_cast<CDvdColor*>(record);
    if (m_menu && color)
        for (int entry = 0; entry < CWndInspCommon_Color::kEntries; ++entry)
            m_menu->SetColorRGB(entry, color->GetRGB(entry));
    Report();
    return 0;
}

LRESULT CWndInspBtnColorAdv::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery) {
        if (id >= int(ID_FIRST_GROUP) && id < int(ID_FIRST_GROUP) + kGroups)
            return AnswerSize(request, -1, -1, 24, 24);
        if (id == int(ID_GROUP_LABEL) || (!m_compact && id == 4101)) {
            int width = int(GetWindowTextExtent(&m_groupLabel).cx);
            if (m_stateLabel.m_hWnd)
                width = std::max<int>(width, GetWindowTextExtent(&m_stateLabel).cx);
            // Group and state label get the same width, so that what follows them starts at one
            // column. It is at least 54; texts of 40 and 62 give 66.
            return AnswerSize(request, std::max(width, 50) + 4, 24);
        }
    }
    return CWndInspBtnColorCommon::OnLayoutRequest(id, request);
}

LRESULT CWndInspBtnColorAdv::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COLOR_REPORT)
        return OnColorReport(wParam, lParam);
    return CWndInspBtnColorCommon::WindowProc(message, wParam, lParam);
}

// ---- Containers ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWndInspBtnColor, CExtLayoutWnd)
IMPLEMENT_DYNAMIC(CWndInspBtnColorComp, CWndInspBtnColor)

BEGIN_MESSAGE_MAP(CWndInspBtnColor, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
    ON_MESSAGE(CWndInspBtnColor::WM_PAGE_REPORT, OnPageReport)
END_MESSAGE_MAP()

CWndInspBtnColor::CWndInspBtnColor()
    : CWndInspBtnColor(new CWndInspBtnColorSmp, new CWndInspBtnColorAdv, false)
{
}

// Takes ownership of both pages. compact must match the flag the pages were built with, as it
// decides here on the titles and the scrollers.
CWndInspBtnColor::CWndInspBtnColor(CWndInspBtnColorSmp* simple, CWndInspBtnColorAdv* advanced, bool compact)
    : CExtLayoutWnd(ContainerTable()),
      m_simple(simple),
      m_advanced(advanced),
      m_scrollers{CCtrlScroll(0, 0, CGlobal::Instance().GetColor(0)), CCtrlScroll(0, 0, CGlobal::Instance().GetColor(0))},
      m_compact(compact)
{
}

BOOL CWndInspBtnColor::Create(CWnd* parent, const RECT& rect, DWORD style, UINT id, UINT reportMessage)
{
    m_reportMessage = reportMessage;
    return CreateEx(0, nullptr, m_compact ? u"CWndInspBtnColorComp" : u"CWndInspBtnColor", style | WS_CLIPCHILDREN,
                    rect, parent, id);
}

int CWndInspBtnColor::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const CString title = m_compact ? CResString(kButtonTitle, RESSTR_COLON) : CResString(kMenuTitle, RESSTR_COLON);
    if (!m_container.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 0, 0}, this, ID_CONTAINER, title))
        return -1;
    const RECT page{0, 0, 165, 240};
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    if (!m_simple->Create(this, page, style, WM_PAGE_REPORT) || !m_advanced->Create(this, page, style, WM_PAGE_REPORT))
        return -1;
    CWnd* pages[2] = {m_simple.get(), m_advanced.get()};
    const UINT titles[2] = {kSimpleTitle, kAdvancedTitle};
    for (int i = 0; i < 2; ++i) {
        CWnd* shown = pages[i];
        // The full version wraps each page in a scroller whose content size starts at 165 x 240,
        // the size the page was created with; compact pages are added directly.
        if (!m_compact) {
            if (!m_scrollers[i].Create(WS_CHILD, this, UINT(-1), 1024))
                return -1;
            m_scrollers[i].SetChild(pages[i]);
            m_scrollers[i].SetContentSize(165, 240, 200, 300);
            shown = &m_scrollers[i];
        }
        m_container.AddPage(shown, CResString(titles[i], RESSTR_PAD));
    }
    return 0;
}

void CWndInspBtnColor::SetMenu(CDvdMenu* menu)
{
    m_menu = menu;
    m_button = nullptr;
    m_simple->SetMenu(menu);
    m_advanced->SetMenu(menu);
}

// The sender is known by its pointer and only the other page is refreshed, since the sender
// already shows the edit. The owner's message carries the dragging flag in its first parameter,
// where the page's report has it in the second.
LRESULT CWndInspBtnColor::OnPageReport(WPARAM page, LPARAM dragging)
{
    if (page == reinterpret_cast<WPARAM>(m_simple.get()))
        m_advanced->Refresh();
    else
        m_simple->Refresh();
    // The edit is the owner's own: it reaches the document through it.
    if (CWnd* target = PageReportTarget(*this))
        target->SendMessage(m_reportMessage, dragging ? 1 : 0, 0);
    return 0;
}

HBRUSH CWndInspBtnColor::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    return InspectorCtlColor(dc, ctlType, nullptr);
}

CWndInspBtnColorComp::CWndInspBtnColorComp()
    : CWndInspBtnColor(new CWndInspBtnColorCompSmp, new CWndInspBtnColorCompAdv, true)
{
}

// With a null button both pages lose their menu: the advanced page empties its colour page, while
// the simple page returns early from Refresh and keeps its last values on show.
void CWndInspBtnColorComp::SetButton(CDvdMenuButton* button)
{
    m_button = button;
    m_menu = button ? button->GetOwnerMenu() : nullptr;
    if (!button) {
        m_simple->SetMenu(nullptr);
        m_advanced->SetMenu(nullptr);
        return;
    }
    m_simple->SetButton(button);
    m_advanced->SetButton(button);
}
