// Dense subtitles built into a disc: a run-length coded row may take at most
// 180 bytes and a unit 53,220, and a line of many narrow letters in a small
// font codes larger. Such a subtitle is coded again more simply until it
// fits, and named; one that cannot fit even so is left out, named, and the
// rest of the disc built. Units are read back from the VOB as a player
// decodes them.

#include "tests/create/pipeline/BuildTestSupport.h"
#include "tests/create/pipeline/DiscSubpictures.h"

#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "platform/mfc/CObList.h"

#include <algorithm>
#include <fstream>

using namespace buildtest;

namespace {

using DenseSubtitleBuildTest = BuildTest;

/// Keeps the subtitle text style of Preferences for one test.
class SubtitleStyle {
public:
    explicit SubtitleStyle(const char16_t* style)
    {
        m_saved = CGlobal::Instance().GetSetting(CGlobal::SETTING_SUBPTXTSTYLE);
        CGlobal::Instance().SetSetting(CGlobal::SETTING_SUBPTXTSTYLE, style);
    }
    ~SubtitleStyle() { CGlobal::Instance().SetSetting(CGlobal::SETTING_SUBPTXTSTYLE, m_saved); }
    SubtitleStyle(const SubtitleStyle&) = delete;
    SubtitleStyle& operator=(const SubtitleStyle&) = delete;

private:
    CString m_saved;
};

} // namespace

// Preferences > Subtitle text style at 9 px and a 16:9 track whose SubRip
// cue is 554 characters of narrow letters: laid out in the TV-safe area's
// width it is four lines, and a row through them codes larger than the 180
// bytes a row may take. The disc is built and its unit shows the cue's words
// (as much ink, inside the area, as the same words a phrase to a line by
// hand in a second stream, which fits as it is), and the job list names the
// subtitle and what was done.
TEST_F(DenseSubtitleBuildTest, ADenseCueReachesTheDiscCodedMoreSimply)
{
    const SubtitleStyle style(u"Arial,9,544,0,0,0xFFFFFF,");
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=3 -c:v mpeg2video -b:v 4M -g 12 "
                       "-aspect 16:9 -an -f vob " + Media("wide.mpg")));
    const std::string words = "minimum illumination william milling";
    std::string dense, lines;
    for (int k = 0; k < 15; ++k) {
        dense += (k == 0 ? "" : " ") + words;
        lines += words + "\r\n";
    }
    ASSERT_EQ(dense.size(), 554u);
    const char* time = "00:00:00,400 --> 00:00:02,000\r\n";
    std::ofstream(Media("dense.srt"), std::ios::binary) << "1\r\n" << time << dense << "\r\n\r\n";
    std::ofstream(Media("lines.srt"), std::ios::binary) << "1\r\n" << time << lines << "\r\n";
    CDvdTrack* track = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(track->SetVideo(Token("wide.mpg"), TRUE), 0);
    ASSERT_EQ(track->ImportSubtitles(Token("dense.srt"), 0, nullptr), 0);
    ASSERT_EQ(track->ImportSubtitles(Token("lines.srt"), 1, nullptr), 0);

    ASSERT_EQ(BuildOneTrack(), "") << Said();
    const std::string said = Said();
    EXPECT_NE(said.find("Track \"" + S(track->GetName()) + "\": the subtitle of Subtitles 1 at 0.40 seconds holds more "
                        "detail than a DVD subpicture can code, so it is shown more simply: in shorter lines."),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Subtitles 2"), std::string::npos) << said;
    const fs::path vob = OutputFolder() / "VIDEO_TS" / "VTS_01_1.VOB";
    std::vector<disccheck::SpuPicture> built, byHand;
    std::string error;
    ASSERT_TRUE(disccheck::ReadSpuPictures(vob, 0, built, error)) << error;
    ASSERT_TRUE(disccheck::ReadSpuPictures(vob, 1, byHand, error)) << error;
    ASSERT_EQ(built.size(), 1u);
    ASSERT_EQ(byHand.size(), 1u);
    const disccheck::Ink ink = disccheck::InkOf(built[0]);
    const disccheck::Ink reference = disccheck::InkOf(byHand[0]);
    ASSERT_GT(reference.count, 1000);
    // Glyphs squeezed onto the 720-pixel picture fall on other pixel phases
    // in other lines: a few per cent either way.
    EXPECT_NEAR(ink.count, reference.count, reference.count / 10) << ink.Text() << ", by hand " << reference.Text();
    // The TV-safe area of a wide PAL picture: 80 per cent of it about the centre.
    EXPECT_TRUE(ink.x0 >= 72 && ink.x1 <= 648 && ink.y0 >= 57 && ink.y1 <= 519) << ink.Text();
}

// An image script of three cues on a PAL track, the second a picture of
// columns black, red and white in turn, a run of one pixel at a time, which
// no simpler coding brings under a row's limit: it is left out and named,
// and the other two reach the disc at their times.
TEST_F(DenseSubtitleBuildTest, ASubtitleThatCannotFitIsLeftOutAndNamed)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=4 -c:v mpeg2video -b:v 4M -g 12 "
                       "-aspect 4:3 -an -f vob " + Media("film.mpg")));
    for (const char* name : {"cue1.png", "cue3.png"})
        ASSERT_TRUE(Ffmpeg("-f lavfi -i color=c=black:s=160x40 -frames:v 1 " + Media(name)));
    ASSERT_TRUE(ColumnsPicture(Media("cue2.png")));
    std::ofstream(Media("cues.sst")) << "st_format 2\ntv_type PAL\nSP_NUMBER START END FILE_NAME\n"
                                        "1 00:00:00:10 00:00:01:00 cue1.png\n2 00:00:01:10 00:00:02:00 cue2.png\n"
                                        "3 00:00:02:10 00:00:03:00 cue3.png\n";
    CDvdTrack* track = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(track->SetVideo(Token("film.mpg"), TRUE), 0);
    ASSERT_EQ(track->ImportSubtitles(Token("cues.sst"), 0, nullptr), 0);
    ASSERT_EQ(track->GetSubpicList(0)->GetCount(), 3);
    // A second stream whose only subtitle is the one left out: it carries
    // nothing, and the disc is built all the same.
    std::ofstream(Media("solo.sst")) << "st_format 2\ntv_type PAL\nSP_NUMBER START END FILE_NAME\n"
                                        "1 00:00:01:10 00:00:02:00 cue2.png\n";
    ASSERT_EQ(track->ImportSubtitles(Token("solo.sst"), 1, nullptr), 0);
    ASSERT_EQ(track->GetSubpicList(1)->GetCount(), 1);

    ASSERT_EQ(BuildOneTrack(), "") << Said();
    const std::string said = Said();
    EXPECT_NE(said.find("Track \"" + S(track->GetName()) + "\": the subtitle of Subtitles 1 at 1.40 seconds holds more "
                        "detail than a DVD subpicture can code, even shown more simply, and is left out."),
              std::string::npos)
        << said;
    disccheck::ExpectSubtitleUnits(OutputFolder() / "VIDEO_TS" / "VTS_01_1.VOB", 0, {{0.4, 1.0}, {2.4, 3.0}}, 1.0 / 25,
                                   m_root / "units");
    EXPECT_NE(said.find("Subtitles 2 at 1.40 seconds holds more detail"), std::string::npos) << said;
    // What the second stream holds shows nothing: no ink, and every pixel
    // value of no contrast.
    std::vector<disccheck::SpuPicture> pictures;
    std::vector<disccheck::SpuColours> colours;
    std::string error;
    const auto vob = OutputFolder() / "VIDEO_TS" / "VTS_01_1.VOB";
    ASSERT_TRUE(disccheck::ReadSpuPictures(vob, 1, pictures, error)) << error;
    ASSERT_TRUE(disccheck::ReadSpuColours(vob, 1, colours, error)) << error;
    EXPECT_EQ(pictures.size(), 1u);
    for (const auto& picture : pictures)
        EXPECT_EQ(disccheck::InkOf(picture).count, 0) << disccheck::InkOf(picture).Text();
    for (const auto& unit : colours)
        EXPECT_EQ(unit.contrast[0] + unit.contrast[1] + unit.contrast[2] + unit.contrast[3], 0);
}
