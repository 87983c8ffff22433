#pragma once
// Folder trees that fill an item's children only when it is expanded. While
// a fill runs the item shows a "Loading..." child and a worker thread beside
// the interface thread calls OnBusyTick (on the progress of the fill and on
// an optional multimedia timer). CCtrlShellTree fills from the shell
// namespace: the desktop ("Computer"), its roots and their folders (and
// optionally files), sorted the shell's way. Item data is the item's
// absolute identifier list, owned by the item.

#include "platform/win/CTreeCtrl.h"
#include "platform/win/WinMsgMap.h"
#include "ui/controls/CCtrlShellList.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class CCtrlFolderTree : public CTreeCtrl, public CShellFolderHelper {
public:
    CCtrlFolderTree();
    ~CCtrlFolderTree() override;

    virtual void OnBusyStart(HTREEITEM placeholder);
    /// On the worker thread.
    virtual void OnBusyTick(int timerFired, int done, int inserted);
    virtual void OnBusyEnd();
    virtual BOOL RefreshOnExpand(HTREEITEM item);
    /// Inserts the item's children; whether its children flag is to follow.
    virtual BOOL PopulateChildren(HTREEITEM item) = 0;

    void Reload(HTREEITEM item);
    void RefillItem(HTREEITEM item);
    void DeleteChildren(HTREEITEM item);
    /// Appends icon to the shared small list (and a copy of the large list's first
    /// picture to the large one, so the indices stay equal); the new index or -1.
    int AppendIcon(HICON icon);
    /// What expanding does (the tree's own expansion notifications call them).
    void BeginExpand(HTREEITEM item);
    void EndExpand(HTREEITEM item);

    UINT m_timerPeriod = 0;  // milliseconds; 0: no timer
    HICON m_busyIcon = nullptr;  // not owned; drawn left of the placeholder
    int m_showBusyIcon = 0;
    CString m_placeholderText{u"Loading..."};
    /// Whether a multimedia timer ran during the last fill.
    bool m_timerStarted = false;

protected:
    BOOL OnItemExpanding(NMHDR* notify, LRESULT* result);
    BOOL OnItemExpanded(NMHDR* notify, LRESULT* result);
    BOOL OnEraseBkgnd(CDC* dc);
    void ReloadRoot();
    void StartBusy();
    void StopBusy();
    /// Keeps a picture of the client area that erasing shows while the tree
    /// is frozen for a fill.
    void TakeSnapshot();
    /// The busy icon left of the placeholder's text (its place filled with
    /// the background without an icon).
    void DrawBusyIcon();
    void SignalProgress();
    void Worker();
    static void TimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_timerEvent = false;     // auto-reset, guarded by m_lock
    bool m_progressEvent = false;  // auto-reset, guarded by m_lock
    std::atomic<int> m_stop{0};
    int m_snapshotActive = 0;
    CBitmap m_snapshot;
    UINT m_timerId = 0;
    std::atomic<int> m_inserted{0};
    std::atomic<int> m_done{1};
    HTREEITEM m_placeholder = nullptr;
    HTREEITEM m_expanding = nullptr;

    DECLARE_MESSAGE_MAP()
};

class CCtrlShellTree : public CCtrlFolderTree {
public:
    CCtrlShellTree() = default;
    ~CCtrlShellTree() override;

    /// Shows folder (null: the desktop, opened one level with its first child
    /// selected) with folders only or files too.
    virtual void SetRootFolder(LPCITEMIDLIST folder, int includeFiles);
    /// Fills the record for the list; 0 for removable, optical and network
    /// items, else 1.
    virtual int GetDisplayInfo(TVITEM& record, LPCITEMIDLIST absolute);
    BOOL PopulateChildren(HTREEITEM item) override;
    void SelectChildByPidl(LPCITEMIDLIST list, HTREEITEM item);

protected:
    int OnCreate(LPCREATESTRUCT cs);
    BOOL OnDeleteItem(NMHDR* notify, LRESULT* result);

    int m_includeFiles = 0;
    LPITEMIDLIST m_root = nullptr;  // owned
    bool m_hasRoot = false;

    DECLARE_MESSAGE_MAP()
};
