/*
 * Edits a menu button's caption: its text record, its placement, its offset and its visibility.
 * Refresh carries the button's values into the controls, and a handler for each control writes an
 * edit back and calls Report. The text record differs, since the editor works on it directly and
 * OnEditorReport merely passes the news on. SetButton only stores the pointer, so it must be
 * followed by Refresh; until then the controls, and the record held by the editor, still belong to
 * the previous button.
 */
#include "ui/inspector/CWndInspBtnTxt.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdMenuButton.h"
#include "ui/controls/CCtrlEdit.h"
#include "ui/inspector/CWndInspector.h"
#include "ui/inspector/InspLayout.h"

#include <algorithm>

using namespace insplayout;

namespace {

constexpr UINT kPlacementText = 416;
// Runs in step with kItemPlacements below. Items 0 and 1 stand for placements 1 and 0, so a combo
// index must not be used as a placement without conversion.
constexpr UINT kPlacementItems[5] = {417, 418, 164, 191, 419};
// The placement each item stands for: above, below, left, right, centred.
constexpr int kItemPlacements[5] = {1, 0, 2, 3, 4};
constexpr UINT kXText = 220;
constexpr UINT kYText = 221;
constexpr UINT kVisibleText = 420;
constexpr int kLabelHeight = 20;

using T = CWndInspBtnTxt;

const ExtLayoutEntry* TextTable()
{
    static const ExtLayoutEntry table[] = {
        V(kRest, 4, 4),
        Nat(T::ID_EDITOR),
        Px(T::ID_SIZER, 4),
        H(kRest),
        V(kRest, 16, 4),
        H(kNat), Nat(T::ID_PLACEMENT_LABEL), Gap(4), Rest(T::ID_PLACEMENT), End(),
        Gap(4),
        H(kNat), Nat(T::ID_X_LABEL), Gap(4), Px(T::ID_X, 35), End(),
        Gap(4),
        H(kNat), Nat(T::ID_Y_LABEL), Gap(4), Px(T::ID_Y, 35), End(),
        Gap(8),
        Px(T::ID_VISIBLE, 20),
        End(),
        End(),
        End(),
        Stop(),
    };
    return table;
}

// The widest of the three label texts, measured once per run.
int LabelWidth(CExtLabel (&labels)[3])
{
    static int width = -1;
    // Until the labels exist the width stays at -1 and the function returns 0, so a later call can
    // still measure. Text widths of 60, 12 and 12 give 60 for all three labels, which lines up the
    // controls beside them.
    if (width < 0 && labels[0].m_hWnd) {
        width = 0;
        for (CExtLabel& label : labels)
            width = std::max<int>(width, GetWindowTextExtent(&label).cx);
    }
    return std::max(width, 0);
}

}  // namespace

IMPLEMENT_DYNAMIC(CWndInspBtnTxt, CExtLayoutWnd)

BEGIN_MESSAGE_MAP(CWndInspBtnTxt, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
    ON_CBN_SELENDOK(CWndInspBtnTxt::ID_PLACEMENT, OnPlacementChosen)
    ON_BN_CLICKED(CWndInspBtnTxt::ID_VISIBLE, OnVisibleClicked)
    ON_MESSAGE(CWndInspBtnTxt::WM_EDITOR_REPORT, OnEditorReport)
END_MESSAGE_MAP()

CWndInspBtnTxt::CWndInspBtnTxt() : CExtLayoutWnd(TextTable()) {}

BOOL CWndInspBtnTxt::Create(CWnd* parent, const RECT& rect, DWORD style, UINT reportMessage, UINT id)
{
    // Set before CreateEx, which runs OnCreate before it returns.
    m_reportMessage = reportMessage;
    return CreateEx(0, nullptr, u"CWndInspBtnTxt", style, rect, parent, id);
}

int CWndInspBtnTxt::OnCreate(LPCREATESTRUCT cs)
{
    // Returning -1 from here or from any step below makes CreateEx destroy the window and fail.
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    CGlobal& global = CGlobal::Instance();
    CFont* bold = global.GetFont(1, 9, true, false);
    CFont* courier = global.GetFont(0, 9, false, false);
    // The editor is given WM_EDITOR_REPORT, which the message map routes to OnEditorReport. The
    // sizer gets this page's own layout to work on.
    if (!m_editor.Create(this, empty, 1, WS_CHILD | WS_VISIBLE | WS_BORDER, WM_EDITOR_REPORT, ID_EDITOR) ||
        !m_sizer.Create(WS_CHILD | WS_VISIBLE, this, &m_layout, ID_SIZER, FALSE, empty))
        return -1;
    const UINT labelTexts[3] = {kPlacementText, kXText, kYText};
    // Label ids are consecutive: index 2 gives 4102 + 2 = 4104, which is ID_Y_LABEL.
    // OnLayoutRequest tests them as one range.
    for (int i = 0; i < 3; ++i) {
        if (!m_labels[i].Create(CResString(labelTexts[i]), WS_CHILD | WS_VISIBLE | kSsCenterImage, empty, this,
                                ID_PLACEMENT_LABEL + UINT(i)))
            return -1;
        m_labels[i].SetFont(bold);
    }
    if (!m_placement.Create(WS_CHILD | WS_VISIBLE, empty, this, ID_PLACEMENT))
        return -1;
    m_placement.SetFont(courier);
    for (UINT text : kPlacementItems)
        m_placement.AddString(CResString(text));
    for (CCtrlEditInteger* edit : {&m_x, &m_y}) {
        if (!edit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_CENTER, empty, this, edit == &m_x ? ID_X : ID_Y))
            return -1;
        edit->AllowNegative(true);
        edit->SetRange(-kMaxOffset, kMaxOffset);
        edit->SetFont(bold);
    }
    if (!m_visible.Create(CResString(kVisibleText), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, empty, this,
                          ID_VISIBLE))
        return -1;
    m_visible.SetFont(courier);
    // Any button bound before creation is dropped here, so the owner has to bind after Create.
    m_button = nullptr;
    Refresh();
    return 0;
}

int CWndInspBtnTxt::PlacementToItem(int placement)
{
    // Searches for the item, so placement 1 gives item 0. An unknown placement falls back to item
    // 1, which stands for placement 0.
    for (int item = 0; item < 5; ++item)
        if (kItemPlacements[item] == placement)
            return item;
    return 1;
}

int CWndInspBtnTxt::ItemToPlacement(int item)
{
    // No selection (-1) and any other index outside 0 to 4 become placement 0, in keeping with the
    // fallback of PlacementToItem.
    return item >= 0 && item < 5 ? kItemPlacements[item] : 0;
}

void CWndInspBtnTxt::Refresh()
{
    if (!m_hWnd)
        return;
    // The editor receives the address of the button's own record, not a copy. Before a button is
    // destroyed, the page must be bound to null and refreshed so that the editor lets go of it.
    m_editor.SetTextObject(m_button ? &m_button->GetText() : nullptr);
    m_placement.SetCurSel(PlacementToItem(m_button ? m_button->GetTextPlacement() : 0));
    const POINT offset = m_button ? m_button->GetTextOffset() : POINT{0, 0};
    m_x.SetIntValue(int(offset.x));
    m_y.SetIntValue(int(offset.y));
    m_visible.SetCheck(m_button && m_button->IsTextVisible() ? BST_CHECKED : BST_UNCHECKED);
}

void CWndInspBtnTxt::Report(WPARAM wParam)
{
    if (CWnd* target = PageReportTarget(*this))
        target->SendMessage(m_reportMessage, wParam, 0);
}

LRESULT CWndInspBtnTxt::OnEditorReport(WPARAM wParam, LPARAM)
{
    // wParam is passed through unchanged, so the owner can tell typing in progress from a finished
    // edit.
    if (m_button)
        Report(wParam);
    return 0;
}

void CWndInspBtnTxt::OnPlacementChosen()
{
    if (!m_button)
        return;
    const int placement = ItemToPlacement(m_placement.GetCurSel());
    // Choosing the current placement again is no edit, so nothing is written or reported.
    if (placement == m_button->GetTextPlacement())
        return;
    m_button->SetTextPlacement(placement);
    Report(0);
}

void CWndInspBtnTxt::OnVisibleClicked()
{
    if (!m_button)
        return;
    // An automatic check box has already flipped when the click arrives, so this reads the new
    // state.
    const BOOL visible = m_visible.GetCheck() == BST_CHECKED;
    // Both sides are reduced to true or false first, because a BOOL may hold any nonzero value for
    // true.
    if ((m_button->IsTextVisible() != FALSE) == (visible != FALSE))
        return;
    m_button->SetTextVisible(visible);
    Report(0);
}

LRESULT CWndInspBtnTxt::OnEditEnter(WPARAM, LPARAM id)
{
    // The handler is called for every edit-enter message that reaches the page, so ids other than
    // the two offset fields are ignored.
    if (id != LPARAM(ID_X) && id != LPARAM(ID_Y))
        return 0;
    CCtrlEditInteger& edit = id == LPARAM(ID_X) ? m_x : m_y;
    edit.SetSel(0, -1);
    edit.ScrollCaret();
    if (!m_button)
        return 0;
    POINT offset = m_button->GetTextOffset();
    // A reference into the local copy, so one axis changes and the other is written back as it
    // was. With offset (10, -20), entering 35 in the y field stores (10, 35).
    LONG& coordinate = id == LPARAM(ID_X) ? offset.x : offset.y;
    if (!edit.IsValid()) {
        // Outside the edit's range: the stored value shows again, and the
        // edit's range message says what may be typed.
        edit.SetIntValue(int(coordinate));
        edit.SetSel(0, -1);
        edit.ShowErrorMessage();
        return 0;
    }
    if (coordinate == edit.GetIntValue())
        return 0;
    coordinate = edit.GetIntValue();
    m_button->SetTextOffset(offset.x, offset.y);
    Report(0);
    return 0;
}

LRESULT CWndInspBtnTxt::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery) {
        // The editor's height follows the space on offer: 400 available gives 200.
        if (id == int(ID_EDITOR))
            return AnswerSize(request, -1, -1, -1, request->size.availHeight / 2);
        if (id >= int(ID_PLACEMENT_LABEL) && id <= int(ID_Y_LABEL))
            return AnswerSize(request, LabelWidth(m_labels), kLabelHeight);
    }
    return CExtLayoutWnd::OnLayoutRequest(id, request);
}

HBRUSH CWndInspBtnTxt::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    return InspectorCtlColor(dc, ctlType, nullptr);
}

LRESULT CWndInspBtnTxt::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message number comes from a function call, so it is tested here instead of being listed
    // in the message map. It is not passed on to the base class.
    if (message == CCtrlEdit::EditEnterMessage())
        return OnEditEnter(wParam, lParam);
    return CExtLayoutWnd::WindowProc(message, wParam, lParam);
}
