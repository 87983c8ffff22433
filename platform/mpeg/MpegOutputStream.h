#pragma once
// The output stream the MPEG libraries write through. The program provides
// it (the disc library's buffered file sink); the libraries only call the
// operations below, in this slot order, and never look into the state.
//
// A library that opens its own output (the multiplexer opens the path it is
// given) asks the factory registered here, so the libraries need nothing of
// the layer that implements the stream.

#include <cstdint>

struct MpegOutputStream;

/// Receives one narrow message when opening a stream fails.
using MpegStreamMessageFunction = void (*)(const char* text);

struct MpegOutputStream {
    /// Bytes left in the buffer.
    int (*freeSpace)(MpegOutputStream* stream) = nullptr;
    /// Where n more bytes may be written; null when n is larger than the
    /// buffer or writing out the buffered bytes failed.
    std::uint8_t* (*reserve)(MpegOutputStream* stream, int n) = nullptr;
    /// The n bytes written at the reserved place count as buffered; returns n.
    int (*commit)(MpegOutputStream* stream, int n) = nullptr;
    /// Writes the buffered bytes, then `data` directly; n, or 0 on a short write.
    int (*write)(MpegOutputStream* stream, const std::uint8_t* data, int n) = nullptr;
    int (*bufferSize)(MpegOutputStream* stream) = nullptr;
    /// Requests of the libraries beside the bytes (VOBU table and the like).
    int (*auxiliary)(MpegOutputStream* stream, int value, int id, void* data, int size) = nullptr;
    /// Continues in the next numbered file; 0, or -1 when it cannot be opened.
    int (*split)(MpegOutputStream* stream) = nullptr;
    /// Flushes, closes and finishes the files; 0, or a negative status when
    /// the last write, the close or a finishing step failed.
    int (*done)(MpegOutputStream* stream, int stopped) = nullptr;
    /// Runs done when it has not run, then frees the object.
    void (*release)(MpegOutputStream* stream) = nullptr;
    std::int32_t reserved36 = 0;
    std::int32_t reserved40 = 0;
    std::int32_t version = 1;
    std::int32_t reserved48 = 0;
    void* state = nullptr;
};

/// Auxiliary request ids.
enum : int {
    MPEGSTREAM_VOBU_TABLE_ON = 0xF1000,
    MPEGSTREAM_VOBU_ADD = 0xF2000,     ///< data: 3 ints: sector, 90 kHz duration, flags (bit 0: video)
    MPEGSTREAM_END_TIME = 0xF4000,     ///< data: 1 int
    MPEGSTREAM_NO_PATCH = 0xF8000,
    MPEGSTREAM_HIGHLIGHT = 0xE0020,
    MPEGSTREAM_BOUNDARY = 0xE0080,
    MPEGSTREAM_AUDIO_TABLE = 0xE0101,
    MPEGSTREAM_AUDIO_VALUE = 0xE0102,  ///< data: 2 ints: table, value
    MPEGSTREAM_SUBPIC_TABLE = 0xE0201,
    MPEGSTREAM_SUBPIC_VALUE = 0xE0202, ///< data: 2 ints: table, value
    MPEGSTREAM_AUDIO_LIMIT = 0xE0203,  ///< uses value
    MPEGSTREAM_BYTE_COUNT = 0xF0010,   ///< data: 8 bytes, low 32 bits first
    MPEGSTREAM_SYNC = 0xF0020,
    MPEGSTREAM_SPLIT = 0xF0040,
    MPEGSTREAM_SPLIT_COUNT = 0xF00001, ///< data: 4 bytes
    MPEGSTREAM_PATH = 0xF00002,        ///< data: text buffer of `size` bytes
};

/// Opens a stream on `path` with a buffer of `bufferSize` bytes; null on failure.
using MpegOutputStreamFactory = MpegOutputStream* (*)(const char* path, int bufferSize,
                                                      MpegStreamMessageFunction message);

/// Registers the factory the libraries open their outputs with (process-wide,
/// set once at start-up or before the first multiplex).
void MpegSetOutputStreamFactory(MpegOutputStreamFactory factory);
/// Opens through the registered factory; null without one.
MpegOutputStream* MpegOpenOutputStream(const char* path, int bufferSize, MpegStreamMessageFunction message);
