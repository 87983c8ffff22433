#pragma once
// Where each audio stream of a program stream starts against its picture, as a
// player of the file plays them: the first presentation time of the stream's
// sound less that of the first picture shown, read from the packets' time
// stamps near the start of the file.

#include "platform/mfc/WinTypes.h"

#include <cstdint>
#include <vector>

/// One audio stream asked about, and its answer.
struct CStreamStart {
    int streamId = -1;
    int subId = -1;          ///< private stream 1 sub-stream; -1 for MPEG audio
    int kbps = 0;            ///< payload before the stream's first time stamp is timed at this rate; 0: none is
    bool found = false;      ///< both the stream's and the picture's start were read
    std::int64_t ticks = 0;  ///< 90 kHz from the first picture shown; negative: the sound starts first
};

/// Bytes read at most: the first time stamps of the streams lie well within them.
inline constexpr ULONGLONG kStreamStartScan = 16u << 20;

/// Reads the start of the program stream at `path` (at most `limit` bytes, 0:
/// all) until the start of each of `streams` and of the first video stream is
/// known. 0 (each stream's `found` says whether its start was read), or the
/// scanner's code (200, 206, 316, ...), with no stream found.
int ScanStreamStarts(LPCTSTR path, ULONGLONG limit, std::vector<CStreamStart>& streams);
