#pragma once
// The video encoder's settings record and its defaults. Only the fields that
// callers outside the encoder read or set are named here; the encoder keeps
// the rest of its configuration to itself.

#include <cstdint>

/// The profile the program always asks for: DVD-compliant MPEG-2.
inline constexpr int kVideoEncoderProfileDvd = 4;

struct VideoEncoderSettings {
    /// Average video rate in bit/s; the rate used while useMaxRate is 0.
    double bitRate = 8000000.0;
    /// Non-zero: maxBitRate is the rate to plan with instead of bitRate.
    std::int32_t useMaxRate = 0;
    /// Peak rate in bit/s allowed by the disc format.
    double maxBitRate = 9800000.0;
    /// 2 for 4:3, 3 for 16:9 (the sequence header's aspect code).
    std::int32_t aspectCode = 2;
    /// Frame size handed to the encoder.
    std::int32_t width = 720;
    std::int32_t height = 576;
    /// Frames per group of pictures: 15 for PAL, 18 for NTSC.
    std::int32_t gopSize = 15;
    /// Non-zero for PAL (25 frames/s), 0 for NTSC (29.97 frames/s).
    std::int32_t pal = 1;
    /// Non-zero: the stream is one still picture (a closed I-picture that fits
    /// the decoder buffer), coded for quality rather than at the planned rate.
    std::int32_t stillPicture = 0;
    /// Each GOP closed (no picture refers across its start).
    std::int32_t closedGop = 1;
    /// A sequence header opens every GOP.
    std::int32_t sequenceHeaderPerGop = 1;
    /// GOPs keep their length whatever the pictures hold (no scene-cut I-pictures).
    std::int32_t strictGop = 1;
    /// A sequence end code closes the stream.
    std::int32_t endCode = 1;
    /// B-pictures between anchors.
    std::int32_t bPictures = 2;
    /// Decoder buffer size in bits.
    std::int32_t vbvBufferBits = 1835008;
};

/// Fills the defaults of profile for the standard (pal non-zero: PAL). Motion
/// menus are planned at 8,000,000 bit/s in both standards. Profiles other
/// than the DVD one get the same values: the encoder knows no other.
inline void VideoEncoderDefaultSettings(VideoEncoderSettings& settings, int profile, int pal)
{
    (void)profile;
    settings = VideoEncoderSettings{};
    settings.pal = pal ? 1 : 0;
    settings.height = pal ? 576 : 480;
    settings.gopSize = pal ? 15 : 18;
}
