#pragma once
// Media for the MPEG layer tests, made with the ffmpeg tool in a temporary
// folder that lives as long as the test program.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mpegtest {

inline const std::filesystem::path& MediaFolder() {
    static std::filesystem::path folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/tq-mpeg-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return folder = "/tmp";
        folder = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
    }
    return folder;
}

/// Runs ffmpeg with `arguments` writing `name` in the media folder, once per
/// program run; returns the file's path (empty when ffmpeg failed).
inline std::string MakeMedia(const std::string& name, const std::string& arguments) {
    const std::filesystem::path path = MediaFolder() / name;
    if (!std::filesystem::exists(path)) {
        const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " '" + path.string() + "'";
        if (std::system(command.c_str()) != 0) return {};
    }
    return path.string();
}

/// 50 pictures of 720x576 at 25 fps, each a flat grey of luma 16 + 4 n,
/// GOP 12 with B pictures, MPEG-2 program stream with MP2 and AC-3 audio.
inline std::string PalProgramStream() {
    return MakeMedia("pal.mpg",
                     "-f lavfi -i \"color=c=black:s=720x576:r=25,format=yuv420p,"
                     "geq=lum='16+4*N':cb=128:cr=128\" "
                     "-f lavfi -i sine=f=440:r=48000 -f lavfi -i sine=f=880:r=48000 "
                     "-frames:v 50 -map 0:v -map 1:a -map 2:a -c:v mpeg2video -g 12 -bf 2 "
                     "-sc_threshold 1000000000 -b:v 5M -maxrate 9.8M -bufsize 1835008 "
                     "-aspect 4:3 -c:a:0 mp2 -c:a:1 ac3 -ac 2 -t 2 -f dvd");
}

/// 600 pictures (24 s) of 720x576 at 25 fps, a key picture every 12 and no
/// B pictures, in an MPEG-2 program stream without sound: a test pattern whose
/// bottom macroblock row is noise anew in every picture, so each picture ends
/// in a slice larger than a pack, and the end of a picture that shares a pack
/// with the start of the next holds no slice start code.
inline std::string DetailedBottomRowStream() {
    return MakeMedia("bottom-row.mpg",
                     "-filter_complex \"testsrc=size=720x576:rate=25,format=yuv420p[pattern];"
                     "nullsrc=size=720x16:rate=25,format=yuv420p,geq=lum='random(1)*255':cb=128:cr=128[noise];"
                     "[pattern][noise]overlay=0:560\" "
                     "-frames:v 600 -c:v mpeg2video -g 12 -bf 0 -b:v 4M -maxrate 9M -bufsize 1835k "
                     "-aspect 4:3 -f vob");
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace mpegtest
