#include "assets/mpeg/StreamStarts.h"

#include "assets/mpeg/CDemuxSink.h"
#include "assets/mpeg/StreamScanner.h"

#include <algorithm>

namespace {

constexpr std::int64_t kTicksPerSecond = 90000;
// Time stamps count 33 bits and wrap.
constexpr std::int64_t kStampRange = std::int64_t{1} << 33;

/// a - b as the nearest signed difference of two time stamps.
std::int64_t StampDifference(std::int64_t a, std::int64_t b)
{
    std::int64_t d = (a - b) % kStampRange;
    if (d < 0)
        d += kStampRange;
    return d >= kStampRange / 2 ? d - kStampRange : d;
}

bool IsVideoId(int id) { return id >= 0xE0 && id <= 0xEF; }

// Takes the first time stamp of each stream asked about, counting the payload
// that comes before it, and the first pictures' stamps until one lies a second
// past the first: pictures are stamped in the order they are coded, so the
// first shown (the lowest stamp) may come a few pictures after the first coded.
class CStreamStartSink final : public CCurrentStreamSink {
public:
    static constexpr int kAllFound = -1;

    explicit CStreamStartSink(std::vector<CStreamStart>& streams) : m_streams(streams), m_before(streams.size(), 0)
    {
        m_pts.resize(streams.size(), -1);
    }

    bool WantsSubstreams() override { return true; }
    bool Accept(int id, int subId) override
    {
        if (id == 0xBD && subId == -1)
            return true; // its sub-streams are told apart next
        const int n = Find(id, subId);
        return n >= 0 && m_pts[static_cast<std::size_t>(n)] < 0;
    }
    int Data(const BYTE*, int count, int id, int subId) override
    {
        if (const int n = Find(id, subId); n >= 0 && count > 0)
            m_before[static_cast<std::size_t>(n)] += count;
        return 0;
    }
    void SubstreamHeader(int, const BYTE*, int) override {}
    bool WantsTimes(int id, int subId) override
    {
        if (IsVideoId(id))
            return !m_videoSettled && (m_videoId == -1 || id == m_videoId);
        return Accept(id, subId);
    }
    int PacketTime(int id, int subId, std::int64_t pts) override
    {
        if (IsVideoId(id)) {
            if (m_videoId == -1) {
                m_videoId = id;
                m_firstVideo = pts;
            }
            const std::int64_t after = StampDifference(pts, m_firstVideo);
            m_earliest = std::min(m_earliest, after);
            m_videoSettled = after > kTicksPerSecond;
        } else if (const int n = Find(id, subId); n >= 0) {
            const auto k = static_cast<std::size_t>(n);
            // Payload before the first stamp (rare: muxers stamp a stream's
            // first packet) is timed at the stream's rate.
            const int kbps = m_streams[k].kbps;
            const std::int64_t lead = kbps > 0 ? m_before[k] * 8 * kTicksPerSecond / (kbps * std::int64_t{1000}) : 0;
            m_pts[k] = ((pts - lead) % kStampRange + kStampRange) % kStampRange;
        }
        const bool all = std::all_of(m_pts.begin(), m_pts.end(), [](std::int64_t p) { return p >= 0; });
        return m_videoSettled && all ? kAllFound : 0;
    }

    /// Fills the streams' answers from what was read.
    void Finish()
    {
        for (std::size_t k = 0; k < m_streams.size(); ++k) {
            CStreamStart& stream = m_streams[k];
            stream.found = m_videoId != -1 && m_pts[k] >= 0;
            stream.ticks = stream.found ? StampDifference(m_pts[k], m_firstVideo + m_earliest) : 0;
        }
    }

private:
    int Find(int id, int subId) const
    {
        for (std::size_t k = 0; k < m_streams.size(); ++k)
            if (m_streams[k].streamId == id && (id != 0xBD || m_streams[k].subId == subId))
                return static_cast<int>(k);
        return -1;
    }

    std::vector<CStreamStart>& m_streams;
    std::vector<std::int64_t> m_before; // payload bytes before the first stamp
    std::vector<std::int64_t> m_pts;    // first stamp, less the lead; -1 until read
    int m_videoId = -1;
    std::int64_t m_firstVideo = 0;
    std::int64_t m_earliest = 0; // the lowest picture stamp, from the first
    bool m_videoSettled = false;
};

} // namespace

int ScanStreamStarts(LPCTSTR path, ULONGLONG limit, std::vector<CStreamStart>& streams)
{
    for (CStreamStart& stream : streams) {
        stream.found = false;
        stream.ticks = 0;
    }
    if (streams.empty())
        return 0;
    CStreamStartSink sink(streams);
    int code = ScanStream(path, limit, &sink, nullptr);
    if (code == CStreamStartSink::kAllFound)
        code = 0;
    if (code == 0)
        sink.Finish();
    return code;
}
