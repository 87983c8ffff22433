#pragma once
// Indexing an MPEG file together with the scan of its audio streams. Where the input
// library indexes a program stream in one pass of its own, the audio scan runs beside it
// on the bytes that pass reads (on a thread of its own), so the file is read once; where
// it does not, or stops part way, the audio scan reads the file afterwards as before. The
// results are the same either way.

#include "assets/mpeg/CMpgAudioInfo.h"
#include "platform/mfc/CString.h"

struct MpegStreamRecord;
class CProgressTask;

/// Opens and indexes `record` (MpegInOpen on its fileName) and, when the index succeeds
/// and `list` is given, scans the audio streams of `path` (the same file) into it. Returns
/// the index's result; `audioResult` (may be null) gets the audio scan's (0 when not run).
/// `progress` receives the audio scan's progress when that reads the file itself;
/// `onePass` (may be null) tells whether the audio scan took the index's bytes.
/// `sideBySideAllowed` false makes it index, then scan the file.
int IndexWithAudioScan(MpegStreamRecord* record, LPCTSTR path, CMpgAudioInfoList* list, CProgressTask* progress,
                       int* audioResult, bool* onePass, bool sideBySideAllowed = true);
