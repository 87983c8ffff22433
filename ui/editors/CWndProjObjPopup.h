#pragma once
// CWndProjObjPopup: a hidden window that receives commands.
//
// The main frame owns one as its command router: every command it does not
// handle itself comes here as WM_COMMAND, and fixed ranges of ids go on to
// the listener in CGlobal slot 4 (menu editor), 3 (play-list editor) or 5
// (track editor). Their states are answered by that listener alone; ids no
// editor claims are enabled. The canvases own one each to show a project
// object's context menu, so that its commands travel the same road.

#include "platform/kit/CExtPopupMenuWnd.h"
#include "platform/msg/CWnd.h"

class CCmdUI;
class CDvdProjObj;

class CWndProjObjPopup : public CWnd {
    DECLARE_DYNAMIC(CWndProjObjPopup)
public:
    /// Context menus by object kind, and the kit's alignment flags they are
    /// tracked with: the menu's top left at the pointer, as context menus
    /// open (the window system turns it where the screen's edge leaves no
    /// room).
    static constexpr UINT kMenuOfMenu = 53;
    static constexpr UINT kMenuOfTrack = 33;
    static constexpr UINT kMenuOfPlayList = 31;
    static constexpr UINT kMenuOfProject = 54;
    static constexpr UINT kTrackAlign = CExtPopupMenuWnd::TPMX_LEFTALIGN | CExtPopupMenuWnd::TPMX_TOPALIGN;

    CWndProjObjPopup() = default;
    ~CWndProjObjPopup() override;
    CWndProjObjPopup(const CWndProjObjPopup&) = delete;
    CWndProjObjPopup& operator=(const CWndProjObjPopup&) = delete;

    /// Creates the window (never shown: WS_VISIBLE is dropped).
    BOOL Create(CWnd* parent, DWORD style);

    /// The CGlobal listener slot that owns a command id; -1 for none.
    static int SlotOfCommand(UINT id);

    /// Called after a context menu is loaded and before it is shown.
    virtual void OnPopupMenu(CDvdProjObj* object, int x, int y, CExtPopupMenuWnd* menu);
    /// True when this window handles the command itself instead of the router.
    virtual BOOL HandlesCommand(UINT id);
    /// The state of an id that no listener claims.
    virtual BOOL IsCommandEnabled(UINT id);

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    void UpdateCommandUI(CCmdUI* state);

    /// Shows menu id (0: nothing) at the screen point; its commands come back
    /// to this window.
    void TrackMenu(UINT menuId, CDvdProjObj* object, int x, int y);
    void ShowMenu(UINT menuId, int x, int y);
    /// The context menu of the object's kind; nothing for null.
    void ShowObjectMenu(CDvdProjObj* object, int x, int y);
    /// The context menu id for an object (0 for null).
    static UINT MenuOfObject(const CDvdProjObj* object);
};
