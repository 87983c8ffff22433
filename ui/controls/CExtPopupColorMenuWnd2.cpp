/*
 * Lays a smaller colour grid over the kit's popup and falls back to the base class wherever no
 * grid is set. SetColors fills m_cells, and hit testing, painting and keys all address it by the
 * same index, whose row stride stays 8 however few columns show. Mouse and arrow keys move
 * m_hover, which is repainted and reported to the receiver. A release or Enter hands an item to
 * ChooseItem, which stores or posts the result and sets m_done.
 */
#include "ui/controls/CExtPopupColorMenuWnd2.h"

#include "platform/kit/CExtPaintManager.h"
#include "platform/win/WinDC.h"

#include <algorithm>

void CExtPopupColorMenuWnd2::SetColors(int rows, int columns, const COLORREF* colors)
{
    m_cells.fill(RGB(0, 0, 0));
    if (rows < 1 || columns < 1 || !colors) {
        m_rows = m_columns = m_count = 0;
        return;
    }
    // The given grid is read with its own width; only its top-left 8 x 5 fits.
    const int shownRows = std::min(rows, kRows);
    // Source and target differ in stride: in a 4 x 4 grid the colour at row 1, column 2 is read
    // from colors[6] and stored in m_cells[10].
    const int shownColumns = std::min(columns, kColumns);
    for (int j = 0; j < shownRows; ++j) {
        for (int i = 0; i < shownColumns; ++i)
            m_cells[std::size_t(j * kColumns + i)] = colors[j * columns + i];
    }
    m_rows = shownRows;
    m_columns = shownColumns;
    m_count = shownRows * shownColumns;
}

BOOL CExtPopupColorMenuWnd2::TrackColorPickerMenu(HWND receiver, POINT screen)
{
    // Starts with the first cell, row by row, that has the initial colour. The break leaves only
    // the inner loop; the outer one stops because m_hover is no longer negative. Without a match
    // it stays -1.
    m_hover = -1;
    if (HasGrid()) {
        for (int j = 0; j < m_rows && m_hover < 0; ++j) {
            for (int i = 0; i < m_columns; ++i) {
                if (m_cells[std::size_t(j * kColumns + i)] == m_clrInitial) {
                    m_hover = j * kColumns + i;
                    break;
                }
            }
        }
    }
    return CExtPopupColorMenuWnd::TrackColorPickerMenu(receiver, screen);
}

SIZE CExtPopupColorMenuWnd2::MeasureSize() const
{
    SIZE size = CExtPopupColorMenuWnd::MeasureSize();
    if (HasGrid()) {
        // The base size counts the full 8 x 5 grid, so only the difference is added: 4 columns and
        // 4 rows take off four cell widths and one cell height.
        size.cx += m_columns * kCell - kColumns * kCell;
        size.cy += m_rows * kCell - kRows * kCell;
    }
    return size;
}

RECT CExtPopupColorMenuWnd2::DefaultButtonRect() const
{
    const SIZE size = MeasureSize();
    return RECT{4, 4, size.cx - 4, 4 + kButtonHeight};
}

RECT CExtPopupColorMenuWnd2::CustomButtonRect() const
{
    const SIZE size = MeasureSize();
    // Measured from the bottom edge, so the button moves up with a grid of fewer rows.
    return RECT{4, size.cy - 4 - kButtonHeight, size.cx - 4, size.cy - 4};
}

int CExtPopupColorMenuWnd2::HitTest(POINT client) const
{
    if (!HasGrid())
        return CExtPopupColorMenuWnd::HitTest(client);
    const RECT defaultButton = DefaultButtonRect();
    // A disabled button is skipped, so a point on it falls through to the cells and normally ends
    // as -1.
    if (m_bEnableBtnColorDefault && ::PtInRect(&defaultButton, client))
        return HT_DEFAULT2;
    const RECT customButton = CustomButtonRect();
    if (m_bEnableBtnColorCustom && ::PtInRect(&customButton, client))
        return HT_CUSTOM2;
    // All 40 cell positions are tested, and those outside the grid count as a miss. In a 4 x 4
    // grid index 10 is column 2, row 1 and is returned; index 12 is column 4, row 1 and gives -1.
    for (int i = 0; i < kColumns * kRows; ++i) {
        const RECT cell = CellRect(i);
        if (::PtInRect(&cell, client))
            return (i % kColumns < m_columns && i / kColumns < m_rows) ? i : -1;
    }
    return -1;
}

void CExtPopupColorMenuWnd2::PaintPicker(CDC& dc)
{
    if (!HasGrid()) {
        CExtPopupColorMenuWnd::PaintPicker(dc);
        return;
    }
    const SIZE size = MeasureSize();
    RECT all{0, 0, size.cx, size.cy};
    dc.FillSolidRect(&all, g_PaintManager->GetColor(CExtPaintManager::CLR_INTERFACE_LIGHT));
    CFont* old = dc.SelectObject(&g_PaintManager->m_FontNormal);
    dc.SetBkMode(TRANSPARENT);
    const COLORREF frame = RGB(160, 160, 160);
    const COLORREF pressed = RGB(255, 238, 194);
    if (m_bEnableBtnColorDefault) {
        RECT button = DefaultButtonRect();
        if (m_hover == HT_DEFAULT2)
            dc.FillSolidRect(&button, pressed);
        dc.Draw3dRect(&button, frame, frame);
        dc.DrawText(CString(u"Automatic"), &button, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        RECT line{4, button.bottom + 3, size.cx - 4, button.bottom + 4};
        dc.FillSolidRect(&line, frame);
    }
    if (m_bEnableBtnColorCustom) {
        RECT button = CustomButtonRect();
        if (m_hover == HT_CUSTOM2)
            dc.FillSolidRect(&button, pressed);
        dc.Draw3dRect(&button, frame, frame);
        dc.DrawText(CString(u"More Colors..."), &button, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        RECT line{4, button.top - 4, size.cx - 4, button.top - 3};
        dc.FillSolidRect(&line, frame);
    }
    for (int j = 0; j < m_rows; ++j) {
        for (int i = 0; i < m_columns; ++i) {
            const int index = j * kColumns + i;
            RECT cell = CellRect(index);
            const COLORREF color = m_cells[std::size_t(index)];
            // Both the hovered cell and every cell with the initial colour get the highlight, so
            // several can be lit at once. The swatch is inset by 2 pixels, which leaves the
            // highlight visible as a border.
            if (index == m_hover || color == m_clrInitial)
                dc.FillSolidRect(&cell, pressed);
            dc.Draw3dRect(&cell, frame, frame);
            RECT swatch{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
            dc.FillSolidRect(&swatch, color);
            dc.Draw3dRect(&swatch, g_PaintManager->GetColor(21), g_PaintManager->GetColor(21));
        }
    }
    // The font belongs to the paint manager and is only borrowed, so the DC gets its earlier font
    // back.
    dc.SelectObject(old);
}

void CExtPopupColorMenuWnd2::NotifyHover()
{
    // The custom button and -1 stand for no colour, and as negative numbers they must not reach
    // the m_cells lookup below.
    if (!m_receiver || m_hover == HT_CUSTOM2 || m_hover == -1)
        return;
    const COLORREF color = m_hover == HT_DEFAULT2 ? m_clrDefault : m_cells[std::size_t(m_hover)];
    ::PostMessage(m_receiver, g_nMsgNotifyColorChanged(), WPARAM(color), m_lParamCookie);
}

// Item -1 matches no branch and just closes the popup, leaving the result untouched.
void CExtPopupColorMenuWnd2::ChooseItem(int item)
{
    if (item >= 0) {
        Choose(m_cells[std::size_t(item)]);
    } else if (item == HT_DEFAULT2) {
        Choose(m_clrDefault);
    } else if (item == HT_CUSTOM2) {
        // kCustomResult has a non-zero high byte, which RGB() never produces, so the caller can
        // tell it from a real colour. This branch sets m_chosen itself because it does not go
        // through Choose.
        if (m_pClrResult)
            *m_pClrResult = kCustomResult;
        if (m_receiver)
            ::PostMessage(m_receiver, g_nMsgNotifyCustColor(), 0, m_lParamCookie);
        m_chosen = true;
    }
    m_done = true;
}

bool CExtPopupColorMenuWnd2::OnPickerKey(UINT vk)
{
    if (!HasGrid())
        return CExtPopupColorMenuWnd::OnPickerKey(vk);
    switch (vk) {
    case VK_RETURN:
        // With nothing hovered this passes -1, so Enter then closes without a choice.
        ChooseItem(m_hover);
        return true;
    case VK_MENU:
    case VK_ESCAPE:
        m_done = true;
        return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        break;
    default:
        return false;
    }
    // From no item or from either button, whichever arrow is pressed goes to cell 0. Arrows move
    // among cells only and do not reach the buttons.
    if (m_hover < 0) {
        m_hover = 0;
    } else {
        // Column and row are split off, wrapped separately and joined again. With 4 x 4, Right on
        // 11 (column 3, row 1) gives 8, and Up on 2 gives 26 (column 2, row 3).
        int column = m_hover % kColumns;
        int row = m_hover / kColumns;
        if (vk == VK_LEFT)
            column = column == 0 ? m_columns - 1 : column - 1;
        else if (vk == VK_RIGHT)
            column = column >= m_columns - 1 ? 0 : column + 1;
        else if (vk == VK_UP)
            row = row == 0 ? m_rows - 1 : row - 1;
        else
            row = row >= m_rows - 1 ? 0 : row + 1;
        m_hover = column + kColumns * row;
    }
    if (m_hWnd)
        Invalidate();
    NotifyHover();
    return true;
}

LRESULT CExtPopupColorMenuWnd2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HasGrid() && (message == WM_MOUSEMOVE || message == WM_LBUTTONUP)) {
        // The halves are signed: while the mouse is captured, points left of or above the window
        // are negative, and unsigned values would place them far to the right or below.
        const POINT at{SHORT(LOWORD(DWORD_PTR(lParam))), SHORT(HIWORD(DWORD_PTR(lParam)))};
        RECT client;
        GetClientRect(&client);
        const bool inside = ::PtInRect(&client, at) != FALSE;
        const int hit = HitTest(at);
        if (message == WM_MOUSEMOVE) {
            // Outside the window the last hover stays. Inside, only a change repaints and
            // notifies, and moving onto a gap sets -1, for which NotifyHover posts nothing.
            if (inside && hit != m_hover) {
                m_hover = hit;
                Invalidate();
                NotifyHover();
            }
            return 0;
        }
        // A release outside the window or between items closes the popup without choosing.
        if (inside && hit != -1)
            ChooseItem(hit);
        else
            m_done = true;
        return 0;
    }
    return CExtPopupColorMenuWnd::WindowProc(message, wParam, lParam);
}
