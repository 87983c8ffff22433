#pragma once
// Which DVD subpicture streams a program stream carries: private stream 1 sub-streams
// 0x20-0x3F, as a VOB taken from a disc holds its subtitles. The disc built from such a
// file leaves them out, so the checks before a build can say so.

#include "platform/mfc/WinTypes.h"

#include <cstdint>

class CProgressTask;

/// Reads the whole program stream at `path` (packet headers only) and sets bit n of `mask`
/// for each subpicture stream n (0-31) met. 0, or the scanner's code (200 cannot be read,
/// 206 no program stream, 316 invalid packet header, 105 stopped); `mask` then holds what
/// was found before.
int ScanSubpictureStreams(LPCTSTR path, std::uint32_t& mask, CProgressTask* progress = nullptr);
