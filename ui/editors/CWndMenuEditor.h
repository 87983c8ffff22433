#pragma once
// CWndMenuEditor: the menu tab of the view and the listener in CGlobal
// slot 4. Below the header (the menus by name) lie a horizontal ruler, a
// vertical ruler and a scroll box holding the menu canvas. It shows the
// project's current menu, keeps the rulers in step with the canvas's scroll
// position and pointer, owns the view switches (guides, snapping, TV-safe
// area, outlines, names, highlight state, preview), inserts new items, sets
// the menu's background and audio, applies one menu's duration, audio or
// colours to every other menu, makes linked submenus and turns the canvas's
// messages into change notifications.

#include "ui/controls/CCtrlScroll.h"
#include "ui/controls/CExtLayoutManager.h"
#include "ui/editors/CCanvasRuler.h"
#include "ui/editors/CWndMenuCanvas.h"
#include "ui/editors/CWndProjObjEditor.h"

#include "platform/win/CMenu.h"

class CDvdMenu;

class CWndMenuEditor : public CWndProjObjEditor {
    DECLARE_DYNAMIC(CWndMenuEditor)
public:
    static constexpr UINT kHorizontalRulerId = 4097;
    static constexpr UINT kVerticalRulerId = 4098;
    static constexpr UINT kScrollId = 4099;
    static constexpr UINT kCanvasId = 4100;
    static constexpr int kRulerThickness = 20;
    /// The header's drop-down button of the menu's own commands (background, audio, settings).
    static constexpr UINT kMenuButton = 32798;
    static constexpr int kSnapDistance = 10;
    /// The menu editor's own editor messages (after WM_OBJ_CHANGED, which
    /// the canvas sends when an item changed), each a change of the current
    /// menu with a parameter of its own: the canvas added or removed items,
    /// moved items, chose a button's target, changed a text item, or a drop
    /// changed a track as well (wParam that track's index).
    static constexpr UINT WM_ITEMS_ADDED_REMOVED = WM_USER + 15;
    static constexpr UINT WM_ITEMS_MOVED = WM_USER + 16;
    static constexpr UINT WM_BUTTON_TARGET_CHANGED = WM_USER + 17;
    static constexpr UINT WM_TEXT_CHANGED = WM_USER + 18;
    static constexpr UINT WM_TRACK_CHANGED = WM_USER + 19;
    /// Messages from the canvas, the rulers and the scroll box.
    static constexpr UINT WM_CANVAS_MOUSE = WM_USER + 20;
    static constexpr UINT WM_CANVAS_AUDIO = WM_USER + 21;
    static constexpr UINT WM_RULER_CHANGED = WM_USER + 22;
    static constexpr UINT WM_SCROLLED = WM_USER + 23;

    CWndMenuEditor();
    ~CWndMenuEditor() override;

    BOOL Create(DWORD style, CWnd* parent);
    /// Stops the preview, shows the menu (none empties the canvas), sizes the
    /// scroll box and the rulers to it and makes it the current object.
    void ShowMenu(CDvdMenu* menu, bool takeProperties = true);
    void ShowGuides(BOOL show);
    void SetSnap(BOOL snap);
    /// A new menu linked from a new button of menu and back; 0, or the limit
    /// message's reason (1 buttons, 2 menus).
    int AddLinkedMenu(CDvdMenu* menu, int width, int height);

    CWndMenuCanvas& GetCanvas() { return m_canvas; }
    CCanvasRuler& GetHorizontalRuler() { return m_horizontalRuler; }
    CCanvasRuler& GetVerticalRuler() { return m_verticalRuler; }
    CCtrlScroll& GetScrollBox() { return m_scroll; }
    BOOL GuidesShown() const { return m_guides; }
    BOOL Snapping() const { return m_snap; }
    BOOL IsPreviewPlaying() const { return m_playing; }

    // ---- Editor virtuals ------------------------------------------------------
    void OnProjectChange(UINT hint, int currentIndex, LPARAM parameter) override;
    /// The menu shown going: its preview stops and the editor shows the
    /// project's current menu.
    void OnObjectGone(const CObject* object) override;
    /// The menu shown, when made from a file read again, draws its pictures
    /// and takes its sound anew; its selection and a drag stay.
    void OnMediaReadAgain(const CMediaReadAgain& files) override;
    void OnEditorMessage(UINT message, LPARAM lParam, int index) override;
    UINT MessageToHint(UINT message) override { return KindMessageToHint(0, message); }
    LPARAM MessageToParam(UINT message, WPARAM wParam) override { return KindMessageToParam(0, message, wParam); }
    BOOL IsOwnHint(UINT hint) override { return KindIsOwnHint(0, hint); }
    int GetObjectKind() override { return 0; }
    void OnAddFailed() override {}
    void GetPlaceholderText(CString& text, int mode) override;
    BOOL OnUpdateCommandUI(CCmdUI* state) override;
    using CWndProjObjEditor::OnProjectChange;

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnShowWindow(BOOL show, UINT status);
    LRESULT OnLayoutMgr(WPARAM wParam, LPARAM lParam);
    LRESULT OnItemsAddedRemoved(WPARAM wParam, LPARAM lParam)
    {
        return NotifyChange(wParam, lParam, WM_ITEMS_ADDED_REMOVED);
    }
    LRESULT OnItemsMoved(WPARAM wParam, LPARAM lParam) { return NotifyChange(wParam, lParam, WM_ITEMS_MOVED); }
    LRESULT OnButtonTargetChanged(WPARAM wParam, LPARAM lParam)
    {
        return NotifyChange(wParam, lParam, WM_BUTTON_TARGET_CHANGED);
    }
    LRESULT OnTextChanged(WPARAM wParam, LPARAM lParam) { return NotifyChange(wParam, lParam, WM_TEXT_CHANGED); }
    LRESULT OnTrackChanged(WPARAM wParam, LPARAM lParam) { return NotifyChange(wParam, lParam, WM_TRACK_CHANGED); }
    LRESULT OnCanvasMouse(WPARAM wParam, LPARAM lParam);
    LRESULT OnCanvasAudio(WPARAM wParam, LPARAM lParam);
    LRESULT OnRulerChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnScrolled(WPARAM wParam, LPARAM lParam);

    BOOL OnCommandId(UINT id);
    BOOL UpdateState(CCmdUI* state);
    void FollowScroll();
    void GuidesOn();
    /// Broadcasts a change of the shown menu (MENU_CHANGED, its index).
    void NotifyMenuChanged();
    void NewItem(UINT id);
    void SetBackgroundFromFile();
    /// From a chosen file, or none (removes the audio).
    void SetAudio(bool fromFile);
    void ApplyToAllMenus(UINT id);

    CExtLayoutManager m_layout;
    CCanvasRuler m_horizontalRuler;
    CCanvasRuler m_verticalRuler;
    int m_rulerThickness = kRulerThickness;
    CCtrlScroll m_scroll;
    CWndMenuCanvas m_canvas;
    CMenu m_menuMenu;
    CMenu m_viewMenu;
    BOOL m_guides = FALSE;
    BOOL m_snap = TRUE;
    BOOL m_safeArea = FALSE;
    BOOL m_outlines = TRUE;
    BOOL m_names = TRUE;
    BOOL m_playing = FALSE;
    BOOL m_highlight = FALSE;

    DECLARE_MESSAGE_MAP()
};
