#pragma once
// Media for the audio preview tests, made with the ffmpeg tool once per run in
// a temporary folder that lives as long as the test program.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace dshowtest {

inline const std::filesystem::path& MediaFolder()
{
    static std::filesystem::path folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/tq-dshow-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return folder = "/tmp";
        folder = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
    }
    return folder;
}

/// Runs ffmpeg with `arguments` writing `name`; the path, empty when ffmpeg failed.
inline std::string MakeMedia(const std::string& name, const std::string& arguments)
{
    const std::filesystem::path path = MediaFolder() / name;
    if (!std::filesystem::exists(path)) {
        const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " '" + path.string() + "'";
        if (std::system(command.c_str()) != 0)
            return {};
    }
    return path.string();
}

/// 3 s of a 1 kHz tone, 44.1 kHz stereo 16-bit WAVE.
inline std::string Wave3s()
{
    return MakeMedia("tone3s.wav", "-f lavfi -i sine=f=1000:r=44100:d=3 -ac 2 -c:a pcm_s16le");
}

inline std::string Ac3File()
{
    return MakeMedia("tone.ac3", "-f lavfi -i sine=f=1000:r=48000:d=2 -ac 2 -c:a ac3 -b:a 192k");
}

inline std::string Mp2File()
{
    return MakeMedia("tone.mp2", "-f lavfi -i sine=f=1000:r=48000:d=2 -ac 2 -c:a mp2 -b:a 192k -f mp2");
}

/// A VOB with 1 s of video and one audio stream of `codec` (mp2, ac3, pcm_dvd).
inline std::string VobWith(const std::string& codec)
{
    return MakeMedia("audio-" + codec + ".vob",
                     "-f lavfi -i color=c=black:s=720x576:r=25:d=2 -f lavfi -i sine=f=1000:r=48000:d=2 "
                     "-map 0:v -map 1:a -c:v mpeg2video -b:v 2M -c:a " + codec + " -ac 2 -f dvd");
}

} // namespace dshowtest
