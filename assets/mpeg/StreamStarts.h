#pragma once
// Where each audio stream of a program stream plays against its picture, as a
// player of the file plays them: the first presentation time of the stream's
// sound less that of the first picture shown, read from the packets' time
// stamps; and, where the file's clock starts again (recordings joined end to
// end, a break in a recording), where the sound after it plays against the
// picture after it.

#include "assets/loaders/CAudioInfo.h"
#include "platform/mfc/WinTypes.h"

#include <cstdint>
#include <vector>

class CProgressTask;

/// One audio stream asked about, and its answer.
struct CStreamStart {
    int streamId = -1;
    int subId = -1;          ///< private stream 1 sub-stream; -1 for MPEG audio
    int kbps = 0;            ///< payload before the stream's first time stamp is timed at this rate; 0: none is
    bool found = false;      ///< both the stream's and the picture's start were read
    std::int64_t ticks = 0;  ///< 90 kHz from the first picture shown; negative: the sound starts first
    /// ScanStreamTimes only: after each break of the file's clock, where the
    /// stream's sound plays on the picture's time line, which runs on across
    /// the break as the pictures follow each other.
    std::vector<CSoundTimePoint> breaks{};
};

/// Bytes read at most for a quick look: the first time stamps of the streams
/// of most files lie well within them.
inline constexpr ULONGLONG kStreamStartScan = 16u << 20;

/// Reads the program stream at `path` (at most `limit` bytes, 0: all) until
/// the start of each of `streams` and of the first video stream is known. 0
/// (each stream's `found` says whether its start was read), or the scanner's
/// code (200, 206, 316, ...), with no stream found.
int ScanStreamStarts(LPCTSTR path, ULONGLONG limit, std::vector<CStreamStart>& streams);

/// Reads the whole file: each stream's start wherever it first appears, and
/// its `breaks`. Codes as ScanStreamStarts, and 105 when `progress` stops it.
int ScanStreamTimes(LPCTSTR path, std::vector<CStreamStart>& streams, CProgressTask* progress);
