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
#include "model/tracks/SubtitleFit.h"
#include "platform/mfc/CObList.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

using namespace buildtest;

namespace {

using DenseSubtitleBuildTest = BuildTest;

/// Blank-separated words, as a reader counts them.
int WordsOf(const std::string& text)
{
    int words = 0;
    bool inWord = false;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\r' || c == '\n';
        words += !inWord && !blank;
        inWord = !blank;
    }
    return words;
}

/// How many pixels of the unit take the value.
int PixelsOf(const disccheck::SpuPicture& picture, int value)
{
    return static_cast<int>(std::count(picture.pixels.begin(), picture.pixels.end(), value));
}

/// The job list's line for the subtitle of Subtitles 1 at 0.40 seconds shown
/// more simply: how, as it begins.
std::string ShownMoreSimply(CDvdTrack& track, const std::string& how)
{
    return "Track \"" + S(track.GetName()) + "\": the subtitle of Subtitles 1 at 0.40 seconds holds more detail than a "
           "DVD subpicture can code, so it is shown more simply: " + how;
}

/// The one unit of each of subpicture streams 0 and 1 of the VOB, as a
/// player decodes them; false, with the failure reported, when either
/// cannot be read or holds another number of units.
bool ReadOneUnitEach(const fs::path& vob, disccheck::SpuPicture& first, disccheck::SpuPicture& second)
{
    std::vector<disccheck::SpuPicture> units[2];
    for (int stream = 0; stream < 2; ++stream) {
        std::string error;
        if (!disccheck::ReadSpuPictures(vob, stream, units[stream], error)) {
            ADD_FAILURE() << error;
            return false;
        }
        if (units[stream].size() != 1u) {
            ADD_FAILURE() << "stream " << stream << " holds " << units[stream].size() << " units";
            return false;
        }
    }
    first = units[0][0];
    second = units[1][0];
    return true;
}

/// How many runs of pixels of the value the unit's row y holds.
int StrokesOf(const disccheck::SpuPicture& picture, int y, int value)
{
    int strokes = 0;
    for (int x = picture.x0; x <= picture.x1; ++x)
        strokes += picture.At(x, y) == value && picture.At(x - 1, y) != value;
    return strokes;
}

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
    EXPECT_NE(said.find(ShownMoreSimply(*track, "in shorter lines.")), std::string::npos) << said;
    EXPECT_EQ(said.find("Subtitles 2"), std::string::npos) << said;
    disccheck::SpuPicture built, byHand;
    ASSERT_TRUE(ReadOneUnitEach(OutputFolder() / "VIDEO_TS" / "VTS_01_1.VOB", built, byHand));
    const disccheck::Ink ink = disccheck::InkOf(built);
    const disccheck::Ink reference = disccheck::InkOf(byHand);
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

// Preferences > Subtitle text style at 9 px, a PAL 4:3 track and a cue of
// "mmmm nnnn" 500 times: in lines as wide as the TV-safe area it has more
// lines than the area holds (the check names the lines cut), and a row codes
// larger than a row may. Shorter lines fit, but as the area holds no more of
// them they show fewer words: the job list says how many of the cue's 1000
// words the unit shows and how many the full width shows, and the unit
// shows as many as it says (its ink read back from the VOB over the ink of
// 40 of the same words, a phrase to a line by hand, in a second stream).
TEST_F(DenseSubtitleBuildTest, ShorterLinesThatShowFewerWordsSayHowMany)
{
    const SubtitleStyle style(u"Arial,9,544,0,0,0xFFFFFF,");
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=3 -c:v mpeg2video -b:v 4M -g 12 "
                       "-aspect 4:3 -an -f vob " + Media("film.mpg")));
    std::string dense, lines;
    for (int k = 0; k < 500; ++k)
        dense += (k == 0 ? "" : " ") + std::string("mmmm nnnn");
    for (int k = 0; k < 4; ++k)
        lines += "mmmm nnnn mmmm nnnn mmmm nnnn mmmm nnnn mmmm nnnn\r\n";
    const char* time = "00:00:00,400 --> 00:00:02,000\r\n";
    std::ofstream(Media("dense.srt"), std::ios::binary) << "1\r\n" << time << dense << "\r\n\r\n";
    std::ofstream(Media("lines.srt"), std::ios::binary) << "1\r\n" << time << lines << "\r\n";
    CDvdTrack* track = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(track->SetVideo(Token("film.mpg"), TRUE), 0);
    ASSERT_EQ(track->ImportSubtitles(Token("dense.srt"), 0, nullptr), 0);
    ASSERT_EQ(track->ImportSubtitles(Token("lines.srt"), 1, nullptr), 0);
    const auto* cue = static_cast<CDvdTrackSubpic*>(track->GetSubpicList(0)->GetHead());
    const SubtitleFit whole = FitSubtitleText(cue->GetText(), TrackSafeSize(track));
    ASSERT_EQ(whole.shortfall, SubtitleFit::FIT_LINES_CUT);
    const int fullWidthWords = WordsOf(S(whole.text));

    ASSERT_EQ(BuildOneTrack(), "") << Said();
    const std::string said = Said();
    const std::string named = ShownMoreSimply(*track, "in shorter lines, which show ");
    const std::size_t at = said.find(named);
    ASSERT_NE(at, std::string::npos) << said;
    int shown = 0, total = 0, fullWidth = 0;
    ASSERT_EQ(std::sscanf(said.c_str() + at + named.size(),
                          "%d of its %d words where lines as wide as the TV-safe area show %d.", &shown, &total,
                          &fullWidth),
              3)
        << said;
    EXPECT_EQ(total, 1000);
    EXPECT_EQ(fullWidth, fullWidthWords);
    EXPECT_LT(shown, fullWidth);


    disccheck::SpuPicture built, byHand;
    ASSERT_TRUE(ReadOneUnitEach(OutputFolder() / "VIDEO_TS" / "VTS_01_1.VOB", built, byHand));
    const disccheck::Ink ink = disccheck::InkOf(built);
    const disccheck::Ink perForty = disccheck::InkOf(byHand);
    ASSERT_GT(perForty.count, 400);
    const double wordsRead = 40.0 * ink.count / perForty.count;
    EXPECT_NEAR(wordsRead, shown, shown / 20.0) << ink.Text() << ", 40 words " << perForty.Text();
}

// An outlined cue at 9 px bold, 100 letters "l" joined by no-break spaces
// (so shorter lines would break the one word), whose rows code larger than a
// row may with the outline and fit without it: shown "without its outline",
// the unit shows every letter in the text's colour, as the same cue drawn
// without an outline in a second stream does. The outline is drawn over the
// edges of each stroke: turned to background, it took a quarter of the
// strokes away whole.
TEST_F(DenseSubtitleBuildTest, ACueShownWithoutItsOutlineShowsItsLetters)
{
    const SubtitleStyle style(u"Arial,9,546,0,1,0xFFFFFF,");
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=3 -c:v mpeg2video -b:v 4M -g 12 "
                       "-aspect 4:3 -an -f vob " + Media("film.mpg")));
    std::string cue = "l";
    for (int k = 0; k < 99; ++k)
        cue += "\u00A0l";
    const char* time = "00:00:00,400 --> 00:00:02,000\r\n";
    std::ofstream(Media("cue.srt"), std::ios::binary) << "1\r\n" << time << cue << "\r\n\r\n";
    CDvdTrack* track = m_project.AddTrack(-1, nullptr);
    ASSERT_EQ(track->SetVideo(Token("film.mpg"), TRUE), 0);
    ASSERT_EQ(track->ImportSubtitles(Token("cue.srt"), 0, nullptr), 0);
    ASSERT_EQ(track->ImportSubtitles(Token("cue.srt"), 1, nullptr), 0);
    static_cast<CDvdTrackSubpic*>(track->GetSubpicList(1)->GetHead())->GetText().SetOutlineWidth(0);

    ASSERT_EQ(BuildOneTrack(), "") << Said();
    const std::string said = Said();
    EXPECT_NE(said.find(ShownMoreSimply(*track, "without its outline.")), std::string::npos) << said;
    EXPECT_EQ(said.find("Subtitles 2"), std::string::npos) << said;
    disccheck::SpuPicture built, plain;
    ASSERT_TRUE(ReadOneUnitEach(OutputFolder() / "VIDEO_TS" / "VTS_01_1.VOB", built, plain));
    // Pixel value 3 is the text's colour, 1 its outline's: every "l" is a
    // stroke of it across the line's middle row.
    const disccheck::Ink ink = disccheck::InkOf(plain);
    const int middle = (ink.y0 + ink.y1) / 2;
    EXPECT_EQ(StrokesOf(plain, middle, 3), 100) << ink.Text();
    EXPECT_EQ(StrokesOf(built, middle, 3), 100) << disccheck::InkOf(built).Text();
    const int letters = PixelsOf(plain, 3);
    EXPECT_NEAR(PixelsOf(built, 3), letters, letters / 20);
}
