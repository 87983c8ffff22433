// Multiplexes fuzzed elementary streams: the input is split into the video,
// AC-3, MPEG audio, DTS, WAVE, timed and untimed subpicture files (each led by
// its 32-bit little-endian length; a missing or empty part leaves the stream
// out), then each audio stream's start against the picture in milliseconds
// (16-bit little-endian, signed; none left: 0), and a whole CMuxSession::Run
// makes a program stream of them.
#include "fuzz/FuzzScratch.h"
#include "varnel/CMuxSession.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

const char* const kNames[] = {"v.m2v", "a.ac3", "a.mpa", "a.dts", "a.wav", "t.sup", "u.sup"};

// The files of this process, removed when it exits.
const std::string& Folder()
{
    static const std::string prefix = fuzzscratch::Folder("fuzz_mux_inputs", true) + "/";
    return prefix;
}

bool WritePart(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    std::fwrite(data, 1, size, out);
    return std::fclose(out) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (2u << 20))
        return 0;
    const char* const* names = kNames;
    bool present[7] = {};
    std::size_t at = 0;
    for (int i = 0; i < 7 && at + 4 <= size; ++i) {
        const std::size_t length = data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                   static_cast<std::size_t>(data[at + 3]) << 24;
        at += 4;
        const std::size_t take = length < size - at ? length : size - at;
        present[i] = take > 0 && WritePart(Folder() + names[i], data + at, take);
        at += take;
    }
    if (!present[0])
        return 0;
    CMuxSession session;
    session.SetVideo((Folder() + names[0]).c_str(), present[6] && !present[5]);
    const int types[] = {CMuxSession::AUDIO_AC3, CMuxSession::AUDIO_MPEG, CMuxSession::AUDIO_DTS, CMuxSession::AUDIO_LPCM};
    for (int i = 1; i <= 4; ++i) {
        std::int64_t start = 0;
        if (at + 2 <= size) {
            start = static_cast<std::int16_t>(data[at] | data[at + 1] << 8) * 90;
            at += 2;
        }
        if (present[i])
            session.AddAudio((Folder() + names[i]).c_str(), types[i - 1], start);
    }
    if (present[5])
        session.AddSubpicture((Folder() + names[5]).c_str(), true);
    if (present[6])
        session.AddSubpicture((Folder() + names[6]).c_str(), false);
    const std::string output = Folder() + "out.vob";
    session.Run(output.c_str(), nullptr);
    std::remove(output.c_str());
    return 0;
}
