#pragma once
// Media of the track tests, made by ffmpeg in a private home and resolved
// through the program's asset manager: a PAL MPEG-2 program stream with an
// AC-3 stream and a 32 kHz MPEG audio stream, and pictures.

#include "tests/model/menus/CDvdMenuTestSupport.h"

#include <cstdlib>
#include <string>

namespace tracktest {

class TrackMediaTest : public menutest::MenuAssetTest {
protected:
    /// Two seconds of 720x576 25 frames/s MPEG-2 with AC-3 (stream 0) and
    /// 32 kHz MPEG-1 Layer II (stream 1); gop 18 breaks the PAL GOP rule.
    CAssetToken Video(const std::string& name = "video.mpg", int gop = 12)
    {
        const std::string command =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25:duration=2 "
            "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 "
            "-f lavfi -i sine=frequency=660:sample_rate=32000:duration=2 -map 0 -map 1 -map 2 "
            "-c:v mpeg2video -g " +
            std::to_string(gop) +
            " -bf 2 -b:v 5M -maxrate 9.8M -bufsize 1835k -c:a:0 ac3 -b:a:0 192k -c:a:1 mp2 -b:a:1 128k -f vob " +
            Media(name);
        EXPECT_EQ(std::system(command.c_str()), 0);
        return Token(name);
    }
};

} // namespace tracktest
