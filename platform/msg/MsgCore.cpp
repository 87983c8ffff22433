#include "platform/msg/MsgCore.h"

#include "platform/msg/MsgActivity.h"
#include "platform/msg/MsgPrivate.h"

#include <QAbstractEventDispatcher>
#include <QChar>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <map>
#include <unistd.h>
#include <unordered_map>

namespace msgcore {

namespace {

// A posted-message queue longer than this means a runaway poster; further
// posts fail rather than exhaust memory.
constexpr std::size_t kMaxPosted = 10000;
constexpr UINT kMinTimerDelay_ms = 10;

thread_local unsigned long t_activity = 0;
thread_local unsigned long t_otherThreadActivity = 0;

// Counts the user's input on the thread it reaches (the application's
// filters see the events of the main thread).
class InputCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::Drop:
        case QEvent::Close:
            ++t_activity;
            break;
        default:
            break;
        }
        return false;
    }
};

QEvent::Type WakeEventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

}  // namespace

// Lives in the queue's thread; Qt delivers the wake-up and timer events to it
// from whatever loop that thread runs.
class Waker : public QObject {
public:
    explicit Waker(std::weak_ptr<ThreadQueue> queue) : m_queue(std::move(queue)) {}

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != WakeEventType())
            return QObject::event(e);
        if (auto queue = m_queue.lock())
            ServeAll(*queue);
        return true;
    }
    void timerEvent(QTimerEvent* e) override
    {
        if (auto queue = m_queue.lock())
            FireTimer(*queue, e->timerId());
    }

private:
    std::weak_ptr<ThreadQueue> m_queue;
};

namespace {

std::atomic<DWORD>& NextThreadId()
{
    static std::atomic<DWORD> next{1};
    return next;
}

// Queues by thread id, for PostThreadMessage. Guarded by Sync().lock.
std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>>& QueuesById()
{
    static std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
    return queues;
}

// The window table. The lock is never held while a handler runs, and never
// taken while Sync().lock is held; the other order (table, then Sync) is how
// a message is queued for a window and how a window's queued messages are
// answered when it goes.
struct WindowTable {
    std::mutex lock;  // guards records and nextHandle
    std::unordered_map<HWND, WindowRecord> records;
    std::uintptr_t nextHandle = 0x10;
};

WindowTable& Windows()
{
    static WindowTable table;
    return table;
}

LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = nullptr;
    {
        WindowTable& table = Windows();
        std::lock_guard guard(table.lock);
        const auto it = table.records.find(hwnd);
        if (it == table.records.end())
            return 0;
        proc = it->second.proc;
    }
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

bool HaveQtLoop()
{
    return QCoreApplication::instance() && QAbstractEventDispatcher::instance();
}

// Ends this thread's queue when the thread ends: its windows are destroyed,
// senders still waiting get 0, and nothing can be posted to it any more.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder()
    {
        if (!queue)
            return;
        std::vector<HWND> owned;
        {
            WindowTable& table = Windows();
            std::lock_guard guard(table.lock);
            for (const auto& [hwnd, record] : table.records) {
                if (record.queue == queue && !record.parent)
                    owned.push_back(hwnd);
            }
        }
        for (HWND hwnd : owned)
            ::DestroyWindow(hwnd);
        Waker* waker = nullptr;
        {
            std::lock_guard guard(Sync().lock);
            queue->alive = false;
            for (SentMessage* sent : queue->sent)
                sent->done = true;
            queue->sent.clear();
            queue->posted.clear();
            std::swap(waker, queue->waker);
            QueuesById().erase(queue->threadId);
        }
        Sync().changed.notify_all();
        delete waker;
    }
};

thread_local QueueHolder t_queue;
thread_local DWORD t_threadId = 0;

}  // namespace

SyncCore& Sync()
{
    // Never destroyed: threads still ending while the program exits may
    // signal an event after static destructors have started.
    static SyncCore* core = new SyncCore;
    return *core;
}

std::shared_ptr<ThreadQueue> CurrentQueue(bool create)
{
    if (t_queue.queue || !create)
        return t_queue.queue;
    auto queue = std::make_shared<ThreadQueue>();
    queue->threadId = ::GetCurrentThreadId();
    queue->owner = std::this_thread::get_id();
    if (QCoreApplication::instance() && !QAbstractEventDispatcher::instance()) {
        // A thread Qt did not start gets its event dispatcher with its first loop.
        QEventLoop ensureDispatcher;
    }
    Waker* waker = new Waker(queue);
    {
        std::lock_guard guard(Sync().lock);
        queue->waker = waker;
        QueuesById()[queue->threadId] = queue;
    }
    t_queue.queue = queue;
    return queue;
}

void WakeLocked(ThreadQueue& queue)
{
    if (queue.wakePending || !queue.waker)
        return;
    queue.wakePending = true;
    QCoreApplication::postEvent(queue.waker, new QEvent(WakeEventType()));
}

bool ServeSends(ThreadQueue& queue)
{
    bool any = false;
    std::unique_lock lock(Sync().lock);
    // Only the sends waiting now: a worker that sends again at once is served
    // on the next round, after the caller's loop has had its turn.
    std::size_t budget = queue.sent.size();
    while (!queue.sent.empty() && budget-- > 0) {
        SentMessage* sent = queue.sent.front();
        queue.sent.pop_front();
        lock.unlock();
        const LRESULT result = CallProc(sent->hwnd, sent->message, sent->wParam, sent->lParam);
        ++t_activity;
        ++t_otherThreadActivity;
        lock.lock();
        sent->result = result;
        sent->done = true;  // the sender may return at once; sent is not touched after this
        Sync().changed.notify_all();
        any = true;
    }
    return any;
}

void ServeAll(ThreadQueue& queue)
{
    // Only the messages posted before this call run now; what their handlers
    // post runs after the Qt loop has had its turn (a wake-up is pending for
    // it), so a handler that keeps re-posting itself cannot starve painting
    // and input.
    std::size_t budget = 0;
    {
        std::lock_guard guard(Sync().lock);
        queue.wakePending = false;
        queue.nudged = false;
        budget = queue.posted.size();
    }
    while (true) {
        ServeSends(queue);
        PostedMessage posted;
        {
            std::lock_guard guard(Sync().lock);
            if (queue.posted.empty() || budget == 0)
                return;
            --budget;
            posted = queue.posted.front();
            queue.posted.pop_front();
        }
        ++t_activity;
        if (posted.fromOtherThread)
            ++t_otherThreadActivity;
        const MSG& msg = posted.msg;
        if (msg.hwnd && msg.message == kInvalidateMessage)
            ::InvalidateRect(msg.hwnd, nullptr, msg.wParam ? TRUE : FALSE);
        else if (msg.hwnd)
            CallProc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
        else if (queue.threadMessageHandler)
            queue.threadMessageHandler(msg);
    }
}

void FireTimer(ThreadQueue& queue, int qtTimerId)
{
    const auto it = std::find_if(queue.timers.begin(), queue.timers.end(),
                                 [&](const ThreadQueue::Timer& t) { return t.qtTimerId == qtTimerId; });
    if (it == queue.timers.end())
        return;
    const ThreadQueue::Timer timer = *it;
    ++t_activity;
    if (timer.proc)
        timer.proc(timer.hwnd, WM_TIMER, timer.id, ::GetTickCount());
    else if (timer.hwnd)
        CallProc(timer.hwnd, WM_TIMER, timer.id, 0);
}

HWND AddWindow(CWnd* wnd, WNDPROC proc, HWND parent, HWND owner, UINT id)
{
    std::shared_ptr<ThreadQueue> queue = CurrentQueue(true);
    WindowTable& table = Windows();
    std::lock_guard guard(table.lock);
    // Handles count up and are never reused, so a stale handle names nothing.
    const HWND hwnd = reinterpret_cast<HWND>(table.nextHandle);
    table.nextHandle += 0x10;
    WindowRecord& record = table.records[hwnd];
    record.wnd = wnd;
    record.queue = queue;
    record.proc = proc;
    record.owner = owner;
    record.id = id;
    const auto parentIt = table.records.find(parent);
    if (parentIt != table.records.end()) {
        record.parent = parent;
        parentIt->second.children.push_back(hwnd);
    }
    return hwnd;
}

void RemoveWindow(HWND hwnd)
{
    std::shared_ptr<ThreadQueue> queue;
    {
        WindowTable& table = Windows();
        std::lock_guard guard(table.lock);
        const auto it = table.records.find(hwnd);
        if (it == table.records.end())
            return;
        queue = it->second.queue;
        const auto parentIt = table.records.find(it->second.parent);
        if (parentIt != table.records.end())
            std::erase(parentIt->second.children, hwnd);
        for (HWND child : it->second.children) {
            const auto childIt = table.records.find(child);
            if (childIt != table.records.end())
                childIt->second.parent = nullptr;
        }
        table.records.erase(it);
        // Still under the table lock: a sender or poster decides that the
        // window exists and queues under this same lock, so whatever it
        // queued is seen and answered here, and after this nothing more can
        // be queued for the handle.
        std::lock_guard sync(Sync().lock);
        std::erase_if(queue->posted, [&](const PostedMessage& m) { return m.msg.hwnd == hwnd; });
        std::erase_if(queue->sent, [&](SentMessage* s) {
            if (s->hwnd != hwnd)
                return false;
            s->done = true;
            return true;
        });
    }
    Sync().changed.notify_all();
    // Timers belong to the window's own thread, which is the calling thread.
    for (auto it = queue->timers.begin(); it != queue->timers.end();) {
        if (it->hwnd == hwnd) {
            if (queue->waker)
                queue->waker->killTimer(it->qtTimerId);
            it = queue->timers.erase(it);
        } else {
            ++it;
        }
    }
}

bool LookupWindow(HWND hwnd, WindowRecord* copy)
{
    WindowTable& table = Windows();
    std::lock_guard guard(table.lock);
    const auto it = table.records.find(hwnd);
    if (it == table.records.end())
        return false;
    *copy = it->second;
    return true;
}

CWnd* WindowObject(HWND hwnd)
{
    WindowTable& table = Windows();
    std::lock_guard guard(table.lock);
    const auto it = table.records.find(hwnd);
    return it == table.records.end() ? nullptr : it->second.wnd;
}

bool EditWindow(HWND hwnd, const std::function<void(WindowRecord&)>& fn)
{
    WindowTable& table = Windows();
    std::lock_guard guard(table.lock);
    const auto it = table.records.find(hwnd);
    if (it == table.records.end())
        return false;
    fn(it->second);
    return true;
}

}  // namespace msgcore

using namespace msgcore;

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    SentMessage sent{hwnd, message, wParam, lParam};
    const std::shared_ptr<ThreadQueue> mine = CurrentQueue(false);
    std::unique_lock<std::mutex> lock;
    {
        WindowTable& table = Windows();
        std::lock_guard guard(table.lock);
        const auto it = table.records.find(hwnd);
        if (it == table.records.end())
            return 0;
        ThreadQueue& target = *it->second.queue;
        if (target.owner != std::this_thread::get_id()) {
            // Queued while the window is known to exist: RemoveWindow answers
            // it, or it is served, so the send never outlives the window.
            lock = std::unique_lock(Sync().lock);
            if (!target.alive)
                return 0;
            target.sent.push_back(&sent);
            WakeLocked(target);
        }
    }
    if (!lock.owns_lock())
        return CallProc(hwnd, message, wParam, lParam);
    Sync().changed.notify_all();
    while (!sent.done) {
        // Serving what is sent to this thread meanwhile keeps two threads
        // that send to each other from deadlocking.
        if (mine && !mine->sent.empty()) {
            lock.unlock();
            ServeSends(*mine);
            lock.lock();
            continue;
        }
        Sync().changed.wait(lock);
    }
    return sent.result;
}

namespace {

// Call with Sync().lock held.
BOOL PostLocked(ThreadQueue& queue, const MSG& msg)
{
    if (!queue.alive || queue.posted.size() >= kMaxPosted)
        return FALSE;
    queue.posted.push_back(PostedMessage{msg, queue.owner != std::this_thread::get_id()});
    WakeLocked(queue);
    return TRUE;
}

BOOL PostToQueue(const std::shared_ptr<ThreadQueue>& queue, const MSG& msg)
{
    BOOL posted = FALSE;
    {
        std::lock_guard guard(Sync().lock);
        posted = PostLocked(*queue, msg);
    }
    Sync().changed.notify_all();
    return posted;
}

// The queued message to hwnd with this id and lParam; call with Sync().lock held.
std::deque<PostedMessage>::iterator FindPostedLocked(ThreadQueue& queue, HWND hwnd, UINT message, LPARAM lParam)
{
    return std::find_if(queue.posted.begin(), queue.posted.end(), [&](const PostedMessage& m) {
        return m.msg.hwnd == hwnd && m.msg.message == message && m.msg.lParam == lParam;
    });
}

BOOL PostToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool replacing)
{
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = ::GetTickCount();
    BOOL posted = FALSE;
    {
        // As for a send: the window exists while the message is queued, so
        // RemoveWindow drops it with the window's other posted messages.
        WindowTable& table = Windows();
        std::lock_guard guard(table.lock);
        const auto it = table.records.find(hwnd);
        if (it == table.records.end())
            return FALSE;
        ThreadQueue& queue = *it->second.queue;
        std::lock_guard sync(Sync().lock);
        const auto queued = replacing ? FindPostedLocked(queue, hwnd, message, lParam) : queue.posted.end();
        if (queued != queue.posted.end()) {
            // Already on its way, and its thread already woken for it.
            queued->msg.wParam = wParam;
            return TRUE;
        }
        posted = PostLocked(queue, msg);
    }
    Sync().changed.notify_all();
    return posted;
}

}  // namespace

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd)
        return PostThreadMessage(::GetCurrentThreadId(), message, wParam, lParam);
    return PostToWindow(hwnd, message, wParam, lParam, false);
}

BOOL PostOrReplaceMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return hwnd ? PostToWindow(hwnd, message, wParam, lParam, true) : FALSE;
}

BOOL TakePostedMessage(HWND hwnd, UINT message, LPARAM lParam, WPARAM* wParam)
{
    WindowRecord record;
    if (!LookupWindow(hwnd, &record))
        return FALSE;
    std::lock_guard guard(Sync().lock);
    const auto queued = FindPostedLocked(*record.queue, hwnd, message, lParam);
    if (queued == record.queue->posted.end())
        return FALSE;
    if (wParam)
        *wParam = queued->msg.wParam;
    record.queue->posted.erase(queued);
    return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<ThreadQueue> target;
    if (threadId == ::GetCurrentThreadId()) {
        target = CurrentQueue(true);
    } else {
        std::lock_guard guard(Sync().lock);
        const auto it = QueuesById().find(threadId);
        if (it != QueuesById().end())
            target = it->second.lock();
    }
    if (!target)
        return FALSE;
    MSG msg;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = ::GetTickCount();
    return PostToQueue(target, msg);
}

void SetThreadMessageHandler(std::function<void(const MSG&)> handler)
{
    CurrentQueue(true)->threadMessageHandler = std::move(handler);
}

DWORD GetCurrentThreadId()
{
    if (!t_threadId)
        t_threadId = NextThreadId()++;
    return t_threadId;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId)
{
    WindowRecord record;
    if (!LookupWindow(hwnd, &record))
        return 0;
    if (processId)
        *processId = DWORD(::getpid());
    return record.queue->threadId;
}

DWORD GetTickCount()
{
    using namespace std::chrono;
    return DWORD(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

UINT RegisterWindowMessage(LPCTSTR name)
{
    if (!name || !*name)
        return 0;
    std::u16string key(name);
    for (char16_t& c : key) {
        const char32_t upper = QChar::toUpper(char32_t(c));
        if (upper <= 0xFFFF)
            c = char16_t(upper);
    }
    static std::mutex lock;  // guards names
    static std::map<std::u16string, UINT> names;
    std::lock_guard guard(lock);
    const auto it = names.find(key);
    if (it != names.end())
        return it->second;
    const UINT id = UINT(kFirstRegisteredMessage + names.size());
    if (id > 0xFFFF)
        return 0;
    names.emplace(std::move(key), id);
    return id;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc)
{
    if (hwnd) {
        WindowRecord record;
        if (!LookupWindow(hwnd, &record) || record.queue->owner != std::this_thread::get_id())
            return 0;
    } else if (!proc) {
        return 0;
    }
    const std::shared_ptr<ThreadQueue> queue = CurrentQueue(true);
    if (!queue->waker || !QAbstractEventDispatcher::instance())
        return 0;
    Waker* waker = queue->waker;
    if (!hwnd) {
        // Ids of window-less timers are unique in the thread.
        static std::atomic<UINT_PTR> nextId{0x1000};
        id = nextId++;
    }
    auto it = std::find_if(queue->timers.begin(), queue->timers.end(),
                           [&](const ThreadQueue::Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it != queue->timers.end()) {
        waker->killTimer(it->qtTimerId);
        queue->timers.erase(it);
    }
    const int qtTimerId = waker->startTimer(int(std::max(elapse_ms, kMinTimerDelay_ms)));
    if (qtTimerId == 0)
        return 0;
    queue->timers.push_back(ThreadQueue::Timer{hwnd, id, proc, qtTimerId});
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    const std::shared_ptr<ThreadQueue> queue = CurrentQueue(false);
    if (!queue)
        return FALSE;
    const auto it = std::find_if(queue->timers.begin(), queue->timers.end(),
                                 [&](const ThreadQueue::Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == queue->timers.end())
        return FALSE;
    if (queue->waker)
        queue->waker->killTimer(it->qtTimerId);
    queue->timers.erase(it);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    WindowTable& table = Windows();
    std::lock_guard guard(table.lock);
    return table.records.count(hwnd) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd)
{
    WindowRecord record;
    return LookupWindow(hwnd, &record) ? record.parent : nullptr;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    WindowRecord record;
    if (!LookupWindow(hwnd, &record))
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(record.proc);
    case GWLP_ID:
        return LONG_PTR(record.id);
    case GWLP_USERDATA:
        return record.userData;
    default:
        return 0;
    }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    LONG_PTR previous = 0;
    EditWindow(hwnd, [&](WindowRecord& record) {
        switch (index) {
        case GWLP_WNDPROC:
            previous = reinterpret_cast<LONG_PTR>(record.proc);
            if (value)
                record.proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_ID:
            previous = LONG_PTR(record.id);
            record.id = UINT(value);
            break;
        case GWLP_USERDATA:
            previous = record.userData;
            record.userData = value;
            break;
        default:
            break;
        }
    });
    return previous;
}

unsigned long msgcore::MessageActivity()
{
    // One counter per application, made by the first call that finds one.
    static std::atomic<QCoreApplication*> watched{nullptr};
    QCoreApplication* app = QCoreApplication::instance();
    if (app && watched.exchange(app) != app) {
        auto* filter = new InputCounter;
        filter->moveToThread(app->thread());
        filter->setParent(app);
        app->installEventFilter(filter);
    }
    return t_activity;
}

unsigned long msgcore::OtherThreadActivity()
{
    return t_otherThreadActivity;
}

bool msgcore::MessagesWaiting()
{
    const std::shared_ptr<ThreadQueue> queue = CurrentQueue(false);
    if (!queue)
        return false;
    std::lock_guard guard(Sync().lock);
    return !queue->posted.empty() || !queue->sent.empty();
}

BOOL PumpMessagesUntil(const std::function<bool()>& done, DWORD timeout_ms)
{
    using Clock = std::chrono::steady_clock;
    const std::shared_ptr<ThreadQueue> queue = CurrentQueue(true);
    const bool timed = timeout_ms != INFINITE;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    const bool qt = HaveQtLoop();
    // The loop sleeps until something is for this thread: a send or post
    // (from any thread, it wakes the thread's dispatcher), a Qt event, a
    // timer, a WakeMessageLoop, or the one single-shot timer at the
    // time-out. Nothing wakes it regularly.
    std::unique_ptr<QTimer> timeOut;
    if (qt && timed) {
        timeOut = std::make_unique<QTimer>();
        timeOut->setSingleShot(true);
        timeOut->setTimerType(Qt::PreciseTimer);
    }
    while (!done()) {
        const auto now = Clock::now();
        if (timed && now >= deadline)
            return FALSE;
        ServeAll(*queue);
        if (done())
            break;
        if (qt) {
            // Armed again whenever it is not pending: a nested loop may have
            // delivered it, or it may have come a little early.
            if (timeOut && !timeOut->isActive()) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
                timeOut->start(int(std::clamp<long long>(left, 1, std::numeric_limits<int>::max())));
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        } else {
            std::unique_lock lock(Sync().lock);
            const auto woken = [&] { return !queue->sent.empty() || !queue->posted.empty() || queue->nudged; };
            if (timed)
                Sync().changed.wait_until(lock, deadline, woken);
            else
                Sync().changed.wait(lock, woken);
            queue->nudged = false;
        }
    }
    return TRUE;
}

BOOL WakeMessageLoop(DWORD threadId)
{
    std::shared_ptr<ThreadQueue> target;
    {
        std::lock_guard guard(Sync().lock);
        const auto it = QueuesById().find(threadId);
        if (it != QueuesById().end())
            target = it->second.lock();
        if (!target || !target->alive)
            return FALSE;
        target->nudged = true;
        WakeLocked(*target);
    }
    Sync().changed.notify_all();
    return TRUE;
}

void PumpPendingMessages()
{
    const std::shared_ptr<ThreadQueue> queue = CurrentQueue(true);
    ServeAll(*queue);
    if (HaveQtLoop())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
