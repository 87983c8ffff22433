// What the user gave reaches the disc or is named: the cues of an image
// script for a PAL track whose time codes count frames of 25 or more (read as
// hundredths by whoever wrote them), cues that draw nothing or whose picture
// cannot be read, and a chapter mark past the used part of a video that
// breaks off inside a picture. The discs are read back as a
// player reads them: the subpicture units through the extractor, the cells
// through libdvdread.

#include "tests/create/pipeline/BuildTestSupport.h"
#include "tests/create/pipeline/DiscSubpictures.h"

#include "assets/mpeg/CAssetMpeg.h"
#include "model/import/SubtitleTextList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace buildtest;

namespace {

using LeftOutBuildTest = BuildTest;

// One cue of the script: its times as written (h:m:s:ff) and whether each
// frame field is below 25.
struct ScriptCue {
    const char* start;
    const char* end;
    bool valid;
};
// Twenty-two cues of a 22-second PAL film and one after it. Five count frames
// of 25 or more: 02:36 and 08:50 read as 3.44 s and 10.00 s, after their
// ends, 05:40 as 6.60 s, over the next cue, 14:30 after its end, and 21:40 as
// 22.60 s, after the film. One ends where it starts.
constexpr ScriptCue kCues[] = {
    {"00:00:00:10", "00:00:01:05", true},  {"00:00:01:15", "00:00:02:00", true},
    {"00:00:02:36", "00:00:03:05", false}, {"00:00:03:10", "00:00:04:00", true},
    {"00:00:04:12", "00:00:05:00", true},  {"00:00:05:10", "00:00:05:40", false},
    {"00:00:06:00", "00:00:07:00", true},  {"00:00:07:05", "00:00:08:00", true},
    {"00:00:08:50", "00:00:09:10", false}, {"00:00:09:15", "00:00:10:15", true},
    {"00:00:10:20", "00:00:11:20", true},  {"00:00:12:00", "00:00:13:00", true},
    {"00:00:13:05", "00:00:13:24", true},  {"00:00:14:30", "00:00:15:00", false},
    {"00:00:15:05", "00:00:16:00", true},  {"00:00:16:10", "00:00:17:00", true},
    {"00:00:17:05", "00:00:18:00", true},  {"00:00:18:10", "00:00:19:00", true},
    {"00:00:19:05", "00:00:19:05", true},  {"00:00:20:00", "00:00:21:00", true},
    {"00:00:21:05", "00:00:21:20", true},  {"00:00:21:40", "00:00:21:90", false},
    {"00:00:22:10", "00:00:23:00", true},
};
constexpr double kFilmSeconds = 22.0;
constexpr int kFirstCueLine = 4; // after "st_format", "tv_type" and the column line

double Seconds(const char* time)
{
    int h = 0, m = 0, s = 0, f = 0;
    std::sscanf(time, "%d:%d:%d:%d", &h, &m, &s, &f);
    return h * 3600.0 + m * 60.0 + s + f / 25.0;
}

} // namespace

// Every cue whose time codes count frames the PAL rate has reaches the disc
// at its time; the others, and the cue without length, are named with their
// lines and why, in the words the program shows when the file is taken, and
// the cue after the film by the check before the build.
TEST_F(LeftOutBuildTest, EveryCueOfAnImageScriptReachesTheDiscOrIsNamed)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=22 -c:v mpeg2video -b:v 4M -g 12 "
                       "-aspect 4:3 -an -f vob " + Media("film.mpg")));
    {
        std::ofstream script(Media("cues.sst"));
        script << "st_format 2\ntv_type PAL\nSP_NUMBER START END FILE_NAME\n";
        for (std::size_t n = 0; n < std::size(kCues); ++n)
            script << n + 1 << " " << kCues[n].start << " " << kCues[n].end << " Cue" << n + 1 << "\n";
    }
    CDvdTrack* track = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(track->SetVideo(Token("film.mpg"), TRUE), 0);
    int noRoom = -1;
    ASSERT_EQ(track->ImportSubtitles(Token("cues.sst"), 0, &noRoom), 0);
    EXPECT_EQ(noRoom, 0);

    std::vector<std::pair<double, double>> expected;
    std::string badLines;
    std::string lengthless;
    int bad = 0;
    double afterFilm = -1;
    for (std::size_t n = 0; n < std::size(kCues); ++n) {
        const std::string line = std::to_string(kFirstCueLine + static_cast<int>(n));
        const double start = Seconds(kCues[n].start);
        const double end = Seconds(kCues[n].end);
        if (!kCues[n].valid) {
            badLines += (bad++ == 0 ? "" : ", ") + line;
        } else if (end <= start) {
            lengthless = line;
        } else if (start >= kFilmSeconds) {
            afterFilm = start;
        } else {
            expected.emplace_back(start, end);
        }
    }
    EXPECT_EQ(SkippedSubtitlesLine(Token("cues.sst"), u"cues.sst").ToUtf8(),
              "cues.sst: subtitles that end before they start or last no time are left out (1, on lines " +
                  lengthless + ").\r\ncues.sst: subtitles whose times count 25 frames or more in a second, beyond "
                               "the frame rate, are left out (" + std::to_string(bad) + ", on lines " + badLines +
                  ").");

    ASSERT_EQ(BuildOneTrack(), "");
    const std::string said = Said();
    char afterFilmText[16];
    std::snprintf(afterFilmText, sizeof afterFilmText, "%.2f", afterFilm);
    EXPECT_NE(said.find("Track \"" + S(track->GetName()) + "\": subtitles of Subtitles 1 that start after its video "
                        "ends at 22.00 seconds are left out (1, the first at " + afterFilmText + " seconds)."),
              std::string::npos)
        << said;
    disccheck::ExpectSubtitleUnits(OutputFolder() / "VIDEO_TS" / "VTS_01_1.VOB", 0, expected, 1.0 / 25,
                                   m_root / "units");
}

// Chapter marks at frames 0, 90 and 180 of a video of which fewer than 180
// pictures are used: the check before the build names the third mark as left
// out, and the disc has the two chapters before it.
TEST_F(LeftOutBuildTest, AChapterMarkPastTheUsedPartOfACutVideoIsNamed)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25 -frames:v 200 -c:v mpeg2video -b:v 4M -g 12 -bf 0 "
                       "-aspect 4:3 -an -f vob " + Media("whole.mpg")));
    {
        std::ifstream in(Media("whole.mpg"), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(Media("cut.mpg"), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size() * 8 / 10 + 1000));
    }
    CDvdTrack* track = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(track->SetVideo(Token("cut.mpg"), TRUE), 0);
    int whole = 0;
    CString seconds;
    ASSERT_TRUE(track->GetVideoInfo()->GetWholePart(whole, seconds)) << "the video should break off in a picture";
    ASSERT_GT(whole, 90);
    ASSERT_LT(whole, 180);
    ASSERT_NE(track->AddMark(0, 90, u"Middle"), nullptr);
    ASSERT_NE(track->AddMark(0, 180, u"Last"), nullptr);

    ASSERT_EQ(BuildOneTrack(), "");
    const std::string said = Said();
    EXPECT_NE(said.find("Chapter mark \"" + S(track->GetName()) +
                        ":Last\" lies past the part of its track's video that is used (its first " +
                        std::to_string(whole) + " frames, " + S(seconds) + " seconds) and is left out."),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find(":Middle\""), std::string::npos) << said;
    std::vector<disccheck::CellSpan> cells;
    std::string error;
    ASSERT_TRUE(disccheck::ReadTitleCells(OutputFolder() / "VIDEO_TS", 1, cells, error)) << error;
    EXPECT_EQ(cells.size(), 2u);
}

// A program stream of two PAL videos joined with cat, 3 s at 4:3 then 2 s at
// 16:9, of which the first 75 pictures are used, with SubRip cues at 1-2 s
// and 4-4.5 s: the check before the build names the second cue as past the
// video's end at 3.00 seconds, the title lasts 3 seconds (lsdvd) and holds the
// first cue alone.
TEST_F(LeftOutBuildTest, ASubtitlePastTheUsedPartOfAJoinedVideoIsNamed)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25 -frames:v 75 -c:v mpeg2video -b:v 2M -g 12 "
                       "-aspect 4:3 -an -f vob " + Media("first.mpg")));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i smptebars=size=720x576:rate=25 -frames:v 50 -c:v mpeg2video -b:v 2M -g 12 "
                       "-aspect 16:9 -an -f vob " + Media("wide.mpg")));
    ASSERT_EQ(std::system(("cat '" + Media("first.mpg") + "' '" + Media("wide.mpg") + "' > '" + Media("joined.mpg") +
                           "'").c_str()),
              0);
    std::ofstream(Media("cues.srt")) << "1\n00:00:01,000 --> 00:00:02,000\nShown\n\n"
                                        "2\n00:00:04,000 --> 00:00:04,500\nAfter the used part\n\n";
    CDvdTrack* track = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(track->SetVideo(Token("joined.mpg"), TRUE), 0);
    ASSERT_EQ(track->ImportSubtitles(Token("cues.srt"), 0, nullptr), 0);
    ASSERT_EQ(track->GetSubpicList(0)->GetCount(), 2);

    ASSERT_EQ(BuildOneTrack(), "");
    const std::string said = Said();
    EXPECT_NE(said.find("Track \"" + S(track->GetName()) + "\": subtitles of Subtitles 1 that start after its video "
                        "ends at 3.00 seconds are left out (1, the first at 4.00 seconds)."),
              std::string::npos)
        << said;
    const std::string lsdvd = Capture("lsdvd '" + OutputFolder().string() + "' 2>/dev/null");
    EXPECT_NE(lsdvd.find("Title: 01, Length: 00:00:03.000"), std::string::npos) << lsdvd;
    disccheck::ExpectSubtitleUnits(OutputFolder() / "VIDEO_TS" / "VTS_01_1.VOB", 0, {{1.0, 2.0}}, 1.0 / 25,
                                   m_root / "units");
}

// Cues of spaces that are no blanks (no-break, zero-width, ideographic) draw
// nothing, in a SubRip file and as an image script's text lines, nor does an
// image-script line without a file column; an image-script cue whose picture
// file is there but is no picture cannot be drawn: each is named with its
// line when its file is taken, and none reaches the disc, where the others do
// at their times.
TEST_F(LeftOutBuildTest, CuesThatDrawNothingOrCannotBeReadAreNamedAndLeftOut)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=4 -c:v mpeg2video -b:v 4M -g 12 "
                       "-aspect 4:3 -an -f vob " + Media("film.mpg")));
    std::ofstream(Media("spaces.srt"), std::ios::binary)
        << "1\n00:00:00,400 --> 00:00:00,900\n\u00A0\n\n2\n00:00:01,000 --> 00:00:01,500\nWords\n\n"
           "3\n00:00:01,600 --> 00:00:02,000\n\u200B\n\n4\n00:00:02,200 --> 00:00:02,800\n\u3000\n";
    for (const char* name : {"cue1.png", "cue3.png"})
        ASSERT_TRUE(Ffmpeg("-f lavfi -i color=c=white:s=160x40 -frames:v 1 " + Media(name)));
    std::ofstream(Media("cue2.png")) << "a note, not a picture\n";
    std::ofstream(Media("cues.sst")) << "st_format 2\ntv_type PAL\nSP_NUMBER START END FILE_NAME\n"
                                        "1 00:00:00:10 00:00:01:00 cue1.png\n2 00:00:01:10 00:00:02:00 cue2.png\n"
                                        "3 00:00:02:10 00:00:03:00 cue3.png\n4 00:00:03:02 00:00:03:08 \u00A0\n"
                                        "5 00:00:03:10 00:00:03:14 \u200B\n6 00:00:03:16 00:00:03:20 \u3000\n"
                                        "7 00:00:03:21 00:00:03:24\n";
    CDvdTrack* track = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(track->SetVideo(Token("film.mpg"), TRUE), 0);
    ASSERT_EQ(track->ImportSubtitles(Token("spaces.srt"), 0, nullptr), 0);
    ASSERT_EQ(track->ImportSubtitles(Token("cues.sst"), 1, nullptr), 0);
    EXPECT_EQ(SkippedSubtitlesLine(Token("spaces.srt"), u"spaces.srt").ToUtf8(),
              "spaces.srt: subtitles that hold no text, only markup, spaces or nothing at all, are left out (3, on "
              "lines 2, 10, 14).");
    EXPECT_EQ(SkippedSubtitlesLine(Token("cues.sst"), u"cues.sst").ToUtf8(),
              "cues.sst: subtitles whose picture files cannot be read as pictures are left out (1, on lines 5).\r\n"
              "cues.sst: subtitles that hold no text, only markup, spaces or nothing at all, are left out (4, on "
              "lines 7, 8, 9, 10).");

    ASSERT_EQ(BuildOneTrack(), "") << Said();
    const fs::path vob = OutputFolder() / "VIDEO_TS" / "VTS_01_1.VOB";
    disccheck::ExpectSubtitleUnits(vob, 0, {{1.0, 1.5}}, 1.0 / 25, m_root / "units0");
    disccheck::ExpectSubtitleUnits(vob, 1, {{0.4, 1.0}, {2.4, 3.0}}, 1.0 / 25, m_root / "units1");
}
