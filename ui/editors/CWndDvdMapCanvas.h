#pragma once
// CWndDvdMapCanvas: the drawing surface of the DVD map. It holds one node per
// project object in its canvas model, paints the nodes and the links between
// them into an off-screen buffer, lets the user move nodes (move mode) or
// drag links from node to node (link mode), and turns a dropped link into a
// first-play target, an end target, a button target or a new play-list
// entry. It reports to its owner with three messages chosen at creation
// (change: wParam hint, lParam parameter; selection; activate: wParam the
// object) and never broadcasts itself. The owner keeps it in step with the
// project through Rebuild, AddNodeAt, RemoveNodeAt, RefreshNode and
// RenumberNodes.

#include "platform/msg/CWnd.h"
#include "platform/win/WinMsgMap.h"
#include "ui/controls/CWndDropMenu.h"
#include "ui/editors/CCanvasMapObj.h"
#include "ui/editors/CCanvasModel.h"
#include "ui/editors/CWndProjObjPopup.h"

#include <functional>
#include <unordered_map>
#include <utility>

class CDC;
class CDvdMenu;
class CMediaReadAgain;
class CDvdProject;
class CDvdTgtProjObj;
class CWndDvdMapCanvas;

/// The DVD map's canvas model: after every release the current tool returns
/// to the mode's default tool; the mouse shows a node handle's cursor.
class CCanvasMapModel : public CCanvasModel {
public:
    ~CCanvasMapModel() override;

    void OnButtonUp(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;

    int GetDefaultTool() const { return m_defaultTool; }
    void SetTools(int tool)
    {
        m_defaultTool = tool;
        m_tool = tool;
    }
    /// Takes the object out of the lists without deleting it or telling anyone.
    void TakeObject(CCanvasObj* object);

private:
    int m_defaultTool = 0;
};

class CWndDvdMapCanvas : public CWnd, public CCanvasListener {
public:
    /// Mode flags.
    static constexpr int MODE_MOVE = 1;
    static constexpr int MODE_MAIN_LINKS = 2;
    static constexpr int MODE_ALL_LINKS = 4;
    static constexpr int MODE_SNAP = 8;
    static constexpr int kInitialMode = 27;
    /// Kind filter bits: 1 menus, 2 tracks, 4 play lists.
    static constexpr int kAllKinds = 7;
    /// The connect popup's report of the chosen entry (lParam, from 1).
    static constexpr UINT WM_CONNECT_CHOICE = WM_USER + 10;
    static constexpr UINT ID_EDIT_COPY = 57634;
    static constexpr UINT ID_EDIT_CUT = 57635;
    static constexpr UINT ID_EDIT_PASTE = 57637;
    static constexpr UINT ID_EDIT_SELECT_ALL = 57642;
    /// Link colours.
    static constexpr COLORREF kButtonLink = RGB(0x89, 0x9E, 0xDC);
    static constexpr COLORREF kMarkLink = RGB(0xFF, 0xDA, 0x60);
    static constexpr COLORREF kEntryLink = RGB(0xB4, 0xDD, 0x86);

    CWndDvdMapCanvas();
    ~CWndDvdMapCanvas() override;

    BOOL Create(CWnd* parent, const RECT& rect, DWORD style, UINT id, UINT changeMessage, UINT selectionMessage,
                UINT activateMessage);

    CCanvasMapModel& GetModel() { return m_model; }
    void SetZoom(double zoom) { m_model.SetZoom(zoom); }
    double GetZoom() const { return m_model.GetZoom(); }
    /// Stores the flags; the tools follow the move bit. No repaint.
    void SetMode(int flags);
    int GetMode() const { return m_mode; }
    void SetKindFilter(int filter) { m_filter = filter; }
    int GetKindFilter() const { return m_filter; }
    BOOL IsNodeVisible(const CCanvasMapObj* node) const;

    void Rebuild();
    /// Lets go of every node and its thumbnail without making new ones (Rebuild makes them again).
    void Clear();
    /// Lets go of the off-screen picture kept between paints (the next paint makes it again).
    void ReleasePaintBuffer() { m_paintBuffer.DeleteObject(); }
    bool HoldsPaintBuffer() const { return m_paintBuffer.GetSafeHandle() != nullptr; }
    void AddNodeAt(int kind, int index);
    void RemoveNodeAt(int kind, int index);
    void RefreshNode(int kind, int index, BOOL newThumbnail);
    /// Makes the thumbnails of the nodes made from a file read again anew
    /// (a play list's after its tracks': it shows a copy of one of theirs).
    void RefreshThumbnails(const CMediaReadAgain& files);
    void RenumberNodes(int kind);
    /// The node registered for the object (a menu button's proxy and a
    /// chapter mark lead to their menu's or track's node); null for none.
    CCanvasMapObj* FindNodeOf(const void* object) const;
    /// The node of the kind with the index, or null.
    CCanvasMapObj* FindNodeAt(int kind, int index) const;
    /// Takes the node off the map; with deleteObject its object leaves the
    /// project and the change is reported.
    void RemoveNode(CCanvasMapObj* node, BOOL deleteObject);
    /// Maps the node's object (and its buttons or marks) to it; a fresh node
    /// has no entries to drop first.
    void RegisterNode(CCanvasMapObj* node, bool fresh = false);
    /// Gives a node without a place the first free cell of its kind's rows;
    /// adds its corners to the set when given.
    void PlaceNode(CCanvasMapObj* node, CCanvasMapObj::OccupancySet* set);
    /// Moves the node to the free cell nearest its centre.
    void SnapNode(CCanvasMapObj* node);
    /// Draws a link in the gaps between cells.
    void RouteLink(CDC* dc, int x0, int y0, int x1, int y1, BOOL verticalFirst);
    /// Hides the connect popup and forgets what it would link.
    void ForgetPendingConnect();
    CDvdMenu* GetPendingMenu() const { return m_pendingMenu; }
    CWndDropMenu& GetConnectPopup() { return m_connectPopup; }
    /// The node whose object is the project.
    CCanvasMapObj* GetDiscNode() const;
    /// The objects registered in the map, in no order.
    const std::unordered_map<const void*, CCanvasMapObj*>& GetNodeMap() const { return m_nodes; }

    /// Sends the change message to the owner.
    void ReportChange(UINT hint, LPARAM parameter);
    /// Removes every selected node but the disc with its object, as one undo
    /// step; every removal is still reported.
    void DeleteSelection();
    /// Called after every node move ends (the map's extent may have changed).
    void SetMoveEndNotice(std::function<void()> notice) { m_moveEndNotice = std::move(notice); }
    void DrawNodes(CDC* dc);
    void DrawLinks(CDC* dc);
    /// Redraws one node at once, outside painting.
    void DrawNode(CCanvasMapObj* node);

    // ---- Canvas listener ------------------------------------------------------------
    void OnRedrawObject(CCanvasObj* object) override;
    void OnMoveEnd() override;
    void OnMoving(BOOL) override {}
    void OnItemChanged(CCanvasObj*) override {}
    void OnObjectAdded(CCanvasObj*) override {}
    void OnObjectRemoved(CCanvasObj*) override {}
    void OnSelectionChanged(CCanvasObj* object, BOOL added) override;
    void OnSelectAll() override {}
    void OnDeselected(CCanvasObj* object) override;
    void OnOrderChanged(CCanvasObj*, CCanvasObj*, BOOL) override {}
    void OnActivate(CCanvasObj* object) override;
    void OnDrop(CCanvasObj* dragged, int handle, CCanvasObj* target) override;
    void OnContextMenu(CCanvasObj* object, int x, int y) override;
    void OnRubberBand(const RECT& rect) override;
    void OnDragFeedback(CCanvasObj* dragged, int handle, int startX, int startY, CCanvasObj* target, int x,
                        int y) override;
    BOOL GetDragStart(CCanvasObj* object, int handle, POINT* point) override;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnEditSelectAll();
    void OnUpdateEditCopy(CCmdUI* ui);
    void OnUpdateEditPaste(CCmdUI* ui);
    LRESULT OnConnectChoice(WPARAM wParam, LPARAM lParam);

    void SendToOwner(UINT message, WPARAM wParam, LPARAM lParam);
    void SelectDrawingFont(CDC* dc);
    /// The only selected node when its object is not the project.
    CCanvasMapObj* SingleCopyableNode() const;
    /// Runs work that reports several changes as one undo step.
    void OneUndoStep(const std::function<void()>& work);
    void DrawLinkLine(CDC* dc);
    void BuildOccupancy(CCanvasMapObj::OccupancySet& set, const CCanvasMapObj* except, bool fromMap) const;
    CDvdProject* Project() const;

    UINT m_changeMessage = 0;
    UINT m_selectionMessage = 0;
    UINT m_activateMessage = 0;
    CCanvasMapModel m_model;
    std::unordered_map<const void*, CCanvasMapObj*> m_nodes;
    int m_mode = kInitialMode;
    int m_filter = kAllKinds;
    CRect m_rubber{0, 0, 0, 0};
    CWndDropMenu m_connectPopup;
    CDvdMenu* m_pendingMenu = nullptr;
    CDvdTgtProjObj* m_pendingTarget = nullptr;
    CWndProjObjPopup m_objectPopup;
    CPoint m_lineStart{0, 0};
    CPoint m_lineEnd{0, 0};
    CPoint m_arrow1{0, 0};
    CPoint m_arrow2{0, 0};
    CCanvasMapObj* m_highlighted = nullptr;
    CBitmap m_paintBuffer;  // the off-screen picture, kept while the size holds and the map shows
    bool m_deferDrawing = false;  // a rebuild paints its nodes and reports the selection once, at its end
    int m_deferredReports = 0;  // reports made in the running undo step
    std::function<void()> m_moveEndNotice;

    DECLARE_MESSAGE_MAP()
};
