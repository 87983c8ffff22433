// A SubRip file with markup and a frame-numbered file with control codes built
// into a disc: each subtitle's subpicture, as a player decodes it from the
// VOB, is the one the same subtitle written without markup gives, and a
// subtitle of markup or codes alone gives no unit and is named by its line.

#include "tests/create/pipeline/BuildTestSupport.h"
#include "tests/create/pipeline/DiscSubpictures.h"

#include "model/import/SubtitleTextList.h"
#include "model/tracks/CDvdTrack.h"

#include <algorithm>
#include <fstream>

using namespace buildtest;

using SubtitleMarkupTest = BuildTest;

namespace {

// The area and every pixel value of a unit, for comparing two units.
std::vector<int> Drawing(const disccheck::SpuPicture& picture)
{
    std::vector<int> drawing{picture.x0, picture.y0, picture.x1, picture.y1};
    drawing.insert(drawing.end(), picture.pixels.begin(), picture.pixels.end());
    return drawing;
}

// Where a unit draws anything (its pixels other than background) and how
// many pixels it draws, for the failure message.
std::string Ink(const disccheck::SpuPicture& picture)
{
    int x0 = picture.x1, y0 = picture.y1, x1 = picture.x0 - 1, y1 = picture.y0 - 1, count = 0;
    for (int y = picture.y0; y <= picture.y1; ++y)
        for (int x = picture.x0; x <= picture.x1; ++x)
            if (picture.At(x, y) != 0) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
                ++count;
            }
    return std::to_string(count) + " pixels in " + std::to_string(x1 - x0 + 1) + "x" + std::to_string(y1 - y0 + 1) +
           " at " + std::to_string(x0) + "," + std::to_string(y0);
}

} // namespace

TEST_F(SubtitleMarkupTest, MarkupIsNeverDrawnAsText)
{
    LoadSample();
    // The same three subtitles with markup, with control codes (frames at 25
    // per second) and without either. Before and between them, in the first
    // two files, subtitles of markup or codes alone (and one of nothing).
    std::ofstream(Media("marked.srt"), std::ios::binary)
        << "1\r\n00:00:00,000 --> 00:00:00,150\r\n<i>\r\n\r\n"
           "2\r\n00:00:00,200 --> 00:00:00,700\r\nSecond line <i>italic</i>\r\nwith two lines\r\n\r\n"
           "3\r\n00:00:00,720 --> 00:00:00,780\r\n</i>\r\n\r\n"
           "4\r\n00:00:00,800 --> 00:00:01,300\r\n<font color=\"#FFFF00\">Yellow</font> and <B>BOLD</B>\r\n"
           "{\\pos(20,30)}words <u>here</u>\r\n\r\n"
           "5\r\n00:00:01,320 --> 00:00:01,380\r\n<b></b><i></i><u></u>{\\an1}\r\n\r\n"
           "6\r\n00:00:01,400 --> 00:00:01,900\r\na < b <i>and</i> c\r\n";
    std::ofstream(Media("plain.srt"), std::ios::binary)
        << "1\r\n00:00:00,200 --> 00:00:00,700\r\nSecond line italic\r\nwith two lines\r\n\r\n"
           "2\r\n00:00:00,800 --> 00:00:01,300\r\nYellow and BOLD\r\nwords here\r\n\r\n"
           "3\r\n00:00:01,400 --> 00:00:01,900\r\na < b and c\r\n";
    std::ofstream(Media("coded.sub"), std::ios::binary)
        << "{1}{1}25\r\n{0}{4}{y:i}\r\n{5}{17}{y:i}Second line italic|with two lines\r\n"
           "{18}{19}{c:$0000FF}|{Y:b}\r\n{20}{32}{c:$00FFFF}{y:b}Yellow and BOLD| {P:20}words here\r\n"
           "{33}{34}\r\n{35}{47}{Y:i}a < b and c\r\n";
    CDvdTrack* film = m_project.GetTrackAt(0);
    ASSERT_EQ(film->ImportSubtitles(Token("marked.srt"), 1, nullptr), 0);
    ASSERT_EQ(film->ImportSubtitles(Token("plain.srt"), 2, nullptr), 0);
    ASSERT_EQ(film->ImportSubtitles(Token("coded.sub"), 3, nullptr), 0);
    // What the program says when each file is taken.
    const std::string named = ": subtitles that hold no text, only markup, spaces or nothing at all, are left out (3, on lines ";
    EXPECT_EQ(SkippedSubtitlesLine(Token("marked.srt"), u"marked.srt").ToUtf8(), "marked.srt" + named + "2, 11, 20).");
    EXPECT_EQ(SkippedSubtitlesLine(Token("coded.sub"), u"coded.sub").ToUtf8(), "coded.sub" + named + "2, 4, 6).");
    ASSERT_TRUE(Build());
    const Row* end = m_owner.End();
    ASSERT_NE(end, nullptr);
    ASSERT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;

    // The sample's own subtitles are stream 0 of the VOB, these 1 to 3.
    const fs::path vob = OutputFolder() / "VIDEO_TS" / "VTS_01_1.VOB";
    std::vector<disccheck::SpuPicture> marked, plain, coded;
    std::string error;
    ASSERT_TRUE(disccheck::ReadSpuPictures(vob, 1, marked, error)) << error;
    ASSERT_TRUE(disccheck::ReadSpuPictures(vob, 2, plain, error)) << error;
    ASSERT_TRUE(disccheck::ReadSpuPictures(vob, 3, coded, error)) << error;
    // A blank unit would be one more.
    ASSERT_EQ(marked.size(), 3u);
    ASSERT_EQ(plain.size(), 3u);
    ASSERT_EQ(coded.size(), 3u);
    for (std::size_t n = 0; n < marked.size(); ++n) {
        SCOPED_TRACE("subtitle " + std::to_string(n + 1));
        EXPECT_NE(std::count(plain[n].pixels.begin(), plain[n].pixels.end(), 0), std::ssize(plain[n].pixels));
        EXPECT_TRUE(Drawing(marked[n]) == Drawing(plain[n]))
            << "with markup " << Ink(marked[n]) << ", without " << Ink(plain[n]);
        EXPECT_TRUE(Drawing(coded[n]) == Drawing(plain[n]))
            << "with control codes " << Ink(coded[n]) << ", without " << Ink(plain[n]);
    }
}
