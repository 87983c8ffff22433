// Arbitrary bytes pushed through the audio decoder in the program's paced way: output at most
// 4096 bytes a push, pushes repeated while input is left.
#include "platform/mpeg/audiodec/MpegAudioDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Resolves the two heap functions by name for MpegAudioDecoderCreate; other names get null.
void* Lookup(const char* name)
{
    if (std::strcmp(name, "malloc") == 0)
        return reinterpret_cast<void*>(&std::malloc);
    if (std::strcmp(name, "free") == 0)
        return reinterpret_cast<void*>(&std::free);
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MpegAudioDecoderObject* decoder = MpegAudioDecoderCreate(Lookup, 0, 0);
    if (decoder == nullptr)
        return 0;
    if (decoder->control(decoder, 0, MPEGAUDIO_CONTROL_INIT, nullptr, 0) == 0) {
        decoder->control(decoder, 0, MPEGAUDIO_CONTROL_START, nullptr, 0);
        std::uint8_t buffer[4096];
        MpegAudioOutputBuffer pair;
        pair.data = buffer;
        pair.size = sizeof buffer;
        bool output = false;
        // Chunks of a size taken from the input, so the pacing sees odd splits too.
        const std::size_t chunk = size > 0 ? 1 + data[0] % 97 * 13 : 1;
        std::size_t done = 0;
        // Caps the run at 99999 pushes, whatever the input length.
        int guard = 0;
        while (done < size && ++guard < 100000) {
            // The chunk is 1 to 1249 bytes: a first byte of 100 gives 1 + 3 * 13 = 40. The last
            // push shrinks to what is left.
            const auto length = std::uint32_t(size - done < chunk ? size - done : chunk);
            const std::uint32_t consumed = decoder->push(decoder, data + done, length);
            // Without progress, the same bytes would be pushed again until the guard runs out.
            if (consumed == 0)
                break;
            done += consumed;
            if (!output) {
                // The query fills in a pointer to the flag, so both the pointer and its target are
                // tested.
                int* ready = nullptr;
                if (decoder->control(decoder, 0, MPEGAUDIO_CONTROL_GET_READY, &ready, sizeof ready) != 0)
                    break;
                if (ready != nullptr && *ready != 0) {
                    output = true;
                    decoder->control(decoder, 0, MPEGAUDIO_CONTROL_BEGIN_OUTPUT, nullptr, 0);
                    decoder->control(decoder, 0, MPEGAUDIO_CONTROL_SET_OUTPUT, &pair, sizeof pair);
                }
            } else {
                // Checked only for pushes made after output was set; the size is then restored so
                // the next push is offered the full buffer.
                if (pair.size < 0 || pair.size > 4096)
                    std::abort();
                pair.size = sizeof buffer;
            }
        }
        decoder->finish(decoder, 0);
    }
    // Also reached when INIT fails, in which case finish is skipped.
    decoder->free(decoder);
    return 0;
}
