#pragma once
// CToggleWnd: holds two child windows at the same place and shows one of
// them at a time; notifications of its children go on to its parent.

#include "platform/win/WinMsgMap.h"

class CToggleWnd : public CWnd {
public:
    CToggleWnd() = default;

    /// A window of the default class named "CToggleWnd".
    BOOL Create(CWnd* parent, const RECT& rect, DWORD style, UINT id);
    /// Both windows (children of this one) take this window's owner; shown
    /// shows, the other one hides.
    void SetWindows(CWnd* first, CWnd* second, CWnd* shown);
    /// Hides the shown window and shows the other one.
    void Toggle();
    /// Shows window unless it already shows.
    void ShowWnd(CWnd* window);
    CWnd* GetShown() const { return m_shown; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy);

    CWnd* m_first = nullptr;   // not owned
    CWnd* m_second = nullptr;  // not owned
    CWnd* m_shown = nullptr;   // not owned

    DECLARE_MESSAGE_MAP()
};
