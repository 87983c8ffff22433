#pragma once
// CExtStatusControlBar: the frame's status bar at the bottom. Pane 0 (the
// message pane) takes what the others leave; every other pane has an id, a
// width in pixels and optionally a control window placed in it.

#include "platform/win/CFrameWnd.h"

#include <vector>

class CExtStatusControlBar : public CWnd {
public:
    static constexpr int kHeight = 22;
    BOOL Create(CWnd* parent, DWORD style = 0x50008200, UINT id = AFX_IDW_STATUS_BAR);
    BOOL SetIndicators(const UINT* ids, int count);
    /// Inserts a pane with an id at an index (-1: at the end); FALSE when the id is taken.
    BOOL AddPane(UINT id, int index);
    BOOL SetPaneInfo(int index, UINT id, UINT style, int width);
    BOOL SetPaneWidth(int index, int width);
    /// Puts a control window in the pane of an id.
    BOOL SetPaneControl(CWnd* control, UINT id, bool adjustWidth = false);
    int CommandToIndex(UINT id) const;
    int GetPaneCount() const { return int(m_panes.size()); }
    void GetItemRect(int index, RECT* rect) const;
    BOOL SetPaneText(int index, LPCTSTR text);
    CString GetPaneText(int index) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Pane {
        UINT id = 0;
        UINT style = 0;
        int width = 0;
        CString text;
        HWND control = nullptr;
    };
    void Reposition();
    std::vector<Pane> m_panes;
};
