// Arbitrary bytes as an MPEG file, loaded as the asset loads it: the index with the audio
// scan beside it on the bytes the index reads (one read, a second thread), against the
// index alone followed by a scan of the file. The index results, the picture indexes, the
// record images and the audio streams must be the same; a difference stops the run.
#include "assets/mpeg/CMpgAudioInfo.h"
#include "assets/mpeg/MpegIndexPass.h"
#include "fuzz/FuzzScratch.h"
#include "platform/mpeg/input/MpegInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Outcome {
    int index = -1;
    int audio = 0;
    Bytes pictures; // the saved picture index
    Bytes image;    // the record image
    std::vector<std::vector<long long>> streams;
};

// The record's results; the record is freed.
void Finish(MpegStreamRecord* record, const std::string& vnf, Outcome& out)
{
    std::remove(vnf.c_str());
    if (out.index == 0 && MpegInSaveIndex(record, 0, vnf.c_str()) == 0)
        out.pictures = fuzzscratch::ReadAll(vnf);
    out.image.resize(MPEG_STREAM_RECORD_SIZE);
    MpegInWriteRecordImage(*record, out.image.data());
    MpegInFree(record);
}

void Streams(const CMpgAudioInfoList& list, Outcome& out)
{
    for (const auto& info : list)
        out.streams.push_back({info->m_format, info->m_channels, info->m_rate, info->m_kbps, info->m_bits,
                               info->m_streamId, info->m_subId, info->m_length});
}

Outcome Together(const std::string& path, const CString& wide, const std::string& vnf)
{
    Outcome out;
    MpegStreamRecord* record = MpegInCreate(0, 0);
    if (record == nullptr)
        std::abort();
    record->fileName = path;
    CMpgAudioInfoList list;
    out.index = IndexWithAudioScan(record, wide, &list, nullptr, &out.audio, nullptr);
    Finish(record, vnf, out);
    Streams(list, out);
    return out;
}

Outcome Apart(const std::string& path, const CString& wide, const std::string& vnf)
{
    Outcome out;
    MpegStreamRecord* record = MpegInCreate(0, 0);
    if (record == nullptr)
        std::abort();
    out.index = MpegInOpen(record, path.c_str());
    Finish(record, vnf, out);
    CMpgAudioInfoList list;
    if (out.index == MPEGIN_OK)
        out.audio = ScanAudioStreams(wide, 0, list, nullptr);
    Streams(list, out);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzzscratch::File("fuzz_mpeg_index_pass", "input.mpg", true);
    static const std::string vnf = fuzzscratch::File("fuzz_mpeg_index_pass", "input.vnf", true);
    static const CString wide = CString::FromUtf8(path);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    const Outcome together = Together(path, wide, vnf);
    const Outcome apart = Apart(path, wide, vnf);
    if (together.index != apart.index || together.pictures != apart.pictures || together.image != apart.image)
        __builtin_trap();
    if (apart.index == MPEGIN_OK && (together.audio != apart.audio || together.streams != apart.streams))
        __builtin_trap();
    return 0;
}
