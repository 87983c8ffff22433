/*
 * Edits one menu button's navigation mode, four neighbours, audio and subpicture streams and
 * automatic action. SetButton loads the controls from the bound button. User choices come back
 * through the message map to handlers that compare the control with the model, write only a real
 * difference and then call Report. Each neighbour chooser builds its own popup menu and sends the
 * chosen button to its owner, which turns the control id back into a direction. The bound button
 * pointer is shared by the handlers, which change no model data while it is null.
 */
#include "ui/inspector/CWndInspBtnGen.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdMenuButton.h"
#include "ui/controls/TargetMenus.h"
#include "ui/inspector/CWndInspector.h"
#include "ui/inspector/InspLayout.h"

#include <algorithm>

using namespace insplayout;

namespace {

constexpr UINT kNoneText = 173;
constexpr UINT kNavigationText = 317;
constexpr UINT kAutomaticText = 318;
constexpr UINT kManualText = 319;
// Indexed by the direction number that GetNeighbour and SetNeighbour take. The label for direction
// d gets id 4107 + d, so reordering these texts would put the wrong name beside a chooser.
constexpr UINT kDirectionTexts[4] = {212, 147, 164, 191};
constexpr UINT kAudioText = 136;
constexpr UINT kSubpicText = 199;
constexpr UINT kShowSubpicText = 322;
constexpr UINT kAutoActionText = 316;
constexpr UINT kAutoActionOffText = 321;
constexpr UINT kAutoActionOnText = 320;
constexpr int kLabelHeight = 20;

using G = CWndInspBtnGen;

// Each row pairs a label with its control. The literal ids must agree with those OnCreate gives
// the windows. The array is static, so the returned pointer stays valid after the call.
const ExtLayoutEntry* GeneralTable()
{
    static const ExtLayoutEntry table[] = {
        V(kRest, 4, 4),
        H(kNat), Nat(G::ID_FIRST_LABEL), Gap(8), Rest(G::ID_NAVIGATION), End(),
        Gap(6),
        H(kNat), Nat(4107), Gap(8), Rest(4097), End(),
        Gap(6),
        H(kNat), Nat(4108), Gap(8), Rest(4098), End(),
        Gap(6),
        H(kNat), Nat(4109), Gap(8), Rest(4099), End(),
        Gap(6),
        H(kNat), Nat(4110), Gap(8), Rest(4100), End(),
        Gap(-24),
        H(kNat), Nat(4111), Gap(8), Rest(G::ID_AUDIO), End(),
        Gap(6),
        H(kNat), Nat(4112), Gap(8), Rest(G::ID_SUBPIC), End(),
        Gap(4),
        H(kNat), Nat(G::ID_EMPTY_LABEL), Gap(8), Rest(G::ID_SHOW_SUBPIC), End(),
        Gap(-24),
        H(kNat), Nat(4113), Gap(8), Rest(G::ID_AUTO_ACTION), End(),
        End(),
        Stop(),
    };
    return table;
}

/// "(None)", then "Audio 1" .. "Audio 8" (or the subpicture's word).
void FillStreams(CCtrlComboBtn& combo, UINT textId)
{
    // "(None)" must come first: item n stands for stream n - 1, so "Audio 1" is item 1 and stream
    // 0, while stream -1 selects item 0. SetButton and the stream handlers rely on this shift.
    combo.AddString(CResString(kNoneText, RESSTR_PARENS));
    const CString word = CResString(textId);
    for (int i = 1; i <= CWndInspBtnGen::kStreams; ++i) {
        CString item;
        item.Format(u"%s %d", static_cast<LPCTSTR>(word), i);
        combo.AddString(item);
    }
}

}  // namespace

// ---- Neighbour chooser -------------------------------------------------------------------------

CWndInspBtn_TgtBtn::CWndInspBtn_TgtBtn() : m_noneText(CResString(kNoneText, RESSTR_PARENS)) {}

// Changes only the text and reports nothing, so SetButton can use it to load a value without
// causing an edit.
void CWndInspBtn_TgtBtn::ShowNeighbour(CDvdMenuButton* neighbour)
{
    SetText(neighbour ? CString(neighbour->GetName()) : m_noneText);
}

// Refills m_buttons and the popup together, because OnItemCommand uses a command's offset from
// ID_FIRST_ITEM as an index into m_buttons.
void CWndInspBtn_TgtBtn::Rebuild()
{
    if (!m_button.m_hWnd)
        return;
    std::vector<CObject*> buttons;
    std::unique_ptr<CMenu> popup = BuildButtonPopupMenu(ID_FIRST_ITEM, buttons, m_edited, m_noneText);
    m_buttons = std::move(buttons);
    m_button.m_menu.DestroyMenu();
    m_button.m_menu.CreateMenu();
    // Detach gives up the CMenu's handle, since a popup appended with MF_POPUP belongs to the
    // parent menu and is destroyed with it. Without Detach, the unique_ptr would destroy the popup
    // on return.
    if (popup)
        m_button.m_menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup->Detach()), u"");
}

// The id just past the last button means no neighbour. With three buttons, offsets 0 to 2 pick a
// button, 3 picks "(None)" and 4 is ignored.
void CWndInspBtn_TgtBtn::OnItemCommand(UINT id)
{
    const int index = int(id) - int(ID_FIRST_ITEM);
    if (index < 0 || std::size_t(index) > m_buttons.size())
        return;
    CDvdMenuButton* chosen = nullptr;
    if (std::size_t(index) < m_buttons.size()) {
        chosen = dynamic_cast<CDvdMenuButton*>(m_buttons[std::size_t(index)]);
        // An entry that is not a menu button must stop here, as a null pointer further on would
        // count as the "(None)" choice.
        if (!chosen)
            return;
    }
    ShowNeighbour(chosen);
    // The control id tells the owner which of its choosers was used; a null wParam means no
    // neighbour.
    if (CWnd* owner = GetOwner(); owner && owner->m_hWnd)
        owner->SendMessage(m_reportMessage, reinterpret_cast<WPARAM>(chosen), LPARAM(GetDlgCtrlID()));
}

// The rebuild has to come before the base class handles the click, so that the menu and m_buttons
// already agree when an item is picked.
LRESULT CWndInspBtn_TgtBtn::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The menu lists the buttons as they are when it opens.
    if (message == WM_COMMAND && LOWORD(wParam) == ID_BUTTON && HIWORD(wParam) == BN_CLICKED)
        Rebuild();
    return CCtrlComboBtn::WindowProc(message, wParam, lParam);
}

// ---- General page ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWndInspBtnGen, CExtLayoutWnd)

BEGIN_MESSAGE_MAP(CWndInspBtnGen, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
    ON_CBN_SELENDOK(CWndInspBtnGen::ID_NAVIGATION, OnNavigationChosen)
    ON_CBN_SELENDOK(CWndInspBtnGen::ID_AUDIO, OnAudioChosen)
    ON_CBN_SELENDOK(CWndInspBtnGen::ID_SUBPIC, OnSubpicChosen)
    ON_BN_CLICKED(CWndInspBtnGen::ID_SHOW_SUBPIC, OnSubpicChosen)
    ON_CBN_SELENDOK(CWndInspBtnGen::ID_AUTO_ACTION, OnAutoActionChosen)
    ON_MESSAGE(CWndInspBtnGen::WM_NEIGHBOUR_CHOSEN, OnNeighbourChosen)
END_MESSAGE_MAP()

CWndInspBtnGen::CWndInspBtnGen() : CExtLayoutWnd(GeneralTable()), m_scroller(0, 0, CGlobal::Instance().GetColor(0))
{
}

// CreateEx runs OnCreate before it returns, so on success all controls exist; a -1 from OnCreate
// makes this return FALSE.
BOOL CWndInspBtnGen::Create(CWnd* parent, const RECT& rect, DWORD style, UINT reportMessage, UINT id)
{
    m_reportMessage = reportMessage;
    return CreateEx(0, nullptr, u"CWndInspBtnGen", style, rect, parent, id);
}

int CWndInspBtnGen::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // Controls start with an empty rectangle because the layout table places them later.
    const RECT empty{0, 0, 0, 0};
    CGlobal& global = CGlobal::Instance();
    CFont* bold = global.GetFont(1, 9, true, false);
    CFont* plain = global.GetFont(1, 9, false, false);
    const DWORD labelStyle = WS_CHILD | WS_VISIBLE | kSsCenterImage;
    struct LabelRow {
        CExtLabel* label;
        UINT id;
        CString text;
    };
    const LabelRow labels[] = {
        {&m_navigationLabel, ID_FIRST_LABEL, CResString(kNavigationText, RESSTR_COLON)},
        {&m_directionLabels[0], 4107, CResString(kDirectionTexts[0], RESSTR_COLON)},
        {&m_directionLabels[1], 4108, CResString(kDirectionTexts[1], RESSTR_COLON)},
        {&m_directionLabels[2], 4109, CResString(kDirectionTexts[2], RESSTR_COLON)},
        {&m_directionLabels[3], 4110, CResString(kDirectionTexts[3], RESSTR_COLON)},
        {&m_streamLabels[0], 4111, CResString(kAudioText, RESSTR_COLON)},
        {&m_streamLabels[1], 4112, CResString(kSubpicText, RESSTR_COLON)},
        {&m_autoActionLabel, ID_LAST_LABEL, CResString(kAutoActionText, RESSTR_COLON)},
        {&m_emptyLabel, ID_EMPTY_LABEL, CString()},
    };
    for (const LabelRow& row : labels) {
        if (!row.label->Create(row.text, labelStyle, empty, this, row.id))
            return -1;
        row.label->SetFont(bold);
    }
    for (CCtrlComboBtn* combo : {&m_navigation, &m_audio, &m_subpic, &m_autoAction}) {
        const UINT id = combo == &m_navigation ? ID_NAVIGATION
                        : combo == &m_audio    ? ID_AUDIO
                        : combo == &m_subpic   ? ID_SUBPIC
                                               : ID_AUTO_ACTION;
        if (!combo->Create(WS_CHILD | WS_VISIBLE, empty, this, id))
            return -1;
        combo->SetFont(plain);
    }
    // The order is fixed: SetButton and OnNavigationChosen treat item 0 as automatic and item 1 as
    // manual.
    m_navigation.AddString(CResString(kAutomaticText));
    m_navigation.AddString(CResString(kManualText));
    m_navigation.SetText(CResString(kAutomaticText));
    FillStreams(m_audio, kAudioText);
    FillStreams(m_subpic, kSubpicText);
    // Item 0 is off and item 1 is on, as OnAutoActionChosen expects.
    m_autoAction.AddString(CResString(kAutoActionOffText));
    m_autoAction.AddString(CResString(kAutoActionOnText));
    for (int d = 0; d < 4; ++d) {
        // Consecutive ids let OnNeighbourChosen recover the direction by subtracting
        // ID_FIRST_NEIGHBOUR.
        if (!m_neighbours[d].Create(WS_CHILD | WS_VISIBLE, empty, this, ID_FIRST_NEIGHBOUR + UINT(d)))
            return -1;
        m_neighbours[d].SetFont(plain);
        m_neighbours[d].SetReportMessage(WM_NEIGHBOUR_CHOSEN);
        m_neighbours[d].EnableWindow(FALSE);
    }
    if (!m_showSubpic.Create(CResString(kShowSubpicText), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, empty,
                             this, ID_SHOW_SUBPIC))
        return -1;
    m_showSubpic.SetFont(plain);
    // The page scrolls inside its own scroller, which the pane shows as its tab.
    if (!m_scroller.Create(WS_CHILD | WS_VISIBLE, GetParent(), UINT(-1), 1034))
        return -1;
    m_scroller.SetChild(this);
    m_scroller.SetContentSize(195, 240, 230, 300);
    // Comes last because it touches every input control; it leaves the page in its disabled state
    // with no button bound.
    SetButton(nullptr);
    return 0;
}

void CWndInspBtnGen::EnableNeighbours(BOOL enable)
{
    for (CWndInspBtn_TgtBtn& neighbour : m_neighbours)
        neighbour.EnableWindow(enable);
}

// Can be called before the window exists: the pointer is kept, but the controls are left alone.
// Null shows the defaults and disables the inputs.
void CWndInspBtnGen::SetButton(CDvdMenuButton* button)
{
    m_button = button;
    if (!m_hWnd)
        return;
    // No button counts as automatic, which also keeps the neighbour choosers disabled.
    const bool automatic = !button || button->GetAutoNavigation();
    m_navigation.EnableWindow(button != nullptr);
    m_navigation.SetCurSel(automatic ? 0 : 1);
    for (int d = 0; d < 4; ++d) {
        CWndInspBtn_TgtBtn& neighbour = m_neighbours[d];
        neighbour.SetButton(button);
        neighbour.Rebuild();
        neighbour.ShowNeighbour(button ? button->GetNeighbour(d, true) : nullptr);
        neighbour.EnableWindow(button && !automatic);
    }
    m_audio.SetCurSel(button ? button->GetAudioStream() + 1 : 0);
    m_audio.EnableWindow(button != nullptr);
    // Starts as TRUE so that the box is checked when there is no button to ask.
    BOOL shown = TRUE;
    const int subpic = button ? button->GetSubpicStream(&shown) + 1 : 0;
    m_subpic.SetCurSel(subpic);
    m_subpic.EnableWindow(button != nullptr);
    m_showSubpic.SetCheck(shown ? BST_CHECKED : BST_UNCHECKED);
    // Visibility can be edited only with a stream chosen. Stream 2 gives item 3 and enables the
    // box; stream -1 gives item 0 and disables it.
    m_showSubpic.EnableWindow(subpic > 0);
    m_autoAction.SetCurSel(button && button->GetAutoAction() ? 1 : 0);
    m_autoAction.EnableWindow(button != nullptr);
}

// Called after the model has been written, so the receiver already reads the new values. With no
// target, nothing is sent.
void CWndInspBtnGen::Report()
{
    if (CWnd* target = PageReportTarget(*this))
        target->SendMessage(m_reportMessage, 0, 0);
}

void CWndInspBtnGen::OnNavigationChosen()
{
    const int item = m_navigation.GetCurSel();
    if (item < 0)
        return;
    EnableNeighbours(item == 1);
    // Choosing the mode already set is no edit. The comparison with FALSE turns the BOOL into a
    // bool, so any nonzero value matches item 0.
    if (!m_button || (m_button->GetAutoNavigation() != FALSE) == (item == 0))
        return;
    m_button->SetAutoNavigation(item == 0);
    Report();
}

LRESULT CWndInspBtnGen::OnNeighbourChosen(WPARAM chosen, LPARAM controlId)
{
    const int direction = int(controlId) - int(ID_FIRST_NEIGHBOUR);
    if (!m_button || direction < 0 || direction > 3)
        return 0;
    auto* neighbour = reinterpret_cast<CDvdMenuButton*>(chosen);
    // Picking the current neighbour again, or "(None)" when there is none, writes and reports
    // nothing.
    if (m_button->GetNeighbour(direction, true) == neighbour)
        return 0;
    m_button->SetNeighbour(direction, neighbour);
    Report();
    return 0;
}

void CWndInspBtnGen::OnAudioChosen()
{
    const int item = m_audio.GetCurSel();
    if (!m_button || item < 0 || m_button->GetAudioStream() == item - 1)
        return;
    m_button->SetAudioStream(item - 1);
    Report();
}

// Serves both the stream list and the check box, since the model stores the two values in one
// call.
void CWndInspBtnGen::OnSubpicChosen()
{
    const int item = m_subpic.GetCurSel();
    if (!m_button || item < 0)
        return;
    m_showSubpic.EnableWindow(item > 0);
    const BOOL shown = m_showSubpic.GetCheck() == BST_CHECKED;
    BOOL wasShown = FALSE;
    // Both values must match for the edit to be dropped. With stream 1 shown, clearing the box
    // keeps item 2 but changes the flag, so SetSubpicStream(1, FALSE) follows.
    if (m_button->GetSubpicStream(&wasShown) == item - 1 && (wasShown != FALSE) == (shown != FALSE))
        return;
    m_button->SetSubpicStream(item - 1, shown);
    Report();
}

void CWndInspBtnGen::OnAutoActionChosen()
{
    const int item = m_autoAction.GetCurSel();
    if (!m_button || item < 0 || (m_button->GetAutoAction() != FALSE) == (item == 1))
        return;
    m_button->SetAutoAction(item == 1);
    Report();
}

// Gives every label the width of the widest one, so the controls beside them line up. The empty
// label is not measured but gets the same width, which keeps the check box in that column. A
// widest text of 90 gives 94 by 20.
LRESULT CWndInspBtnGen::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery && id >= int(ID_EMPTY_LABEL) &&
        id <= int(ID_LAST_LABEL)) {
        // A negative width means not yet measured. The result is kept for later queries, so the
        // labels must exist by the first one; those without a window are skipped.
        if (m_labelWidth < 0) {
            m_labelWidth = 0;
            CExtLabel* labels[] = {&m_navigationLabel,   &m_directionLabels[0], &m_directionLabels[1],
                                   &m_directionLabels[2], &m_directionLabels[3], &m_streamLabels[0],
                                   &m_streamLabels[1],  &m_autoActionLabel};
            for (CExtLabel* label : labels)
                if (label->m_hWnd)
                    m_labelWidth = std::max<int>(m_labelWidth, GetWindowTextExtent(label).cx);
        }
        return AnswerSize(request, m_labelWidth + 4, kLabelHeight);
    }
    return CExtLayoutWnd::OnLayoutRequest(id, request);
}

HBRUSH CWndInspBtnGen::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    return InspectorCtlColor(dc, ctlType, nullptr);
}
