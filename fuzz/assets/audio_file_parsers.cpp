// Runs fuzzed bytes through the audio file parsers (WAVE, AC-3, MPEG audio) and the
// whole-file sample counters, as an audio asset does when it loads and is asked its length,
// and through the reason given for a WAVE file of samples a DVD does not take.
#include "assets/loaders/CAudioInfoParsers.h"
#include "assets/mpeg/CMpgAudioDecoder.h"
#include "fuzz/FuzzScratch.h"
#include "platform/mfc/CString.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (4u << 20))
        return 0;
    static const std::string path = fuzzscratch::File("fuzz_audio_file_parsers", "input.wav", true);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    const CString wide(path.c_str());
    CAudioFileFacts facts;
    ParseWaveFile(wide, facts);
    OtherWaveReason(wide);
    ParseAc3File(wide, facts);
    ParseMpegAudioFile(wide, facts);
    CountAc3FileSamples(wide);
    CMpgAudioDecoder counter;
    counter.GetFileSampleCount(wide);
    return 0;
}
