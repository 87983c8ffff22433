#pragma once
// Folder-private: the per-thread message queues, the window table and the one
// lock that orders every wait. Not included outside platform/msg.

#include "platform/msg/MsgTypes.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CWnd;
class CWndHost;

namespace msgcore {

// Every event state and every thread queue is guarded by this one lock, and
// every change to them is announced on the one condition, so a thread can
// wait for "an object became signalled or a message was sent to me" without
// lost wake-ups. Handlers never run with the lock held.
struct SyncCore {
    std::mutex lock;
    std::condition_variable changed;
};
SyncCore& Sync();

// A SendMessage from another thread, parked in the target thread's queue
// until that thread runs it; the sender waits for done.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
};

class Waker;

// A posted message as queued, with whether another thread posted it.
struct PostedMessage {
    MSG msg;
    bool fromOtherThread = false;
};

struct ThreadQueue {
    DWORD threadId = 0;
    std::thread::id owner;
    // Guarded by Sync().lock:
    bool alive = true;
    std::deque<PostedMessage> posted;
    std::deque<SentMessage*> sent;
    bool wakePending = false;
    bool nudged = false;  // WakeMessageLoop asked the loop to look at its condition again
    Waker* waker = nullptr;  // lives in the owner thread; null when no Qt loop can be woken
    // Owner thread only:
    struct Timer {
        HWND hwnd = nullptr;
        UINT_PTR id = 0;
        TIMERPROC proc = nullptr;
        int qtTimerId = 0;
    };
    std::vector<Timer> timers;
    std::function<void(const MSG&)> threadMessageHandler;
};

// This thread's queue; created on first use when create is set, else null
// when the thread has none yet.
std::shared_ptr<ThreadQueue> CurrentQueue(bool create);
// Asks the owner thread's Qt loop to drain the queue. Call with Sync().lock held.
void WakeLocked(ThreadQueue& queue);
// Owner thread: runs every pending cross-thread send; true when it ran any.
bool ServeSends(ThreadQueue& queue);
// Owner thread: runs pending sends and posted messages in order.
void ServeAll(ThreadQueue& queue);
// Owner thread: fires one timer (called from the Qt timer event).
void FireTimer(ThreadQueue& queue, int qtTimerId);

// The window table: the data behind each handle, shared by all threads.
struct WindowRecord {
    CWnd* wnd = nullptr;
    std::shared_ptr<ThreadQueue> queue;
    WNDPROC proc = nullptr;
    HWND parent = nullptr;
    HWND owner = nullptr;
    UINT id = 0;
    std::u16string text;
    LONG_PTR userData = 0;
    std::vector<HWND> children;  // creation order
    bool destroying = false;
};

// Makes a handle for wnd, owned by the calling thread, with proc as its procedure.
HWND AddWindow(CWnd* wnd, WNDPROC proc, HWND parent, HWND owner, UINT id);
// Copies of a record's fields; false when the handle is not a window.
// Forgets a handle: unlinks it from its parent and children, stops its
// timers, drops its posted messages and releases senders waiting on it.
// On the window's own thread.
void RemoveWindow(HWND hwnd);
bool LookupWindow(HWND hwnd, WindowRecord* copy);
CWnd* WindowObject(HWND hwnd);
// Runs fn on the live record under the table lock; false when no such window.
bool EditWindow(HWND hwnd, const std::function<void(WindowRecord&)>& fn);

}  // namespace msgcore
