#pragma once
// The double dispatch of drag and drop onto menus and their items: a drop
// handler (made by the shell for each kind of payload) offers a popup menu
// and runs a command per kind of target; the target's drop site picks the
// operation for its kind. The shell registers its handlers; the model only
// calls them.

#include "core/lists/CLinkNode.h"
#include "platform/mfc/WinTypes.h"

class CDvdMenu;
class CDvdMenuButton;
class CDvdMenuDropZone;
class CMenu;
class CWnd;

/// The operations of a drop handler, per kind of target. The base offers no
/// popup menu and answers 1 to every command. Handlers chain as list nodes;
/// whoever holds a chain frees it with DeleteChain.
class CDropHandler : public CLinkNode {
public:
    CDropHandler() = default;
    ~CDropHandler() override = default;
    /// Non-zero when the handler's items are among the window's kinds (a
    /// mask of target kinds). The base takes none.
    virtual BOOL Accepts(DWORD kinds);
    /// Delivers the items to an image control; the base succeeds doing
    /// nothing.
    virtual BOOL DropOnImageControl(CWnd* window);
    virtual CMenu* GetDropZoneMenu(void* argument, CDvdMenuDropZone* item);
    virtual CMenu* GetButtonMenu(void* argument, CDvdMenuButton* item);
    virtual int DoDropZoneCommand(void* argument, CDvdMenuDropZone* item, UINT command);
    virtual int DoButtonCommand(void* argument, CDvdMenuButton* item, UINT command);
    virtual CMenu* GetMenuMenu(void* argument, CDvdMenu* menu);
    virtual int DoMenuCommand(void* argument, CDvdMenu* menu, UINT command);

    /// The handler the shell made for dropped media tokens; null until the
    /// shell registers one at start-up. Not owned.
    static CDropHandler* GetTokenHandler();
    static void SetTokenHandler(CDropHandler* handler);

    /// The drop point in screen coordinates, stored by the drop window before
    /// it hands the handler on; (-1, -1) until then.
    int m_dropX = -1;
    int m_dropY = -1;
};

/// A drop target. Without a handler: no popup menu and 0. The base (the
/// background, a free text) accepts nothing through this hook.
class CMenuItemDropSite {
public:
    virtual ~CMenuItemDropSite() = default;
    virtual CMenu* GetDropMenu(void* argument, CDropHandler* handler);
    virtual int DoDropCommand(void* argument, CDropHandler* handler, UINT command);
};
