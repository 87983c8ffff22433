#pragma once
// CWndInspUop: the user-operation page: the 25 DVD-Video user operations,
// one check box each, bound to a jump-target object (a menu, a track or a
// chapter mark). A checked row prohibits that operation while the object
// plays; the mask is written at once and reported to the owning pane with
// the hint and parameter the pane gave, so the edit is an undo step and is
// saved.

#include "platform/win/WinMsgMap.h"
#include "platform/win/WinResources.h"
#include "ui/controls/CCtrlList2.h"

class CDvdTgtProjObj;

class CWndInspUop : public CWnd {
    DECLARE_DYNAMIC(CWndInspUop)
public:
    static constexpr UINT ID_LIST = 4096;
    static constexpr int kRows = 25;

    CWndInspUop() = default;
    ~CWndInspUop() override;

    /// Window name "CWndInspUop".
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    /// How the page reports an edit to its owner (CWndInspector::WM_FORWARD_CHANGE
    /// with these).
    void SetReport(UINT hint, LPARAM parameter)
    {
        m_hint = hint;
        m_parameter = parameter;
    }
    /// Binds the object (not owned; null unbinds) and shows its mask.
    void SetObject(CDvdTgtProjObj* object);
    CDvdTgtProjObj* GetObject() const { return m_object; }
    CCtrlList2& GetList() { return m_list; }
    /// The caption text id of row i.
    static UINT RowText(int row);

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);
    /// Stores every row's box into the mask and reports a change.
    void OnCheckboxClicked();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CCtrlList2 m_list;
    CImageList m_headerImages;
    CDvdTgtProjObj* m_object = nullptr;  // not owned
    UINT m_hint = 0;
    LPARAM m_parameter = 0;

    DECLARE_MESSAGE_MAP()
};
