// Row bands: a large draw or fill is split into horizontal bands that the
// calling thread and a few workers draw at once. Every pixel of a draw
// depends only on its own position (edge functions, taps and weights are
// worked out from absolute coordinates, whatever the clip), so the bands
// give the pixels one pass over the whole area gives.

#include "platform/d3d8/D3D8Private.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace d3d8_detail {
namespace {

// Below this many pixels a draw is not worth waking anyone for. Off for
// every size: measured on a machine whose cores were busy, the bands made a
// menu frame slower, not faster (they pay only on idle cores). Tests still
// split draws through SetTestBandRows.
constexpr long long kMinBandedArea = std::numeric_limits<long long>::max();
// Bands are never thinner than this (unless a test asks for it).
constexpr long long kMinBandRows = 16;
constexpr unsigned kMaxWorkers = 3;

std::atomic<int> g_testBandRows{0};

// Workers that take bands of the one job running at a time. The caller takes
// bands as well and waits only for bands a worker has begun, so a busy
// machine that leaves the workers asleep costs a wake-up, not the frame.
class BandPool {
public:
    static BandPool& Instance()
    {
        // Never destroyed: workers may still be asleep in it when the program ends.
        static BandPool* const pool = new BandPool;
        return *pool;
    }

    unsigned Workers() const { return static_cast<unsigned>(m_workers.size()); }

    /// Runs f(i) for every i in [0, count); false, running nothing, while
    /// another thread's job has the pool.
    bool Run(int count, const std::function<void(int)>& f)
    {
        std::unique_lock<std::mutex> running(m_runLock, std::try_to_lock);
        if (!running.owns_lock())
            return false;
        std::unique_lock<std::mutex> lock(m_lock);
        m_job = &f;
        m_next = 0;
        m_count = count;
        m_finished = 0;
        m_wake.notify_all();
        TakeBands(lock);
        m_done.wait(lock, [this] { return m_finished == m_count; });
        m_job = nullptr;
        return true;
    }

private:
    BandPool()
    {
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned workers = cores > 1 ? std::min(kMaxWorkers, cores - 1) : 0;
        try {
            for (unsigned i = 0; i < workers; ++i) {
                m_workers.emplace_back([this] { Work(); });
                m_workers.back().detach();
            }
        } catch (const std::system_error&) {
            // Fewer workers (none at worst): the caller draws the rest.
        }
    }

    // With the lock held: draws bands until none is left to begin.
    void TakeBands(std::unique_lock<std::mutex>& lock)
    {
        while (m_job && m_next < m_count) {
            const int band = m_next++;
            const std::function<void(int)>& job = *m_job;
            lock.unlock();
            job(band);
            lock.lock();
            if (++m_finished == m_count)
                m_done.notify_all();
        }
    }

    void Work()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_job && m_next < m_count; });
            TakeBands(lock);
        }
    }

    std::mutex m_runLock;  // one job at a time
    std::mutex m_lock;     // guards the fields below
    std::condition_variable m_wake, m_done;
    const std::function<void(int)>* m_job = nullptr;
    int m_next = 0, m_count = 0, m_finished = 0;
    std::vector<std::thread> m_workers;
};

}  // namespace

void SetTestBandRows(int rows)
{
    g_testBandRows = std::max(0, rows);
}

void ForEachBand(const PixelRect& area, long long work, const std::function<void(const PixelRect&)>& f)
{
    if (area.Empty())
        return;
    const long long height = area.y1 - area.y0;
    long long rows = g_testBandRows.load();
    if (rows <= 0) {
        // Decided before the pool is asked for, so no worker starts while bands are off.
        if (work < kMinBandedArea || height < 2 * kMinBandRows) {
            f(area);
            return;
        }
        BandPool& pool = BandPool::Instance();
        if (pool.Workers() == 0) {
            f(area);
            return;
        }
        // Twice as many bands as threads evens out bands that cost more.
        const long long bands = 2 * (static_cast<long long>(pool.Workers()) + 1);
        rows = std::max(kMinBandRows, (height + bands - 1) / bands);
    }
    const int count = static_cast<int>((height + rows - 1) / rows);
    const auto band = [&](int i) {
        const long long y0 = area.y0 + i * rows;
        f(PixelRect{area.x0, y0, area.x1, std::min(area.y1, y0 + rows)});
    };
    if (count > 1 && BandPool::Instance().Run(count, band))
        return;
    for (int i = 0; i < count; ++i)
        band(i);
}

}  // namespace d3d8_detail
