/*
 * Supplies the neutral answers of drag and drop: a handler or drop site that overrides nothing
 * offers no popup menu and changes nothing. Derived classes override just the targets they
 * support. One handler pointer, for media tokens, is shared by the whole program through
 * TokenHandler.
 */
#include "model/menus/CMenuItemDropSite.h"

#include "core/text/DvdErr.h"

#include <atomic>

namespace {

// Set once by the shell at start-up, read on the interface thread.
std::atomic<CDropHandler*>& TokenHandler()
{
    // Created on the first call, so it is ready whatever order other static objects are
    // initialised in.
    static std::atomic<CDropHandler*> handler{nullptr};
    return handler;
}

} // namespace

BOOL CDropHandler::Accepts(DWORD)
{
    return FALSE;
}

CMenu* CDropHandler::GetMenuOnMenu(CWnd*, CDvdMenu*)
{
    return nullptr;
}

CMenu* CDropHandler::GetMenuOnDropZone(CWnd*, CDvdMenuDropZone*)
{
    return nullptr;
}

CMenu* CDropHandler::GetMenuOnButton(CWnd*, CDvdMenuButton*)
{
    return nullptr;
}

CMenu* CDropHandler::GetMenuOnTimeline(DWORD, int, int, CDvdTrack*)
{
    return nullptr;
}

BOOL CDropHandler::DropOnMenu(CWnd*, CDvdMenu*, UINT)
{
    return TRUE;
}

BOOL CDropHandler::DropOnDropZone(CWnd*, CDvdMenuDropZone*, UINT)
{
    return TRUE;
}

BOOL CDropHandler::DropOnButton(CWnd*, CDvdMenuButton*, UINT)
{
    return TRUE;
}

BOOL CDropHandler::DropOnTimeline(DWORD, int, int, CDvdTrack*, UINT)
{
    return TRUE;
}

BOOL CDropHandler::DropOnImageControl(CWnd*)
{
    return TRUE;
}

CDvdTrack* CDropHandler::GetCreatedTrack()
{
    return nullptr;
}

int CDropHandler::ApplyToButton(CDvdMenuButton*)
{
    // A status other than success, so a caller can tell that no style was applied.
    return UNIMPLEMENTED;
}

int CDropHandler::ApplyToDropZone(CDvdMenuDropZone*)
{
    return UNIMPLEMENTED;
}

BOOL CDropHandler::RefuseDrop()
{
    return FALSE;
}

BOOL CDropHandler::IsRefused()
{
    return FALSE;
}

CDropHandler* CDropHandler::GetTokenHandler()
{
    return TokenHandler().load();
}

void CDropHandler::SetTokenHandler(CDropHandler* handler)
{
    // Replaces the pointer without freeing the previous handler, which stays with its owner.
    TokenHandler().store(handler);
}

CMenu* CMenuItemDropSite::GetDropMenu(void*, CDropHandler*)
{
    return nullptr;
}

int CMenuItemDropSite::DoDropCommand(void*, CDropHandler*, UINT)
{
    // The handler is not consulted, so dropping on a plain site runs none of its operations.
    return 0;
}
