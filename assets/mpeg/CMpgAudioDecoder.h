#pragma once
// CMpgAudioDecoder: the frame-header side of MPEG audio (MPEG-1, MPEG-2 and MPEG-2.5 layers
// I to III, the Xing header of variable-rate files, a leading ID3v2 tag) and of AC-3 sync
// frames; frame counting over byte blocks and whole files.
//
// Header searches fail quietly: false, with the position telling how far the search got,
// so a caller can resume there.
//
// The decoding side wraps one decoder object of the platform's MPEG audio decoder: Open,
// Decode (bytes in, 16-bit PCM out to a CStreamSink, paced through a 4096-byte buffer),
// Close. The destructor closes.

#include "platform/mfc/WinTypes.h"
#include "platform/mpeg/audiodec/MpegAudioDecoder.h"

#include <cstdint>

class CStreamSink;

class CMpgAudioDecoder {
public:
    // Version codes (the header's two bits).
    static constexpr int kMpeg1 = 3;
    static constexpr int kMpeg2 = 2;
    static constexpr int kMpeg25 = 0;
    // Layer codes (the header's two bits).
    static constexpr int kLayer1 = 3;
    static constexpr int kLayer2 = 2;
    static constexpr int kLayer3 = 1;
    static constexpr int kSingleChannel = 3;

    static constexpr int kOutputSize = 4096;

    CMpgAudioDecoder() = default;
    virtual ~CMpgAudioDecoder();
    CMpgAudioDecoder(const CMpgAudioDecoder&) = delete;
    CMpgAudioDecoder& operator=(const CMpgAudioDecoder&) = delete;

    /// Closes any decoder, then creates and initialises a new one; true on success.
    bool Open();
    /// Feeds MPEG audio bytes and writes the PCM produced to `sink`; `length`, or -1 when
    /// the decoder refuses input or a control, or the sink refuses a block.
    int Decode(const BYTE* bytes, int length, CStreamSink* sink);
    /// Finishes and frees the decoder object; back to the closed state.
    void Close();
    /// The allocator lookup handed to the decoder: "malloc" and "free" (exact names).
    static void* MpegAllocatorLookup(const char* name);

    /// Finds and reads the first frame header in `bytes`. True when one was read; `position`
    /// receives where it starts, or where the search stopped (resume there). A Xing frame
    /// with a frame total puts that total into *xingTotal (0 otherwise).
    bool ParseHeader(const BYTE* bytes, int length, int& position, UINT* xingTotal = nullptr);
    /// True when the frame at `frame` (with `length` bytes available) holds a Xing header;
    /// `toc` (100 bytes) receives its table of contents when given and present.
    bool ParseXingHeader(const BYTE* frame, int length, UINT& frames, UINT& bytes, int& quality,
                         BYTE* toc = nullptr);
    /// Size of a leading ID3v2 tag with its header and footer, from a file's first 10 bytes.
    static int GetId3Size(const BYTE* first10);
    /// Counts the frames in `bytes`, adding to `frames`. `length` in: the byte count; out:
    /// the bytes to keep for the next block (positive), the bytes the next block must skip
    /// (negative), or 0 after a Xing total, which replaces the count (result false).
    bool CountFrames(const BYTE* bytes, int& length, std::int64_t& frames);
    /// Samples per channel of an MPEG audio file; 0 when it cannot be read.
    std::int64_t GetFileSampleCount(LPCTSTR path);
    /// Leaves the first valid frame header of the file in this object.
    bool ReadFileHeader(LPCTSTR path);
    /// Samples per frame of the last header read.
    int GetSamplesPerFrame() const;

    /// The first AC-3 sync frame with a valid rate, channel count and bit rate.
    static bool ParseAc3Header(const BYTE* bytes, int length, int& rate, int& channels, int& surround,
                               int& kbps);
    /// Counts AC-3 frames; `length` out is the bytes left over (negative: the last frame runs
    /// that many bytes past the data).
    static void CountAc3Frames(const BYTE* bytes, int& length, std::int64_t& frames);
    /// Bytes of one AC-3 frame from its sync bytes (at least 5); 0 when invalid.
    static int Ac3FrameSize(const BYTE* frame);

    // Fields of the last frame header read.
    int m_version = 0;
    int m_layer = 0;
    int m_protection = 0;
    int m_bitRateIndex = 0;
    int m_rateIndex = 0;
    int m_padding = 0;
    int m_mode = 0;
    int m_modeExtension = 0;
    int m_copyright = 0;
    int m_original = 0;
    int m_emphasis = 0;
    int m_kbps = 0;       // 0 for free format
    int m_rate = 0;       // Hz
    int m_frameLength = 0; // bytes; 0 for free format

private:
    enum State { STATE_NOT_STARTED = 0, STATE_STARTED = 1, STATE_DECODING = 2 };

    MpegAudioDecoderObject* m_decoder = nullptr;
    // The decoder keeps the pair's address and writes each push's byte count into it.
    MpegAudioOutputBuffer m_output;
    BYTE m_outputBytes[kOutputSize] = {};
    int m_state = STATE_NOT_STARTED;
};
