#pragma once
// The MPEG input library: opens a video file (MPEG elementary video, MPEG-1
// system and MPEG-2 program streams, and avi, mov and mp4 files), scans or
// indexes it, keeps what it found in a stream record, saves and loads a
// picture index (".vnf") and a fixed-size record image (".inf"), and decodes
// single pictures into a bottom-up 32-bit BGRA image: frame-accurately
// through the index (seek to the key picture before, decode forward), or,
// after a quick open that read only the start of the file, by decoding from
// the start. Consecutive pictures go on from where the last decode stopped.
//
// The record is a plain struct: callers set the input fields, call
// MpegInOpen (or MpegInLoadIndex plus MpegInApplyRecordImage) and read the
// output fields. Only the output fields (MpegStreamInfo) go to the ".inf"
// image; the inputs and the library's own state are live and survive when
// an image is applied.
//
// Results of the calls: MPEGIN_OK (0) on success, else one of the MPEGIN_*
// codes below. Nothing here throws; FFmpeg handles are released on every path.
// Records share nothing: different records may be used on different threads
// at once, one record by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

/// Results. The decode call keeps 1 for a read failure and 2 for the end of
/// the file; the other codes are failures of opening, indexing and side files.
enum MpegInResult : int {
    MPEGIN_OK = 0,
    MPEGIN_READ_ERROR = 1,
    MPEGIN_END_OF_FILE = 2,
    MPEGIN_STOPPED = 3,       ///< the progress callback set its stop flag
    MPEGIN_BAD_ARGUMENT = 4,  ///< null record, empty path, no frame target...
    MPEGIN_OPEN_ERROR = 5,    ///< the file cannot be opened or is not a media file
    MPEGIN_NO_VIDEO = 6,      ///< decoding asked of a file without video
    MPEGIN_BAD_INDEX = 7,     ///< an index file that is not ours, damaged or of another file
    MPEGIN_WRITE_ERROR = 8,   ///< an index file cannot be written
    MPEGIN_NO_INDEX = 9,      ///< saving asked of a record that was not indexed
};

/// Progress: text in the 8-bit code page (UTF-8 here), "%u frames found"
/// while indexing; setting *stop to nonzero stops the open with MPEGIN_STOPPED.
using MpegProgressCallback = void (*)(const char* text, int* stop);

/// File callbacks the caller may hand over instead of letting the library
/// open the path itself. Handles are the caller's; -1 means "cannot open".
/// The context argument of seek, read and close is always null.
using MpegFileOpenCallback = intptr_t (*)(const char16_t* widePath, const char* path);
using MpegFileSeekCallback = int (*)(void* context, intptr_t handle, uint32_t positionLow,
                                     uint32_t positionHigh);  ///< from the start; 0 = done
using MpegFileReadCallback = uint32_t (*)(void* context, intptr_t handle, void* buffer,
                                          uint32_t count);  ///< bytes read; 0 = end or failure
using MpegFileCloseCallback = void (*)(void* context, intptr_t handle);

/// The destination of a picture decode. The caller owns the block and keeps
/// width, height and stride in step with the bitmap it decodes into.
struct MpegFrameTarget {
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;  ///< the record's targetFormat (32: BGRA)
    int32_t reserved0 = 0;
    /// First byte of the row that lies last in memory: the picture's top row
    /// in a bottom-up bitmap. Rows go on by `stride` bytes.
    uint8_t* destination = nullptr;
    int32_t stride = 0;  ///< minus four times the width for a bottom-up bitmap
    /// Nonzero: the rows are read next by another thread, likely on another
    /// core, and are written past the caches (fenced before the decode returns).
    int32_t streamed = 0;
};

/// What the library found out about a file: the part of the record that the
/// ".inf" image carries and that a caller may copy and keep.
struct MpegStreamInfo {
    int32_t streamType = 0;        ///< 0 elementary video, 1 multiplexed, 2 MPEG-2 program stream
    int32_t hasVideo = 0;
    int32_t pictureCount = 0;      ///< exact after indexing, an estimate after a quick open
    int32_t width = 0;
    int32_t height = 0;
    int32_t mpeg2 = 1;             ///< set to 1 before opening; nonzero afterwards: MPEG-2 video
    double bitRate = 0.0;          ///< bits per second (the sequence header's where there is one)
    double frameRate = 0.0;        ///< frame rate of the sequence header
    double playbackFrameRate = 0.0;  ///< pictures per second as played (pulldown counted)
    int32_t hasAudio = 0;          ///< at least one audio stream was seen
    int32_t hasSequenceHeader = 0;
    int32_t hasGopHeader = 0;
    /// Pictures from one GOP header (else key picture) to the next. This, whether GOP headers
    /// are there and the playback rate are those of the pictures before a change of format
    /// (formatChangeAt below) where there is one: the part of the file that is used.
    int32_t longestGop = 0;
    int32_t aspectCode = 0;        ///< sequence header code: 1 square, 2 4:3, 3 16:9, 4 2.21:1
    int32_t vbvSize = 0;           ///< VBV buffer size in units of 16384 bits
    /// 0 MPEG-1/2 video in an MPEG stream, 2 MPEG video in another container,
    /// 3 another video codec, 5 no video. Kinds 1 and 4 are never given.
    int32_t streamKind = 0;
    int32_t mpegAudioStreams = 0;  ///< MPEG audio streams (0xC0-0xDF)
    int32_t ac3AudioStreams = 0;
    int32_t pcmAudioStreams = 0;   ///< linear PCM streams
    int32_t indexableCount = 0;    ///< pictures reachable through the index; 0 after a quick open
    int32_t targetFormat = 32;     ///< bits per pixel written into a frame target
    int32_t trailingLength = 0;    ///< the record has no trailing part: always 0
    /// Pictures at the end, in display order, that do not decode whole: a file cut off or
    /// broken inside its last pictures. The pictures before them are the first ones in
    /// decode order too, so a stream cut after those gives just them. Checked when the
    /// whole file was read; 0 otherwise.
    int32_t damagedPictures = 0;
    /// Where the picture's size, aspect or frame rate first changes (a file of two videos
    /// joined end to end): the display index of the first picture of the new format; 0 when
    /// it never changes. The sequence header figures above are those of the start; those
    /// below the new ones. Checked when the whole file was read.
    int32_t formatChangeAt = 0;
    int32_t changedWidth = 0;
    int32_t changedHeight = 0;
    int32_t changedAspectCode = 0;
    double changedFrameRate = 0.0;
    /// Pictures at the end, in display order, left out with the change: a stream cut before
    /// the change gives the others (without those before it that do not decode whole).
    int32_t changedPictures = 0;
    int32_t reserved = 0;  ///< always 0: the record has no padding bytes, so a copy compares whole
};

namespace tq::mpeg {
class MpegInputEngine;
struct MpegInputEngineDeleter {
    void operator()(MpegInputEngine* engine) const;
};
}  // namespace tq::mpeg

/// Sees the bytes of the file while MpegInOpen indexes it in one pass of its own, so that
/// a caller can scan the same bytes without reading the file again. Bytes come once each,
/// in file order from the start, on the thread of MpegInOpen; they stay valid as long as
/// the observer holds `keep` (it may keep it beyond the call, and must let go of it in
/// time: the pass reads ahead into a few buffers and waits while all are held). End comes
/// exactly once before MpegInOpen returns: `whole` true when every byte of the file came
/// by, false when the index was made another way or stopped (what came by is then a part).
class MpegByteObserver {
public:
    virtual ~MpegByteObserver() = default;
    virtual void Bytes(std::shared_ptr<const void> keep, const uint8_t* data, std::size_t size) = 0;
    virtual void End(bool whole) = 0;
};

/// The stream record: inputs, the information found, and the library's state.
struct MpegStreamRecord : MpegStreamInfo {
    // Inputs (live: applying a ".inf" image keeps them).
    std::string fileName;              ///< path in the 8-bit code page (UTF-8)
    std::u16string widePath;           ///< wide path for the open callback
    MpegProgressCallback progress = nullptr;
    int32_t accessMode = 0;            ///< callers set 3; not used by this library
    int32_t quickOpen = 0;             ///< 1: read only the start of the file, no index
    int32_t decodeEnabled = 0;         ///< callers set 1; not used by this library
    MpegFrameTarget* frameTarget = nullptr;
    int32_t useFileCallbacks = 0;      ///< 1: read through the callbacks below
    int64_t fileSize = 0;              ///< needed with the file callbacks
    MpegFileOpenCallback openFile = nullptr;
    MpegFileSeekCallback seekFile = nullptr;
    MpegFileReadCallback readFile = nullptr;
    MpegFileCloseCallback closeFile = nullptr;
    MpegByteObserver* byteObserver = nullptr;  ///< optional; see MpegByteObserver

    /// The index, the open file and the decoder (library-internal).
    std::unique_ptr<tq::mpeg::MpegInputEngine, tq::mpeg::MpegInputEngineDeleter> engine;
};

/// Size of the ".inf" record image in bytes.
inline constexpr std::size_t MPEG_STREAM_RECORD_SIZE = 77400;

/// Creates an empty record; null when memory runs out. Both arguments are 0.
MpegStreamRecord* MpegInCreate(int reserved0, int reserved1);

/// Opens `path` and scans it (quickOpen = 1) or indexes every picture
/// (quickOpen = 0), calling the progress callback. Fills the output fields.
int MpegInOpen(MpegStreamRecord* record, const char* path);

/// Loads a ".vnf" index into the record (which then decodes without
/// MpegInOpen). The file must belong to the record's file: same size.
int MpegInLoadIndex(MpegStreamRecord* record, int reserved, const char* indexPath, int flags);

/// Writes the record's index to a ".vnf" file. Needs an indexed record.
int MpegInSaveIndex(MpegStreamRecord* record, int reserved, const char* indexPath);

/// Decodes picture `picture` (display order, from 0) into the record's frame
/// target. 0 done, 1 read failure (also a bad argument), 2 past the end.
int MpegInDecodeFrame(MpegStreamRecord* record, int picture);

/// Closes the file and the decoder; the information and the index stay.
void MpegInClose(MpegStreamRecord* record);

/// Frees a record made by MpegInCreate (null is allowed).
void MpegInFree(MpegStreamRecord* record);

/// The name of the format of the file's video (its main video stream) as the
/// demuxer reads it, e.g. "H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10"; empty
/// when the file cannot be read or holds no video.
std::string MpegInVideoFormatName(const char* path);

/// Writes the record image (exactly MPEG_STREAM_RECORD_SIZE bytes).
void MpegInWriteRecordImage(const MpegStreamInfo& info, uint8_t* image);

/// Reads a record image. False when the size is not MPEG_STREAM_RECORD_SIZE,
/// the image is not ours or a value is out of range; `info` is then untouched.
bool MpegInReadRecordImage(const uint8_t* image, std::size_t size, MpegStreamInfo* info);

/// Replaces the record's information by an image's, keeping the live inputs,
/// the index and the open file. False (record untouched) for a bad image.
bool MpegInApplyRecordImage(MpegStreamRecord* record, const uint8_t* image, std::size_t size);
