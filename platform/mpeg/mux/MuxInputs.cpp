#include "platform/mpeg/mux/MuxInputs.h"

#include "platform/mpeg/mux/MpegMux.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include <sys/mman.h>
#include <unistd.h>

namespace tq::mpeg::mux {
namespace {

// Mapped input pages count as the process's memory while they stay mapped, so
// what has been read is given back once the reading is well past it (a later
// read of it maps it in again from the file). Keeps a multiplex of a
// many-gigabyte stream within a few tens of megabytes.
constexpr std::size_t kReleaseStep = std::size_t(1) << 20;

void ReleaseBehind(const std::uint8_t* map, std::size_t& released, std::size_t position)
{
    if (map == nullptr || position < released + 2 * kReleaseStep)
        return;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t end = (position - kReleaseStep) / page * page;
    if (end <= released)
        return;
    madvise(const_cast<std::uint8_t*>(map) + released, end - released, MADV_DONTNEED);
    released = end;
}


constexpr std::size_t kChunk = 1 << 22;
constexpr int kLookahead = 12; // bytes after a start code the headers need

// Walks the start codes of a file in order, with the bytes that follow each.
class StartCodeScanner {
public:
    // Over the file, or over its mapping when `map` is given (then nothing is read).
    StartCodeScanner(std::FILE* file, const std::uint8_t* map, std::size_t size)
        : m_file(file), m_buffer(map != nullptr ? 0 : kChunk + 64), m_map(map), m_length(map != nullptr ? size : 0),
          m_eof(map != nullptr)
    {
    }
    StartCodeScanner(const StartCodeScanner&) = delete;
    StartCodeScanner& operator=(const StartCodeScanner&) = delete;

    // The next start code: its file offset, its code and up to 12 following bytes
    // (zero past the end of the file).
    bool Next(std::int64_t& offset, std::uint8_t& code, std::uint8_t after[kLookahead])
    {
        for (;;) {
            const std::uint8_t* data = m_map != nullptr ? m_map : m_buffer.data();
            while (m_pos + 3 < m_length) {
                // Look at every third byte: a start code's 00 00 01 puts a byte
                // of 1 or less there, anything above 1 skips three at once.
                std::size_t at = m_pos;
                const std::size_t end = m_length - 3;
                while (at < end) {
                    const std::uint8_t c = data[at + 2];
                    if (c > 1)
                        at += 3;
                    else if (c == 1 && data[at] == 0 && data[at + 1] == 0)
                        break;
                    else
                        ++at;
                }
                if (at >= end) {
                    m_pos = end;
                    break;
                }
                if (!m_eof && at + 4 + kLookahead > m_length) {
                    m_pos = at;
                    break; // read more first
                }
                offset = m_base + static_cast<std::int64_t>(at);
                code = data[at + 3];
                ReleaseBehind(m_map, m_released, at);
                std::memset(after, 0, kLookahead);
                std::memcpy(after, data + at + 4, std::min<std::size_t>(kLookahead, m_length - at - 4));
                m_pos = at + 4;
                return true;
            }
            if (m_eof)
                return false;
            // Keep the unread tail and fill the rest.
            const std::size_t keep = m_length - std::min(m_pos, m_length);
            std::memmove(m_buffer.data(), m_buffer.data() + m_length - keep, keep);
            m_base += static_cast<std::int64_t>(m_length - keep);
            const std::size_t got = std::fread(m_buffer.data() + keep, 1, kChunk, m_file);
            m_length = keep + got;
            m_pos = 0;
            if (got < kChunk)
                m_eof = true;
        }
    }

private:
    std::FILE* m_file;
    std::vector<std::uint8_t> m_buffer;
    const std::uint8_t* m_map;
    std::size_t m_released = 0; // mapped bytes before this were given back
    std::size_t m_length = 0;
    std::size_t m_pos = 0;
    std::int64_t m_base = 0;
    bool m_eof = false;
};

struct ByteRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

struct Picture {
    std::int64_t start = 0; // first byte of the unit (its headers)
    std::int64_t stamp = 0; // picture start code
    int temporalReference = 0;
    int type = 0;
    int fields = 2;
    bool gopStart = false;
    bool hasSequence = false;
};

// Frame sizes of AC-3 in 16-bit words at 48 kHz, by frmsizecod / 2.
constexpr int kAc3Words48[19] = {64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640, 768, 896, 1024, 1152, 1280};

// MPEG-1 audio bit rates (kbit/s) by layer (1..3) and index.
constexpr int kMpaRates[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
};

// A frame header at p (at least 16 bytes readable): its size and samples, or 0.
int FrameAt(InputKind kind, const std::uint8_t* p, int& samples, std::string& why)
{
    switch (kind) {
    case InputKind::Ac3: {
        if (p[0] != 0x0B || p[1] != 0x77)
            return 0;
        const int fscod = p[4] >> 6;
        const int frmsizecod = p[4] & 0x3F;
        const int bsid = p[5] >> 3;
        if (bsid > 10 || frmsizecod >= 38)
            return 0;
        if (fscod != 0) {
            why = "AC-3 audio must be sampled at 48 kHz";
            return 0;
        }
        samples = 1536;
        return kAc3Words48[frmsizecod / 2] * 2;
    }
    case InputKind::MpegAudio: {
        if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
            return 0;
        const int version = (p[1] >> 3) & 3; // 3: MPEG-1
        const int layer = 4 - ((p[1] >> 1) & 3);
        const int rateIndex = p[2] >> 4;
        const int freq = (p[2] >> 2) & 3;
        const int padding = (p[2] >> 1) & 1;
        if (layer == 4 || rateIndex == 15 || freq == 3)
            return 0;
        if (version != 3 || freq != 1) {
            why = "MPEG audio must be MPEG-1 at 48 kHz";
            return 0;
        }
        if (rateIndex == 0) {
            why = "free-format MPEG audio is not supported";
            return 0;
        }
        const int kbps = kMpaRates[layer - 1][rateIndex];
        if (layer == 1) {
            samples = 384;
            return (12 * kbps * 1000 / 48000 + padding) * 4;
        }
        samples = 1152;
        return 144 * kbps * 1000 / 48000 + padding;
    }
    case InputKind::Dts: {
        if (p[0] != 0x7F || p[1] != 0xFE || p[2] != 0x80 || p[3] != 0x01)
            return 0;
        const int blocks = ((p[4] & 1) << 6 | p[5] >> 2) + 1;
        const int size = ((p[5] & 3) << 12 | p[6] << 4 | p[7] >> 4) + 1;
        const int sfreq = (p[8] >> 2) & 0xF;
        if (size < 96 || blocks < 6)
            return 0;
        if (sfreq != 13) {
            why = "DTS audio must be sampled at 48 kHz";
            return 0;
        }
        samples = blocks * 32;
        return size;
    }
    default:
        return 0;
    }
}

std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

InputStream::~InputStream()
{
    if (m_map != nullptr)
        munmap(const_cast<std::uint8_t*>(m_map), static_cast<std::size_t>(m_fileSize));
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool InputStream::ProbeAudio(const std::string& path, InputKind& kind)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::uint8_t head[16] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (got < 12)
        return false;
    std::string why;
    int samples = 0;
    if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        kind = InputKind::Lpcm;
    else if (FrameAt(InputKind::Ac3, head, samples, why) > 0)
        kind = InputKind::Ac3;
    else if (FrameAt(InputKind::Dts, head, samples, why) > 0)
        kind = InputKind::Dts;
    else if (FrameAt(InputKind::MpegAudio, head, samples, why) > 0)
        kind = InputKind::MpegAudio;
    else
        return false;
    return true;
}

bool InputStream::Load(const std::string& filePath, InputKind streamKind, bool isTimed, std::string& error)
{
    path = filePath;
    kind = streamKind;
    timed = isTimed;
    m_file = std::fopen(path.c_str(), "rb");
    if (m_file == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    // Reads go through a large buffer of our own: without one the C library
    // reads 4 KB at a time.
    m_ioBuffer.resize(1 << 20);
    std::setvbuf(m_file, m_ioBuffer.data(), _IOFBF, m_ioBuffer.size());
    if (std::fseek(m_file, 0, SEEK_END) != 0 || (m_fileSize = std::ftell(m_file)) < 0 ||
        std::fseek(m_file, 0, SEEK_SET) != 0) {
        error = "cannot read " + path;
        return false;
    }
    // Large inputs are read through a mapping: no copy into a buffer first.
    if (m_fileSize > 0) {
        void* map = mmap(nullptr, static_cast<std::size_t>(m_fileSize), PROT_READ, MAP_PRIVATE,
                         fileno(m_file), 0);
        if (map != MAP_FAILED)
            m_map = static_cast<const std::uint8_t*>(map);
    }
    bool ok = false;
    switch (kind) {
    case InputKind::Video: ok = LoadVideo(error); break;
    case InputKind::Lpcm: ok = LoadWave(error); break;
    case InputKind::Subpicture: ok = LoadSubpictures(error); break;
    default: ok = LoadFramed(error); break;
    }
    if (ok && units.empty()) {
        error = start < 0 ? "the sound of " + path + " ends before its picture starts" : "no data in " + path;
        ok = false;
    }
    if (!ok)
        return false;
    std::fseek(m_file, 0, SEEK_SET);
    m_filePos = 0;
    if (m_map != nullptr) {
        // The scan has read the whole file; the multiplex maps it in again as it goes.
        madvise(const_cast<std::uint8_t*>(m_map), static_cast<std::size_t>(m_fileSize), MADV_DONTNEED);
        m_mapReleased = 0;
    }
    if (m_segments.empty())
        m_segments.push_back(Segment{0, kind == InputKind::Lpcm ? -2 : 0, totalBytes, -1});
    return true;
}

bool InputStream::LoadVideo(std::string& error)
{
    StartCodeScanner scanner(m_file, m_map, static_cast<std::size_t>(m_fileSize));
    SpillTable<Picture> pictures;
    std::int64_t offset = 0;
    std::uint8_t code = 0;
    std::uint8_t after[kLookahead];
    std::int64_t pendingStart = -1;
    bool pendingGop = false;
    bool pendingSequence = false;
    bool progressiveSequence = false;
    std::int64_t sequenceStart = -1; // the latest sequence header and its extensions
    std::int64_t sequenceEnd = -1;
    bool inSequence = false;
    std::int64_t endCode = -1;
    SpillTable<ByteRange> sequences; // per GOP that has one
    while (scanner.Next(offset, code, after)) {
        if (inSequence && !(code == 0xB5 && ((after[0] >> 4) == 1 || (after[0] >> 4) == 2))) {
            sequenceEnd = offset;
            inSequence = false;
        }
        if (code == 0xB3) {
            frameRateCode = after[3] & 0x0F;
            if (pendingStart < 0)
                pendingStart = offset;
            pendingSequence = true;
            sequenceStart = offset;
            inSequence = true;
        } else if (code == 0xB5) {
            const int id = after[0] >> 4;
            if (id == 1) {
                mpeg2 = true;
                progressiveSequence = (after[1] & 0x08) != 0;
            } else if (id == 8 && !pictures.empty()) {
                Picture& picture = pictures.Edit(pictures.size() - 1);
                const int structure = after[2] & 3;
                const bool topFirst = (after[3] & 0x80) != 0;
                const bool repeat = (after[3] & 0x02) != 0;
                if (structure != 3)
                    picture.fields = 1;
                else if (progressiveSequence)
                    picture.fields = repeat ? (topFirst ? 6 : 4) : 2;
                else
                    picture.fields = repeat ? 3 : 2;
            }
        } else if (code == 0xB8) {
            if (pendingStart < 0)
                pendingStart = offset;
            pendingGop = true;
        } else if (code == 0x00) {
            Picture picture;
            picture.start = pendingStart >= 0 ? pendingStart : offset;
            picture.stamp = offset;
            picture.temporalReference = after[0] << 2 | after[1] >> 6;
            picture.type = (after[1] >> 3) & 7;
            if (picture.type < 1 || picture.type > 3) {
                error = "a picture of unknown coding type in " + path;
                return false;
            }
            picture.gopStart = pictures.empty() || pendingGop || (pendingSequence && picture.type == 1);
            picture.hasSequence = pendingSequence;
            if (picture.gopStart && pendingSequence)
                sequences.push_back(ByteRange{sequenceStart, sequenceEnd});
            pictures.push_back(picture);
            pendingStart = -1;
            pendingGop = pendingSequence = false;
        } else if (code == 0xB7) {
            endCode = offset;
        }
    }
    if (ferror(m_file) || pictures.Failed() || sequences.Failed()) {
        error = "cannot read " + path;
        return false;
    }
    fieldTicks = MpegMuxFieldTicks(frameRateCode);
    if (pictures.empty() || fieldTicks == 0 || !pictures.front().hasSequence) {
        error = "no MPEG video sequence in " + path;
        return false;
    }

    // The byte order of the stream: the file, with the last sequence header copied
    // in front of every GOP that comes without one (the copy opens that GOP's unit).
    std::vector<std::uint8_t> lastSequence;
    std::size_t sequenceIndex = 0;
    std::int64_t filePos = pictures.front().start; // bytes before the first header are left out
    std::int64_t outPos = 0;
    const auto copyFile = [&](std::int64_t upTo) {
        if (upTo > filePos) {
            AddFileSegment(outPos, filePos, upTo - filePos);
            outPos += upTo - filePos;
            filePos = upTo;
        }
    };
    units.resize(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Picture picture = pictures[i];
        AccessUnit unit = units[i];
        if (picture.gopStart && picture.hasSequence) {
            const auto [s, e] = sequences[sequenceIndex++];
            const std::int64_t length = std::clamp<std::int64_t>(e - s, 0, 4096);
            lastSequence.assign(static_cast<std::size_t>(length), 0);
            if (!ReadFile(s, lastSequence.data(), length)) {
                error = "cannot read " + path;
                return false;
            }
        }
        copyFile(picture.start);
        unit.pos = outPos;
        if (picture.gopStart && !picture.hasSequence) {
            if (m_headers.empty() || m_headers.back() != lastSequence)
                m_headers.push_back(lastSequence);
            m_segments.push_back(Segment{outPos, -1, static_cast<std::int64_t>(lastSequence.size()),
                                         static_cast<int>(m_headers.size()) - 1});
            outPos += static_cast<std::int64_t>(lastSequence.size());
        }
        unit.stamp = picture.stamp - filePos + outPos;
        units.Set(i, unit);
    }
    copyFile(m_fileSize);
    totalBytes = outPos;

    // Presentation order: by temporal reference within each GOP.
    std::int64_t fieldsBefore = 0;
    for (std::size_t g = 0; g < pictures.size();) {
        std::size_t e = g + 1;
        while (e < pictures.size() && !pictures[e].gopStart)
            ++e;
        std::vector<std::size_t> order(e - g);
        std::iota(order.begin(), order.end(), g);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return pictures[a].temporalReference < pictures[b].temporalReference;
        });
        VideoGop gop;
        gop.firstUnit = g;
        gop.unitCount = e - g;
        gop.startPts = fieldsBefore * fieldTicks;
        for (std::size_t k : order) {
            const int fields = pictures[k].fields;
            AccessUnit& unit = units.Edit(k);
            unit.pts = fieldsBefore * fieldTicks;
            unit.duration = fields * fieldTicks;
            fieldsBefore += fields;
        }
        gop.endPts = fieldsBefore * fieldTicks;
        gops.push_back(gop);
        g = e;
    }
    // Decoding: a B-picture when it is shown; an I- or P-picture when the anchor
    // before it is shown (the first one frame before it is shown).
    std::int64_t previousAnchor = -2 * fieldTicks;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Picture picture = pictures[i];
        AccessUnit& unit = units.Edit(i);
        unit.type = static_cast<std::uint8_t>(picture.type);
        if (picture.type == 3) {
            unit.dts = unit.pts;
        } else {
            unit.dts = i == 0 ? unit.pts - 2 * fieldTicks : previousAnchor;
            previousAnchor = unit.pts;
        }
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::int64_t end = i + 1 < units.size() ? units[i + 1].pos : totalBytes;
        AccessUnit& unit = units.Edit(i);
        unit.size = end - unit.pos;
    }
    for (std::size_t g = 0; g < gops.size(); ++g) {
        VideoGop gop = gops[g];
        gop.start = units[gop.firstUnit].pos;
        const AccessUnit last = units[gop.firstUnit + gop.unitCount - 1];
        gop.end = last.pos + last.size;
        for (std::size_t k = gop.firstUnit; k < gop.firstUnit + gop.unitCount && gop.referenceCount < 3; ++k) {
            const AccessUnit unit = units[k];
            if (unit.type != 3)
                gop.referenceEnds[gop.referenceCount++] = unit.pos + unit.size;
        }
        gops.Set(g, gop);
    }
    if (endCode >= 0)
        gops.Edit(gops.size() - 1).sequenceEnd = true;
    if (TablesFailed()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

namespace {

// A window on a file for walking frame headers in order.
class FileWindow {
public:
    FileWindow(std::FILE* file, std::int64_t size, const std::uint8_t* map)
        : m_file(file), m_size(size), m_buffer(map != nullptr ? 0 : kChunk), m_map(map) {}
    // The n bytes at offset, or null past the end of the file or on a read error.
    const std::uint8_t* At(std::int64_t offset, std::size_t n)
    {
        if (offset < 0 || offset + static_cast<std::int64_t>(n) > m_size)
            return nullptr;
        if (m_map != nullptr) {
            ReleaseBehind(m_map, m_released, static_cast<std::size_t>(offset));
            return m_map + offset;
        }
        if (offset < m_start || offset + static_cast<std::int64_t>(n) > m_start + static_cast<std::int64_t>(m_length)) {
            if (std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0)
                return nullptr;
            m_start = offset;
            m_length = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file);
            if (m_length < n)
                return nullptr;
        }
        return m_buffer.data() + (offset - m_start);
    }

private:
    std::FILE* m_file;
    std::int64_t m_size;
    std::vector<std::uint8_t> m_buffer;
    const std::uint8_t* m_map;
    std::size_t m_released = 0;
    std::int64_t m_start = 0;
    std::size_t m_length = 0;
};

} // namespace

bool InputStream::LoadFramed(std::string& error)
{
    FileWindow window(m_file, m_fileSize, m_map);
    std::int64_t samplesBefore = 0;
    std::int64_t outPos = 0;
    std::int64_t runStart = -1; // file offset and stream position where the current run of frames began
    std::int64_t runOut = 0;
    std::int64_t expected = -1; // where the frame after the last one would start
    const auto closeRun = [&]() {
        if (runStart >= 0 && expected > runStart)
            AddFileSegment(runOut, runStart, expected - runStart);
        runStart = -1;
    };
    // A header of a coding the disc cannot carry is the stream's own only where a
    // frame must start: at the first byte or right after a frame. Elsewhere (in a
    // damaged stretch) it may be payload that looks like one; it is the reason given
    // only when the file holds no frame at all.
    std::string strayWhy;
    constexpr std::int64_t kHeader = 16;
    // The frames of a stretch follow on from the frame that opened it; a
    // frame that would start before the sound kept so far ends (before the
    // picture, at first) is left out.
    std::size_t nextBreak = 0;
    std::int64_t stretchTime = start;
    std::int64_t stretchSamples = 0; // samples before the frame that opened the stretch
    std::int64_t soundEnd = 0;
    for (std::int64_t p = 0; p + kHeader <= m_fileSize;) {
        const std::uint8_t* head = window.At(p, kHeader);
        if (head == nullptr)
            break;
        std::string why;
        int samples = 0;
        int size = FrameAt(kind, head, samples, why);
        if (!why.empty()) {
            if (p == 0 || p == expected) {
                error = why + " (" + path + ")";
                return false;
            }
            if (strayWhy.empty())
                strayWhy = why;
        }
        if (size > 0 && p + size > m_fileSize) {
            // The last frame, cut short by the end of the file (a file cut off): it is
            // left out, and nothing after its header is read as another frame.
            if (p == expected)
                break;
            size = 0;
        }
        // Away from a run of frames, a header counts only when the next one follows
        // it, so garbage that only looks like a header is passed over.
        if (size > 0 && p != expected && p + size < m_fileSize) {
            const std::uint8_t* next = p + size + kHeader <= m_fileSize ? window.At(p + size, kHeader) : nullptr;
            int nextSamples = 0;
            std::string nextWhy;
            if (next == nullptr || FrameAt(kind, next, nextSamples, nextWhy) <= 0)
                size = 0;
        }
        if (size <= 0) {
            closeRun();
            ++p;
            continue;
        }
        if (nextBreak < breaks.size() && p >= breaks[nextBreak].offset) {
            while (nextBreak + 1 < breaks.size() && p >= breaks[nextBreak + 1].offset)
                ++nextBreak;
            stretchTime = breaks[nextBreak++].time;
            stretchSamples = samplesBefore;
        }
        const std::int64_t time = stretchTime + (samplesBefore - stretchSamples) * 1125 / 2; // 27 MHz ticks at 48 kHz
        if (time < soundEnd) {
            // Sound from before the first picture, or from before the end of
            // the sound kept before it: the frame is left out, and the frames
            // after it keep their time.
            closeRun();
            samplesBefore += samples;
            p += size;
            expected = p;
            continue;
        }
        if (runStart < 0) {
            runStart = p;
            runOut = outPos;
        }
        AccessUnit unit;
        unit.pos = outPos;
        unit.stamp = outPos;
        unit.size = size;
        unit.pts = unit.dts = time;
        unit.duration = static_cast<std::int64_t>(samples) * 1125 / 2;
        units.push_back(unit);
        soundEnd = time + unit.duration;
        samplesBefore += samples;
        outPos += size;
        p += size;
        expected = p;
    }
    closeRun();
    if (units.empty() && !strayWhy.empty()) {
        error = strayWhy + " (" + path + ")";
        return false;
    }
    totalBytes = outPos;
    return true;
}

bool InputStream::LoadWave(std::string& error)
{
    FileWindow window(m_file, m_fileSize, m_map);
    const std::uint8_t* riff = window.At(0, 12);
    if (riff == nullptr || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        error = "not a WAVE file: " + path;
        return false;
    }
    int format = 0;
    int blockAlign = 0;
    std::int64_t dataSize = -1;
    for (std::int64_t p = 12; p + 8 <= m_fileSize;) {
        const std::uint8_t* chunk = window.At(p, 8);
        if (chunk == nullptr)
            break;
        const std::int64_t length = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16) {
            const std::uint8_t* fmt = window.At(p + 8, static_cast<std::size_t>(std::min<std::int64_t>(length, 40)));
            if (fmt == nullptr)
                break;
            format = fmt[0] | fmt[1] << 8;
            channels = fmt[2] | fmt[3] << 8;
            sampleRate = static_cast<int>(Le32(fmt + 4));
            blockAlign = fmt[12] | fmt[13] << 8;
            bitsPerSample = fmt[14] | fmt[15] << 8;
            if (format == 0xFFFE && length >= 40)
                format = fmt[24] | fmt[25] << 8; // the sub-format of the extensible form
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            dataOffset = p + 8;
            dataSize = std::min(length, m_fileSize - dataOffset);
            break;
        }
        p += 8 + length + (length & 1);
    }
    if (format != 1 || dataSize < 0) {
        error = "a WAVE file needs PCM samples and a data chunk: " + path;
        return false;
    }
    const int containerBytes = (bitsPerSample + 7) / 8;
    if (channels < 1 || channels > 8 || (sampleRate != 48000 && sampleRate != 96000) ||
        (bitsPerSample != 16 && bitsPerSample != 20 && bitsPerSample != 24) || blockAlign != channels * containerBytes) {
        error = "LPCM takes 1 to 8 channels of 16, 20 or 24 bits at 48 or 96 kHz: " + path;
        return false;
    }
    if (static_cast<std::int64_t>(channels) * sampleRate * bitsPerSample > 6144000) {
        error = "LPCM above 6.144 Mbit/s: " + path;
        return false;
    }
    // 20 and 24 bits travel in groups of two samples per channel.
    samplesPerGroup = bitsPerSample == 16 ? 1 : 2;
    inGroupBytes = blockAlign * samplesPerGroup;
    groupBytes = bitsPerSample == 16 ? channels * 2 : (bitsPerSample == 20 ? channels * 5 : channels * 6);
    std::int64_t groups = dataSize / inGroupBytes;
    const int samplesPerFrame = sampleRate / 600; // frames of 1/600 s
    const int groupsPerFrame = samplesPerFrame / samplesPerGroup;
    // Stretches of groups, each from its start or break on; the groups that
    // would start before the picture, or before the sound kept before them
    // ends, are left out a group at a time.
    struct Stretch {
        std::int64_t group = 0;
        std::int64_t time = 0;
    };
    std::vector<Stretch> stretches{{0, start}};
    for (const Break& b : breaks) {
        const std::int64_t group = std::min(groups, (std::max<std::int64_t>(b.offset, 0) + inGroupBytes - 1) / inGroupBytes);
        if (group == stretches.back().group)
            stretches.back().time = b.time;
        else
            stretches.push_back({group, b.time});
    }
    const std::int64_t groupTicks = kTicksPerSecond * samplesPerGroup; // over the sample rate: one group
    std::int64_t soundEnd = 0;
    std::int64_t outGroups = 0;
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        const std::int64_t end = i + 1 < stretches.size() ? stretches[i + 1].group : groups;
        const auto timeOf = [&](std::int64_t group) {
            return stretches[i].time + (group - stretches[i].group) * groupTicks / sampleRate;
        };
        std::int64_t first = stretches[i].group;
        if (const std::int64_t early = soundEnd - stretches[i].time; early > 0)
            first += (early * sampleRate + groupTicks - 1) / groupTicks;
        if (first >= end)
            continue;
        m_lpcmRuns.push_back({outGroups, first});
        for (std::int64_t g = first; g < end; g += groupsPerFrame) {
            AccessUnit unit;
            unit.pos = unit.stamp = (outGroups + g - first) * groupBytes;
            unit.size = std::min<std::int64_t>(groupsPerFrame, end - g) * groupBytes;
            unit.pts = unit.dts = timeOf(g);
            unit.duration = kTicksPerSecond / 600;
            units.push_back(unit);
        }
        outGroups += end - first;
        soundEnd = timeOf(end);
    }
    totalBytes = outGroups * groupBytes;
    return true;
}

bool InputStream::LoadSubpictures(std::string& error)
{
    FileWindow window(m_file, m_fileSize, m_map);
    std::int64_t outPos = 0;
    const int prefix = timed ? 8 : 0;
    for (std::int64_t p = 0; p < m_fileSize;) {
        const std::uint8_t* head = window.At(p, static_cast<std::size_t>(prefix + 4));
        if (head == nullptr) {
            error = "a subpicture unit is cut short in " + path;
            return false;
        }
        std::int64_t ticks = 0;
        for (int i = 0; i < prefix; ++i)
            ticks = ticks << 8 | head[i];
        const int size = head[prefix] << 8 | head[prefix + 1];
        const int control = head[prefix + 2] << 8 | head[prefix + 3];
        if (size < 4 || control < 4 || control >= size || p + prefix + size > m_fileSize || ticks < 0 ||
            ticks > 100LL * 3600 * kTicksPerSecond) {
            error = "a damaged subpicture unit in " + path;
            return false;
        }
        if (!units.empty() && ticks < units.back().pts) {
            error = "subpicture units out of time order in " + path;
            return false;
        }
        AccessUnit unit;
        unit.pos = unit.stamp = outPos;
        unit.size = size;
        unit.pts = unit.dts = ticks;
        units.push_back(unit);
        AddFileSegment(outPos, p + prefix, size);
        outPos += size;
        p += prefix + size;
    }
    totalBytes = outPos;
    return true;
}

void InputStream::AddFileSegment(std::int64_t start, std::int64_t fileOffset, std::int64_t length)
{
    if (!m_segments.empty()) {
        Segment& last = m_segments.back();
        if (last.fileOffset >= 0 && last.start + last.length == start && last.fileOffset + last.length == fileOffset) {
            last.length += length;
            return;
        }
    }
    m_segments.push_back(Segment{start, fileOffset, length, -1});
}

void InputStream::Shift(std::int64_t ticks)
{
    for (std::size_t i = 0; i < units.size(); ++i) {
        AccessUnit& unit = units.Edit(i);
        unit.pts += ticks;
        unit.dts += ticks;
    }
    for (std::size_t g = 0; g < gops.size(); ++g) {
        VideoGop& gop = gops.Edit(g);
        gop.startPts += ticks;
        gop.endPts += ticks;
    }
}

bool InputStream::ReadFile(std::int64_t offset, std::uint8_t* out, std::int64_t n)
{
    if (m_map != nullptr) {
        if (offset < 0 || n < 0 || offset + n > m_fileSize)
            return false;
        std::memcpy(out, m_map + offset, static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(offset) < m_mapReleased) {
            m_mapReleased = 0; // a read went back: give back from the start again later
        }
        ReleaseBehind(m_map, m_mapReleased, static_cast<std::size_t>(offset));
        return true;
    }
    if (m_filePos != offset && std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0) {
        m_filePos = -1;
        return false;
    }
    const std::size_t got = std::fread(out, 1, static_cast<std::size_t>(n), m_file);
    m_filePos = offset + static_cast<std::int64_t>(got);
    return got == static_cast<std::size_t>(n);
}

bool InputStream::ReadGroups(std::int64_t fileGroup, std::int64_t groups, std::uint8_t* out)
{
    // Little-endian WAVE samples to big-endian LPCM, 20 and 24 bits as the
    // high 16 bits of both samples of a group, then the rest.
    m_convert.resize(static_cast<std::size_t>(groups * inGroupBytes));
    if (!ReadFile(dataOffset + fileGroup * inGroupBytes, m_convert.data(), groups * inGroupBytes))
        return false;
    const int bytes = (bitsPerSample + 7) / 8;
    for (std::int64_t g = 0; g < groups; ++g) {
        const std::uint8_t* in = m_convert.data() + g * inGroupBytes;
        std::uint8_t* o = out + g * groupBytes;
        const int samples = samplesPerGroup * channels;
        for (int s = 0; s < samples; ++s) {
            const std::uint8_t* sample = in + s * bytes;
            o[2 * s] = sample[bytes - 1];
            o[2 * s + 1] = sample[bytes - 2];
        }
        if (bitsPerSample == 24) {
            for (int s = 0; s < samples; ++s)
                o[2 * samples + s] = in[s * bytes];
        } else if (bitsPerSample == 20) {
            for (int s = 0; s + 1 < samples; s += 2)
                o[2 * samples + s / 2] = static_cast<std::uint8_t>((in[s * bytes] & 0xF0) | in[(s + 1) * bytes] >> 4);
        }
    }
    return true;
}

bool InputStream::Read(std::int64_t pos, std::uint8_t* out, std::int64_t n)
{
    if (kind == InputKind::Lpcm) {
        // Whole groups only, from the runs of the file's groups that are kept.
        if (pos % groupBytes != 0 || n % groupBytes != 0)
            return false;
        std::int64_t group = pos / groupBytes;
        for (std::int64_t left = n / groupBytes; left > 0;) {
            // The run of the file's groups that holds it.
            auto run = std::upper_bound(m_lpcmRuns.begin(), m_lpcmRuns.end(), group,
                                        [](std::int64_t value, const auto& r) { return value < r.first; });
            if (run == m_lpcmRuns.begin())
                return false;
            const std::int64_t runEnd = run == m_lpcmRuns.end() ? group + left : run->first;
            --run;
            const std::int64_t take = std::min(left, runEnd - group);
            if (!ReadGroups(run->second + (group - run->first), take, out))
                return false;
            out += take * groupBytes;
            group += take;
            left -= take;
        }
        return true;
    }
    while (n > 0) {
        // The segment holding pos: usually the current one or the next.
        if (m_segment >= m_segments.size() || pos < m_segments[m_segment].start ||
            pos >= m_segments[m_segment].start + m_segments[m_segment].length) {
            auto it = std::upper_bound(m_segments.begin(), m_segments.end(), pos,
                                       [](std::int64_t value, const Segment& s) { return value < s.start; });
            if (it == m_segments.begin())
                return false;
            m_segment = static_cast<std::size_t>(it - m_segments.begin()) - 1;
            if (pos >= m_segments[m_segment].start + m_segments[m_segment].length)
                return false;
        }
        const Segment& s = m_segments[m_segment];
        const std::int64_t within = pos - s.start;
        const std::int64_t take = std::min(n, s.length - within);
        if (s.fileOffset == -1)
            std::memcpy(out, m_headers[static_cast<std::size_t>(s.header)].data() + within, static_cast<std::size_t>(take));
        else if (!ReadFile(s.fileOffset + within, out, take))
            return false;
        out += take;
        pos += take;
        n -= take;
    }
    return true;
}

} // namespace tq::mpeg::mux
