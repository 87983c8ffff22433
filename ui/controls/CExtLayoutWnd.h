#pragma once
// CExtLayoutWnd: the base of panes, pages and dialog bodies laid out by a
// layout table. It re-lays its children on every WM_SIZE, paints its
// background in the application's background colour and answers
// "WM_LAYOUTMGR": a resize request (kind 2) from a sizer moves the rows
// around the sizer; every request answers 0, so a size query nobody in a
// subclass answered goes on to the child window.

#include "ui/controls/CExtLayoutManager.h"

#include "platform/win/WinMsgMap.h"

/// Fills the window's client rectangle with the application's background
/// colour (interface colour 0); TRUE, or FALSE without a context.
BOOL FillWindowBackground(CWnd* wnd, CDC* dc);

class CExtLayoutWnd : public CWnd {
    DECLARE_DYNAMIC(CExtLayoutWnd)
public:
    explicit CExtLayoutWnd(const ExtLayoutEntry* table);

    /// A plain child (or top-level) window of no particular class.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    virtual void RecalcLayout(UINT type, int cx, int cy);
    virtual LRESULT OnLayoutRequest(int id, LayoutRequest* request);
    virtual BOOL EraseBackground(CDC* dc);

    CExtLayoutManager& GetLayoutManager() { return m_layout; }

protected:
    void OnSize(UINT type, int cx, int cy) { RecalcLayout(type, cx, cy); }
    BOOL OnEraseBkgnd(CDC* dc) { return EraseBackground(dc); }
    LRESULT OnLayoutMgr(WPARAM wParam, LPARAM lParam)
    {
        return OnLayoutRequest(int(wParam), reinterpret_cast<LayoutRequest*>(lParam));
    }

    CExtLayoutManager m_layout;

    DECLARE_MESSAGE_MAP()
};
