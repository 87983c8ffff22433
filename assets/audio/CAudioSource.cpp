/*
 * Delivers one audio or video stream of an asset to a sink or a file, converting it on the way
 * where needed. Open or OpenVideo has to succeed first: they find the file's path and record in
 * members which stream to take, whether it must be demultiplexed, which transform applies and
 * whether a WAVE header goes in front. WriteToSink builds the sink chain from those members and
 * pumps the file through it. WriteToFile runs the same path into a file and then corrects the
 * sizes in the header, which were only computed from the expected sample count.
 */
#include "assets/audio/CAudioSource.h"

#include "assets/audio/AudioSinks.h"
#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAudioInfo.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "assets/mpeg/CMpgAudioInfo.h"
#include "assets/mpeg/CVideoCutSink.h"
#include "assets/mpeg/StreamScanner.h"
#include "core/tasks/CProgressTask.h"
#include "core/text/DvdErr.h"
#include "platform/mfc/CFile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kCopyBlock = 4096;


// Stores the lowest byte first: 0x1234 in 2 bytes becomes 34 12. `bytes` may be 4 at most, as a
// shift by 32 is undefined.
void PutLE(BYTE* at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<BYTE>(value >> (8 * i));
}

std::uint32_t GetLE32(const BYTE* at)
{
    // Each byte is widened before its shift, because a top byte of 0x80 or more moved up by 24
    // does not fit a signed int.
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

bool IsType(int type, int bits)
{
    // All the bits must be set; a type that shares just some of them does not match.
    return (type & bits) == bits;
}

// Copies bytes [from, from + length) of an open file; the codes of CopyFileToSink.
int CopyRange(CFile& file, ULONGLONG from, ULONGLONG length, CStreamSink* sink, CProgressTask* progress)
{
    // Progress is measured against the whole file, not the range: from 44 with 4096 bytes done of
    // 8236 in total, 4140 * 100 / 8236 shows 50.
    const ULONGLONG total = file.GetLength();
    file.Seek(static_cast<LONGLONG>(from), CFile::begin);
    BYTE block[kCopyBlock];
    ULONGLONG done = 0;
    bool refused = false;
    while (done < length) {
        const UINT want = static_cast<UINT>(std::min<ULONGLONG>(sizeof block, length - done));
        const UINT read = file.Read(block, want);
        if (read == 0)
            break;
        // A refusal does not end the loop; it is remembered and returned as -2 at the end, unless
        // a cancel returns -1 before that.
        if (!sink->Write(block, static_cast<int>(read)))
            refused = true;
        done += read;
        if (progress != nullptr && total > 0 &&
            !progress->SetProgress(static_cast<int>((from + done) * 100 / total)))
            return -1;
    }
    return refused ? -2 : 1;
}

// Returns 1 when copied, 0 when the file cannot be opened or read or has no data chunk where one
// is wanted, -1 when the progress task cancels, -2 when the sink is null or refuses a block.
// Opening and closing the sink is left to the caller.
int CopyFromFile(LPCTSTR path, CStreamSink* sink, CProgressTask* progress, bool dataChunkOnly)
{
    if (sink == nullptr)
        return -2;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return 0;
    try {
        if (progress != nullptr && !progress->SetProgress(0))
            return -1;
        if (!dataChunkOnly)
            return CopyRange(file, 0, file.GetLength(), sink, progress);
        // RIFF "WAVE": chunk headers of 8 bytes, odd chunks padded to even length.
        BYTE riff[12];
        if (file.Read(riff, sizeof riff) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 ||
            std::memcmp(riff + 8, "WAVE", 4) != 0)
            return 0;
        const ULONGLONG length = file.GetLength();
        ULONGLONG at = sizeof riff;
        BYTE chunk[8];
        while (at + sizeof chunk <= length) {
            file.Seek(static_cast<LONGLONG>(at), CFile::begin);
            if (file.Read(chunk, sizeof chunk) != sizeof chunk)
                return 0;
            const ULONGLONG size = GetLE32(chunk + 4);
            at += sizeof chunk;
            if (std::memcmp(chunk, "data", 4) == 0) {
                // A size of 0 or beyond the file (a stream written without knowing its end) runs to the end.
                const ULONGLONG rest = length - at;
                return CopyRange(file, at, size == 0 || size > rest ? rest : size, sink, progress);
            }
            // With a 16-byte "fmt " chunk in front, headers are read at 12 and 36 and the samples
            // start at 44; a chunk of 5 bytes moves the position on by 6.
            at += size + (size & 1);
        }
        return 0;
    } catch (CFileException& e) {
        e.Delete();
        return 0;
    }
}

} // namespace

std::unique_ptr<BYTE[]> MakeWaveHeader(int rate, int channels, int bits, std::uint32_t samples, int& size)
{
    // Rounds up to whole bytes: 20 bits take 3, so a stereo block is 6 bytes and 48000 Hz gives a
    // byte rate of 288000.
    const int bytesPerSample = (bits + 7) / 8;
    const int blockAlign = channels * bytesPerSample;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(blockAlign) * samples;
    auto header = std::make_unique<BYTE[]>(kWaveHeaderSize);
    BYTE* h = header.get();
    std::memcpy(h + 0, "RIFF", 4);
    PutLE(h + 4, dataSize + 36, 4);                                   // RIFF size
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    PutLE(h + 16, 16, 4);                                             // fmt size
    PutLE(h + 20, 1, 2);                                              // PCM
    PutLE(h + 22, static_cast<std::uint32_t>(channels), 2);
    PutLE(h + 24, static_cast<std::uint32_t>(rate), 4);
    PutLE(h + 28, static_cast<std::uint32_t>(rate * blockAlign), 4);  // byte rate
    PutLE(h + 32, static_cast<std::uint32_t>(blockAlign), 2);
    PutLE(h + 34, static_cast<std::uint32_t>(bytesPerSample * 8), 2); // 20 bits are declared as 24
    std::memcpy(h + 36, "data", 4);
    PutLE(h + 40, dataSize, 4);
    size = kWaveHeaderSize;
    return header;
}

bool RewriteWaveSizes(LPCTSTR path)
{
    CFile file;
    if (!file.Open(path, CFile::modeReadWrite | CFile::shareDenyWrite))
        return false;
    try {
        // Expects the layout MakeWaveHeader writes, with the RIFF size at offset 4 and the data
        // size at 40; only the length is checked, not the contents.
        const ULONGLONG length = file.GetLength();
        if (length < kWaveHeaderSize)
            return false;
        // Sizes are 32-bit: a longer file says the most they can.
        const std::uint32_t data =
            static_cast<std::uint32_t>(std::min<ULONGLONG>(length - kWaveHeaderSize, 0xFFFFFFFFull - 36));
        // The cap above leaves room for the 36 added here, so the RIFF size cannot wrap. A file of
        // 1044 bytes with its 44-byte header gets 1000 as data size and 1036 as RIFF size.
        BYTE field[4];
        PutLE(field, data + 36, 4);
        file.Seek(4, CFile::begin);
        file.Write(field, 4);
        PutLE(field, data, 4);
        file.Seek(40, CFile::begin);
        file.Write(field, 4);
        file.Close();
        return true;
    } catch (CFileException& e) {
        e.Delete();
        // Abort closes the file without throwing, where Close could raise a second exception
        // inside the handler.
        file.Abort();
        return false;
    }
}

int CopyFileToSink(LPCTSTR path, CStreamSink* sink, CProgressTask* progress)
{
    return CopyFromFile(path, sink, progress, false);
}

int CopyWaveDataToSink(LPCTSTR path, CStreamSink* sink, CProgressTask* progress)
{
    return CopyFromFile(path, sink, progress, true);
}

void CAudioSource::FreeBuffer()
{
    // A non-null m_header is also the sign that a header must be written, so it has to go before
    // the source is set up for another stream.
    m_header.reset();
    m_headerSize = 0;
}

int CAudioSource::Open(CAudioInfo* audio, int stream, int flags)
{
    FreeBuffer();
    m_transform = Transform::None;
    m_waveData = false;
    m_decode = 0;
    if (audio == nullptr || audio->GetAsset() == nullptr)
        return ASSET_INVALID;
    CAsset* asset = audio->GetAsset();
    const int code = asset->GetManager().GetFilePath(asset->GetToken(), m_path, CAssetManager::PATH_EXTRACT);
    if (code != 0)
        return code;
    const int type = audio->GetType(stream);
    const bool lpcm = IsType(type, AUDIO_LPCM);
    auto* video = dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO));
    m_demultiplex = video != nullptr ? 1 : 0;
    // The build uses a joined video's first part only; its sound goes with it.
    CString changeAt;
    CString changes;
    // The format change is asked for last, so only for a multiplexed video and only when the
    // caller wants the used part.
    m_beforeFormatChange = (flags & FLAG_USED_PART) != 0 && video != nullptr && video->IsMultiplexed() &&
                           video->GetFormatChange(changeAt, changes);
    m_channels = audio->GetChannels(stream);
    m_bits = lpcm ? audio->GetBitsPerSample(stream) : 0;
    // AC-3 decodes through the same decoder as MPEG audio.
    m_decode = (flags & FLAG_DECODE) != 0 && (IsType(type, AUDIO_MPEG) || IsType(type, AUDIO_AC3)) ? 1 : 0;
    // Decoding takes precedence. Linear PCM out of a video must have its bytes rearranged, while a
    // plain file's samples pass unchanged; without either flag such a file is copied whole, its
    // own header included.
    if (m_decode)
        m_transform = Transform::Decode;
    else if (lpcm && m_demultiplex)
        m_transform = m_bits == 20 || m_bits == 24 ? Transform::Regroup : Transform::Swap16;
    else if (lpcm)
        m_waveData = (flags & (FLAG_DECODE | FLAG_HEADER)) != 0; // a WAVE file gives its samples only
    // Compressed sound that is not decoded gets no header, even when the flag asks for one.
    if ((flags & FLAG_HEADER) != 0 && (lpcm || (flags & FLAG_DECODE) != 0)) {
        // Decoded samples are 16-bit whatever the stream said.
        const int bits = m_decode ? 16 : m_bits;
        // A count of zero or less becomes 0 in the header. WriteToFile replaces the sizes
        // afterwards, but a sink passed straight to WriteToSink keeps the ones computed here.
        const std::int64_t samples = audio->GetSampleCount(stream);
        m_header = MakeWaveHeader(audio->GetSampleRate(stream), m_channels, bits,
                                  static_cast<std::uint32_t>(samples > 0 ? samples : 0), m_headerSize);
    }
    audio->GetStreamIds(stream, m_streamId, m_subId);
    return 0;
}

int CAudioSource::OpenVideo(CMpegVideo* video)
{
    // With the header freed and the format-change limit off, nothing from an earlier audio Open
    // affects the video.
    FreeBuffer();
    m_beforeFormatChange = false;
    m_transform = Transform::None;
    m_waveData = false;
    m_decode = 0;
    if (video == nullptr || video->GetAsset() == nullptr)
        return ASSET_INVALID;
    CAsset* asset = video->GetAsset();
    const int code = asset->GetManager().GetFilePath(asset->GetToken(), m_path, CAssetManager::PATH_EXTRACT);
    if (code != 0)
        return code;
    m_streamId = -1; // the first video stream
    m_subId = -1;
    m_demultiplex = video->IsMultiplexed() ? 1 : 0;
    // A video that breaks off inside a picture gives the pictures it holds whole.
    int whole = 0;
    CString seconds;
    // Only when a whole part is reported does the cutting sink join the chain; otherwise the
    // stream goes through untouched.
    if (video->GetWholePart(whole, seconds)) {
        m_transform = Transform::CutVideo;
        m_pictures = whole;
    }
    return 0;
}

int CAudioSource::WriteToSink(CStreamSink* sink, CProgressTask* progress)
{
    if (sink == nullptr)
        return WRITE_FILE_ERR;
    std::unique_ptr<CStreamSink> transform;
    switch (m_transform) {
    case Transform::Decode: transform = std::make_unique<CMpgDecodeSink>(sink); break;
    case Transform::Swap16: transform = std::make_unique<CSwapStreamSink>(sink); break;
    case Transform::Regroup: transform = std::make_unique<CLpcmRegroupSink>(m_bits, m_channels, sink); break;
    case Transform::CutVideo: transform = std::make_unique<CVideoCutSink>(m_pictures, sink); break;
    case Transform::None: break;
    }
    CStreamSink* first = transform ? transform.get() : sink;
    if (!first->Open())
        return WRITE_FILE_ERR;
    int result = 0;
    // The header goes straight to the final sink, past the transform, which would treat it as
    // sound. This relies on first->Open() having opened that sink too.
    if (m_header && !sink->Write(m_header.get(), m_headerSize))
        result = WRITE_FILE_ERR;
    if (result == 0) {
        if (m_demultiplex) {
            result = m_beforeFormatChange
                         ? ExtractStreamBeforeFormatChange(m_path, first, m_streamId, m_subId, progress)
                         : ExtractStream(m_path, first, m_streamId, m_subId, progress);
        } else {
            const int copied =
                m_waveData ? CopyWaveDataToSink(m_path, first, progress) : CopyFileToSink(m_path, first, progress);
            // Translates the copy codes, so the caller sees the same kind of error codes as from
            // the demultiplexing branch.
            result = copied == 1 ? 0 : copied == -1 ? USER_INTERRUPTED : copied == -2 ? WRITE_FILE_ERR : READ_OR_WRITE_FILE_ERR;
        }
    }
    // Closing flushes what the chain still holds; a failure there loses data.
    if (!first->Close() && result == 0)
        result = WRITE_FILE_ERR;
    // The chain is closed after a failure or a cancel as well, but the earlier code is the one
    // returned.
    return result;
}

int CAudioSource::WriteToFile(LPCTSTR path, CProgressTask* progress)
{
    CFileStreamSink file(path, false);
    const int result = WriteToSink(&file, progress);
    // The sizes are corrected after a cancel or a read error too, so that a partial file describes
    // what it really holds. A failed correction only counts when everything before it succeeded,
    // and after a write error it is not tried.
    if (m_header && result != WRITE_FILE_ERR && !RewriteWaveSizes(path) && result == 0)
        return WRITE_FILE_ERR;
    return result;
}
