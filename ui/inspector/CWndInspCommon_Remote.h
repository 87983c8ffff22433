#pragma once
// CWndInspCommon_Remote: the page of the six remote-control keys of the disc
// or of a track, each with a target combo. A changed key is written at once
// and the owner gets the page's notification message with wParam
// ChangeHint::PROJECT_TARGETS (a track's keys as well as the disc's).

#include "platform/kit/CExtControls.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/inspector/CWndInspCommon_TgtCombo.h"

class CDvdRemoteCtrl;

class CWndInspCommon_Remote : public CExtLayoutWnd {
public:
    static constexpr UINT ID_FIRST_COMBO = 4096;  // keys 0..5: 4096..4101
    static constexpr UINT ID_HEADER = 4102;
    static constexpr UINT ID_FIRST_KEY_LABEL = 4103;  // keys 0..5: 4103..4108
    static constexpr int kKeys = 6;

    explicit CWndInspCommon_Remote(const ExtLayoutEntry* table);
    /// The table of the disc's and the tracks' pages: the header, then one
    /// row of label and combo per key.
    static const ExtLayoutEntry* KeyTable();
    /// Window name "CWndInspCommon_Remote", control id -1.
    BOOL Create(CWnd* parent, const RECT& rect, DWORD style, UINT notifyMessage);

    /// Binds the remote control (not owned; null unbinds) and shows its keys.
    void SetRemote(CDvdRemoteCtrl* remote);
    CDvdRemoteCtrl* GetRemote() const { return m_remote; }
    CWndInspCommon_TgtCombo& GetCombo(int key) { return m_combos[key]; }
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    LRESULT OnKeyPicked(WPARAM target, LPARAM controlId);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);

    CExtLabel m_labels[kKeys + 1];  // the header, then keys 0..5
    CWndInspCommon_TgtCombo m_combos[kKeys];
    UINT m_notifyMessage = WM_USER;
    int m_labelWidth = -1;
    int m_labelHeight = -1;
    CDvdRemoteCtrl* m_remote = nullptr;  // not owned

    DECLARE_MESSAGE_MAP()
};
