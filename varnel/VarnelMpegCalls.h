#pragma once
// The entry points of the MPEG libraries as the glue and the multiplex job call
// them, gathered in one table so a test can stand in for a library and watch
// what passes (the blocks an encoder receives, the stream records, the flags).
// The table starts out filled with the platform's libraries.

#include "platform/mpeg/MpegLookup.h"
#include "platform/mpeg/MpegOutputStream.h"
#include "platform/mpeg/audioenc/MpegAudioEncoder.h"
#include "platform/mpeg/encoder/MpegVideoEncoder.h"
#include "platform/mpeg/mux/MpegMux.h"

#include <cstdint>

struct VarnelMpegCalls {
    // Video encoder.
    void (*videoDefaults)(VideoEncoderSettings& settings, int profile, int pal);
    MpegVideoEncoder* (*videoCreate)(MpegLookupFunction lookup, const VideoEncoderSettings* settings, int reserved0,
                                     int reserved1, int reserved2, int frames);
    int (*videoAttach)(MpegVideoEncoder* encoder, MpegOutputStream* stream, int reserved);
    int (*videoEncode)(MpegVideoEncoder* encoder, const std::uint8_t* firstRow, int stride, int width, int height,
                       std::uint32_t fourcc, int reserved);
    int (*videoFinish)(MpegVideoEncoder* encoder, int stopped);
    void (*videoFree)(MpegVideoEncoder* encoder);
    // Multiplexer.
    void (*muxDefaults)(MuxSettings* settings, int profile);
    MpegMux* (*muxCreate)(MpegLookupFunction lookup, const MuxSettings* settings);
    int (*muxSetOutput)(MpegMux* mux, int reserved, const char* path);
    int (*muxAddStream)(MpegMux* mux, const std::uint8_t* record, const char* path, int reserved);
    int (*muxAddTimedStream)(MpegMux* mux, const std::uint8_t* record, const char* path,
                             const MpegMuxTimePoint* points, int count);
    int (*muxRun)(MpegMux* mux);
    int (*muxEnd)(MpegMux* mux, int stopped);
    void (*muxFree)(MpegMux* mux);
    int (*muxEarlyUnits)(const MpegMux* mux, MpegMuxEarlyUnit* units, int capacity);
    int (*muxLateUnit)(const MpegMux* mux, MpegMuxLateUnit* late);
    // Audio encoder.
    void (*audioDefaults)(AudioEncoderSettings* settings, int profile);
    MpegAudioEncoder* (*audioCreate)(MpegLookupFunction lookup, const AudioEncoderSettings* settings, int reserved0,
                                     int reserved1, int sampleRate);
    int (*audioAttach)(MpegAudioEncoder* encoder, MpegOutputStream* stream);
    int (*audioEncode)(MpegAudioEncoder* encoder, const std::uint8_t* data, int count);
    int (*audioFinish)(MpegAudioEncoder* encoder, int reserved);
    void (*audioFree)(MpegAudioEncoder* encoder);
};

/// The table in use (tests may replace entries and must restore them).
VarnelMpegCalls& VarnelMpegLibrary();
/// The platform's entry points.
VarnelMpegCalls VarnelMpegPlatformCalls();
