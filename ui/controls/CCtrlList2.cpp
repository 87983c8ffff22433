/*
 * Gives a report-style list per-cell colours, bold text, checkboxes, progress bars and in-place
 * editors. Each row owns a heap block of cells whose pointer sits in the list's item data slot,
 * while the texts stay in the list control itself. Setters change a cell and repaint it at once,
 * and custom draw reads the same cells to paint every subitem by itself. Clicks are mapped to a
 * cell, which toggles its checkbox or opens its editor. Checkbox clicks also go to the parent as a
 * registered message, and a checkbox image in the column header is kept in step with the rows.
 */
#include "ui/controls/CCtrlList2.h"

#include "platform/msg/MsgCore.h"

#include <algorithm>
#include <memory>

namespace {

// All bits set is no valid RGB value, so it can stand for "use the window colour" without
// colliding with a real colour.
constexpr COLORREF kDefaultColor = COLORREF(-1);

// The checkbox message is registered once, before any list exists.
const UINT g_checkboxClicked = RegisterWindowMessage(u"WM_XLISTCTRL_CHECKBOX_CLICKED");

// UpdateWindow paints before returning, so a change such as a new progress value shows even while
// the caller is in a long loop that handles no messages. The background isn't erased because the
// cell drawing fills its own area, which avoids flicker.
void RedrawRect(CWnd* wnd, const CRect& rect)
{
    wnd->InvalidateRect(&rect, FALSE);
    wnd->UpdateWindow();
}

}  // namespace

ListCellData::ListCellData() : textColor(GetSysColor(COLOR_WINDOWTEXT)), backColor(GetSysColor(COLOR_WINDOW)) {}

// The _EX entries let a handler return FALSE so that the parent gets the notification too. Custom
// draw uses the plain form and is settled here.
BEGIN_MESSAGE_MAP(CCtrlList2, CListCtrl)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SYSCOLORCHANGE()
ON_WM_LBUTTONDOWN()
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
ON_NOTIFY_REFLECT_EX(LVN_COLUMNCLICK, OnColumnClick)
ON_NOTIFY_REFLECT_EX(NM_CLICK, OnClick)
ON_NOTIFY_REFLECT_EX(LVN_DELETEITEM, OnDeleteItem)
END_MESSAGE_MAP()

UINT CCtrlList2::CheckboxClickedMessage() { return g_checkboxClicked; }

CCtrlList2::CCtrlList2() { ReadSysColors(); }

// The window has to go while this object is still a CCtrlList2. In the base destructor the message
// map would already be that of the base, and OnDestroy would not run to free the rows.
CCtrlList2::~CCtrlList2()
{
    if (m_hWnd)
        DestroyWindow();
}

void CCtrlList2::ReadSysColors()
{
    m_color3DFace = GetSysColor(COLOR_3DFACE);
    m_color3DHighlight = GetSysColor(COLOR_3DHILIGHT);
    m_color3DShadow = GetSysColor(COLOR_3DSHADOW);
    m_colorBtnFace = GetSysColor(COLOR_BTNFACE);
    m_colorBtnShadow = GetSysColor(COLOR_BTNSHADOW);
    m_colorBtnText = GetSysColor(COLOR_BTNTEXT);
    m_colorGrayText = GetSysColor(COLOR_GRAYTEXT);
    m_colorHighlight = GetSysColor(COLOR_HIGHLIGHT);
    m_colorHighlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_colorWindow = GetSysColor(COLOR_WINDOW);
    m_colorWindowText = GetSysColor(COLOR_WINDOWTEXT);
}

// Only the cached colours are refreshed. Cells hold their own copies, which stay as they were set.
void CCtrlList2::OnSysColorChange()
{
    Default();
    ReadSysColors();
}

// Reached from both ways a window can get attached, OnCreate and SubclassWindow. The flag makes a
// second call harmless, and without a header yet the call does nothing.
void CCtrlList2::SubclassHeader()
{
    if (m_headerSubclassed)
        return;
    CHeaderCtrl* header = GetHeaderCtrl();
    if (!header || !header->m_hWnd)
        return;
    HWND hwnd = header->m_hWnd;
    // The list keeps its own header object; the flat header takes over the
    // handle's messages and hands the rest to that object's procedure.
    if (m_header.SubclassWindow(hwnd))
        m_headerSubclassed = TRUE;
}

BOOL CCtrlList2::SubclassWindow(HWND hwnd)
{
    if (!CListCtrl::SubclassWindow(hwnd))
        return FALSE;
    SubclassHeader();
    return TRUE;
}

int CCtrlList2::OnCreate(LPCREATESTRUCT cs)
{
    if (CListCtrl::OnCreate(cs) == -1)
        return -1;
    SubclassHeader();
    return 0;
}

void CCtrlList2::OnDestroy()
{
    // The editor is closed first, while the row and cell it works on still exist.
    EndActiveEdit();
    FreeAllRows();
    Default();
}

// The base GetItemData is named explicitly because this class's own GetItemData returns the
// caller's value from the first cell, not the row pointer. The result is null for a row out of
// range or one whose slot was cleared.
CCtrlList2::ListRow* CCtrlList2::RowOf(int row) const
{
    if (row < 0 || row >= GetItemCount())
        return nullptr;
    return reinterpret_cast<ListRow*>(CListCtrl::GetItemData(row));
}

bool CCtrlList2::InRange(int row, int column) const
{
    return row >= 0 && row < GetItemCount() && column >= 0 && column < GetColumnCount();
}

// Null means only that the position is out of range. A row without cells, or one made before the
// column was added, yields a shared blank cell, so callers that have checked the range may
// dereference the result. The blank must not be changed; writers go through Writable.
const ListCellData* CCtrlList2::GetCell(int row, int column) const
{
    static const ListCellData* const blank = new ListCellData;
    if (!InRange(row, column))
        return nullptr;
    const ListRow* cells = RowOf(row);
    if (!cells || std::size_t(column) >= cells->cells.size())
        return blank;
    return &cells->cells[std::size_t(column)];
}

// Unlike GetCell, this returns null for a row without cells, so a change never lands in the shared
// blank. Growing the row can move its cells, so a cell pointer fetched earlier must not be used
// after this call.
ListCellData* CCtrlList2::Writable(int row, int column)
{
    if (!InRange(row, column))
        return nullptr;
    ListRow* cells = RowOf(row);
    if (!cells)
        return nullptr;
    // Columns added after the row was made: the row grows to the present count.
    if (std::size_t(column) >= cells->cells.size()) {
        ListCellData cell;
        cell.textColor = m_colorWindowText;
        cell.backColor = m_colorWindow;
        // The row grows to the full column count, not just to the requested column. A row made
        // with 2 columns and written at column 3 of 5 gets cells 2 to 4 in one step, all in window
        // colours.
        cells->cells.resize(std::size_t(GetColumnCount()), cell);
    }
    return &cells->cells[std::size_t(column)];
}

void CCtrlList2::FreeRow(int row)
{
    delete RowOf(row);
    // Clearing the slot keeps RowOf from returning the freed block, and if OnDeleteItem later
    // receives the cleared value, deleting null does nothing.
    CListCtrl::SetItemData(row, 0);
}

void CCtrlList2::FreeAllRows()
{
    if (!m_hWnd)
        return;
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i)
        FreeRow(i);
}

// The given colours apply to column 0 only; the other cells start with window colours. Returns the
// index the list reports, which can differ from the requested row, or -1 for a negative row or a
// failed insertion.
int CCtrlList2::InsertItemWithColors(int row, LPCTSTR text, COLORREF textColor, COLORREF backColor)
{
    if (row < 0)
        return -1;
    auto cells = std::make_unique<ListRow>();
    ListCellData cell;
    cell.textColor = m_colorWindowText;
    cell.backColor = m_colorWindow;
    cells->cells.resize(std::size_t(std::max(0, GetColumnCount())), cell);
    if (!cells->cells.empty()) {
        cells->cells[0].textColor = textColor;
        cells->cells[0].backColor = backColor;
    }
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    item.pszText = const_cast<LPTSTR>(text ? text : u"");
    item.lParam = reinterpret_cast<LPARAM>(cells.get());
    const int index = CListCtrl::InsertItem(&item);
    if (index < 0)
        return -1;
    // Until here the unique_ptr owns the cells and frees them if the insertion fails. From now on
    // the list's slot holds the only pointer, and FreeRow or OnDeleteItem deletes it.
    cells.release();
    return index;
}

int CCtrlList2::InsertItem(int row, LPCTSTR text)
{
    return InsertItemWithColors(row, text, m_colorWindowText, m_colorWindow);
}

// The rows are freed before the items go, since afterwards there would be no index left through
// which to reach them.
BOOL CCtrlList2::DeleteAllItems()
{
    EndActiveEdit();
    FreeAllRows();
    return CListCtrl::DeleteAllItems();
}

BOOL CCtrlList2::SetItemText(int row, int column, LPCTSTR text)
{
    if (!InRange(row, column))
        return FALSE;
    const BOOL result = CListCtrl::SetItemText(row, column, text);
    UpdateSubItem(row, column);
    return result;
}

// A null text leaves the present text alone and changes only the colours. The default colour is
// resolved now, so the cell stores a real colour. The result reports the text step alone.
BOOL CCtrlList2::SetItemTextAndColors(int row, int column, LPCTSTR text, COLORREF textColor, COLORREF backColor)
{
    if (!InRange(row, column))
        return FALSE;
    BOOL result = TRUE;
    if (text)
        result = CListCtrl::SetItemText(row, column, text);
    if (ListCellData* cell = Writable(row, column)) {
        cell->textColor = textColor == kDefaultColor ? m_colorWindowText : textColor;
        cell->backColor = backColor == kDefaultColor ? m_colorWindow : backColor;
    }
    UpdateSubItem(row, column);
    return result;
}

DWORD_PTR CCtrlList2::GetItemData(int row) const
{
    const ListRow* cells = RowOf(row);
    return cells && !cells->cells.empty() ? cells->cells[0].itemData : 0;
}

// The caller's value lives in the cell of column 0, because the list's own slot is taken by the
// row pointer. It therefore fails while the list has no columns.
BOOL CCtrlList2::SetItemData(int row, DWORD_PTR value)
{
    ListCellData* cell = GetColumnCount() > 0 ? Writable(row, 0) : nullptr;
    if (!cell)
        return FALSE;
    cell->itemData = value;
    return TRUE;
}

BOOL CCtrlList2::SetCellAttribute(int row, int column, BOOL bold)
{
    ListCellData* cell = Writable(row, column);
    if (!cell)
        return FALSE;
    cell->bold = bold;
    UpdateSubItem(row, column);
    return TRUE;
}

// Only the pointer is stored, and nothing here deletes it. The editor must stay alive as long as a
// cell or the active edit refers to it.
BOOL CCtrlList2::SetCellValue(int row, int column, CListCellEditor* editor)
{
    ListCellData* cell = Writable(row, column);
    if (!cell)
        return FALSE;
    cell->editor = editor;
    return TRUE;
}

// The result -1 covers both a position without cells and a cell that shows no checkbox.
int CCtrlList2::GetCheckbox(int row, int column) const
{
    if (!InRange(row, column) || !RowOf(row))
        return -1;
    return GetCell(row, column)->checkState;
}

// Repaints the cell and adjusts the header, but sends no checkbox message; only clicks do that.
BOOL CCtrlList2::SetCheckbox(int row, int column, int state)
{
    ListCellData* cell = Writable(row, column);
    if (!cell)
        return FALSE;
    cell->checkState = state;
    UpdateSubItem(row, column);
    UpdateHeaderCheck(column);
    return TRUE;
}

// Restarts the bar at 0, so call it before SetCellProgress. An empty format makes the drawing fall
// back to a plain percentage.
BOOL CCtrlList2::ShowCellProgress(int row, int column, BOOL busy, BOOL showText, LPCTSTR format)
{
    ListCellData* cell = Writable(row, column);
    if (!cell)
        return FALSE;
    cell->progressBusy = busy;
    cell->showProgress = TRUE;
    cell->progress = 0;
    cell->showProgressText = showText;
    cell->progressFormat = format ? CString(format) : CString();
    UpdateSubItem(row, column);
    return TRUE;
}

void CCtrlList2::SetCellProgress(int row, int column, int percent)
{
    if (ListCellData* cell = Writable(row, column)) {
        cell->progress = percent;
        UpdateSubItem(row, column);
    }
}

void CCtrlList2::HideCellProgress(int row, int column)
{
    if (ListCellData* cell = Writable(row, column)) {
        cell->showProgress = FALSE;
        cell->progress = 0;
        UpdateSubItem(row, column);
    }
}

int CCtrlList2::GetCellProgress(int row, int column) const
{
    const ListCellData* cell = GetCell(row, column);
    return cell ? cell->progress : 0;
}

// Doesn't repaint; the new style shows when the cell is next drawn, for instance by
// SetCellProgress.
void CCtrlList2::SetCellProgressBusy(int row, int column, BOOL busy)
{
    if (ListCellData* cell = Writable(row, column))
        cell->progressBusy = busy;
}

// Gives 0 while there is no header window, which makes InRange reject every cell.
int CCtrlList2::GetColumnCount() const
{
    const CHeaderCtrl* header = GetHeaderCtrl();
    return header && header->m_hWnd ? header->GetItemCount() : 0;
}

// The header item's image index doubles as the check state: 0 or less means no checkbox, 1 not all
// rows checked, 2 all checked. An invalid column gives -1.
int CCtrlList2::GetColumnCheckState(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return -1;
    HDITEM item;
    item.mask = HDI_IMAGE;
    GetHeaderCtrl()->GetItem(column, &item);
    return item.iImage;
}

BOOL CCtrlList2::SetColumnCheckState(int column, int state)
{
    if (column < 0 || column >= GetColumnCount())
        return FALSE;
    HDITEM item;
    item.mask = HDI_IMAGE;
    item.iImage = state;
    return GetHeaderCtrl()->SetItem(column, &item);
}

int CCtrlList2::CountCheckedRows(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return 0;
    int count = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (GetCell(i, column)->checkState == 1)
            ++count;
    }
    return count;
}

// For column 0 the list reports the bounds of the whole row, so the right edge is cut back to
// where column 1 begins. With columns of 100 and 80 pixels, 0-180 becomes 0-100. Without this,
// clicks and painting for the first cell would cover the entire row.
BOOL CCtrlList2::GetSubItemRect(int row, int column, int area, CRect& rect) const
{
    const BOOL result = CListCtrl::GetSubItemRect(row, column, area, &rect);
    if (result && column == 0 && GetColumnCount() >= 2) {
        CRect next;
        if (CListCtrl::GetSubItemRect(row, 1, area, &next))
            rect.right = next.left;
    }
    return result;
}

void CCtrlList2::UpdateSubItem(int row, int column)
{
    CRect rect;
    if (GetSubItemRect(row, column, LVIR_BOUNDS, rect))
        RedrawRect(this, rect);
}

// Leaves a header without a checkbox alone. With 3 rows the header gets 2 when all 3 are checked
// and 1 when only 2 are. Rows without a checkbox count in the total as well.
void CCtrlList2::UpdateHeaderCheck(int column)
{
    const int state = GetColumnCheckState(column);
    if (state <= 0)
        return;
    SetColumnCheckState(column, CountCheckedRows(column) == GetItemCount() ? 2 : 1);
}

void CCtrlList2::EndActiveEdit()
{
    if (CListCellEditor* editor = m_activeEditor) {
        // The member is cleared before the call, so if EndEdit leads back here the editor isn't
        // ended twice.
        m_activeEditor = nullptr;
        editor->EndEdit();
    }
}

// SendMessage waits, so the receiver has finished, and may have changed the list, before the
// caller goes on. Row and column are both -1 when a header click changed a whole column.
void CCtrlList2::NotifyCheck(int row, int column)
{
    CWnd* target = GetParent() ? GetParent() : GetOwner();
    if (target && target->m_hWnd)
        target->SendMessage(g_checkboxClicked, WPARAM(row), LPARAM(column));
}

void CCtrlList2::OnLButtonDown(UINT, CPoint point)
{
    // Set before the default handling, so that an NM_CLICK caused by this press finds it and
    // doesn't toggle the cell a second time.
    m_pressSeen = true;
    ClickCell(point);
    Default();
}

BOOL CCtrlList2::OnClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // The platform's list reports a press on its area as NM_CLICK alone; the
    // cell acts on it unless the press already came as WM_LBUTTONDOWN.
    if (!m_pressSeen) {
        const auto* info = reinterpret_cast<NMITEMACTIVATE*>(header);
        ClickCell(CPoint(info->ptAction.x, info->ptAction.y));
    }
    m_pressSeen = false;
    return FALSE;  // the parent hears of the click as well
}

// Finds the row first and then the column within it. A checkbox takes precedence over an editor in
// the same cell, and a click on neither, or outside all rows, just ends the current edit.
void CCtrlList2::ClickCell(CPoint point)
{
    const int count = GetItemCount();
    int row = -1;
    for (int i = 0; i < count; ++i) {
        CRect bounds;
        if (GetItemRect(i, &bounds, LVIR_BOUNDS) && bounds.PtInRect(point)) {
            row = i;
            break;
        }
    }
    if (row >= 0 && !RowOf(row))
        return;
    int column = -1;
    CRect cellRect;
    for (int c = 0; row >= 0 && c < GetColumnCount(); ++c) {
        if (GetSubItemRect(row, c, LVIR_BOUNDS, cellRect) && cellRect.PtInRect(point)) {
            column = c;
            break;
        }
    }
    const ListCellData* cell = column >= 0 ? GetCell(row, column) : nullptr;
    if (cell && cell->checkState >= 0) {
        ListCellData* writable = Writable(row, column);
        writable->checkState = writable->checkState == 0 ? 1 : 0;
        UpdateSubItem(row, column);
        NotifyCheck(row, column);
        // Counted after the notification, so changes the receiver made to the column are included.
        if (GetColumnCheckState(column) > 0)
            SetColumnCheckState(column, CountCheckedRows(column) == GetItemCount() ? 2 : 1);
    } else if (cell && cell->editor) {
        // One editor object may serve several cells, so it has to finish on the old cell before it
        // begins on the new one.
        EndActiveEdit();
        m_activeEditor = cell->editor;
        m_activeEditor->BeginEdit(row, column, cellRect, GetItemData(row));
        UpdateSubItem(row, column);
    } else {
        EndActiveEdit();
    }
}

// A header at 1 goes to 2 and checks every row that has a checkbox; a header at 2 goes back to 1
// and clears them. Cells at -1 are skipped so that they don't gain a checkbox.
BOOL CCtrlList2::OnColumnClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
    const int state = GetColumnCheckState(column);
    if (state <= 0)
        return FALSE;
    SetColumnCheckState(column, state == 1 ? 2 : 1);
    if (m_header.m_hWnd)
        m_header.UpdateWindow();
    for (int i = 0; i < GetItemCount(); ++i) {
        if (GetCell(i, column)->checkState == -1)
            continue;
        Writable(i, column)->checkState = state == 1 ? 1 : 0;
        UpdateSubItem(i, column);
    }
    NotifyCheck(-1, -1);
    return FALSE;  // the parent hears of the click as well
}

BOOL CCtrlList2::OnDeleteItem(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // A single row removed through the list frees its cells here.
    auto* info = reinterpret_cast<NMLISTVIEW*>(header);
    delete reinterpret_cast<ListRow*>(info->lParam);
    // The slot is cleared only if it still holds the pointer just freed, because the index may
    // already belong to another row.
    if (info->iItem >= 0 && info->iItem < GetItemCount() && CListCtrl::GetItemData(info->iItem) == DWORD_PTR(info->lParam))
        CListCtrl::SetItemData(info->iItem, 0);
    return FALSE;
}

LRESULT CCtrlList2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && lParam) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Dragging a column divider would move the cell away from under an open editor, so the
        // edit ends before the drag starts.
        if (header->code == HDN_BEGINTRACKW)
            EndActiveEdit();
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

// Changes the two colours only if the cell should look selected: any column with full row select,
// otherwise column 0 alone. Without focus, the selection shows in the button face colour if the
// list style keeps it visible; otherwise the cell's own colours remain.
void CCtrlList2::Selection(int row, int column, COLORREF& text, COLORREF& back) const
{
    if (!(GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED))
        return;
    if (!(GetExtendedStyle() & LVS_EX_FULLROWSELECT) && column != 0)
        return;
    if (CWnd::GetFocus() == this) {
        text = m_colorHighlightText;
        back = m_colorHighlight;
    } else if (GetStyle() & LVS_SHOWSELALWAYS) {
        text = m_colorWindowText;
        back = m_colorBtnFace;
    }
}

// Drawing goes through three stages: the list and then each item ask for the next finer
// notification, and the subitem stage paints the cell and skips the default drawing. The flag for
// subitem notices has the same value as the one for item notices, so one answer serves both
// earlier stages.
void CCtrlList2::OnCustomDraw(NMHDR* header, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    const DWORD stage = draw->nmcd.dwDrawStage;
    if (stage == CDDS_PREPAINT || stage == CDDS_ITEMPREPAINT) {
        *result = CDRF_NOTIFYSUBITEMDRAW;
        return;
    }
    if (stage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
        *result = CDRF_DODEFAULT;
        return;
    }
    const int row = int(draw->nmcd.dwItemSpec);
    const int column = draw->iSubItem;
    COLORREF back = m_colorWindow;
    COLORREF text = m_colorWindowText;
    const ListCellData* cell = GetCell(row, column);
    if (cell && RowOf(row)) {
        back = cell->backColor;
        text = cell->textColor;
    }
    draw->clrText = text;
    draw->clrTextBk = back;
    CRect rect;
    GetSubItemRect(row, column, LVIR_BOUNDS, rect);
    CDC* dc = draw->nmcd.hdc;
    static const ListCellData blank;
    const ListCellData& data = cell ? *cell : blank;
    // A progress bar hides the cell's checkbox and text, and it is drawn without selection
    // colours.
    if (data.showProgress) {
        DrawProgressCell(dc, rect, data);
    } else {
        Selection(row, column, text, back);
        if (data.checkState != -1)
            DrawCheckCell(dc, row, column, rect, data, text, back);
        else
            DrawTextCell(dc, row, column, rect, data, text, back);
    }
    *result = CDRF_SKIPDEFAULT;
}

void CCtrlList2::DrawTextCell(CDC* dc, int row, int column, const CRect& rect, const ListCellData& cell,
                              COLORREF text, COLORREF back)
{
    dc->FillSolidRect(&rect, back);
    const CString label = CListCtrl::GetItemText(row, column);
    if (label.IsEmpty())
        return;
    HDITEM item;
    item.mask = HDI_FORMAT;
    if (CHeaderCtrl* header = GetHeaderCtrl())
        header->GetItem(column, &item);
    // The low two bits of the header format hold the justification, so cell text lines up with its
    // column title.
    const int align = item.fmt & 3;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    format |= align == HDF_CENTER ? DT_CENTER : align != 0 ? DT_RIGHT : DT_LEFT;
    CFont bold;
    CFont* old = nullptr;
    if (cell.bold) {
        LOGFONT log;
        if (CFont* current = dc->GetCurrentFont())
            current->GetLogFont(&log);
        log.lfWeight = FW_BOLD;
        bold.CreateFontIndirect(&log);
        old = dc->SelectObject(&bold);
    }
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(text);
    CRect box(rect.left + 4, rect.top, rect.right - 4, rect.bottom);
    dc->DrawText(label, &box, format);
    // The old font goes back before the local bold font is destroyed; a font must not be deleted
    // while selected into a device context.
    if (old)
        dc->SelectObject(old);
}

void CCtrlList2::DrawCheckCell(CDC* dc, int row, int column, const CRect& rect, const ListCellData& cell,
                               COLORREF text, COLORREF back)
{
    dc->FillSolidRect(&rect, back);
    const CString label = CListCtrl::GetItemText(row, column);
    // The box is a square sized by the row height: a cell from 0 to 17 gives a side of 16. It
    // starts 9 pixels in when a label follows, and is centred when there is none.
    const int side = rect.bottom - 1 - rect.top;
    CRect box(rect.left + 9, rect.top, rect.left + 9 + side, rect.bottom - 1);
    if (label.IsEmpty()) {
        box.left = rect.left + rect.Width() / 2 - side / 2 - 1;
        box.right = box.left + side;
    }
    dc->FillSolidRect(&box, m_colorWindow);
    box.left += 1;
    CBrush black(RGB(0, 0, 0));
    dc->FrameRect(&box, &black);
    if (cell.checkState == 1) {
        CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
        CPen* old = dc->SelectObject(&pen);
        const int L = box.left;
        const int T = box.top;
        // Seven vertical strokes, each 3 pixels high because LineTo leaves out its end point, form
        // the tick from right to left. It descends to offset 7 at column 5 and rises again over
        // columns 4 and 3. The offsets are fixed and don't scale with the row.
        const int strokes[7][2] = {{9, 3}, {8, 4}, {7, 5}, {6, 6}, {5, 7}, {4, 6}, {3, 5}};
        for (const auto& s : strokes) {
            dc->MoveTo(L + s[0], T + s[1]);
            dc->LineTo(L + s[0], T + s[1] + 3);
        }
        dc->SelectObject(old);
    }
    if (!label.IsEmpty()) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(text);
        dc->SetBkColor(back);
        CRect box2(box.right + 4, rect.top, rect.right, rect.bottom);
        dc->DrawText(label, &box2, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
}

void CCtrlList2::DrawProgressCell(CDC* dc, const CRect& cellRect, const ListCellData& cell)
{
    const int l = cellRect.left + 1;
    const int t = cellRect.top;
    const int r = cellRect.right - 2;
    const int b = cellRect.bottom - 1;
    CPen pen(PS_SOLID, 1, m_colorBtnShadow);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(l, b);
    dc->LineTo(r + 1, b);
    dc->MoveTo(l, t);
    dc->LineTo(r, t);
    dc->MoveTo(l, t);
    dc->LineTo(l, b);
    dc->MoveTo(r, t);
    dc->LineTo(r, b);
    dc->SelectObject(old);
    const CRect inside(l + 1, t + 1, r, b);
    dc->FillSolidRect(&inside, RGB(0xE0, 0xE0, 0xE0));
    if (cell.progress <= 0)
        return;
    // Maps the percentage onto the inside of the frame. A cell from 0 to 104 has l = 1 and r =
    // 102, an inner width of 100, so 50 percent gives x = 52.
    const int x = (l + 1) + (r - (l + 1)) * cell.progress / 100;
    if (cell.progressBusy) {
        const int h = (b - t) / 2;
        // A busy bar shows a block centred on x instead of a fill, cut off at the frame. With t =
        // 0, b = 20 and x = 52 it spans 42 to 62.
        const CRect block(std::max(x - h, l + 1), t + 1, std::min(x + h, r - 1), b);
        dc->FillSolidRect(&block, m_colorHighlight);
        return;
    }
    const CRect filled(l + 1, t + 1, x, b);
    dc->FillSolidRect(&filled, m_colorHighlight);
    if (!cell.showProgressText)
        return;
    CString text;
    text.Format(cell.progressFormat.IsEmpty() ? CString(u"%d%%") : cell.progressFormat, cell.progress);
    CRect box(l + 1, t + 2, r - 1, b - 1);
    dc->SetBkMode(TRANSPARENT);
    const struct {
        CRect clip;
        COLORREF color;
    } parts[] = {{CRect(l + 1, t + 1, x, b), cell.backColor}, {CRect(x + 1, t + 1, r, b), cell.textColor}};
    for (const auto& part : parts) {
        if (part.clip.IsRectEmpty())
            continue;
        dc->SaveDC();
        dc->IntersectClipRect(&part.clip);
        dc->SetTextColor(part.color);
        CRect r2 = box;
        dc->DrawText(text, &r2, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        dc->RestoreDC(-1);
    }
}
