#include "platform/mpeg/input/MpegIndexFile.h"

#include "platform/mpeg/ByteOrder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace tq::mpeg {
namespace {

constexpr char kIndexMagic[8] = {'T', 'Q', 'M', 'P', 'G', 'V', 'N', 'F'};
constexpr char kImageMagic[8] = {'T', 'Q', 'M', 'P', 'G', 'R', 'E', 'C'};
constexpr uint32_t kVersion = 5;
// Versions 1 to 3 did not look for a change of the picture's format part way
// through an MPEG video: theirs are taken only for a file without a sequence
// header (no MPEG video). Versions 1 and 2 counted a picture a seek could not find again as damaged
// (version 1 one joined to the end of the picture before it, version 2 one
// whose start code began in the packet before the one sought), so a whole
// file could read as cut off; and with B pictures they could count fewer
// damaged pictures than cutting the stream leaves out. Their files are taken
// only where they count no damage. Version 4 judged a video whose format changes by all of its
// pictures (its groups of pictures and its playback rate), where now only those before the change
// count: its files are taken only for a video whose format does not change.
constexpr uint32_t kFirstVersion = 1;
constexpr uint32_t kWholeFileVersion = 4;
constexpr std::size_t kImageMagicAt = 20;
constexpr std::size_t kImageVersionAt = 28;
constexpr std::size_t kIndexPictureCountAt = 20;
constexpr std::size_t kIndexFileSizeAt = 24;
constexpr std::size_t kIndexSeekModeAt = 32;
constexpr std::size_t kIndexMpegVideoAt = 33;

// Each information field: where it lies in the index header and in the
// record image, and the values a loaded file may hold.
struct IntField {
    int32_t MpegStreamInfo::*member;
    std::size_t indexAt;
    std::size_t imageAt;
    int32_t low;
    int32_t high;
};
struct RealField {
    double MpegStreamInfo::*member;
    std::size_t indexAt;
    std::size_t imageAt;
    double high;
};

constexpr IntField kIntFields[] = {
    {&MpegStreamInfo::streamType, 36, 32, 0, 2},
    {&MpegStreamInfo::hasVideo, 40, 36, 0, 1},
    {&MpegStreamInfo::pictureCount, kIndexPictureCountAt, 40, 0, kMaxIndexPictures},
    {&MpegStreamInfo::width, 44, 44, 0, 16383},
    {&MpegStreamInfo::height, 48, 48, 0, 16383},
    {&MpegStreamInfo::mpeg2, 52, 52, 0, 1},
    {&MpegStreamInfo::hasAudio, 80, 128, 0, 1},
    {&MpegStreamInfo::hasSequenceHeader, 84, 192, 0, 1},
    {&MpegStreamInfo::hasGopHeader, 88, 196, 0, 1},
    {&MpegStreamInfo::longestGop, 92, 364, 0, kMaxIndexPictures},
    {&MpegStreamInfo::aspectCode, 96, 372, 0, 15},
    {&MpegStreamInfo::vbvSize, 100, 384, 0, 1 << 18},
    {&MpegStreamInfo::streamKind, 104, 3304, 0, 5},
    {&MpegStreamInfo::mpegAudioStreams, 108, 3320, 0, 256},
    {&MpegStreamInfo::ac3AudioStreams, 112, 20024, 0, 256},
    {&MpegStreamInfo::pcmAudioStreams, 116, 20048, 0, 256},
    {&MpegStreamInfo::indexableCount, 120, 3324, 0, kMaxIndexPictures},
    {&MpegStreamInfo::targetFormat, 124, 3336, 32, 32},
    {&MpegStreamInfo::trailingLength, 128, 77364, 0, 0},
    // Side files written before this field hold 0 there: no damage found.
    {&MpegStreamInfo::damagedPictures, 132, 3340, 0, kMaxIndexPictures},
    {&MpegStreamInfo::formatChangeAt, 136, 3344, 0, kMaxIndexPictures},
    {&MpegStreamInfo::changedWidth, 140, 3348, 0, 16383},
    {&MpegStreamInfo::changedHeight, 144, 3352, 0, 16383},
    {&MpegStreamInfo::changedAspectCode, 148, 3356, 0, 15},
    {&MpegStreamInfo::changedPictures, 152, 3360, 0, kMaxIndexPictures},
};
constexpr RealField kRealFields[] = {
    {&MpegStreamInfo::bitRate, 56, 56, 1e10},
    {&MpegStreamInfo::frameRate, 64, 64, 1000.0},
    {&MpegStreamInfo::playbackFrameRate, 72, 72, 1000.0},
    {&MpegStreamInfo::changedFrameRate, 156, 3364, 1000.0},
};

void PutInfo(const MpegStreamInfo& info, uint8_t* out, bool image) {
    for (const IntField& f : kIntFields)
        PutLe32(out + (image ? f.imageAt : f.indexAt), static_cast<uint32_t>(info.*f.member));
    for (const RealField& f : kRealFields) PutLeDouble(out + (image ? f.imageAt : f.indexAt), info.*f.member);
}

bool GetInfo(const uint8_t* in, bool image, MpegStreamInfo& info) {
    MpegStreamInfo read;
    for (const IntField& f : kIntFields) {
        const int32_t value = GetLeInt(in + (image ? f.imageAt : f.indexAt));
        if (value < f.low || value > f.high) return false;
        read.*f.member = value;
    }
    for (const RealField& f : kRealFields) {
        const double value = GetLeDouble(in + (image ? f.imageAt : f.indexAt));
        if (!std::isfinite(value) || value < 0.0 || value > f.high) return false;
        read.*f.member = value;
    }
    info = read;
    return true;
}

// The figure a variable-rate MPEG-1 stream's header marker (0x3FFFF units of 400 bit/s) reads
// as: files written before such a stream's rate was measured hold it, and are read again.
constexpr double kVariableRateMarkerRate = 0x3FFFF * 400.0;

bool ReadableVersion(uint32_t version, const MpegStreamInfo& info) {
    if (info.mpeg2 == 0 && info.bitRate == kVariableRateMarkerRate) return false;
    if (version == kVersion) return true;
    if (version == kWholeFileVersion) return info.formatChangeAt == 0;
    return version >= kFirstVersion && version < kVersion && info.hasSequenceHeader == 0 &&
           (version >= 3 || info.damagedPictures == 0);
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Size of the media file as the record reaches it; -1 when unknown.
int64_t MediaFileSize(const MpegStreamRecord& record) {
    if (record.useFileCallbacks != 0) return record.fileSize;
    struct stat info {};
    if (record.fileName.empty() || stat(record.fileName.c_str(), &info) != 0) return -1;
    return info.st_size;
}

}  // namespace

// Pictures read or written at a time: the index file may be far larger.
constexpr std::size_t kRecordsPerChunk = 4096;

int SaveIndexFile(const MpegStreamRecord& record, const MpegInputEngine& engine, const char* path) {
    if (!engine.indexed || engine.pictures.empty()) return MPEGIN_NO_INDEX;
    const std::size_t count = engine.pictures.size();
    uint8_t header[VNF_HEADER_SIZE] = {};
    std::memcpy(header, kIndexMagic, sizeof kIndexMagic);
    PutLe32(header + 8, kVersion);
    PutLe32(header + 12, VNF_HEADER_SIZE);
    PutLe32(header + 16, VNF_PICTURE_SIZE);
    PutInfo(record, header, false);
    PutLe64(header + kIndexFileSizeAt, static_cast<uint64_t>(MediaFileSize(record)));
    header[kIndexSeekModeAt] = engine.seekMode;
    header[kIndexMpegVideoAt] = engine.mpegVideo ? 1 : 0;
    FilePtr file(std::fopen(path, "wb"));
    if (!file) return MPEGIN_WRITE_ERROR;
    bool written = std::fwrite(header, 1, sizeof header, file.get()) == sizeof header;
    std::vector<uint8_t> chunk(std::min(kRecordsPerChunk, count) * VNF_PICTURE_SIZE);
    for (std::size_t first = 0; written && first < count; first += kRecordsPerChunk) {
        const std::size_t n = std::min(kRecordsPerChunk, count - first);
        std::fill(chunk.begin(), chunk.end(), 0);
        for (std::size_t k = 0; k < n; ++k) {
            const int32_t decode = engine.displayToDecode[first + k];
            const MpegIndexPicture p = engine.pictures[static_cast<std::size_t>(decode)];
            uint8_t* out = chunk.data() + k * VNF_PICTURE_SIZE;
            PutLe64(out + 0, static_cast<uint64_t>(p.position));           // position
            out[8] = p.type;                                                // picture type
            out[9] = p.key;                                                 // key picture
            out[10] = p.fields;                                             // fields shown
            out[11] = p.packets;                                            // packets
            PutLe32(out + 12, static_cast<uint32_t>(decode));               // decode order
            PutLe64(out + 16, static_cast<uint64_t>(p.timestamp));          // time stamp
            PutLe32(out + 24, static_cast<uint32_t>(p.packetSize));         // first packet size
            out[28] = static_cast<uint8_t>(p.sub);                          // same-position ordinal
            out[29] = static_cast<uint8_t>(p.sub >> 8);
        }
        const std::size_t bytes = n * VNF_PICTURE_SIZE;
        written = std::fwrite(chunk.data(), 1, bytes, file.get()) == bytes;
    }
    written = written && !engine.pictures.Failed() && !engine.displayToDecode.Failed();
    return (std::fclose(file.release()) == 0 && written) ? MPEGIN_OK : MPEGIN_WRITE_ERROR;
}

int LoadIndexFile(MpegStreamRecord& record, MpegInputEngine& engine, const char* path) {
    FilePtr file(std::fopen(path, "rb"));
    if (!file) return MPEGIN_BAD_INDEX;
    struct stat info {};
    if (fstat(fileno(file.get()), &info) != 0 || info.st_size < static_cast<off_t>(VNF_HEADER_SIZE))
        return MPEGIN_BAD_INDEX;
    uint8_t header[VNF_HEADER_SIZE];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header) return MPEGIN_BAD_INDEX;
    MpegStreamInfo loaded;
    if (std::memcmp(header, kIndexMagic, sizeof kIndexMagic) != 0 || GetLe32(header + 12) != VNF_HEADER_SIZE ||
        GetLe32(header + 16) != VNF_PICTURE_SIZE || !GetInfo(header, false, loaded) ||
        !ReadableVersion(GetLe32(header + 8), loaded) || header[kIndexSeekModeAt] > SEEK_BY_TIME)
        return MPEGIN_BAD_INDEX;
    // The count is bounded by the field check; the file must hold exactly
    // that many pictures, and belong to a media file of the recorded size.
    const auto count = static_cast<std::size_t>(loaded.pictureCount);
    if (count == 0 || static_cast<uint64_t>(info.st_size) != VNF_HEADER_SIZE + count * VNF_PICTURE_SIZE)
        return MPEGIN_BAD_INDEX;
    const int64_t mediaSize = MediaFileSize(record);
    if (mediaSize >= 0 && static_cast<int64_t>(GetLe64(header + kIndexFileSizeAt)) != mediaSize)
        return MPEGIN_BAD_INDEX;

    SpillTable<MpegIndexPicture> pictures;
    pictures.resize(count);
    std::vector<bool> seen(count, false);
    std::vector<uint8_t> chunk(std::min(kRecordsPerChunk, count) * VNF_PICTURE_SIZE);
    for (std::size_t first = 0; first < count; first += kRecordsPerChunk) {
        const std::size_t n = std::min(kRecordsPerChunk, count - first);
        if (std::fread(chunk.data(), 1, n * VNF_PICTURE_SIZE, file.get()) != n * VNF_PICTURE_SIZE)
            return MPEGIN_BAD_INDEX;
        for (std::size_t k = 0; k < n; ++k) {
            const uint8_t* in = chunk.data() + k * VNF_PICTURE_SIZE;
            const uint32_t decode = GetLe32(in + 12);
            if (decode >= count || seen[decode] || in[8] > 3 || in[9] > 1 || in[11] < 1 || in[11] > 2)
                return MPEGIN_BAD_INDEX;
            seen[decode] = true;
            MpegIndexPicture p;
            p.position = static_cast<int64_t>(GetLe64(in + 0));
            p.type = in[8];
            p.key = in[9];
            p.fields = in[10];
            p.packets = in[11];
            p.displayIndex = static_cast<int32_t>(first + k);
            p.timestamp = static_cast<int64_t>(GetLe64(in + 16));
            p.packetSize = GetLeInt(in + 24);
            p.sub = static_cast<uint16_t>(in[28] | (in[29] << 8));
            if (p.position < -1 || p.packetSize < 0) return MPEGIN_BAD_INDEX;
            pictures.Set(decode, p);
        }
    }
    engine.CloseSession();
    engine.pictures = std::move(pictures);
    engine.seekMode = static_cast<MpegSeekMode>(header[kIndexSeekModeAt]);
    engine.mpegVideo = header[kIndexMpegVideoAt] != 0;
    engine.indexed = engine.BuildDisplayMap();
    static_cast<MpegStreamInfo&>(record) = loaded;
    return engine.indexed ? MPEGIN_OK : MPEGIN_BAD_INDEX;
}

}  // namespace tq::mpeg

void MpegInWriteRecordImage(const MpegStreamInfo& info, uint8_t* image) {
    using namespace tq::mpeg;
    std::memset(image, 0, MPEG_STREAM_RECORD_SIZE);
    std::memcpy(image + kImageMagicAt, kImageMagic, sizeof kImageMagic);
    PutLe32(image + kImageVersionAt, kVersion);
    PutInfo(info, image, true);
}

bool MpegInReadRecordImage(const uint8_t* image, std::size_t size, MpegStreamInfo* info) {
    using namespace tq::mpeg;
    if (image == nullptr || info == nullptr || size != MPEG_STREAM_RECORD_SIZE) return false;
    MpegStreamInfo read;
    if (std::memcmp(image + kImageMagicAt, kImageMagic, sizeof kImageMagic) != 0 || !GetInfo(image, true, read) ||
        !ReadableVersion(GetLe32(image + kImageVersionAt), read))
        return false;
    *info = read;
    return true;
}
