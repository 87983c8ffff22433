// A text subtitle laid out inside the TV-safe area: long lines broken at
// blanks, and between the letters of scripts written without blanks, line
// breaks kept, a word wider than the area broken at its edge, lines below the
// area left out, and the check before the build naming each subtitle that does
// not show whole, or holds letters no installed font has, with its track,
// stream and time.

#include "core/text/CResString.h"
#include "model/menus/CDvdText.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "model/tracks/SubtitleFit.h"
#include "platform/gdi/GdiLetters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The safe area of a PAL 4:3 track at the shipped 80 per cent: 614 x 460.
constexpr SIZE kPalSafe{614, 460};

CString Repeat(const CString& piece, int times, const CString& between)
{
    CString text;
    for (int i = 0; i < times; ++i)
        text += (i == 0 ? CString() : between) + piece;
    return text;
}

/// The text's letters without its blanks and line breaks, in order.
std::string Letters(const CString& text)
{
    std::string letters;
    for (char c : text.ToUtf8())
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            letters += c;
    return letters;
}

std::vector<std::string> LinesOf(const CString& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text.ToUtf8()) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    lines.push_back(line);
    return lines;
}

int WidthOf(const CDvdText& style, const std::string& line)
{
    CDvdText text(style);
    text.SetText(CString::FromUtf8(line));
    const RECT r = text.CalcRect(nullptr, FALSE);
    return line.empty() ? 0 : r.right - r.left;
}

/// Adds a text subtitle to the track's stream (0-based) at seconds.
void AddTextCue(CDvdTrack& track, int stream, double seconds, const CString& words, UINT size)
{
    auto* subtitle = new CDvdTrackSubpic(&track);
    subtitle->SetMode(CDvdTrackSubpic::MODE_TEXT);
    subtitle->GetText().SetText(words);
    subtitle->GetText().SetSize(size);
    subtitle->SetTimeSpan(static_cast<int>(seconds * track.GetFrameRate() + 0.5), 10);
    ASSERT_EQ(subtitle->AppendToStream(stream, nullptr, nullptr), 1);
}

/// The warnings of the check before the build.
std::vector<std::string> CheckWarnings(CDvdProject& project)
{
    CStringList warnings;
    CStringList errors;
    project.Validate(warnings, errors);
    std::vector<std::string> said;
    for (POSITION pos = warnings.GetHeadPosition(); pos;)
        said.push_back(warnings.GetNext(pos).ToUtf8());
    return said;
}

} // namespace

TEST(SubtitleFitTest, LinesAreBrokenAtBlanksToFitTheArea)
{
    const CString longLine = u"This is a long line of subtitle text that goes on and on past the picture width";
    const CString words = Repeat(u"word", 150, u" ");
    struct Row {
        const char* name;
        CString text;
        SIZE area;
        UINT shortfall;
        bool unchanged;  // the text comes back as it is
        bool allLetters; // every letter of the text is drawn
    };
    const Row rows[] = {
        {"a short line stays", u"Short line", kPalSafe, SubtitleFit::FIT_WHOLE, true, true},
        {"two short lines stay", u"First\r\nSecond", kPalSafe, SubtitleFit::FIT_WHOLE, true, true},
        {"a long line is broken", longLine, kPalSafe, SubtitleFit::FIT_WHOLE, false, true},
        {"a line break is kept", u"Who?\r\n" + longLine, kPalSafe, SubtitleFit::FIT_WHOLE, false, true},
        {"a lone line feed is a break", u"Who?\n" + longLine, kPalSafe, SubtitleFit::FIT_WHOLE, false, true},
        {"runs of blanks break too", u"one   two\tthree four five six", SIZE{150, 460}, SubtitleFit::FIT_WHOLE,
         false, true},
        {"a word wider than the area", Repeat(u"W", 60, u""), kPalSafe, SubtitleFit::FIT_WORD_BROKEN, false, true},
        {"too many lines", Repeat(u"Line", 30, u"\r\n"), kPalSafe, SubtitleFit::FIT_LINES_CUT, false, false},
        {"a very long line", words, kPalSafe, SubtitleFit::FIT_LINES_CUT, false, false},
        {"no letter fits", u"Any text", SIZE{4, 460}, SubtitleFit::FIT_LEFT_OUT, false, false},
        {"no line fits", u"Any text", SIZE{614, 4}, SubtitleFit::FIT_LEFT_OUT, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CDvdText text;
        text.SetFaceName(u"Arial");
        text.SetSize(28);
        text.SetText(row.text);
        const SubtitleFit fit = FitSubtitleText(text, row.area);
        EXPECT_EQ(fit.shortfall, row.shortfall);
        if (row.unchanged) {
            EXPECT_EQ(fit.text, row.text);
        }
        if (row.shortfall == SubtitleFit::FIT_LEFT_OUT) {
            EXPECT_TRUE(fit.text.IsEmpty());
            continue;
        }
        CDvdText drawn(text);
        drawn.SetText(fit.text);
        const RECT r = drawn.CalcRect(nullptr, FALSE);
        EXPECT_LE(r.right - r.left, row.area.cx);
        EXPECT_LE(r.bottom - r.top, row.area.cy);
        const std::string letters = Letters(fit.text);
        if (row.allLetters) {
            EXPECT_EQ(letters, Letters(row.text));
        } else {
            EXPECT_EQ(Letters(row.text).rfind(letters, 0), 0u) << "the lines kept are the first ones";
        }
        // Greedy: the next line's first word would not have fitted on a broken
        // line (after one blank; for one line of single blanks).
        const std::vector<std::string> lines = LinesOf(fit.text);
        const bool oneLine = row.text.Find(u"  ") < 0 && row.text.Find(u"\t") < 0 && row.text.Find(u"\n") < 0;
        for (std::size_t n = 0; oneLine && n + 1 < lines.size(); ++n) {
            const std::string next = lines[n + 1].substr(0, lines[n + 1].find(' '));
            if (row.shortfall == SubtitleFit::FIT_WHOLE && !lines[n].empty() && !next.empty()) {
                EXPECT_GT(WidthOf(text, lines[n] + " " + next), row.area.cx) << lines[n] << " | " << next;
            }
        }
    }
    // Explicit breaks come first: the line before one is never joined to the next.
    CDvdText text;
    text.SetSize(28);
    text.SetText(u"Who?\r\n" + longLine);
    EXPECT_EQ(LinesOf(FitSubtitleText(text, kPalSafe).text).front(), "Who?");
}

TEST(SubtitleFitTest, TheCheckNamesEverySubtitleThatDoesNotShowWhole)
{
    CDvdProject project;
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    ASSERT_GT(track->GetFrameRate(), 0.0);
    struct Cue {
        double seconds;
        CString text;
        UINT size;
    };
    const Cue cues[] = {
        {1.0, u"A long line of subtitle text that goes on and on past the picture width, broken to fit", 28},
        {2.0, Repeat(u"W", 60, u""), 28},
        {3.0, Repeat(u"Line", 30, u"\r\n"), 28},
        {4.0, Repeat(u"W", 80, u""), 28},
        {5.0, u"Huge", 2000},
        {6.0, u"Short", 28},
    };
    for (const Cue& cue : cues)
        ASSERT_NO_FATAL_FAILURE(AddTextCue(*track, 1, cue.seconds, cue.text, cue.size));
    const std::vector<std::string> said = CheckWarnings(project);
    const std::string name = CString(track->GetName()).ToUtf8();
    const std::string warning = CString(CResString(397)).ToUtf8() + ": ";
    const std::vector<std::string> expected = {
        warning + "Track \"" + name + "\": subtitles of Subtitles 2 whose letters are larger than the TV-safe area "
                                      "are left out (1, at 5.00 seconds).",
        warning + "Track \"" + name + "\": subtitles of Subtitles 2 with a word wider than the TV-safe area show it "
                                      "broken at the area's edge (2, at 2.00, 4.00 seconds).",
        warning + "Track \"" + name + "\": subtitles of Subtitles 2 with more lines than the TV-safe area holds show "
                                      "only the lines that fit (1, at 3.00 seconds).",
    };
    for (const std::string& line : expected)
        EXPECT_NE(std::find(said.begin(), said.end(), line), said.end()) << line;
    for (const std::string& line : said)
        EXPECT_EQ(line.find("1.00 seconds"), std::string::npos) << "a line broken at blanks is whole: " << line;
}

// Chinese and Japanese are written without blanks: a long line breaks between
// letters, as full as each line holds, never before a closing mark ("。",
// "、") and with no word said to be wider than the area.
TEST(SubtitleFitTest, ScriptsWithoutBlanksBreakBetweenLetters)
{
    const CString chinese = Repeat(u"我们今天去北京，明天回上海。", 6, u"");
    const CString japanese = Repeat(u"日本語の字幕は、空白なしで書かれます。", 4, u"");
    const CString mixed = u"Hello " + Repeat(u"你好世界。", 12, u"");
    for (const CString& line : {chinese, japanese, mixed}) {
        SCOPED_TRACE(line.ToUtf8());
        CDvdText text;
        text.SetFaceName(u"Arial");
        text.SetSize(28);
        text.SetText(line);
        ASSERT_GT(WidthOf(text, line.ToUtf8()), 2 * kPalSafe.cx) << "the line should need three lines or more";
        const SubtitleFit fit = FitSubtitleText(text, kPalSafe);
        EXPECT_EQ(fit.shortfall, SubtitleFit::FIT_WHOLE);
        EXPECT_EQ(Letters(fit.text), Letters(line));
        std::vector<CString> lines;
        for (int from = 0;;) {
            const int at = fit.text.Find(u"\r\n", from);
            lines.push_back(fit.text.Mid(from, at < 0 ? fit.text.GetLength() - from : at - from));
            if (at < 0)
                break;
            from = at + 2;
        }
        ASSERT_GE(lines.size(), 3u) << fit.text.ToUtf8();
        for (std::size_t n = 0; n < lines.size(); ++n) {
            EXPECT_LE(WidthOf(text, lines[n].ToUtf8()), kPalSafe.cx) << lines[n].ToUtf8();
            const char16_t first = lines[n][0];
            EXPECT_TRUE(first != u'。' && first != u'、' && first != u'，') << "line " << n << " opens with a closing mark";
            // Full: the next line's first letter, with the closing marks that
            // cling to it, would not have fitted.
            if (n + 1 < lines.size()) {
                const CString& next = lines[n + 1];
                int take = 1;
                while (take < next.GetLength() && CString(u"。、，").Find(next[take]) >= 0)
                    ++take;
                EXPECT_GT(WidthOf(text, (lines[n] + next.Left(take)).ToUtf8()), kPalSafe.cx) << lines[n].ToUtf8();
            }
        }
    }
}

// Letters that no installed font holds (Chinese on a machine without a
// Chinese font) reach the picture as empty boxes: the check names each
// subtitle that holds them, short or long, with the letters' code points.
// Letters some font holds, Greek and accented Latin, are not named.
TEST(SubtitleFitTest, TheCheckNamesLettersNoInstalledFontHolds)
{
    if (LettersWithoutFont(u"你好世界").GetLength() != 4)
        GTEST_SKIP() << "a font here holds Chinese letters";
    CDvdProject project;
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    ASSERT_GT(track->GetFrameRate(), 0.0);
    const std::pair<double, CString> cues[] = {
        {1.0, u"你好"},
        {2.0, u"Ελληνικά, déjà vu"},
        {3.0, Repeat(u"你好世界", 30, u"")},
        {4.0, u"Words \u200B\u00A0 only"},
    };
    for (const auto& [seconds, words] : cues)
        ASSERT_NO_FATAL_FAILURE(AddTextCue(*track, 0, seconds, words, 28));
    const std::vector<std::string> said = CheckWarnings(project);
    const std::string expected = CString(CResString(397)).ToUtf8() + ": Track \"" +
                                 CString(track->GetName()).ToUtf8() +
                                 "\": subtitles of Subtitles 1 hold letters that no installed font can draw (U+4F60 "
                                 "U+597D U+4E16 U+754C); they show as empty boxes or not at all (2, at 1.00, 3.00 "
                                 "seconds).";
    EXPECT_NE(std::find(said.begin(), said.end(), expected), said.end()) << expected;
    for (const std::string& line : said)
        EXPECT_EQ(line.find("wider than"), std::string::npos) << line;
}
