#pragma once
// The MPEG audio decoder library: one decoder object per stream, reached
// through the function pointers at its start. Bytes of MPEG audio (Layers
// I to III) or AC-3 go in through `push` (the first whole frame decides
// which; the stream keeps that coding); signed 16-bit little-endian PCM,
// interleaved, at the stream's rate and channel count comes out into the
// caller's output buffer, at most its registered size per push.
//
// Pacing: a decoded frame may be larger than the output buffer (a stereo
// Layer II frame is 4608 bytes). The decoder keeps what did not fit and
// delivers it first on the next push. So that a caller that pushes only
// while it has input left still receives every sample, `push` reports as
// consumed at most so many bytes that enough input is left over for the
// pushes the held-back PCM needs; the caller passes those bytes again and
// the decoder, which has already taken them, skips them.

#include "platform/mpeg/MpegLookup.h"

#include <cstdint>

/// Control codes.
enum : uint32_t {
    MPEGAUDIO_CONTROL_INIT = 0x10000,          ///< right after creation, no data
    MPEGAUDIO_CONTROL_START = 0x10FFF,         ///< before the first input, no data
    MPEGAUDIO_CONTROL_GET_READY = 0x10006,     ///< data: int* to receive the address of the ready flag
    MPEGAUDIO_CONTROL_BEGIN_OUTPUT = 0x10202,  ///< before output is taken, no data
    MPEGAUDIO_CONTROL_SET_OUTPUT = 0x10001,    ///< data: MpegAudioOutputBuffer, registered as is
};

/// The caller's output buffer. `size` is the capacity when registered;
/// after each push the decoder sets it to the bytes it wrote there. The
/// decoder keeps the pair's address and reads `data` at every push.
struct MpegAudioOutputBuffer {
    uint8_t* data = nullptr;
    int32_t size = 0;
};

struct MpegAudioDecoderObject {
    /// Takes input; returns the bytes consumed, 0 on failure.
    uint32_t (*push)(MpegAudioDecoderObject* self, const uint8_t* bytes, uint32_t length);
    /// Returns 0 on success, nonzero for an unknown code or bad data.
    int (*control)(MpegAudioDecoderObject* self, int reserved, uint32_t code, void* data, uint32_t size);
    /// Ends the stream; held-back PCM is dropped.
    void (*finish)(MpegAudioDecoderObject* self, int reserved);
    /// Releases the object (through the lookup's "free").
    void (*free)(MpegAudioDecoderObject* self);
};

/// Creates a decoder, allocated through the lookup's "malloc". Null when the
/// lookup gives no allocator or memory runs out. The last two arguments are 0.
MpegAudioDecoderObject* MpegAudioDecoderCreate(MpegLookupFunction lookup, int reserved0, int reserved1);
