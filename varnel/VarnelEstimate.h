#pragma once
// Size and rate estimates read from the MPEG layers' default settings, for
// the project's disc-size gauge. Header-only until the multiplexer glue
// gathers them into the library.

#include "platform/mpeg/encoder/VideoEncoderSettings.h"
#include "platform/mpeg/mux/MuxSettings.h"

#include <cmath>
#include <cstdint>

/// Bytes that `bytes` bytes of one elementary stream take once packed into
/// DVD packs: every pack carries its headers (14 bytes of pack header, 22 per
/// packet), so the payload per pack is what is left, rounded down to whole
/// packets. Plus one pack when the settings close the stream with an end
/// pack. No failure: odd settings give 0 rather than dividing by zero.
inline std::uint64_t VarnelEstimateMuxSize(std::uint32_t bytes)
{
    MuxSettings settings;
    MuxDefaultSettings(settings, kMuxProfileDvd);
    const std::int64_t pack = settings.packSize;
    const std::int64_t packets = settings.packetsPerPack;
    if (packets <= 0)
        return 0;
    const std::int64_t payload = ((pack - 22 * packets - 14) / packets) * packets;
    if (payload <= 0)
        return 0;
    auto size = static_cast<std::uint64_t>(std::ceil(static_cast<double>(pack) * static_cast<double>(bytes) /
                                                     static_cast<double>(payload)));
    if (settings.endPack)
        size += static_cast<std::uint64_t>(pack);
    return size;
}

/// Video bytes per second of a motion menu: the encoder's default rate for
/// the standard (pal non-zero: PAL), the peak rate when the settings plan
/// with it, times 0.125, cut to an integer.
inline int VarnelEncoderRate(int pal)
{
    VideoEncoderSettings settings;
    VideoEncoderDefaultSettings(settings, kVideoEncoderProfileDvd, pal);
    const double rate = settings.useMaxRate ? settings.maxBitRate : settings.bitRate;
    return static_cast<int>(rate * 0.125);
}
