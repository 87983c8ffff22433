#pragma once
// The ".vnf" picture index file and the ".inf" record image. Folder-private;
// the public calls are in MpegInput.h.
//
// ".vnf": a 254-byte header, then one 32-byte record per picture in display
// order. All numbers little-endian.
//   header   0  8  "TQMPGVNF"
//            8  4  version (3; files of versions 1 and 2 are read when they
//                  count no damaged pictures)
//           12  4  header size (254)
//           16  4  record size (32)
//           20  4  picture count
//           24  8  size of the media file in bytes
//           32  1  seek mode: 0 by byte position, 1 by time stamp
//           33  1  1: packets are MPEG-1/2 pictures
//           36 ..  the stream information: stream type 36, has video 40,
//                  width 44, height 48, MPEG-2 52, bit rate 56 (double),
//                  frame rate 64 (double), playback frame rate 72 (double),
//                  has audio 80, sequence header 84, GOP header 88,
//                  longest GOP 92, aspect code 96, VBV size 100, stream
//                  kind 104, MPEG audio 108, AC-3 112, PCM 116 streams,
//                  indexable count 120, target format 124, trailing
//                  length 128, damaged pictures at the end 132; the rest
//                  is zero.
//   picture  0  8  where a seek for it goes: the last position the demuxer
//                  gave for a picture packet up to its first (-1: none yet)
//            8  1  picture type (1 I, 2 P, 3 B, 0 not MPEG video)
//            9  1  1 for a key picture
//           10  1  fields shown
//           11  1  packets (2 for a picture coded as two fields)
//           12  4  position in decode order
//           16  8  time stamp of the first packet (INT64_MIN: none)
//           24  4  size of the first packet
//           28  2  picture packets from that position up to its first
//           30  2  zero
//
// ".inf": exactly 77400 bytes; the information sits at the byte offsets the
// record's fields are known by (stream type 32, has video 36, pictures 40,
// width 44, height 48, MPEG-2 52, bit rate 56, frame rate 64, playback
// frame rate 72, has audio 128, sequence header 192, GOP header 196,
// longest GOP 364, aspect code 372, VBV size 384, stream kind 3304, MPEG
// audio 3320, indexable count 3324, target format 3336, damaged pictures at
// the end 3340, AC-3 20024, PCM 20048, trailing length 77364), with
// "TQMPGREC" at byte 20 and the version (as in ".vnf") at byte 28; all other
// bytes are zero.

#include "platform/mpeg/input/MpegInputEngine.h"

namespace tq::mpeg {

inline constexpr std::size_t VNF_HEADER_SIZE = 254;
inline constexpr std::size_t VNF_PICTURE_SIZE = 32;

int SaveIndexFile(const MpegStreamRecord& record, const MpegInputEngine& engine, const char* path);
int LoadIndexFile(MpegStreamRecord& record, MpegInputEngine& engine, const char* path);

}  // namespace tq::mpeg
