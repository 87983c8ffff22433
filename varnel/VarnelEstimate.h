#pragma once
// Size and rate estimates read from the MPEG layers' default settings, for
// the project's disc-size gauge.

#include <cstdint>

/// Bytes that `bytes` bytes of one elementary stream take once packed into
/// DVD packs: every pack carries its headers (14 bytes of pack header, 22 per
/// packet), so the payload per pack is what is left, rounded down to whole
/// packets. Plus one pack when the settings close the stream with an end
/// pack. No failure: odd settings give 0 rather than dividing by zero.
std::uint64_t VarnelEstimateMuxSize(std::uint32_t bytes);

/// Video bytes per second of a motion menu: the encoder's default rate for
/// the standard (pal non-zero: PAL), the peak rate when the settings plan
/// with it, times 0.125, cut to an integer.
int VarnelEncoderRate(int pal);
