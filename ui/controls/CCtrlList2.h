#pragma once
// CCtrlList2: a report list whose every cell has its own state: text and
// background colour, bold text, a check box, a progress bar or an editor
// window that takes over the cell when it is clicked. The list draws every
// cell itself through custom draw; its header is a CCtrlListFlatHeader,
// whose item image index holds a column's check state (0 none, 1 unchecked,
// 2 checked).
//
// A row's cells live in a ListRow whose address is the row's list parameter;
// the caller's own row value is the first cell's itemData (GetItemData /
// SetItemData here, never the list parameter). A row keeps as many cells as
// the list had columns when it was made; a cell beyond them reads as a
// default cell, and a setter grows the row to the present column count.
// Check-box clicks send the registered message
// "WM_XLISTCTRL_CHECKBOX_CLICKED" (row, column) to the parent, else the owner.

#include "ui/controls/CCtrlListFlatHeader.h"

#include <vector>

class CListCellEditor {
public:
    virtual ~CListCellEditor() = default;
    /// rect: the cell's bounds in list client coordinates; data: the row's value.
    virtual void BeginEdit(int row, int column, CRect rect, DWORD_PTR data) = 0;
    virtual void EndEdit() = 0;
};

struct ListCellData {
    BOOL enabled = TRUE;
    BOOL bold = FALSE;
    int image = -1;
    CString toolTip;
    BOOL combo = FALSE;
    BOOL comboPressed = FALSE;
    void* comboItems = nullptr;
    int comboRows = 10;
    int comboInitial = 0;
    COLORREF textColor;
    COLORREF backColor;
    BOOL showProgress = FALSE;
    int progress = 0;
    CString progressFormat;
    BOOL showProgressText = TRUE;
    BOOL progressBusy = FALSE;
    CListCellEditor* editor = nullptr;
    int checkState = -1;
    DWORD_PTR itemData = 0;

    ListCellData();
};

class CCtrlList2 : public CListCtrl {
public:
    CCtrlList2();
    ~CCtrlList2() override;

    /// The registered "WM_XLISTCTRL_CHECKBOX_CLICKED".
    static UINT CheckboxClickedMessage();
    /// Takes over an existing list (a dialog's control) and its header; the
    /// header is subclassed here when the list never sees WM_CREATE.
    BOOL SubclassWindow(HWND hwnd);

    int InsertItemWithColors(int row, LPCTSTR text, COLORREF textColor, COLORREF backColor);
    int InsertItem(int row, LPCTSTR text);
    BOOL DeleteAllItems();
    BOOL SetItemText(int row, int column, LPCTSTR text);
    BOOL SetItemTextAndColors(int row, int column, LPCTSTR text, COLORREF textColor, COLORREF backColor);
    DWORD_PTR GetItemData(int row) const;
    BOOL SetItemData(int row, DWORD_PTR value);
    BOOL SetCellAttribute(int row, int column, BOOL bold);
    BOOL SetCellValue(int row, int column, CListCellEditor* editor);
    int GetCheckbox(int row, int column) const;
    BOOL SetCheckbox(int row, int column, int state);
    BOOL ShowCellProgress(int row, int column, BOOL busy, BOOL showText, LPCTSTR format);
    void SetCellProgress(int row, int column, int percent);
    void HideCellProgress(int row, int column);
    int GetCellProgress(int row, int column) const;
    void SetCellProgressBusy(int row, int column, BOOL busy);
    int GetColumnCount() const;
    int GetColumnCheckState(int column) const;
    BOOL SetColumnCheckState(int column, int state);
    int CountCheckedRows(int column) const;
    BOOL GetSubItemRect(int row, int column, int area, CRect& rect) const;
    void UpdateSubItem(int row, int column);
    /// The cell as drawn (a default cell where the row has none); null out of range.
    const ListCellData* GetCell(int row, int column) const;
    CListCellEditor* GetActiveEditor() const { return m_activeEditor; }

    CCtrlListFlatHeader m_header;
    BOOL m_headerSubclassed = FALSE;
    COLORREF m_color3DFace = 0;
    COLORREF m_color3DHighlight = 0;
    COLORREF m_color3DShadow = 0;
    COLORREF m_colorBtnFace = 0;
    COLORREF m_colorBtnShadow = 0;
    COLORREF m_colorBtnText = 0;
    COLORREF m_colorGrayText = 0;
    COLORREF m_colorHighlight = 0;
    COLORREF m_colorHighlightText = 0;
    COLORREF m_colorWindow = 0;
    COLORREF m_colorWindowText = 0;
    CListCellEditor* m_activeEditor = nullptr;
    bool m_pressSeen = false;  // the press came as WM_LBUTTONDOWN before its NM_CLICK

protected:
    struct ListRow {
        std::vector<ListCellData> cells;
    };
    ListRow* RowOf(int row) const;
    bool InRange(int row, int column) const;
    /// The cell to change, the row grown to the present columns; null out of range.
    ListCellData* Writable(int row, int column);
    void FreeRow(int row);
    void FreeAllRows();
    void ReadSysColors();
    void SubclassHeader();
    void EndActiveEdit();
    void UpdateHeaderCheck(int column);
    void Selection(int row, int column, COLORREF& text, COLORREF& back) const;
    void DrawTextCell(CDC* dc, int row, int column, const CRect& rect, const ListCellData& cell, COLORREF text,
                      COLORREF back);
    void DrawCheckCell(CDC* dc, int row, int column, const CRect& rect, const ListCellData& cell, COLORREF text,
                       COLORREF back);
    void DrawProgressCell(CDC* dc, const CRect& rect, const ListCellData& cell);
    void NotifyCheck(int row, int column);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnSysColorChange();
    void OnLButtonDown(UINT flags, CPoint point);
    BOOL OnClick(NMHDR* header, LRESULT* result);
    /// A press on a cell: toggles its check box or starts its editor.
    void ClickCell(CPoint point);
    void OnCustomDraw(NMHDR* header, LRESULT* result);
    BOOL OnColumnClick(NMHDR* header, LRESULT* result);
    BOOL OnDeleteItem(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};
