#include "platform/msg/CCmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const CMsgMap* CCmdTarget::GetThisMessageMap()
{
    static const CMsgMapEntry entries[] = {{0, nullptr, nullptr}};
    static const CMsgMap map = {nullptr, entries};
    return &map;
}

const CMsgMap* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

bool CCmdTarget::DispatchMapMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    for (const CMsgMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const CMsgMapEntry* entry = map->entries; entry->handler; ++entry) {
            const UINT wanted = entry->registeredMessage ? *entry->registeredMessage : entry->message;
            // A registered message whose variable is still 0 matches nothing.
            if (wanted != message || (entry->registeredMessage && wanted == 0))
                continue;
            LRESULT answer = 0;
            if (entry->handler(this, message, wParam, lParam, &answer)) {
                *result = answer;
                return true;
            }
        }
    }
    return false;
}

namespace {
thread_local bool t_querying = false;
}

bool CCmdTarget::IsQueryingHandler()
{
    return t_querying;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    LRESULT result = 0;
    const bool outer = t_querying;
    t_querying = handlerInfo != nullptr;
    const bool handled =
        DispatchMapMessage(WM_COMMAND, MAKEWPARAM(WORD(id), WORD(code)), reinterpret_cast<LPARAM>(extra), &result);
    t_querying = outer;
    return handled ? TRUE : FALSE;
}
