#pragma once
// CWndPlaylsEditor: the play-list tab of the view and the listener in
// CGlobal slot 3. Below the header (the play lists by name) lie two report
// lists behind a sizer: on the left the entries of the current play list,
// each with the time at which it ends; on the right every track of the
// project. Tracks are dragged onto the entry list to insert them, entries are
// reordered by dragging within it and removed with Delete; two commands fill
// the play list with every track (34107) or empty it (34108). Every edit is
// reported through the editor base as one change.

#include "platform/win/WinClipboard.h"
#include "platform/win/WinResources.h"
#include "ui/controls/CCtrlReportList.h"
#include "ui/controls/CExtLayoutManager.h"
#include "ui/controls/CExtLayoutSizer.h"
#include "ui/editors/CWndProjObjEditor.h"

#include <vector>

class CDvdPlayList;
class CDvdTrack;
class CWndPlaylsEditor;

/// The entry list: its drags tell the editor that they started here, and a
/// move leaves the rows alone (the editor removes moved entries itself).
class CCtrlPlaylsEntryList : public CCtrlReportList {
public:
    void SetEditor(CWndPlaylsEditor* editor) { m_pEditor = editor; }
    void OnBeginDrag(NMHDR* notify, LRESULT* result) override;
    void DeleteSelectedItems() override {}

private:
    CWndPlaylsEditor* m_pEditor = nullptr;
};

/// The drop target of the entry list: project objects carried as in-process
/// pointers become entries.
class CPlaylsDropTarget : public COleDropTarget {
public:
    explicit CPlaylsDropTarget(CWndPlaylsEditor* editor) : m_pEditor(editor) {}

    DWORD OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
    DWORD OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
    void OnDragLeave(CWnd* wnd) override;
    BOOL OnDrop(CWnd* wnd, COleDataObject* data, DWORD effect, CPoint point) override;

    DWORD GetCachedEffect() const { return m_effect; }

private:
    CWndPlaylsEditor* m_pEditor;
    DWORD m_effect = 0;
};

class CWndPlaylsEditor : public CWndProjObjEditor {
    DECLARE_DYNAMIC(CWndPlaylsEditor)
public:
    static constexpr UINT kSizerId = 4097;
    static constexpr UINT kEntryListId = 4098;
    static constexpr UINT kTrackListId = 4099;
    static constexpr UINT ID_ALL_TRACKS = 34107;
    static constexpr UINT ID_EMPTY = 34108;
    static constexpr int kListenerSlot = 3;
    /// The background of the row a drag would insert before.
    static constexpr COLORREF kDropRowColor = RGB(255, 255, 0);

    CWndPlaylsEditor();
    ~CWndPlaylsEditor() override;

    BOOL Create(DWORD style, CWnd* parent);

    CCtrlPlaylsEntryList& GetEntryList() { return m_entries; }
    CCtrlReportList& GetTrackList() { return m_tracks; }
    CPlaylsDropTarget& GetDropTarget() { return m_dropTarget; }
    int GetDropRow() const { return m_dropRow; }
    bool IsDraggingFromEntries() const { return m_dragFromHere != 0; }

    /// A row's time: hours, minutes and seconds of the duration at 25
    /// frames a second ("00:01:00").
    static CString RunningTimeText(double seconds);

    void RefillTrackList();
    void RefillEntryList();
    /// Inserts the tracks among objects before the entry at row (appends for
    /// -1), making a play list when there is none; a drag that began in the
    /// entry list removes the moved entries. One report for the whole edit.
    void InsertEntries(const std::vector<CDvdProjObj*>& objects, int row);

    // ---- Editor virtuals ------------------------------------------------------
    void OnProjectChange(UINT hint, int currentIndex, LPARAM parameter) override;
    /// The lists show each track's length, which its video gives: they are
    /// filled again when a track is made from a file read again.
    void OnMediaReadAgain(const CMediaReadAgain& files) override;
    void OnEditorMessage(UINT message, LPARAM lParam, int index) override;
    UINT MessageToHint(UINT message) override { return KindMessageToHint(2, message); }
    BOOL IsOwnHint(UINT hint) override { return KindIsOwnHint(2, hint); }
    int GetObjectKind() override { return 2; }
    void OnAddFailed() override {}
    void GetPlaceholderText(CString& text, int mode) override;
    BOOL OnUpdateCommandUI(CCmdUI* state) override;

    // ---- Listener ------------------------------------------------------------------
    void OnProjectChange(CProjectListener* sender, UINT hint, LPARAM parameter) override;

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

protected:
    friend class CCtrlPlaylsEntryList;
    friend class CPlaylsDropTarget;

    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnLayoutMgr(WPARAM wParam, LPARAM lParam);
    void OnEntryCustomDraw(NMHDR* notify, LRESULT* result);
    void OnEntryKeyDown(NMHDR* notify, LRESULT* result);
    void OnEntryActivate(NMHDR* notify, LRESULT* result);
    void OnTrackActivate(NMHDR* notify, LRESULT* result);

    void SetupList(CCtrlReportList& list, UINT id, UINT emptyText, UINT column1Text, UINT column2Text);
    void FillColumns();
    void ActivateFirstSelected(CCtrlReportList& list);
    /// Redraws one row of the entry list (nothing for -1).
    void RedrawEntryRow(int row);
    void SetDropRow(int row);
    /// The objects of a drag payload that are tracks of the open project.
    std::vector<CDvdProjObj*> PayloadTracks(COleDataObject* data);
    void ReportEntriesChanged();
    int CurrentPlayListIndex();

    CExtLayoutManager m_layout;
    CExtLayoutSizer m_sizer;
    CCtrlPlaylsEntryList m_entries;
    int m_dragFromHere = 0;
    int m_dropRow = -1;
    CCtrlReportList m_tracks;
    CPlaylsDropTarget m_dropTarget;
    CImageList m_images;

    DECLARE_MESSAGE_MAP()
};
