#pragma once
// CDlgMenuStyle: the dialog that lets the user pick a style, a background
// and audio for chapter menus, and the menu they return to. Its body is the
// wizard's menu page with the jump-target combo; the caller reads the page
// after OK.
//
// RegisterMenuStyleDialog() makes it the dialog the shell's chapter-menu
// command opens (start-up calls it once).

#include "app/CWndWizMenu.h"
#include "platform/kit/CExtControls.h"
#include "platform/win/CDialog.h"
#include "ui/controls/CExtLayoutManager.h"

class CDlgMenuStyle : public CDialog {
public:
    enum : UINT { ID_PAGE = 4096 };
    static constexpr UINT kTemplate = 11;
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 500;
    static constexpr int kButtonWidth = 70;
    static constexpr int kButtonHeight = 28;

    explicit CDlgMenuStyle(CWnd* parent);
    ~CDlgMenuStyle() override;

    CWndWizMenuTarget& GetPage() { return m_page; }

protected:
    SIZE DialogSize() const override { return SIZE{kWidth, kHeight}; }
    CString DialogCaption() const override;
    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);
    LRESULT OnLayoutMgr(WPARAM wParam, LPARAM lParam);

    CExtLayoutManager m_layout;
    CWndWizMenuTarget m_page;
    CExtButton m_ok;
    CExtButton m_cancel;

    DECLARE_MESSAGE_MAP()
};

/// Registers the dialog as the chapter-menu command's menu-style dialog.
void RegisterMenuStyleDialog();
