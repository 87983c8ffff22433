// Feeds fuzzed bytes to the MPEG audio and AC-3 header parsers and frame counters, in one
// block and split in two the way payloads arrive, and to the audio stream collector's
// header, sub-stream and data paths.
#include "assets/mpeg/CMpgAudioDecoder.h"
#include "assets/mpeg/CMpgAudioInfo.h"

#include <cstddef>
#include <cstdint>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const int length = static_cast<int>(size);
    CMpgAudioDecoder parser;
    int position = 0;
    UINT xing = 0;
    parser.ParseHeader(data, length, position, &xing);
    if (size >= 10)
        CMpgAudioDecoder::GetId3Size(data);

    int rest = length;
    std::int64_t frames = 0;
    parser.CountFrames(data, rest, frames);
    rest = length;
    CMpgAudioDecoder::CountAc3Frames(data, rest, frames);
    int rate = 0, channels = 0, surround = 0, kbps = 0;
    CMpgAudioDecoder::ParseAc3Header(data, length, rate, channels, surround, kbps);

    // The collector sees the bytes as payloads of three streams, in two pieces each.
    CMpgAudioInfoList list;
    CAudioStreamCollector collector(&list);
    const int split = size > 0 ? data[0] % (length + 1) : 0;
    if (size >= 6)
        collector.SubstreamHeader(0xA0, data, 6);
    for (const auto& [id, sub] : {std::pair{0xC0, -1}, std::pair{0xBD, 0x80}, std::pair{0xBD, 0xA0}}) {
        collector.Data(data, split, id, sub);
        collector.Data(data + split, length - split, id, sub);
    }
    return 0;
}
