// Discs from sources whose sound does not start with their picture, as
// capture cards and recorders make them, read back as a player plays them:
// a beep made on a white frame plays as far from that frame on the disc as in
// the source, within one picture (40 ms), whether the sound starts after the
// picture or before it, for MPEG audio and AC-3, and for a video whose
// picture changes part way (of which the disc takes the part before the
// change). A WAVE file on a row has no picture of its own: it starts with the
// track's picture.

#include "tests/create/pipeline/BuildTestSupport.h"

#include "model/tracks/CDvdTrack.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>

using namespace buildtest;

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

/// The time (seconds) of the first frame of a file's metadata print (the
/// ffmpeg tool's metadata filters) whose value of `key` is above `above`.
double FirstAbove(const fs::path& print, const std::string& key, double above)
{
    std::ifstream in(print);
    std::string line;
    double time = kNone;
    while (std::getline(in, line)) {
        if (const std::size_t at = line.find("pts_time:"); at != std::string::npos) {
            time = std::atof(line.c_str() + at + 9);
        } else if (line.rfind(key + "=", 0) == 0) {
            const std::string value = line.substr(key.size() + 1);
            if (value != "-inf" && std::atof(value.c_str()) > above)
                return time;
        }
    }
    return kNone;
}

} // namespace

class AudioStartBuildTest : public BuildTest {
protected:
    /// Three seconds of black PAL picture, white at frame 25 (1 s after the
    /// picture starts), and sound silent but for a 1 kHz beep 1 s after the
    /// sound starts; `lateInput` ("-itsoffset 0.3" before one input) makes
    /// the sound start after or before the picture. Frames pass as they come,
    /// so the picture is not padded from the start.
    bool FlashAndBeep(const std::string& name, const std::string& videoOffset, const std::string& audioOffset,
                      const std::string& audioCoding)
    {
        return Ffmpeg(videoOffset + " -f lavfi -i \"color=black:s=720x576:r=25:d=3,"
                      "drawbox=c=white:t=fill:enable='eq(n\\,25)'\" " + audioOffset +
                      " -f lavfi -i \"aevalsrc='0.8*sin(2*PI*1000*t)*between(t\\,1\\,1.04)':s=48000:d=3\" "
                      "-ac 2 -vsync passthrough -c:v mpeg2video -b:v 4M -g 12 -aspect 4:3 " + audioCoding +
                      " -f vob " + Media(name));
    }
    /// Milliseconds from the white frame to the beep as the ffmpeg tool
    /// plays the file; NaN when either is not found.
    double BeepAfterFlash(const fs::path& file) const
    {
        const fs::path video = m_root / "flash.txt";
        const fs::path audio = m_root / "beep.txt";
        fs::remove(video);
        fs::remove(audio);
        // Luma of each picture; the sound's peak in windows of 1 ms.
        Capture("ffmpeg -nostdin -v error -copyts -i '" + file.string() + "' -map 0:v:0 -vf "
                "\"signalstats,metadata=mode=print:key=lavfi.signalstats.YAVG:file=" + video.string() + "\" "
                "-map 0:a:0 -af \"asetnsamples=n=48:p=0,astats=metadata=1:reset=1,"
                "ametadata=mode=print:key=lavfi.astats.Overall.Peak_level:file=" + audio.string() + "\" "
                "-f null - 2>&1");
        const double flash = FirstAbove(video, "lavfi.signalstats.YAVG", 128);
        const double beep = FirstAbove(audio, "lavfi.astats.Overall.Peak_level", -20);
        return (beep - flash) * 1000.0;
    }
    fs::path TitleVob() const { return OutputFolder() / "VIDEO_TS" / "VTS_01_1.VOB"; }
};

TEST_F(AudioStartBuildTest, TheSoundKeepsItsPlaceAgainstThePicture)
{
    const std::string later = "-itsoffset 0.3";
    ASSERT_TRUE(FlashAndBeep("late_mp2.mpg", "", later, "-c:a mp2 -b:a 192k"));
    ASSERT_TRUE(FlashAndBeep("early_mp2.mpg", later, "", "-c:a mp2 -b:a 192k"));
    ASSERT_TRUE(FlashAndBeep("early_ac3.mpg", later, "", "-c:a ac3 -b:a 192k"));
    ASSERT_TRUE(FlashAndBeep("wide.mpg", "", later, "-c:a mp2 -b:a 192k -aspect 16:9"));
    {
        // The late source with a 16:9 video joined on: the disc takes the
        // part before the change of picture.
        std::ifstream first(Media("late_mp2.mpg"), std::ios::binary);
        std::ifstream second(Media("wide.mpg"), std::ios::binary);
        std::ofstream joined(Media("joined.mpg"), std::ios::binary);
        joined << first.rdbuf() << second.rdbuf();
    }
    // A beep 1 s into a WAVE file: on a row, 1 s after the track's picture starts.
    ASSERT_TRUE(Ffmpeg("-f lavfi -i \"aevalsrc='0.8*sin(2*PI*1000*t)*between(t\\,1\\,1.04)':s=48000:d=3\" -ac 2 "
                       "-c:a pcm_s16le " + Media("beep.wav")));

    const struct {
        const char* name;
        const char* video;
        const char* sound;    // the row's file; null: the video's own
        const char* measured; // the source the disc must play as; null: none
        double sourceMs;      // roughly, in the source: the sound's start against the picture
    } rows[] = {
        {"MP2 starting 0.3 s after the picture", "late_mp2.mpg", nullptr, "late_mp2.mpg", 300},
        {"MP2 starting 0.3 s before the picture", "early_mp2.mpg", nullptr, "early_mp2.mpg", -300},
        {"AC-3 starting 0.3 s before the picture", "early_ac3.mpg", nullptr, "early_ac3.mpg", -300},
        {"a video whose picture changes part way, its sound 0.3 s late", "joined.mpg", nullptr, "late_mp2.mpg", 300},
        {"a WAVE file on the row of a video whose sound is late", "late_mp2.mpg", "beep.wav", nullptr, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        while (m_project.GetTrackCount() > 0)
            m_project.DeleteTrack(m_project.GetTrackAt(0));
        CDvdTrack* track = m_project.AddTrack(-1, nullptr);
        ASSERT_EQ(track->SetVideo(Token(row.video), TRUE), 0);
        ASSERT_EQ(track->SetAudio(Token(row.sound ? row.sound : row.video), 0, 0), 0);
        double expected = 0;
        if (row.measured) {
            expected = BeepAfterFlash(Media(row.measured));
            ASSERT_NEAR(expected, row.sourceMs, 40) << "the source is not made as the test means";
        }
        ASSERT_EQ(BuildOneTrack(), "");
        const double disc = BeepAfterFlash(TitleVob());
        std::printf("%s: beep after the flash %.0f ms in the source, %.0f ms on the disc\n", row.name, expected,
                    disc);
        EXPECT_NEAR(disc, expected, 40) << "the sound plays out of step with the picture";
    }
}
