#pragma once
// The colour popup for a grid of the application's own colours (the
// subpicture palette's sixteen in 4 x 4), in place of the kit's 40-colour
// grid. Cells keep the kit's numbering (column + 8 x row), so at most 8
// columns and 5 rows show; a larger grid shows its top-left 8 x 5, and rows
// or columns below 1 leave the kit's standard grid. The popup draws its own
// cells: the kit's shared table is never written.
//
// Hit test: the default-colour button -4, the custom-colour button -5, a
// cell of the grid its index, anything else -1. Arrows wrap inside the grid;
// Enter chooses, Alt and Esc close. Notifications go to the receiver with
// the cookie as lParam; choosing the custom-colour button posts
// "...g_nMsgNotifyCustColor" with wParam 0 and stores -2 as the result.

#include "platform/kit/CExtPopupColorMenuWnd.h"

#include <array>

class CExtPopupColorMenuWnd2 : public CExtPopupColorMenuWnd {
public:
    static constexpr int HT_DEFAULT2 = -4;
    static constexpr int HT_CUSTOM2 = -5;
    static constexpr COLORREF kCustomResult = COLORREF(-2);

    void SetColors(int rows, int columns, const COLORREF* colors);
    bool HasGrid() const { return m_rows >= 1 && m_columns >= 1; }
    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }
    /// The hovered item: a cell index, -4, -5 or -1.
    int GetHover() const { return m_hover; }
    void SetHover(int item) { m_hover = item; }
    /// Where notifications go (set by tracking; tests set it directly).
    void SetReceiver(HWND receiver) { m_receiver = receiver; }
    bool IsClosed() const { return m_done; }
    /// The colour shown by a cell of the grid.
    COLORREF CellColor(int index) const { return m_cells[std::size_t(index)]; }

    BOOL TrackColorPickerMenu(HWND receiver, POINT screen) override;
    SIZE MeasureSize() const override;
    int HitTest(POINT client) const override;
    void PaintPicker(CDC& dc) override;
    bool OnPickerKey(UINT vk) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// Chooses an item as a release over it would, then closes.
    void ChooseItem(int item);

protected:
    void NotifyHover();
    RECT DefaultButtonRect() const;
    RECT CustomButtonRect() const;

    int m_columns = 0;
    int m_rows = 0;
    int m_count = 0;
    std::array<COLORREF, 40> m_cells{};  // by kit cell index
    int m_hover = -1;
};
