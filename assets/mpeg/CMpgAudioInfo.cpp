#include "assets/mpeg/CMpgAudioInfo.h"

#include "assets/mpeg/StreamScanner.h"
#include "core/tasks/CProgressTask.h"
#include "core/text/CResString.h"
#include "platform/mfc/CArchive.h"

#include <algorithm>

IMPLEMENT_SERIAL(CMpgAudioInfo, CObject, 0)

namespace {

constexpr int kMpegSamplesPerFrame = 1152;
constexpr int kAc3SamplesPerFrame = 1536;
// Bytes an unrecognised AC-3 stream keeps for the next search: a sync frame's first bytes.
constexpr std::size_t kAc3HeaderTail = 6;

bool IsMpegAudio(int format) { return (format & AUDIO_MPEG) == AUDIO_MPEG; }
bool IsAc3(int format) { return format == AUDIO_AC3; }
bool IsMpegId(int id) { return id >= 0xC0 && id <= 0xDF; }
bool IsAc3Sub(int subId) { return subId >= 0x80 && subId <= 0x87; }
bool IsLpcmSub(int subId) { return subId >= 0xA0 && subId <= 0xAF; }

} // namespace

CMpgAudioInfo::CMpgAudioInfo() = default;

CMpgAudioInfo::CMpgAudioInfo(int format, int channels, int rate, int kbps, int bits, int streamId, int subId,
                             int length)
    : m_format(format), m_channels(channels), m_rate(rate), m_kbps(kbps), m_bits(bits), m_streamId(streamId),
      m_subId(subId), m_length(length)
{
}

CMpgAudioInfo::~CMpgAudioInfo() = default;

void CMpgAudioInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_format << m_channels << m_rate << m_kbps << m_bits << m_streamId << m_subId
           << static_cast<long long>(m_length);
    } else {
        long long length = 0;
        ar >> m_format >> m_channels >> m_rate >> m_kbps >> m_bits >> m_streamId >> m_subId >> length;
        m_length = length;
    }
}

CAudioStreamCollector::CAudioStreamCollector(CMpgAudioInfoList* list) : m_list(list) {}

bool CAudioStreamCollector::Accept(int id, int subId)
{
    if (IsMpegId(id))
        return true;
    return id == 0xBD && (IsAc3Sub(subId) || IsLpcmSub(subId) || subId == -1);
}

CMpgAudioInfo* CAudioStreamCollector::Find(int id, int subId) const
{
    for (const auto& info : *m_list) {
        if (info->m_streamId == id && info->m_subId == subId)
            return info.get();
    }
    return nullptr;
}

void CAudioStreamCollector::SubstreamHeader(int subId, const BYTE* bytes, int count)
{
    if (!IsLpcmSub(subId) || count < 5 || Find(0xBD, subId) != nullptr)
        return;
    // The fifth header byte: word length in the top two bits, rate in bits 4 and 5,
    // channels minus one in the low three.
    const BYTE b = bytes[4];
    constexpr int kBits[4] = {16, 20, 24, 16};
    const int bits = kBits[b >> 6];
    const int rate = (b & 0x30) != 0 ? 96000 : 48000;
    const int channels = (b & 7) + 1;
    auto info = std::make_unique<CMpgAudioInfo>(AUDIO_LPCM, channels, rate, rate / 1000 * bits * channels, bits,
                                                0xBD, subId, 0);
    info->m_recognised = true;
    m_list->push_back(std::move(info));
}

int CAudioStreamCollector::Data(const BYTE* bytes, int count, int id, int subId)
{
    if (!Accept(id, subId) || count <= 0)
        return 0;
    m_current.Set(id, subId);
    CMpgAudioInfo* info = Find(id, subId);
    if (info == nullptr) {
        if (static_cast<int>(m_list->size()) >= CMpgAudioInfo::kMaxStreams)
            return 0;
        int format = AUDIO_NONE;
        if (IsMpegId(id))
            format = AUDIO_MPEG;
        else if (IsAc3Sub(subId))
            format = AUDIO_AC3;
        else if (IsLpcmSub(subId))
            format = AUDIO_LPCM;
        auto created = std::make_unique<CMpgAudioInfo>(format, 0, 0, 0, 0, id, subId, 0);
        info = created.get();
        m_list->push_back(std::move(created));
        if (IsMpegAudio(format) || IsAc3(format))
            info->m_header.assign(bytes, bytes + count);
    } else if (!info->m_recognised && (IsMpegAudio(info->m_format) || IsAc3(info->m_format))) {
        info->m_header.insert(info->m_header.end(), bytes, bytes + count);
    }

    if (IsMpegAudio(info->m_format) || IsAc3(info->m_format)) {
        CountMpegOrAc3(*info, bytes, count);
    } else if (info->m_kbps != 0 && info->m_rate >= 1000) {
        const int frameBytes = info->m_kbps / (info->m_rate / 1000 * 8);
        if (frameBytes > 0) {
            const std::int64_t total = static_cast<std::int64_t>(count) + info->m_carry;
            info->m_length += total / frameBytes;
            info->m_carry = static_cast<int>(total % frameBytes);
        }
    }
    if (!info->m_recognised)
        Recognise(*info, bytes, count);
    return 0;
}

void CAudioStreamCollector::CountMpegOrAc3(CMpgAudioInfo& info, const BYTE* bytes, int count)
{
    if (info.m_carry < 0) {
        // The first bytes finish a frame counted with the last payload.
        const int skip = std::min(-info.m_carry, count);
        bytes += skip;
        count -= skip;
        info.m_carry += skip;
        if (count == 0)
            return;
    }
    const BYTE* data = bytes;
    int length = count;
    std::vector<BYTE> joined;
    if (info.m_carry > 0) {
        joined.reserve(info.m_carryBytes.size() + static_cast<std::size_t>(count));
        joined.assign(info.m_carryBytes.begin(), info.m_carryBytes.end());
        joined.insert(joined.end(), bytes, bytes + count);
        data = joined.data();
        length = static_cast<int>(joined.size());
    }
    const int total = length;
    std::int64_t frames = info.m_frames;
    int samplesPerFrame = kAc3SamplesPerFrame;
    if (IsMpegAudio(info.m_format)) {
        m_parser.CountFrames(data, length, frames);
        samplesPerFrame = info.m_samplesPerFrame > 0 ? info.m_samplesPerFrame : kMpegSamplesPerFrame;
    } else {
        CMpgAudioDecoder::CountAc3Frames(data, length, frames);
    }
    info.m_frames = frames;
    if (length > 0)
        info.m_carryBytes.assign(data + (total - length), data + total);
    else
        info.m_carryBytes.clear();
    info.m_carry = length;
    info.m_length = frames * samplesPerFrame;
}

void CAudioStreamCollector::Recognise(CMpgAudioInfo& info, const BYTE*, int)
{
    std::vector<BYTE>& header = info.m_header;
    const int size = static_cast<int>(header.size());
    if (IsMpegAudio(info.m_format)) {
        int pos = 0;
        for (;;) {
            const int remaining = size - pos;
            int at = 0;
            if (m_parser.ParseHeader(header.data() + pos, remaining, at)) {
                info.m_rate = m_parser.m_rate;
                info.m_kbps = m_parser.m_kbps;
                info.m_channels = m_parser.m_mode == CMpgAudioDecoder::kSingleChannel ? 1 : 2;
                info.m_format = m_parser.m_layer == CMpgAudioDecoder::kLayer1   ? AUDIO_MPEG_L1
                                : m_parser.m_layer == CMpgAudioDecoder::kLayer2 ? AUDIO_MPEG_L2
                                                                                : AUDIO_MPEG_L3;
                // Frames counted so far were taken at the default length per frame.
                info.m_samplesPerFrame = m_parser.GetSamplesPerFrame();
                info.m_length = info.m_frames * info.m_samplesPerFrame;
                info.m_recognised = true;
                std::vector<BYTE>().swap(header);
                return;
            }
            pos += at;
            if (at >= remaining - 3)
                break; // the search reached the end; resume with the next payload
        }
        const int drop = std::min(pos, size - 1);
        if (drop > 0)
            header.erase(header.begin(), header.begin() + drop);
        return;
    }
    if (IsAc3(info.m_format)) {
        int rate = 0;
        int channels = 0;
        int surround = 0;
        int kbps = 0;
        if (CMpgAudioDecoder::ParseAc3Header(header.data(), size, rate, channels, surround, kbps)) {
            info.m_rate = rate;
            info.m_channels = channels;
            info.m_kbps = kbps;
            info.m_recognised = true;
            std::vector<BYTE>().swap(header);
        } else if (header.size() > kAc3HeaderTail) {
            // Keep only what may begin a sync frame, so a stream that never shows one
            // cannot grow without bound.
            header.erase(header.begin(), header.end() - static_cast<std::ptrdiff_t>(kAc3HeaderTail));
        }
    }
}

namespace {

// Keeps the recognised streams of a finished scan.
int FinishAudioScan(int code, CMpgAudioInfoList& list)
{
    if (code != 0)
        return code;
    std::erase_if(list, [](const std::unique_ptr<CMpgAudioInfo>& info) { return !info->m_recognised; });
    for (auto& info : list) {
        std::vector<BYTE>().swap(info->m_carryBytes);
        info->m_carry = 0;
    }
    return 0;
}

} // namespace

int ScanAudioStreams(LPCTSTR path, ULONGLONG limit, CMpgAudioInfoList& list, CProgressTask* progress)
{
    // The scan's positions are shown beside a line of its own: the line
    // before it (the index's picture count) belongs to another pass.
    if (progress != nullptr)
        progress->ReportText(CResString(kReadingAudioText), 0);
    CAudioStreamCollector collector(&list);
    return FinishAudioScan(ScanStream(path, limit, &collector, progress), list);
}

int ScanFedAudioStreams(LPCTSTR path, CByteFeed& feed, ULONGLONG length, CMpgAudioInfoList& list)
{
    CAudioStreamCollector collector(&list);
    return FinishAudioScan(ScanFedStream(path, feed, length, &collector), list);
}

namespace {

// Ends the scan at the first payload of a DTS sub-stream.
class CDtsFinder final : public CCurrentStreamSink {
public:
    static constexpr int kFound = -1;

    bool WantsSubstreams() override { return true; }
    bool Accept(int id, int subId) override { return id == 0xBD && (subId == -1 || IsDtsSub(subId)); }
    int Data(const BYTE*, int count, int, int subId) override { return IsDtsSub(subId) && count > 0 ? kFound : 0; }
    void SubstreamHeader(int subId, const BYTE*, int) override { m_seen = m_seen || IsDtsSub(subId); }
    bool Seen() const { return m_seen; }

private:
    static bool IsDtsSub(int subId) { return subId >= 0x88 && subId <= 0x8F; }
    bool m_seen = false;
};

} // namespace

bool HoldsDtsSound(LPCTSTR path, ULONGLONG limit)
{
    CDtsFinder finder;
    return ScanStream(path, limit, &finder, nullptr) == CDtsFinder::kFound || finder.Seen();
}
