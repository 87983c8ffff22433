#pragma once
// CWndMenuCanvas: the drawing surface of the menu editor. It shows one menu
// as the disc will show it, drawn by the software Direct3D device through
// three layers (picture, button highlight, overlay of frames, guide lines,
// TV-safe margins, rubber band and hint caption), and edits the menu's items
// with the canvas framework: select, move, resize, draw, delete, copy,
// paste, reorder and align, with snapping to guides. Every change goes to the
// owner (the menu editor) as one of eight messages, which the editor turns
// into change hints; each command is one undo step.
//
// Its client pixels are the menu's canvas pixels: the back buffer is the
// menu's canvas size, and the editor sizes and scrolls the window.
//
// Failures: SetMenu's chain answers 800 (no Direct3D) or 801 (no display
// mode, no device) and stops there; the menu stays bound and the canvas shows
// nothing until a later rebuild succeeds. A lost device is reset by a later
// paint.

#include "assets/core/CAssetToken.h"
#include "core/state/ChangeHints.h"
#include "create/CD3DPreviewClock.h"
#include "create/CD3DView.h"
#include "create/canvas/CCanvasLayers.h"
#include "create/canvas/CCanvasOverlay.h"
#include "assets/audio/CDShowAudioGraph.h"
#include "ui/controls/CWndDropMenu.h"
#include "ui/editors/CCanvasGuides.h"
#include "ui/editors/CCanvasMenuModel.h"
#include "ui/editors/CWndProjObjPopup.h"
#include "ui/shell/CMenuDropCanvas.h"

#include <memory>
#include <vector>

class CDvdMenu;
class CDvdMenuObj;
class CCanvasMenuObj;
class IDirect3D8;
class IDirect3DDevice8;

class CMenuItemDropSite;

class CWndMenuCanvas : public CWndDropWithMenu, public CCanvasListener, public CMenuDropCanvas {
    DECLARE_DYNAMIC(CWndMenuCanvas)
public:
    /// Shows the items of the menu again, as a text item's change does.
    static constexpr UINT WM_REFRESH_ITEMS = WM_USER + 11;
    /// The owner messages, in the order Create takes them.
    enum Role { ITEM_CHANGED, ITEMS_ADDED_REMOVED, ITEMS_MOVED, TARGET_CHANGED, TEXT_CHANGED, TRACK_CHANGED,
                MOUSE_MOVED, AUDIO_CHANGED, ROLE_COUNT };
    /// Failures of the device chain.
    static constexpr int ERR_NO_D3D = 800;
    static constexpr int ERR_NO_DEVICE = 801;
    static constexpr int ERR_DEVICE_LOST = 804;
    /// What shows where the menu has no picture: white, as the build renders
    /// the menu and as the DVD map's thumbnail of it shows.
    static constexpr D3DCOLOR kClearColour = 0xFFFFFFFF;
    /// Commands of the canvas.
    static constexpr UINT ID_COPY = 57634;
    static constexpr UINT ID_CUT = 57635;
    static constexpr UINT ID_PASTE = 57637;
    static constexpr UINT ID_SELECT_ALL = 57642;
    static constexpr UINT ID_DUPLICATE = 34125;
    static constexpr UINT ID_DELETE = 34126;
    static constexpr UINT ID_SEND_TO_BACK = 32938;
    static constexpr UINT ID_SEND_BACKWARD = 32939;
    static constexpr UINT ID_BRING_FORWARD = 32940;
    static constexpr UINT ID_BRING_TO_FRONT = 32941;
    static constexpr UINT ID_VISUAL_FROM_FILE = 34131;
    static constexpr UINT ID_CLEAR_VISUAL = 34132;
    static constexpr UINT ID_WIDGET_FROM_FILE = 34133;
    static constexpr UINT ID_CLEAR_WIDGET = 34134;
    static constexpr UINT ID_FIRST_TARGET = 8193;
    static constexpr UINT ID_TARGET_PLACEHOLDER = 8192;
    /// Context menus: button, drop zone, text.
    static constexpr UINT kButtonMenu = 384;
    static constexpr UINT kDropZoneMenu = 385;
    static constexpr UINT kTextMenu = 309;
    static constexpr UINT kTargetCaption = 203;
    static constexpr UINT kButtonLimitText = 324;

    CWndMenuCanvas();
    ~CWndMenuCanvas() override;
    CWndMenuCanvas(const CWndMenuCanvas&) = delete;
    CWndMenuCanvas& operator=(const CWndMenuCanvas&) = delete;

    BOOL Create(DWORD style, CWnd* parent, UINT id, UINT itemChanged, UINT itemsAddedRemoved, UINT itemsMoved,
                UINT targetChanged, UINT textChanged, UINT trackChanged, UINT mouseMoved, UINT audioChanged);

    /// Shows the menu (none empties the canvas); the device chain's code.
    int SetMenu(CDvdMenu* menu);
    CDvdMenu* GetMenu() const { return m_pMenu; }
    int GetSelectionCount() const { return int(m_model.GetSelection().size()); }
    /// Adds a copy of the prototype; the new item (null when refused) and its
    /// canvas object.
    CDvdMenuObj* InsertObject(const CDvdMenuObj* prototype, CCanvasMenuObj** object = nullptr);
    void StepOrder(BOOL toFront) { m_model.StepOrder(toFront); }

    void SetHighlightState(int state);
    void ShowSafeArea(BOOL show);
    void ShowGuideLines(BOOL show);
    void ShowButtonOutlines(BOOL show);
    void ShowItemNames(BOOL show);
    void SetSnapDistance(int distance);
    /// Gives the overlay (and with store the menu) the guide markers of the
    /// chosen axes.
    int ApplyRulerGuides(BOOL horizontal, BOOL vertical, BOOL store);
    void PlayPreview(BOOL play);
    BOOL IsPlaying() const { return m_playing; }
    /// Refreshes the selected items (the whole menu when none is selected).
    void RefreshItems(LPARAM parameter);
    void RefreshMenu();
    /// Draws the background and every item again from their files (read
    /// again from disk); the selection and the tool's state stay.
    void RefreshMedia();
    /// Lines the other selected items up with the reference (none: the first
    /// selected); kinds 0 same height, 1 same width, 2 same size, 3..6 left,
    /// right, top, bottom edges. The last resize's result (1 when none ran).
    int Align(int kind, CCanvasObj* reference);
    int LoadAudio();

    CCanvasMenuModel& GetModel() { return m_model; }
    CCanvasMarkerSet& GetHorizontalSet() { return m_horizontal; }
    CCanvasMarkerSet& GetVerticalSet() { return m_vertical; }
    CCanvasOverlayScene& GetOverlay() { return m_overlay; }
    IDirect3DDevice8* GetDevice() const { return m_pDevice; }
    /// Parked (its page hidden), the canvas holds no device, nor the scenes'
    /// textures and decoders; a menu shown meanwhile is drawn once unparked.
    void Park(bool parked);
    CWndProjObjPopup& GetPopup() { return m_popup; }
    /// The jump targets of the last target menu built.
    const std::vector<CObject*>& GetTargets() const { return m_targets; }
    static bool IsResetPending();
    /// The program's token for a file; empty when it cannot be made.
    static CAssetToken TokenOfPath(const CString& path);

    // ---- CCanvasListener ---------------------------------------------------
    void OnRedrawObject(CCanvasObj* object) override;
    void OnMoveEnd() override;
    void OnMoving(BOOL inProgress) override;
    void OnItemChanged(CCanvasObj* object) override;
    void OnObjectAdded(CCanvasObj* object) override;
    void OnObjectRemoved(CCanvasObj* object) override;
    void OnSelectionChanged(CCanvasObj* object, BOOL added) override;
    void OnSelectAll() override;
    void OnDeselected(CCanvasObj* object) override;
    void OnOrderChanged(CCanvasObj* object, CCanvasObj* other, BOOL toFront) override;
    void OnActivate(CCanvasObj* object) override;
    void OnDrop(CCanvasObj* dragged, int part, CCanvasObj* target) override;
    void OnContextMenu(CCanvasObj* object, int x, int y) override;
    void OnRubberBand(const RECT& rect) override;
    void OnDragFeedback(CCanvasObj* dragged, int part, int startX, int startY, CCanvasObj* target, int x,
                        int y) override;
    BOOL GetDragStart(CCanvasObj* object, int part, POINT* point) override;

    // ---- Drops -----------------------------------------------------------------
    DWORD GetDropKinds() override;
    int HitTest(int x, int y) override;
    CMenu* GetDropMenu(CDropHandler* handler, int key) override;
    void OnDropCommand(int command, CDropHandler* handler, int key) override;
    CDvdMenuObj* InsertDroppedItem(const CDvdMenuObj* prototype) override;
    void ShowMenuAgain(CDvdMenu* menu) override;
    CWnd* GetCanvasWindow() override;

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnPaint();
    void OnLButtonDown(UINT flags, POINT point);
    void OnLButtonUp(UINT flags, POINT point);
    void OnLButtonDblClk(UINT flags, POINT point);
    void OnMouseMove(UINT flags, POINT point);
    void OnRButtonUp(UINT flags, POINT point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    /// Once the pointer has left the canvas, the owner is told of a point
    /// outside the menu, so the rulers drop their lines.
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    bool PointerOver() const;
    void ReportPointerLeft();
    LRESULT OnRefreshItems(WPARAM, LPARAM) { RefreshItems(MenuChange::TEXT); return 0; }

    int CreateD3D();
    int CreateDevice(int width, int height);
    int ResetDevice();
    void ReleaseDevice();
    /// Sends an owner message (wParam the menu's index unless given).
    void Report(Role role, WPARAM wParam, LPARAM lParam);
    void Report(Role role);
    void SetHint();
    void Repaint();
    /// Shows the model's selection on the overlay.
    void ShowSelection();
    void UpdateFrameCount();
    /// The drop site of a hit key: the item's, or the menu's for 0.
    CMenuItemDropSite* DropSiteAt(int key, CDvdMenuObj** item);
    /// The only selected object and its item, or null.
    CCanvasMenuObj* SingleSelected() const;

    // Commands.
    BOOL OnCommandId(UINT id);
    BOOL OnUpdateId(UINT id, CCmdUI* state);
    /// cut: the chosen items go after the copy (the caller deletes them).
    void Copy(bool cut = false);
    void Paste();
    void Duplicate();
    void DeleteSelected();
    void SetHiliteMode(int mode);
    /// Gives the only selected item's visual host a picture or video (or,
    /// for widget, a shape) chosen from a file; a file that does not load
    /// is reported and changes nothing.
    void SetHostFromFile(bool widget);
    void ChooseTarget(UINT id);
    /// Runs work as one undo step: snapshots are held off until the work's
    /// last report.
    void OneUndoStep(const std::function<void()>& work);

    UINT m_messages[ROLE_COUNT] = {};
    std::vector<CObject*> m_targets;
    CDvdMenu* m_pMenu = nullptr;  // not owned
    CCanvasMarkerSet m_horizontal;
    CCanvasMarkerSet m_vertical;
    CCanvasGuides m_guides{&m_horizontal, &m_vertical};
    CCanvasMenuModel m_model;
    IDirect3D8* m_pD3D = nullptr;
    IDirect3DDevice8* m_pDevice = nullptr;
    bool m_parked = false;
    bool m_trackingLeave = false;  // WM_MOUSELEAVE asked for and not yet come
    CD3DView m_view;
    CCanvasMediaScene m_media;
    CCanvasHighlightScene m_highlight;
    CCanvasOverlayScene m_overlay;
    CD3DPreviewClock m_clock;
    CDShowAudioGraph m_audio;
    CAssetToken m_audioToken;
    CWndProjObjPopup m_popup;
    BOOL m_playing = FALSE;
    int m_deferredReports = 0;  // reports still to come in the running undo step

    DECLARE_MESSAGE_MAP()
};
