/*
 * Fills a report list with the contents of one folder, or with the desktop's roots, and sorts it
 * by name, size or type. FillFolder builds an absolute identifier list per entry, filters it and
 * stores it as the row's item data; sorting, file names and sizes are then derived from that data
 * and not from the cell text. The rows own these lists, so they must be freed before the rows go
 * away. Icons come from two process-wide image lists that grow as the shell hands out new icon
 * indices.
 */
#include "ui/controls/CCtrlShellList.h"

#include "platform/lang/CLangModule.h"
#include "platform/win/WinResources.h"
#include "platform/win/WinUser.h"

#include <QFileInfo>
#include <QImage>
#include <QString>

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

// With this style the control leaves its image lists alone when it is destroyed, which matters
// because they are shared across the process.
constexpr DWORD kShareImageLists = 0x0040;  // LVS_SHAREIMAGELISTS
constexpr DWORD kInfoTip = 0x0400;          // LVS_EX_INFOTIP

struct SharedIcons {
    std::mutex lock;
    CImageList small;
    CImageList large;
    // Number of shell icons already copied. Both lists are filled in step from 0, so a shell icon
    // index is also the index in either list.
    int synced = 0;
};

SharedIcons& Icons()
{
    static SharedIcons* icons = [] {
        auto* made = new SharedIcons;  // lives until exit, shared by every list and tree
        made->small.Create(16, 16, ILC_COLOR32, 16, 16);
        made->large.Create(32, 32, ILC_COLOR32, 16, 16);
        return made;
    }();
    std::lock_guard guard(icons->lock);
    // Adds just the icons handed out since the last call: with 2 copied and 5 known, it adds 2, 3
    // and 4.
    for (const int count = ShellIconCount(); icons->synced < count; ++icons->synced) {
        icons->small.Add(ShellIcon(icons->synced, false));
        icons->large.Add(ShellIcon(icons->synced, true));
    }
    return *icons;
}

std::string PathOf(LPCITEMIDLIST list)
{
    return PathFromIDList(list);
}

// The suffix is the part after the last dot, without the dot, so entries must be written as "png;
// jpg". Case and spaces around an entry are ignored, and a file without a suffix fails any
// non-empty filter.
bool HasExtension(const std::string& path, const CString& filter)
{
    if (filter.IsEmpty())
        return true;
    const QString suffix = QFileInfo(QString::fromStdString(path)).suffix();
    if (suffix.isEmpty())
        return false;
    const QStringList wanted = QString::fromStdU16String(std::u16string(filter.GetString())).split(QLatin1Char(';'));
    for (const QString& ext : wanted)
        if (ext.trimmed().compare(suffix, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int CompareName(LPARAM a, LPARAM b, LPARAM ascending)
{
    const int r = CompareIDs(reinterpret_cast<LPCITEMIDLIST>(a), reinterpret_cast<LPCITEMIDLIST>(b));
    return ascending ? r : -r;
}

// A file that cannot be read sorts as size 0.
ULONGLONG SizeOf(LPARAM list)
{
    ULONGLONG size = 0;
    return GetPidlFileSize(reinterpret_cast<LPCITEMIDLIST>(list), size) ? size : 0;
}

int CompareSize(LPARAM a, LPARAM b, LPARAM ascending)
{
    const ULONGLONG sa = SizeOf(a);
    const ULONGLONG sb = SizeOf(b);
    // Compared rather than subtracted, since a 64-bit difference may not fit the int result.
    const int r = sa < sb ? -1 : sa > sb ? 1 : 0;
    return ascending ? r : -r;
}

int CompareType(LPARAM a, LPARAM b, LPARAM ascending)
{
    const std::string pa = PathOf(reinterpret_cast<LPCITEMIDLIST>(a));
    const std::string pb = PathOf(reinterpret_cast<LPCITEMIDLIST>(b));
    const auto isFolder = [](const std::string& p) {
        const ULONG at = ShellAttributesOf(p, false, false);
        return (at & SFGAO_FOLDER) && (at & SFGAO_FILESYSTEM);
    };
    const bool fa = isFolder(pa);
    const bool fb = isFolder(pb);
    // A folder against a non-folder is decided here: folders come first when ascending and last
    // when descending. Type names matter only between two of the same kind.
    if (fa != fb)
        return (fa ? -1 : 1) * (ascending ? 1 : -1);
    const int r = ShellTypeName(pa).Compare(ShellTypeName(pb).GetString());
    const int sign = r < 0 ? -1 : r > 0 ? 1 : 0;
    return ascending ? sign : -sign;
}

}  // namespace

// CShellFolderHelper.

CShellFolderHelper::CShellFolderHelper()
{
    Icons();
}

LPITEMIDLIST CShellFolderHelper::ConcatPidls(LPCITEMIDLIST first, LPCITEMIDLIST second)
{
    // The :: is needed, as the plain name would call this member again.
    return ::ConcatPidls(first, second);
}

LPCITEMIDLIST CShellFolderHelper::LastItemId(LPCITEMIDLIST list)
{
    return ::LastItemId(list);
}

CImageList* CShellFolderHelper::SmallIcons()
{
    return &Icons().small;
}

CImageList* CShellFolderHelper::LargeIcons()
{
    return &Icons().large;
}

BOOL GetPidlFileSize(LPCITEMIDLIST list, ULONGLONG& size)
{
    const std::string path = PathFromIDList(list);
    struct stat info {};
    // On failure size is left untouched, so callers must test the result.
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return FALSE;
    // A folder has no size of its own.
    size = S_ISDIR(info.st_mode) ? 0 : ULONGLONG(info.st_size);
    return TRUE;
}

// CCtrlShellList.

BEGIN_MESSAGE_MAP(CCtrlShellList, CCtrlReportList)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_NOTIFY_REFLECT_EX(LVN_COLUMNCLICK, OnColumnClick)
END_MESSAGE_MAP()

CCtrlShellList::CCtrlShellList()
{
    m_providesFileNames = 1;
}

CCtrlShellList::~CCtrlShellList()
{
    // Covers a list deleted while its window still exists; once this destructor has finished, the
    // handlers of this class can no longer free the rows.
    if (m_hWnd)
        FreeRowLists();
}

// Sizes round up to the next whole unit: 1 byte gives 1 KB, 1048576 gives 1 MB and 1048577 gives 2
// MB.
CString CCtrlShellList::SizeText(ULONGLONG size)
{
    CString text;
    if (size < 1048576ULL)
        text.Format(u"%d KB", int((size + 1023) / 1024));
    else if (size < 1073741824ULL)
        text.Format(u"%d MB", int((size + 1048575) / 1048576));
    else
        text.Format(u"%d GB", int((size + 1073741823) / 1073741824));
    return text;
}

int CCtrlShellList::OnCreate(LPCREATESTRUCT cs)
{
    if (CCtrlReportList::OnCreate(cs) == -1)
        return -1;
    ModifyStyle(0, LVS_REPORT | LVS_SHOWSELALWAYS | kShareImageLists);
    SetExtendedStyle(LVS_EX_FULLROWSELECT | kInfoTip);
    SetImageList(CShellFolderHelper::SmallIcons(), LVSIL_SMALL);
    InsertColumn(0, u"", LVCFMT_LEFT, 100);
    DeleteColumn(0);
    // The flat header takes over the header window before the two lasting columns go in.
    if (CHeaderCtrl* header = GetHeaderCtrl(); header && header->m_hWnd)
        m_header.SubclassWindow(header->m_hWnd);
    InsertColumn(0, CLangModule::Get().LoadString(172), LVCFMT_LEFT, 125);
    InsertColumn(1, u"Size", LVCFMT_RIGHT, 75);
    return 0;
}

void CCtrlShellList::SizeColumns(int)
{
    // Sizes whole; the names take the rest.
    FitColumnsToContent(*this, 0);
}

void CCtrlShellList::OnSize(UINT, int cx, int)
{
    Default();
    SizeColumns(cx);
}

void CCtrlShellList::FreeRowLists()
{
    for (int row = 0; row < GetItemCount(); ++row) {
        ILFree(reinterpret_cast<LPITEMIDLIST>(GetItemData(row)));
        // Cleared so that a second pass, for example ClearItems followed by OnDestroy, cannot free
        // the same list twice.
        SetItemData(row, 0);
    }
}

void CCtrlShellList::OnDestroy()
{
    FreeRowLists();
    Default();
}

void CCtrlShellList::ClearItems()
{
    // Must come first, because deleting the rows loses the only pointers to their lists.
    FreeRowLists();
    DeleteAllItems();
}

int CCtrlShellList::FillFolder(LPCITEMIDLIST folder, const CString& filter)
{
    ClearItems();
    // No column is marked as sorted while rows arrive unsorted; the name column is marked again
    // before the sort below.
    m_header.SetSortColumn(-1, TRUE);
    CWaitCursor wait;
    std::vector<LPITEMIDLIST> children;  // relative lists
    const std::string folderPath = PathFromIDList(folder);
    if (folderPath.empty()) {
        for (const ShellRoot& root : DesktopChildren())
            children.push_back(ILFromItems({root.path}));
        // The roots' lists are already absolute, so they are joined to nothing. The null also
        // selects the display name lookup further down.
        folder = nullptr;
    } else {
        std::error_code error;
        // The error_code forms do not throw: a folder that cannot be read, or fails midway, leaves
        // the rows found so far.
        for (std::filesystem::directory_iterator it(folderPath, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (!IsHiddenName(name))
                children.push_back(ILFromItems({name}));
        }
    }
    const bool removable = !folderPath.empty() && GetDriveType(folderPath) == DRIVE_REMOVABLE;
    for (LPITEMIDLIST child : children) {
        LPITEMIDLIST full = ConcatPidls(folder, child);
        ILFree(child);
        if (!full)
            continue;
        const std::string path = PathFromIDList(full);
        ULONG attributes = path.empty() ? 0 : ShellAttributesOf(path, false, false);
        if (removable)
            attributes |= SFGAO_REMOVABLE;
        // The filter rejects plain files only; folders, links and entries outside the file system
        // stay whatever their extension.
        const bool keep = filter.IsEmpty() || !(attributes & SFGAO_FILESYSTEM) || (attributes & SFGAO_FOLDER) ||
                          (attributes & SFGAO_LINK) || HasExtension(path, filter);
        if (!keep) {
            ILFree(full);
            continue;
        }
        std::string display;
        if (folder) {
            display = ILItems(::LastItemId(full)).front();
        } else {
            // A root's list holds its path, so its readable name has to be looked up.
            for (const ShellRoot& root : DesktopChildren())
                if (root.path == path)
                    display = root.name;
        }
        const int icon = ShellIconIndex(path);
        const std::u16string text = QString::fromStdString(display).toStdU16String();
        const int row = InsertItem(0, text.c_str(), icon);
        // From here the row owns the list, and FreeRowLists releases it.
        SetItemData(row, reinterpret_cast<DWORD_PTR>(full));
        ULONGLONG size = 0;
        if ((attributes & SFGAO_FILESYSTEM) && !(attributes & (SFGAO_FILESYSANCESTOR | SFGAO_LINK)) &&
            GetPidlFileSize(full, size))
            SetItemText(row, 1, SizeText(size));
    }
    CShellFolderHelper::SmallIcons();  // the icons of new types join the shared list
    m_header.SetSortColumn(0, TRUE);
    SortItems(&CompareName, TRUE);
    RECT client;
    GetClientRect(&client);
    if (client.right > client.left)
        SizeColumns(client.right - client.left);
    return 1;
}

BOOL CCtrlShellList::GetItemFileName(int row, LPTSTR buffer, int size)
{
    const auto* list = reinterpret_cast<LPCITEMIDLIST>(GetItemData(row));
    if (!list || !buffer || size < 260)
        return FALSE;
    // Converted first, because the buffer is measured in UTF-16 units and not in the bytes of the
    // stored path.
    const std::u16string path = QString::fromStdString(PathFromIDList(list)).toStdU16String();
    // A path that does not fit with its terminator is refused, never cut.
    if (path.empty() || path.size() + 1 > std::size_t(size))
        return FALSE;
    std::copy(path.begin(), path.end(), buffer);
    buffer[path.size()] = 0;
    return TRUE;
}

int CCtrlShellList::GetFirstSelectedListItem() const
{
    return GetNextItem(-1, LVNI_SELECTED);
}

// Leaves the header's sort mark alone; callers set it themselves.
void CCtrlShellList::SortByColumn(int column, BOOL ascending)
{
    switch (column) {
    case 0:
        SortItems(&CompareName, ascending);
        break;
    case 1:
        SortItems(&CompareSize, ascending);
        break;
    case 2:
        SortItems(&CompareType, ascending);
        break;
    default:
        break;
    }
}

BOOL CCtrlShellList::OnColumnClick(NMHDR* notify, LRESULT* result)
{
    const int column = reinterpret_cast<NMLISTVIEW*>(notify)->iSubItem;
    BOOL currentAscending = TRUE;
    const int current = m_header.GetSortColumn(&currentAscending);
    // Another column starts ascending and the current one flips, so the first click on the name
    // column after a fill sorts it descending.
    const BOOL ascending = column != current || !currentAscending;
    SortByColumn(column, ascending);
    m_header.SetSortColumn(column, ascending);
    *result = 0;
    // TRUE ends the handling here, so the parent does not get the reflected notification.
    return TRUE;
}
