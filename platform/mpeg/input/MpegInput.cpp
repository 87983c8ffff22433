#include "platform/mpeg/input/MpegInput.h"

#include "platform/mpeg/input/MpegIndexFile.h"
#include "platform/mpeg/input/MpegInputEngine.h"

#include "platform/mpeg/FfmpegHandles.h"

#include <new>

namespace tq::mpeg {
void MpegInputEngineDeleter::operator()(MpegInputEngine* engine) const { delete engine; }

namespace {
// The calls below are the library's boundary: memory exhaustion inside
// becomes a result, never an exception in the caller.
template <typename Body>
int Guarded(int failure, Body body) {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}
}  // namespace
}  // namespace tq::mpeg

using tq::mpeg::Guarded;
using tq::mpeg::MpegInputEngine;

MpegStreamRecord* MpegInCreate(int /*reserved0*/, int /*reserved1*/) {
    auto* record = new (std::nothrow) MpegStreamRecord();
    if (record == nullptr) return nullptr;
    record->engine.reset(new (std::nothrow) MpegInputEngine());
    if (!record->engine) {
        delete record;
        return nullptr;
    }
    return record;
}

int MpegInOpen(MpegStreamRecord* record, const char* path) {
    if (record == nullptr || !record->engine || path == nullptr || *path == '\0') return MPEGIN_BAD_ARGUMENT;
    return Guarded(MPEGIN_OPEN_ERROR, [&] {
        record->fileName = path;
        return record->engine->Open(*record);
    });
}

int MpegInLoadIndex(MpegStreamRecord* record, int /*reserved*/, const char* indexPath, int /*flags*/) {
    if (record == nullptr || !record->engine || indexPath == nullptr) return MPEGIN_BAD_ARGUMENT;
    return Guarded(MPEGIN_BAD_INDEX,
                   [&] { return tq::mpeg::LoadIndexFile(*record, *record->engine, indexPath); });
}

int MpegInSaveIndex(MpegStreamRecord* record, int /*reserved*/, const char* indexPath) {
    if (record == nullptr || !record->engine || indexPath == nullptr) return MPEGIN_BAD_ARGUMENT;
    return Guarded(MPEGIN_WRITE_ERROR,
                   [&] { return tq::mpeg::SaveIndexFile(*record, *record->engine, indexPath); });
}

int MpegInDecodeFrame(MpegStreamRecord* record, int picture) {
    if (record == nullptr || !record->engine) return MPEGIN_READ_ERROR;
    return Guarded(MPEGIN_READ_ERROR, [&] { return record->engine->Decode(*record, picture); });
}

void MpegInClose(MpegStreamRecord* record) {
    if (record != nullptr && record->engine) record->engine->CloseSession();
}

void MpegInFree(MpegStreamRecord* record) { delete record; }

bool MpegInApplyRecordImage(MpegStreamRecord* record, const uint8_t* image, std::size_t size) {
    if (record == nullptr) return false;
    MpegStreamInfo info;
    if (!MpegInReadRecordImage(image, size, &info)) return false;
    static_cast<MpegStreamInfo&>(*record) = info;
    return true;
}

std::string MpegInVideoFormatName(const char* path) {
    if (path == nullptr || *path == '\0') return {};
    try {
        AVFormatContext* opened = nullptr;
        if (avformat_open_input(&opened, path, nullptr, nullptr) < 0) return {};
        const std::unique_ptr<AVFormatContext, tq::mpeg::FormatContextDeleter> format(opened);
        if (avformat_find_stream_info(opened, nullptr) < 0) return {};
        const int video = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video < 0) return {};
        const AVCodecID id = opened->streams[video]->codecpar->codec_id;
        if (const AVCodecDescriptor* codec = avcodec_descriptor_get(id))
            return codec->long_name != nullptr ? codec->long_name : codec->name;
        return avcodec_get_name(id);
    } catch (...) {
        return {};
    }
}
