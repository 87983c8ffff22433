// Arbitrary bytes as a program stream, indexed twice: by our own program-stream reader
// (which may give way to the demuxer) and by the demuxer alone. The results, the index
// files and the record images must be the same bytes; a difference stops the run.
#include "fuzz/FuzzScratch.h"
#include "platform/mpeg/input/MpegInput.h"
#include "platform/mpeg/input/MpegPsScan.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int result = 0;
    std::vector<std::uint8_t> index;
    std::vector<std::uint8_t> image;
};

Outcome IndexWith(const std::string& path, tq::mpeg::PsIndexMode mode)
{
    tq::mpeg::SetPsIndexMode(mode);
    Outcome out;
    MpegStreamRecord* record = MpegInCreate(0, 0);
    if (record == nullptr)
        std::abort();
    out.result = MpegInOpen(record, path.c_str());
    const std::string vnf = path + ".vnf";
    std::remove(vnf.c_str());
    if (out.result == 0 && MpegInSaveIndex(record, 0, vnf.c_str()) == 0)
        out.index = fuzzscratch::ReadAll(vnf);
    out.image.resize(MPEG_STREAM_RECORD_SIZE);
    MpegInWriteRecordImage(*record, out.image.data());
    MpegInFree(record);
    tq::mpeg::SetPsIndexMode(tq::mpeg::PsIndexMode::Auto);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzzscratch::File("fuzz_mpeg_ps_index", "input.mpg", true);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    const Outcome ours = IndexWith(path, tq::mpeg::PsIndexMode::Auto);
    const Outcome demuxer = IndexWith(path, tq::mpeg::PsIndexMode::DemuxerOnly);
    if (ours.result != demuxer.result || ours.index != demuxer.index || ours.image != demuxer.image)
        __builtin_trap();
    return 0;
}
