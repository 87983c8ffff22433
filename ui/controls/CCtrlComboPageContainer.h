#pragma once
// CCtrlComboPageContainer: a title label (id 4096), a drop-down chooser
// (4097, one item per page, the item data is the page window) and a
// bordered frame (4098) that holds the pages. Choosing an item shows its
// page and hides the others. Pages stay their creator's; the container only
// re-parents, shows, hides and sizes them.

#include "platform/kit/CExtControls.h"
#include "ui/controls/CCtrlComboBtn.h"
#include "ui/controls/CExtLayoutWnd.h"

class CCtrlComboPageContainer : public CExtLayoutWnd {
public:
    static constexpr UINT ID_TITLE = 4096;
    static constexpr UINT ID_CHOOSER = 4097;
    static constexpr UINT ID_FRAME = 4098;

    CCtrlComboPageContainer();

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, LPCTSTR title);
    /// 1 when added; 0 when the container or the page has no window yet or
    /// the chooser refuses the title. The page keeps reporting to the window
    /// it reported to before (its owner, else its parent).
    int AddPage(CWnd* page, LPCTSTR title);

    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    void RecalcLayout(UINT type, int cx, int cy) override;

    CExtLabel m_title;
    CString m_titleText;
    CCtrlComboBtn m_chooser;
    CWnd m_frame;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnPageChosen();
    DECLARE_MESSAGE_MAP()
};
