// Arbitrary bytes as a media file: open (quick or full index), decode the first pictures,
// and read the bytes as a ".inf" record image and as a ".vnf" picture index (an index that
// loads is written and must load again). Failures are results, never crashes or hangs.
#include "fuzz/FuzzScratch.h"
#include "platform/mpeg/input/MpegInput.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The decode target is bounded so a forged header cannot ask for gigabytes.
constexpr int kMaxTargetPixels = 1920 * 1088;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MpegStreamInfo info;
    MpegInReadRecordImage(data, size, &info);
    if (size < 1)
        return 0;

    static const std::string path = fuzzscratch::File("fuzz_mpeg_open", "input.mpg", true);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);

    MpegStreamRecord* record = MpegInCreate(0, 0);
    if (record == nullptr)
        return 0;
    record->fileName = path;
    record->quickOpen = data[0] & 1;
    record->accessMode = 3;
    record->decodeEnabled = 1;
    if (MpegInOpen(record, path.c_str()) == 0 && record->width > 0 && record->height > 0 &&
        record->width * record->height <= kMaxTargetPixels) {
        std::vector<std::uint8_t> pixels(std::size_t(record->width) * std::size_t(record->height) * 4);
        MpegFrameTarget target;
        target.width = record->width;
        target.height = record->height;
        target.format = 32;
        target.stride = -4 * record->width;
        target.destination = pixels.data() + pixels.size() + target.stride;
        record->frameTarget = &target;
        for (int picture : {0, 1, record->pictureCount - 1})
            MpegInDecodeFrame(record, picture);
        record->frameTarget = nullptr;
    }
    MpegInClose(record);
    MpegInFree(record);

    // The same bytes as the picture index of a media file that is not there (so no size to match).
    MpegStreamRecord* indexed = MpegInCreate(0, 0);
    if (indexed == nullptr)
        return 0;
    indexed->fileName = path + ".missing";
    if (MpegInLoadIndex(indexed, 0, path.c_str(), 0) == 0) {
        const int pictures = indexed->pictureCount;
        const std::string saved = path + ".vnf";
        if (MpegInSaveIndex(indexed, 0, saved.c_str()) == 0 &&
            (MpegInLoadIndex(indexed, 0, saved.c_str(), 0) != 0 || indexed->pictureCount != pictures))
            __builtin_trap(); // what was written must read back
        std::remove(saved.c_str());
    }
    MpegInFree(indexed);
    return 0;
}
