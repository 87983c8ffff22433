#pragma once
// MPEG audio frame headers (MPEG-1, MPEG-2 and MPEG-2.5, Layers I to III),
// as the decoder needs them to cut a byte stream into whole frames.

#include <cstdint>

namespace tq::mpeg {

struct MpegAudioFrameHeader {
    int version = 0;        ///< header bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = 0;          ///< 1, 2 or 3 (Layer I, II, III)
    int bitRate = 0;        ///< kbit/s
    int sampleRate = 0;     ///< Hz
    int channels = 0;       ///< 1 for single-channel mode, else 2
    int frameLength = 0;    ///< bytes, padding included
    int samplesPerFrame = 0;
};

/// Smallest and largest frame a valid header can announce, in bytes.
inline constexpr int kMpegAudioHeaderSize = 4;
inline constexpr int kMaxMpegAudioFrameLength = 2881;

/// Reads the four header bytes at `p`. False for anything that is not a
/// usable header: no sync, reserved version, layer, rate or sampling index,
/// or free format (no frame length can be known).
bool ParseMpegAudioFrameHeader(const uint8_t* p, MpegAudioFrameHeader* header);

/// AC-3 sync frames: 1536 samples each; the first 7 bytes tell the length.
inline constexpr int kAc3HeaderSize = 7;
inline constexpr int kAc3SamplesPerFrame = 1536;
inline constexpr int kMaxAc3Channels = 6;

/// Reads the AC-3 sync frame header at `p` (7 bytes): sync word 0x0B77, a
/// valid rate code and frame size code, and a bit-stream id AC-3 decoders
/// take (8 or less). Fills rate, length and samples; layer and version are 0.
bool ParseAc3FrameHeader(const uint8_t* p, MpegAudioFrameHeader* header);

/// The channels an AC-3 frame declares in its bit stream information.
struct Ac3ChannelMode {
    /// acmod: 0 two independent channels (1+1), 1 mono (1/0), 2 stereo (2/0), 3 3/0,
    /// 4 2/1, 5 3/1, 6 2/2, 7 3/2 (front/surround).
    int codingMode = 0;
    bool lfe = false;              ///< a low-frequency effects channel follows
    bool surroundEncoded = false;  ///< a 2/0 stream whose surround mode says it is matrix-encoded
    int channels = 0;              ///< the full-bandwidth channels plus the LFE
};

/// Reads the channel fields from the first 7 bytes of the AC-3 frame at `p`. The
/// fields between the coding mode and the LFE flag depend on the mode, so the flag
/// moves: it follows the centre mix level (modes with a centre beside the left and
/// right), the surround mix level (modes with surround) and the surround mode (2/0
/// only). Neither the sync word nor the rates are checked here.
Ac3ChannelMode ReadAc3ChannelMode(const uint8_t* p);

}  // namespace tq::mpeg
