/*
 * Supplies what plain report lists share: fitted columns, edit commands, drag data taken from the
 * selected rows and a text for the empty list. The GetDrag functions answer the drag source base
 * by walking the selection, and the flags and virtual functions decide which kinds of data a list
 * offers. DeleteSelectedItems and OnPasteFiles do nothing here, so moving, cutting and pasting
 * change the rows only in lists that override them. The bits of m_allowedEdits are tested both
 * when a command runs and when its menu entry is updated.
 */
#include "ui/controls/CCtrlReportList.h"

#include "platform/gdi/GdiObject.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinHost.h"
#include "ui/controls/CCtrlListFlatHeader.h"

#include <QHeaderView>
#include <QMimeData>

#include <chrono>
#include <thread>
#include <vector>

// The custom draw entry is the _EX form, so the handler's return value decides whether the parent
// sees the notification too: FALSE passes it on, TRUE ends it here.
BEGIN_MESSAGE_MAP(CCtrlReportList, CListCtrl)
ON_NOTIFY_REFLECT(LVN_BEGINDRAG, OnBeginDrag)
ON_NOTIFY_REFLECT_EX(NM_CUSTOMDRAW, OnCustomDraw)
ON_COMMAND(0xE122, OnEditCopy)
ON_COMMAND(0xE123, OnEditCut)
ON_COMMAND(0xE125, OnEditPaste)
ON_COMMAND(0xE12A, OnEditSelectAll)
ON_UPDATE_COMMAND_UI(0xE122, OnUpdateEditCopy)
ON_UPDATE_COMMAND_UI(0xE123, OnUpdateEditCopy)
ON_UPDATE_COMMAND_UI(0xE125, OnUpdateEditPaste)
ON_UPDATE_COMMAND_UI(0xE12A, OnUpdateEditSelectAll)
END_MESSAGE_MAP()

namespace {

// The width the header's item needs to show its caption and image whole, as
// the header paints it: our flat header measures itself in its painting
// font, the toolkit's header in its own (bold, as a highlighted section
// paints) with its style's margins. A window context's font was not the
// painting one, and the captions came out cut.
int HeaderTextWidth(CListCtrl& list, int column)
{
    CHeaderCtrl* header = list.GetHeaderCtrl();
    if (!header || !header->m_hWnd || column < 0 || column >= header->GetItemCount())
        return 0;
    // The flat header is asked first, through its own measure; any other header is measured
    // through the Qt widget behind it, and a negative hint counts as 0.
    if (auto* flat = dynamic_cast<CCtrlListFlatHeader*>(header))
        return flat->ItemExtent(column);
    WinHost* host = WinHost::FromWnd(header);
    auto* view = host ? qobject_cast<QHeaderView*>(host->Widget()) : nullptr;
    return view ? std::max(view->sectionSizeHint(column), 0) : 0;
}

}  // namespace

// Works in two passes: the first finds every column's width, the second applies them. The
// stretched column needs the sum of all the others, which is known only after the first pass.
void FitColumnsToContent(CListCtrl& list, int stretch)
{
    CHeaderCtrl* header = list.GetHeaderCtrl();
    if (!list.m_hWnd || !header || !header->m_hWnd)
        return;
    const int count = header->GetItemCount();
    std::vector<int> widths(std::size_t(std::max(count, 0)), 0);
    int others = 0;
    for (int column = 0; column < count; ++column) {
        int width = 0;
        if (list.GetItemCount() > 0) {
            // Autosizing is used as a measurement: the width is set, then read back. Without rows
            // there is no content to measure and the header alone decides.
            list.SetColumnWidth(column, LVSCW_AUTOSIZE);
            width = list.GetColumnWidth(column);
        }
        widths[std::size_t(column)] = std::max(width, HeaderTextWidth(list, column));
        if (column != stretch)
            others += widths[std::size_t(column)];
    }
    CRect client;
    list.GetClientRect(&client);
    // With a client width of 500, needs of 120, 80 and 60 and stretch 0, the others take 140 and
    // column 0 gets max(120, 360) = 360. If the others leave less than its own need, it keeps that
    // need. An index outside the columns, such as -1, stretches none.
    if (stretch >= 0 && stretch < count)
        widths[std::size_t(stretch)] = std::max(widths[std::size_t(stretch)], client.Width() - others);
    for (int column = 0; column < count; ++column)
        list.SetColumnWidth(column, widths[std::size_t(column)]);
}

CCtrlReportList::CCtrlReportList() = default;

void CCtrlReportList::SelectItem(int row) { SetItemState(row, LVIS_SELECTED, LVIS_SELECTED); }

int CCtrlReportList::AppendItem(LPCTSTR text)
{
    // Only the text is announced in the mask, so the item's remaining fields need no values. The
    // cast is needed because pszText is not const; a null text becomes an empty one.
    LVITEM item;
    item.mask = LVIF_TEXT;
    item.iItem = GetItemCount();
    item.pszText = const_cast<LPTSTR>(text ? text : u"");
    return InsertItem(&item);
}

void CCtrlReportList::AutoSizeColumns()
{
    SetRedraw(FALSE);
    CHeaderCtrl* header = GetHeaderCtrl();
    const int count = header && header->m_hWnd ? header->GetItemCount() : 1;
    for (int column = count - 1; column >= 0; --column) {
        SetColumnWidth(column, LVSCW_AUTOSIZE);
        SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
    }
    SetRedraw(TRUE);
    // Nothing was painted while redraw was off, so the whole list is repainted once with the final
    // widths.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CCtrlReportList::OnBeginDrag(NMHDR*, LRESULT* result)
{
    // Rows go only when the drop reports a move; after a copy or a cancelled drag they stay.
    if (DoDragDrop(m_dragEffects) == DROPEFFECT_MOVE)
        DeleteSelectedItems();
    *result = 0;
}

void CCtrlReportList::OnEditCopy()
{
    if (!(m_allowedEdits & EDIT_COPY))
        return;
    COleDataSource* source = CreateDataSource();
    if (!source)
        return;
    source->SetClipboard();
    delete source;
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // The data has already been handed over; the pause just keeps the wait cursor visible, and it
    // blocks the calling thread for those 100 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SetCursor(old);
}

void CCtrlReportList::OnEditPaste()
{
    if (!(m_allowedEdits & EDIT_PASTE))
        return;
    COleDataObject data;
    // Only file lists are accepted. The format is asked for only once attaching to the clipboard
    // has succeeded.
    if (!data.AttachClipboard() || !data.IsDataAvailable(CF_HDROP))
        return;
    CStringList files;
    GetDropFiles(&data, files);
    if (!files.IsEmpty())
        OnPasteFiles(files);
}

void CCtrlReportList::OnEditCut()
{
    if (!(m_allowedEdits & EDIT_CUT))
        return;
    OnEditCopy();
    DeleteSelectedItems();
}

void CCtrlReportList::OnEditSelectAll()
{
    if (!(m_allowedEdits & EDIT_SELECT_ALL))
        return;
    for (int i = 0; i < GetItemCount(); ++i)
        SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
}

void CCtrlReportList::OnUpdateEditCopy(CCmdUI* ui)
{
    // Searching from -1 finds the first selected row, so the entry is enabled only while something
    // is selected.
    ui->Enable((m_allowedEdits & EDIT_COPY) && GetNextItem(-1, LVNI_SELECTED) >= 0);
}

void CCtrlReportList::OnUpdateEditPaste(CCmdUI* ui)
{
    BOOL enable = FALSE;
    if (m_allowedEdits & EDIT_PASTE) {
        // The clipboard is attached only for lists that allow pasting, since the answer is FALSE
        // for the others anyway.
        COleDataObject data;
        enable = data.AttachClipboard() && data.IsDataAvailable(CF_HDROP);
    }
    ui->Enable(enable);
}

void CCtrlReportList::OnUpdateEditSelectAll(CCmdUI* ui) { ui->Enable((m_allowedEdits & EDIT_SELECT_ALL) != 0); }

void CCtrlReportList::OnPasteFiles(CStringList&) {}

void CCtrlReportList::DeleteSelectedItems() {}

// Answers the flag but writes no name; a derived list that offers files overrides this to fill the
// buffer.
BOOL CCtrlReportList::GetItemFileName(int, LPTSTR, int) { return m_providesFileNames; }

BOOL CCtrlReportList::ProvidesObjects() { return m_providesObjects; }

BOOL CCtrlReportList::ProvidesPointers() { return m_providesPointers; }

// A list that offers objects must keep a CObject pointer or 0 as every row's item data, because
// the value is cast and called without another check. The pointers are collected as they are, with
// no copy of the objects; those that cannot be serialized are left out.
BOOL CCtrlReportList::GetDragObjects(CObList& objects)
{
    if (!ProvidesObjects())
        return FALSE;
    objects.RemoveAll();
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED)) {
        auto* object = reinterpret_cast<CObject*>(GetItemData(row));
        if (object && object->IsSerializable())
            objects.AddTail(object);
    }
    return !objects.IsEmpty();
}

void CCtrlReportList::OnDragObjectsCopied(CObList&) {}

BOOL CCtrlReportList::GetDragFiles(CStringList& files)
{
    files.RemoveAll();
    // One more character than offered: a name that fills the whole buffer
    // has no end inside it and would name another file.
    std::vector<TCHAR> buffer(std::size_t(kFileNameChars) + 1);
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED)) {
        // Cleared for every row so that nothing of the previous name remains behind a shorter one
        // or trips the length check below.
        std::fill(buffer.begin(), buffer.end(), TCHAR(0));
        if (!GetItemFileName(row, buffer.data(), kFileNameChars))
            continue;
        // A character in the last offered place means all 4096 were used and the name may be cut,
        // so the row is skipped. Names of up to 4095 characters pass.
        if (buffer[std::size_t(kFileNameChars) - 1] != 0)
            continue;
        files.AddTail(CString(buffer.data()));
    }
    return !files.IsEmpty();
}

BOOL CCtrlReportList::GetDragPointers(CPtrArray& pointers)
{
    if (!ProvidesPointers())
        return FALSE;
    pointers.RemoveAll();
    // Each search starts after the row just found, which gives list order and ends at -1. Unlike
    // GetDragObjects, this takes the item data unchecked, zero included.
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
        pointers.Add(reinterpret_cast<void*>(GetItemData(row)));
    return !pointers.IsEmpty();
}

BOOL CCtrlReportList::OnCustomDraw(NMHDR* notify, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(notify);
    *result = CDRF_DODEFAULT;
    // Rows, an empty text or any other drawing stage leave the list to its default drawing.
    if (draw->nmcd.dwDrawStage != CDDS_PREPAINT || GetItemCount() > 0 || m_emptyText.IsEmpty())
        return FALSE;
    // The empty list shows only its text, centred in the client area.
    CDC* dc = draw->nmcd.hdc;
    CGdiObject* oldFont = dc->SelectStockObject(ANSI_VAR_FONT);
    dc->SetBkColor(GetSysColor(COLOR_WINDOW));
    dc->SetBkMode(OPAQUE);
    dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    CRect client;
    GetClientRect(&client);
    // DT_VCENTER takes effect only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand
    // in the text visible.
    dc->DrawText(m_emptyText, &client, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    if (oldFont)
        dc->SelectObject(oldFont->m_hObject);
    return TRUE;
}
