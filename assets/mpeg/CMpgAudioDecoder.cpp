#include "assets/mpeg/CMpgAudioDecoder.h"

#include "platform/mfc/CFile.h"
#include "platform/mpeg/audiodec/MpegAudioFrames.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// kbit/s by bit-rate index; 0 is free format, -1 invalid.
constexpr int kBitRates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1}, // MPEG-1 layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},    // MPEG-1 layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},     // MPEG-1 layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},    // MPEG-2/2.5 layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},         // MPEG-2/2.5 layers II, III
};

// Hz by version code (MPEG-2.5, reserved, MPEG-2, MPEG-1) and rate index.
constexpr int kSampleRates[4][3] = {
    {11025, 12000, 8000},
    {0, 0, 0},
    {22050, 24000, 16000},
    {44100, 48000, 32000},
};

constexpr int kXingRates[4] = {44100, 48000, 32000, 99999};

constexpr int kAc3BitRates[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
                                  192, 224, 256, 320, 384, 448, 512, 576, 640};

UINT ReadBE32(const BYTE* p)
{
    return (UINT(p[0]) << 24) | (UINT(p[1]) << 16) | (UINT(p[2]) << 8) | p[3];
}

int BitRateRow(int version, int layer)
{
    if (version == CMpgAudioDecoder::kMpeg1)
        return layer == CMpgAudioDecoder::kLayer1 ? 0 : layer == CMpgAudioDecoder::kLayer2 ? 1 : 2;
    return layer == CMpgAudioDecoder::kLayer1 ? 3 : 4;
}

} // namespace

CMpgAudioDecoder::~CMpgAudioDecoder()
{
    Close();
}

int CMpgAudioDecoder::GetSamplesPerFrame() const
{
    if (m_layer == kLayer1)
        return 384;
    // Layer III of the half and quarter rates codes one granule per frame.
    if (m_layer == kLayer3 && m_version != kMpeg1)
        return 576;
    return 1152;
}

bool CMpgAudioDecoder::ParseXingHeader(const BYTE* frame, int length, UINT& frames, UINT& bytes, int& quality,
                                       BYTE* toc)
{
    frames = 0;
    bytes = 0;
    quality = -1;
    if (frame == nullptr || length < 4)
        return false;
    const bool mpeg1 = (frame[1] & 0x08) != 0;
    const bool mono = (frame[3] >> 6) == kSingleChannel;
    // The tag follows the side information, whose size depends on version and channels.
    const int offset = mpeg1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
    if (offset + 8 > length || std::memcmp(frame + offset, "Xing", 4) != 0)
        return false;
    const UINT flags = ReadBE32(frame + offset + 4);
    int at = offset + 8;
    if (flags & 1) {
        if (at + 4 > length)
            return true;
        frames = ReadBE32(frame + at);
        at += 4;
    }
    if (flags & 2) {
        if (at + 4 > length)
            return true;
        bytes = ReadBE32(frame + at);
        at += 4;
    }
    if (flags & 4) {
        if (at + 100 > length)
            return true;
        if (toc != nullptr)
            std::memcpy(toc, frame + at, 100);
        at += 100;
    }
    if ((flags & 8) && at + 4 <= length)
        quality = static_cast<int>(ReadBE32(frame + at));
    return true;
}

bool CMpgAudioDecoder::ParseHeader(const BYTE* bytes, int length, int& position, UINT* xingTotal)
{
    if (xingTotal != nullptr)
        *xingTotal = 0;
    position = 0;
    if (bytes == nullptr || length < 4)
        return false;
    // The first sync word that leaves room for a header; memchr finds the candidates.
    int i = 0;
    while (i + 4 <= length) {
        if (bytes[i] == 0xFF && (bytes[i + 1] & 0xE0) == 0xE0)
            break; // mostly a frame follows the last one directly
        const void* candidate = std::memchr(bytes + i, 0xFF, static_cast<std::size_t>(length - 3 - i));
        if (candidate == nullptr) {
            i = length - 3;
            break;
        }
        i = static_cast<int>(static_cast<const BYTE*>(candidate) - bytes);
        if ((bytes[i + 1] & 0xE0) == 0xE0)
            break;
        ++i;
    }
    if (i + 4 > length) {
        position = length - 3; // the last bytes may begin a header of the next block
        return false;
    }
    position = i;
    const BYTE* h = bytes + i;

    UINT frames = 0;
    UINT byteTotal = 0;
    int quality = -1;
    // A Xing frame without a frame total is counted as the ordinary frame it also is. Most
    // candidates carry no tag: it is looked for here before the full read.
    const int xingAt = (h[1] & 0x08) != 0 ? ((h[3] >> 6) == kSingleChannel ? 21 : 36)
                                          : ((h[3] >> 6) == kSingleChannel ? 13 : 21);
    const bool tagged = xingAt + 8 <= length - i && std::memcmp(h + xingAt, "Xing", 4) == 0;
    if (tagged && ParseXingHeader(h, length - i, frames, byteTotal, quality) && frames > 0) {
        const bool mpeg1 = (h[1] & 0x08) != 0;
        m_version = mpeg1 ? kMpeg1 : kMpeg2;
        m_layer = kLayer3;
        m_protection = 0;
        m_bitRateIndex = -1;
        m_rateIndex = -1;
        m_modeExtension = -1;
        m_padding = m_mode = m_copyright = m_original = m_emphasis = m_kbps = 0;
        m_rate = kXingRates[(h[2] >> 2) & 3] / (mpeg1 ? 1 : 2);
        m_frameLength = static_cast<int>(static_cast<UINT>(length - i) / frames);
        if (xingTotal != nullptr)
            *xingTotal = frames;
        return true;
    }

    const int version = (h[1] >> 3) & 3;
    if (version == 1) {
        position = i + 1;
        return false;
    }
    const int layer = (h[1] >> 1) & 3;
    if (layer == 0) {
        position = i + 2;
        return false;
    }
    const int bitRateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (bitRateIndex == 15 || rateIndex == 3) {
        position = i + 2;
        return false;
    }
    const int kbps = kBitRates[BitRateRow(version, layer)][bitRateIndex];
    const int rate = kSampleRates[version][rateIndex];
    const int mode = h[3] >> 6;
    if (layer == kLayer2 && version == kMpeg1) {
        // Layer II allows its lowest rates only for one channel and its highest only for two.
        const bool monoOnly = kbps == 32 || kbps == 48 || kbps == 56 || kbps == 80;
        const bool stereoOnly = kbps == 224 || kbps == 256 || kbps == 320 || kbps == 384;
        if ((monoOnly && mode != kSingleChannel) || (stereoOnly && mode == kSingleChannel)) {
            position = i + 3;
            return false;
        }
    }
    m_version = version;
    m_layer = layer;
    m_protection = h[1] & 1;
    m_bitRateIndex = bitRateIndex;
    m_rateIndex = rateIndex;
    m_padding = (h[2] >> 1) & 1;
    m_mode = mode;
    m_modeExtension = (h[3] >> 4) & 3;
    m_copyright = (h[3] >> 3) & 1;
    m_original = (h[3] >> 2) & 1;
    m_emphasis = h[3] & 3;
    m_kbps = kbps;
    m_rate = rate;
    if (kbps == 0)
        m_frameLength = 0;
    else if (layer == kLayer1)
        m_frameLength = (12000 * kbps / rate + m_padding) * 4;
    else if (layer == kLayer3 && version != kMpeg1)
        m_frameLength = 72000 * kbps / rate + m_padding; // 576 samples per frame
    else
        m_frameLength = 144000 * kbps / rate + m_padding;
    return true;
}

int CMpgAudioDecoder::GetId3Size(const BYTE* b)
{
    if (b == nullptr || b[0] != 'I' || b[1] != 'D' || b[2] != '3')
        return 0;
    // Seven bits a byte; a set top bit makes the size invalid.
    const UINT size = (UINT(b[6]) << 21) | (UINT(b[7]) << 14) | (UINT(b[8]) << 7) | b[9];
    if (size >= 0x10000000u)
        return 0;
    return static_cast<int>(size) + 10 + ((b[5] & 0x10) ? 10 : 0);
}

bool CMpgAudioDecoder::CountFrames(const BYTE* bytes, int& length, std::int64_t& frames)
{
    if (length <= 0)
        return true;
    int pos = 0;
    for (;;) {
        const int remaining = length - pos;
        int found = 0;
        UINT xing = 0;
        if (!ParseHeader(bytes + pos, remaining, found, &xing)) {
            if (found < remaining - 3) {
                pos += found; // a rejected header: search on from there
                continue;
            }
            length = remaining - found;
            return true;
        }
        if (xing != 0) {
            frames = xing;
            length = 0;
            return false;
        }
        ++frames;
        const int start = pos + found;
        const int left = length - start;
        if (m_frameLength == 0) {
            pos = start + 4;
        } else if (left < m_frameLength) {
            length = left - m_frameLength;
            return true;
        } else {
            pos = start + m_frameLength;
        }
        if (pos >= length) {
            length = 0;
            return true;
        }
    }
}

std::int64_t CMpgAudioDecoder::GetFileSampleCount(LPCTSTR path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return 0;
    std::int64_t frames = 0;
    try {
        BYTE buffer[4096];
        const UINT head = file.Read(buffer, 10);
        file.Seek(head == 10 ? GetId3Size(buffer) : 0, CFile::begin);
        int kept = 0;
        for (;;) {
            const UINT got = file.Read(buffer + kept, sizeof buffer - static_cast<UINT>(kept));
            if (got == 0)
                break;
            const int total = kept + static_cast<int>(got);
            int left = total;
            if (!CountFrames(buffer, left, frames))
                break;
            kept = 0;
            if (left < 0) {
                file.Seek(-left, CFile::current);
            } else if (left > 0) {
                std::memmove(buffer, buffer + (total - left), static_cast<std::size_t>(left));
                kept = left;
            }
        }
    } catch (const CFileException&) {
        frames = 0;
    }
    file.Abort();
    return frames * GetSamplesPerFrame();
}

bool CMpgAudioDecoder::ReadFileHeader(LPCTSTR path)
{
    constexpr UINT kBlock = 65536;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return false;
    bool found = false;
    try {
        std::vector<BYTE> buffer(kBlock);
        UINT count = file.Read(buffer.data(), kBlock);
        // PCM samples can hold anything, a frame header too: a WAVE file is
        // never taken for MPEG audio, whatever its format tag.
        if (count >= 12 && std::memcmp(buffer.data(), "RIFF", 4) == 0 && std::memcmp(buffer.data() + 8, "WAVE", 4) == 0)
            return false;
        if (count >= 11) {
            if (const int tag = GetId3Size(buffer.data()); tag > 0) {
                file.Seek(tag, CFile::begin);
                count = file.Read(buffer.data(), kBlock);
            }
        }
        bool exhausted = count < kBlock;
        int pos = 0;
        bool skipped = false; // bytes before the header found: it has to be confirmed
        // Moves the unread bytes from `from` to the front and reads on; false when nothing came.
        const auto refill = [&](int from) {
            const UINT keep = count - static_cast<UINT>(from);
            std::memmove(buffer.data(), buffer.data() + from, keep);
            const UINT got = file.Read(buffer.data() + keep, kBlock - keep);
            exhausted = got < kBlock - keep;
            count = keep + got;
            pos = 0;
            return got > 0;
        };
        while (count > 0) {
            int at = 0;
            const int remaining = static_cast<int>(count) - pos;
            UINT xing = 0;
            if (ParseHeader(buffer.data() + pos, remaining, at, &xing)) {
                pos += at;
                skipped = skipped || at > 0;
                // A header at the start of the data, or one with a Xing tag, is taken
                // as it is. One found further in is taken only when the frame it
                // describes is followed by another header of the same stream: a
                // single sync pattern inside other data is chance.
                if (!skipped || xing > 0) {
                    found = true;
                    break;
                }
                const int next = pos + m_frameLength;
                if (m_frameLength > 0 && next + 4 > static_cast<int>(count) && !exhausted)
                    refill(pos);
                const int second = pos + m_frameLength;
                if (m_frameLength > 0 && second + 4 <= static_cast<int>(count)) {
                    CMpgAudioDecoder following;
                    int at2 = 0;
                    if (following.ParseHeader(buffer.data() + second, 4, at2) && at2 == 0 &&
                        following.m_version == m_version && following.m_layer == m_layer &&
                        following.m_rate == m_rate) {
                        found = true;
                        break;
                    }
                }
                pos += 1;
                continue;
            }
            if (at < remaining - 3) {
                skipped = skipped || at > 0;
                pos += at;
                continue;
            }
            if (exhausted)
                break;
            skipped = true;
            if (!refill(pos + at))
                break;
        }
    } catch (const CFileException&) {
        found = false;
    }
    file.Abort();
    return found;
}

int CMpgAudioDecoder::Ac3FrameSize(const BYTE* frame)
{
    const int rateCode = frame[4] >> 6;
    const int sizeCode = frame[4] & 0x3F;
    if (rateCode == 3 || (sizeCode >> 1) > 18)
        return 0;
    const int kbps = kAc3BitRates[sizeCode >> 1];
    switch (rateCode) {
    case 0:
        return 4 * kbps;
    case 1:
        // 44.1 kHz frames alternate between two word counts; the low code bit adds one word.
        return 2 * (kbps * 320 / 147 + (sizeCode & 1));
    default:
        return 6 * kbps;
    }
}

bool CMpgAudioDecoder::ParseAc3Header(const BYTE* bytes, int length, int& rate, int& channels, int& surround,
                                      int& kbps)
{
    if (bytes == nullptr)
        return false;
    for (int i = 0; i + 7 <= length; ++i) {
        if (bytes[i] != 0x0B || bytes[i + 1] != 0x77)
            continue;
        const int rateCode = bytes[i + 4] >> 6;
        const int sizeCode = bytes[i + 4] & 0x3F;
        if (rateCode == 3 || (sizeCode >> 1) > 18)
            continue;
        constexpr int kRates[3] = {48000, 44100, 32000};
        const tq::mpeg::Ac3ChannelMode mode = tq::mpeg::ReadAc3ChannelMode(bytes + i);
        rate = kRates[rateCode];
        channels = mode.channels;
        surround = mode.codingMode >> 2;
        kbps = kAc3BitRates[sizeCode >> 1];
        return rate > 0 && channels > 0 && kbps > 0;
    }
    return false;
}

void CMpgAudioDecoder::CountAc3Frames(const BYTE* bytes, int& length, std::int64_t& frames)
{
    int i = 0;
    while (i < length - 4) {
        if (bytes[i] == 0x0B && bytes[i + 1] == 0x77) {
            if (const int size = Ac3FrameSize(bytes + i); size > 0) {
                ++frames;
                i += size;
                continue;
            }
        }
        ++i;
    }
    length -= i;
}
