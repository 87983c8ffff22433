#pragma once
// The program-stream scanner: walks MPEG-1 system streams and MPEG-2 program streams (VOB
// files included) packet by packet and hands the payload of the streams a sink accepts to
// that sink; extraction of one elementary stream; unwrapping of video-CD "CDXA" files.

#include "platform/mfc/WinTypes.h"

class CByteFeed;
class CDemuxSink;
class CProgressTask;
class CStreamSink;

/// Staging and read block size: payload reaches the sink in blocks of at most this size.
constexpr int kScanBlockSize = 32768;

/// Scans `path`, reading at most `limit` bytes (0: all). 0, 105 (stopped), 200 (cannot be
/// opened or empty), 206 (not a program stream), 316 (invalid packet header), or the first
/// non-zero code of the sink's Data.
int ScanStream(LPCTSTR path, ULONGLONG limit, CDemuxSink* sink, CProgressTask* progress);

/// The same over the whole file of `length` bytes at `path`, whose bytes come from `feed`
/// (another reader of the file hands them over); no progress reports.
int ScanFedStream(LPCTSTR path, CByteFeed& feed, ULONGLONG length, CDemuxSink* sink);

/// Writes the payload of one stream (stream id -1: the first video stream) to `output`,
/// which the caller has opened. 201 when the output refuses a block; else as ScanStream.
int ExtractStream(LPCTSTR path, CStreamSink* output, int streamId, int subId, CProgressTask* progress);

/// ExtractStream of a file of two videos joined end to end: the stream's payload up to the
/// first video packet whose sequence header gives the pictures another size, aspect or frame
/// rate than the first sequence header did; after it, nothing. Codes as ExtractStream's.
int ExtractStreamBeforeFormatChange(LPCTSTR path, CStreamSink* output, int streamId, int subId,
                                    CProgressTask* progress);

/// The same into a new file (emptied when it exists); 201 when it cannot be opened.
int ExtractStreamToFile(LPCTSTR source, LPCTSTR target, int streamId, int subId, CProgressTask* progress);

/// Writes the MPEG data of a RIFF "CDXA" file to `target` without the empty sectors at
/// either end. 0, 105, 200 (read failure), 201 (target), 206 (no CDXA data).
int UnwrapCdxa(LPCTSTR source, LPCTSTR target, CProgressTask* progress);
