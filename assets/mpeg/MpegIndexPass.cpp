#include "assets/mpeg/MpegIndexPass.h"

#include "assets/mpeg/CBitReader.h"
#include "platform/mpeg/input/MpegInput.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Hands the bytes the index reads to the audio scan's thread. The blocks are the index's
// own read-ahead buffers, held until the scan has taken their bytes; the index's reading
// waits while the scan holds all of them, so memory stays bounded.
class CIndexBytesFeed final : public MpegByteObserver, public CByteFeed {
public:
    // The index's side.
    void Bytes(std::shared_ptr<const void> keep, const uint8_t* data, std::size_t size) override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_readerDone)
                return;
            m_blocks.push_back(Block{std::move(keep), data, size});
            m_queued += size;
        }
        m_changed.notify_all();
    }
    void End(bool whole) override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_ended = true;
            m_whole = whole;
        }
        m_changed.notify_all();
    }

    // The audio scan's side.
    UINT Read(BYTE* dest, UINT count) override { return Take(dest, count, true); }
    UINT Peek(BYTE* dest, UINT count) override { return Take(dest, count, false); }
    const BYTE* Map(UINT count) override
    {
        std::shared_ptr<const void> released; // let go of outside the lock
        std::unique_lock<std::mutex> lock(m_lock);
        released = std::move(m_mapped);
        m_changed.wait(lock, [&] { return m_ended || m_queued >= count; });
        if (m_blocks.empty() || m_blocks.front().size - m_offset < count)
            return nullptr;
        Block& front = m_blocks.front();
        const BYTE* view = front.data + m_offset;
        m_offset += count;
        m_queued -= count;
        if (m_offset == front.size) {
            m_mapped = std::move(front.keep);
            m_blocks.pop_front();
            m_offset = 0;
        } else {
            m_mapped = front.keep;
        }
        return view;
    }
    /// The scan reads no more: its blocks go back, and later ones are not kept.
    void ReaderDone()
    {
        std::deque<Block> dropped;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_readerDone = true;
            dropped.swap(m_blocks);
            m_queued = 0;
            m_mapped.reset();
        }
    }

    /// After both sides are done: the scan saw the whole file.
    bool Whole()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_ended && m_whole;
    }

private:
    struct Block {
        std::shared_ptr<const void> keep;
        const uint8_t* data;
        std::size_t size;
    };

    UINT Take(BYTE* dest, UINT count, bool consume)
    {
        std::deque<Block> done;  // let go of outside the lock
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [&] { return m_ended || m_queued >= count; });
        UINT copied = 0;
        for (std::size_t i = 0; i < m_blocks.size() && copied < count; ++i) {
            const Block& block = m_blocks[i];
            const std::size_t from = i == 0 ? m_offset : 0;
            const auto step = static_cast<UINT>(std::min<std::size_t>(count - copied, block.size - from));
            std::memcpy(dest + copied, block.data + from, step);
            copied += step;
        }
        if (consume) {
            std::size_t left = copied;
            while (left > 0) {
                const std::size_t step = std::min(left, m_blocks.front().size - m_offset);
                m_offset += step;
                left -= step;
                if (m_offset == m_blocks.front().size) {
                    done.push_back(std::move(m_blocks.front()));
                    m_blocks.pop_front();
                    m_offset = 0;
                }
            }
            m_queued -= copied;
        }
        lock.unlock();
        return copied;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Block> m_blocks;
    std::shared_ptr<const void> m_mapped;  // the block of the bytes last taken in place
    std::size_t m_offset = 0;  // bytes of the first block already taken
    std::size_t m_queued = 0;
    bool m_ended = false;
    bool m_whole = false;
    bool m_readerDone = false;
};

} // namespace

int IndexWithAudioScan(MpegStreamRecord* record, LPCTSTR path, CMpgAudioInfoList* list, CProgressTask* progress,
                       int* audioResult, bool* onePass, bool sideBySideAllowed)
{
    if (audioResult != nullptr)
        *audioResult = 0;
    if (onePass != nullptr)
        *onePass = false;
    if (record == nullptr)
        return MPEGIN_BAD_ARGUMENT;
    struct stat info {};
    const bool sideBySide = sideBySideAllowed && list != nullptr && path != nullptr &&
                            record->useFileCallbacks == 0 && stat(record->fileName.c_str(), &info) == 0;
    if (!sideBySide) {
        const int result = MpegInOpen(record, record->fileName.c_str());
        if (result == MPEGIN_OK && list != nullptr) {
            const int scanned = ScanAudioStreams(path, 0, *list, progress);
            if (audioResult != nullptr)
                *audioResult = scanned;
        }
        return result;
    }

    CIndexBytesFeed feed;
    CMpgAudioInfoList fed;
    int fedResult = 0;
    bool fedFailed = false;
    const CString fedPath(path);
    std::thread scan;
    try {
        scan = std::thread([&] {
            try {
                fedResult = ScanFedAudioStreams(fedPath, feed, static_cast<ULONGLONG>(info.st_size), fed);
            } catch (...) {
                fedFailed = true; // memory ran out: the scan below reads the file itself
            }
            feed.ReaderDone();
        });
    } catch (const std::system_error&) {
        // No thread to spare: index, then scan the file.
        return IndexWithAudioScan(record, path, list, progress, audioResult, onePass, false);
    }
    record->byteObserver = &feed;
    const int result = MpegInOpen(record, record->fileName.c_str());
    record->byteObserver = nullptr;
    scan.join();
    if (result != MPEGIN_OK)
        return result;
    int scanned = 0;
    if (feed.Whole() && !fedFailed) {
        for (auto& entry : fed)
            list->push_back(std::move(entry));
        scanned = fedResult;
        if (onePass != nullptr)
            *onePass = true;
    } else {
        scanned = ScanAudioStreams(path, 0, *list, progress);
    }
    if (audioResult != nullptr)
        *audioResult = scanned;
    return result;
}
