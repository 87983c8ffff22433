#include "assets/loaders/CAudioInfoParsers.h"

#include "assets/core/CAsset.h"
#include "assets/core/CAssetManager.h"
#include "assets/mpeg/CMpgAudioDecoder.h"
#include "assets/mpeg/CMpgAudioInfo.h"
#include "core/files/CBufferedFile.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"

#include <cstring>

namespace {

UINT LE16(const BYTE* p) { return p[0] | (UINT(p[1]) << 8); }
UINT LE32(const BYTE* p) { return LE16(p) | (LE16(p + 2) << 16); }

constexpr UINT kFmtSize = 16;
// The extensible form: the plain 16 bytes, the size of the extension, valid
// bits, channel mask and the sub-format.
constexpr UINT kExtensibleSize = 40;
constexpr UINT kTagPcm = 1;
constexpr UINT kTagFloat = 3;
constexpr UINT kTagExtensible = 0xFFFE;
// The sub-format of PCM, 00000001-0000-0010-8000-00AA00389B71, as stored.
constexpr BYTE kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                    0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

} // namespace

int ParseAc3File(LPCTSTR path, CAudioFileFacts& facts)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return READ_FILE_ERR;
    try {
        BYTE buffer[4096];
        const UINT got = file.Read(buffer, sizeof buffer);
        int rate = 0, channels = 0, surround = 0, kbps = 0;
        if (!CMpgAudioDecoder::ParseAc3Header(buffer, static_cast<int>(got), rate, channels, surround, kbps))
            return FILE_WRONG_TYPE;
        facts = CAudioFileFacts{};
        facts.type = AUDIO_AC3;
        facts.rate = rate;
        facts.channels = channels;
        facts.surround = surround;
        facts.kbps = kbps;
        return 0;
    } catch (const CFileException&) {
        return READ_FILE_ERR;
    }
}

namespace {

// What a WAVE file's format chunk says, whatever its coding.
struct WaveFormat {
    UINT tag = 0;         // the format tag; an extensible file's is its sub-format's
    bool pcm = false;     // linear PCM (tag 1, or the extensible form with PCM's sub-format)
    bool floating = false; // IEEE floating point (tag 3, or its sub-format)
    UINT channels = 0;
    UINT rate = 0;
    UINT bits = 0;
    UINT validBits = 0;
    DWORD channelMask = 0;
};

// Reads the chunks of a RIFF WAVE file up to its format chunk and, unless
// `dataSize` is null, its data chunk: 0, FILE_WRONG_TYPE when the file is no
// WAVE file or ends before them, READ_FILE_ERR when it cannot be read.
int ReadWaveChunks(LPCTSTR path, WaveFormat& format, UINT* dataSize)
{
    CBufferedFile file(4096);
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return READ_FILE_ERR;
    try {
        BYTE riff[12];
        const UINT got = file.Read(riff, sizeof riff);
        if (got == 0)
            return READ_FILE_ERR;
        if (got < sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
            return FILE_WRONG_TYPE;
        const ULONGLONG fileLength = file.GetLength();
        bool haveFormat = false;
        bool haveData = dataSize == nullptr;
        for (;;) {
            BYTE chunk[8];
            if (file.Read(chunk, sizeof chunk) < sizeof chunk)
                return FILE_WRONG_TYPE;
            const UINT size = LE32(chunk + 4);
            UINT consumed = 0;
            if (!haveFormat && std::memcmp(chunk, "fmt ", 4) == 0) {
                BYTE fmt[kExtensibleSize];
                if (size < kFmtSize || file.Read(fmt, kFmtSize) < kFmtSize)
                    return FILE_WRONG_TYPE;
                consumed = kFmtSize;
                format.tag = LE16(fmt);
                format.channels = LE16(fmt + 2);
                format.rate = LE32(fmt + 4);
                format.bits = LE16(fmt + 14);
                format.validBits = format.bits;
                // Recorders and converters write PCM of more than 16 bits, above
                // 48 kHz or with more than two channels in the extensible form:
                // its sub-format says how it is coded.
                if (format.tag == kTagExtensible) {
                    if (size < kExtensibleSize ||
                        file.Read(fmt + kFmtSize, kExtensibleSize - kFmtSize) < kExtensibleSize - kFmtSize ||
                        LE16(fmt + 16) < kExtensibleSize - kFmtSize - 2)
                        return FILE_WRONG_TYPE;
                    consumed = kExtensibleSize;
                    // The GUID's last 14 bytes are those of every tag given this way.
                    format.tag = std::memcmp(fmt + 26, kPcmSubFormat + 2, sizeof kPcmSubFormat - 2) == 0
                                     ? LE16(fmt + 24)
                                     : kTagExtensible;
                    format.validBits = LE16(fmt + 18) != 0 ? LE16(fmt + 18) : format.bits;
                    format.channelMask = LE32(fmt + 20);
                }
                format.pcm = format.tag == kTagPcm;
                format.floating = format.tag == kTagFloat;
                haveFormat = true;
            } else if (!haveData && std::memcmp(chunk, "data", 4) == 0) {
                *dataSize = size;
                haveData = true;
            }
            if (haveFormat && haveData)
                return 0;
            // Chunks are word aligned: an odd size is followed by a pad byte.
            const ULONGLONG next = file.GetPosition() + (size - consumed) + (size & 1u);
            if (next >= fileLength)
                return FILE_WRONG_TYPE; // no room for a further chunk header
            file.Seek(static_cast<LONGLONG>(next), CFile::begin);
        }
    } catch (const CFileException&) {
        return READ_FILE_ERR;
    }
}

// The sample sizes of linear PCM the disc takes.
bool IsDvdSampleSize(UINT bits)
{
    return bits == 16 || bits == 20 || bits == 24;
}

} // namespace

int ParseWaveFile(LPCTSTR path, CAudioFileFacts& facts)
{
    WaveFormat format;
    UINT dataSize = 0;
    if (const int code = ReadWaveChunks(path, format, &dataSize))
        return code;
    if (!format.pcm || format.channels < 1 || format.channels > 8 || !IsDvdSampleSize(format.bits) ||
        format.validBits > format.bits)
        return FILE_WRONG_TYPE;
    CAudioFileFacts found;
    found.rate = static_cast<int>(format.rate);
    found.channels = static_cast<int>(format.channels);
    found.bits = static_cast<int>(format.bits);
    found.validBits = static_cast<int>(format.validBits);
    found.channelMask = format.channelMask;
    // Shown in whole kbit/s, as the format has always reported it.
    found.kbps = static_cast<double>(
        static_cast<long long>(format.channels * static_cast<double>(found.rate) * format.bits * 0.001));
    // The count comes from the exact byte rate; the kbit/s figure is rounded down.
    const double bitsPerSecond = static_cast<double>(found.channels) * found.rate * found.bits;
    found.samples =
        bitsPerSecond > 0.0 ? static_cast<std::int64_t>(dataSize * 8.0 / bitsPerSecond * found.rate + 0.5) : 0;
    found.type = AUDIO_LPCM;
    facts = found;
    return 0;
}

CString OtherWaveReason(LPCTSTR path, UINT pcmTextId, UINT floatTextId)
{
    WaveFormat format;
    if (!path || ReadWaveChunks(path, format, nullptr) != 0 || format.rate == 0)
        return CString();
    CString reason;
    if (format.pcm && !IsDvdSampleSize(format.bits))
        reason.Format(CResString(pcmTextId), static_cast<int>(format.bits), static_cast<int>(format.rate));
    else if (format.floating)
        reason.Format(CResString(floatTextId), static_cast<int>(format.bits), static_cast<int>(format.rate));
    return reason;
}

int ParseMpegAudioFile(LPCTSTR path, CAudioFileFacts& facts)
{
    CMpgAudioDecoder header;
    if (!header.ReadFileHeader(path) || header.m_version != CMpgAudioDecoder::kMpeg1 || header.m_layer < 1 ||
        header.m_layer > 3)
        return FILE_WRONG_TYPE;
    facts = CAudioFileFacts{};
    facts.type = header.m_layer == CMpgAudioDecoder::kLayer3   ? AUDIO_MPEG_L3
                 : header.m_layer == CMpgAudioDecoder::kLayer2 ? AUDIO_MPEG_L2
                                                               : AUDIO_MPEG_L1;
    facts.rate = header.m_rate;
    facts.kbps = header.m_kbps;
    facts.channels = header.m_mode == CMpgAudioDecoder::kSingleChannel ? 1 : 2;
    return 0;
}

CString OtherMpegAudioReason(LPCTSTR path, UINT textId)
{
    CMpgAudioDecoder header;
    if (!path || !header.ReadFileHeader(path) || header.m_version == CMpgAudioDecoder::kMpeg1 || header.m_layer < 1 ||
        header.m_layer > 3 || header.m_rate <= 0)
        return CString();
    CString reason;
    reason.Format(CResString(textId), header.m_rate);
    return reason;
}

// The bytes of a video looked through for DTS sound: its streams start
// within them in all but the oddest files, and a video without sound is read
// no further.
constexpr ULONGLONG kDtsLook = 32u << 20;

CString NoSoundReason(CAsset& asset)
{
    constexpr UINT kNoSound = 716, kPicture = 717, kSubtitles = 718, kDts = 831;
    // A video gives pictures too: it is a video without sound, or with sound
    // the disc does not carry.
    const bool video = asset.GetInterface(ASSET_CAP_MPEG_VIDEO) != nullptr;
    UINT reason = kNoSound;
    CString path;
    if (video && asset.GetManager().GetFilePath(asset.GetToken(), path, CAssetManager::PATH_EXTRACT) == 0 &&
        HoldsDtsSound(path, kDtsLook))
        reason = kDts;
    else if (!video && (asset.GetInterface(ASSET_CAP_IMAGE) || asset.GetInterface(ASSET_CAP_LAYERED)))
        reason = kPicture;
    else if (asset.GetInterface(ASSET_CAP_TEXT_LIST))
        reason = kSubtitles;
    return CResString(reason);
}

std::int64_t CountAc3FileSamples(LPCTSTR path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return 0;
    std::int64_t frames = 0;
    try {
        BYTE buffer[4096];
        int kept = 0;
        for (;;) {
            const UINT got = file.Read(buffer + kept, sizeof buffer - static_cast<UINT>(kept));
            if (got == 0)
                break;
            const int total = kept + static_cast<int>(got);
            int left = total;
            CMpgAudioDecoder::CountAc3Frames(buffer, left, frames);
            kept = 0;
            if (left < 0) {
                file.Seek(-left, CFile::current); // the rest of the last frame
            } else if (left > 0) {
                std::memmove(buffer, buffer + (total - left), static_cast<std::size_t>(left));
                kept = left;
            }
        }
    } catch (const CFileException&) {
        // A file error ends the count with what was counted.
    }
    file.Abort();
    return frames * 1536;
}
