#pragma once
// The sinks the audio source chains in front of its output: decoding to PCM,
// regrouping DVD linear PCM of 20 and 24 bits, and encoding into an MPEG
// audio file.

#include "assets/mpeg/CMpgAudioDecoder.h"
#include "core/files/CStreamSink.h"
#include "platform/mfc/CString.h"

#include <memory>
#include <vector>

class CMuxSession;

/// Decodes MPEG audio or AC-3 into 16-bit little-endian PCM for the next sink
/// (not owned). Damaged input decodes as far as it can; only a refusal of the
/// next sink makes a write fail.
class CMpgDecodeSink : public CStreamSink {
public:
    explicit CMpgDecodeSink(CStreamSink* next);
    ~CMpgDecodeSink() override;

    /// Opens the decoder, then the next sink; true when both succeed.
    bool Open() override;
    bool Write(const void* data, int count) override;
    /// Closes the decoder, then the next sink; false when the next sink refused
    /// anything or fails to close.
    bool Close() override;

private:
    class Tracker;
    CMpgAudioDecoder m_decoder;
    std::unique_ptr<Tracker> m_tracker; // sees whether the next sink refused a block
};

/// DVD linear PCM of 20 or 24 bits stores each group of two frames as the
/// high 16 bits of every sample (big-endian), then the low bits: for 24 bits
/// one byte per sample, for 20 bits one nibble per sample (two to a byte).
/// This sink writes every sample as 24-bit little-endian, 20-bit samples
/// left-aligned (low nibble zero).
class CLpcmRegroupSink : public CStreamSink {
public:
    /// `bits` 20 or 24; `next` not owned.
    CLpcmRegroupSink(int bits, int channels, CStreamSink* next);

    bool Open() override;
    bool Write(const void* data, int count) override;
    /// An unfinished group is dropped; closes the next sink.
    bool Close() override;

private:
    int m_bits;
    int m_channels;
    CStreamSink* m_next;
    std::vector<BYTE> m_group; // bytes of the unfinished group
    std::vector<BYTE> m_out;
};

/// Keeps the high 16 bits of 24-bit little-endian samples (20-bit samples
/// sit left-aligned in the same three bytes), for the steps that take 16-bit
/// PCM only. A sample split between two writes is joined.
class CPcmNarrowSink : public CStreamSink {
public:
    /// `next` not owned.
    explicit CPcmNarrowSink(CStreamSink* next);

    bool Open() override;
    bool Write(const void* data, int count) override;
    /// An unfinished sample is dropped; closes the next sink.
    bool Close() override;

private:
    CStreamSink* m_next;
    BYTE m_partial[3] = {};
    int m_have = 0; // bytes of the unfinished sample
    std::vector<BYTE> m_out;
};

/// Encodes 16-bit PCM at 48000 Hz into an MPEG audio file through the
/// multiplex job's audio encoder.
class CMpaEncodeSink : public CStreamSink {
public:
    CMpaEncodeSink(LPCTSTR path, bool stereo);
    /// An encoder still open (never closed) goes with its file.
    ~CMpaEncodeSink() override;

    /// Opens the encoder on the path; false when that fails.
    bool Open() override;
    /// False when the encoder refuses the block.
    bool Write(const void* data, int count) override;
    /// Finishes the encoder and the file; false when the last frames cannot be written.
    bool Close() override;

private:
    CString m_path;
    bool m_stereo;
    std::unique_ptr<CMuxSession> m_session;
};
