#pragma once
// CMpgAudioInfo: one audio stream of an MPEG file (format, channels, rate, bit rate, bits
// per sample, stream ids, length in samples per channel); CAudioStreamCollector: the scanner
// sink that builds one entry per audio stream while a program stream is walked.

#include "assets/mpeg/CDemuxSink.h"
#include "assets/mpeg/CMpgAudioDecoder.h"
#include "platform/mfc/CObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class CByteFeed;
class CProgressTask;

/// Audio type codes; the 0x800 bit marks every audio type.
enum AudioFormat : int {
    AUDIO_NONE = 0,
    AUDIO_LPCM = 0x1800,
    AUDIO_AC3 = 0x2800,
    AUDIO_MPEG = 0x4800, // MPEG audio whose header has not been read yet
    AUDIO_MPEG_L1 = 0xC800,
    AUDIO_MPEG_L2 = 0x14800,
    AUDIO_MPEG_L3 = 0x24800,
};

class CMpgAudioInfo : public CObject {
    DECLARE_SERIAL(CMpgAudioInfo)
public:
    /// Bytes of one record as Serialize writes it.
    static constexpr int SIZE = 36;
    static constexpr int kMaxStreams = 8;

    CMpgAudioInfo();
    CMpgAudioInfo(int format, int channels, int rate, int kbps, int bits, int streamId, int subId, int length);
    ~CMpgAudioInfo() override;

    /// The seven ints from format to sub-stream id, then the 64-bit length; the working
    /// fields are not stored.
    void Serialize(CArchive& ar) override;

    int m_format = 0;
    int m_channels = 0;
    int m_rate = 0;
    int m_kbps = 0;
    int m_bits = 0;
    int m_streamId = -1;
    int m_subId = -1;
    std::int64_t m_length = 0;

    // Working fields of a scan.
    std::vector<BYTE> m_header; // bytes collected until the header is recognised
    bool m_recognised = false;
    // Tail of the last payload holding an unfinished frame (m_carry > 0: its bytes), or the
    // bytes at the start of the next payload that belong to a frame already counted (< 0).
    std::vector<BYTE> m_carryBytes;
    int m_carry = 0;
    std::int64_t m_frames = 0;
    int m_samplesPerFrame = 0; // of MPEG audio, once its header is known
};

using CMpgAudioInfoList = std::vector<std::unique_ptr<CMpgAudioInfo>>;

class CAudioStreamCollector : public CCurrentStreamSink {
public:
    /// `list` is not owned; entries are appended to it.
    explicit CAudioStreamCollector(CMpgAudioInfoList* list);

    bool WantsSubstreams() override { return true; }
    bool Accept(int id, int subId) override;
    int Data(const BYTE* bytes, int count, int id, int subId) override;
    void SubstreamHeader(int subId, const BYTE* bytes, int count) override;

private:
    CMpgAudioInfo* Find(int id, int subId) const;
    void CountMpegOrAc3(CMpgAudioInfo& info, const BYTE* bytes, int count);
    void Recognise(CMpgAudioInfo& info, const BYTE* bytes, int count);

    CMpgAudioInfoList* m_list;
    CMpgAudioDecoder m_parser;
};

/// The line a progress receiver shows while the audio streams are scanned.
constexpr UINT kReadingAudioText = 193;
/// Scans `path` (at most `limit` bytes; 0 all) and appends one entry per audio stream. On
/// success entries whose header was never recognised are removed and 0 is returned; on a
/// failure the list keeps what was gathered and the scanner's code is returned. With a
/// progress receiver the scan first reports its line (text 193), then its positions.
int ScanAudioStreams(LPCTSTR path, ULONGLONG limit, CMpgAudioInfoList& list, CProgressTask* progress);

/// The same over the whole file of `length` bytes, whose bytes come from `feed`.
int ScanFedAudioStreams(LPCTSTR path, CByteFeed& feed, ULONGLONG length, CMpgAudioInfoList& list);

/// True when the first `limit` bytes of the program stream at `path` carry a
/// DTS sub-stream (private stream 1, 0x88 to 0x8F), which the audio scan
/// leaves out as a disc made here does not carry it.
bool HoldsDtsSound(LPCTSTR path, ULONGLONG limit);
