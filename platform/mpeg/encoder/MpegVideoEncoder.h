#pragma once
// The MPEG video encoder library: DVD-compliant MPEG-2 video elementary
// streams from 32-bit BGRA frames, written through an MpegOutputStream.
// Closed GOPs of 15 (PAL) or 18 (NTSC) frames with two B-pictures, a sequence
// header and display extension (with the video format) on every GOP, peak rate
// 9.8 Mbit/s, decoder buffer 1835008 bits, BT.601 4:2:0, a sequence end code.

#include "platform/mpeg/MpegLookup.h"
#include "platform/mpeg/MpegOutputStream.h"
#include "platform/mpeg/encoder/VideoEncoderSettings.h"

#include <cstdint>

struct MpegVideoEncoder;

enum : int {
    MPEGVIDEOENC_OK = 0,
    MPEGVIDEOENC_ERROR = 16,
};

/// The pixel format the program hands in: blue, green, red, unused.
inline constexpr std::uint32_t kFourccBgr4 = 'B' | ('G' << 8) | ('R' << 16) | ('4' << 24);

/// An encoder for `frames` frames; null when the settings are not a DVD size,
/// the lookup gives no allocator or the codec cannot be opened (the reason
/// goes to "err_printf"). The middle arguments are 0, -1 and 0.
MpegVideoEncoder* MpegVideoEncCreate(MpegLookupFunction lookup, const VideoEncoderSettings* settings, int reserved0,
                                     int reserved1, int reserved2, int frames);
/// Attaches the output; 0 or MPEGVIDEOENC_ERROR.
int MpegVideoEncAttach(MpegVideoEncoder* encoder, MpegOutputStream* stream, int reserved);
/// Encodes one frame: `height` rows of `width` pixels of `fourcc` (only
/// "BGR4"), the first row at `firstRow`, rows `stride` bytes apart (negative:
/// the next row lies below in memory). 0 or MPEGVIDEOENC_ERROR.
int MpegVideoEncEncodeFrame(MpegVideoEncoder* encoder, const std::uint8_t* firstRow, int stride, int width,
                            int height, std::uint32_t fourcc, int reserved);
/// Ends the stream: codes the pictures still held back and the end code (not
/// when `stopped`). 0 or MPEGVIDEOENC_ERROR.
int MpegVideoEncFinish(MpegVideoEncoder* encoder, int stopped);
void MpegVideoEncFree(MpegVideoEncoder* encoder);
