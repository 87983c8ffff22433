/*
 * Gives a pane its name edit, target combo and tabs, and carries edits from them to the object
 * that GetObject returns. Update fills the controls from the object. A typed name waits behind
 * m_nameEdited until Enter or loss of focus runs CommitTypedName, whereas a picked target is
 * stored at once through SetTarget. Both end in NotifyOwner with the hint given to the
 * constructor. Derived classes supply the object and its target by overriding the virtual getters
 * and setter, and add their pages once OnCreate has made the tab container.
 */
#include "ui/inspector/CWndInspCommon_NameTgtTab.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/objects/CDvdTgtProjObj.h"
#include "ui/inspector/InspLayout.h"

#include <algorithm>

using namespace insplayout;

namespace {

constexpr UINT kNameText = 172;
constexpr UINT kTargetText = 152;
constexpr int kLabelHeight = 20;

using T = CWndInspCommon_NameTgtTab;

const ExtLayoutEntry* DefaultTable()
{
    static const ExtLayoutEntry table[] = {
        V(kRest),
        Gap(4),
        H(kNat), Nat(T::ID_NAME_LABEL), Gap(4), Rest(T::ID_NAME), Gap(4), End(),
        Gap(4),
        H(kNat), Nat(T::ID_TARGET_LABEL), Gap(4), Rest(T::ID_TARGET), Gap(4), End(),
        Gap(4),
        Rest(T::ID_TABS),
        End(),
        Stop(),
    };
    return table;
}

// The target label and combo have no entry here, so the layout never gives them a size and they
// stay at the empty rectangle from OnCreate.
const ExtLayoutEntry* NameOnlyTable()
{
    static const ExtLayoutEntry table[] = {
        V(kRest),
        Gap(4),
        H(kNat), Nat(T::ID_NAME_LABEL), Gap(4), Rest(T::ID_NAME), Gap(4), End(),
        Gap(4),
        Rest(T::ID_TABS),
        End(),
        Stop(),
    };
    return table;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWndInspCommon_NameTgtTab, CWndInspector)
IMPLEMENT_DYNAMIC(CWndInspCommon_NameTab, CWndInspCommon_NameTgtTab)
IMPLEMENT_DYNAMIC(CWndInspCommon_TargetTab, CWndInspCommon_NameTgtTab)

BEGIN_MESSAGE_MAP(CWndInspCommon_NameTgtTab, CWndInspector)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_EN_CHANGE(CWndInspCommon_NameTgtTab::ID_NAME, OnNameChange)
    ON_EN_KILLFOCUS(CWndInspCommon_NameTgtTab::ID_NAME, OnNameKillFocus)
    ON_MESSAGE(CWndInspCommon_NameTgtTab::WM_TARGET_PICKED, OnTargetPicked)
END_MESSAGE_MAP()

CWndInspCommon_NameTgtTab::CWndInspCommon_NameTgtTab(UINT nameHint, UINT targetHint, int kind, UINT titleId,
                                                     int updateMask, const ExtLayoutEntry* table)
    : CWndInspector(kind, titleId, updateMask),
      m_layout(table ? table : DefaultTable()),
      m_targetLabelText(CResString(kTargetText, RESSTR_COLON)),
      m_nameHint(nameHint),
      m_targetHint(targetHint)
{
}

CWndInspCommon_NameTab::CWndInspCommon_NameTab(UINT hint, int kind, UINT titleId, int updateMask,
                                               const ExtLayoutEntry* table)
    : CWndInspCommon_NameTgtTab(hint, hint, kind, titleId, updateMask, table ? table : NameOnlyTable())
{
    // Must happen before OnCreate makes the label from this text. The width shared by both labels
    // then comes from the name label alone.
    m_targetLabelText.Empty();
}

// A derived pane has to run this before AddPage, which needs the tab window. A failed child gives
// -1, which makes the creation of the whole pane fail.
int CWndInspCommon_NameTgtTab::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    CGlobal& global = CGlobal::Instance();
    const RECT empty{0, 0, 0, 0};
    const DWORD labelStyle = WS_CHILD | WS_VISIBLE | SS_RIGHT | kSsCenterImage;
    if (!m_nameLabel.Create(CResString(kNameText, RESSTR_COLON), labelStyle, empty, this, ID_NAME_LABEL) ||
        !m_targetLabel.Create(m_targetLabelText, labelStyle, empty, this, ID_TARGET_LABEL))
        return -1;
    m_nameLabel.SetFont(global.GetFont(1, 9, true, false));
    m_targetLabel.SetFont(global.GetFont(1, 9, true, false));
    if (!m_nameEdit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, empty, this, ID_NAME))
        return -1;
    m_nameEdit.SetFont(global.GetFont(1, 9, false, false));
    if (!m_targetCombo.Create(WS_CHILD | WS_VISIBLE, empty, this, ID_TARGET, WM_TARGET_PICKED))
        return -1;
    if (!m_tabs.Create(this, empty, ID_TABS, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS))
        return -1;
    m_tabs.OrientationSet(0);
    // The pane is narrow: its tabs keep their whole captions and scroll.
    m_tabs.TabStripStyleModify(0, CExtTabWnd::STYLE_SCROLL_TABS);
    return 0;
}

// The last argument is true just for the first page, while the container still counts 0 pages.
void CWndInspCommon_NameTgtTab::AddPage(CWnd* page, UINT captionId)
{
    m_tabs.PageInsert(page, CResString(captionId, RESSTR_PAD), -1, m_tabs.PageGetCount() == 0);
}

void CWndInspCommon_NameTgtTab::Relayout()
{
    RECT client;
    GetClientRect(&client);
    m_layout.LayoutWindow(this, client.right, client.bottom);
}

void CWndInspCommon_NameTgtTab::OnSize(UINT, int cx, int cy)
{
    m_layout.LayoutWindow(this, cx, cy);
}

void CWndInspCommon_NameTgtTab::Update(UINT, LPARAM)
{
    CDvdProjObj* object = GetObject();
    if (!object)
        return;
    // SetWindowText makes the edit send EN_CHANGE before it returns. Without this flag
    // OnNameChange would take the fill for typing and the name would later be committed.
    m_filling = true;
    if (m_nameEdit.m_hWnd)
        m_nameEdit.SetWindowText(object->GetName());
    // Text typed but not yet committed is dropped here, since the edit now shows the stored name.
    m_nameEdited = 0;
    // An object that is no jump target gives null from the cast, and the combo then has no owner
    // object.
    m_targetCombo.SetOwnerObject(dynamic_cast<CDvdTgtProjObj*>(object));
    if (m_targetCombo.m_hWnd)
        m_targetCombo.ShowTarget(GetTarget());
    m_filling = false;
}

void CWndInspCommon_NameTgtTab::Unbind()
{
    // The combo must not keep a pointer to an object that is about to go.
    m_targetCombo.SetOwnerObject(nullptr);
    // A name typed for the object that goes is never given to another one
    // that takes its place (or its address).
    m_nameEdited = 0;
    m_nameTag = nullptr;
}

// With no object, Update and CommitName return without doing anything, so a pane that has one must
// override this.
CDvdProjObj* CWndInspCommon_NameTgtTab::GetObject()
{
    return nullptr;
}

void CWndInspCommon_NameTgtTab::SetTarget(CDvdTgtProjObj*) {}

CDvdTgtProjObj* CWndInspCommon_NameTgtTab::GetTarget()
{
    return nullptr;
}

CDvdProjObj* CWndInspCommon_TargetTab::GetObject()
{
    return GetCurrentAs<CDvdTgtProjObj>();
}

CDvdTgtProjObj* CWndInspCommon_TargetTab::GetTarget()
{
    auto* object = GetCurrentAs<CDvdTgtProjObj>();
    return object ? object->GetTarget() : nullptr;
}

void CWndInspCommon_TargetTab::SetTarget(CDvdTgtProjObj* target)
{
    if (auto* object = GetCurrentAs<CDvdTgtProjObj>())
        object->SetTarget(target);
}

// An empty text puts the stored name back, under m_filling so that this does not count as typing,
// and reports nothing. Other text is stored before the owner is told, so whoever reacts reads the
// new name. Whether the user typed at all is checked by CommitTypedName, not here.
void CWndInspCommon_NameTgtTab::CommitName()
{
    CDvdProjObj* object = GetObject();
    if (!object)
        return;
    CString text;
    m_nameEdit.GetWindowText(text);
    if (text.IsEmpty()) {
        m_filling = true;
        m_nameEdit.SetWindowText(object->GetName());
        m_filling = false;
        return;
    }
    object->SetName(text);
    NotifyOwner(m_nameHint, 0, FALSE);
}

void CWndInspCommon_NameTgtTab::OnNameChange()
{
    if (m_filling)
        return;
    // The tag is taken at the first change only. If typing starts on A and the current object
    // becomes B, later keystrokes keep A as the tag, and CommitTypedName then drops the text
    // instead of renaming B.
    if (!m_nameEdited)
        m_nameTag = GetCurrentObject();
    m_nameEdited = 1;
}

void CWndInspCommon_NameTgtTab::CommitTypedName()
{
    if (!m_nameEdited)
        return;
    // Cleared before the commit, so a loss of focus during it or after Enter finds 0 and does not
    // store the name a second time.
    m_nameEdited = 0;
    // The object may have gone (deleted, undone) with the text still shown.
    if (m_nameTag == GetCurrentObject())
        CommitName();
}

void CWndInspCommon_NameTgtTab::OnNameKillFocus()
{
    CommitTypedName();
}

// Enter keeps the focus in the edit, so the whole text is selected, ready to be overtyped, and the
// name is committed without waiting for the focus to leave.
LRESULT CWndInspCommon_NameTgtTab::OnEditEnter(WPARAM, LPARAM controlId)
{
    if (UINT(controlId) != ID_NAME)
        return 0;
    m_nameEdit.SetSel(0, -1);
    m_nameEdit.ScrollCaret();
    CommitTypedName();
    return 0;
}

LRESULT CWndInspCommon_NameTgtTab::OnTargetPicked(WPARAM target, LPARAM)
{
    auto* picked = reinterpret_cast<CDvdTgtProjObj*>(target);
    // Picking the target already set, or none when there is none, stores nothing and sends no
    // notification.
    if (picked == GetTarget())
        return 0;
    SetTarget(picked);
    NotifyOwner(m_targetHint, 0, FALSE);
    return 0;
}

// Both labels get the same width, so the edit and the combo start at the same x. Texts 38 and 52
// wide give 52 + 4 = 56 for each. The texts are measured once, when both labels exist; until then
// the width is still -1 and the answer is 0 + 4. A resize request changes the row's entry and then
// lays out the whole pane again.
LRESULT CWndInspCommon_NameTgtTab::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (!request)
        return 0;
    if (request->kind == LayoutRequest::kSizeQuery && (id == int(ID_NAME_LABEL) || id == int(ID_TARGET_LABEL))) {
        if (m_labelWidth < 0 && m_nameLabel.m_hWnd && m_targetLabel.m_hWnd) {
            const CSize name = GetWindowTextExtent(&m_nameLabel);
            const CSize target = GetWindowTextExtent(&m_targetLabel);
            m_labelWidth = std::max(name.cx, target.cx);
            m_labelHeight = std::max(name.cy, target.cy);
        }
        return AnswerSize(request, std::max(m_labelWidth, 0) + 4, kLabelHeight);
    }
    if (request->kind == LayoutRequest::kResize) {
        if (ExtLayoutEntry* row = m_layout.FindEntry(id)) {
            m_layout.ResizeEntry(row, request->resize.dx, request->resize.dy, this);
            Relayout();
        }
    }
    return 0;
}

LRESULT CWndInspCommon_NameTgtTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LAYOUTMGR())
        return OnLayoutRequest(int(wParam), reinterpret_cast<LayoutRequest*>(lParam));
    if (message == CCtrlEdit::EditEnterMessage())
        return OnEditEnter(wParam, lParam);
    return CWndInspector::WindowProc(message, wParam, lParam);
}
