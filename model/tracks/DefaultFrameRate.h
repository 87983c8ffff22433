#pragma once
// The frame rate a track counts in when nothing better is known: the one
// place that decides it, so the tracks and the subtitle scripts that fall
// back on it never differ.

/// Frames per second of PAL and NTSC video.
inline constexpr double kPalFrameRate = 25.0;
inline constexpr double kNtscFrameRate = 30000.0 / 1001.0;

/// kPalFrameRate when the "IsPAL" setting is non-zero, else kNtscFrameRate.
double GetDefaultTrackFrameRate();
