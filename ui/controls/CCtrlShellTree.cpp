/*
 * Fills tree items when they are opened and keeps a busy display alive meanwhile. Expanding runs
 * BeginExpand, which adds a placeholder, then EndExpand, which freezes a picture of the window,
 * calls PopulateChildren and restores drawing. During the fill a worker thread calls OnBusyTick
 * whenever the timer or the fill signals it; the two event flags are shared under m_lock, and
 * StopBusy must join the thread before the expansion ends. CCtrlShellTree supplies the children
 * from the shell namespace, and each of its real items owns its absolute identifier list.
 */
#include "ui/controls/CCtrlShellTree.h"

#include "platform/msg/MMTimer.h"
#include "platform/shell/ShellNamespace.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinResources.h"

#include <QImage>

#include <QString>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// CCtrlFolderTree.

BEGIN_MESSAGE_MAP(CCtrlFolderTree, CTreeCtrl)
    ON_NOTIFY_REFLECT_EX(TVN_ITEMEXPANDINGW, OnItemExpanding)
    ON_NOTIFY_REFLECT_EX(TVN_ITEMEXPANDEDW, OnItemExpanded)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CCtrlFolderTree::CCtrlFolderTree() = default;

CCtrlFolderTree::~CCtrlFolderTree()
{
    // Destroying a std::thread that is still joinable ends the program, so a running worker is
    // stopped first.
    if (m_thread.joinable())
        StopBusy();
}

// Start and end run on the thread that expands the item, before the worker is created and after it
// is joined. OnBusyTick runs on the worker itself, so an override must expect the tree to be
// changing meanwhile.
void CCtrlFolderTree::OnBusyStart(HTREEITEM) {}
void CCtrlFolderTree::OnBusyTick(int, int, int) {}
void CCtrlFolderTree::OnBusyEnd() {}

// An override returning TRUE makes an item drop its children when it closes and read them again
// when it opens.
BOOL CCtrlFolderTree::RefreshOnExpand(HTREEITEM)
{
    return FALSE;
}

BOOL CCtrlFolderTree::OnItemExpanding(NMHDR* notify, LRESULT* result)
{
    const auto* tree = reinterpret_cast<const NMTREEVIEW*>(notify);
    // The low two bits hold the action, where TVE_COLLAPSE is 1 and TVE_EXPAND is 2; the mask
    // removes modifier flags.
    if ((tree->action & 0x3) == TVE_EXPAND)
        BeginExpand(tree->itemNew.hItem);
    *result = 0;
    return TRUE;
}

BOOL CCtrlFolderTree::OnItemExpanded(NMHDR* notify, LRESULT* result)
{
    const auto* tree = reinterpret_cast<const NMTREEVIEW*>(notify);
    if ((tree->action & 0x3) == TVE_EXPAND)
        EndExpand(tree->itemNew.hItem);
    else if (RefreshOnExpand(tree->itemNew.hItem))
        DeleteChildren(tree->itemNew.hItem);
    *result = 0;
    return TRUE;
}

void CCtrlFolderTree::BeginExpand(HTREEITEM item)
{
    if (GetChildItem(item)) {
        if (!RefreshOnExpand(item)) {
            // Tells EndExpand that the existing children stay and there is nothing to do.
            m_expanding = nullptr;
            return;
        }
        DeleteChildren(item);
    }
    m_expanding = item;
    // Pending painting is finished while drawing is still on, so the window is up to date before
    // it freezes.
    UpdateWindow();
    SetRedraw(FALSE);
    // Gives the item a child to show while the real ones are read.
    m_placeholder = InsertItem(m_placeholderText, item);
    m_done = 1;
    m_inserted = 0;
}

void CCtrlFolderTree::EndExpand(HTREEITEM item)
{
    if (!m_expanding)
        return;
    if (m_showBusyIcon) {
        // Drawing is turned on briefly so that the placeholder is really on screen; the icon is
        // then drawn beside it, and the snapshot below captures both.
        SetRedraw(TRUE);
        if (m_placeholder)
            EnsureVisible(m_placeholder);
        UpdateWindow();
    }
    StartBusy();
    if (m_showBusyIcon)
        DrawBusyIcon();
    SetRedraw(FALSE);
    // Must come before the placeholder is deleted, since the picture stands in for the window
    // during the fill.
    TakeSnapshot();
    if (m_placeholder)
        DeleteItem(m_placeholder);
    m_placeholder = nullptr;
    const BOOL update = PopulateChildren(item);
    // Joins the worker, so no tick can run during the clean-up below.
    StopBusy();
    if (item && item != TVI_ROOT) {
        const bool hasChild = GetChildItem(item) != nullptr;
        // TRUE means the result is final, and the expand button follows it. FALSE keeps the button
        // as it was; if nothing was added, the item is just marked closed so that it can be opened
        // again.
        if (update) {
            TVITEM children;
            children.mask = TVIF_CHILDREN;
            children.hItem = item;
            children.cChildren = hasChild ? 1 : 0;
            SetItem(&children);
        } else if (!hasChild) {
            SetItemState(item, 0, TVIS_EXPANDED);
        }
    }
    m_snapshot.DeleteObject();
    m_snapshotActive = 0;
    m_expanding = nullptr;
    SetRedraw(TRUE);
}

// The flag is set under the lock so that a worker about to wait cannot miss it. Several signals
// before the worker wakes merge into one tick.
void CCtrlFolderTree::SignalProgress()
{
    {
        std::lock_guard guard(m_lock);
        m_progressEvent = true;
    }
    m_wake.notify_all();
}

// Called by the multimedia timer outside the worker, so it just sets a flag and leaves the tick to
// Worker.
void CCtrlFolderTree::TimerProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* tree = reinterpret_cast<CCtrlFolderTree*>(user);
    {
        std::lock_guard guard(tree->m_lock);
        tree->m_timerEvent = true;
    }
    tree->m_wake.notify_all();
}

void CCtrlFolderTree::Worker()
{
    if (m_stop)
        return;
    do {
        int timerFired = 0;
        {
            std::unique_lock guard(m_lock);
            // The predicate covers signals sent before the wait began and wake-ups without a
            // cause.
            m_wake.wait(guard, [this] { return m_timerEvent || m_progressEvent || m_stop; });
            if (m_stop)
                return;
            // The timer event answers first, as a wait on both does.
            if (m_timerEvent) {
                m_timerEvent = false;
                timerFired = 1;
            } else {
                m_progressEvent = false;
            }
        }
        // Called with the lock released, so a slow tick does not block SignalProgress in the fill.
        OnBusyTick(timerFired, m_done, m_inserted);
    } while (!m_stop);
}

void CCtrlFolderTree::StartBusy()
{
    OnBusyStart(m_placeholder);
    // Reset before the thread starts, or Worker would return at once.
    m_stop = 0;
    {
        std::lock_guard guard(m_lock);
        m_timerEvent = true;  // both start signalled: two ticks at once
        m_progressEvent = true;
    }
    m_thread = std::thread([this] { Worker(); });
    m_timerStarted = false;
    if (m_timerPeriod > 0) {
        // A period of 0 starts no timer, and ticks then come from progress signals alone. A result
        // of 0 means the timer could not be started.
        m_timerId = timeSetEvent(m_timerPeriod, 5, &TimerProc, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
        m_timerStarted = m_timerId != 0;
    }
}

void CCtrlFolderTree::StopBusy()
{
    // The order matters: the timer is stopped first, then m_stop is set, and then SignalProgress
    // wakes a waiting worker so that the join can finish.
    if (m_timerId)
        timeKillEvent(m_timerId);
    m_timerId = 0;
    m_stop = 1;
    SignalProgress();
    if (m_thread.joinable())
        m_thread.join();
    OnBusyEnd();
}

void CCtrlFolderTree::DrawBusyIcon()
{
    RECT text;
    if (!GetImageList(TVSIL_NORMAL) || !m_placeholder || !GetItemRect(m_placeholder, &text, TRUE))
        return;
    const int width = GetSystemMetrics(SM_CXSMICON);
    const int height = GetSystemMetrics(SM_CYSMICON);
    // The icon sits 3 pixels left of the text and is centred in height: text from 40 and a 16
    // pixel icon give a left edge of 21.
    const int left = text.left - (width + 3);
    const int top = text.top + (text.bottom - text.top - height) / 2;
    CClientDC dc(this);
    CBrush background(GetSysColor(COLOR_WINDOW));
    if (m_busyIcon) {
        DrawIconEx(dc.GetSafeHdc(), left, top, m_busyIcon, width, height, 0, HBRUSH(background.GetSafeHandle()), DI_NORMAL);
    } else {
        CRect place(left, top, left + width, top + height);
        dc.FillRect(&place, &background);
    }
}

void CCtrlFolderTree::TakeSnapshot()
{
    m_snapshot.DeleteObject();
    CRect client;
    GetClientRect(&client);
    CClientDC screen(this);
    CDC memory;
    if (client.Width() > 0 && client.Height() > 0 && memory.CreateCompatibleDC(&screen) &&
        m_snapshot.CreateCompatibleBitmap(&screen, client.Width(), client.Height())) {
        CBitmap* old = memory.SelectObject(&m_snapshot);
        memory.BitBlt(0, 0, client.Width(), client.Height(), &screen, 0, 0, SRCCOPY);
        // A bitmap can be selected into one context at a time, so it is released here for
        // OnEraseBkgnd to use.
        memory.SelectObject(old);
    }
    // Set even when no bitmap could be made; erasing then paints nothing but still signals
    // progress.
    m_snapshotActive = 1;
}

BOOL CCtrlFolderTree::OnEraseBkgnd(CDC* dc)
{
    // While a snapshot is active the old picture is painted instead of a half-filled tree.
    if (!m_snapshotActive)
        return BOOL(Default());
    BITMAP info{};
    if (dc && m_snapshot.GetSafeHandle() && m_snapshot.GetBitmap(&info)) {
        CDC memory;
        if (memory.CreateCompatibleDC(dc)) {
            CBitmap* old = memory.SelectObject(&m_snapshot);
            dc->BitBlt(0, 0, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
            memory.SelectObject(old);
        }
    }
    SignalProgress();
    return TRUE;
}

int CCtrlFolderTree::AppendIcon(HICON icon)
{
    const QImage* image = icon != nullptr ? IconImage(icon) : nullptr;
    if (image == nullptr)
        return -1;
    const int index = ShellAppendIcon(*image);
    if (index >= 0)
        SmallIcons();  // the shared image lists take the new picture at that index
    return index;
}

void CCtrlFolderTree::DeleteChildren(HTREEITEM item)
{
    for (HTREEITEM child = GetChildItem(item); child;) {
        // Read before the delete, since the deleted item can no longer lead to its sibling.
        HTREEITEM next = GetNextSiblingItem(child);
        DeleteItem(child);
        child = next;
    }
}

// Fills without placeholder, worker or snapshot, and sets the expand button from the children
// found, whatever PopulateChildren returns.
void CCtrlFolderTree::RefillItem(HTREEITEM item)
{
    DeleteChildren(item);
    PopulateChildren(item);
    TVITEM children;
    children.mask = TVIF_CHILDREN;
    children.hItem = item;
    children.cChildren = GetChildItem(item) ? 1 : 0;
    SetItem(&children);
}

// The root gets no expand notification, so both steps are called by hand. Callers empty the tree
// first; otherwise BeginExpand would keep the old items unless RefreshOnExpand asks for a refill.
void CCtrlFolderTree::ReloadRoot()
{
    BeginExpand(TVI_ROOT);
    EndExpand(TVI_ROOT);
}

void CCtrlFolderTree::Reload(HTREEITEM item)
{
    const bool root = !item || item == TVI_ROOT;
    if (!root && !ItemHasChildren(item))
        return;
    SetRedraw(FALSE);
    DeleteChildren(root ? TVI_ROOT : item);
    if (root) {
        ReloadRoot();
    } else {
        BeginExpand(item);
        EndExpand(item);
    }
    SetRedraw(TRUE);
}

// CCtrlShellTree.

BEGIN_MESSAGE_MAP(CCtrlShellTree, CCtrlFolderTree)
    ON_WM_CREATE()
    ON_NOTIFY_REFLECT_EX(TVN_DELETEITEMW, OnDeleteItem)
END_MESSAGE_MAP()

CCtrlShellTree::~CCtrlShellTree()
{
    ILFree(m_root);
}

int CCtrlShellTree::OnCreate(LPCREATESTRUCT cs)
{
    if (CCtrlFolderTree::OnCreate(cs) == -1)
        return -1;
    SetImageList(CShellFolderHelper::SmallIcons(), TVSIL_NORMAL);
    return 0;
}

BOOL CCtrlShellTree::OnDeleteItem(NMHDR* notify, LRESULT* result)
{
    const auto* tree = reinterpret_cast<const NMTREEVIEW*>(notify);
    // Every way of deleting an item passes through this notification, so code that removes items
    // must not free their lists itself.
    ILFree(reinterpret_cast<LPITEMIDLIST>(tree->itemOld.lParam));
    *result = 0;
    return TRUE;
}

void CCtrlShellTree::SetRootFolder(LPCITEMIDLIST folder, int includeFiles)
{
    ILFree(m_root);
    // The tree keeps its own copy, so the caller still owns folder.
    m_root = folder ? ConcatPidls(folder, nullptr) : nullptr;
    // Separates a null root, which means the desktop, from a tree whose root was never set and
    // which stays empty.
    m_hasRoot = true;
    m_includeFiles = includeFiles;
    SetRedraw(FALSE);
    DeleteChildren(TVI_ROOT);
    ReloadRoot();
    SetRedraw(TRUE);
    // For the desktop the top item is opened and its first child selected.
    if (!folder) {
        HTREEITEM first = GetRootItem();
        if (first) {
            Expand(first, TVE_EXPAND);
            if (HTREEITEM child = GetChildItem(first))
                SelectItem(child);
        }
    }
}

// Fills text, icons and button for one item: an empty list is the computer, a single entry is a
// root with a looked-up name, and a longer list shows its last entry. The text lives in one static
// string, so record is valid only until the next call.
int CCtrlShellTree::GetDisplayInfo(TVITEM& record, LPCITEMIDLIST absolute)
{
    static CString text;  // one shared string for the whole run
    const std::vector<std::string> items = ILItems(absolute);
    const std::string path = PathFromIDList(absolute);
    if (items.empty()) {
        text = CString(u"Computer");
    } else if (items.size() == 1) {
        text.Empty();
        for (const ShellRoot& root : DesktopChildren())
            if (root.path == items[0])
                text = CString(QString::fromStdString(root.name).toStdU16String().c_str());
    } else {
        text = CString(QString::fromStdString(items.back()).toStdU16String().c_str());
    }
    record.pszText = const_cast<LPTSTR>(text.GetString());
    const int icon = items.empty() ? ShellIconIndex(std::string("/")) : ShellIconIndex(path);
    record.iImage = icon;
    record.iSelectedImage = icon;
    const UINT kind = path.empty() ? DRIVE_FIXED : GetDriveType(path);
    const ULONG attributes = items.empty() ? SFGAO_FOLDER | SFGAO_HASSUBFOLDER : ShellAttributesOf(path, true, false);
    const bool removable = kind == DRIVE_REMOVABLE || kind == DRIVE_CDROM;
    if (!(attributes & SFGAO_FOLDER))
        record.cChildren = 0;
    else
        record.cChildren = (m_includeFiles || removable) ? 1 : ((attributes & SFGAO_HASSUBFOLDER) ? 1 : 0);
    // Only a volume's own item carries its description.
    const bool volumeRoot = items.size() == 1;
    return volumeRoot && DriveDescriptionId(kind) != 0 ? 0 : 1;
}

namespace {

int CompareChildren(LPARAM a, LPARAM b, LPARAM)
{
    return CompareIDs(reinterpret_cast<LPCITEMIDLIST>(a), reinterpret_cast<LPCITEMIDLIST>(b));
}

}  // namespace

// Returns TRUE when EndExpand may set the button from the children found. That holds for the root,
// and otherwise when something was added, the last insert returned 1, and the parent is the
// desktop or lies on a fixed drive.
BOOL CCtrlShellTree::PopulateChildren(HTREEITEM item)
{
    const auto insert = [this](HTREEITEM parent, LPITEMIDLIST absolute) {
        TVINSERTSTRUCT entry;
        entry.hParent = parent;
        entry.hInsertAfter = TVI_LAST;
        entry.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
        const int r = GetDisplayInfo(entry.item, absolute);
        entry.item.lParam = reinterpret_cast<LPARAM>(absolute);
        InsertItem(&entry);
        return r;
    };
    if (!item || item == TVI_ROOT) {
        // The new item gets a list of its own, because OnDeleteItem frees it while m_root must
        // live on.
        if (m_hasRoot)
            insert(TVI_ROOT, m_root ? ConcatPidls(m_root, nullptr) : ILFromItems({}));
        return TRUE;
    }
    const auto* parent = reinterpret_cast<LPCITEMIDLIST>(GetItemData(item));
    const std::string path = PathFromIDList(parent);
    // Ticks receive these two values: 0 with a running count during the fill, and 1 with 1 at its
    // end.
    m_done = 0;
    m_inserted = 0;
    SignalProgress();
    int r = 0;
    int inserted = 0;
    std::vector<LPITEMIDLIST> children;
    if (path.empty()) {
        for (const ShellRoot& root : DesktopChildren())
            children.push_back(ILFromItems({root.path}));
    } else {
        std::error_code error;
        for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (IsHiddenName(name))
                continue;
            std::error_code kindError;
            // An entry whose kind cannot be read counts as no folder and is skipped.
            if (!m_includeFiles && !std::filesystem::is_directory(it->path(), kindError))
                continue;
            children.push_back(ILFromItems({name}));
        }
    }
    for (LPITEMIDLIST child : children) {
        // A desktop child is already absolute, but is copied so that child can be freed the same
        // way in both cases.
        LPITEMIDLIST absolute = path.empty() ? ConcatPidls(child, nullptr) : ConcatPidls(parent, child);
        ILFree(child);
        if (!absolute)
            continue;
        r = insert(item, absolute);
        ++inserted;
        m_inserted = inserted;
        SignalProgress();
    }
    // A directory is read in no fixed order, so its children are sorted; the desktop's roots keep
    // the order of DesktopChildren.
    if (!path.empty()) {
        TVSORTCB sort;
        sort.hParent = item;
        sort.lpfnCompare = &CompareChildren;
        SortChildrenCB(&sort);
    }
    m_done = 1;
    m_inserted = 1;
    SignalProgress();
    if (inserted == 0 || r == 0)
        return FALSE;
    return path.empty() || GetDriveType(path) == DRIVE_FIXED;
}

// Searches direct children only, below the selected item when item is null. Without a match the
// selection stays as it is.
void CCtrlShellTree::SelectChildByPidl(LPCITEMIDLIST list, HTREEITEM item)
{
    if (!item)
        item = GetSelectedItem();
    if (!item || !ItemHasChildren(item))
        return;
    Expand(item, TVE_EXPAND);
    // Already open but empty: expanding changed nothing, so fill it here.
    if (!GetChildItem(item)) {
        BeginExpand(item);
        EndExpand(item);
    }
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
        // Equal rank in CompareIDs is not taken as proof; the full paths must match too.
        if (CompareIDs(list, reinterpret_cast<LPCITEMIDLIST>(GetItemData(child))) == 0 &&
            PathFromIDList(list) == PathFromIDList(reinterpret_cast<LPCITEMIDLIST>(GetItemData(child)))) {
            SelectItem(child);
            return;
        }
    }
}
