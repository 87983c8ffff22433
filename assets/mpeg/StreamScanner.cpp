#include "assets/mpeg/StreamScanner.h"

#include "assets/mpeg/CBitReader.h"
#include "assets/mpeg/CDemuxSink.h"
#include "core/files/CBufferedFile.h"
#include "core/files/CStreamSink.h"
#include "core/tasks/CProgressTask.h"
#include "core/text/DvdErr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr UINT kPackStartCode = 0x000001BA;
constexpr UINT kSystemHeaderCode = 0x000001BB;
constexpr UINT kProgramEndCode = 0x000001B9;
constexpr int kPrivateStream1 = 0xBD;

// Streams whose packets carry no header fields after the length.
bool HasNoPacketHeader(int id)
{
    switch (id) {
    case 0xBC: case 0xBE: case 0xBF: case 0xF0: case 0xF1: case 0xF2: case 0xF8: case 0xFF:
        return true;
    default:
        return false;
    }
}

// Header bytes in front of the payload of a private stream 1 sub-stream packet.
int SubstreamHeaderSize(int subId)
{
    if (subId >= 0x80 && subId <= 0x8F)
        return 3; // AC-3 and DTS: frame count and first access unit
    if (subId >= 0xA0 && subId <= 0xAF)
        return 6; // LPCM: the above plus emphasis, word length, rate, channels and range
    return 0;
}

constexpr std::int64_t kNoTime = -1;

// A PTS field: 3, 15 and 15 bits, each followed by a marker bit.
std::int64_t ReadTimeStamp(const BYTE* p)
{
    return static_cast<std::int64_t>((p[0] >> 1) & 7) << 30 | static_cast<std::int64_t>(p[1]) << 22 |
           static_cast<std::int64_t>(p[2] >> 1) << 15 | static_cast<std::int64_t>(p[3]) << 7 | p[4] >> 1;
}

void SkipBits(CBitReader& reader, int bits)
{
    while (bits >= 32) {
        reader.ReadBits(32);
        bits -= 32;
    }
    if (bits > 0)
        reader.ReadBits(bits);
}

class Scanner {
public:
    Scanner(CBitReader& reader, CDemuxSink& sink, bool substreams)
        : m_reader(reader), m_sink(sink), m_substreams(substreams), m_staging(kScanBlockSize)
    {
    }

    // Throws CExceptionEOBS and CExceptionInterrupt; the caller turns them into codes.
    int Run();
    // Hands the staged bytes to the current stream.
    int FlushStaging();
    bool FoundPack() const { return m_foundPack; }

private:
    int FindPackStart();
    // Reads the rest of a pack header and gives its clock reference.
    std::int64_t ReadPackClock();
    int ReadMpeg1Packet(int id);
    int ReadMpeg2Packet(int id);
    int DeliverPayload(int id, UINT length);

    // Tells the sink the packet's time stamp where it wants it.
    int NoteTime(int id, int subId, std::int64_t pts);
    int SwitchStream(int id, int subId);
    int DeliverBytes(int id, int subId, const BYTE* bytes, UINT count);
    int DeliverFromReader(int id, int subId, UINT count);

    CBitReader& m_reader;
    CDemuxSink& m_sink;
    bool m_substreams;
    bool m_mpeg2 = false;
    bool m_foundPack = false;
    std::vector<BYTE> m_staging;
    UINT m_staged = 0;
};

int Scanner::FindPackStart()
{
    for (;;) {
        if (m_reader.PeekBits(32) == kPackStartCode)
            return 0;
        if (m_reader.ReadBits(8) == 0x47)
            return FILE_WRONG_TYPE; // a transport stream's sync byte
    }
}

std::int64_t Scanner::ReadPackClock()
{
    // MPEG-2: '01', then the clock in 3, 15 and 15 bits between markers, its
    // extension, the rate and the stuffing length; MPEG-1: '0010', the clock
    // alike, then the rate.
    SkipBits(m_reader, m_mpeg2 ? 2 : 4);
    std::int64_t clock = static_cast<std::int64_t>(m_reader.ReadBits(3)) << 30;
    m_reader.ReadBits(1);
    clock |= static_cast<std::int64_t>(m_reader.ReadBits(15)) << 15;
    m_reader.ReadBits(1);
    clock |= m_reader.ReadBits(15);
    if (m_mpeg2) {
        SkipBits(m_reader, 77 - 37);
        m_reader.SkipBytes(m_reader.ReadBits(3)); // pack stuffing
    } else {
        SkipBits(m_reader, 64 - 39);
    }
    return clock;
}

int Scanner::Run()
{
    if (const int code = FindPackStart(); code != 0)
        return code;
    m_foundPack = true;
    bool firstPack = true;
    while (!m_reader.IsEnd()) {
        const UINT code = m_reader.ReadBits(32);
        if (code == kPackStartCode) {
            if (firstPack) {
                m_mpeg2 = m_reader.PeekBits(2) == 1;
                firstPack = false;
            }
            if (m_sink.WantsPackTimes()) {
                // What came before the pack reaches the sink before its time.
                const std::int64_t clock = ReadPackClock();
                if (const int result = FlushStaging(); result != 0)
                    return result;
                if (const int result = m_sink.PackTime(clock); result != 0)
                    return result;
            } else if (m_mpeg2) {
                SkipBits(m_reader, 77);
                m_reader.SkipBytes(m_reader.ReadBits(3)); // pack stuffing
            } else {
                SkipBits(m_reader, 64);
            }
        } else if (code == kSystemHeaderCode) {
            SkipBits(m_reader, 64);
            while (m_reader.PeekBits(1) == 1)
                SkipBits(m_reader, 24); // one entry per stream
        } else if (code == kProgramEndCode) {
            break;
        } else if ((code >> 8) == 1) {
            const int id = static_cast<int>(code & 0xFF);
            int result = 0;
            if (HasNoPacketHeader(id)) {
                const UINT length = m_reader.ReadBits(16);
                result = DeliverPayload(id, length);
            } else {
                result = m_mpeg2 ? ReadMpeg2Packet(id) : ReadMpeg1Packet(id);
            }
            if (result != 0)
                return result;
        }
    }
    return 0;
}

int Scanner::DeliverPayload(int id, UINT length)
{
    if (m_sink.Accept(id, -1))
        return DeliverFromReader(id, -1, length);
    m_reader.SkipBytes(length);
    return 0;
}

int Scanner::ReadMpeg1Packet(int id)
{
    const UINT length = m_reader.ReadBits(16);
    UINT used = 0;
    // A header never reaches past its own packet.
    while (used < length && m_reader.PeekBits(8) == 0xFF) {
        m_reader.SkipBytes(1);
        ++used;
    }
    if (m_reader.PeekBits(2) == 1) {
        m_reader.SkipBytes(2); // decoder buffer scale and size
        used += 2;
    }
    const UINT marker = m_reader.PeekBits(4);
    std::int64_t pts = kNoTime;
    if (marker == 2 || marker == 3) {
        BYTE stamp[5];
        if (m_reader.ReadInto(stamp, 5) < 5)
            throw CExceptionEOBS();
        pts = ReadTimeStamp(stamp);
        used += 5;
        if (marker == 3) {
            m_reader.SkipBytes(5); // DTS
            used += 5;
        }
    } else {
        if (m_reader.ReadBits(8) != 0x0F)
            return MPEG_INVALID_DATA;
        ++used;
    }
    if (const int code = NoteTime(id, -1, pts); code != 0)
        return code;
    return DeliverPayload(id, used < length ? length - used : 0);
}

int Scanner::NoteTime(int id, int subId, std::int64_t pts)
{
    if (pts == kNoTime || !m_sink.WantsTimes(id, subId))
        return 0;
    // The stream's payload so far reaches the sink before the time of what follows.
    if (const int code = FlushStaging(); code != 0)
        return code;
    return m_sink.PacketTime(id, subId, pts);
}

int Scanner::ReadMpeg2Packet(int id)
{
    const UINT length = m_reader.ReadBits(16);
    if (length < 3) {
        m_reader.SkipBytes(length);
        return 0;
    }
    m_reader.ReadBits(8); // scrambling, priority, alignment, copyright, original
    const UINT flags = m_reader.ReadBits(8);
    const UINT declared = m_reader.ReadBits(8);
    // The header data is read whole, bounded by the packet, and its fields are walked in
    // place, so a field flagged beyond the header data cannot run into the payload.
    const UINT headerLength = std::min(declared, length - 3);
    BYTE header[255];
    const UINT got = m_reader.ReadInto(header, headerLength);
    if (got < headerLength)
        throw CExceptionEOBS();
    UINT at = 0;
    auto take = [&](UINT n) {
        const bool fits = at + n <= headerLength;
        at += n;
        return fits;
    };
    const UINT ptsDts = flags >> 6;
    bool fits = true;
    std::int64_t pts = kNoTime;
    if (ptsDts == 2 || ptsDts == 3) {
        fits = take(ptsDts == 2 ? 5 : 10);
        if (fits)
            pts = ReadTimeStamp(header);
    }
    if (fits && (flags & 0x20))
        fits = take(6); // ESCR
    if (fits && (flags & 0x10))
        fits = take(3); // ES rate
    if (fits && (flags & 0x08))
        fits = take(1); // trick mode
    if (fits && (flags & 0x04))
        fits = take(1); // additional copy information
    if (fits && (flags & 0x02))
        fits = take(2); // previous PES CRC
    if (fits && (flags & 0x01) && at < headerLength) {
        const BYTE extension = header[at++];
        if (extension & 0x80)
            fits = take(16); // private data
        if (fits && (extension & 0x40))
            return MPEG_INVALID_DATA; // a pack header inside a program stream packet
        if (fits && (extension & 0x20))
            fits = take(2); // sequence counter
        if (fits && (extension & 0x10))
            fits = take(2); // P-STD buffer
        if (fits && (extension & 0x01) && at < headerLength) {
            const UINT second = header[at++] & 0x7Fu;
            take(second);
        }
    }
    UINT payload = length - 3 - headerLength;
    if (payload == 0)
        return 0;

    if (id == kPrivateStream1 && m_substreams && m_sink.Accept(id, -1)) {
        const BYTE subId = static_cast<BYTE>(m_reader.ReadBits(8));
        --payload;
        if (!m_sink.Accept(id, subId)) {
            m_reader.SkipBytes(payload);
            return NoteTime(id, subId, pts);
        }
        if (const int code = NoteTime(id, subId, pts); code != 0)
            return code;
        const int headerSize = SubstreamHeaderSize(subId);
        if (headerSize > 0) {
            BYTE subHeader[6];
            const UINT want = std::min<UINT>(static_cast<UINT>(headerSize), payload);
            const UINT read = m_reader.ReadInto(subHeader, want);
            m_sink.SubstreamHeader(subId, subHeader, static_cast<int>(read));
            if (read < want)
                throw CExceptionEOBS();
            payload -= read;
        } else if (subId < 0x20 || subId > 0x3F) {
            // Not a known sub-stream: the id byte is part of the data.
            if (const int code = DeliverBytes(id, subId, &subId, 1); code != 0)
                return code;
        }
        return DeliverFromReader(id, subId, payload);
    }
    if (const int code = NoteTime(id, -1, pts); code != 0)
        return code;
    return DeliverPayload(id, payload);
}

int Scanner::SwitchStream(int id, int subId)
{
    int currentId = -1;
    int currentSub = -1;
    if (m_sink.GetCurrentStream(currentId, currentSub)) {
        const bool same = subId != -1 ? (currentId == id && currentSub == subId) : currentId == id;
        if (!same) {
            if (const int code = FlushStaging(); code != 0)
                return code;
        }
    }
    m_sink.SetCurrentStream(id, subId);
    return 0;
}

int Scanner::FlushStaging()
{
    if (m_staged == 0)
        return 0;
    int id = -1;
    int subId = -1;
    const UINT count = m_staged;
    m_staged = 0;
    if (!m_sink.GetCurrentStream(id, subId))
        return 0;
    return m_sink.Data(m_staging.data(), static_cast<int>(count), id, subId);
}

int Scanner::DeliverBytes(int id, int subId, const BYTE* bytes, UINT count)
{
    if (const int code = SwitchStream(id, subId); code != 0)
        return code;
    while (count > 0) {
        const UINT step = std::min<UINT>(count, kScanBlockSize - m_staged);
        std::memcpy(m_staging.data() + m_staged, bytes, step);
        m_staged += step;
        bytes += step;
        count -= step;
        if (m_staged == kScanBlockSize) {
            if (const int code = FlushStaging(); code != 0)
                return code;
        }
    }
    return 0;
}

int Scanner::DeliverFromReader(int id, int subId, UINT count)
{
    if (const int code = SwitchStream(id, subId); code != 0)
        return code;
    while (count > 0) {
        const UINT step = std::min<UINT>(count, kScanBlockSize - m_staged);
        const UINT got = m_reader.ReadInto(m_staging.data() + m_staged, step);
        m_staged += got;
        count -= got;
        if (m_staged == kScanBlockSize) {
            if (const int code = FlushStaging(); code != 0)
                return code;
        }
        if (got < step)
            throw CExceptionEOBS(); // the file ends inside the packet; staged data stays
    }
    return 0;
}

bool EndsWithVob(LPCTSTR path)
{
    CString lower(path);
    lower.MakeLower();
    return lower.GetLength() >= 4 && lower.Right(4) == u".vob";
}

} // namespace

namespace {

// Scans what the opened reader gives.
int ScanOpened(CBitReader& reader, LPCTSTR path, CDemuxSink* sink)
{
    int result = 0;
    const bool substreams = EndsWithVob(path) || sink->WantsSubstreams();
    Scanner scanner(reader, *sink, substreams);
    try {
        result = scanner.Run();
    } catch (const CExceptionEOBS&) {
        // Before the first pack the file is not a program stream; inside the stream the
        // scan simply stops at the end of the data.
        result = scanner.FoundPack() ? 0 : FILE_WRONG_TYPE;
    } catch (const CExceptionInterrupt&) {
        result = USER_INTERRUPTED;
    }
    reader.Close();
    const int flushed = scanner.FlushStaging();
    return result != 0 ? result : flushed;
}

} // namespace

int ScanStream(LPCTSTR path, ULONGLONG limit, CDemuxSink* sink, CProgressTask* progress)
{
    if (path == nullptr || sink == nullptr)
        return BAD_PARAM;
    CBitReader reader;
    try {
        if (!reader.Open(path, limit, progress))
            return READ_FILE_ERR;
    } catch (const CExceptionInterrupt&) {
        return USER_INTERRUPTED;
    }
    return ScanOpened(reader, path, sink);
}

int ScanFedStream(LPCTSTR path, CByteFeed& feed, ULONGLONG length, CDemuxSink* sink)
{
    if (path == nullptr || sink == nullptr)
        return BAD_PARAM;
    CBitReader reader;
    if (!reader.Open(&feed, length))
        return READ_FILE_ERR;
    return ScanOpened(reader, path, sink);
}

CStreamExtractSink::CStreamExtractSink(int streamId, int subId, CStreamSink* output)
    : m_streamId(streamId), m_subId(subId), m_output(output)
{
}

bool CStreamExtractSink::GetCurrentStream(int& id, int& subId)
{
    id = m_streamId;
    subId = m_subId;
    return m_streamId != -1;
}

bool CStreamExtractSink::Accept(int id, int subId)
{
    if (m_streamId == -1) {
        if (id >= 0xE0 && id <= 0xEF) {
            m_streamId = id;
            return true;
        }
        return false;
    }
    return (id < 1 || m_streamId < 1 || id == m_streamId) && (subId < 1 || m_subId < 1 || subId == m_subId);
}

int CStreamExtractSink::Data(const BYTE* bytes, int count, int, int)
{
    if (m_output == nullptr || !m_output->Write(bytes, count))
        return WRITE_FILE_ERR;
    return 0;
}

int ExtractStream(LPCTSTR path, CStreamSink* output, int streamId, int subId, CProgressTask* progress)
{
    CStreamExtractSink sink(streamId, subId, output);
    return ScanStream(path, 0, &sink, progress);
}

namespace {

// Takes one stream as CStreamExtractSink does, and watches the first video
// stream's sequence headers: at the first that changes the pictures' size,
// aspect or frame rate it ends the scan, so nothing from the second of two
// joined videos reaches the output.
class CBeforeFormatChangeSink : public CStreamExtractSink {
public:
    static constexpr int kFormatChanged = -1;

    using CStreamExtractSink::CStreamExtractSink;

    bool GetCurrentStream(int& id, int& subId) override { return m_current.Get(id, subId); }
    void SetCurrentStream(int id, int subId) override { m_current.Set(id, subId); }
    bool Accept(int id, int subId) override
    {
        if (id >= 0xE0 && id <= 0xEF && (m_videoId == -1 || id == m_videoId)) {
            m_videoId = id;
            return true;
        }
        return CStreamExtractSink::Accept(id, subId);
    }
    int Data(const BYTE* bytes, int count, int id, int subId) override
    {
        if (id == m_videoId)
            return Watch(bytes, count) ? kFormatChanged : 0;
        return CStreamExtractSink::Data(bytes, count, id, subId);
    }

private:
    // Reads the video's bytes for sequence headers; start codes and headers
    // may straddle the blocks. True at a header of another format.
    bool Watch(const BYTE* bytes, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (m_headerNeeded > 0) {
                m_header[kHeaderBytes - m_headerNeeded] = bytes[i];
                if (--m_headerNeeded == 0 && HeaderChanges())
                    return true;
                continue;
            }
            m_code = (m_code << 8) | bytes[i];
            if (m_code == kSequenceStartCode)
                m_headerNeeded = kHeaderBytes;
        }
        return false;
    }
    // Width and height (12 bits each), aspect and frame rate codes (4 each).
    bool HeaderChanges()
    {
        if (!m_sawFirst) {
            std::memcpy(m_first, m_header, kHeaderBytes);
            m_sawFirst = true;
            return false;
        }
        return std::memcmp(m_first, m_header, kHeaderBytes) != 0;
    }

    static constexpr std::uint32_t kSequenceStartCode = 0x000001B3;
    static constexpr int kHeaderBytes = 4;
    CDemuxCurrentStream m_current;
    int m_videoId = -1;
    std::uint32_t m_code = 0xFFFFFFFF;
    int m_headerNeeded = 0;
    BYTE m_header[kHeaderBytes] = {};
    BYTE m_first[kHeaderBytes] = {};
    bool m_sawFirst = false;
};

} // namespace

int ExtractStreamBeforeFormatChange(LPCTSTR path, CStreamSink* output, int streamId, int subId,
                                    CProgressTask* progress)
{
    CBeforeFormatChangeSink sink(streamId, subId, output);
    const int result = ScanStream(path, 0, &sink, progress);
    return result == CBeforeFormatChangeSink::kFormatChanged ? 0 : result;
}

int ExtractStreamToFile(LPCTSTR source, LPCTSTR target, int streamId, int subId, CProgressTask* progress)
{
    CFileStreamSink output(target, false);
    if (!output.Open())
        return WRITE_FILE_ERR;
    const int result = ExtractStream(source, &output, streamId, subId, progress);
    const bool closed = output.Close();
    return result != 0 ? result : (closed ? 0 : WRITE_FILE_ERR);
}

namespace {

constexpr UINT kCdxaSectorSize = 2352;
constexpr UINT kCdxaUserOffset = 24;
constexpr UINT kCdxaUserSize = 2324;

UINT ReadLE32(const BYTE* p)
{
    return p[0] | (UINT(p[1]) << 8) | (UINT(p[2]) << 16) | (UINT(p[3]) << 24);
}

} // namespace

int UnwrapCdxa(LPCTSTR source, LPCTSTR target, CProgressTask* progress)
{
    CBufferedFile in(4096);
    if (!in.Open(source, CFile::modeRead | CFile::shareDenyWrite))
        return READ_FILE_ERR;
    CFile out;
    if (!out.Open(target, CFile::modeCreate | CFile::modeWrite)) {
        in.Abort();
        return WRITE_FILE_ERR;
    }
    auto finish = [&](int code) {
        in.Abort();
        out.Abort();
        return code;
    };
    try {
        BYTE riff[12];
        const UINT got = in.Read(riff, sizeof riff);
        if (got == 0)
            return finish(READ_FILE_ERR);
        if (got < sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "CDXA", 4) != 0)
            return finish(FILE_WRONG_TYPE);
        UINT dataSize = 0;
        for (;;) {
            BYTE chunk[8];
            if (in.Read(chunk, sizeof chunk) < sizeof chunk)
                return finish(FILE_WRONG_TYPE);
            const UINT size = ReadLE32(chunk + 4);
            if (std::memcmp(chunk, "data", 4) == 0) {
                dataSize = size;
                break;
            }
            // A chunk that reaches the end leaves no room for the data chunk.
            const ULONGLONG next = in.GetPosition() + size;
            if (next >= in.GetLength())
                return finish(FILE_WRONG_TYPE);
            in.Seek(static_cast<LONGLONG>(next), CFile::begin);
        }
        const UINT sectors = dataSize / kCdxaSectorSize;
        std::vector<BYTE> sector(kCdxaSectorSize);
        long long first = -1;
        long long last = -1;
        for (UINT i = 0; i < sectors; ++i) {
            if (in.Read(sector.data(), kCdxaSectorSize) < kCdxaSectorSize)
                return finish(READ_FILE_ERR);
            const BYTE* user = sector.data() + kCdxaUserOffset;
            const bool empty = std::all_of(user, user + kCdxaUserSize, [](BYTE b) { return b == 0; });
            if (!empty) {
                if (first < 0)
                    first = i;
                last = i;
            }
            if (first < 0)
                continue; // leading empty sectors are dropped
            out.Write(user, kCdxaUserSize);
            const int percent = static_cast<int>(std::lround((i + 1) * 100.0 / sectors));
            if (progress != nullptr && !progress->SetProgress(percent))
                return finish(USER_INTERRUPTED);
        }
        out.Flush();
        // Trailing empty sectors were written before it was known that nothing follows.
        const ULONGLONG keep = first < 0 ? 0 : static_cast<ULONGLONG>(last - first + 1) * kCdxaUserSize;
        out.SetLength(keep);
        in.Close();
        out.Close();
        return 0;
    } catch (const CFileException&) {
        return finish(READ_FILE_ERR);
    }
}
