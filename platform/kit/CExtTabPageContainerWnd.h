#pragma once
// CExtTabWnd: a tab strip on QTabBar, its mouse messages passing its window
// procedure first; before the selection changes the owner is asked
// (TCN_SELCHANGING, non-zero keeps the tab). CExtTabPageContainerWnd: a tab
// strip over pages; page i has the control id 257 + i, and the container
// shows the page of the selected tab in the space the strip leaves. The two
// low bits of the container style are the strip's orientation; the style is
// read each time the container lays itself out, so bits written directly take
// effect with the next layout (UpdateContainer, a resize or a selection).
//
// The strip has a style word of its own:
//   bits 0-1  STYLE_ORIENTATION_MASK: 0 top, 1 bottom, 2 left, 3 right;
//   0x40      STYLE_SCROLL_TABS: each tab keeps the width of its text, and
//             when the tabs do not fit the strip shows scroll buttons and
//             scrolls them; without it the tabs shrink to fit the strip, their
//             texts cut short with an ellipsis.
// Every tab shows its whole caption as its tool tip. Other bits are kept and
// mean nothing. Inside a container the container
// style's orientation bits rule the strip's (the container copies them at
// each layout); TabStripStyleModify on the container changes both.

#include "platform/win/WinMsgMap.h"

#include <vector>

constexpr UINT TCN_FIRST = UINT(-550);
constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;
constexpr UINT EXT_TAB_FIRST_PAGE_ID = 257;

/// Registers the tab strip class; idempotent.
void RegisterExtTabClass();

class CExtTabWnd : public CWnd {
public:
    BOOL Create(CWnd* parent, const RECT& rect, UINT id, DWORD style = 0x50000000);
    int ItemInsert(LPCTSTR text, int index = -1);
    BOOL ItemRemove(int index);
    int ItemGetCount() const;
    int SelectionGet() const;
    BOOL SelectionSet(int index);
    static constexpr DWORD STYLE_TOP = 0;
    static constexpr DWORD STYLE_BOTTOM = 1;
    static constexpr DWORD STYLE_LEFT = 2;
    static constexpr DWORD STYLE_RIGHT = 3;
    static constexpr DWORD STYLE_ORIENTATION_MASK = 0x3;
    static constexpr DWORD STYLE_SCROLL_TABS = 0x40;
    DWORD StripStyleGet() const { return m_style; }
    /// Removes and adds style bits and answers the previous style; with
    /// update the strip shows the new style at once (else at UpdateStrip).
    DWORD StripStyleModify(DWORD remove, DWORD add, bool update = true);
    /// Applies the style word to the strip.
    void UpdateStrip();
    /// 0 top, 1 bottom, 2 left, 3 right (the style's orientation bits).
    void OrientationSet(int orientation);
    int OrientationGet() const { return int(m_style & STYLE_ORIENTATION_MASK); }
    /// The strip's width (vertical) or height (horizontal) in pixels.
    int Thickness() const;
    int ItemHitTest(POINT client) const;
    /// The extent (width, or height when vertical) of a tab; a derived strip
    /// answers its own. The proposal is the strip's own measure.
    virtual int OnTabWndQueryItemExtent(int index, int proposed) const
    {
        (void)index;
        return proposed;
    }

private:
    DWORD m_style = STYLE_TOP;
};

class CExtTabPageContainerWnd : public CWnd {
public:
    BOOL Create(CWnd* parent, const RECT& rect, UINT id = 0xFFFF, DWORD style = 0x50000000);
    /// Appends (or inserts) a page; the page becomes a child with id 257 + index.
    BOOL PageInsert(CWnd* page, LPCTSTR caption, int index = -1, bool select = false);
    BOOL PageRemove(int index);
    int PageGetCount() const { return int(m_pages.size()); }
    CWnd* PageGet(int index) const;
    BOOL PageSelectionSet(int index);
    int PageSelectionGet() const;
    int PageHitTest(POINT client) const;
    /// Sets the orientation bits of the container style and lays out again.
    void OrientationSet(int orientation);
    static constexpr DWORD ORIENTATION_MASK = 0x3;
    DWORD GetContainerStyle() const { return m_dwContainerStyle; }
    void ModifyContainerStyle(DWORD remove, DWORD add);
    /// The strip's style word (see CExtTabWnd).
    DWORD TabStripStyleGet() const { return m_tabs.StripStyleGet(); }
    /// Changes the strip's style (orientation bits in the container style
    /// too), updates the strip and lays the pages out again; answers the
    /// previous strip style.
    DWORD TabStripStyleModify(DWORD remove, DWORD add);
    /// Applies the container style to the strip and lays the pages out again.
    void UpdateContainer() { Reposition(); }
    DWORD m_dwContainerStyle = 0;
    CExtTabWnd& GetSafeTabWindow() { return m_tabs; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Renumber();
    void Reposition();
    CExtTabWnd m_tabs;
    std::vector<HWND> m_pages;
};
