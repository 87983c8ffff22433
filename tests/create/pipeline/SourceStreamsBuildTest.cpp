// What a source holds reaches the disc as it is, or is named: the channels of its
// AC-3 sound as a player reads the title set's attributes (libdvdread, through the
// table checker), the disc-size estimate against the folder the build writes, and
// the subtitle streams of a VOB taken from a disc, which the disc leaves out.

#include "tests/create/pipeline/BuildTestSupport.h"

#include "model/tracks/CDvdTrack.h"

#include <cstdio>
#include <fstream>

using namespace buildtest;

namespace {

using SourceStreamsBuildTest = BuildTest;

// The bytes of every file of the folder.
std::uintmax_t FolderBytes(const fs::path& folder)
{
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        bytes += entry.file_size();
    return bytes;
}

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

// One track a layout, each the video and sound of one program stream: 3/2 with
// LFE, 3/1, 2/0 and 1/0, as a camera, an editor or a capture card makes them.
// The title sets say 6, 4, 2 and 1 channels, and none says surround: no stream
// is marked as matrix-encoded.
TEST_F(SourceStreamsBuildTest, AudioAttributesSayTheChannelsOfEachAc3Layout)
{
#ifdef TQ_IFO_CHECKER
    struct Layout {
        const char* name;
        int channels;
    };
    const Layout layouts[] = {{"5.1", 6}, {"4.0", 4}, {"stereo", 2}, {"mono", 1}};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const std::string file = std::string(layout.name) + ".mpg";
        ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=1 -f lavfi -i "
                           "'aevalsrc=sin(440*2*PI*t):s=48000:d=1:c=" + std::string(layout.name) +
                           "' -c:v mpeg2video -g 12 -aspect 4:3 -c:a ac3 -b:a 448k -f vob " + Media(file)));
        CDvdTrack* track = m_project.AddTrack(-1, nullptr);
        ASSERT_EQ(track->SetVideo(Token(file), TRUE), 0);
        ASSERT_EQ(track->SetAudio(Token(file), 0, 0), 0);
    }
    ASSERT_EQ(BuildOneTrack(), "");
    EXPECT_EQ(Said().find("subtitle streams of its own"), std::string::npos) << "these files hold no subtitles";

    const std::string out = Capture(std::string(TQ_IFO_CHECKER) + " '" + OutputFolder().string() + "'");
    EXPECT_NE(out.find("\nOK"), std::string::npos) << out;
    for (std::size_t n = 0; n < std::size(layouts); ++n) {
        const std::string line = "audio VTS " + std::to_string(n + 1) + ".1 ac3 channels " +
                                 std::to_string(layouts[n].channels) + " application mode 0\n";
        EXPECT_NE(out.find(line), std::string::npos) << layouts[n].name << ": " << out;
    }
#else
    GTEST_SKIP() << "libdvdread is missing: no checker program";
#endif
}

// A film of a high video rate with 448 kbit/s AC-3, scaled down from a feature
// (30 seconds in place of 100 minutes): the estimate the gauge shows is within
// 3% of the VIDEO_TS folder the build writes, both when the program stream
// brings its own sound and when the same streams come as an elementary video
// and a separate AC-3 file.
TEST_F(SourceStreamsBuildTest, TheSizeEstimateOfAFilmIsTheSizeOfTheBuiltFolder)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i 'testsrc2=size=720x576:rate=25:duration=30,noise=alls=12:allf=t' -f lavfi -i "
                       "'aevalsrc=sin(440*2*PI*t):s=48000:d=30:c=5.1' -c:v mpeg2video -g 12 -b:v 6M -maxrate 9M "
                       "-bufsize 1835k -aspect 4:3 -c:a ac3 -b:a 448k -f vob " + Media("film.mpg")));
    // The same streams apart; the copy's complaint about the program stream's audio time
    // stamps (frames that share a packet's) says nothing about the bytes.
    ASSERT_TRUE(Ffmpeg("-loglevel fatal -i " + Media("film.mpg") + " -map 0:v -c copy -f mpeg2video " +
                       Media("film.m2v") + " -map 0:a -c copy -f ac3 " + Media("film.ac3")));
    struct Form {
        const char* name;
        const char* video;
        const char* audio;
    };
    const Form forms[] = {
        {"program stream with its own sound", "film.mpg", "film.mpg"},
        {"elementary video and an AC-3 file", "film.m2v", "film.ac3"},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        CGlobal::Instance().SetDocument(nullptr, nullptr);
        m_project.Reset();
        CGlobal::Instance().SetDocument(&m_project, nullptr);
        CDvdTrack* track = m_project.AddTrack(-1, nullptr);
        ASSERT_EQ(track->SetVideo(Token(form.video), TRUE), 0);
        ASSERT_EQ(track->SetAudio(Token(form.audio), 0, 0), 0);
        const double estimate = m_project.GetEstimatedSize() * 1e6;
        ASSERT_EQ(BuildOneTrack(), "");
        const auto built = static_cast<double>(FolderBytes(OutputFolder() / "VIDEO_TS"));
        EXPECT_NEAR(estimate / built, 1.0, 0.03) << "estimate " << estimate << " bytes, built " << built;
    }
}

// The VOB of a disc with a subtitle stream (the program's own build of a video
// with SubRip cues) used as a track's video: the build's list names the stream
// it leaves out, once, with the track and the file.
TEST_F(SourceStreamsBuildTest, TheSubtitlesOfAVobTakenFromADiscAreNamed)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=2 -c:v mpeg2video -g 12 -b:v 4M "
                       "-aspect 4:3 -an -f vob " + Media("clip.mpg")));
    std::ofstream(Media("cues.srt")) << "1\n00:00:00,200 --> 00:00:01,500\nOn the first disc\n\n";
    CDvdTrack* first = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(first->SetVideo(Token("clip.mpg"), TRUE), 0);
    ASSERT_EQ(first->ImportSubtitles(Token("cues.srt"), 0, nullptr), 0);
    ASSERT_EQ(BuildOneTrack(), "");
    fs::copy_file(OutputFolder() / "VIDEO_TS" / "VTS_01_1.VOB", Media("FROMDISC.VOB"));
    const std::string streams = Capture("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" +
                                        Media("FROMDISC.VOB") + "'");
    ASSERT_NE(streams.find("dvd_subtitle"), std::string::npos) << streams;

    CGlobal::Instance().SetDocument(nullptr, nullptr);
    m_project.Reset();
    CGlobal::Instance().SetDocument(&m_project, nullptr);
    CDvdTrack* track = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(track->SetVideo(Token("FROMDISC.VOB"), TRUE), 0);
    ASSERT_EQ(BuildOneTrack(), "");
    const std::string said = Said();
    const std::string line = "Track \"" + S(track->GetName()) + "\": the video file FROMDISC.VOB holds subtitle "
                             "streams of its own (1), which are left out; the disc shows only the subtitles set on "
                             "the track.";
    EXPECT_EQ(Count(said, line), 1) << said;
}
