#pragma once
// CCtrlScroll: hosts one page window and scrolls it with its own scroll bars.
// Per dimension the page keeps its minimum size (and is centred when the
// scroller is larger), stretches with the scroller (-1), or stretches up to a
// limit (n > 0). After each scroll the position goes to the owner as a posted
// message (wParam x, lParam y).

#include "platform/win/WinMsgMap.h"

class CCtrlScroll : public CWnd {
public:
    CCtrlScroll(int minWidth, int minHeight, COLORREF background);

    BOOL Create(DWORD style, CWnd* parent, UINT id, UINT notifyMessage);
    /// Hosts the page (not owned); its notifications keep their old owner.
    void SetChild(CWnd* page);
    void SetContentSize(int minWidth, int minHeight, int widthOption, int heightOption);
    /// The page's size for a client size.
    CSize ContentSize(int cx, int cy) const;

    int m_minWidth;
    int m_minHeight;
    int m_widthOption = 0;
    int m_heightOption = 0;
    CWnd* m_child = nullptr;
    int m_scrollX = 0;
    int m_scrollY = 0;
    UINT m_notifyMessage = 0;
    COLORREF m_background;

protected:
    void Resize(int cx, int cy);
    void Scroll(bool horizontal, UINT code, int thumb);
    void OnSize(UINT type, int cx, int cy);
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};
