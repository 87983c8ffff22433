#pragma once
// CCmdTarget and the message maps: static per-class tables that bind message
// numbers to member functions, searched from the most derived class to its
// bases.
//
// How later code uses them: every window, document and application class
// declares DECLARE_MESSAGE_MAP() and lists its handlers between
// BEGIN_MESSAGE_MAP(CThisClass, CBaseClass) and END_MESSAGE_MAP():
//
//   BEGIN_MESSAGE_MAP(CJobList, CWnd)
//       ON_MESSAGE(CProgressTask::WM_TASK_PROGRESS, OnTaskProgress)
//       ON_REGISTERED_MESSAGE(CGlobal::WM_PROJECT_CHANGED, OnProjectChanged)
//       ON_WM_TIMER()
//   END_MESSAGE_MAP()
//
// Handlers are named without the class (OnTaskProgress, not &CJobList::...).
// An entry is a message number (or the address of a variable holding a
// registered one) and an adapter function; the adapter casts the target to the
// class whose map holds it and calls the member, and answers false when the
// entry does not apply after all (a command id that does not match), so the
// search goes on. Other layers add their own ON_ macros the same way with
// TQ_MSG_ENTRY.
//
// The tables are function-local statics, built on first use.

#include "platform/mfc/CObject.h"
#include "platform/msg/MsgTypes.h"

class CCmdTarget;

using MsgHandlerFn = bool (*)(CCmdTarget* target, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct CMsgMapEntry {
    UINT message;                    // ignored when registeredMessage is set
    const UINT* registeredMessage;   // a registered message's id, read at dispatch time
    MsgHandlerFn handler;            // null ends the table
};

struct CMsgMap {
    const CMsgMap* (*base)();  // the base class's map; null for the root
    const CMsgMapEntry* entries;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // Runs the first entry, most derived class first, that answers the
    // message; false when none did.
    bool DispatchMapMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // Runs the WM_COMMAND entry for a command id and notification code
    // (wParam MAKEWPARAM(id, code), lParam the extra pointer); TRUE when one
    // handled it. Command routing between frames, views and documents
    // overrides it.
    // With handlerInfo set, the entries only answer whether they would
    // handle the command (update-UI asks this before disabling an item) and
    // run nothing.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo);
    // True while OnCmdMsg only asks whether a handler exists (handlerInfo set).
    static bool IsQueryingHandler();

protected:
    static const CMsgMap* GetThisMessageMap();
    virtual const CMsgMap* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                \
protected:                                   \
    static const CMsgMap* GetThisMessageMap(); \
    const CMsgMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const CMsgMap* theClass::GetMessageMap() const { return GetThisMessageMap(); }    \
    const CMsgMap* theClass::GetThisMessageMap()                                      \
    {                                                                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const CMsgMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                            \
            {0, nullptr, nullptr}};                                                  \
        static const CMsgMap map = {&TheBaseClass::GetThisMessageMap, entries};      \
        return &map;                                                                 \
    }

// One entry: msg is the message number, adapter a lambda with the MsgHandlerFn
// signature whose body may use ThisClass.
#define TQ_MSG_ENTRY(msg, adapter) {(msg), nullptr, (adapter)},

#define TQ_MSG_THIS static_cast<ThisClass*>(target)

// LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn)                                                              \
    TQ_MSG_ENTRY(message, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result) { \
        *result = TQ_MSG_THIS->memberFxn(wParam, lParam);                                           \
        return true;                                                                                \
    })

// LRESULT memberFxn(WPARAM, LPARAM); the message id is the value of a variable
// set by RegisterWindowMessage.
#define ON_REGISTERED_MESSAGE(idVariable, memberFxn)                                            \
    {0, &(idVariable), [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result) { \
         *result = TQ_MSG_THIS->memberFxn(wParam, lParam);                                      \
         return true;                                                                           \
     }},

// void memberFxn(); a WM_COMMAND with this id and notification code 0.
#define ON_COMMAND(id, memberFxn)                                                            \
    TQ_MSG_ENTRY(WM_COMMAND, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM, LRESULT* result) { \
        if (LOWORD(wParam) != WORD(id) || HIWORD(wParam) != 0)                               \
            return false;                                                                    \
        if (CCmdTarget::IsQueryingHandler())                                                 \
            return true;                                                                     \
        TQ_MSG_THIS->memberFxn();                                                            \
        *result = 0;                                                                         \
        return true;                                                                         \
    })

// void OnTimer(UINT_PTR id)
#define ON_WM_TIMER()                                                                       \
    TQ_MSG_ENTRY(WM_TIMER, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM, LRESULT* result) { \
        TQ_MSG_THIS->OnTimer(UINT_PTR(wParam));                                             \
        *result = 0;                                                                        \
        return true;                                                                        \
    })

// int OnCreate(LPCREATESTRUCT); -1 fails the creation.
#define ON_WM_CREATE()                                                                          \
    TQ_MSG_ENTRY(WM_CREATE, [](CCmdTarget* target, UINT, WPARAM, LPARAM lParam, LRESULT* result) { \
        *result = TQ_MSG_THIS->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));              \
        return true;                                                                            \
    })

// void OnDestroy()
#define ON_WM_DESTROY()                                                                 \
    TQ_MSG_ENTRY(WM_DESTROY, [](CCmdTarget* target, UINT, WPARAM, LPARAM, LRESULT* result) { \
        TQ_MSG_THIS->OnDestroy();                                                       \
        *result = 0;                                                                    \
        return true;                                                                    \
    })

// void OnClose()
#define ON_WM_CLOSE()                                                                 \
    TQ_MSG_ENTRY(WM_CLOSE, [](CCmdTarget* target, UINT, WPARAM, LPARAM, LRESULT* result) { \
        TQ_MSG_THIS->OnClose();                                                       \
        *result = 0;                                                                  \
        return true;                                                                  \
    })
