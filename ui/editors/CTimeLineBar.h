#pragma once
// The stream rows of the track editor's timeline. Each row is a head
// (CTimeLineBarHead, 180 px: caption, clear button, language combo for audio
// and subpictures) and a bar (CTimeLineBar) that lays the stream's content
// out as items (CTimeLineItem) on the time scale's mapping. CTimeLineBars
// holds the rows of one stream kind (48 px each) and scrolls them. Bars and
// heads take drops; a head dragged onto another head of its kind moves its
// stream there (CTimeLineBarHeadDragSrc is that drag's payload).
//
// A bar tells its owner (the editor): track created (WM_OBJ_ADDED), track
// changed (WM_OBJ_CHANGED), the stream's items changed (WM_ITEMS_CHANGED for
// subpictures), a drag begins/ends (WM_DRAG_STATE) and asks the view
// (WM_VIEW_QUERY: 1 compact). It tells its container to reload rows
// (WM_RELOAD_ROWS) and refresh a head (WM_REFRESH_HEAD). A head tells its
// container it was selected (WM_HEAD_SELECTED), to move a stream
// (WM_MOVE_STREAM) and to clear a row (WM_CLEAR_ROW); its owner that the
// language changed (WM_LANGUAGE_CHANGED). The container's messages are
// TimeLineRowsMsg's below, the editor's CProjObjSource's and TrackEditorMsg's.

#include "core/lists/CLinkNode.h"
#include "platform/kit/CExtControls.h"
#include "ui/controls/CDragSrc.h"
#include "ui/controls/CWndDropMenu.h"
#include "ui/editors/CProjObjHeaderBar.h"
#include "ui/editors/TrackEditorMessages.h"
#include "ui/shell/DropHandlers.h"

#include <climits>
#include <memory>
#include <utility>
#include <vector>

class CDvdTrack;
class CDvdTrackSubpic;
class CTimeLineBar;
class CTimeLineBarHead;
class CTimeLineMarker;
class CTimeLineScale;

/// One segment of a bar: frames start up to end.
class CTimeLineItem : public CLinkNode {
public:
    CTimeLineItem(CTimeLineBar* bar, int start, int end, LPCTSTR label);
    ~CTimeLineItem() override;

    /// -1 when this item ends at or before the other's start, 1 when it
    /// starts at or after the other's end, 0 when they overlap.
    virtual int CompareItem(const CTimeLineItem& other) const;
    virtual void Draw(CDC* dc, const std::vector<CTimeLineMarker*>& markers);
    virtual void SetSelected(BOOL selected) { m_selected = selected ? TRUE : FALSE; }
    virtual BOOL IsSelected() const { return m_selected; }
    /// The widest the item can show on screen while Draw paints nothing but
    /// its black frame (-1: it always paints more). The bar fills runs of
    /// such items at once instead of drawing them one by one.
    virtual int PlainWidth() const { return IsSelected() ? 4 : 2; }

    CTimeLineItem* Next() const { return static_cast<CTimeLineItem*>(GetNext()); }
    CTimeLineItem* Prev() const { return static_cast<CTimeLineItem*>(GetPrev()); }
    /// The rectangle in bar content pixels (full client height).
    RECT ContentRect() const;
    /// The gradient, darkened past the video's end, and the label, which
    /// ends before the bar's x labelEnd (where a chapter's thumbnail goes).
    void DrawBase(CDC* dc, const CString& label, int labelEnd = INT_MAX);
    /// Whether labels and narrow items are copied from pictures made once
    /// (the default) or drawn each time.
    static void KeepLabelPictures(bool keep);

    /// The subtitle the item shows (subpicture bars); the node's int tag
    /// cannot hold a pointer.
    CDvdTrackSubpic* m_subpic = nullptr;
    CTimeLineBar* m_bar;
    CString m_label;
    int m_start;
    int m_end;
    COLORREF m_top = 0x08D2FF;
    COLORREF m_bottom = 0xFFFFFF;
    BOOL m_selected = FALSE;
    int m_inset = 4;
};

/// How a stream kind makes its bar, head and items.
struct CTimeLineBarFactory {
    CTimeLineBar* (*createBar)();
    CTimeLineBarHead* (*createHead)();
    CTimeLineItem* (*createItem)(CTimeLineBar* bar, int start, int end, LPCTSTR label);
    /// The base kind: CTimeLineBar, CTimeLineBarHead, CTimeLineItem.
    static const CTimeLineBarFactory& Base();
};

/// The messages the rows of a container (CTimeLineBars) send it.
struct TimeLineRowsMsg {
    /// A head was chosen (sent; wParam the head).
    static constexpr UINT WM_HEAD_SELECTED = WM_USER + 10;
    /// A head asks to move its stream to another row (wParam from, lParam to).
    static constexpr UINT WM_MOVE_STREAM = WM_USER + 11;
    /// A head's clear button was pressed (wParam the row).
    static constexpr UINT WM_CLEAR_ROW = WM_USER + 12;
    /// Reload the bars and heads of rows wParam to lParam.
    static constexpr UINT WM_RELOAD_ROWS = WM_USER + 13;
    /// Refresh the head of row wParam.
    static constexpr UINT WM_REFRESH_HEAD = WM_USER + 14;
};

/// The messages a container hands to its rows.
struct CTimeLineRowMessages {
    UINT trackCreated = CProjObjSource::WM_OBJ_ADDED;
    UINT trackChanged = CProjObjSource::WM_OBJ_CHANGED;
    UINT itemsChanged = 0;
    UINT languageChanged = TrackEditorMsg::WM_LANGUAGE_CHANGED;
    UINT dragState = TrackEditorMsg::WM_DRAG_STATE;
    UINT viewQuery = TrackEditorMsg::WM_VIEW_QUERY;
};

class CTimeLineBar : public CWndDropWithMenu, public CDragSrc {
    DECLARE_DYNAMIC(CTimeLineBar)
public:
    static constexpr int kRowHeight = 48;
    enum : int { FLAG_RESIZE = 1, FLAG_MOVE = 2, FLAG_KEEP_SELECTION = 8 };
    enum : int { DRAG_NONE = 0, DRAG_MOVE = 1, DRAG_RESIZE = 2, DRAG_CREATE = 8, DRAG_MOVED = 0x400,
                 DRAG_RIGHT = 0x800 };
    static constexpr UINT kItemMenu = 381;
    static constexpr UINT kBarMenu = 308;
    static constexpr UINT ID_BROWSE = 34046;
    static constexpr UINT ID_DELETE = 32933;
    static constexpr UINT kStartText = 197;
    static constexpr UINT kEndText = 151;

    CTimeLineBar();
    ~CTimeLineBar() override;

    BOOL Create(CTimeLineScale* scale, CWnd* parent, const RECT& rect, int stream, const CTimeLineRowMessages& messages,
                UINT reloadRows, UINT refreshHead, DWORD style);

    // ---- Stream kind virtuals ------------------------------------------------------
    virtual DWORD GetDropKind() { return 0; }
    virtual int GetPartAt(int, int) { return 0; }
    virtual void RefreshItems() {}
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT, CPoint) {}
    virtual void OnMouseMove(UINT flags, CPoint point);
    virtual void OnRButtonUp(UINT flags, CPoint point);
    virtual const CTimeLineBarFactory& GetFactory() const { return CTimeLineBarFactory::Base(); }
    virtual void Reload(BOOL) {}
    virtual BOOL MoveStream(int) { return FALSE; }
    virtual void ClearStream(CTimeLineItem*) {}
    virtual void AcceptFile(const CAssetToken&) {}

    void SetTrack(CDvdTrack* track);
    CDvdTrack* GetTrack() const { return m_pTrack; }
    void Clear(BOOL clearStream, BOOL notify);
    CTimeLineItem* AddItem(int start, int end, LPCTSTR label);
    void RemoveItem(CTimeLineItem* item);
    BOOL HasItems() const { return m_first != nullptr; }
    CTimeLineItem* GetFirstItem() const { return m_first; }
    /// Items were added, removed or given other frames: the kept lookup of
    /// the items a paint can show is made again before the next paint.
    void ItemsChanged() { m_reachStale = true; }
    int GetItemCount() const { return m_first ? m_first->Count() : 0; }
    int GetOffset() const { return m_offset; }
    void SetOffset(int offset);
    int GetStream() const { return m_stream; }
    int GetLength() const { return m_length; }
    int GetFlags() const { return m_flags; }
    CTimeLineItem* GetFocusItem() const { return m_focus; }
    CTimeLineScale* GetScale() const { return m_scale; }
    int GetCursorKind() const { return m_cursorKind; }
    /// The item under a client point, or null.
    CTimeLineItem* HitItem(int x, int y) const;
    /// 0 none, 1 left edge, 2 right edge of the item under a client x.
    int HitEdge(const CTimeLineItem& item, int x) const;
    BOOL EnsureTrack(int& created);
    void NotifyTrackChanged(int created);
    /// The browse command: choose a file of the bar's types and take it.
    void Browse();
    /// The selected items leave the stream and the bar (Delete, 32933).
    void DeleteSelected();
    /// Answers the owner's view query (1 compact).
    int AskView();
    void SetStatusText();
    void Paint(CDC* dc);
    /// The client rectangle (taken once per paint while painting).
    CRect ClientArea() const;
    /// The scale's pixel of the video's end (taken once per paint while painting).
    int VideoEndPixel() const;

    // ---- CWndDropWithMenu ------------------------------------------------------------
    DWORD GetDropKinds() override { return GetDropKind(); }
    int HitTest(int x, int y) override { return GetPartAt(x, y); }
    CMenu* GetDropMenu(CDropHandler* handler, int key) override;
    void OnDropCommand(int command, CDropHandler* handler, int key) override;

    // ---- CDragSrc (bars carry nothing) -----------------------------------------------
    BOOL GetDragObjects(CObList&) override { return FALSE; }
    void OnDragObjectsCopied(CObList&) override {}
    BOOL GetDragFiles(CStringList&) override { return FALSE; }
    BOOL GetDragPointers(CPtrArray&) override { return FALSE; }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnKillFocus(CWnd* wnd);
    LRESULT OnScrollTimeline(WPARAM wParam, LPARAM lParam);

    void Notify(UINT message, WPARAM wParam, LPARAM lParam);
    void NotifyContainer(UINT message, WPARAM wParam, LPARAM lParam);
    int TrackIndex() const;
    void DeleteItems();
    void InsertItem(CTimeLineItem* item);
    /// The spans of every item, in chain order (the drag's starting point).
    void CopyChain();
    void RestoreChain();
    void ComputeMoveLimits();
    void DragTo(int x);
    void Resize(int delta);
    /// A track made for an attempt that failed goes again.
    void DeleteCreatedTrack(int created);
    void BeginCapture();
    void EndCapture();
    void Repaint();
    /// The first item whose frames reach the content pixel `pixel` or
    /// further right; every item before it ends left of that pixel.
    CTimeLineItem* FirstReaching(int pixel);
    /// FirstReaching's place in the chain (the item count when none reaches).
    std::size_t IndexReaching(int pixel);

    CTimeLineItem* m_first = nullptr; // chain, owned
    // The items in chain order, each with the furthest frame any item up to
    // it reaches (start or end): a search on it passes over the items left
    // of the view, however long the track.
    std::vector<std::pair<int, CTimeLineItem*>> m_reach;
    bool m_reachStale = true;
    CTimeLineScale* m_scale = nullptr;
    CDvdTrack* m_pTrack = nullptr;
    int m_length = 0;
    CString m_hint;
    CString m_fileTypes;
    CString m_description;
    CTimeLineRowMessages m_messages;
    UINT m_reloadRows = TimeLineRowsMsg::WM_RELOAD_ROWS;
    UINT m_refreshHead = TimeLineRowsMsg::WM_REFRESH_HEAD;
    int m_flags = FLAG_RESIZE | FLAG_MOVE;
    int m_stream = 0;
    int m_offset = 0;
    int m_dragMode = DRAG_NONE;
    int m_dragStart = 0;
    int m_lastX = 0;
    CTimeLineItem* m_focus = nullptr;
    std::vector<std::pair<int, int>> m_copy;
    int m_minDelta = 0;
    int m_maxDelta = 0;
    int m_cursorKind = 0;
    CRect m_paintClient;
    int m_paintVideoEnd = 0;
    bool m_painting = false;

    DECLARE_MESSAGE_MAP()
};

class CTimeLineBarHead : public CWndDropWithMenu, public CDragSrc {
    DECLARE_DYNAMIC(CTimeLineBarHead)
public:
    static constexpr int kWidth = 180;
    static constexpr UINT kClearId = 4097;
    static constexpr UINT kComboId = 4096;
    static constexpr UINT kClearTip = 313;

    CTimeLineBarHead();
    ~CTimeLineBarHead() override;

    BOOL Create(BOOL hasCombo, CWnd* parent, const RECT& rect, int row, UINT selected, UINT moveStream,
                UINT clearRow, UINT languageChanged, UINT viewQuery);

    virtual DWORD GetDropKind() { return 0; }
    virtual int GetPartAt(int, int) { return 0; }
    virtual int GetLanguage() { return 0; }
    virtual void SetLanguage(int) {}
    virtual BOOL IsStreamEmpty() { return TRUE; }

    void SetTrack(CDvdTrack* track);
    CDvdTrack* GetTrack() const { return m_pTrack; }
    void Select(BOOL selected);
    BOOL IsSelected() const { return m_selected; }
    void Refresh();
    void SetCaption(LPCTSTR text);
    const CString& GetCaption() const { return m_caption; }
    int GetRow() const { return m_row; }
    CExtButton& GetClearButton() { return m_clear; }
    CComboBox& GetCombo() { return m_combo; }
    /// The payload a drag of this head carries (null when it carries none).
    BOOL GetDragObjects(CObList& objects) override;
    void OnDragObjectsCopied(CObList& objects) override;
    BOOL GetDragFiles(CStringList&) override { return FALSE; }
    BOOL GetDragPointers(CPtrArray&) override { return FALSE; }

    DWORD GetDropKinds() override { return GetDropKind(); }
    int HitTest(int x, int y) override { return GetPartAt(x, y); }
    CMenu* GetDropMenu(CDropHandler* handler, int key) override;
    void OnDropCommand(int command, CDropHandler* handler, int key) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point);
    void OnClear();
    void OnLanguage();
    CWnd* Container() const { return GetParent(); }
    int AskView();

    BOOL m_selected = FALSE;
    CExtButton m_clear;
    CComboBox m_combo;
    BOOL m_hasCombo = FALSE;
    CString m_caption;
    CDvdTrack* m_pTrack = nullptr;
    int m_row = 0;
    UINT m_selectedMessage = TimeLineRowsMsg::WM_HEAD_SELECTED;
    UINT m_moveStream = TimeLineRowsMsg::WM_MOVE_STREAM;
    UINT m_clearRow = TimeLineRowsMsg::WM_CLEAR_ROW;
    UINT m_languageChanged = TrackEditorMsg::WM_LANGUAGE_CHANGED;
    UINT m_viewQuery = TrackEditorMsg::WM_VIEW_QUERY;
    CString m_tip;

    DECLARE_MESSAGE_MAP()
};

class CTimeLineBars : public CWnd {
    DECLARE_DYNAMIC(CTimeLineBars)
public:
    CTimeLineBars();
    ~CTimeLineBars() override;

    BOOL Create(const CTimeLineBarFactory& factory, int rows, CTimeLineScale* scale, BOOL withHeads,
                BOOL headsHaveCombos, CWnd* parent, const RECT& rect, UINT id, const CTimeLineRowMessages& messages,
                UINT headSelected, DWORD style);

    CTimeLineBar* GetBar(int i) const;
    CTimeLineBarHead* GetHead(int i) const;
    int GetRowCount() const { return int(m_bars.size()); }
    CTimeLineBar* GetSelectedBar() const;
    /// Every bar but the sender shows the track; every head does.
    void SetTrack(CDvdTrack* track, CWnd* sender, BOOL resetHeads);
    void RefreshHeads();
    void ScrollBars(int dx);
    void InvalidateBars();
    void ShowScrollBar(BOOL show, BOOL selectFirst);
    void SetCaption(LPCTSTR text);
    void BrowseSelected();
    void ClearSelected();
    /// Whether the window is one of the rows' bars or heads.
    BOOL HoldsWindow(const CWnd* wnd) const;
    int GetScrollPosition() const { return m_scrollPos; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnSize(UINT type, int cx, int cy);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    void Layout(int cx, int cy);
    void ScrollTo(int position);

    std::vector<std::unique_ptr<CTimeLineBarHead>> m_heads;
    std::vector<std::unique_ptr<CTimeLineBar>> m_bars;
    CTimeLineScale* m_scale = nullptr;
    CString m_caption;
    int m_scrollPos = 0;
    BOOL m_headsHaveCombos = FALSE;
    CTimeLineRowMessages m_messages;
    UINT m_headSelected = 0;

    DECLARE_MESSAGE_MAP()
};

/// What a dragged head carries: its row, its target mask, the container that
/// moves the stream and the message that asks it. The container is stored
/// in 64 bits; the payload only ever reads back in the process that wrote it.
class CTimeLineBarHeadDragSrc : public CDropObjCObject {
    DECLARE_SERIAL(CTimeLineBarHeadDragSrc)
public:
    CTimeLineBarHeadDragSrc() = default;
    CTimeLineBarHeadDragSrc(int row, DWORD mask, HWND container, UINT message = WM_USER);
    void Serialize(CArchive& ar) override;
    CDropHandler* CreateDropHandler() override;

    int m_row = 0;
    DWORD m_mask = 0;
    HWND m_container = nullptr;
    UINT m_message = WM_USER;
};
