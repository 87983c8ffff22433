#include "assets/mpeg/StreamStarts.h"

#include "assets/mpeg/CDemuxSink.h"
#include "assets/mpeg/CMpgAudioInfo.h"
#include "assets/mpeg/StreamScanner.h"
#include "platform/mpeg/mux/MpegMux.h"

#include <algorithm>

namespace {

constexpr std::int64_t kTicksPerSecond = 90000;
// Time stamps count 33 bits and wrap.
constexpr std::int64_t kStampRange = std::int64_t{1} << 33;
// A pack's clock more than this far ahead of the pack before, or going back
// by more than kClockBack, is a new clock: packs carry it at least every
// 0.7 s, and it only moves on.
constexpr std::int64_t kClockAhead = kTicksPerSecond;
constexpr std::int64_t kClockBack = kTicksPerSecond / 10;

/// a - b as the nearest signed difference of two time stamps.
std::int64_t StampDifference(std::int64_t a, std::int64_t b)
{
    std::int64_t d = (a - b) % kStampRange;
    if (d < 0)
        d += kStampRange;
    return d >= kStampRange / 2 ? d - kStampRange : d;
}

bool IsVideoId(int id) { return id >= 0xE0 && id <= 0xEF; }

// Counts the fields the pictures of an MPEG video stream are shown for, from
// its payload as it comes in blocks, as the multiplexer times them: two a
// frame picture, three or more with a repeated field, one a field picture.
class CFieldCounter {
public:
    void Feed(const BYTE* bytes, int count)
    {
        for (int i = 0; i < count; ++i) {
            const BYTE b = bytes[i];
            if (m_need > 0) {
                m_after[4 - m_need] = b;
                if (--m_need == 0)
                    Header();
                continue;
            }
            m_code = m_code << 8 | b;
            if ((m_code & 0xFFFFFF00u) != 0x00000100u)
                continue;
            m_kind = b;
            if (b == 0x00) {
                m_fields += m_pending;
                m_pending = 2;
            } else if (b == 0xB3 || b == 0xB5) {
                m_need = 4;
            }
        }
    }
    /// Fields of the pictures so far, the last one's as far as it is known.
    std::int64_t Fields() const { return m_fields + m_pending; }
    int FrameRateCode() const { return m_rateCode; }

private:
    void Header()
    {
        m_code = 0xFFFFFFFF;
        if (m_kind == 0xB3) {
            if (m_rateCode == 0)
                m_rateCode = m_after[3] & 0x0F;
            return;
        }
        const int id = m_after[0] >> 4;
        if (id == 1) {
            m_progressive = (m_after[1] & 0x08) != 0;
        } else if (id == 8 && m_pending > 0) {
            const bool frame = (m_after[2] & 3) == 3;
            const bool topFirst = (m_after[3] & 0x80) != 0;
            const bool repeat = (m_after[3] & 0x02) != 0;
            if (!frame)
                m_pending = 1;
            else if (m_progressive)
                m_pending = repeat ? (topFirst ? 6 : 4) : 2;
            else
                m_pending = repeat ? 3 : 2;
        }
    }

    std::uint32_t m_code = 0xFFFFFFFF;
    int m_kind = 0;
    int m_need = 0; // header bytes still to take after a start code
    BYTE m_after[4] = {};
    std::int64_t m_fields = 0;
    int m_pending = 0; // fields of the last picture
    bool m_progressive = false;
    int m_rateCode = 0;
};

// Takes each asked stream's time stamps and the first pictures' stamps of
// every stretch of the file's clock. Pictures are stamped in the order they
// are coded, so the first shown (the lowest stamp) may come a few pictures
// after the first coded: a stretch's pictures are read until one lies a
// second past its first. Where the clock starts again, the pictures before
// have run for the fields counted so far, and the sound after the break is
// placed against the pictures after it.
class CStreamStartSink final : public CCurrentStreamSink {
public:
    static constexpr int kAllFound = -1;

    CStreamStartSink(std::vector<CStreamStart>& streams, bool wholeFile)
        : m_streams(streams), m_whole(wholeFile), m_bytes(streams.size(), 0), m_stamps(streams.size()),
          m_frames(&m_counted)
    {
        m_stretches.emplace_back();
    }

    bool WantsSubstreams() override { return true; }
    bool Accept(int id, int subId) override
    {
        if (id == 0xBD && subId == -1)
            return true; // its sub-streams are told apart next
        if (IsVideoId(id)) {
            // The first video stream's pictures are counted; another's are not on the disc.
            if (m_videoId == -1)
                m_videoId = id;
            return id == m_videoId;
        }
        const int n = Find(id, subId);
        return n >= 0 && (m_whole || m_stamps[static_cast<std::size_t>(n)].empty());
    }
    int Data(const BYTE* bytes, int count, int id, int subId) override
    {
        if (IsVideoId(id) && id == m_videoId) {
            m_fields.Feed(bytes, count);
        } else if (const int n = Find(id, subId); n >= 0 && count > 0) {
            m_bytes[static_cast<std::size_t>(n)] += count;
            if (m_whole)
                m_frames.Data(bytes, count, id, subId);
        }
        return 0;
    }
    void SubstreamHeader(int subId, const BYTE* bytes, int count) override
    {
        if (m_whole && Find(0xBD, subId) >= 0)
            m_frames.SubstreamHeader(subId, bytes, count);
    }
    bool WantsTimes(int id, int subId) override
    {
        if (IsVideoId(id))
            return !m_stretches.back().settled && (m_videoId == -1 || id == m_videoId);
        const int n = Find(id, subId);
        if (n < 0)
            return false;
        const std::vector<Stamp>& stamps = m_stamps[static_cast<std::size_t>(n)];
        return stamps.empty() || (m_whole && stamps.back().stretch + 1 != m_stretches.size());
    }
    int PacketTime(int id, int subId, std::int64_t pts) override
    {
        Stretch& stretch = m_stretches.back();
        if (IsVideoId(id)) {
            if (m_videoId == -1)
                m_videoId = id;
            if (stretch.firstVideo < 0)
                stretch.firstVideo = pts;
            const std::int64_t after = StampDifference(pts, stretch.firstVideo);
            stretch.earliest = std::min(stretch.earliest, after);
            stretch.settled = after > kTicksPerSecond;
        } else if (const int n = Find(id, subId); n >= 0) {
            const auto k = static_cast<std::size_t>(n);
            m_stamps[k].push_back({m_bytes[k], m_stretches.size() - 1, pts, SamplesOf(id, subId)});
        }
        if (m_whole)
            return 0;
        const bool all = std::all_of(m_stamps.begin(), m_stamps.end(), [](const auto& s) { return !s.empty(); });
        return stretch.settled && all ? kAllFound : 0;
    }
    bool WantsPackTimes() override { return true; }
    int PackTime(std::int64_t scr) override
    {
        if (m_lastClock >= 0) {
            const std::int64_t step = StampDifference(scr, m_lastClock);
            if (step > kClockAhead || step < -kClockBack) {
                Stretch next;
                next.fieldsBefore = m_fields.Fields();
                m_stretches.push_back(next);
            }
        }
        m_lastClock = scr;
        return 0;
    }

    /// Fills the streams' answers from what was read.
    void Finish()
    {
        const std::int64_t fieldTicks = MpegMuxFieldTicks(m_fields.FrameRateCode());
        for (std::size_t k = 0; k < m_streams.size(); ++k) {
            CStreamStart& stream = m_streams[k];
            stream.breaks.clear();
            const std::vector<Stamp>& stamps = m_stamps[k];
            std::int64_t first = 0;
            stream.found = !stamps.empty() && Place(stamps.front(), fieldTicks, first);
            stream.ticks = 0;
            if (!stream.found)
                continue;
            // Payload before the first stamp (rare: muxers stamp a stream's
            // first packet) is timed at the stream's rate.
            const int kbps = stream.kbps;
            const std::int64_t lead =
                kbps > 0 ? stamps.front().offset * 8 * kTicksPerSecond / (kbps * std::int64_t{1000}) : 0;
            stream.ticks = first - lead;
            for (std::size_t s = 1; s < stamps.size(); ++s) {
                CSoundTimePoint point;
                point.offset = stamps[s].offset;
                point.samples = stamps[s].samples;
                if (Place(stamps[s], fieldTicks, point.ticks))
                    stream.breaks.push_back(point);
            }
        }
    }

private:
    // A stretch of the file under one clock.
    struct Stretch {
        std::int64_t firstVideo = -1;
        std::int64_t earliest = 0;     // the lowest picture stamp, from the first
        bool settled = false;          // a picture a second past the first was met
        std::int64_t fieldsBefore = 0; // fields shown before its first picture
    };
    // The stream's first time stamp in a stretch.
    struct Stamp {
        std::int64_t offset = 0; // payload bytes before it
        std::size_t stretch = 0;
        std::int64_t pts = 0;
        std::int64_t samples = 0; // of the frames that start before it
    };

    /// The samples of the stream's frames so far: each frame counts once its
    /// header is met, so the stamped frame, the first to start in its
    /// packet, is not among them.
    std::int64_t SamplesOf(int id, int subId) const
    {
        for (const auto& info : m_counted)
            if (info->m_streamId == id && info->m_subId == subId)
                return info->m_length;
        return 0;
    }

    /// Where a stamp's sound plays from the title's first picture, through
    /// the pictures of its stretch, or of the nearest one before with any
    /// (a stretch without pictures is taken to run on the clock before it).
    bool Place(const Stamp& stamp, std::int64_t fieldTicks, std::int64_t& ticks) const
    {
        const Stretch& first = m_stretches.front();
        if (first.firstVideo < 0)
            return false;
        std::size_t s = stamp.stretch;
        while (s > 0 && m_stretches[s].firstVideo < 0)
            --s;
        const Stretch& stretch = m_stretches[s];
        if (s > 0 && fieldTicks == 0)
            return false;
        const std::int64_t shown = s == 0 ? 0 : (stretch.fieldsBefore * fieldTicks + 150) / 300;
        ticks = shown + StampDifference(stamp.pts, stretch.firstVideo + stretch.earliest);
        return true;
    }

    int Find(int id, int subId) const
    {
        for (std::size_t k = 0; k < m_streams.size(); ++k)
            if (m_streams[k].streamId == id && (id != 0xBD || m_streams[k].subId == subId))
                return static_cast<int>(k);
        return -1;
    }

    std::vector<CStreamStart>& m_streams;
    bool m_whole;
    std::vector<std::int64_t> m_bytes;           // payload bytes so far, per stream
    std::vector<std::vector<Stamp>> m_stamps;    // per stream
    std::vector<Stretch> m_stretches;
    CFieldCounter m_fields;
    CMpgAudioInfoList m_counted; // the asked streams' frames, counted as the audio scan counts them
    CAudioStreamCollector m_frames;
    int m_videoId = -1;
    std::int64_t m_lastClock = -1;
};

int Scan(LPCTSTR path, ULONGLONG limit, std::vector<CStreamStart>& streams, bool wholeFile, CProgressTask* progress)
{
    for (CStreamStart& stream : streams) {
        stream.found = false;
        stream.ticks = 0;
        stream.breaks.clear();
    }
    if (streams.empty())
        return 0;
    CStreamStartSink sink(streams, wholeFile);
    int code = ScanStream(path, limit, &sink, progress);
    if (code == CStreamStartSink::kAllFound)
        code = 0;
    if (code == 0)
        sink.Finish();
    return code;
}

} // namespace

int ScanStreamStarts(LPCTSTR path, ULONGLONG limit, std::vector<CStreamStart>& streams)
{
    return Scan(path, limit, streams, false, nullptr);
}

int ScanStreamTimes(LPCTSTR path, std::vector<CStreamStart>& streams, CProgressTask* progress)
{
    return Scan(path, 0, streams, true, progress);
}
