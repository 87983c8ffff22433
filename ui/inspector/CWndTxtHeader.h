#pragma once
// CWndTxtHeader: the header strip of a pane. A grey, word-wrapped
// description (at most 50 pixels high) sits above a thin strip button that
// folds the description away and back; the one hosted window fills the rest.
// The fold state lives in a setting: read when the header is built, stored
// back when it goes, so a folded header comes back folded.
//
// An empty description shows neither label nor strip button; the hosted
// window then takes the whole client area.

#include "platform/gdi/CGdiObject.h"
#include "platform/kit/CExtControls.h"
#include "platform/win/WinMsgMap.h"

class CWndTxtHeader : public CWnd {
    DECLARE_DYNAMIC(CWndTxtHeader)
public:
    static constexpr UINT ID_STRIP = 4096;
    static constexpr int kMaxTextHeight = 50;  // pixels; more where half the header is more
    static constexpr int kStripHeight = 10;    // pixels
    static constexpr UINT IDB_EXPANDED = 395;
    static constexpr UINT IDB_FOLDED = 396;

    /// settingId names the CGlobal setting that keeps the fold state
    /// (non-zero: expanded).
    explicit CWndTxtHeader(int settingId);
    ~CWndTxtHeader() override;

    /// Window name "CWndTxtHeader", style plus WS_CLIPCHILDREN, id -1.
    BOOL Create(CWnd* parent, const RECT& rect, LPCTSTR description, DWORD style);
    /// Re-parents window into the header; its former owner (or parent)
    /// becomes its owner, so its notifications still reach that window.
    void SetChild(CWnd* window);
    CWnd* GetChild() const { return m_child; }
    bool IsExpanded() const { return m_expanded != 0; }

    CStatic& GetLabel() { return m_label; }
    CExtButton& GetStripButton() { return m_strip; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);
    void OnStrip();
    void ShowStripImage();

    CStatic m_label;
    CExtButton m_strip;
    int m_expanded;
    int m_settingId;
    CString m_description;
    CWnd* m_child = nullptr;  // not owned
    CBrush m_labelBrush;      // made on first use

    DECLARE_MESSAGE_MAP()
};
