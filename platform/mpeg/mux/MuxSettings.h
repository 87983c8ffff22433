#pragma once
// The program-stream multiplexer's settings record and its defaults. Only the
// fields callers outside the multiplexer read or set are named here.

#include <cstdint>

/// The profile the program always asks for: DVD program streams.
inline constexpr int kMuxProfileDvd = 4;

struct MuxSettings {
    /// Bytes per pack: one disc sector.
    std::int32_t packSize = 2048;
    /// Packets carried by one pack.
    std::int32_t packetsPerPack = 1;
    /// Non-zero: a pack holding the program end code closes the stream.
    std::int32_t endPack = 0;
    /// System clock rate of the pack headers, in bit/s.
    std::int32_t muxRate = 10080000;
    /// 0: one output file; else a file is continued in the next numbered one
    /// at the first VOBU start that would take it past this many bytes.
    std::int64_t splitSize = 0;
    /// Non-zero: a timed subtitle unit waits for the VOBU whose pictures show
    /// its start where the rate allows; 0: every unit goes as soon as the
    /// rate allows.
    std::int32_t holdSubtitles = 1;
};

/// Fills the defaults of profile. Profiles other than the DVD one get the
/// same values: the multiplexer knows no other.
inline void MuxDefaultSettings(MuxSettings& settings, int profile)
{
    (void)profile;
    settings = MuxSettings{};
}
