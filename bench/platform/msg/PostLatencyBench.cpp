// How long a message from a worker thread takes to reach a handler on a
// thread that sleeps in its message loop (PumpMessagesUntil), as build
// progress, the index runner and the job list reach the user-interface
// thread: a PostMessage until its handler runs, and a SendMessage until it
// returns to the worker. The reference is Qt's own: an event posted from a
// worker to an object of a thread in QEventLoop::exec. The worker waits a
// varying 2-12 ms before each message, so the loop is asleep when it comes.
// Each turn gives its median, and its slowest message apart. Goal: the post's
// median within 2x of Qt's (or under 0.2 ms).
//   QT_QPA_PLATFORM=offscreen build/bin/bench_platform_msg_post_latency [messages a turn (200)] [turns (3)]

#include "bench/BenchSupport.h"
#include "platform/msg/CWnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr UINT WM_STAMPED = WM_APP + 1;

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(bench::Clock::now().time_since_epoch()).count();
}

double MsSince(std::int64_t stamp)
{
    return double(NowNs() - stamp) / 1e6;
}

// Each message carries the time it was posted.
class CStampWnd : public CWnd {
public:
    std::vector<double> latencies;

protected:
    LRESULT OnStamped(WPARAM, LPARAM lParam)
    {
        latencies.push_back(MsSince(std::int64_t(lParam)));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CStampWnd, CWnd)
    ON_MESSAGE(WM_STAMPED, OnStamped)
END_MESSAGE_MAP()

class StampEvent : public QEvent {
public:
    static Type Kind()
    {
        static const Type type = Type(registerEventType());
        return type;
    }
    explicit StampEvent(std::int64_t at) : QEvent(Kind()), stamp(at) {}
    std::int64_t stamp;
};

class StampObject : public QObject {
public:
    std::vector<double> latencies;
    int expected = 0;
    QEventLoop* loop = nullptr;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != StampEvent::Kind())
            return QObject::event(e);
        latencies.push_back(MsSince(static_cast<StampEvent*>(e)->stamp));
        if (int(latencies.size()) == expected && loop)
            loop->quit();
        return true;
    }
};

// Runs `send` count times on a worker, each after a pause of 2-12 ms.
std::thread Worker(int count, unsigned seed, std::function<void()> send)
{
    return std::thread([count, seed, send = std::move(send)] {
        std::minstd_rand pick(seed);
        for (int i = 0; i < count; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(2000 + pick() % 10000));
            send();
        }
    });
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int turns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    std::vector<double> ourPost, ourSend, qtPost, ourPostWorst, qtPostWorst;
    const auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    for (int turn = 0; turn < turns; ++turn) {
        CStampWnd wnd;
        if (!wnd.CreateMessageWindow(u"stamps"))
            bench::OursFailed("no message window");
        const HWND hwnd = wnd.m_hWnd;
        std::thread poster = Worker(count, unsigned(turn + 1), [hwnd] { ::PostMessage(hwnd, WM_STAMPED, 0, LPARAM(NowNs())); });
        if (!PumpMessagesUntil([&] { return int(wnd.latencies.size()) == count; }, 120000))
            bench::OursFailed("%zu of %d posted messages arrived", wnd.latencies.size(), count);
        poster.join();
        ourPost.push_back(bench::Median(wnd.latencies));
        ourPostWorst.push_back(worst(wnd.latencies));

        std::vector<double> sends;
        std::atomic<bool> sent = false;
        std::thread sender = Worker(count, unsigned(turn + 7), [&] {
            const std::int64_t stamp = NowNs();
            ::SendMessage(hwnd, WM_NULL, 0, 0);
            sends.push_back(MsSince(stamp));
        });
        std::thread ender([&] {
            sender.join();
            sent = true;
            ::PostMessage(hwnd, WM_NULL, 0, 0);  // the loop below looks at `sent` once more
        });
        PumpMessagesUntil([&] { return sent.load(); }, 120000);
        ender.join();
        if (int(sends.size()) != count)
            bench::OursFailed("%zu of %d sends returned", sends.size(), count);
        ourSend.push_back(bench::Median(sends));

        StampObject target;
        QEventLoop loop;
        target.expected = count;
        target.loop = &loop;
        std::thread qtPoster = Worker(count, unsigned(turn + 1), [&target] {
            QCoreApplication::postEvent(&target, new StampEvent(NowNs()));
        });
        loop.exec();
        qtPoster.join();
        qtPost.push_back(bench::Median(target.latencies));
        qtPostWorst.push_back(worst(target.latencies));
    }
    std::printf("%d messages a turn from a worker to a sleeping loop, %d turns; each figure a turn's median\n", count,
                turns);
    bench::PrintSpread("SendMessage until it returns (ms)", ourSend, "ms");
    bench::PrintSpread("PostMessage, slowest of a turn (ms)", ourPostWorst, "ms");
    bench::PrintSpread("Qt postEvent, slowest of a turn (ms)", qtPostWorst, "ms");
    const std::vector<double> ratios =
        bench::PrintTurns("PostMessage until handled", ourPost, "Qt postEvent until handled", qtPost, "post / Qt", "ms");
    bench::Goals goals;
    const double ours = bench::Median(ourPost);
    if (ours < 0.2)
        goals.AtMost("post, median (ms)", ours, 0.2);
    else
        goals.AtMost("post / Qt, median", bench::Median(ratios), 2.0);
    return goals.End();
}
