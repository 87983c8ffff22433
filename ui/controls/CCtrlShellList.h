#pragma once
// The file list of the asset explorer: one folder of the shell namespace
// with icon, name and size, optionally filtered by extension, sorted by
// column. Every row's item data is its absolute item identifier list, owned
// by the row. CShellFolderHelper gives the shared icon lists and the list
// operations both the list and the folder trees use.

#include "platform/shell/ShellNamespace.h"
#include "ui/controls/CCtrlListFlatHeader.h"
#include "ui/controls/CCtrlReportList.h"

class CImageList;

class CShellFolderHelper {
public:
    CShellFolderHelper();
    virtual ~CShellFolderHelper() = default;

    static LPITEMIDLIST ConcatPidls(LPCITEMIDLIST first, LPCITEMIDLIST second);
    static LPCITEMIDLIST LastItemId(LPCITEMIDLIST list);
    /// The process-wide icon lists (16 and 32 pixels), brought up to date
    /// with the icons handed out so far.
    static CImageList* SmallIcons();
    static CImageList* LargeIcons();
};

/// 0 when the list has no path or the file cannot be read, else 1 with size.
BOOL GetPidlFileSize(LPCITEMIDLIST list, ULONGLONG& size);

class CCtrlShellList : public CCtrlReportList {
public:
    CCtrlShellList();
    ~CCtrlShellList() override;

    /// Lists the folder (null or empty: the desktop); filter is a
    /// ';'-separated extension list (empty keeps everything). Returns 1.
    int FillFolder(LPCITEMIDLIST folder, const CString& filter);
    /// The row's path into buffer; 0 without a list, with a buffer under 260
    /// characters, or when the path does not fit with its terminator.
    BOOL GetItemFileName(int row, LPTSTR buffer, int size) override;
    int GetFirstSelectedListItem() const;
    void ClearItems();
    /// Sorts by column 0 (name), 1 (size) or 2 (type).
    void SortByColumn(int column, BOOL ascending);
    CCtrlListFlatHeader& GetFlatHeader() { return m_header; }

    static CString SizeText(ULONGLONG size);

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    BOOL OnColumnClick(NMHDR* notify, LRESULT* result);
    void SizeColumns(int cx);
    void FreeRowLists();

    CShellFolderHelper m_helper;
    CCtrlListFlatHeader m_header;

    DECLARE_MESSAGE_MAP()
};
