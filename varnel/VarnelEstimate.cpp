/*
 * Derives both estimates from freshly filled DVD default settings, so they follow those defaults
 * and not a project's own encoder or mux settings.
 */
#include "varnel/VarnelEstimate.h"

#include "platform/mpeg/encoder/VideoEncoderSettings.h"
#include "platform/mpeg/mux/MuxSettings.h"

#include <cmath>

std::uint64_t VarnelEstimateMuxSize(std::uint32_t bytes)
{
    MuxSettings settings;
    MuxDefaultSettings(settings, kMuxProfileDvd);
    const std::int64_t pack = settings.packSize;
    const std::int64_t packets = settings.packetsPerPack;
    if (packets <= 0)
        return 0;
    // Integer division drops the bytes that do not fill all packets evenly: a 2048-byte pack with
    // one packet leaves 2012.
    const std::int64_t payload = ((pack - 22 * packets - 14) / packets) * packets;
    if (payload <= 0)
        return 0;
    // Scales in proportion without rounding up to whole packs: with 2012 of 2048, 1006 bytes give
    // 1024.
    auto size = static_cast<std::uint64_t>(std::ceil(static_cast<double>(pack) * static_cast<double>(bytes) /
                                                     static_cast<double>(payload)));
    if (settings.endPack)
        size += static_cast<std::uint64_t>(pack);
    return size;
}

int VarnelEncoderRate(int pal)
{
    VideoEncoderSettings settings;
    VideoEncoderDefaultSettings(settings, kVideoEncoderProfileDvd, pal);
    const double rate = settings.useMaxRate ? settings.maxBitRate : settings.bitRate;
    return static_cast<int>(rate * 0.125);
}
