#pragma once
// CExtCustomColorButton: the kit's colour button whose drop-down shows the
// application's own grid of colours (CExtPopupColorMenuWnd2) instead of the
// kit's 40. The popup's receiver is the first ancestor that is not a control
// bar; the custom-colour notification reaching the button goes on, unchanged,
// to its parent.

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
    DWORD GetPopupOptions() const { return m_options; }

    /// Opens the drop-down; true when a choice was made.
    bool OpenPopup();

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    /// The window that gets the popup's notifications.
    CWnd* PopupOwner();

    DWORD m_options = 15;
    int m_rows = 0;
    int m_columns = 0;
    std::vector<COLORREF> m_colors;
};
