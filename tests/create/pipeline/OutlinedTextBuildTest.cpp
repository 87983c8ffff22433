// Texts with an outline, and small texts, built into a disc and read back
// from the VOBs as a player decodes them: every letter of an outlined
// subtitle and of an outlined button label reaches the disc whole (its
// lines reach as far as the same text drawn with room to spare), on 4:3 and
// 16:9 alike; and small letters on a 16:9 track keep every vertical stroke
// their 4:3 drawing has.

#include "tests/create/pipeline/BuildTestSupport.h"
#include "tests/create/pipeline/DiscSubpictures.h"

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdText.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "model/tracks/SubtitleFit.h"
#include "platform/mfc/CObList.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace buildtest;

namespace {

using OutlinedTextBuildTest = BuildTest;

const char kCue[] = "I never thought I would see this place again,\r\nnot after everything that happened last winter.";
const char kStrokes[] = "mmm nnn lll iii WWW";
const char16_t kLabel[] = u"Chapters and extras";

/// Whether a picture shows anything at (x, y).
using InkAt = std::function<bool(int x, int y)>;

/// The columns a band of rows [top, bottom) draws in, from x0 to x1 (x1 < x0:
/// none).
struct Span {
    int x0 = 1 << 20;
    int x1 = -1;
    int Width() const { return x1 >= x0 ? x1 - x0 + 1 : 0; }
};

Span SpanOf(const InkAt& ink, int left, int right, int top, int bottom)
{
    Span span;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (ink(x, y)) {
                span.x0 = std::min(span.x0, x);
                span.x1 = std::max(span.x1, x);
            }
    return span;
}

/// The first row with ink in [top, bottom); bottom when none.
int FirstInkRow(const InkAt& ink, int left, int right, int top, int bottom)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (ink(x, y))
                return y;
    return bottom;
}

/// The height of one line of text in its font, outline aside.
int LineHeight(const CDvdText& style)
{
    CDvdText one(style);
    one.SetOutlineWidth(0);
    one.SetText(u"X");
    const RECT r = one.CalcRect(nullptr, FALSE);
    return r.bottom - r.top;
}

/// Rows [from, to) of a picture.
struct Rows {
    int from = 0;
    int to = 0;
};

/// Each line's span in rows of a picture holding a text of lines of height
/// lineHeight, from its first ink in rows: the rows of a line from a fifth
/// of the line down to three quarters (its letters' bodies and the period,
/// clear of the line above's descenders and the line below's ascenders).
std::vector<Span> LineSpans(const disccheck::SpuPicture& picture, Rows rows, int lines, int lineHeight)
{
    const InkAt ink = [&picture](int x, int y) { return picture.At(x, y) != 0; };
    const int top = FirstInkRow(ink, picture.x0, picture.x1 + 1, rows.from, rows.to);
    std::vector<Span> spans;
    for (int k = 0; k < lines; ++k) {
        const int at = top + k * lineHeight;
        spans.push_back(SpanOf(ink, picture.x0, picture.x1 + 1, at + lineHeight / 5,
                               std::min(rows.to, at + lineHeight * 3 / 4)));
    }
    return spans;
}

/// Expects each of the first `lines` lines of a text in rows of unit to be
/// as wide as the same line in referenceRows of reference, where the same
/// lines are drawn over a wider one, with room on both sides that nothing of
/// them can reach past: within a column.
void ExpectWholeLines(const disccheck::SpuPicture& unit, Rows rows, const disccheck::SpuPicture& reference,
                      Rows referenceRows, int lines, int lineHeight)
{
    const std::vector<Span> shown = LineSpans(unit, rows, lines, lineHeight);
    const std::vector<Span> whole = LineSpans(reference, referenceRows, lines, lineHeight);
    for (int k = 0; k < lines; ++k) {
        SCOPED_TRACE("line " + std::to_string(k + 1));
        EXPECT_GT(whole[k].Width(), 0);
        EXPECT_NEAR(shown[k].Width(), whole[k].Width(), 1)
            << "columns " << shown[k].x0 << ".." << shown[k].x1 << "; drawn whole " << whole[k].x0 << ".."
            << whole[k].x1;
    }
}

/// The text's lines and under them a line of letters that is wider than
/// any of them by `room` display pixels at least and no wider than `most`.
CString OverAWiderLine(const CDvdText& style, const CString& lines, int room, int most)
{
    CDvdText measured(style);
    const auto width = [&measured](const CString& text) {
        measured.SetText(text);
        const RECT r = measured.CalcRect(nullptr, FALSE);
        return static_cast<int>(r.right - r.left);
    };
    const int least = width(lines) + room;
    CString wide;
    while (width(wide + u"W") <= most)
        wide += u"W";
    while (width(wide) < least && width(wide + u"l") <= most)
        wide += u"l";
    EXPECT_GE(width(wide), least) << "no room for a wider line";
    return lines + u"\r\n" + wide;
}

/// How many separate strokes each word of a one-line unit shows: words are
/// the runs of columns with ink parted by 3 or more empty columns, and a
/// word's strokes the most runs of ink any one row has inside it.
std::vector<int> StrokesPerWord(const disccheck::SpuPicture& unit)
{
    const disccheck::Ink ink = disccheck::InkOf(unit);
    std::vector<std::pair<int, int>> words;
    int empty = 3;
    for (int x = ink.x0; x <= ink.x1; ++x) {
        bool any = false;
        for (int y = ink.y0; y <= ink.y1 && !any; ++y)
            any = unit.At(x, y) != 0;
        if (!any) {
            ++empty;
            continue;
        }
        if (empty >= 3)
            words.push_back({x, x});
        words.back().second = x;
        empty = 0;
    }
    std::vector<int> strokes;
    for (const auto& [from, to] : words) {
        int most = 0;
        for (int y = ink.y0; y <= ink.y1; ++y) {
            int runs = 0;
            for (int x = from; x <= to; ++x)
                runs += unit.At(x, y) != 0 && (x == from || unit.At(x - 1, y) == 0) ? 1 : 0;
            most = std::max(most, runs);
        }
        strokes.push_back(most);
    }
    return strokes;
}

std::string Listed(const std::vector<int>& values)
{
    std::string text;
    for (int v : values)
        text += (text.empty() ? "" : " ") + std::to_string(v);
    return text;
}

} // namespace

// One disc: a 16:9 and a 4:3 PAL track, each with the outlined cue at 28 px
// (outline 2) in its first subtitle stream, "mmm nnn lll iii WWW" at 12 px in
// its second, and in its third the cue's lines as the build lays them out over
// a wider line of letters, so that nothing of them can be cut; and a menu,
// built 4:3 and then 16:9, with a button whose label "Chapters and extras" is
// 28 px with an outline of 2, beside one whose label is the same over a wider
// line. Every line of the cue on the disc is as wide as over the wider line
// (on 16:9 the second line's "r." were cut, on 4:3 the ends of the first and
// third lines); so is the label in the menu's highlight (its "s" was cut);
// and the small letters on 16:9 show as many strokes a word as on 4:3
// ("mmm" showed as "r mm", "lll" as one "l").
TEST_F(OutlinedTextBuildTest, EveryLetterOfAnOutlinedTextReachesTheDiscWhole)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=2 -c:v mpeg2video -b:v 4M -g 12 "
                       "-aspect 16:9 -an -f vob " + Media("wide.mpg")));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=2 -c:v mpeg2video -b:v 4M -g 12 "
                       "-aspect 4:3 -an -f vob " + Media("plain.mpg")));
    const char* time = "00:00:00,400 --> 00:00:01,600\r\n";
    std::ofstream(Media("cue.srt"), std::ios::binary) << "1\r\n" << time << kCue << "\r\n\r\n";
    std::ofstream(Media("strokes.srt"), std::ios::binary) << "1\r\n" << time << kStrokes << "\r\n\r\n";
    CDvdTrack* tracks[2] = {};
    int lines[2] = {};
    for (int t = 0; t < 2; ++t) {
        tracks[t] = m_project.AddTrack(-1, nullptr);
        ASSERT_EQ(tracks[t]->SetVideo(Token(t == 0 ? "wide.mpg" : "plain.mpg"), TRUE), 0);
        {
            const SubtitleStyle outlined(u"Arial,28,544,0,2,16777215,");
            ASSERT_EQ(tracks[t]->ImportSubtitles(Token("cue.srt"), 0, nullptr), 0);
        }
        {
            const SubtitleStyle small(u"Arial,12,544,0,0,16777215,");
            ASSERT_EQ(tracks[t]->ImportSubtitles(Token("strokes.srt"), 1, nullptr), 0);
        }
        // The cue as the build lays it out: two lines on 16:9, four on 4:3.
        const CDvdText& style = static_cast<CDvdTrackSubpic*>(tracks[t]->GetSubpicList(0)->GetHead())->GetText();
        const SIZE area = TrackSafeSize(tracks[t]);
        const CString laidOut = FitSubtitleText(style, area).text;
        CString broken = laidOut;
        lines[t] = broken.Replace(u"\r\n", u"\n") + 1;
        EXPECT_EQ(lines[t], t == 0 ? 2 : 4) << S(laidOut);
        const std::string wider = "whole" + std::to_string(t) + ".srt";
        std::ofstream(Media(wider), std::ios::binary)
            << "1\r\n" << time << S(OverAWiderLine(style, laidOut, 32, area.cx - 4)) << "\r\n\r\n";
        const SubtitleStyle outlined(u"Arial,28,544,0,2,16777215,");
        ASSERT_EQ(tracks[t]->ImportSubtitles(Token(wider), 2, nullptr), 0);
    }

    InstallShapePicture();
    CDvdMenu* menu = m_project.AddMenu(-1, nullptr);
    menu->SetPAL(TRUE);
    CDvdMenuButton* buttons[2] = {};
    for (int b = 0; b < 2; ++b) {
        CDvdMenuButton prototype;
        buttons[b] = static_cast<CDvdMenuButton*>(menu->AddItem(&prototype, -1));
        buttons[b]->SetButtonRect(RECT{250, 80 + 220 * b, 450, 140 + 220 * b});
        buttons[b]->SetHiliteMode(CDvdMenuButton::HILITE_OUTLINE);
        buttons[b]->SetTarget(tracks[b]);
        CDvdText& label = buttons[b]->GetText();
        label.SetText(kLabel);
        label.SetFaceName(u"Arial");
        label.SetSize(28);
        label.SetStyle(CDvdText::STYLE_DEFAULT);
        label.SetColor(0x00FFFFFF);
        label.SetOutlineWidth(2);
        label.SetOutlineColor(0);
        if (b == 1)
            label.SetText(OverAWiderLine(label, kLabel, 32, 600));
        buttons[b]->SetTextPlacement(CDvdMenuButton::TEXT_BELOW);
        buttons[b]->SetTextOffset(0, 30);
        buttons[b]->SetTextVisible(TRUE);
    }
    const fs::path videoTs = OutputFolder() / "VIDEO_TS";
    std::string error;
    // The labels in the menu's highlight, below their buttons in rows of
    // their own.
    const auto expectWholeLabel = [&] {
        disccheck::ExpectHighlightPixels(m_project, videoTs);
        std::vector<disccheck::SpuPicture> highlights;
        ASSERT_TRUE(disccheck::ReadSpuPictures(videoTs / "VIDEO_TS.VOB", 0, highlights, error)) << error;
        ASSERT_EQ(highlights.size(), 1u);
        const auto row = [&](LONG y) { return static_cast<int>(y * 576 / menu->GetCanvasHeight()); };
        const Rows first{row(buttons[0]->GetButtonRect().bottom + 10), row(buttons[1]->GetButtonRect().top - 10)};
        const Rows second{row(buttons[1]->GetButtonRect().bottom + 10), 576};
        ExpectWholeLines(highlights[0], first, highlights[0], second, 1, LineHeight(buttons[0]->GetText()));
    };

    ASSERT_EQ(BuildOneTrack(), "") << Said();

    std::vector<int> strokes[2];
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t == 0 ? "16:9 track" : "4:3 track");
        const fs::path vob = videoTs / ("VTS_0" + std::to_string(t + 1) + "_1.VOB");
        std::vector<disccheck::SpuPicture> units[3];
        for (int stream = 0; stream < 3; ++stream) {
            ASSERT_TRUE(disccheck::ReadSpuPictures(vob, stream, units[stream], error)) << error;
            ASSERT_EQ(units[stream].size(), 1u);
        }
        const CDvdText& style = static_cast<CDvdTrackSubpic*>(tracks[t]->GetSubpicList(0)->GetHead())->GetText();
        ExpectWholeLines(units[0][0], Rows{0, 576}, units[2][0], Rows{0, 576}, lines[t], LineHeight(style));
        strokes[t] = StrokesPerWord(units[1][0]);
    }
    EXPECT_EQ(strokes[1].size(), 5u) << Listed(strokes[1]);
    EXPECT_EQ(Listed(strokes[0]), Listed(strokes[1])) << "strokes a word on 16:9, then on 4:3";

    {
        SCOPED_TRACE("4:3 menu");
        expectWholeLabel();
    }
    // The same menu made 16:9: the tracks come from the cache.
    menu->SetDisplayMode(1);
    ASSERT_EQ(menu->GetCanvasWidth(), 1024);
    ASSERT_TRUE(Build());
    ASSERT_EQ(m_owner.rows.back().message, static_cast<UINT>(CProgressTask::WM_TASK_END));
    ASSERT_EQ(m_owner.rows.back().value, CProgressTask::OUTCOME_DONE) << m_owner.rows.back().text;
    SCOPED_TRACE("16:9 menu");
    expectWholeLabel();
}
