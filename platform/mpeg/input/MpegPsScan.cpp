#include "platform/mpeg/input/MpegPsScan.h"

#include "platform/fileio/RawFile.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tq::mpeg {
namespace {

constexpr int64_t kNoTime = INT64_MIN;          // the demuxer's "no time stamp"
constexpr std::size_t kWindow = 1u << 20;       // bytes read at a time: kept in the cache while scanned
constexpr int64_t kSyncLimit = 100000;          // bytes the demuxer searches for a start code at once
constexpr int64_t kWrapGuard = 60 * 90000;      // the demuxer's wrap reference lies 60 s before the first stamp
constexpr int64_t kWrapLimit = (int64_t{1} << 33) - (int64_t{1} << 30);
constexpr int kEndNotFound = -100;
constexpr int kStampSlots = 4;                  // PES stamps the parser remembers

std::atomic<PsIndexMode> g_mode{PsIndexMode::Auto};

uint32_t ReadBe32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The first 00 00 01 lying wholly in [p, end), or null; 32 or 16 places at a time where
// the processor allows.
const uint8_t* FindPrefixBytewise(const uint8_t* p, const uint8_t* end) {
    for (; end - p >= 3; ++p)
        if (p[0] == 0 && p[1] == 0 && p[2] == 1) return p;
    return nullptr;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) const uint8_t* FindPrefixAvx2(const uint8_t* p, const uint8_t* end) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi8(1);
    while (end - p >= 34) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2));
        const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, zero), _mm256_cmpeq_epi8(b, zero)), _mm256_cmpeq_epi8(c, one))));
        if (mask != 0) return p + __builtin_ctz(mask);
        p += 32;
    }
    return FindPrefixBytewise(p, end);
}
#endif

const uint8_t* FindPrefixSse2(const uint8_t* p, const uint8_t* end) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    while (end - p >= 18) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
        const int mask = _mm_movemask_epi8(
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(b, zero)), _mm_cmpeq_epi8(c, one)));
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    return FindPrefixBytewise(p, end);
}

// The first 00 00 01 xx lying wholly in [p, end) whose xx is not a slice (0x01-0xAF).
const uint8_t* FindOtherThanSliceBytewise(const uint8_t* p, const uint8_t* end) {
    for (; end - p >= 4; ++p)
        if (p[0] == 0 && p[1] == 0 && p[2] == 1 && (p[3] == 0 || p[3] > 0xAF)) return p;
    return nullptr;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) const uint8_t* FindOtherThanSliceAvx2(const uint8_t* p, const uint8_t* end) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i lastSlice = _mm256_set1_epi8(static_cast<char>(0xAE));  // slice code - 1
    while (end - p >= 35) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2));
        const auto prefix = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, zero), _mm256_cmpeq_epi8(b, zero)), _mm256_cmpeq_epi8(c, one))));
        if (prefix != 0) {
            // A code byte minus one at most 0xAE (unsigned) is a slice.
            const __m256i d = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 3)), one);
            const auto slice = static_cast<unsigned>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(d, lastSlice), d)));
            const unsigned other = prefix & ~slice;
            if (other != 0) return p + __builtin_ctz(other);
        }
        p += 32;
    }
    return FindOtherThanSliceBytewise(p, end);
}
#endif

using PrefixFinder = const uint8_t* (*)(const uint8_t*, const uint8_t*);

PrefixFinder ChoosePrefixFinder() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();  // this runs while static objects are made
    if (__builtin_cpu_supports("avx2")) return FindPrefixAvx2;
#endif
    return FindPrefixSse2;
}

const PrefixFinder FindPrefix = ChoosePrefixFinder();

PrefixFinder ChooseOtherThanSliceFinder() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return FindOtherThanSliceAvx2;
#endif
    return FindOtherThanSliceBytewise;
}

const PrefixFinder FindOtherThanSlice = ChooseOtherThanSliceFinder();

// As FindStartCode, passing over slice start codes (what the parser does while inside a
// picture's slices). `state` comes back as FindStartCode would leave it at the code found
// or, where there is none, at `end`.
const uint8_t* FindStartCodeAfterSlices(const uint8_t* p, const uint8_t* end, uint32_t* state) {
    if (p >= end) return end;
    const uint8_t* start = p;
    for (int i = 0; i < 3; ++i) {
        const uint32_t shifted = *state << 8;
        *state = shifted + *p++;
        if ((shifted == 0x100 && (*state & 0xFF) != 0 && (*state & 0xFF) <= 0xAF) ) {
            if (p == end) return p;
            continue;  // a slice
        }
        if (shifted == 0x100 || p == end) return p;
    }
    if (const uint8_t* code = FindOtherThanSlice(start, end)) {
        *state = ReadBe32(code);
        return code + 4;
    }
    *state = ReadBe32(end - 4);
    return end;
}

// The first start code at or after `p` in the way the parser's search goes: `state` holds
// the last four bytes before `p` (its first three steps still look at them), later steps
// look at memory from `p` on. Returns the byte after the code's last byte, or `end`.
const uint8_t* FindStartCode(const uint8_t* p, const uint8_t* end, uint32_t* state) {
    if (p >= end) return end;
    for (int i = 0; i < 3; ++i) {
        const uint32_t shifted = *state << 8;
        *state = shifted + *p++;
        if (shifted == 0x100 || p == end) return p;
    }
    // A code starting at p - 3 or later, with its last byte before `end`.
    if (const uint8_t* prefix = FindPrefix(p - 3, end - 1)) {
        *state = ReadBe32(prefix);
        return prefix + 4;
    }
    *state = ReadBe32(end - 4);
    return end;
}

// Blocks of the file read ahead on a thread of their own, so reading overlaps the scan.
// A block's buffer has room in front for the end of the block before, which the window
// copies there so that a packet across the seam lies in one piece. Buffers go back to the
// pool when the last holder (the window or the byte observer) lets go of them.
class BlockReader {
public:
    struct Block {
        std::shared_ptr<uint8_t> buffer;  // kHeadroom bytes, then the block's bytes
        int64_t offset = 0;
        std::size_t size = 0;
    };
    static constexpr std::size_t kHeadroom = 128u << 10;
    static constexpr int kBuffers = 8;

    explicit BlockReader(fileio::RawFile& file, int64_t size) : m_file(file), m_size(size), m_shared(std::make_shared<Shared>()) {
        m_thread = std::thread([this] { ReadAll(); });
    }
    ~BlockReader() {
        {
            std::lock_guard<std::mutex> lock(m_shared->lock);
            m_shared->stop = true;
        }
        m_shared->changed.notify_all();
        m_thread.join();
    }
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    /// The next block in file order; false at the end of the file or on a read failure.
    bool Next(Block* block) {
        std::unique_lock<std::mutex> lock(m_shared->lock);
        m_shared->changed.wait(lock, [&] { return !m_shared->ready.empty() || m_shared->finished; });
        if (m_shared->ready.empty()) return false;
        *block = std::move(m_shared->ready.front());
        m_shared->ready.pop_front();
        m_shared->changed.notify_all();
        return true;
    }

private:
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<uint8_t*> spare;
        int lent = 0;  // buffers out of the pool
        std::deque<Block> ready;
        bool stop = false;
        bool finished = false;  // no more blocks will come
        ~Shared() {
            for (uint8_t* buffer : spare) delete[] buffer;
        }
    };

    // A buffer from the pool, waiting while all are lent; null when told to stop.
    std::shared_ptr<uint8_t> Lend() {
        std::unique_lock<std::mutex> lock(m_shared->lock);
        m_shared->changed.wait(lock, [&] { return m_shared->stop || m_shared->lent < kBuffers; });
        if (m_shared->stop) return nullptr;
        uint8_t* raw = nullptr;
        if (!m_shared->spare.empty()) {
            raw = m_shared->spare.back();
            m_shared->spare.pop_back();
        } else {
            raw = new uint8_t[kHeadroom + kWindow];
        }
        ++m_shared->lent;
        std::shared_ptr<Shared> shared = m_shared;
        return std::shared_ptr<uint8_t>(raw, [shared](uint8_t* buffer) {
            {
                std::lock_guard<std::mutex> back(shared->lock);
                shared->spare.push_back(buffer);
                --shared->lent;
            }
            shared->changed.notify_all();
        });
    }

    void ReadAll() {
        for (int64_t offset = 0; offset < m_size;) {
            std::shared_ptr<uint8_t> buffer;
            try {
                buffer = Lend();
            } catch (...) {
                break;  // no memory: the scan ends as on a read failure
            }
            if (!buffer) break;
            const auto size = static_cast<std::size_t>(std::min<int64_t>(kWindow, m_size - offset));
            if (!m_file.ReadAt(buffer.get() + kHeadroom, size, static_cast<uint64_t>(offset))) break;
            {
                std::lock_guard<std::mutex> lock(m_shared->lock);
                m_shared->ready.push_back(Block{std::move(buffer), offset, size});
            }
            m_shared->changed.notify_all();
            offset += static_cast<int64_t>(size);
        }
        {
            std::lock_guard<std::mutex> lock(m_shared->lock);
            m_shared->finished = true;
        }
        m_shared->changed.notify_all();
    }

    fileio::RawFile& m_file;
    int64_t m_size;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

// The file through a window moving forwards over the read-ahead blocks; every block goes
// once, in order, to the byte observer.
class Window {
public:
    explicit Window(MpegByteObserver* observer) : m_observer(observer) {}

    bool Open(const std::string& path) {
        if (!m_file.OpenRead(path)) return false;
        fileio::FileStamp stamp;
        if (!m_file.Stamp(&stamp)) return false;
        m_size = static_cast<int64_t>(stamp.size);
        m_reader = std::make_unique<BlockReader>(m_file, m_size);
        return true;
    }
    int64_t Size() const { return m_size; }
    /// Bytes [pos, pos + count) clipped to the file, count at most kHeadroom; null on a read
    /// failure or for bytes behind the window. `got` tells how many are there.
    const uint8_t* At(int64_t pos, std::size_t count, std::size_t* got) {
        const int64_t end = std::min<int64_t>(pos + static_cast<int64_t>(std::min(count, BlockReader::kHeadroom)), m_size);
        *got = end > pos ? static_cast<std::size_t>(end - pos) : 0;
        if (*got == 0) return m_empty;
        if (pos < m_start) return nullptr;
        while (end > m_start + static_cast<int64_t>(m_length))
            if (!Advance(pos)) return nullptr;
        return m_data + (pos - m_start);
    }
    /// Takes the rest of the file, for the observer.
    bool ReadToEnd() {
        while (m_start + static_cast<int64_t>(m_length) < m_size)
            if (!Advance(m_size)) return false;
        return true;
    }

private:
    // Moves to the next block, keeping the bytes from `keepFrom` on in front of it.
    bool Advance(int64_t keepFrom) {
        BlockReader::Block next;
        if (!m_reader->Next(&next)) return false;
        const int64_t oldEnd = m_start + static_cast<int64_t>(m_length);
        const std::size_t tail = keepFrom < oldEnd ? static_cast<std::size_t>(oldEnd - keepFrom) : 0;
        uint8_t* data = next.buffer.get() + BlockReader::kHeadroom;
        if (tail > 0) std::memcpy(data - tail, m_data + (keepFrom - m_start), tail);
        if (m_observer != nullptr) m_observer->Bytes(next.buffer, data, next.size);
        m_block = std::move(next.buffer);
        m_data = data - tail;
        m_start = next.offset - static_cast<int64_t>(tail);
        m_length = tail + next.size;
        return true;
    }

    MpegByteObserver* m_observer;
    fileio::RawFile m_file;
    int64_t m_size = 0;
    std::unique_ptr<BlockReader> m_reader;
    std::shared_ptr<uint8_t> m_block;  // the window's block
    const uint8_t* m_data = nullptr;   // file byte m_start
    int64_t m_start = 0;
    std::size_t m_length = 0;
    uint8_t m_empty[1] = {};
};

// The demuxer's fill-in of time stamps for MPEG video packets, followed as far as this
// reader can know its state: what the demuxer carried over from reading the start of the
// file before is not known here, and a result that depends on it is kUnknown.
constexpr int64_t kUnknown = INT64_MIN + 1;

struct StampFill {
    int64_t curDts = kUnknown;
    int64_t lastIpPts = kUnknown;
    int64_t lastIpDuration = kUnknown;
    int hasB = -1;  // -1 not known

    void Forget() {
        curDts = lastIpPts = lastIpDuration = kUnknown;
    }
    static bool Known(int64_t v) { return v != kUnknown; }

    /// The packet's decode stamp (else presentation stamp) after the fill-in, or kUnknown.
    int64_t Fill(int64_t pts, int64_t dts, bool bPicture, int64_t duration, bool exact, int64_t nextPts,
                 int64_t nextDts) {
        if (pts != kNoTime && dts != kNoTime && dts - (int64_t{1} << 32) > pts) {
            Forget();  // the demuxer's own wrap repair
            return kUnknown;
        }
        if (bPicture) hasB = 1;
        if (hasB < 0 && !(pts != kNoTime && dts != kNoTime && pts > dts)) {
            Forget();
            return kUnknown;
        }
        const bool delayed0 = hasB != 0 && !bPicture;
        if (hasB == 1 && dts == pts && dts != kNoTime && delayed0) dts = kNoTime;
        bool delayed = delayed0 || (dts != kNoTime && pts != kNoTime && pts > dts);
        if (delayed) {
            if (dts == kNoTime) dts = lastIpPts;
            if (dts == kNoTime) dts = curDts;
            if (lastIpDuration == 0) lastIpDuration = duration;
            if (dts != kNoTime) curDts = (Known(dts) && Known(lastIpDuration)) ? dts + lastIpDuration : kUnknown;
            if (dts != kNoTime && pts == kNoTime && nextPts != kNoTime && nextDts != nextPts) {
                if (!Known(dts) || !Known(lastIpDuration) || !Known(curDts)) {
                    pts = kUnknown;
                } else if (lastIpDuration > 0 &&
                           static_cast<uint64_t>(curDts) - static_cast<uint64_t>(nextDts) + 1 <= 2) {
                    pts = nextDts;
                }
            }
            lastIpDuration = duration;
            lastIpPts = pts;
        } else if (pts != kNoTime || dts != kNoTime || (Known(duration) && duration > 0)) {
            if (pts == kNoTime) pts = dts;
            if (pts == kNoTime) pts = curDts;
            dts = pts;
            if (pts != kNoTime) curDts = (Known(pts) && Known(duration) && exact) ? pts + duration : kUnknown;
        } else if (!Known(duration)) {
            Forget();
            return kUnknown;
        }
        if (dts != kNoTime) {
            if (!Known(dts) || !Known(curDts))
                curDts = kUnknown;
            else if (dts > curDts)
                curDts = dts;
        }
        return dts != kNoTime ? dts : pts;
    }
};

// The MPEG video parser as the demuxer runs it over the video payload: cuts pictures at
// the same bytes and gives them the same PES time stamps and positions.
class PictureCutter {
public:
    explicit PictureCutter(PsVideoSink& sink) : m_sink(sink) {}

    /// One PES payload of the video stream (the demuxer's packet). The sink's value.
    int Feed(const uint8_t* data, int size, int64_t pts, int64_t dts, int64_t pos) {
        int idle = 0;
        while (size > 0) {
            int produced = 0;
            m_emitted = false;
            const int used = Parse(data, size, pts, dts, pos, &produced);
            // The parser always moves on after a call that used nothing; guard anyway.
            idle = (used == 0 && !m_emitted) ? idle + 1 : 0;
            if (idle > 2) return PS_SCAN_DECLINED;
            pts = dts = kNoTime;
            pos = -1;
            data += used;
            size -= used;
            if (produced != 0) return produced;
        }
        return 0;
    }
    /// End of the file: the picture still held goes out.
    int Flush() {
        for (;;) {
            int produced = 0;
            m_emitted = false;
            Parse(nullptr, 0, kNoTime, kNoTime, -1, &produced);
            if (produced != 0) return produced;
            if (!m_emitted) return 0;
        }
    }

private:
    // The parser's call: returns the bytes used; a picture cut here goes to the sink.
    int Parse(const uint8_t* buf, int size, int64_t pts, int64_t dts, int64_t pos, int* produced) {
        if (!m_fetchedOffset) {
            m_nextFrameOffset = m_curOffset = pos;
            m_fetchedOffset = true;
        }
        if (size > 0 && m_curOffset + size != m_slotEnd[m_slot]) {
            m_slot = (m_slot + 1) & (kStampSlots - 1);
            m_slotOffset[m_slot] = m_curOffset;
            m_slotEnd[m_slot] = m_curOffset + size;
            m_slotPts[m_slot] = pts;
            m_slotDts[m_slot] = dts;
            m_slotPos[m_slot] = pos;
        }
        if (m_fetchTimestamp) {
            m_fetchTimestamp = false;
            Fetch(0, false, false);
        }
        int next = FindFrameEnd(buf, size);
        int index = 0;
        bool output = false;
        std::size_t outSize = 0;
        // Joining the bytes of a picture.
        if (next == kEndNotFound) {
            if (size > 0) m_frame.insert(m_frame.end(), buf, buf + size);
            index = size;
        } else {
            if (next >= 0) {
                m_frame.insert(m_frame.end(), buf, buf + next);
                outSize = m_frame.size();
            } else {
                // The next picture's start code began in bytes already joined.
                const auto back = static_cast<std::size_t>(-next);
                outSize = m_frame.size() - back;
                for (std::size_t i = 0; i < back; ++i) m_state = (m_state << 8) | m_frame[outSize + i];
            }
            index = next;
            output = outSize > 0;
        }
        if (output) {
            ReadHeaders(m_frame.data(), outSize);
            m_frameOffset = m_nextFrameOffset;
            m_nextFrameOffset = m_curOffset + index;
            m_fetchTimestamp = true;
            m_emitted = true;
            *produced = Emit(outSize, pts, dts);
        }
        if (next != kEndNotFound) {
            // What follows the cut starts the next picture.
            m_frame.erase(m_frame.begin(), m_frame.begin() + static_cast<std::ptrdiff_t>(outSize));
        }
        if (index < 0) index = 0;
        m_curOffset += index;
        return index;
    }

    void Fetch(int off, bool remove, bool fuzzy) {
        if (!fuzzy) {
            m_dts = m_pts = kNoTime;
            m_pos = -1;
        }
        for (int i = 0; i < kStampSlots; ++i) {
            if (m_curOffset + off >= m_slotOffset[i] &&
                (m_frameOffset < m_slotOffset[i] || (m_frameOffset == 0 && m_nextFrameOffset == 0)) &&
                m_slotEnd[i] != 0) {
                if (!fuzzy || m_slotDts[i] != kNoTime) {
                    m_dts = m_slotDts[i];
                    m_pts = m_slotPts[i];
                    m_pos = m_slotPos[i];
                }
                if (remove) m_slotOffset[i] = INT64_MAX;
                if (m_curOffset + off < m_slotEnd[i]) break;
            }
        }
    }

    int FindFrameEnd(const uint8_t* buf, int size) {
        uint32_t state = m_state;
        if (size == 0) return 0;
        for (int i = 0; i < size; ++i) {
            if ((m_found & 1) != 0) {
                if (state == 0x1B5 && (buf[i] & 0xF0) != 0x80) {
                    --m_found;
                } else if (state == 0x1B7) {
                    m_found = (buf[i] & 3) == 3 ? 0 : (m_found + 1) & 3;
                }
                ++state;
            } else {
                const uint8_t* from = buf + i;
                const uint8_t* next = m_found == 4 ? FindStartCodeAfterSlices(from, buf + size, &state)
                                                   : FindStartCode(from, buf + size, &state);
                i = static_cast<int>(next - buf) - 1;
                if (m_found == 0 && state >= 0x101 && state <= 0x1AF) {
                    ++i;
                    m_found = 4;
                }
                if (state == 0x1B7) {  // sequence end: the picture ends after it
                    m_found = 0;
                    m_state = UINT32_MAX;
                    return i + 1;
                }
                if (m_found == 2 && state == 0x1B3) m_found = 0;
                if (m_found < 4 && state == 0x1B5) ++m_found;
                if (m_found == 4 && (state & 0xFFFFFF00) == 0x100 && (state < 0x101 || state > 0x1AF)) {
                    m_found = 0;
                    m_state = UINT32_MAX;
                    return i - 3;
                }
                if (m_found == 0 && state == 0x100) Fetch(i - 3, true, i > 3);
            }
        }
        m_state = state;
        return kEndNotFound;
    }

    // What the parser reads of a picture's headers before its first slice: the picture
    // type, the frame rate and B-picture flag of the sequence, repeated fields.
    void ReadHeaders(const uint8_t* buf, std::size_t size) {
        const uint8_t* end = buf + size;
        m_repeat = 0;
        while (buf < end) {
            uint32_t code = UINT32_MAX;
            buf = FindStartCode(buf, end, &code);
            const auto left = end - buf;
            if (code == 0x100) {
                if (left >= 2) m_pictureType = (buf[1] >> 3) & 7;
            } else if (code == 0x1B3) {
                if (left >= 7) {
                    const int rate = buf[3] & 0x0F;
                    static constexpr int kRates[9][2] = {{0, 0},     {24000, 1001}, {24, 1},
                                                         {25, 1},    {30000, 1001}, {30, 1},
                                                         {50, 1},    {60000, 1001}, {60, 1}};
                    // Other codes have rates of their own in the parser's table: not followed.
                    m_rateNum = rate <= 8 ? kRates[rate][0] : -1;
                    m_rateDen = rate <= 8 ? kRates[rate][1] : -1;
                    m_frameRateNum = m_rateNum;
                    m_frameRateDen = m_rateDen;
                    m_ticks = 1;
                }
            } else if (code == 0x1B5) {
                if (left >= 1 && (buf[0] >> 4) == 1 && left >= 6) {
                    m_progressiveSequence = (buf[1] & 0x08) != 0;
                    m_stamps.hasB = (buf[5] >> 7) != 0 ? 0 : 1;
                    const bool known = m_rateNum >= 0;
                    m_frameRateNum = known ? m_rateNum * (((buf[5] >> 5) & 3) + 1) : -1;
                    m_frameRateDen = known ? m_rateDen * ((buf[5] & 0x1F) + 1) : -1;
                    m_ticks = 2;
                } else if (left >= 1 && (buf[0] >> 4) == 8 && left >= 5) {
                    const bool topFirst = (buf[3] & 0x80) != 0;
                    const bool repeatFirst = (buf[3] & 0x02) != 0;
                    const bool progressiveFrame = (buf[4] & 0x80) != 0;
                    m_repeat = 1;
                    if (repeatFirst) {
                        if (m_progressiveSequence)
                            m_repeat = topFirst ? 5 : 3;
                        else if (progressiveFrame)
                            m_repeat = 2;
                    }
                }
            } else if (code >= 0x101 && code <= 0x1AF) {
                return;
            }
        }
    }

    // A picture's duration in 1/90000 s as the demuxer reckons it from the parser's frame
    // rate; kUnknown where that rate is not known here.
    void Duration(int64_t* whole, bool* exact) const {
        *whole = kUnknown;
        *exact = false;
        if (m_frameRateNum <= 0 || m_frameRateDen <= 0 || m_ticks <= 0 || m_repeat > 1) return;
        if (int64_t{m_frameRateDen} * 1000 <= m_frameRateNum) return;
        const int64_t num = int64_t{m_frameRateDen} * (m_repeat != 0 ? 1 + m_repeat : 1) * 90000;
        const int64_t den = int64_t{m_frameRateNum} * m_ticks;
        *whole = num / den;
        *exact = num % den == 0;
    }

    int Emit(std::size_t size, int64_t nextPts, int64_t nextDts) {
        PsVideoPacket packet;
        packet.data = m_frame.data();
        packet.size = size;
        packet.position = m_pos;
        int64_t duration = 0;
        bool exact = false;
        Duration(&duration, &exact);
        const int64_t stamp = m_stamps.Fill(m_pts, m_dts, m_pictureType == 3, duration, exact, nextPts, nextDts);
        packet.timed = stamp != kUnknown;
        packet.timestamp = stamp;
        return m_sink.Packet(packet);
    }

    PsVideoSink& m_sink;
    // Time stamps of the last PES payloads and where they lie in the payload bytes.
    int64_t m_slotOffset[kStampSlots] = {};
    int64_t m_slotEnd[kStampSlots] = {};
    int64_t m_slotPts[kStampSlots] = {};
    int64_t m_slotDts[kStampSlots] = {};
    int64_t m_slotPos[kStampSlots] = {};
    int m_slot = 0;
    bool m_fetchedOffset = false;
    bool m_fetchTimestamp = true;
    int64_t m_curOffset = 0, m_nextFrameOffset = 0, m_frameOffset = 0;
    int64_t m_pts = kNoTime, m_dts = kNoTime, m_pos = -1;
    int m_pictureType = 0;
    int m_repeat = 0;
    bool m_progressiveSequence = false;
    int m_rateNum = 0, m_rateDen = 0;              // the parser's rate of the last sequence header
    int m_frameRateNum = -1, m_frameRateDen = -1;  // the codec's frame rate (-1: not known here)
    int m_ticks = -1;
    StampFill m_stamps;
    // Start code search state and how far a picture start was found (0 none ... 4 in slices).
    uint32_t m_state = 0;
    int m_found = 0;
    std::vector<uint8_t> m_frame;
    bool m_emitted = false;
};

int64_t ReadStamp(const uint8_t* p) {
    return (int64_t{p[0] & 0x0E} << 29) | (int64_t{(ReadBe32(p + 1) >> 16) >> 1} << 15) |
           ((((p[3] << 8) | p[4])) >> 1);
}

// The demuxer's walk over packs and packets.
class ProgramStreamWalk {
public:
    ProgramStreamWalk(Window& window, int streamId, PictureCutter& cutter)
        : m_window(window), m_streamId(streamId), m_cutter(cutter) {}

    int Run() {
        std::size_t got = 0;
        const uint8_t* head = m_window.At(0, 6, &got);
        if (head == nullptr) return PS_SCAN_DECLINED;
        if ((got >= 4 && std::memcmp(head, "IMKH", 4) == 0) || (got >= 6 && std::memcmp(head, "Sofdec", 6) == 0))
            return PS_SCAN_DECLINED;
        m_seenStreams.assign(0x10000, false);
        int64_t pos = 0;
        for (;;) {
            int code = 0;
            int64_t after = 0;
            const int found = NextStartCode(pos, &code, &after);
            if (found != 0) return found < 0 ? found : Finish();
            const int step = Packet(code, after, &pos);
            if (step == 1) return Finish();
            if (step != 0) return step;
        }
    }

private:
    int Finish() {
        const int flushed = m_cutter.Flush();
        if (flushed != 0) return flushed;
        // No time stamp the demuxer reads may have moved by its wrap correction.
        if (m_highestFirstStamp >= kWrapLimit) return PS_SCAN_DECLINED;
        if (m_lowestVideoStamp != INT64_MAX && m_lowestVideoStamp < m_highestFirstStamp - kWrapGuard)
            return PS_SCAN_DECLINED;
        return 0;
    }

    // 0 with the code (0x1xx) and the position after it; 1 at the end of the file;
    // PS_SCAN_DECLINED on a read failure.
    int NextStartCode(int64_t pos, int* code, int64_t* after) {
        for (;;) {
            std::size_t got = 0;
            const uint8_t* d = m_window.At(pos, static_cast<std::size_t>(kSyncLimit), &got);
            if (d == nullptr) return PS_SCAN_DECLINED;
            if (got >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 1) {
                *code = 0x100 | d[3];
                *after = pos + 4;
                return 0;
            }
            if (got >= 4) {
                if (const uint8_t* prefix = FindPrefix(d, d + got - 1)) {
                    *code = 0x100 | prefix[3];
                    *after = pos + (prefix - d) + 4;
                    return 0;
                }
            }
            if (got < static_cast<std::size_t>(kSyncLimit)) return 1;
            pos += kSyncLimit;  // the demuxer starts a new search there
        }
    }

    // Handles what follows a start code; `pos` becomes where the next search begins.
    // 0 go on, 1 end of file, else the scan's result.
    int Packet(int code, int64_t after, int64_t* pos) {
        std::size_t got = 0;
        const int64_t size = m_window.Size();
        if (code == 0x1BA || code == 0x1BB) {
            *pos = after;
            return 0;
        }
        if (code == 0x1BE || code == 0x1BF) {
            const uint8_t* d = m_window.At(after, 2, &got);
            if (d == nullptr || got < 2) return PS_SCAN_DECLINED;
            const int length = (d[0] << 8) | d[1];
            // The demuxer's skip over the end of the file leaves it reading on from
            // inside the packet: not followed here.
            if (after + 2 + length > size) return PS_SCAN_DECLINED;
            if (code == 0x1BF && !m_sawPrivate2) {
                // The demuxer looks at the first such packet for another maker's mark.
                m_sawPrivate2 = true;
                const uint8_t* body = m_window.At(after + 2, static_cast<std::size_t>(length), &got);
                if (body == nullptr) return PS_SCAN_DECLINED;
                if (length >= 6) {
                    const void* s = std::memchr(body, 'S', static_cast<std::size_t>(length - 5));
                    if (s != nullptr && std::memcmp(static_cast<const uint8_t*>(s) + 1, "ofdec", 5) == 0)
                        return PS_SCAN_DECLINED;
                }
            }
            *pos = after + 2 + length;
            return 0;
        }
        if (code == 0x1BC) return PS_SCAN_DECLINED;  // a stream map may retype streams
        const bool pes = (code >= 0x1C0 && code <= 0x1EF) || code == 0x1BD || code == 0x1FD;
        if (!pes) {
            *pos = after;
            return 0;
        }
        // The PES header: length, stuffing, time stamps, extension.
        const int64_t packetStart = after - 4;
        const uint8_t* d = m_window.At(after, 2, &got);
        if (d == nullptr || got < 2) return PS_SCAN_DECLINED;
        int len = (d[0] << 8) | d[1];
        d = m_window.At(after, 2 + static_cast<std::size_t>(len), &got);
        if (d == nullptr) return PS_SCAN_DECLINED;
        std::size_t at = 2;
        auto byte = [&](int* out) {
            if (at >= got) return false;
            *out = d[at++];
            return true;
        };
        int64_t pts = kNoTime, dts = kNoTime;
        int c = 0;
        for (;;) {
            if (len < 1) return PS_SCAN_DECLINED;
            if (!byte(&c)) return PS_SCAN_DECLINED;
            --len;
            if (c != 0xFF) break;
        }
        if ((c & 0xC0) == 0x40) {
            int ignored = 0;
            if (!byte(&ignored) || !byte(&c)) return PS_SCAN_DECLINED;
            len -= 2;
        }
        int streamCode = code;
        if ((c & 0xE0) == 0x20) {
            if (at + 4 > got) return PS_SCAN_DECLINED;
            uint8_t stamp[5] = {static_cast<uint8_t>(c), d[at], d[at + 1], d[at + 2], d[at + 3]};
            dts = pts = ReadStamp(stamp);
            at += 4;
            len -= 4;
            if ((c & 0x10) != 0) {
                if (at + 5 > got) return PS_SCAN_DECLINED;
                dts = ReadStamp(d + at);
                at += 5;
                len -= 5;
            }
        } else if ((c & 0xC0) == 0x80) {
            int flags = 0, headerLength = 0;
            if (!byte(&flags) || !byte(&headerLength)) return PS_SCAN_DECLINED;
            len -= 2;
            if (headerLength > len) return PS_SCAN_DECLINED;
            len -= headerLength;
            if (at + static_cast<std::size_t>(headerLength) > got) return PS_SCAN_DECLINED;
            if ((flags & 0x80) != 0) {
                if (at + 5 > got) return PS_SCAN_DECLINED;
                dts = pts = ReadStamp(d + at);
                at += 5;
                headerLength -= 5;
                if ((flags & 0x40) != 0) {
                    if (at + 5 > got) return PS_SCAN_DECLINED;
                    dts = ReadStamp(d + at);
                    at += 5;
                    headerLength -= 5;
                }
            }
            if ((flags & 0x3F) != 0 && headerLength == 0) flags &= 0xC0;
            if ((flags & 0x01) != 0) {
                int extension = 0;
                if (!byte(&extension)) return PS_SCAN_DECLINED;
                --headerLength;
                int skip = (extension >> 4) & 0xB;
                skip += skip & 0x9;
                if ((extension & 0x40) != 0 || skip > headerLength) extension = skip = 0;
                at += static_cast<std::size_t>(skip);
                headerLength -= skip;
                if ((extension & 0x01) != 0) {
                    int ext2 = 0;
                    if (!byte(&ext2)) return PS_SCAN_DECLINED;
                    --headerLength;
                    if ((ext2 & 0x7F) > 0) {
                        int id = 0;
                        if (!byte(&id)) return PS_SCAN_DECLINED;
                        if ((id & 0x80) == 0) streamCode = ((streamCode & 0xFF) << 8) | id;
                        --headerLength;
                    }
                }
            }
            if (headerLength < 0) return PS_SCAN_DECLINED;
            at += static_cast<std::size_t>(headerLength);
        } else if (c != 0x0F) {
            return PS_SCAN_DECLINED;
        }
        if (streamCode == 0x1BD) {
            int sub = 0;
            if (!byte(&sub)) return PS_SCAN_DECLINED;
            if (sub == 0x0B) return PS_SCAN_DECLINED;  // the demuxer looks for raw AC-3 here
            streamCode = sub;
            --len;
        }
        if (len < 0) return PS_SCAN_DECLINED;
        if (at > got) return PS_SCAN_DECLINED;
        if (dts != kNoTime || pts != kNoTime) {
            // The first stamp of each stream may become the demuxer's wrap reference.
            const int key = streamCode & 0xFFFF;
            if (!m_seenStreams[static_cast<std::size_t>(key)]) {
                m_seenStreams[static_cast<std::size_t>(key)] = true;
                m_highestFirstStamp = std::max(m_highestFirstStamp, dts != kNoTime ? dts : pts);
            }
        }
        const int64_t payloadStart = after + static_cast<int64_t>(at);
        *pos = payloadStart + len;
        if (streamCode != m_streamId) return *pos > size ? PS_SCAN_DECLINED : 0;
        if (pts != kNoTime) m_lowestVideoStamp = std::min(m_lowestVideoStamp, pts);
        if (dts != kNoTime) m_lowestVideoStamp = std::min(m_lowestVideoStamp, dts);
        const std::size_t available = std::min<std::size_t>(static_cast<std::size_t>(len), got - at);
        if (available > 0) {
            const int fed = m_cutter.Feed(d + at, static_cast<int>(available), pts, dts, packetStart);
            if (fed != 0) return fed;
        }
        return *pos > size ? 1 : 0;
    }

    Window& m_window;
    int m_streamId;
    PictureCutter& m_cutter;
    std::vector<bool> m_seenStreams;
    int64_t m_highestFirstStamp = INT64_MIN;
    int64_t m_lowestVideoStamp = INT64_MAX;
    bool m_sawPrivate2 = false;
};

}  // namespace

int ScanProgramStreamVideo(const std::string& path, int streamId, PsVideoSink& sink, MpegByteObserver* observer) {
    Window window(observer);
    try {
        if (!window.Open(path)) return PS_SCAN_DECLINED;
    } catch (...) {
        return PS_SCAN_DECLINED;  // no thread or memory for reading ahead: the demuxer reads
    }
    PictureCutter cutter(sink);
    ProgramStreamWalk walk(window, 0x100 | (streamId & 0xFF), cutter);
    const int result = walk.Run();
    if (result == 0 && observer != nullptr && !window.ReadToEnd()) return PS_SCAN_DECLINED;
    return result;
}

void SetPsIndexMode(PsIndexMode mode) { g_mode.store(mode); }
PsIndexMode GetPsIndexMode() { return g_mode.load(); }

}  // namespace tq::mpeg
