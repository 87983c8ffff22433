#pragma once
// The editor container: tab panes that can be split. CExtSplitTabWnd starts
// as one CExtTabPane; a tab dragged out of its strip and dropped on another
// pane's strip moves there, dropped on a half of a pane's page splits that
// pane (CExtSplitWnd) with the tab in the new half. A pane that loses its
// last tab goes, and its split collapses. Tabs reorder inside their strip.
//
// Drop zones (CExtTabPane::GetDropZone): 0 none, 1 add as a tab, 2 top,
// 3 bottom, 4 left, 5 right half of the page. The drop-zone tracker is a
// 4-pixel halftone frame drawn by PATINVERT on the target window.

#include "ui/controls/CExtSplitWnd.h"
#include "ui/controls/CExtSubclassWnd.h"

#include "platform/kit/CExtTabPageContainerWnd.h"
#include "platform/mfc/CString.h"

#include <memory>
#include <vector>

class CExtTabPane;

/// What a pane tells the container about a tab drag (screen points).
class CExtTabDragListener {
public:
    virtual ~CExtTabDragListener() = default;
    virtual void OnTabDragStart(CExtTabPane* pane, int index, POINT screen) = 0;
    virtual void OnTabDragMove(CExtTabPane* pane, int index, POINT screen) = 0;
    virtual void OnTabDragDrop(CExtTabPane* pane, int index, POINT screen) = 0;
    virtual void OnTabDragCancel(CExtTabPane* pane, int index) = 0;
};

/// The hook on a pane's tab strip.
class CExtTabDrag : public CExtSubclassWnd {
public:
    explicit CExtTabDrag(CExtTabPane* pane) : m_pane(pane) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// The tab at from lands at to; the tabs between shift toward from.
    void ReorderTab(int from, int to);

private:
    CExtTabPane* m_pane;
};

class CExtTabPane : public CExtTabPageContainerWnd {
public:
    CExtTabPane();
    ~CExtTabPane() override;

    BOOL Create(CWnd* parent, CExtTabDragListener* listener);
    /// Appends a page at the end.
    BOOL AddPage(CWnd* page, const CString& title, bool select);
    /// Sets the strip's orientation to orientation & 3 and lays the page area
    /// out again; answers the previous orientation.
    int SetTabOrientation(int orientation);
    /// Hides (or destroys) the pages of count tabs from index, removes the
    /// tabs and selects the tab before, or the first.
    void RemovePage(int index, int count, bool destroy);
    CWnd* GetPageWindow(int index) const;
    CString GetPageTitle(int index) const;
    int GetDropZone(POINT screen);
    int GetDragIndex() const { return m_dragIndex; }
    CExtTabDragListener* GetListener() const { return m_listener; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class CExtTabDrag;
    CExtTabDrag m_drag{this};
    int m_dragIndex = -1;
    CExtTabDragListener* m_listener = nullptr;
    std::vector<CString> m_titles;  // the strip's texts, by tab
};

/// The halftone frame over a drop zone.
class CExtDropZoneTracker {
public:
    ~CExtDropZoneTracker() { Erase(); }
    /// Erases the old frame (unless window and rectangle stay) and draws the new one.
    void MoveTo(CWnd* wnd, const RECT& rect, int zone);
    void Erase();
    bool IsShown() const { return m_wnd != nullptr; }
    static void DrawFrame(CWnd* wnd, const RECT& rect);

private:
    CWnd* m_wnd = nullptr;
    RECT m_rect{};
    int m_zone = 0;
};

class CExtSplitTabWnd : public CWnd, public CExtTabDragListener {
public:
    static constexpr UINT WM_DELETE_SPLIT = WM_USER + 10;

    CExtSplitTabWnd() = default;
    ~CExtSplitTabWnd() override;

    BOOL Create(CWnd* parent);
    /// Adds the window as a page of the first pane, at the end, unselected.
    BOOL AddView(CWnd* wnd, const CString& title);
    CExtTabPane* CreatePane();
    void MoveTab(CExtTabPane* target, CExtTabPane* source, int index);
    /// side 0 top, 1 bottom, 2 left, 3 right.
    void SplitPane(CExtTabPane* target, int side, CExtTabPane* source, int index);

    void OnTabDragStart(CExtTabPane* pane, int index, POINT screen) override;
    void OnTabDragMove(CExtTabPane* pane, int index, POINT screen) override;
    void OnTabDragDrop(CExtTabPane* pane, int index, POINT screen) override;
    void OnTabDragCancel(CExtTabPane* pane, int index) override;

    const std::vector<std::unique_ptr<CExtTabPane>>& GetPanes() const { return m_panes; }
    const std::vector<std::unique_ptr<CExtSplitWnd>>& GetSplits() const { return m_splits; }
    const CExtDropZoneTracker* GetTracker() const { return m_tracker.get(); }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnDeleteSplit(WPARAM wParam, LPARAM lParam);
    CExtTabPane* PaneAt(POINT screen) const;

    std::vector<std::unique_ptr<CExtTabPane>> m_panes;
    std::vector<std::unique_ptr<CExtSplitWnd>> m_splits;
    std::unique_ptr<CExtDropZoneTracker> m_tracker;

    DECLARE_MESSAGE_MAP()
};
