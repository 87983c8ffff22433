/*
 * Shows a folder tree or a favourites tree above a file list and lets folders be marked as
 * favourites. One favourites map, owned by the explorer and shared by pointer with both trees,
 * decides which folders carry the favourite icon. It is read while the window is created, before
 * the trees are filled, and written back when the window is destroyed. A selection in either tree
 * fills the file list, and activating a folder in the list passes it to the shown tree. Tool bar
 * commands reach all this through OnCmdMsg.
 */
#include "ui/editors/CWndPalExplorer.h"

#include "core/state/CGlobal.h"
#include "platform/lang/CLangModule.h"
#include "platform/mfc/CStringQt.h"
#include "platform/process/ProcessStart.h"
#include "platform/shell/ShellNamespace.h"
#include "platform/win/CMenu.h"
#include "platform/win/WinResources.h"
#include "ui/editors/FavouritesFile.h"

#include <QString>

#include <vector>

namespace {

// Tree styles the windowing layer does not name.
constexpr DWORD kTvsHasButtons = 0x0001;
constexpr DWORD kTvsHasLines = 0x0002;
constexpr DWORD kTvsLinesAtRoot = 0x0004;
constexpr DWORD kTvsShowSelAlways = 0x0020;
constexpr DWORD kLvsSortAscending = 0x0010;
// Unsigned arithmetic wraps here, so the value equals UINT(-114), the form in which notification
// codes are compared in the message map.
constexpr UINT kLvnItemActivate = UINT(-100) - 14;

// V [ tool bar 22 ; trees natural ; sizer 4 ; file list rest ]
const ExtLayoutEntry* LayoutTable()
{
    // Static because the constructor hands the pointer to the base class, so the table must
    // outlive the call. The ids must match those the children are created with in OnCreate. The
    // natural height of the tree area is not stored here; OnLayoutRequest supplies it.
    static const ExtLayoutEntry table[] = {
        {ExtLayoutEntry::kVertical | ExtLayoutEntry::kRest, 0, 0},
        {ExtLayoutEntry::kFixed, int(CWndPalExplorer::ID_TOOLBAR), 22},
        {ExtLayoutEntry::kNatural, int(CWndPalExplorer::ID_TOGGLE), 0},
        {ExtLayoutEntry::kFixed, int(CWndPalExplorer::ID_SIZER), 4},
        {ExtLayoutEntry::kRest, int(CWndPalExplorer::ID_FILES), 0},
        {ExtLayoutEntry::kGroupEnd, -1, 0},
        {0, -1, 0},
    };
    return table;
}

// An item's data is its absolute id list. No item, or an item without a list such as the
// favourites root, gives an empty path, which callers take as "no folder".
CString PathOf(CTreeCtrl& tree, HTREEITEM item)
{
    const auto* list = item ? reinterpret_cast<LPCITEMIDLIST>(tree.GetItemData(item)) : nullptr;
    if (!list)
        return CString();
    return FromQString(QString::fromStdString(PathFromIDList(list)));
}

// The mask limits the change to the two images, so the fields left unset in the record are not
// read and the item keeps its text and data.
void SetImages(CTreeCtrl& tree, HTREEITEM item, int image, int selected)
{
    TVITEM record;
    record.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    record.hItem = item;
    record.iImage = image;
    record.iSelectedImage = selected;
    tree.SetItem(&record);
}

// The last element of a folder path ("/home/a/b/" -> "b"); a lone separator
// is dropped first.
CString LastElement(const CString& path)
{
    // "/" is left untrimmed: the cut is at 0, nothing follows it, and the whole path is returned.
    // "//" trims to nothing and also comes back whole, so a non-empty path does not yield an empty
    // label.
    CString trimmed = path;
    if (trimmed.GetLength() > 1 || (trimmed != u"/" && trimmed != u"\\"))
        trimmed.TrimRight(u"/\\");
    const int cut = std::max(trimmed.ReverseFind(u'/'), trimmed.ReverseFind(u'\\'));
    const CString last = cut >= 0 ? trimmed.Mid(cut + 1) : trimmed;
    return last.IsEmpty() ? path : last;
}

}  // namespace

// ---- folder tree ----------------------------------------------------------

void CCtrlPalFolderTree::Link(PalFavouriteMap* favourites, CCtrlPalFavTree*)
{
    m_favourites = favourites;
}

// Lets the base class find the folder's images, then swaps in the favourite image if the path is
// in the map. The images found first are kept in the map entry, so that removing the favourite can
// restore them. This also fills in entries read from the file, which start with -1 for both.
int CCtrlPalFolderTree::GetDisplayInfo(TVITEM& record, LPCITEMIDLIST absolute)
{
    const int answer = CCtrlShellTree::GetDisplayInfo(record, absolute);
    // Both images must be requested, because both are saved and replaced together; with just one
    // requested, the other field might hold no valid value to save.
    const UINT both = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    if (!m_favourites || (record.mask & both) != both)
        return answer;
    const CString path = FromQString(QString::fromStdString(PathFromIDList(absolute)));
    const auto it = m_favourites->find(path);
    if (it == m_favourites->end())
        return answer;
    it->second.ownImage = record.iImage;
    it->second.ownSelectedImage = record.iSelectedImage;
    record.iImage = it->second.image;
    record.iSelectedImage = it->second.image;
    return answer;
}

// Searches with an explicit stack instead of recursion. Children are visited only under expanded
// items, so a folder inside a collapsed branch gives null even if its item exists.
HTREEITEM CCtrlPalFolderTree::FindItemByPath(const CString& path)
{
    std::vector<HTREEITEM> pending;
    for (HTREEITEM item = GetRootItem(); item; item = GetNextSiblingItem(item))
        pending.push_back(item);
    while (!pending.empty()) {
        HTREEITEM item = pending.back();
        pending.pop_back();
        if (PathOf(*this, item) == path)
            return item;
        if (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED)
            for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
                pending.push_back(child);
    }
    return nullptr;
}

// ---- favourites tree ------------------------------------------------------

void CCtrlPalFavTree::Link(PalFavouriteMap* favourites, CCtrlPalFolderTree*, const int* favouriteImage)
{
    m_favourites = favourites;
    // Kept as a pointer, not a value: OnCreate links the trees before it appends the icon, so the
    // index is not known yet and must be read when an item is inserted.
    m_favouriteImage = favouriteImage;
}

// A given folder is shown as in the base class. Null builds the favourites view instead: a root
// item, the favourites below it, and the first of them selected.
void CCtrlPalFavTree::SetRootFolder(LPCITEMIDLIST folder, int includeFiles)
{
    if (folder) {
        m_favRoot = nullptr;
        CCtrlShellTree::SetRootFolder(folder, includeFiles);
        return;
    }
    m_includeFiles = includeFiles;
    // The old root handle dies with DeleteAllItems, so it is cleared first; PopulateChildren then
    // sets the new one.
    m_favRoot = nullptr;
    DeleteAllItems();
    PopulateChildren(TVI_ROOT);
    if (!m_favRoot)
        return;
    PopulateChildren(m_favRoot);
    Expand(m_favRoot, TVE_EXPAND);
    if (HTREEITEM first = GetChildItem(m_favRoot))
        SelectItem(first);
}

// Handles three levels: the top creates the favourites root, that root gets one child per map
// entry, and anything deeper is an ordinary folder left to the base class.
BOOL CCtrlPalFavTree::PopulateChildren(HTREEITEM item)
{
    if (!item || item == TVI_ROOT) {
        const int image = m_favouriteImage ? *m_favouriteImage : -1;
        TVINSERTSTRUCT entry;
        entry.hParent = TVI_ROOT;
        entry.hInsertAfter = TVI_LAST;
        entry.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
        const CString text = CLangModule::Get().LoadString(154);
        entry.item.pszText = const_cast<LPTSTR>(text.GetString());
        entry.item.iImage = image;
        entry.item.iSelectedImage = image;
        entry.item.cChildren = 1;
        // No id list belongs to the root, so PathOf gives an empty path for it. It therefore
        // cannot be made a favourite or shown in the file list.
        entry.item.lParam = 0;
        m_favRoot = InsertItem(&entry);
        return TRUE;
    }
    if (item != m_favRoot)
        return CCtrlShellTree::PopulateChildren(item);
    if (m_favourites)
        for (const auto& [path, favourite] : *m_favourites)
            InsertFavourite(path);
    return TRUE;
}

// Adds one favourite below the root. Returns null if the root does not exist, the path is empty or
// no id list can be made from it, as may happen when a saved folder is gone.
HTREEITEM CCtrlPalFavTree::InsertFavourite(const CString& path)
{
    if (!m_favRoot || path.IsEmpty())
        return nullptr;
    LPITEMIDLIST list = IDListFromPath(ToQString(path).toStdString());
    if (!list)
        return nullptr;
    TVINSERTSTRUCT entry;
    entry.hParent = m_favRoot;
    entry.hInsertAfter = TVI_LAST;
    entry.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
    // The mask must be set before this call, which reads it to see what is wanted. Text and data
    // are assigned afterwards, so the label is the last path element whatever the call wrote
    // there.
    GetDisplayInfo(entry.item, list);
    const CString text = LastElement(path);
    entry.item.pszText = const_cast<LPTSTR>(text.GetString());
    // The item holds the list itself, not a copy, so the list must not be freed here after a
    // successful insert.
    entry.item.lParam = reinterpret_cast<LPARAM>(list);
    return InsertItem(&entry);
}

// Looks at the root's direct children only. The same folder may also appear deeper, below another
// favourite, and that item must not be mistaken for the favourite.
HTREEITEM CCtrlPalFavTree::FindFavourite(const CString& path)
{
    if (!m_favRoot)
        return nullptr;
    for (HTREEITEM child = GetChildItem(m_favRoot); child; child = GetNextSiblingItem(child))
        if (PathOf(*this, child) == path)
            return child;
    return nullptr;
}

void CCtrlPalFavTree::AddFavourite(const CString& path)
{
    if (!FindFavourite(path))
        InsertFavourite(path);
}

void CCtrlPalFavTree::RemoveFavourite(const CString& path)
{
    if (HTREEITEM child = FindFavourite(path))
        DeleteItem(child);
}

// ---- explorer -------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWndPalExplorer, CExtLayoutWnd)

BEGIN_MESSAGE_MAP(CWndPalExplorer, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_NOTIFY(TVN_SELCHANGEDW, CWndPalExplorer::ID_FOLDERS, OnFolderSelChanged)
    ON_NOTIFY(TVN_SELCHANGEDW, CWndPalExplorer::ID_FAVOURITES, OnFavSelChanged)
    ON_NOTIFY(kLvnItemActivate, CWndPalExplorer::ID_FILES, OnFileActivate)
END_MESSAGE_MAP()

CWndPalExplorer::CWndPalExplorer() : CExtLayoutWnd(LayoutTable()) {}

// The window is destroyed while this object is still whole, so OnDestroy runs and saves the
// favourites. Once this destructor has finished, messages would no longer reach this class's
// handlers.
CWndPalExplorer::~CWndPalExplorer()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CWndPalExplorer::Create(CWnd* parent, const RECT& rect, DWORD style)
{
    return CreateEx(0, nullptr, u"CWndPalExplorer", style | WS_CLIPCHILDREN, rect, parent, UINT(-1));
}

int CWndPalExplorer::OnCreate(LPCREATESTRUCT cs)
{
    if (CExtLayoutWnd::OnCreate(cs) == -1)
        return -1;
    const RECT none{0, 0, 0, 0};
    if (!m_toolBar.Create(IDR_TOOLBAR, WS_CHILD | WS_VISIBLE, this, ID_TOOLBAR, 0, 0))
        return -1;
    if (!m_toggle.Create(this, none, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, ID_TOGGLE))
        return -1;
    const DWORD treeStyle = WS_CHILD | kTvsHasButtons | kTvsHasLines | kTvsLinesAtRoot | kTvsShowSelAlways;
    if (!m_folderTree.Create(treeStyle, none, &m_toggle, ID_FOLDERS) ||
        !m_favTree.Create(treeStyle, none, &m_toggle, ID_FAVOURITES))
        return -1;
    // Both trees must be linked before SetRootFolder below, since they consult the map while they
    // fill.
    m_folderTree.Link(&m_favourites, &m_favTree);
    m_favTree.Link(&m_favourites, &m_folderTree, &m_favouriteImage);
    m_toggle.SetWindows(&m_folderTree, &m_favTree, &m_folderTree);
    if (!m_files.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | kLvsSortAscending, none, this, ID_FILES))
        return -1;
    if (!m_sizer.Create(WS_CHILD | WS_VISIBLE, this, &m_layout, ID_SIZER, FALSE, none))
        return -1;

    // The index is needed before the favourites are read, because each entry read stores it as its
    // image.
    if (HICON icon = ::LoadIcon(nullptr, MAKEINTRESOURCE(IDI_FAVOURITE)))
        m_favouriteImage = m_folderTree.AppendIcon(icon);
    ReadFavourites();
    m_folderTree.SetRootFolder(nullptr, 0);
    m_favTree.SetRootFolder(nullptr, 0);
    // Filling the favourites tree selected its first entry; the explorer starts with nothing
    // selected there.
    m_favTree.SelectItem(nullptr);
    // Made at its final size, the pane lays its children out now.
    RecalcLayout(SIZE_RESTORED, cs->cx, cs->cy);
    return 0;
}

void CWndPalExplorer::OnDestroy()
{
    WriteFavourites();
    CExtLayoutWnd::OnDestroy();
}

void CWndPalExplorer::ReadFavourites()
{
    CString path;
    if (!CGlobal::Instance().GetFilePath(CGlobal::FILE_FAVOURITES, path))
        return;
    // A damaged file gives the favourites read before the damage.
    std::vector<CString> paths;
    ReadFavouritesFile(path, paths);
    // A path listed twice gives one entry. The own images stay -1, meaning unknown, until the
    // folder tree displays the folder.
    for (const CString& folder : paths)
        m_favourites.try_emplace(folder, PalFavourite{m_favouriteImage, -1, -1});
}

void CWndPalExplorer::WriteFavourites()
{
    CString path;
    if (!CGlobal::Instance().GetFilePath(CGlobal::FILE_FAVOURITES, path))
        return;
    std::vector<CString> paths;
    for (const auto& [folder, favourite] : m_favourites)
        paths.push_back(folder);
    WriteFavouritesFile(path, paths);
}

CCtrlShellTree* CWndPalExplorer::GetShownTree()
{
    // The cast gives both branches a common type; pointers to the two tree classes do not convert
    // to each other.
    return (m_viewFlags & VIEW_FAVOURITES) ? static_cast<CCtrlShellTree*>(&m_favTree) : &m_folderTree;
}

// Adds the selected folder of the tree as a favourite with the given image, or removes it when
// image is -1. Map, selected item and the other tree are updated together so that they agree.
void CWndPalExplorer::SetFavourite(CCtrlShellTree* tree, int image)
{
    if (!tree || !tree->m_hWnd)
        return;
    HTREEITEM item = tree->GetSelectedItem();
    const CString path = PathOf(*tree, item);
    if (path.IsEmpty())
        return;  // no folder of the file system
    TVITEM record;
    record.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    record.hItem = item;
    if (!tree->GetItem(&record) || record.iImage == image)
        return;
    bool added = false;
    bool removed = false;
    int own = -1;
    int ownSelected = -1;
    if (image == -1) {
        const auto it = m_favourites.find(path);
        if (it == m_favourites.end())
            return;
        own = it->second.ownImage;
        ownSelected = it->second.ownSelectedImage;
        m_favourites.erase(it);
        removed = true;
    } else {
        // With an item showing images 3 and 4 and a favourite image 9, the entry becomes 9, 3, 4
        // and the item shows 9; removal later brings back 3 and 4. An existing entry keeps its
        // saved images and just takes the new favourite image.
        const auto [it, inserted] = m_favourites.try_emplace(path, PalFavourite{image, record.iImage, record.iSelectedImage});
        it->second.image = image;
        own = image;
        ownSelected = image;
        added = inserted;
    }
    // A favourite read from fav.cfg never showed its own images: ask the
    // shell for them again.
    if (removed && own < 0) {
        TVITEM fresh;
        fresh.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        // The qualified call goes straight to the base class, so the shell's own images are
        // returned without the favourite lookup.
        tree->CCtrlShellTree::GetDisplayInfo(fresh, reinterpret_cast<LPCITEMIDLIST>(tree->GetItemData(item)));
        own = fresh.iImage;
        ownSelected = fresh.iSelectedImage;
    }
    SetImages(*tree, item, own, ownSelected);
    if (!added && !removed)
        return;
    if (added) {
        m_favTree.AddFavourite(path);
        if (tree != &m_folderTree)
            if (HTREEITEM shown = m_folderTree.FindItemByPath(path))
                SetImages(m_folderTree, shown, image, image);
    } else {
        // The folder tree is updated before the favourite's item is deleted. When the command came
        // from the favourites tree, that item may be the selected one, and its handle is invalid
        // after the deletion.
        if (tree != &m_folderTree)
            if (HTREEITEM shown = m_folderTree.FindItemByPath(path))
                SetImages(m_folderTree, shown, own, ownSelected);
        m_favTree.RemoveFavourite(path);
    }
}

// An item without an id list, or no item at all, leaves the file list as it was. The list belongs
// to the item, so it is used before the item is refilled.
void CWndPalExplorer::ShowFolderOf(CCtrlShellTree& tree, HTREEITEM item)
{
    const auto* list = item ? reinterpret_cast<LPCITEMIDLIST>(tree.GetItemData(item)) : nullptr;
    if (!list)
        return;
    m_files.FillFolder(list, CString());
    tree.RefillItem(item);
}

void CWndPalExplorer::OnFolderSelChanged(NMHDR* notify, LRESULT* result)
{
    ShowFolderOf(m_folderTree, reinterpret_cast<NMTREEVIEW*>(notify)->itemNew.hItem);
    *result = 0;
}

void CWndPalExplorer::OnFavSelChanged(NMHDR* notify, LRESULT* result)
{
    ShowFolderOf(m_favTree, reinterpret_cast<NMTREEVIEW*>(notify)->itemNew.hItem);
    *result = 0;
}

void CWndPalExplorer::OpenFile(const CString& path)
{
    if (path.IsEmpty())
        return;
    // For "/home/a/b.txt" the cut is 7 and the working folder "/home/a". A file directly under "/"
    // has its cut at 0 and gets an empty folder.
    const int cut = path.ReverseFind(u'/');
    const CString folder = cut > 0 ? path.Left(cut) : CString();
    ShellExecuteW(path, {}, folder);
}

void CWndPalExplorer::OnFileActivate(NMHDR*, LRESULT* result)
{
    *result = 0;
    const int row = m_files.GetFirstSelectedListItem();
    if (row < 0)
        return;
    const auto* list = reinterpret_cast<LPCITEMIDLIST>(m_files.GetItemData(row));
    if (!list)
        return;
    const std::string path = PathFromIDList(list);
    // A folder is handed to the shown tree instead of being opened outside, so browsing stays
    // inside the pane.
    if (ShellAttributesOf(path, false) & SFGAO_FOLDER) {
        GetShownTree()->SelectChildByPidl(list, nullptr);
        return;
    }
    OpenFile(FromQString(QString::fromStdString(path)));
}

// Answers for the six tool bar commands, both when their state is asked for and when they are
// carried out; everything else goes to the base class.
BOOL CWndPalExplorer::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    const bool known = id == ID_OPEN || id == ID_SHOW_FAVOURITES || id == ID_ADD_FAVOURITE ||
                       id == ID_REMOVE_FAVOURITE || id == ID_SHOW_FOLDERS || id == ID_REFRESH;
    if (code == CN_UPDATE_COMMAND_UI) {
        auto* state = static_cast<CCmdUI*>(extra);
        if (!state || !known)
            return CExtLayoutWnd::OnCmdMsg(id, code, extra, handlerInfo);
        state->Enable(TRUE);
        if (id == ID_SHOW_FAVOURITES)
            state->SetRadio((m_viewFlags & VIEW_FAVOURITES) != 0);
        else if (id == ID_SHOW_FOLDERS)
            state->SetRadio((m_viewFlags & VIEW_FAVOURITES) == 0);
        return TRUE;
    }
    if (code != CN_COMMAND || !known)
        return CExtLayoutWnd::OnCmdMsg(id, code, extra, handlerInfo);
    // With handlerInfo set, the framework is asking only whether a handler exists, so the command
    // must not run.
    if (handlerInfo)
        return TRUE;
    switch (id) {
    case ID_OPEN: {
        const int row = m_files.GetFirstSelectedListItem();
        const auto* list = row >= 0 ? reinterpret_cast<LPCITEMIDLIST>(m_files.GetItemData(row)) : nullptr;
        if (list)
            OpenFile(FromQString(QString::fromStdString(PathFromIDList(list))));
        break;
    }
    case ID_SHOW_FAVOURITES:
        // The flag is tested first so that choosing the view already shown does nothing. Flag and
        // visible window must change together, because GetShownTree relies on the flag alone.
        if (!(m_viewFlags & VIEW_FAVOURITES)) {
            m_viewFlags |= VIEW_FAVOURITES;
            m_toggle.ShowWnd(&m_favTree);
        }
        break;
    case ID_SHOW_FOLDERS:
        if (m_viewFlags & VIEW_FAVOURITES) {
            m_viewFlags &= ~VIEW_FAVOURITES;
            m_toggle.ShowWnd(&m_folderTree);
        }
        break;
    case ID_ADD_FAVOURITE:
        // Without a loaded icon the index is negative, and -1 would tell SetFavourite to remove
        // the folder instead.
        if (m_favouriteImage >= 0)
            SetFavourite(GetShownTree(), m_favouriteImage);
        break;
    case ID_REMOVE_FAVOURITE:
        SetFavourite(GetShownTree(), -1);
        break;
    case ID_REFRESH: {
        CCtrlShellTree* tree = GetShownTree();
        HTREEITEM item = tree->GetSelectedItem();
        if (item) {
            tree->RefillItem(item);
            // The id list is fetched after the refill, not before, so that it is the one the item
            // holds now.
            if (const auto* list = reinterpret_cast<LPCITEMIDLIST>(tree->GetItemData(item)))
                m_files.FillFolder(list, CString());
        }
        break;
    }
    default:
        break;
    }
    return TRUE;
}

// Supplies the height of the tree area and remembers it across resizes. Until a height has been
// stored, the trees get half the available space, for example 300 of 600.
LRESULT CWndPalExplorer::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (!request)
        return 0;
    if (request->kind == LayoutRequest::kSizeQuery && id == int(ID_TOGGLE)) {
        const auto it = m_heights.find(int(ID_TOGGLE));
        request->size.naturalHeight = it != m_heights.end() ? it->second : request->size.availHeight / 2;
        return 1;
    }
    if (request->kind == LayoutRequest::kResize) {
        CExtLayoutWnd::OnLayoutRequest(id, request);
        RECT client;
        GetClientRect(&client);
        // The layout must run before the tree is measured, so that the stored height is the one
        // now on screen. The next size query answers with it, which keeps the split where it was
        // put.
        m_layout.LayoutWindow(this, client.right, client.bottom);
        RECT trees;
        m_folderTree.GetClientRect(&trees);
        m_heights[int(ID_TOGGLE)] = trees.bottom - trees.top;
        return 0;
    }
    return CExtLayoutWnd::OnLayoutRequest(id, request);
}
