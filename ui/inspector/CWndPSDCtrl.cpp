/*
 * Lets the user choose which layer of a layered picture is shown, and renders that layer for the
 * parent's preview. SetValue binds the layers and Refresh fills the list from the picture's layer
 * names. Both a refresh with bound layers and a choice by the user end in Render, which tells the
 * parent to update its preview. Only a user's choice also sends the change message, so binding
 * never counts as an edit.
 */
#include "ui/inspector/CWndPSDCtrl.h"

#include "assets/loaders/CAssetLayered.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CVisualSource.h"
#include "ui/inspector/CWndInspector.h"
#include "ui/inspector/InspLayout.h"

using namespace insplayout;

namespace {

constexpr UINT kLayerText = 355;
constexpr UINT kNoneText = 173;

const ExtLayoutEntry* LayerTable()
{
    static const ExtLayoutEntry table[] = {
        V(kRest, 4, 4),
        H(kNat), Nat(CWndPSDCtrl::ID_LABEL), Gap(4), Rest(CWndPSDCtrl::ID_LAYER), End(),
        End(),
        Stop(),
    };
    return table;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWndPSDCtrl, CExtLayoutWnd)

BEGIN_MESSAGE_MAP(CWndPSDCtrl, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
    ON_CBN_SELENDOK(4097, OnLayerChosen)
END_MESSAGE_MAP()

CWndPSDCtrl::CWndPSDCtrl() : CExtLayoutWnd(LayerTable()) {}

BOOL CWndPSDCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, nullptr, u"PSD Controls", style, rect, parent, id);
}

int CWndPSDCtrl::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    if (!m_label.Create(CResString(kLayerText, RESSTR_COLON), WS_CHILD | WS_VISIBLE | kSsCenterImage, empty, this,
                        ID_LABEL) ||
        !m_combo.Create(WS_CHILD | WS_VISIBLE, empty, this, ID_LAYER))
        return -1;
    m_label.SetFont(CGlobal::Instance().GetFont(1, 9, true, false));
    Refresh();
    return 0;
}

void CWndPSDCtrl::SetValue(CVisualLayers* layers)
{
    // The layers stay bound after the call, and OnLayerChosen edits them in place. Null unbinds
    // them and leaves a disabled list holding only the none entry.
    m_layers = layers;
    Refresh();
}

void CWndPSDCtrl::Refresh()
{
    if (!m_hWnd)
        return;
    m_combo.ResetContent();
    m_combo.AddString(CResString(kNoneText, RESSTR_PARENS));
    int selected = 0;
    // The cast gives null when the source is not a layered picture; the list is then disabled, as
    // it is when the names cannot be read.
    auto* image = m_layers ? dynamic_cast<CLayeredImage*>(m_layers->GetInterface()) : nullptr;
    CStringArray names;
    const bool read = image && image->GetLayerNames(names) == 0;
    if (read) {
        for (INT_PTR i = 0; i < names.GetSize(); ++i) {
            const int index = m_combo.AddString(names[i]);
            // Only the first stored name is compared. If several layers share that name, the last
            // of them ends up selected; if none has it, entry 0 stays selected.
            if (!m_layers->m_layerNames.empty() && names[i] == m_layers->m_layerNames.front())
                selected = index;
        }
    }
    m_combo.EnableWindow(read ? TRUE : FALSE);
    m_combo.SetCurSel(selected);
    if (m_layers)
        Render();
}

void CWndPSDCtrl::Render()
{
    // Freeing first keeps the previous layer from remaining when no layer is chosen.
    m_image.Free();
    auto* image = m_layers ? dynamic_cast<CLayeredImage*>(m_layers->GetInterface()) : nullptr;
    if (image && !m_layers->m_layerNames.empty())
        image->GetLayer(m_image, m_layers->m_layerNames.front());
    // The message is sent, not posted, so the parent has handled the new image before Render
    // returns.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_PREVIEW, WPARAM(GetDlgCtrlID()), 0);
}

void CWndPSDCtrl::OnLayerChosen()
{
    if (!m_layers)
        return;
    const int selected = m_combo.GetCurSel();
    // The stored list holds at most one name after a choice. Entry 0 leaves it empty, while entry
    // 2, for example, stores the second layer's name.
    m_layers->m_layerNames.clear();
    if (selected > 0)
        m_layers->m_layerNames.push_back(m_combo.GetItemText(selected));
    Render();
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_CHANGED, WPARAM(GetDlgCtrlID()), 0);
}

LRESULT CWndPSDCtrl::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery && id == int(ID_LABEL)) {
        // The label's text is fixed, so its width is measured once and shared by all instances.
        // Until the label has a window the width stays -1, and the next query tries again.
        static int width = -1;
        if (width < 0 && m_label.m_hWnd)
            width = int(GetWindowTextExtent(&m_label).cx);
        return AnswerSize(request, width, 20);
    }
    return CExtLayoutWnd::OnLayoutRequest(id, request);
}

HBRUSH CWndPSDCtrl::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    return InspectorCtlColor(dc, ctlType, nullptr);
}
