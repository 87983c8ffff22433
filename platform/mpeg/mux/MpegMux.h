#pragma once
// The DVD program-stream multiplexer library. One instance multiplexes one
// video elementary stream (MPEG-1 or MPEG-2), up to eight audio streams (AC-3,
// DTS, MPEG audio, LPCM from WAVE files) and up to 32 subpicture stream files
// into 2048-byte packs at 10.08 Mbit/s: a navigation pack opens every video
// object unit (one per GOP), the packs are scheduled against the decoder buffer
// model, and the output stream is told about every VOBU so it can fill the
// search pointers when it is closed.
//
// Failures are reported through the lookup's "err_printf"; progress through
// "prg_printf", whose non-zero answer stops the run (MPEGMUX_STOPPED).

#include "platform/mpeg/MpegLookup.h"
#include "platform/mpeg/MpegOutputStream.h"
#include "platform/mpeg/mux/MuxSettings.h"

#include <cstdint>

struct MpegMux;

enum : int {
    MPEGMUX_OK = 0,
    MPEGMUX_ERROR = 16,
    /// Run only: the progress sink asked to stop.
    MPEGMUX_STOPPED = 17,
};

/// The stream record of MpegMuxAddStream: 82 bytes, zero except the fields below.
inline constexpr int kMuxStreamRecordSize = 82;
inline constexpr int kMuxRecordId = 0;      ///< stream id (0: find from the file)
inline constexpr int kMuxRecordSubId = 1;   ///< private stream 1 sub-stream id
inline constexpr int kMuxRecordKind = 14;   ///< 32-bit little-endian kind word
/// Audio only: a 64-bit little-endian signed start against the first picture,
/// in 90 kHz ticks. Later: the stream's first frame is shown that long after
/// the first picture; earlier: the frames that start before the picture are
/// left out, and the rest keep their time (MpegMuxAddTimedStream: until the
/// next point).
inline constexpr int kMuxRecordStart = 18;

/// Kind words.
enum : std::uint32_t {
    MPEGMUX_KIND_VIDEO = 0x10020,
    MPEGMUX_KIND_STILL_VIDEO = 0x10001, ///< a still menu: one picture, audio in VOBUs of about 0.5 s
    MPEGMUX_KIND_AUDIO = 0x20000,
    MPEGMUX_KIND_SUBPICTURE = 0x40000,       ///< units untimed: shown from the first picture
    MPEGMUX_KIND_TIMED_SUBPICTURE = 0x40008, ///< units led by their start in 27 MHz ticks
};

/// One field of a picture in 27 MHz ticks by the sequence header's frame
/// rate code, as the multiplexer times the pictures (each shown for its
/// fields, one after the other from the first); 0 for a code it cannot time.
std::int64_t MpegMuxFieldTicks(int frameRateCode);

/// Fills the defaults of `profile` (the DVD profile; every profile gets it).
void MpegMuxDefaultSettings(MuxSettings* settings, int profile);
/// A multiplexer; null when the lookup gives no allocator.
MpegMux* MpegMuxCreate(MpegLookupFunction lookup, const MuxSettings* settings);
/// Opens the output through the registered output stream factory.
int MpegMuxSetOutput(MpegMux* mux, int reserved, const char* path);
/// Adds one elementary stream file; MPEGMUX_ERROR when the record or the file
/// cannot be used (the reason goes to "err_printf").
int MpegMuxAddStream(MpegMux* mux, const std::uint8_t* record, const char* path, int reserved);

/// Where an audio stream's sound plays after a break of its source's clock
/// (two recordings joined end to end): the first frame that starts at or
/// after `offset` bytes of the file's sound (of a WAVE file: of its samples)
/// plays `ticks` (90 kHz, signed) after the first picture, and the frames
/// after it follow on from there until the next point.
struct MpegMuxTimePoint {
    std::int64_t offset = 0;
    std::int64_t ticks = 0;
};
/// MpegMuxAddStream of an audio stream whose sound is placed at `count`
/// points after its start, by offset. Where a point puts its frame later than
/// the sound before it ends, the time between carries no sound; where
/// earlier, the frames from it that would start before that end are left
/// out, and every frame kept plays at its own time.
int MpegMuxAddTimedStream(MpegMux* mux, const std::uint8_t* record, const char* path, const MpegMuxTimePoint* points,
                          int count);
/// Multiplexes; 0, MPEGMUX_ERROR or MPEGMUX_STOPPED.
int MpegMuxRun(MpegMux* mux);
/// Ends the run and closes the output; MPEGMUX_ERROR when the output could not
/// be completed (its last write, close or pointer patch failed). After a stop or
/// a failed run the output is closed as stopped (it keeps no half file).
int MpegMuxEnd(MpegMux* mux, int stopped);

/// A subtitle unit (of a timed subpicture stream) that could not wait for the
/// VOBU whose pictures show its start: holding it there would have overrun the
/// multiplex rate or a decoder buffer, so it went into an earlier VOBU, as
/// soon as the rate allowed. A player that starts at its VOBU (a chapter jump
/// there) does not meet it.
struct MpegMuxEarlyUnit {
    int stream = 0;         ///< subpicture stream number, 0..31
    std::int64_t start = 0; ///< when it is shown, in 90 kHz units from the first picture
};
/// The early units of the last complete run, by start, then stream: copies at
/// most `capacity` of them into `units` and returns how many there are.
int MpegMuxEarlyUnits(const MpegMux* mux, MpegMuxEarlyUnit* units, int capacity);

/// What held up the unit that came too late for its decoder, when a run
/// failed for that.
enum : int {
    MPEGMUX_LATE_NONE = 0,          ///< no run failed for a late unit
    MPEGMUX_LATE_RATE = 1,          ///< the streams together need more than the multiplex rate
    MPEGMUX_LATE_SUBTITLE_BUFFER = 2, ///< a subtitle unit found no room in its buffers in time
    MPEGMUX_LATE_SUBTITLE_VOBU = 3, ///< the video waited for a subtitle unit owed to its VOBU until it was late
};
struct MpegMuxLateUnit {
    int reason = MPEGMUX_LATE_NONE;
    int stream = -1;       ///< the subtitle reasons: its subpicture stream number, 0..31
    std::int64_t time = 0; ///< the subtitle's start, else when the late unit was due; 90 kHz from the first picture
};
/// Fills `late` from the last run (reason NONE when it did not fail for a
/// late unit); MPEGMUX_ERROR for a null argument.
int MpegMuxGetLateUnit(const MpegMux* mux, MpegMuxLateUnit* late);

/// What the last run's scheduling cost, for the build's log and the tests.
struct MpegMuxRunFacts {
    std::int64_t planPacks = 0; ///< packs the plan scheduled, replays included; 0 without a plan
    std::int64_t passPacks = 0; ///< packs of one pass: of the multiplex, else of the plan that failed
    int replays = 0;            ///< failures of the plan that sent it back to an earlier state
    /// The first pack where the multiplex left the schedule its plan made; -1: it followed it.
    std::int64_t leftPlanAt = -1;
};
/// Fills `facts` from the last run (all zero and -1 before one); MPEGMUX_ERROR for a null argument.
int MpegMuxGetRunFacts(const MpegMux* mux, MpegMuxRunFacts* facts);
void MpegMuxFree(MpegMux* mux);
