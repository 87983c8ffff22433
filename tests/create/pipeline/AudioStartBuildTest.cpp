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
#include "tests/fixtures/TestMedia.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace buildtest;

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

/// The times (seconds) of the frames of a file's metadata print (the ffmpeg
/// tool's metadata filters) at which the value of `key` rises above `above`.
std::vector<double> Rises(const fs::path& print, const std::string& key, double above)
{
    std::ifstream in(print);
    std::string line;
    double time = kNone;
    bool high = false;
    std::vector<double> rises;
    while (std::getline(in, line)) {
        if (const std::size_t at = line.find("pts_time:"); at != std::string::npos) {
            time = std::atof(line.c_str() + at + 9);
        } else if (line.rfind(key + "=", 0) == 0) {
            const std::string value = line.substr(key.size() + 1);
            const bool now = value != "-inf" && std::atof(value.c_str()) > above;
            if (now && !high)
                rises.push_back(time);
            high = now;
        }
    }
    return rises;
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
        return fixtures::RunCommand(FlashAndBeepCommand(name, videoOffset, audioOffset, audioCoding));
    }
    /// The command that makes it, or one of `seconds` of picture, the flash
    /// `flash` seconds into it, and `sound` seconds of sound, the beep `beep`
    /// seconds into it; `videoRate` the video's rate.
    std::string FlashAndBeepCommand(const std::string& name, const std::string& videoOffset,
                                    const std::string& audioOffset, const std::string& audioCoding, int seconds = 3,
                                    int flash = 1, const std::string& sound = "3", const std::string& beep = "1",
                                    const std::string& videoRate = "-b:v 4M") const
    {
        const std::string length = std::to_string(seconds);
        return fixtures::FfmpegCommand(
            videoOffset + " -f lavfi -i \"color=black:s=720x576:r=25:d=" + length +
                ",drawbox=c=white:t=fill:enable='eq(n\\," + std::to_string(25 * flash) + ")'\" " + audioOffset +
                " -f lavfi -i \"aevalsrc='0.8*sin(2*PI*1000*t)*between(t\\," + beep + "\\," + beep +
                "+0.04)':s=48000:d=" + sound + "\" -ac 2 -vsync passthrough -c:v mpeg2video " + videoRate +
                " -g 12 -aspect 4:3 " + audioCoding + " -f vob",
            Media(name));
    }
    /// Milliseconds from each white frame to the beep after it as the ffmpeg
    /// tool plays the file, in order; empty when the counts of either differ.
    std::vector<double> BeepsAfterFlashes(const fs::path& file) const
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
        const std::vector<double> flashes = Rises(video, "lavfi.signalstats.YAVG", 128);
        const std::vector<double> beeps = Rises(audio, "lavfi.astats.Overall.Peak_level", -20);
        std::vector<double> after;
        for (std::size_t i = 0; i < flashes.size() && flashes.size() == beeps.size(); ++i)
            after.push_back((beeps[i] - flashes[i]) * 1000.0);
        return after;
    }
    /// The same of a file of one flash and beep; NaN when there are not one each.
    double BeepAfterFlash(const fs::path& file) const
    {
        const std::vector<double> after = BeepsAfterFlashes(file);
        return after.size() == 1 ? after[0] : kNone;
    }
    /// Joins files end to end, as cat does.
    void Join(const std::vector<std::string>& parts, const std::string& name) const
    {
        std::ofstream joined(Media(name), std::ios::binary);
        for (const std::string& part : parts) {
            std::ifstream in(Media(part), std::ios::binary);
            joined << in.rdbuf();
        }
    }
    /// Makes the project's one track of this video and sound.
    bool OnlyTrack(const std::string& video, const std::string& sound)
    {
        while (m_project.GetTrackCount() > 0)
            m_project.DeleteTrack(m_project.GetTrackAt(0));
        CDvdTrack* track = m_project.AddTrack(-1, nullptr);
        return track->SetVideo(Token(video), TRUE) == 0 && track->SetAudio(Token(sound), 0, 0) == 0;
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
    // The late source with a 16:9 video joined on: the disc takes the part
    // before the change of picture.
    Join({"late_mp2.mpg", "wide.mpg"}, "joined.mpg");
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
        ASSERT_TRUE(OnlyTrack(row.video, row.sound ? row.sound : row.video));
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

// Recordings joined end to end, each part's clock starting again where it
// begins, parts whose sound starts 0.3 s after their picture and parts whose
// sound starts with it, in either order: on the disc each part's beep plays
// as far from its flash as in the part itself, within one picture. Where the
// sound of a late part reaches into the next part, the next part's sound is
// left out until it ends; the time a late part's sound leaves before it
// carries none. Sound the disc takes converted keeps its parts in step too.
// A recording whose sound starts past the first 16 MB of the file is placed
// at its time, read from where it first appears.
TEST_F(AudioStartBuildTest, EveryJoinedPartKeepsItsSoundInStep)
{
    const std::string later = "-itsoffset 0.3";
    const std::string mp2 = "-c:a mp2 -b:a 192k";
    // Sound of 44.1 kHz the disc takes converted; 18 s of picture at 8.5
    // Mbit/s, its sound from 16.5 s on, the flash and the beep at 17 s: the
    // sound's first packet lies past 16 MB.
    ASSERT_TRUE(fixtures::RunCommandsTogether(
        {FlashAndBeepCommand("late.mpg", "", later, mp2), FlashAndBeepCommand("with.mpg", "", "", mp2),
         FlashAndBeepCommand("late44.mpg", "", later, mp2 + " -ar 44100"),
         FlashAndBeepCommand("with44.mpg", "", "", mp2 + " -ar 44100"),
         FlashAndBeepCommand("far.mpg", "", "-itsoffset 16.5", mp2, 18, 17, "1.5", "0.5",
                             "-b:v 8500k -minrate 8500k -maxrate 8500k -bufsize 1835k")}));
    Join({"late.mpg", "with.mpg"}, "late_with.mpg");
    Join({"with.mpg", "late.mpg"}, "with_late.mpg");
    Join({"late.mpg", "with.mpg", "late.mpg"}, "late_with_late.mpg");
    Join({"late44.mpg", "with44.mpg"}, "late_with44.mpg");
    const std::string firstSound = Capture("ffprobe -v error -select_streams a:0 -show_entries packet=pos "
                                           "-of csv=p=0 '" + Media("far.mpg") + "' | head -n 1");
    ASSERT_GT(std::atoll(firstSound.c_str()), 16ll << 20) << "the source is not made as the test means";
    const double late = BeepAfterFlash(Media("late.mpg"));
    const double with = BeepAfterFlash(Media("with.mpg"));
    ASSERT_NEAR(late, 300, 40) << "the source is not made as the test means";
    ASSERT_NEAR(with, 0, 40) << "the source is not made as the test means";

    const struct {
        const char* name;
        const char* video;
        std::vector<double> parts; // the beep after the flash of each part in its own file
    } rows[] = {
        {"a late part, then one in step", "late_with.mpg", {late, with}},
        {"a part in step, then a late one", "with_late.mpg", {with, late}},
        {"late, in step, late", "late_with_late.mpg", {late, with, late}},
        {"converted sound, late then in step", "late_with44.mpg",
         {BeepAfterFlash(Media("late44.mpg")), BeepAfterFlash(Media("with44.mpg"))}},
        {"sound from past the first 16 MB", "far.mpg", {BeepAfterFlash(Media("far.mpg"))}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(OnlyTrack(row.video, row.video));
        ASSERT_EQ(BuildOneTrack(), "");
        const std::vector<double> disc = BeepsAfterFlashes(TitleVob());
        std::string measured;
        for (const double ms : disc)
            measured += " " + std::to_string(static_cast<int>(std::lround(ms)));
        std::printf("%s: beep after the flash, ms, on the disc:%s\n", row.name, measured.c_str());
        ASSERT_EQ(disc.size(), row.parts.size()) << "flashes and beeps do not pair up:" << measured;
        for (std::size_t i = 0; i < disc.size(); ++i)
            EXPECT_NEAR(disc[i], row.parts[i], 40) << "part " << i + 1 << " plays out of step with its picture";
    }
}

// A sound whose packets carry no time stamps cannot be placed against the
// picture: the job list says so, naming the track and the file, and the disc
// plays it from the picture's start.
TEST_F(AudioStartBuildTest, ASoundWithoutTimeStampsIsNamed)
{
    ASSERT_TRUE(FlashAndBeep("unstamped.mpg", "", "-itsoffset 0.3", "-c:a mp2 -b:a 192k"));
    // Each pack's MPEG audio packet loses its time stamp: the flags say none,
    // the fields after it move up and stuffing takes its five bytes.
    std::fstream file(Media("unstamped.mpg"), std::ios::in | std::ios::out | std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int unstamped = 0;
    for (std::size_t pack = 0; pack + 2048 <= bytes.size(); pack += 2048) {
        auto* p = reinterpret_cast<unsigned char*>(bytes.data() + pack);
        const std::size_t at = 14 + (p[13] & 7);
        unsigned char* packet = p + at;
        if (packet[0] != 0 || packet[1] != 0 || packet[2] != 1 || packet[3] != 0xC0 || (packet[7] & 0xC0) != 0x80)
            continue;
        unsigned char* data = packet + 9;
        const int length = packet[8];
        std::memmove(data, data + 5, static_cast<std::size_t>(length - 5));
        std::memset(data + length - 5, 0xFF, 5);
        packet[7] &= 0x3F;
        ++unstamped;
    }
    ASSERT_GT(unstamped, 0) << "the source is not made as the test means";
    file.seekp(0);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    ASSERT_TRUE(OnlyTrack("unstamped.mpg", "unstamped.mpg"));
    ASSERT_EQ(BuildOneTrack(), "");
    const std::string said = Said();
    EXPECT_NE(said.find("Track \"Track 1\": the sound of the video file " + Media("unstamped.mpg") +
                        " carries no time stamps that place it against the picture; it plays from the picture's start"),
              std::string::npos)
        << said;
}
