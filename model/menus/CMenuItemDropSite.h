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
class CDvdTrack;
class CMenu;
class CWnd;

/// The operations of a drop handler, per kind of target. The base offers no
/// popup menu and answers TRUE to every drop. Handlers chain as list nodes;
/// whoever holds a chain frees it with DeleteChain.
///
/// A "menu" operation answers the popup to show (owned by the handler, valid
/// until its next menu request), null when the part refuses the drop; a
/// "drop" operation answers TRUE when it did something.
class CDropHandler : public CLinkNode {
public:
    CDropHandler() = default;
    ~CDropHandler() override = default;
    /// Non-zero when the handler can land on a window of these kinds (a
    /// mask of target kinds). The base takes none.
    virtual BOOL Accepts(DWORD kinds);
    virtual CMenu* GetMenuOnMenu(CWnd* window, CDvdMenu* menu);
    virtual CMenu* GetMenuOnDropZone(CWnd* window, CDvdMenuDropZone* item);
    virtual CMenu* GetMenuOnButton(CWnd* window, CDvdMenuButton* item);
    /// kinds is the bar's mask, bar its stream within its kind (0-7),
    /// compact the track editor's compact-view answer, track the bar's track
    /// or null.
    virtual CMenu* GetMenuOnTimeline(DWORD kinds, int bar, int compact, CDvdTrack* track);
    virtual BOOL DropOnMenu(CWnd* window, CDvdMenu* menu, UINT command);
    virtual BOOL DropOnDropZone(CWnd* window, CDvdMenuDropZone* item, UINT command);
    virtual BOOL DropOnButton(CWnd* window, CDvdMenuButton* item, UINT command);
    virtual BOOL DropOnTimeline(DWORD kinds, int bar, int compact, CDvdTrack* track, UINT command);
    /// Delivers the payload to an image control.
    virtual BOOL DropOnImageControl(CWnd* window);
    /// The track the last drop made, or null; the project owns it.
    virtual CDvdTrack* GetCreatedTrack();
    /// The style handlers apply their style to an item; a status code (0
    /// for success). The base applies nothing.
    virtual int ApplyToButton(CDvdMenuButton* button);
    virtual int ApplyToDropZone(CDvdMenuDropZone* dropZone);
    /// The handler of a payload that cannot be used (a damaged or missing
    /// file): its drop says why and changes nothing. TRUE when it did; the
    /// base is a usable payload and answers FALSE.
    virtual BOOL RefuseDrop();
    /// TRUE for such a payload, without saying anything: a drop window tells
    /// the drag's source it refused the drop.
    virtual BOOL IsRefused();

    /// The handler the shell made for dropped media tokens; null until the
    /// shell registers one at start-up. Not owned.
    static CDropHandler* GetTokenHandler();
    static void SetTokenHandler(CDropHandler* handler);

    /// The drop point in screen coordinates, stored by the drop window before
    /// it hands the handler on; (-1, -1) until then.
    int m_dropX = -1;
    int m_dropY = -1;
    /// Set by the window that ran a drop operation when the operation did
    /// something; a handler freed without it leaves the project as it was.
    BOOL m_dropMade = FALSE;
};

/// A drop target. Without a handler: no popup menu and 0. The base (the
/// background, a free text) accepts nothing through this hook.
class CMenuItemDropSite {
public:
    virtual ~CMenuItemDropSite() = default;
    virtual CMenu* GetDropMenu(void* argument, CDropHandler* handler);
    virtual int DoDropCommand(void* argument, CDropHandler* handler, UINT command);
};
