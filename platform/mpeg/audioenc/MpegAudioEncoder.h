#pragma once
// The MPEG audio encoder library: MPEG-1 Layer II at 48 kHz, written through
// an MpegOutputStream. Input is signed 16-bit little-endian PCM, interleaved,
// at 48000 Hz: two channels, or one in single-channel mode. Stereo is coded at
// 224 kbit/s, single channel at 128 kbit/s.

#include "platform/mpeg/MpegLookup.h"
#include "platform/mpeg/MpegOutputStream.h"

#include <cstdint>

/// The profile the program always asks for: DVD audio.
inline constexpr int kAudioEncoderProfileDvd = 4;
/// Largest block one encode call takes.
inline constexpr int kAudioEncoderMaxBlock = 4096;

struct AudioEncoderSettings {
    /// Channel mode: 0 stereo, 3 single channel (the first field of the record).
    std::int32_t mode = 0;
    /// Bit rates in bit/s by mode.
    std::int32_t stereoBitRate = 224000;
    std::int32_t monoBitRate = 128000;
};

struct MpegAudioEncoder;

/// Results.
enum : int {
    MPEGAUDIOENC_OK = 0,
    MPEGAUDIOENC_ERROR = 16,
};

/// Fills the defaults of `profile` (every profile gets the DVD values).
void MpegAudioEncDefaultSettings(AudioEncoderSettings* settings, int profile);
/// An encoder for `sampleRate` Hz input; null when the rate is not 48000, the
/// lookup gives no allocator or the codec cannot be opened (the reason goes to
/// "err_printf"). The middle arguments are 0 and -1.
MpegAudioEncoder* MpegAudioEncCreate(MpegLookupFunction lookup, const AudioEncoderSettings* settings,
                                     int reserved0, int reserved1, int sampleRate);
/// Attaches the output; 0, or MPEGAUDIOENC_ERROR for a null stream.
int MpegAudioEncAttach(MpegAudioEncoder* encoder, MpegOutputStream* stream);
/// Encodes `count` bytes (at most 4096, any alignment: a partial sample waits
/// for the next call); 0, or MPEGAUDIOENC_ERROR when the codec or the stream fails.
int MpegAudioEncEncode(MpegAudioEncoder* encoder, const std::uint8_t* data, int count);
/// Codes what is left (the last frame padded with silence); 0 or MPEGAUDIOENC_ERROR.
int MpegAudioEncFinish(MpegAudioEncoder* encoder, int reserved);
void MpegAudioEncFree(MpegAudioEncoder* encoder);
