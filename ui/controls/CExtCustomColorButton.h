#pragma once
// CExtCustomColorButton: the kit's colour button whose drop-down shows the
// application's own grid of colours (CExtPopupColorMenuWnd2) instead of the
// kit's 40. On a control bar the popup opens away from the bar's dock edge and
// reports to the first ancestor that is not a control bar (for a floating bar,
// its frame); elsewhere the button itself receives the notifications and
// passes them on, unchanged, to its parent.

#include "ui/controls/CExtPopupColorMenuWnd2.h"

#include <vector>

class CExtCustomColorButton : public CExtColorButton {
    DECLARE_DYNCREATE(CExtCustomColorButton)
public:
    CExtCustomColorButton() = default;

    /// Stores the grid size and a copy of rows x columns colours.
    void SetColorGrid(int rows, int columns, const COLORREF* colors);
    /// Copies min(n, rows x columns) colours out and answers that count; 0
    /// when no grid was set.
    int GetColorGrid(COLORREF* out, int n) const;
    void SetPopupOptions(DWORD options) { m_options = options; }
    /// Whether the drop-down offers its custom-colour button (it does by default).
    void EnableCustomColor(bool enable) { m_customColor = enable; }
    bool IsCustomColorEnabled() const { return m_customColor; }
    DWORD GetPopupOptions() const { return m_options; }

    /// The button's menu flags; on a control bar the low four bits become the
    /// alignment of the bar's dock bar when the popup opens.
    void SetMenuFlags(UINT flags) { m_menuFlags = flags; }
    /// Opens the drop-down (selectAny: the select-any mode); true when a choice was made.
    bool OpenPopup(bool selectAny = false);
    /// The flags of the last opening, as passed to the popup.
    UINT GetLastTrackFlags() const { return m_lastTrackFlags; }

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    /// The window that gets the popup's notifications and the focus; bar is
    /// set to the control bar the button sits on, or null.
    CWnd* PopupOwner(class CExtControlBar** bar);

    DWORD m_options = 15;
    bool m_customColor = true;
    UINT m_menuFlags = 0;
    UINT m_lastTrackFlags = 0;
    int m_rows = 0;
    int m_columns = 0;
    std::vector<COLORREF> m_colors;
};
