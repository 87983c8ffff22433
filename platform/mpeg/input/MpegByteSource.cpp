/*
 * Lets FFmpeg's demuxer read a stream either from a regular file or through the file callbacks of
 * a stream record. Opening picks one of the two, and reads and seeks then go to it while the
 * source tracks the position itself. The I/O context made here calls back into the source through
 * a plain pointer, so the source must outlive it; with callbacks, the record must in turn outlive
 * the source.
 */
#include "platform/mpeg/input/MpegByteSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>

namespace tq::mpeg {
namespace {

constexpr int kIoBufferSize = 64 * 1024;

// FFmpeg calls these from inside the demuxer: nothing may throw through them.
int ReadPacket(void* opaque, uint8_t* buffer, int count) {
    // FFmpeg is C code, so an exception is turned into an I/O error here. Zero bytes must become
    // AVERROR_EOF, since FFmpeg does not take a plain 0 as the end of the data.
    try {
        const int got = static_cast<MpegByteSource*>(opaque)->Read(buffer, count);
        if (got < 0) return AVERROR(EIO);
        return got == 0 ? AVERROR_EOF : got;
    } catch (...) {
        return AVERROR(EIO);
    }
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
    try {
        auto* source = static_cast<MpegByteSource*>(opaque);
        // AVSEEK_FORCE is only a hint that may be combined with the mode, so it is masked off
        // first. AVSEEK_SIZE asks for the length and moves nothing; the other modes are reduced to
        // an absolute offset.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return source->Size();
        case SEEK_SET: break;
        case SEEK_CUR: offset += source->Position(); break;
        case SEEK_END: offset += source->Size(); break;
        default: return AVERROR(EINVAL);
        }
        if (offset < 0 || !source->Seek(offset)) return AVERROR(EIO);
        return offset;
    } catch (...) {
        return AVERROR(EIO);
    }
}

}  // namespace

std::unique_ptr<MpegByteSource> MpegByteSource::Open(const MpegStreamRecord& record) {
    std::unique_ptr<MpegByteSource> source(new MpegByteSource());
    if (record.useFileCallbacks != 0) {
        if (record.openFile == nullptr || record.seekFile == nullptr ||
            record.readFile == nullptr || record.closeFile == nullptr || record.fileSize < 0)
            return nullptr;
        const intptr_t handle = record.openFile(record.widePath.c_str(), record.fileName.c_str());
        // Both values count as a failed open. The callbacks are not stored yet, so the destructor
        // does not try to close such a handle.
        if (handle == -1 || handle == 0) return nullptr;
        source->m_callbacks = &record;
        source->m_handle = handle;
        source->m_size = record.fileSize;
        return source;
    }
    if (record.fileName.empty()) return nullptr;
    source->m_file = std::fopen(record.fileName.c_str(), "rb");
    if (source->m_file == nullptr) return nullptr;
    struct stat info {};
    // Opening a directory for reading can succeed on some systems, so only regular files are
    // accepted. On this return the destructor closes the file.
    if (fstat(fileno(source->m_file), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    source->m_size = info.st_size;
    return source;
}

MpegByteSource::~MpegByteSource() {
    if (m_file != nullptr) std::fclose(m_file);
    if (m_callbacks != nullptr) m_callbacks->closeFile(nullptr, m_handle);
}

int MpegByteSource::Read(uint8_t* buffer, int count) {
    if (count <= 0) return 0;
    int got = 0;
    if (m_file != nullptr) {
        got = static_cast<int>(std::fread(buffer, 1, static_cast<std::size_t>(count), m_file));
        // A short read is passed on as it is; only a read of nothing with the error flag set is a
        // failure, otherwise it is the end of the file.
        if (got == 0 && std::ferror(m_file) != 0) return -1;
    } else {
        const uint32_t read = m_callbacks->readFile(nullptr, m_handle, buffer,
                                                    static_cast<uint32_t>(count));
        // Capped at the requested count, so neither the result nor the position can go beyond what
        // was asked for.
        got = static_cast<int>(std::min<uint32_t>(read, static_cast<uint32_t>(count)));
    }
    m_position += got;
    return got;
}

bool MpegByteSource::Seek(int64_t position) {
    if (position < 0) return false;
    if (m_file != nullptr) {
        if (fseeko(m_file, position, SEEK_SET) != 0) return false;
    } else {
        // The callback takes the offset as two 32-bit halves, low first: 0x100000005 is passed as
        // 5 and 1. A non-zero result means failure and leaves the recorded position unchanged.
        const auto bits = static_cast<uint64_t>(position);
        if (m_callbacks->seekFile(nullptr, m_handle, static_cast<uint32_t>(bits & 0xFFFFFFFFu),
                                  static_cast<uint32_t>(bits >> 32)) != 0)
            return false;
    }
    m_position = position;
    return true;
}

IoContextPtr MpegByteSource::MakeIoContext() {
    // FFmpeg may replace this buffer later, so it has to come from av_malloc. Until the context
    // exists it still belongs to this function, which is why the failure path frees it.
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (buffer == nullptr) return nullptr;
    AVIOContext* io = avio_alloc_context(buffer, kIoBufferSize, 0, this, ReadPacket, nullptr,
                                         SeekPacket);
    if (io == nullptr) {
        av_free(buffer);
        return nullptr;
    }
    return IoContextPtr(io);
}

}  // namespace tq::mpeg
