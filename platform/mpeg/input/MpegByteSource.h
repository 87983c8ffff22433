#pragma once
// Where the input library reads a file from: the path itself, or the file
// callbacks a caller handed over in the record. Also the FFmpeg I/O context
// over it, so the demuxer reads through the same source.

#include "platform/mpeg/FfmpegHandles.h"
#include "platform/mpeg/input/MpegInput.h"

#include <cstdio>
#include <memory>

namespace tq::mpeg {

class MpegByteSource {
public:
    /// Opens the record's file: through its callbacks when it asks for them,
    /// else the path. Null when the file cannot be opened.
    static std::unique_ptr<MpegByteSource> Open(const MpegStreamRecord& record);

    ~MpegByteSource();
    MpegByteSource(const MpegByteSource&) = delete;
    MpegByteSource& operator=(const MpegByteSource&) = delete;

    /// Bytes read (0 at the end), -1 on a failure.
    int Read(uint8_t* buffer, int count);
    bool Seek(int64_t position);
    int64_t Size() const { return m_size; }
    int64_t Position() const { return m_position; }

    /// An I/O context reading this source (the source must outlive it).
    IoContextPtr MakeIoContext();

private:
    MpegByteSource() = default;

    FILE* m_file = nullptr;
    const MpegStreamRecord* m_callbacks = nullptr;  // the record holding the callbacks
    intptr_t m_handle = -1;
    int64_t m_size = 0;
    int64_t m_position = 0;
};

}  // namespace tq::mpeg
