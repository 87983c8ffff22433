#include "platform/msg/CWnd.h"
#include "platform/msg/MsgPrivate.h"

#include "tests/platform/msg/MsgTestApp.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr UINT WM_WORK = WM_USER + 300;
constexpr UINT WM_CLOSE_TREE = WM_USER + 301;

constexpr int kOwners = 3;
constexpr int kSenders = 8;
constexpr int kRounds = 300;
// Far above the time a send to a gone window takes, so only a stranded send
// exceeds it; the test then serves the stranded sends so it can end.
constexpr auto kSendBound = std::chrono::seconds(5);

// A window whose handler answers the work message, and which destroys its
// whole tree (itself and its child) when asked from a handler.
class CTargetWnd : public CWnd {
protected:
    LRESULT OnWork(WPARAM, LPARAM) { return 1; }
    LRESULT OnCloseTree(WPARAM, LPARAM)
    {
        DestroyWindow();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTargetWnd, CWnd)
    ON_MESSAGE(WM_WORK, OnWork)
    ON_MESSAGE(WM_CLOSE_TREE, OnCloseTree)
END_MESSAGE_MAP()

// Counts finished senders; owners wait on it plainly, without serving sends.
struct Finish {
    std::mutex lock;  // guards finished
    std::condition_variable changed;
    int finished = 0;

    void Add()
    {
        {
            std::lock_guard guard(lock);
            ++finished;
        }
        changed.notify_all();
    }
    bool WaitAll(std::chrono::steady_clock::duration bound)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, bound, [&] { return finished == kSenders; });
    }
    bool All()
    {
        std::lock_guard guard(lock);
        return finished == kSenders;
    }
};

bool QueueHoldsSends(const std::shared_ptr<msgcore::ThreadQueue>& queue)
{
    std::lock_guard guard(msgcore::Sync().lock);
    return !queue->sent.empty();
}

struct RoundResult {
    std::atomic<int> ownersTimedOut = 0;
    std::atomic<int> ownersLeftQueued = 0;
    std::atomic<int> sendsToGoneWindowsNotZero = 0;
};

// One round: every owner makes a parent and a child window, pumps while the
// senders hammer them, destroys the tree (from a handler on odd owners,
// between two pump passes on the others), then waits for the senders without
// serving anything.
void RunRound(int round, RoundResult& result)
{
    std::array<std::atomic<HWND>, kOwners * 2> windows{};
    std::atomic<int> ready = 0;
    std::atomic<bool> go = false;
    Finish finish;

    std::vector<std::thread> owners;
    for (int o = 0; o < kOwners; ++o) {
        owners.emplace_back([&, o] {
            CTargetWnd parent;
            CTargetWnd child;
            parent.CreateMessageWindow(u"parent");
            child.CreateMessageWindow(u"child", &parent);
            windows[o * 2] = parent.m_hWnd;
            windows[o * 2 + 1] = child.m_hWnd;
            ++ready;
            while (!go)
                std::this_thread::yield();
            // Serve for a short, varying while, so destruction meets sends in
            // every state: parked, being served, just looked up.
            const int passes = 1 + (round + o) % 4;
            for (int p = 0; p < passes; ++p) {
                PumpPendingMessages();
                std::this_thread::yield();
            }
            if ((round + o) % 2) {
                ::PostMessage(parent.m_hWnd, WM_CLOSE_TREE, 0, 0);
                PumpMessagesUntil([&] { return !::IsWindow(parent.m_hWnd); }, 10000);
            } else {
                PumpPendingMessages();
                parent.DestroyWindow();
            }
            const auto queue = msgcore::CurrentQueue(false);
            if (!finish.WaitAll(kSendBound)) {
                ++result.ownersTimedOut;
                if (QueueHoldsSends(queue))
                    ++result.ownersLeftQueued;
                // The senders' ends are no messages to this thread: looked at between short pumps.
                while (!finish.All())
                    PumpMessagesUntil([&] { return finish.All(); }, 10);
            }
        });
    }
    while (ready < kOwners)
        std::this_thread::yield();

    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&, s] {
            std::minstd_rand pick(unsigned(round * kSenders + s + 1));
            while (!go)
                std::this_thread::yield();
            while (true) {
                bool anyLeft = false;
                for (const auto& w : windows)
                    anyLeft = anyLeft || ::IsWindow(w);
                if (!anyLeft)
                    break;
                const HWND target = windows[pick() % windows.size()];
                const bool wasGone = !::IsWindow(target);
                const LRESULT answer = ::SendMessage(target, WM_WORK, 0, 0);
                if (wasGone && answer != 0)
                    ++result.sendsToGoneWindowsNotZero;
            }
            finish.Add();
        });
    }
    go = true;
    for (std::thread& t : senders)
        t.join();
    for (std::thread& t : owners)
        t.join();
}

class MsgLoadTest : public MsgTest {};

}  // namespace

// Many senders race the destruction of their target windows on two or three
// owner threads. Every send to a window that no longer exists returns 0 at
// once, whatever the interleaving, so an owner that destroys its windows and
// then waits plainly for the senders never hangs, and no send is left parked
// in its queue.
TEST_F(MsgLoadTest, SendsRacingDestroyWindowAllReturnWhileTheOwnerWaitsPlainly)
{
    RoundResult result;
    for (int round = 0; round < kRounds; ++round) {
        RunRound(round, result);
        if (result.ownersTimedOut > 0)
            break;
    }
    EXPECT_EQ(result.ownersTimedOut, 0);
    EXPECT_EQ(result.ownersLeftQueued, 0);
    EXPECT_EQ(result.sendsToGoneWindowsNotZero, 0);
}
