#pragma once
// CWndPalExplorer: the asset explorer pane, a small file browser. A tool bar
// sits above a folder tree and a favourites tree (one shown at a time in a
// toggle window), a sizer and the list of the selected folder's files,
// which are dragged into the editors or opened with the desktop's
// application. Folders marked as favourites show the favourite icon in the
// folder tree and appear under the favourites root; they are kept in
// "fav.cfg" (read when the pane is made, written when it goes).

#include "ui/controls/CCtrlShellList.h"
#include "ui/controls/CCtrlShellTree.h"
#include "ui/controls/CCtrlToolBar.h"
#include "ui/controls/CExtLayoutSizer.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/controls/CToggleWnd.h"

#include <map>

/// A favourite folder: the favourite image, and the folder item's own image
/// and selected image before it was marked (-1 when not known).
struct PalFavourite {
    int image = -1;
    int ownImage = -1;
    int ownSelectedImage = -1;
};
/// Favourite folders by path (compared exactly).
using PalFavouriteMap = std::map<CString, PalFavourite>;

class CCtrlPalFavTree;

/// The folder tree: shows the favourite image on folders of the map.
class CCtrlPalFolderTree : public CCtrlShellTree {
public:
    void Link(PalFavouriteMap* favourites, CCtrlPalFavTree* favTree);
    int GetDisplayInfo(TVITEM& record, LPCITEMIDLIST absolute) override;
    /// The item of the folder among the expanded items, or null.
    HTREEITEM FindItemByPath(const CString& path);

private:
    PalFavouriteMap* m_favourites = nullptr;  // the explorer's
};

/// The favourites tree: a root (text 154, the favourite image) with one
/// child per favourite folder.
class CCtrlPalFavTree : public CCtrlShellTree {
public:
    void Link(PalFavouriteMap* favourites, CCtrlPalFolderTree* folderTree, const int* favouriteImage);
    /// Without a folder: rebuilds the favourites root, expands it and selects
    /// its first favourite.
    void SetRootFolder(LPCITEMIDLIST folder, int includeFiles) override;
    BOOL PopulateChildren(HTREEITEM item) override;
    void AddFavourite(const CString& path);
    void RemoveFavourite(const CString& path);
    HTREEITEM GetFavouritesRoot() const { return m_favRoot; }
    /// The favourites root's child of the folder, or null.
    HTREEITEM FindFavourite(const CString& path);

private:
    HTREEITEM InsertFavourite(const CString& path);

    PalFavouriteMap* m_favourites = nullptr;  // the explorer's
    const int* m_favouriteImage = nullptr;    // the explorer's
    HTREEITEM m_favRoot = nullptr;
};

/// The file list of the explorer.
class CCtrlPalFileList : public CCtrlShellList {};

class CWndPalExplorer : public CExtLayoutWnd {
    DECLARE_DYNAMIC(CWndPalExplorer)
public:
    static constexpr UINT ID_TOOLBAR = 4096;
    static constexpr UINT ID_TOGGLE = 4097;
    static constexpr UINT ID_FOLDERS = 4098;
    static constexpr UINT ID_FAVOURITES = 4099;
    static constexpr UINT ID_FILES = 4100;
    static constexpr UINT ID_SIZER = 4101;
    static constexpr UINT IDR_TOOLBAR = 21;
    static constexpr UINT IDI_FAVOURITE = 14;
    // Commands.
    static constexpr UINT ID_OPEN = 32793;
    static constexpr UINT ID_SHOW_FAVOURITES = 32794;
    static constexpr UINT ID_ADD_FAVOURITE = 32795;
    static constexpr UINT ID_REMOVE_FAVOURITE = 32796;
    static constexpr UINT ID_SHOW_FOLDERS = 32797;
    static constexpr UINT ID_REFRESH = 32813;
    /// Bit of the view flags: the favourites tree is shown.
    static constexpr int VIEW_FAVOURITES = 1;

    CWndPalExplorer();
    ~CWndPalExplorer() override;

    /// Window name "CWndPalExplorer", style plus WS_CLIPCHILDREN, id -1.
    BOOL Create(CWnd* parent, const RECT& rect, DWORD style);
    /// Marks (a valid image) or unmarks (-1) the tree's selected folder.
    void SetFavourite(CCtrlShellTree* tree, int image);

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

    CCtrlPalFolderTree& GetFolderTree() { return m_folderTree; }
    CCtrlPalFavTree& GetFavTree() { return m_favTree; }
    CCtrlPalFileList& GetFileList() { return m_files; }
    CToggleWnd& GetToggle() { return m_toggle; }
    CCtrlToolBar& GetToolBar() { return m_toolBar; }
    const PalFavouriteMap& GetFavourites() const { return m_favourites; }
    int GetFavouriteImage() const { return m_favouriteImage; }
    /// The tree the toggle window shows.
    CCtrlShellTree* GetShownTree();

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnFolderSelChanged(NMHDR* notify, LRESULT* result);
    void OnFavSelChanged(NMHDR* notify, LRESULT* result);
    void OnFileActivate(NMHDR* notify, LRESULT* result);
    void ShowFolderOf(CCtrlShellTree& tree, HTREEITEM item);
    void OpenFile(const CString& path);
    void ReadFavourites();
    void WriteFavourites();

    CCtrlToolBar m_toolBar;
    CCtrlPalFileList m_files;
    PalFavouriteMap m_favourites;
    CCtrlPalFolderTree m_folderTree;
    CCtrlPalFavTree m_favTree;
    CToggleWnd m_toggle;
    CExtLayoutSizer m_sizer;
    std::map<int, int> m_heights;  // control id -> pixels, after a sizer drag
    int m_viewFlags = 0;
    int m_favouriteImage = -1;

    DECLARE_MESSAGE_MAP()
};
