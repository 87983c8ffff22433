// Scans fuzzed bytes as an MPEG program stream: with the audio stream collector (as
// the first byte picks, as a ".vob" or not), with the extraction sink for the first
// video stream, with the one that stops MPEG audio at a change of the video's format,
// with the one that notes the subpicture streams and with the reader of the audio
// streams' starts against the picture; then unwraps them as a video-CD file, which writes
// at most the input's length.
#include "assets/mpeg/CMpgAudioInfo.h"
#include "assets/mpeg/StreamScanner.h"
#include "assets/mpeg/StreamStarts.h"
#include "assets/mpeg/SubpictureStreams.h"
#include "core/files/CStreamSink.h"
#include "fuzz/FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string TempPath(const char* extension)
{
    return fuzzscratch::File("fuzz_mpeg_stream_scan", std::string("input") + extension, true);
}

class NullSink : public CStreamSink {
public:
    bool Open() override { return true; }
    bool Write(const void*, int count) override { return count >= 0; }
    bool Close() override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (4u << 20))
        return 0;
    const std::string path = TempPath(size > 0 && (data[0] & 1) ? ".vob" : ".mpg");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    const CString wide(path.c_str());
    CMpgAudioInfoList list;
    ScanAudioStreams(wide, 0, list, nullptr);
    NullSink sink;
    ExtractStream(wide, &sink, -1, -1, nullptr);
    ExtractStreamBeforeFormatChange(wide, &sink, 0xC0, -1, nullptr);
    std::uint32_t subpictures = 0;
    ScanSubpictureStreams(wide, subpictures);
    // MPEG audio, AC-3 and LPCM, one with no rate: a start is a stamp's
    // difference, within the stamps' 33 bits either way.
    std::vector<CStreamStart> starts{{0xC0, -1, 192}, {0xBD, 0x80, 448}, {0xBD, 0xA0, 0}};
    if (ScanStreamStarts(wide, 0, starts) == 0)
        for (const CStreamStart& start : starts)
            if (start.ticks >= (std::int64_t{1} << 32) || start.ticks < -(std::int64_t{1} << 32))
                __builtin_trap();
    // The whole file's breaks: only of a stream whose start was found, in the
    // order of the stream, each within its payload.
    if (ScanStreamTimes(wide, starts, nullptr) == 0)
        for (const CStreamStart& start : starts)
            for (std::size_t b = 0; b < start.breaks.size(); ++b)
                if (start.breaks[b].offset < (b > 0 ? start.breaks[b - 1].offset : 0) ||
                    start.breaks[b].offset > static_cast<std::int64_t>(size) || !start.found)
                    __builtin_trap();

    const std::string unwrapped = TempPath(".unwrapped");
    UnwrapCdxa(wide, CString(unwrapped.c_str()), nullptr);
    if (std::FILE* result = std::fopen(unwrapped.c_str(), "rb")) {
        std::fseek(result, 0, SEEK_END);
        const long length = std::ftell(result);
        std::fclose(result);
        if (length < 0 || std::size_t(length) > size)
            __builtin_trap();
    }
    std::remove(unwrapped.c_str());
    std::remove(path.c_str());
    return 0;
}
