#pragma once
// CDlgPropTab: the resizable tabbed dialog the preferences and the stream
// conversion tool derive from. Every control is made in code on the generic
// template: a tab page container (4096) with one tab per page, Apply (4097),
// OK and Cancel. Apply applies the visible page only, OK every page in index
// order, Cancel none (what Apply wrote stays written). Enter never closes the
// dialog.
//
// CDlgPropTabPage: the base of every page, a layout window hosted in a
// scroller so the page keeps its designed size however the dialog is sized:
// centred when the tab area is larger, scrolled when it is smaller. The
// derived dialog owns its pages as members and hands them out one by one in
// CreatePage while the dialog is created.

#include "platform/kit/CExtControls.h"
#include "platform/kit/CExtTabPageContainerWnd.h"
#include "platform/win/CDialog.h"
#include "ui/controls/CCtrlScroll.h"
#include "ui/controls/CExtLayoutManager.h"
#include "ui/controls/CExtLayoutWnd.h"

#include <memory>

class CDlgPropTabPage : public CExtLayoutWnd {
    DECLARE_DYNAMIC(CDlgPropTabPage)
public:
    static constexpr int kDefaultWidth = 420;
    static constexpr int kDefaultHeight = 300;

    explicit CDlgPropTabPage(const ExtLayoutEntry* table);
    ~CDlgPropTabPage() override;

    /// The page's size limits in pixels; with minimum = maximum the page
    /// keeps exactly that size. Call before the page is created.
    void SetPageSize(int minWidth, int minHeight, int maxWidth, int maxHeight);
    /// The window the tab container shows for this page (the scroller).
    virtual CWnd* GetHostWnd();
    /// Writes the page's controls back to what it edits.
    virtual void Apply() = 0;
    /// Fills the page's controls from what it edits.
    virtual void Load() = 0;

    CCtrlScroll& GetScroller() { return m_scroller; }
    int GetMinWidth() const { return m_minWidth; }
    int GetMinHeight() const { return m_minHeight; }

protected:
    /// Creates the scroller beside the page (a child of the page's parent),
    /// hosts the page in it and gives it the page's sizes; -1 when the
    /// default handling fails. Derived pages extend it and end with Load.
    virtual int OnCreate(LPCREATESTRUCT create);

    CCtrlScroll m_scroller;
    int m_minWidth = kDefaultWidth;
    int m_minHeight = kDefaultHeight;
    int m_maxWidth = kDefaultWidth;
    int m_maxHeight = kDefaultHeight;

    DECLARE_MESSAGE_MAP()
};

class CDlgPropTab : public CDialog {
public:
    enum : UINT { ID_TABS = 4096, ID_APPLY = 4097 };
    static constexpr UINT kTemplate = 11;
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 420;
    static constexpr int kMinButtonWidth = 70;
    static constexpr int kMinButtonHeight = 24;

    CDlgPropTab(LPCTSTR title, CWnd* parent);
    ~CDlgPropTab() override;

    /// The tab selected when the dialog opens; outside 1 .. count - 1 the
    /// first. Set before DoModal.
    void SetStartPage(int index) { m_startPage = index; }

    virtual int GetPageCount() = 0;
    /// The page object of the index (a member of the derived dialog) and its
    /// tab caption.
    virtual CDlgPropTabPage* CreatePage(int index, CString& title) = 0;

    /// Applies every page in index order, then ends with IDOK.
    void OnOK() override;
    /// Enter is swallowed: only the buttons close or apply.
    BOOL PreTranslateMessage(MSG* msg) override;

    CExtTabPageContainerWnd& GetTabContainer() { return m_tabs; }
    CExtButton& GetApplyButton() { return m_apply; }
    CExtButton& GetOkButton() { return m_ok; }
    CExtButton& GetCancelButton() { return m_cancel; }
    /// The page made for the index; null outside the range or before creation.
    CDlgPropTabPage* GetPage(int index) const;

protected:
    SIZE DialogSize() const override { return SIZE{kWidth, kHeight}; }
    CString DialogCaption() const override { return m_title; }
    virtual int OnCreate(LPCREATESTRUCT create);
    virtual void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnApply();
    LRESULT OnLayoutMgr(WPARAM wParam, LPARAM lParam);

    CExtLayoutManager m_layout;
    CString m_title;
    CExtTabPageContainerWnd m_tabs;
    int m_startPage = 0;
    std::unique_ptr<CDlgPropTabPage*[]> m_pages;  // the pages are the derived dialog's
    int m_pageCount = 0;
    CExtButton m_apply;
    CExtButton m_ok;
    CExtButton m_cancel;

    DECLARE_MESSAGE_MAP()
};
