#include "model/styles/AppMessageBoxHook.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& HookLock()
{
    static std::mutex lock;
    return lock;
}

AppMessageBoxHook& Hook()
{
    static AppMessageBoxHook hook;
    return hook;
}

} // namespace

void SetAppMessageBoxHook(AppMessageBoxHook hook)
{
    std::lock_guard guard(HookLock());
    Hook() = std::move(hook);
}

int AskAppMessageBox(const CString& text, UINT flags, UINT helpId)
{
    AppMessageBoxHook hook;
    {
        std::lock_guard guard(HookLock());
        hook = Hook();
    }
    // The box runs without the lock: it may run a modal loop for a while.
    return hook ? hook(text, flags, helpId) : AppMessageBoxAnswer::kNo;
}
