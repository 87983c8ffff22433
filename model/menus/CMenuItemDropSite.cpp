#include "model/menus/CMenuItemDropSite.h"

#include <atomic>

namespace {

// Set once by the shell at start-up, read on the interface thread.
std::atomic<CDropHandler*>& TokenHandler()
{
    static std::atomic<CDropHandler*> handler{nullptr};
    return handler;
}

} // namespace

BOOL CDropHandler::Accepts(DWORD)
{
    return FALSE;
}

BOOL CDropHandler::DropOnImageControl(CWnd*)
{
    return TRUE;
}

CMenu* CDropHandler::GetDropZoneMenu(void*, CDvdMenuDropZone*)
{
    return nullptr;
}

CMenu* CDropHandler::GetButtonMenu(void*, CDvdMenuButton*)
{
    return nullptr;
}

int CDropHandler::DoDropZoneCommand(void*, CDvdMenuDropZone*, UINT)
{
    return 1;
}

int CDropHandler::DoButtonCommand(void*, CDvdMenuButton*, UINT)
{
    return 1;
}

CMenu* CDropHandler::GetMenuMenu(void*, CDvdMenu*)
{
    return nullptr;
}

int CDropHandler::DoMenuCommand(void*, CDvdMenu*, UINT)
{
    return 1;
}

CDropHandler* CDropHandler::GetTokenHandler()
{
    return TokenHandler().load();
}

void CDropHandler::SetTokenHandler(CDropHandler* handler)
{
    TokenHandler().store(handler);
}

CMenu* CMenuItemDropSite::GetDropMenu(void*, CDropHandler*)
{
    return nullptr;
}

int CMenuItemDropSite::DoDropCommand(void*, CDropHandler*, UINT)
{
    return 0;
}
