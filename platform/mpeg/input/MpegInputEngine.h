#pragma once
// The input library's state behind a record: the picture index, the open
// file with its demuxer and decoder, and where sequential decoding stands.
// Folder-private.

#include "platform/mpeg/FfmpegHandles.h"
#include "platform/mpeg/SpillTable.h"
#include "platform/mpeg/input/MpegByteSource.h"
#include "platform/mpeg/input/MpegInput.h"

#include <memory>
#include <vector>

namespace tq::mpeg {

/// One picture of the index. Pictures are kept in decode order; the display
/// index says where each one shows.
struct MpegIndexPicture {
    /// The last position the demuxer gave for a picture packet up to this
    /// picture's first packet: where a seek for this picture goes.
    int64_t position = -1;
    int64_t timestamp = AV_NOPTS_VALUE;  ///< decode (else presentation) time of that packet
    int32_t packetSize = 0;  ///< size of the first packet, checked again when decoding
    int32_t displayIndex = 0;
    uint16_t sub = 0;        ///< picture packets from that position up to this picture's first
    uint8_t type = 0;        ///< MpegPictureType; 0 for codecs other than MPEG video
    uint8_t key = 0;         ///< 1: decoding may start here
    uint8_t fields = 2;      ///< fields shown (3 with a repeated first field)
    uint8_t packets = 1;     ///< 2 for a picture coded as two field packets
};

/// How a picture is reached again: MPEG streams seek by byte position,
/// other containers by time stamp.
enum MpegSeekMode : uint8_t { SEEK_BY_BYTE = 0, SEEK_BY_TIME = 1 };

/// Positions of picture packets as the index keeps them. The demuxer gives
/// no position for a picture that starts inside a packet after another
/// one; such a picture takes the last position given, so that position and
/// the pictures counted since it find it again after a seek.
struct PacketPositions {
    int64_t last = -1;
    int64_t Of(const AVPacket& packet) { return Of(packet.pos); }
    int64_t Of(int64_t position) {
        if (position >= 0) last = position;
        return last;
    }
};

/// Puts back the one to three bytes of 00 00 01 that a byte seek left off
/// the first picture packet read (`indexedSize` and `indexedType` as the
/// index holds that picture). Answers false, leaving the packet as it is,
/// unless the bytes put back start the headers of a picture of that type.
bool RestoreSplitStartCode(AVPacket& packet, int indexedSize, int indexedType);

/// Most pictures an index may hold (about nine days at 25 pictures a second).
inline constexpr int kMaxIndexPictures = 20'000'000;

class MpegInputEngine {
public:
    MpegInputEngine() = default;
    MpegInputEngine(const MpegInputEngine&) = delete;
    MpegInputEngine& operator=(const MpegInputEngine&) = delete;

    /// Opens the file, scans it and fills the record (MpegInOpen).
    int Open(MpegStreamRecord& record);
    /// Decodes a picture into the record's frame target (MpegInDecodeFrame).
    int Decode(MpegStreamRecord& record, int picture);
    /// Drops the open file and the decoder.
    void CloseSession();

    // The index (decode order) and how it was made. Long videos keep most of
    // it in a temporary file (see SpillTable).
    SpillTable<MpegIndexPicture> pictures;
    SpillTable<int32_t> displayToDecode;
    bool indexed = false;
    MpegSeekMode seekMode = SEEK_BY_BYTE;
    bool mpegVideo = false;  ///< packets are MPEG-1/2 pictures read with our header parser
    bool fastIndexed = false;  ///< the last index came from our own program-stream reader

    /// Builds displayToDecode from the pictures; false when the display
    /// indexes are not a permutation.
    bool BuildDisplayMap();

private:
    struct Session {
        std::unique_ptr<MpegByteSource> source;
        IoContextPtr io;                // freed after the format context
        FormatContextPtr format;
        CodecContextPtr codec;
        SwsContextPtr scaler;
        PacketPtr packet;
        FramePtr frame;
        int videoStream = -1;
        /// Pictures the converter of the library writes before they are
        /// streamed to a target that asks for it.
        std::vector<uint8_t> staged;
    };

    int OpenAndScan(MpegStreamRecord& record);
    /// Tells the record's byte observer, once per open, that the pass is over.
    void EndObserver(const MpegStreamRecord& record, bool whole);
    int OpenSession(const MpegStreamRecord& record, bool withDecoder);
    int Scan(MpegStreamRecord& record);
    int DecodeIndexed(MpegStreamRecord& record, int picture);
    int DecodeSequential(MpegStreamRecord& record, int picture);
    int SeekToStart();
    int StartPictureFor(int decodeIndex) const;
    /// Pictures at the end of the index, in display order, that do not decode whole,
    /// from the first such picture of the last key picture's run on (a file cut inside
    /// a picture: the demuxer hands on what it has and the decoder conceals the rest),
    /// and before it any picture shown before it but coded after an anchor that goes.
    int DamagedTail(MpegStreamRecord& record);
    /// Pictures at the end, in display order, left out where the format changes at decode
    /// index `changeAt`: all but the run a cut before the change gives, less any of its
    /// last pictures that do not decode whole.
    int UnusedFromChange(MpegStreamRecord& record, int changeAt);
    /// The display index of the first picture, of those coded from `decodeIndex` on.
    int FirstShownFrom(int decodeIndex) const;
    /// The first picture in display order, from the first shown of the key picture's run
    /// that holds decode index `lastDecoded` up to `end`, that does not decode whole; `end`
    /// when all do (or the decoder cannot open).
    int FirstDamaged(MpegStreamRecord& record, int lastDecoded, int end);
    /// The longest run of pictures from the start in decode order, and before display
    /// index `limit`, whose pictures are the first ones shown: what cutting the stream gives.
    int CutRun(int limit) const;
    int WriteFrame(const MpegStreamRecord& record, const AVFrame& frame);
    /// Reads the next packet of the video stream: 0, AVERROR_EOF or an error.
    int ReadVideoPacket();

    std::unique_ptr<Session> m_session;
    // Where decoding stands, so the next picture can go on without a seek.
    bool m_decoding = false;    // the decoder holds a run started at a key picture
    bool m_drained = false;     // end of file reached and the decoder flushed
    int m_nextFeed = 0;         // decode index of the next picture to send (indexed)
    int m_packetOfPicture = 0;  // packets of that picture already sent
    int m_startPicture = 0;     // decode index the run started at
    int64_t m_lastOutput = -1;  // display index of the last picture out of the decoder
    PacketPositions m_positions;  // of the packets read since the last seek
    int m_packVersion = 0;      // pack header of the file: 2 MPEG-2, 1 MPEG-1, 0 none
    bool m_observerEnded = false;
    bool m_probing = false;         // decodes only look at the picture: nothing is written
    bool m_outputDamaged = false;   // the last picture out of the decoder was concealed
    int m_feedEnd = -1;             // decode index where feeding ends as at the end of the file; -1 none
};

}  // namespace tq::mpeg
