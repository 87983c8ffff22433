#pragma once
// CAudioSource: writes one stream of a media asset into a CStreamSink for the
// disc build and the audio conversion: an audio file copied whole (or, for a
// WAVE file, its samples only), or one stream pulled out of an MPEG program
// stream; optionally decoded to PCM and preceded by a 44-byte WAVE header.
//
// Flags of Open: 1 decode (MPEG audio and AC-3 become 16-bit little-endian
// PCM; a WAVE file gives its "data" chunk), 2 WAVE header (for linear PCM, or
// with flag 1), 4 the used part (a stream of a program stream whose video
// changes its picture's format part way, as two videos joined end to end do,
// ends where that video's used part ends). DVD linear PCM is big-endian: 16-bit samples pass a byte-swap
// sink, 20- and 24-bit samples are regrouped into 24-bit little-endian ones.
//
// WriteToSink codes: 0; 105 the progress receiver asked to stop; 201 the
// first sink cannot be opened, refused a block or failed to close; 202 the
// file cannot be read; the scanner's codes (200, 206, 316).

#include "core/files/CStreamSink.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

#include <cstdint>
#include <memory>

class CAudioInfo;
class CMpegVideo;
class CProgressTask;

/// Bytes of the WAVE header MakeWaveHeader writes.
constexpr int kWaveHeaderSize = 44;

/// The 44-byte RIFF WAVE header of linear PCM: bytes per sample (bits + 7) / 8,
/// so 20-bit samples are declared as 24; data size = block align x samples.
/// `size` receives 44.
std::unique_ptr<BYTE[]> MakeWaveHeader(int rate, int channels, int bits, std::uint32_t samples, int& size);

/// Sets the RIFF and data sizes of a file that starts with MakeWaveHeader's
/// header to what follows the header; false when the file cannot be updated.
bool RewriteWaveSizes(LPCTSTR path);

/// Copies a whole file to `sink` in blocks of 4096 bytes, reporting bytes done
/// x 100 / length after each block. 1 when the whole file was written, 0 when
/// it cannot be opened or read, -1 when the progress receiver asked to stop,
/// -2 when the sink refused a block.
int CopyFileToSink(LPCTSTR path, CStreamSink* sink, CProgressTask* progress);

/// The same for the bytes of a WAVE file's "data" chunk; 0 also when the file
/// is no RIFF WAVE file or has no "data" chunk.
int CopyWaveDataToSink(LPCTSTR path, CStreamSink* sink, CProgressTask* progress);

class CAudioSource {
public:
    enum Flags { FLAG_DECODE = 1, FLAG_HEADER = 2, FLAG_USED_PART = 4 };

    CAudioSource() = default;
    virtual ~CAudioSource() = default;
    CAudioSource(const CAudioSource&) = delete;
    CAudioSource& operator=(const CAudioSource&) = delete;

    /// Prepares the stream `stream` of an audio capability; 0, the asset
    /// manager's code, or 402 without a capability.
    int Open(CAudioInfo* audio, int stream, int flags);
    /// Prepares the first video stream of an MPEG asset (a program stream's, or
    /// the elementary stream file itself); of a video that breaks off inside a
    /// picture only the pictures before it, as CMpegVideo::GetWholePart counts
    /// them. 0, the manager's code or 402.
    int OpenVideo(CMpegVideo* video);
    int WriteToSink(CStreamSink* sink, CProgressTask* progress);
    /// WriteToSink into a new file; a WAVE header's sizes are then set to
    /// what was written.
    int WriteToFile(LPCTSTR path, CProgressTask* progress);
    void FreeBuffer();

    const CString& GetPath() const { return m_path; }
    int GetHeaderSize() const { return m_headerSize; }
    const BYTE* GetHeader() const { return m_header.get(); }

private:
    // How the samples are taken on their way to the sink.
    enum class Transform { None, Decode, Swap16, Regroup, CutVideo };

    CString m_path;
    int m_streamId = -1;
    int m_subId = -1;
    int m_decode = 0;
    int m_demultiplex = 1;
    std::unique_ptr<BYTE[]> m_header;
    int m_headerSize = 0;
    Transform m_transform = Transform::None;
    bool m_waveData = false;   // copy a WAVE file's "data" chunk, not the whole file
    int m_bits = 0;
    int m_channels = 0;
    int m_pictures = 0; // of a video cut short: the pictures it gives (CutVideo)
    bool m_beforeFormatChange = false; // stop at the video's change of format
};
