/*
 * Holds six target combos for the keys of one remote control and writes each pick straight into
 * that object. SetRemote binds the object and fills the combos; a combo then sends WM_USER to this
 * page, and OnKeyPicked stores the target and tells the owner. The bound pointer is borrowed, so
 * the host has to unbind it before the object goes away.
 */
#include "ui/inspector/CWndInspCommon_Remote.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/objects/CDvdRemoteCtrl.h"
#include "model/objects/CDvdTgtProjObj.h"
#include "ui/inspector/CWndInspector.h"
#include "ui/inspector/InspLayout.h"

#include <algorithm>

using namespace insplayout;

namespace {

constexpr UINT kHeaderText = 189;
constexpr int kLabelHeight = 20;

}  // namespace

BEGIN_MESSAGE_MAP(CWndInspCommon_Remote, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
    ON_MESSAGE(WM_USER, OnKeyPicked)
END_MESSAGE_MAP()

CWndInspCommon_Remote::CWndInspCommon_Remote(const ExtLayoutEntry* table) : CExtLayoutWnd(table) {}

const ExtLayoutEntry* CWndInspCommon_Remote::KeyTable()
{
    static const ExtLayoutEntry table[] = {
        V(kRest, 8, 8),
        Px(4102, 20),
        Gap(8),
        H(kNat), Nat(4104), Gap(8), Rest(4097), End(),
        Gap(6),
        H(kNat), Nat(4105), Gap(8), Rest(4098), End(),
        Gap(6),
        H(kNat), Nat(4106), Gap(8), Rest(4099), End(),
        Gap(6),
        H(kNat), Nat(4107), Gap(8), Rest(4100), End(),
        Gap(6),
        H(kNat), Nat(4108), Gap(8), Rest(4101), End(),
        Gap(6),
        End(),
        Stop(),
    };
    return table;
}

BOOL CWndInspCommon_Remote::Create(CWnd* parent, const RECT& rect, DWORD style, UINT notifyMessage)
{
    m_notifyMessage = notifyMessage;
    return CreateEx(0, nullptr, u"CWndInspCommon_Remote", style, rect, parent, UINT(-1));
}

int CWndInspCommon_Remote::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    CFont* bold = CGlobal::Instance().GetFont(1, 9, true, false);
    for (int i = 0; i <= kKeys; ++i) {
        // Slot 0 is the header, so key k sits in slot k + 1: i = 3 gives id 4103 + 2 = 4105 and
        // the name of key 2.
        const UINT id = i == 0 ? ID_HEADER : ID_FIRST_KEY_LABEL + UINT(i - 1);
        const CString text = i == 0 ? CString(CResString(kHeaderText)) : CString(CResString(CDvdRemoteCtrl::GetKeyNameId(i - 1)));
        if (!m_labels[i].Create(text, WS_CHILD | WS_VISIBLE | kSsCenterImage, empty, this, id))
            return -1;
        m_labels[i].SetFont(bold);
    }
    // WM_USER must stay the message that the map ties to OnKeyPicked, and the ids must run on from
    // ID_FIRST_COMBO, because the handler works out the key from the id.
    for (int key = 0; key < kKeys; ++key)
        if (!m_combos[key].Create(WS_CHILD | WS_VISIBLE, empty, this, ID_FIRST_COMBO + UINT(key), WM_USER))
            return -1;
    return 0;
}

// Null only clears the binding: the combos keep their last captions, but OnKeyPicked ignores picks
// until a remote control is bound again.
void CWndInspCommon_Remote::SetRemote(CDvdRemoteCtrl* remote)
{
    m_remote = remote;
    if (!remote)
        return;
    for (int key = 0; key < kKeys; ++key) {
        if (!m_combos[key].m_hWnd)
            continue;
        // The default none text has to be back before ShowTarget, which uses it for the menu entry
        // and for the caption of a key without a target.
        m_combos[key].SetNoneText(nullptr);
        m_combos[key].ShowTarget(remote->GetKeyTarget(key));
    }
}

LRESULT CWndInspCommon_Remote::OnKeyPicked(WPARAM target, LPARAM controlId)
{
    // The sending combo is known only by its control id: 4099 gives key 3.
    const int key = int(controlId) - int(ID_FIRST_COMBO);
    if (!m_remote || key < 0 || key >= kKeys)
        return 0;
    auto* picked = reinterpret_cast<CDvdTgtProjObj*>(target);
    // Choosing the key's own target again changes nothing.
    if (picked == m_remote->GetKeyTarget(key))
        return 0;
    // Stored before the SendMessage, which returns only after the owner has handled it, so the
    // owner already finds the new target.
    m_remote->SetKeyTarget(key, picked);
    if (CWnd* owner = GetOwner(); owner && owner->m_hWnd)
        owner->SendMessage(m_notifyMessage, ChangeHint::PROJECT_TARGETS, 0);
    return 0;
}

// Gives all key labels one width, that of the widest text, measured at the first query and then
// kept. A widest text of 61 pixels yields 65 by 20 for each of them; the header is left to the
// base class.
LRESULT CWndInspCommon_Remote::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery && id >= int(ID_FIRST_KEY_LABEL) &&
        id < int(ID_FIRST_KEY_LABEL) + kKeys) {
        if (m_labelWidth < 0) {
            m_labelWidth = 0;
            for (int i = 1; i <= kKeys; ++i) {
                if (!m_labels[i].m_hWnd)
                    continue;
                const CSize text = GetWindowTextExtent(&m_labels[i]);
                m_labelWidth = std::max<int>(m_labelWidth, text.cx);
                m_labelHeight = std::max<int>(m_labelHeight, text.cy);
            }
        }
        return AnswerSize(request, m_labelWidth + 4, kLabelHeight);
    }
    return CExtLayoutWnd::OnLayoutRequest(id, request);
}

HBRUSH CWndInspCommon_Remote::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    return InspectorCtlColor(dc, ctlType, nullptr);
}
