// The audio device output: a QAudioSink in pull mode on a thread of its own
// with its own event loop. The streaming thread fills a ring of samples; the
// sink pulls from it. Consumed = bytes the sink pulled.
#include "platform/dshow/DShowOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <limits>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tq::dshow {

namespace {

constexpr int kRing_ms = 1000;

// Runs fn on the thread of `context` and waits for it. The call is handed over and its end
// is awaited under a lock of ours; Qt carries only a wake-up without data. (Qt's own
// blocking call waits on a semaphore the thread checker cannot see, so everything fn
// touched read as a race between the two threads.)
class BlockingCalls {
public:
    static void Run(QObject* context, const std::function<void()>& fn)
    {
        Pending pending{&fn};
        QThread* thread = context->thread();
        {
            std::lock_guard<std::mutex> guard(Lock());
            Queues()[thread].push_back(&pending);
        }
        QMetaObject::invokeMethod(context, [] { RunPending(); }, Qt::QueuedConnection);
        std::unique_lock<std::mutex> guard(Lock());
        Finished().wait(guard, [&] { return pending.done; });
    }

private:
    struct Pending {
        const std::function<void()>* fn;
        bool done = false; // guarded by Lock()
    };

    // On the context's thread: runs every call waiting for it.
    static void RunPending()
    {
        QThread* self = QThread::currentThread();
        for (;;) {
            Pending* pending = nullptr;
            {
                std::lock_guard<std::mutex> guard(Lock());
                auto it = Queues().find(self);
                if (it == Queues().end() || it->second.empty()) {
                    if (it != Queues().end())
                        Queues().erase(it);
                    return;
                }
                pending = it->second.front();
                it->second.pop_front();
            }
            (*pending->fn)();
            {
                std::lock_guard<std::mutex> guard(Lock());
                pending->done = true;
            }
            Finished().notify_all();
        }
    }

    static std::mutex& Lock() // guards Queues() and every Pending::done
    {
        static std::mutex lock;
        return lock;
    }
    static std::condition_variable& Finished()
    {
        static std::condition_variable finished;
        return finished;
    }
    static std::map<QThread*, std::deque<Pending*>>& Queues()
    {
        static std::map<QThread*, std::deque<Pending*>> queues;
        return queues;
    }
};

// How long a pull waits for the streaming thread before it takes less.
constexpr auto kPullWait = std::chrono::milliseconds(20);

// The ring the streaming thread fills and the sink drains; m_lock guards the
// ring and its counters.
class RingDevice : public QIODevice {
public:
    explicit RingDevice(std::size_t capacity) : m_ring(capacity) {}

    bool isSequential() const override { return true; }
    // Never "at the end": the sink would stop pulling while decoding catches up.
    qint64 bytesAvailable() const override { return std::numeric_limits<int>::max(); }
    bool atEnd() const override { return false; }

    // Copies as much as fits; the number of bytes taken.
    std::size_t Put(const std::uint8_t* data, std::size_t count)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const std::size_t n = std::min(count, m_ring.size() - m_used);
        for (std::size_t i = 0; i < n; ++i)
            m_ring[(m_head + m_used + i) % m_ring.size()] = data[i];
        m_used += n;
        m_filled.notify_all();
        return n;
    }

    std::size_t Used() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_used;
    }
    std::size_t Capacity() const { return m_ring.size(); }

    qint64 TotalRead() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_read;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        const auto wanted = static_cast<std::size_t>(std::max<qint64>(maxSize, 0));
        m_filled.wait_for(lock, kPullWait, [&] { return m_used >= wanted; });
        const std::size_t n = std::min(wanted, m_used);
        for (std::size_t i = 0; i < n; ++i)
            data[i] = static_cast<char>(m_ring[(m_head + i) % m_ring.size()]);
        m_head = (m_head + n) % m_ring.size();
        m_used -= n;
        m_read += static_cast<qint64>(n);
        return static_cast<qint64>(n);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_filled;
    std::vector<std::uint8_t> m_ring;
    std::size_t m_head = 0;
    std::size_t m_used = 0;
    qint64 m_read = 0;
};

class DeviceOutput : public AudioOutput {
public:
    DeviceOutput(int rate, int channels) : AudioOutput(rate, channels) {}

    ~DeviceOutput() override
    {
        if (m_context == nullptr)
            return;
        BlockingCalls::Run(m_context, [this] {
            if (m_sink != nullptr) {
                m_sink->stop();
                delete m_sink;
                m_sink = nullptr;
            }
        });
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }

    // Opens the default device on the private thread; false when it cannot.
    bool Open()
    {
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_thread.start();
        bool opened = false;
        BlockingCalls::Run(m_context, [this, &opened] {
            const QAudioDevice device = QMediaDevices::defaultAudioOutput();
            if (device.isNull())
                return;
            QAudioFormat format;
            format.setSampleRate(Rate());
            format.setChannelCount(Channels());
            format.setSampleFormat(QAudioFormat::Int16);
            if (!device.isFormatSupported(format))
                return;
            const std::size_t second = static_cast<std::size_t>(Channels()) * 2 * static_cast<std::size_t>(Rate());
            m_ring = std::make_unique<RingDevice>(second * kRing_ms / 1000);
            // Unbuffered: the sink takes what it asks for, not 16 KiB ahead of it.
            m_ring->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            m_sink = new QAudioSink(device, format);
            opened = m_sink->error() == QAudio::NoError;
        });
        return opened;
    }

    bool Write(const std::uint8_t* data, int frames, const std::atomic<bool>& stop) override
    {
        if (m_ring->Used() >= m_ring->Capacity() / 2)
            StartOnce();
        const std::size_t frameBytes = static_cast<std::size_t>(Channels()) * 2;
        std::size_t left = static_cast<std::size_t>(frames) * frameBytes;
        while (left > 0 && !stop.load()) {
            const std::size_t put = m_ring->Put(data, left);
            data += put;
            left -= put;
            if (left > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return !stop.load();
    }

    void Flush() override { StartOnce(); }

    LONGLONG Consumed() override { return m_ring->TotalRead() / (Channels() * 2); }

    DShowOutputKind Kind() const override { return DShowOutputKind::Device; }

private:
    // The sound server stops a stream that runs dry and waits for it to fill up
    // again, which a pulling sink never does: the sink starts only once the ring
    // holds half a second (or the stream has ended) and the ring never runs dry
    // while decoding keeps ahead.
    void StartOnce()
    {
        if (m_started)
            return;
        m_started = true;
        QMetaObject::invokeMethod(m_context, [this] { m_sink->start(m_ring.get()); }, Qt::QueuedConnection);
    }

    QThread m_thread;
    QObject* m_context = nullptr; // lives on m_thread; the sink is made and freed there
    QAudioSink* m_sink = nullptr;
    std::unique_ptr<RingDevice> m_ring;
    bool m_started = false; // streaming thread only: the sink starts once the ring is half full
};

} // namespace

std::shared_ptr<AudioOutput> OpenDeviceOutput(int rate, int channels)
{
    if (QCoreApplication::instance() == nullptr)
        return nullptr;
    // The stream's own rate first; a device that refuses it gets a common one.
    for (const int candidate : {rate, 48000, 44100}) {
        if (candidate <= 0)
            continue;
        auto output = std::make_shared<DeviceOutput>(candidate, channels);
        if (output->Open())
            return output;
    }
    return nullptr;
}

} // namespace tq::dshow
