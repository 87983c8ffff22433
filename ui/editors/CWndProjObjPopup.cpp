#include "ui/editors/CWndProjObjPopup.h"

#include "core/state/CGlobal.h"
#include "model/objects/CDvdProject.h"
#include "platform/kit/CExtPopupMenuWnd.h"
#include "platform/win/CMenu.h"
#include "platform/win/WinUser.h"

IMPLEMENT_DYNAMIC(CWndProjObjPopup, CWnd)

namespace {

struct RouteRange {
    UINT first;
    UINT last;
    int slot;
};

// Slot 4 the menu editor, 3 the play-list editor, 5 the track editor.
// The menu editor's view switches (guides, outlines, highlight state, snap,
// names, TV-safe area) come this way from the drop-down beside its eye
// button, which the frame tracks: their states and checks are the editor's.
constexpr RouteRange kRoutes[] = {
    {32772, 32772, 4}, {32790, 32790, 4}, {34000, 34002, 4}, {34145, 34153, 4}, {34157, 34157, 4}, {34158, 34158, 4},
    {32777, 32778, 4}, {34036, 34036, 4}, {34038, 34041, 4}, {34185, 34186, 4},
    {34012, 34014, 4}, {34022, 34023, 4}, {34043, 34043, 4},
    {32773, 32773, 3}, {32791, 32791, 3}, {34107, 34108, 3}, {34160, 34160, 3},
    {32774, 32774, 5}, {32792, 32792, 5}, {32920, 32924, 5}, {34099, 34102, 5}, {34105, 34106, 5},
    {34159, 34159, 5},
};

}  // namespace

CWndProjObjPopup::~CWndProjObjPopup()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CWndProjObjPopup::Create(CWnd* parent, DWORD style)
{
    return CreateEx(0, nullptr, u"CWndProjObjPopup", style & ~DWORD(WS_VISIBLE), RECT{0, 0, 0, 0}, parent,
                    UINT(-1));
}

int CWndProjObjPopup::SlotOfCommand(UINT id)
{
    for (const RouteRange& range : kRoutes) {
        if (id >= range.first && id <= range.last)
            return range.slot;
    }
    return -1;
}

void CWndProjObjPopup::OnPopupMenu(CDvdProjObj* object, int x, int y, CExtPopupMenuWnd* menu)
{
    (void)object;
    (void)x;
    (void)y;
    (void)menu;
}

BOOL CWndProjObjPopup::HandlesCommand(UINT id)
{
    (void)id;
    return FALSE;
}

BOOL CWndProjObjPopup::IsCommandEnabled(UINT id)
{
    (void)id;
    return TRUE;
}

BOOL CWndProjObjPopup::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    const int slot = SlotOfCommand(id);
    CProjectListener* listener = slot >= 0 ? CGlobal::Instance().GetListener(slot) : nullptr;
    if (code == CN_COMMAND) {
        if (handlerInfo)
            return listener || CWnd::OnCmdMsg(id, code, extra, handlerInfo);
        // The window's own commands (the first-play targets of the project
        // tree's menu) have no listener: they are asked for first.
        if (!HandlesCommand(id) && listener)
            listener->OnCommand(id);
        return CWnd::OnCmdMsg(id, code, extra, handlerInfo);
    }
    if (code == CN_UPDATE_COMMAND_UI) {
        auto* state = static_cast<CCmdUI*>(extra);
        if (!state || handlerInfo)
            return TRUE;
        if (slot >= 0) {
            // An empty slot leaves the state as it was.
            if (listener)
                listener->OnUpdateCommandUI(state);
        } else {
            state->Enable(IsCommandEnabled(id));
        }
        return TRUE;
    }
    return CWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

void CWndProjObjPopup::UpdateCommandUI(CCmdUI* state)
{
    if (state)
        OnCmdMsg(state->m_nID, CN_UPDATE_COMMAND_UI, state, nullptr);
}

void CWndProjObjPopup::TrackMenu(UINT menuId, CDvdProjObj* object, int x, int y)
{
    if (menuId == 0 || !m_hWnd)
        return;
    CExtPopupMenuWnd menu;
    if (!menu.LoadMenu(m_hWnd, menuId))
        return;
    OnPopupMenu(object, x, y, &menu);
    menu.TrackPopupMenu(kTrackAlign, x, y);
}

void CWndProjObjPopup::ShowMenu(UINT menuId, int x, int y)
{
    TrackMenu(menuId, nullptr, x, y);
}

UINT CWndProjObjPopup::MenuOfObject(const CDvdProjObj* object)
{
    if (!object)
        return 0;
    switch (CDvdProject::GetObjectType(object)) {
    case CDvdProject::TYPE_MENU:
        return kMenuOfMenu;
    case CDvdProject::TYPE_TRACK:
        return kMenuOfTrack;
    case CDvdProject::TYPE_PLAYLIST:
        return kMenuOfPlayList;
    default:
        return kMenuOfProject;
    }
}

void CWndProjObjPopup::ShowObjectMenu(CDvdProjObj* object, int x, int y)
{
    if (object)
        TrackMenu(MenuOfObject(object), object, x, y);
}
