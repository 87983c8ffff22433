/*
 * Feeds small subtitle files to the program's reader list and checks what comes back: times, text,
 * styles, colours, images and the values that hold for the whole file. Most tests go through the
 * fixture's Read, which writes the file, lets the list pick a reader, pulls entries until none is
 * left and then closes the reader. A null reader means that every candidate refused the file. The
 * unit of the times depends on the kind the reader reports, so kind and rate are checked along
 * with them. Tests whose result depends on the PAL setting restore it through a guard.
 */
#include "model/import/CSubtitleReader.h"
#include "tests/model/import/ImportTestSupport.h"

#include "assets/core/CAssetManager.h"
#include "core/state/CGlobal.h"
#include "model/menus/CDvdText.h"
#include "model/tracks/DefaultFrameRate.h"
#include "tests/model/ModelTestSupport.h"

#include <memory>
#include <vector>

namespace {

// What one reading gave, collected before the reader is closed. The entries are owned here, the
// reader is not. Kind and rate start at -1, a value no test expects, so a result that was never
// filled in shows up.
struct ReadResult {
    CSubtitleReader* reader = nullptr;
    std::vector<std::unique_ptr<CSubtitleEntry>> entries;
    int kind = -1;
    double rate = -1.0;
    DWORD mask = 0;
    DWORD palette[CSubtitleReader::kPaletteSize] = {};
    CString description;
};

class CSubtitleReaderTest : public ImportTest {
protected:
    // Reads the whole file through the program's reader list, as the
    // text-list asset does.
    ReadResult Read(const std::string& name, const std::string& text)
    {
        ReadResult result;
        // FindReader returns the reader with the file already open, or null if none accepts it. In
        // that case the other fields keep their defaults.
        result.reader = GetSubtitleReaderList().FindReader(Write(name, text), &m_manager);
        if (result.reader == nullptr)
            return result;
        // ReadNext hands over ownership of each entry and gives null at the end of the file.
        // Damaged entries are passed over inside it, so they never end this loop early.
        while (auto entry = result.reader->ReadNext())
            result.entries.push_back(std::move(entry));
        result.kind = result.reader->GetTimeKind();
        result.rate = result.reader->GetFrameRate();
        // Bit n of the returned mask tells whether palette[n] was given by the file.
        result.mask = result.reader->GetPalette(result.palette);
        result.description = result.reader->GetDescription();
        result.reader->Close();
        return result;
    }

    static std::vector<double> Starts(const ReadResult& result)
    {
        // Start times stay in the reader's own unit, seconds or frames, in the order of reading.
        std::vector<double> starts;
        for (const auto& entry : result.entries) {
            double start = 0.0;
            double end = 0.0;
            entry->GetTimes(start, end);
            starts.push_back(start);
        }
        return starts;
    }

    static void ExpectTimes(const CSubtitleEntry& entry, double start, double end)
    {
        double s = 0.0;
        double e = 0.0;
        entry.GetTimes(s, e);
        EXPECT_DOUBLE_EQ(s, start);
        EXPECT_DOUBLE_EQ(e, end);
    }

    CAssetManager m_manager;
};

TEST(CSubtitleEntryTest, NewEntryGivesNothing)
{
    CSubtitleEntry entry;
    // The times start at 1.0 so that the zeros below are known to be written by the call.
    double start = 1.0;
    double end = 1.0;
    entry.GetTimes(start, end);
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, 0.0);
    RECT rect{};
    EXPECT_FALSE(entry.GetRect(rect));
    EXPECT_FALSE(entry.IsImage());
    // Slots run from 0 to 3. The unset slots 0 and 3 and the invalid slots -1 and 4 all answer -1,
    // so a caller cannot tell them apart by the result.
    for (int slot : {-1, 0, 3, 4}) {
        EXPECT_EQ(entry.GetColorIndex(slot), -1) << slot;
        EXPECT_EQ(entry.GetContrast(slot), -1) << slot;
        EXPECT_EQ(entry.GetRGB(slot), -1) << slot;
    }
    entry.SetColorIndex(4, 7); // outside the slots: ignored
    EXPECT_EQ(entry.GetColorIndex(4), -1);
    // The mask must be written even when there is no style to return; 99 would otherwise survive.
    DWORD mask = 99;
    EXPECT_EQ(entry.GetTextStyle(&mask), nullptr);
    EXPECT_EQ(mask, 0u);
    EXPECT_TRUE(entry.GetImageToken().IsEmpty());
    EXPECT_EQ(entry.GetForced(), -1);
    // The call returns false and still overwrites start with -1.
    EXPECT_FALSE(entry.GetSecondInterval(start, end));
    EXPECT_EQ(start, -1.0);

    // An image entry answers no text and no style.
    entry.SetText(u"words");
    entry.SetTextStyle(std::make_unique<CDvdText>(), CSubtitleEntry::STYLE_FACE);
    EXPECT_EQ(entry.GetText(), CString(u"words"));
    EXPECT_NE(entry.GetTextStyle(&mask), nullptr);
    EXPECT_EQ(mask, 1u);
    // The image comes after the text and the style, which are then no longer given out although
    // both were set.
    entry.SetImage(CAssetToken(u"\\proj\\0\\a.bmp"));
    EXPECT_TRUE(entry.GetText().IsEmpty());
    EXPECT_EQ(entry.GetTextStyle(&mask), nullptr);
}

TEST(DefaultFrameRateTest, FollowsThePalSetting)
{
    SettingGuard guard(CGlobal::SETTING_ISPAL);
    CGlobal::Instance().SetSettingInt(CGlobal::SETTING_ISPAL, 1);
    EXPECT_EQ(GetDefaultTrackFrameRate(), 25.0);
    CGlobal::Instance().SetSettingInt(CGlobal::SETTING_ISPAL, 0);
    // The NTSC rate is 30000 / 1001, not a rounded 29.97.
    EXPECT_DOUBLE_EQ(GetDefaultTrackFrameRate(), 29.97002997002997);
}

// ---- SubRip ---------------------------------------------------------------------------

TEST_F(CSubtitleReaderTest, SubRipEntries)
{
    // The digits after the comma are a decimal fraction, not a number of milliseconds: "01,5" is
    // 1.5 seconds and "02,05" is 2.05. Blanks around a text line go, and lines are joined with CR
    // LF whatever the file uses.
    const ReadResult r = Read("film.srt", "1\n00:00:01,500 --> 00:00:04,000\n  Hello  \nWorld\n\n"
                                          "2\n00:00:01,5 --> 00:00:02,05\nShort\n\n"
                                          "3\n00:00:05,000 --> 00:00:05,000\nNo length\n\n"
                                          "4\n00:00:06,000 --> 00:00:07,000\nAfter\n");
    ASSERT_NE(r.reader, nullptr);
    EXPECT_EQ(r.reader->GetExtension(), CString(u"srt"));
    EXPECT_EQ(r.description, CString(u"SubRip subtitles"));
    EXPECT_EQ(r.kind, 0);
    // Kind 0 means times in seconds, so no frame rate is needed and 0 is reported.
    EXPECT_EQ(r.rate, 0.0);
    EXPECT_EQ(r.mask, 0u);
    ASSERT_EQ(r.entries.size(), 3u);
    ExpectTimes(*r.entries[0], 1.5, 4.0);
    EXPECT_EQ(r.entries[0]->GetText(), CString(u"Hello\r\nWorld"));
    ExpectTimes(*r.entries[1], 1.5, 2.05);
    // The entry without length is skipped, and reading goes on.
    ExpectTimes(*r.entries[2], 6.0, 7.0);
    EXPECT_EQ(r.entries[2]->GetText(), CString(u"After"));
    // The mask pointer may be null when the caller wants nothing but the style.
    EXPECT_EQ(r.entries[2]->GetTextStyle(nullptr), nullptr);
}

TEST_F(CSubtitleReaderTest, SubRipOpenStaysStrict)
{
    // The start of the file must be a number line followed directly by a time line. The three
    // files lack the number, have text between the two, and are empty.
    EXPECT_EQ(Read("a.srt", "00:00:01,000 --> 00:00:02,000\nText\n").reader, nullptr);
    EXPECT_EQ(Read("b.srt", "1\nText\n00:00:01,000 --> 00:00:02,000\n").reader, nullptr);
    EXPECT_EQ(Read("c.srt", "").reader, nullptr);
}

// The markup most SubRip files carry never reaches the text: the tags and
// brace overrides go, text that only looks like a tag stays, lines that held
// nothing but markup go, an entry that lies wholly inside emphasis tags takes
// that emphasis as its style, and {\anN} its alignment. (An entry of markup
// alone is left out: SubtitleTextListTest.)
TEST_F(CSubtitleReaderTest, SubRipMarkupLeavesTheText)
{
    constexpr UINT kBold = CDvdText::STYLE_BOLD;
    constexpr UINT kItalic = CDvdText::STYLE_ITALIC;
    constexpr UINT kUnderline = CDvdText::STYLE_UNDERLINE;
    constexpr DWORD kEmphasis = CSubtitleEntry::STYLE_EMPHASIS;
    constexpr DWORD kAlign = CSubtitleEntry::STYLE_HALIGN | CSubtitleEntry::STYLE_VALIGN;
    // One entry of the file and what must come out of it. A mask of 0 means that the entry carries
    // no style at all.
    struct Row {
        const char* name;
        const char* lines; // the entry's text lines as the file has them
        const char16_t* text;
        DWORD mask;   // the parts of the style the entry gives
        UINT style;   // its flags of those parts
    };
    // The alignment digits lie as on a numeric keypad: 7 is top left, 8 top centre, 5 the middle
    // and 3 bottom right. Emphasis needs one unbroken run over the whole text, so two underlined
    // words with a plain blank between them give none. The \b1 and \i1 overrides are dropped
    // without becoming emphasis, which leaves just the alignment in the mask of that row.
    const Row rows[] = {
        {"italic", "Second line <i>italic</i>\nwith two lines", u"Second line italic\r\nwith two lines", 0, 0},
        {"bold", "Say <b>this</b> now", u"Say this now", 0, 0},
        {"underline", "An <u>underlined</u> word", u"An underlined word", 0, 0},
        {"font with a colour", "<font color=\"#ff0000\">Red</font> and <font face=\"Serif\" size=\"30\">plain</font>",
         u"Red and plain", 0, 0},
        {"nested", "<b>Both <i>bold and italic</i></b> end", u"Both bold and italic end", 0, 0},
        {"upper case", "<I>Loud</I> <B>bold</B> <U>u</U> <FONT COLOR=red>red</FONT> <i >spaced</i >",
         u"Loud bold u red spaced", 0, 0},
        {"unmatched tags", "</i>Closed <b>open", u"Closed open", 0, 0},
        {"brace override", "{\\pos(10,20)}Moved{\\c&H00FF00&} and coloured", u"Moved and coloured", 0, 0},
        {"lone < kept", "a < b, <3 and <", u"a < b, <3 and <", 0, 0},
        {"what only looks like markup kept", "<italic> <i <br> <fonts> {braces} {\\open",
         u"<italic> <i <br> <fonts> {braces} {\\open", 0, 0},
        {"tag split over two lines", "<i>First line\nsecond line</i>", u"First line\r\nsecond line", kEmphasis,
         kItalic},
        {"whole entry in nested tags", "<b><i>Both</i></b>", u"Both", kEmphasis, kBold | kItalic},
        {"whole entry in one tag", "<u>One two</u>", u"One two", kEmphasis, kUnderline},
        {"whole entry in two tags", "<u>One</u> <u>two</u>", u"One two", 0, 0},
        {"emphasis on part only", "<i>Part</i> plain", u"Part plain", 0, 0},
        {"line of markup alone dropped", "<i>\nInside\n</i>", u"Inside", kEmphasis, kItalic},
        {"an8 on its own line", "{\\an8}\nOn top", u"On top", kAlign, CDvdText::STYLE_CENTER | CDvdText::STYLE_TOP},
        {"an7", "{\\an7}Top left", u"Top left", kAlign, CDvdText::STYLE_LEFT | CDvdText::STYLE_TOP},
        {"an5 among others", "{\\b1\\an5\\i1}Middle", u"Middle", kAlign,
         CDvdText::STYLE_CENTER | CDvdText::STYLE_MIDDLE},
        {"an3", "{\\an3}Bottom right", u"Bottom right", kAlign, CDvdText::STYLE_RIGHT | CDvdText::STYLE_BOTTOM},
        {"an0 and an10 set nothing", "{\\an0}{\\an10}Nowhere", u"Nowhere", 0, 0},
        {"alignment and emphasis", "{\\an8}<i>Both</i>", u"Both", kAlign | kEmphasis,
         CDvdText::STYLE_CENTER | CDvdText::STYLE_TOP | kItalic},
    };
    std::string file;
    // Row n becomes entry n + 1, lasting from second n + 1 to second n + 2; the first row runs
    // from 1 to 2. The time goes into the seconds field alone, which stays below 60 for a table of
    // up to 58 rows.
    for (std::size_t n = 0; n < std::size(rows); ++n)
        file += std::to_string(n + 1) + "\n00:00:" + (n + 1 < 10 ? "0" : "") + std::to_string(n + 1) +
                ",000 --> 00:00:" + (n + 2 < 10 ? "0" : "") + std::to_string(n + 2) + ",000\n" + rows[n].lines +
                "\n\n";
    const ReadResult r = Read("markup.srt", file);
    ASSERT_NE(r.reader, nullptr);
    // Rows and entries are matched by index. One dropped entry would shift all that follow, so the
    // test stops here if the counts differ.
    ASSERT_EQ(r.entries.size(), std::size(rows));
    for (std::size_t n = 0; n < std::size(rows); ++n) {
        const Row& row = rows[n];
        SCOPED_TRACE(row.name);
        const CSubtitleEntry& entry = *r.entries[n];
        ExpectTimes(entry, static_cast<double>(n + 1), static_cast<double>(n + 2));
        EXPECT_EQ(entry.GetText().ToUtf8(), CString(row.text).ToUtf8());
        DWORD mask = 0;
        const CDvdText* style = entry.GetTextStyle(&mask);
        EXPECT_EQ(mask, row.mask);
        // The flags are compared just for the parts named in the mask, since the style object also
        // has values for parts the entry does not give. For the "an8" row these are the horizontal
        // and vertical alignment bits; for "alignment and emphasis" both groups are compared.
        if (style && row.mask) {
            UINT bits = 0;
            if (row.mask & kEmphasis)
                bits |= kBold | kItalic | kUnderline;
            if (row.mask & kAlign)
                bits |= CDvdText::STYLE_HMASK | CDvdText::STYLE_VMASK;
            EXPECT_EQ(style->GetStyle() & bits, row.style);
        }
    }
}

// ---- Frame-numbered -------------------------------------------------------------------

TEST_F(CSubtitleReaderTest, FrameNumberedEntries)
{
    // The line {1}{1}23.976 states the rate and yields no entry. The third line ends before it
    // starts and is skipped, so two of the four lines become entries. A bar in the text is a line
    // break.
    const ReadResult r = Read("film.sub", "{1}{1}23.976\n{100}{150}Hello|World\n{150}{100}x\n{200}{250}Last\n");
    ASSERT_NE(r.reader, nullptr);
    EXPECT_EQ(r.description, CString(u"MicroDVD subtitles"));
    // Kind 1 means that the times are frame numbers: 100 to 150 is passed on as it stands and not
    // divided by the rate.
    EXPECT_EQ(r.kind, 1);
    EXPECT_DOUBLE_EQ(r.rate, 23.976);
    ASSERT_EQ(r.entries.size(), 2u);
    ExpectTimes(*r.entries[0], 100.0, 150.0);
    EXPECT_EQ(r.entries[0]->GetText(), CString(u"Hello\r\nWorld"));
    ExpectTimes(*r.entries[1], 200.0, 250.0);

    // Without a rate line the first line is an ordinary entry. The rate is then 0, which leaves
    // the choice to the caller.
    const ReadResult unstated = Read("plain.sub", "{10}{20}a\n");
    ASSERT_NE(unstated.reader, nullptr);
    EXPECT_EQ(unstated.kind, 1);
    EXPECT_EQ(unstated.rate, 0.0);
}

// The control codes that open the lines of frame-numbered files never reach
// the text: {y:i} for a line, {Y:i} for the whole entry, the font, size,
// colour, position and character-set codes go; braces that are no code, and
// codes inside a line, stay. An entry whose every line is in an emphasis
// carries it as its style.
TEST_F(CSubtitleReaderTest, FrameNumberedControlCodesLeaveTheText)
{
    constexpr DWORD kEmphasis = CSubtitleEntry::STYLE_EMPHASIS;
    struct Row {
        const char* name;
        const char* text; // after the frames
        const char16_t* expected;
        DWORD mask;
        UINT style; // the emphasis flags
    };
    // The text is split at the bars before codes are looked for, so {y:i|x} falls into two lines
    // and is no code. A blank after a code goes with it, as in "{y:i} two", but a line without
    // codes keeps its leading blank. Italics on one line of two give no entry style, while {Y:...}
    // counts for all lines.
    const Row rows[] = {
        {"line style", "{y:i}Second line italic|with two lines", u"Second line italic\r\nwith two lines", 0, 0},
        {"code inside a line stays", "Second {y:i}line", u"Second {y:i}line", 0, 0},
        {"every line in italics", "{y:i}One|{y:i} two", u"One\r\ntwo", kEmphasis, CDvdText::STYLE_ITALIC},
        {"entry style", "{Y:b,u}Bold|and underlined", u"Bold\r\nand underlined", kEmphasis,
         CDvdText::STYLE_BOLD | CDvdText::STYLE_UNDERLINE},
        {"font, size and colour", "{f:DejaVu Sans}{s:30}{c:$0000FF}Red| {C:$00FF00}{F:Serif}{S:12}green",
         u"Red\r\ngreen", 0, 0},
        {"position and character set", "{P:20}{H:cp1250}Placed", u"Placed", 0, 0},
        {"line of codes alone dropped", "{y:i}|Text", u"Text", 0, 0},
        {"what is no code stays", "{braces} {x:1} {y:} { y:i} {y:i|x} a{", u"{braces} {x:1} {y:} { y:i} {y:i\r\nx} a{",
         0, 0},
        {"text without codes untouched", " spaced | lines ", u" spaced \r\n lines", 0, 0},
    };
    std::string file = "{1}{1}25\n";
    // Row n takes frames 10n + 10 to 10n + 15, so the first runs from 10 to 15 and the second from
    // 20 to 25. All of them lie after the rate line at frame 1.
    for (std::size_t n = 0; n < std::size(rows); ++n)
        file += "{" + std::to_string(10 * n + 10) + "}{" + std::to_string(10 * n + 15) + "}" + rows[n].text + "\n";
    const ReadResult r = Read("codes.sub", file);
    ASSERT_NE(r.reader, nullptr);
    EXPECT_EQ(r.kind, 1);
    ASSERT_EQ(r.entries.size(), std::size(rows));
    for (std::size_t n = 0; n < std::size(rows); ++n) {
        const Row& row = rows[n];
        SCOPED_TRACE(row.name);
        const CSubtitleEntry& entry = *r.entries[n];
        ExpectTimes(entry, static_cast<double>(10 * n + 10), static_cast<double>(10 * n + 15));
        EXPECT_EQ(entry.GetText().ToUtf8(), CString(row.expected).ToUtf8());
        DWORD mask = 0;
        const CDvdText* style = entry.GetTextStyle(&mask);
        EXPECT_EQ(mask, row.mask);
        // Codes for font, size and colour leave no trace in the style, so the emphasis flags are
        // all there is to compare.
        if (style && row.mask) {
            EXPECT_EQ(style->GetStyle() & (CDvdText::STYLE_BOLD | CDvdText::STYLE_ITALIC | CDvdText::STYLE_UNDERLINE),
                      row.style);
        }
    }
}

// ---- SubViewer ------------------------------------------------------------------------

TEST_F(CSubtitleReaderTest, SubViewerHeaderAndEntries)
{
    // The tag line after the header sets colour, style, size and font for the entries that follow.
    // Within an entry both [br] and a real line break start a new line, and [BR] in capitals works
    // too.
    const ReadResult r = Read("film.sub", "[INFORMATION]\n[TITLE]A film\n[END INFORMATION]\n"
                                          "[COLF]&H00FFFF,[STYLE]bd,[SIZE]24,[FONT]Arial\n"
                                          "00:00:01.50,00:00:03.20\nLine one[br]Line two\n\n"
                                          "00:00:04.00,00:00:05.00\n  Two  \nlines[BR]three\n");
    ASSERT_NE(r.reader, nullptr);
    EXPECT_EQ(r.description, CString(u"SubViewer subtitles"));
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.mask, 1u);
    // &H00FFFF is a hexadecimal colour and lands in palette entry 0, which is why the mask is 1.
    EXPECT_EQ(r.palette[0], 0xFFFFu);
    ASSERT_EQ(r.entries.size(), 2u);
    ExpectTimes(*r.entries[0], 1.5, 3.2);
    EXPECT_EQ(r.entries[0]->GetText(), CString(u"Line one\r\nLine two"));
    EXPECT_EQ(r.entries[1]->GetText(), CString(u"Two\r\nlines\r\nthree"));
    // The tags stand once in the file, yet both entries must carry them. Slot 3 refers to palette
    // entry 0, and slot 0 stays unset.
    for (const auto& entry : r.entries) {
        EXPECT_EQ(entry->GetColorIndex(3), 0);
        EXPECT_EQ(entry->GetColorIndex(0), -1);
        DWORD mask = 0;
        const CDvdText* style = entry->GetTextStyle(&mask);
        ASSERT_NE(style, nullptr);
        // Three parts of the style are given, face, size and emphasis, one bit each.
        EXPECT_EQ(mask, 7u);
        EXPECT_EQ(style->GetFaceName(), CString(u"Arial"));
        EXPECT_EQ(style->GetSize(), 24u);
        EXPECT_EQ(style->GetStyle() & 0xE, CDvdText::STYLE_BOLD);
    }
}

TEST_F(CSubtitleReaderTest, SubViewerTagValues)
{
    struct Row {
        const char* name;
        const char* tags;
        DWORD styleMask; // 0: no style
        DWORD paletteMask;
    };
    // A tag with an unusable value counts as absent and does not make the file fail. &H1000000 is
    // one above the largest 24-bit colour, so the palette stays empty, whereas 255 without a
    // prefix is read as a decimal number.
    const Row rows[] = {
        {"style no changes nothing", "[STYLE]no", 0, 0},
        {"italic", "[STYLE]it", CSubtitleEntry::STYLE_EMPHASIS, 0},
        {"colour out of range", "[COLF]&H1000000", 0, 0},
        {"decimal colour", "[COLF]255", 0, 1},
        {"size zero and empty font ignored", "[SIZE]0,[FONT]", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The tags open the file here; the [INFORMATION] block is not required.
        const ReadResult r = Read("tags.sub", std::string(row.tags) + "\n00:00:01.00,00:00:02.00\nx\n");
        ASSERT_NE(r.reader, nullptr);
        ASSERT_EQ(r.entries.size(), 1u);
        DWORD mask = 0;
        // A style object must be there exactly when the mask is not 0.
        EXPECT_EQ(r.entries[0]->GetTextStyle(&mask) != nullptr, row.styleMask != 0);
        EXPECT_EQ(mask, row.styleMask);
        EXPECT_EQ(r.mask, row.paletteMask);
    }
}

TEST_F(CSubtitleReaderTest, SubFileTriedFrameNumberedThenSubViewer)
{
    // [INFORMATION] is no frame line, so the frame-numbered reader refuses
    // the file and SubViewer reads it.
    const ReadResult viewer = Read("x.sub", "[INFORMATION]\n[TITLE]t\n00:00:01.00,00:00:02.00\nHi\n");
    ASSERT_NE(viewer.reader, nullptr);
    EXPECT_EQ(viewer.description, CString(u"SubViewer subtitles"));
    // A line that is neither tag nor time refuses the file.
    EXPECT_EQ(Read("y.sub", "[INFORMATION]\nplain words\n00:00:01.00,00:00:02.00\n").reader, nullptr);
    // A header without a single entry is refused as well.
    EXPECT_EQ(Read("z.sub", "[INFORMATION]\n").reader, nullptr);
}

// ---- Image scripts --------------------------------------------------------------------

std::string Script(const std::string& header, const std::string& body = "1 00:00:01:00 00:00:02:00 Text\n")
{
    // Builds the smallest script the reader accepts: format line, settings, column header,
    // entries. Each setting passed in header needs its own line end, or it would run into the
    // column header.
    return "st_format 2\n" + header + "SP_NUMBER START END FILE_NAME\n" + body;
}

TEST_F(CSubtitleReaderTest, ImageScriptEntries)
{
    SettingGuard guard(CGlobal::SETTING_ISPAL);
    // The script names no TV type, so with PAL off its rate has to be the NTSC one.
    CGlobal::Instance().SetSettingInt(CGlobal::SETTING_ISPAL, 0);
    // The picture is written before the script is read, so that the name in the first entry leads
    // to a real file. "Hello" in the same column of the second entry is plain text.
    Write("pic1.bmp", TinyBmp());
    // A comment line of the form "# 3 : RGB(...)" is data and fills palette entry 3, while other
    // comment lines are passed over. The settings that follow hold for both entries.
    const ReadResult r = Read("film.sst", "# 3 : RGB(255, 0, 0)\n# a plain comment\nst_format 2\n"
                                          "Display_Start forced\ncontrast (15 14 0 7)\n"
                                          "display_area (0 2 719 575)\nbg 1 2 3\n"
                                          "SP_NUMBER START END FILE_NAME\n"
                                          "1 00:00:10:12 00:00:12:00 pic1.bmp\n"
                                          "2 00:00:20:00 - Hello\n");
    ASSERT_NE(r.reader, nullptr);
    EXPECT_EQ(r.description, CString(u"Image list scripts (colours 1-16)"));
    EXPECT_EQ(r.kind, 2);
    EXPECT_DOUBLE_EQ(r.rate, kNtscFrameRate);
    EXPECT_EQ(r.mask, 1u << 3);
    // Red sits in the lowest byte, so RGB(255, 0, 0) becomes 0xFF.
    EXPECT_EQ(r.palette[3], 0xFFu);
    ASSERT_EQ(r.entries.size(), 2u);

    const CSubtitleEntry& image = *r.entries[0];
    // In kind 2 the frame number stands as hundredths behind the seconds: 00:00:10:12 is second
    // 10, frame 12, and is given as 10.12. It is not a time in seconds, and a caller must split it
    // before using the rate.
    ExpectTimes(image, 10.12, 12.0);
    EXPECT_TRUE(image.IsImage());
    CString path;
    ASSERT_EQ(m_manager.GetFilePath(image.GetImageToken(), path, CAssetManager::PATH_FILE), 0);
    EXPECT_EQ(path, CString::FromUtf8(Path("pic1.bmp")));

    const CSubtitleEntry& text = *r.entries[1];
    // A dash in the end column is passed on as -1, meaning that no end is given.
    ExpectTimes(text, 20.0, -1.0);
    EXPECT_FALSE(text.IsImage());
    EXPECT_EQ(text.GetText(), CString(u"Hello"));
    // Both entries are checked alike because the settings above the column header apply to the
    // image and to the text.
    for (const CSubtitleEntry* entry : {&image, &text}) {
        EXPECT_EQ(entry->GetForced(), 1);
        RECT rect{};
        EXPECT_TRUE(entry->GetRect(rect));
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 2);
        EXPECT_EQ(rect.right, 719);
        EXPECT_EQ(rect.bottom, 575);
        // contrast (15 14 0 7) lists slots 2, 1, 3, 0.
        EXPECT_EQ(entry->GetContrast(2), 15);
        EXPECT_EQ(entry->GetContrast(1), 14);
        EXPECT_EQ(entry->GetContrast(3), 0);
        EXPECT_EQ(entry->GetContrast(0), 7);
        // "bg 1 2 3" goes to slot 0 with the first number in the lowest byte.
        EXPECT_EQ(entry->GetRGB(0), 0x030201);
        EXPECT_EQ(entry->GetColorIndex(0), -1); // no "color" line
    }
}

TEST_F(CSubtitleReaderTest, ImageScriptColourNumbering)
{
    struct Row {
        const char* name;
        const char* file;
        const char* color;
        int slots[4]; // indexes of slots 0 to 3; -1 not given
    };
    // The numbers fill slots 2, 1, 3, 0 in that order. In an sst file they count from 1, so (16 15
    // 1 2) gives slot 2 index 15, slot 1 index 14, slot 3 index 0 and slot 0 index 1. In a son
    // file they are taken as they are. A bad number ends the line: after 4 and 5, the 16 leaves
    // slots 3 and 0 at index 0, whereas a bad first number leaves all four at -1.
    const Row rows[] = {
        {"sst counts from 1", "a.sst", "color (16 15 1 2)", {1, 14, 15, 0}},
        {"sst refuses 0 from the first number on", "b.sst", "color (0 1 2 3)", {-1, -1, -1, -1}},
        {"son counts from 0", "c.son", "color (0 1 2 3)", {3, 1, 0, 2}},
        {"son stops at the first bad number", "d.son", "color (4 5 16 6)", {0, 5, 4, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ReadResult r = Read(row.file, Script(std::string(row.color) + "\n"));
        ASSERT_NE(r.reader, nullptr);
        ASSERT_EQ(r.entries.size(), 1u);
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(r.entries[0]->GetColorIndex(slot), row.slots[slot]) << "slot " << slot;
    }
}

TEST_F(CSubtitleReaderTest, ImageScriptRatesAndRefusals)
{
    SettingGuard guard(CGlobal::SETTING_ISPAL);
    CGlobal::Instance().SetSettingInt(CGlobal::SETTING_ISPAL, 1);
    // Without a tv_type line the PAL setting decides. The next two readings set script and setting
    // against each other, and the script wins, whatever the case of its letters.
    EXPECT_EQ(Read("pal.sst", Script("")).rate, 25.0);
    EXPECT_DOUBLE_EQ(Read("ntsc.son", Script("TV_Type ntsc\n")).rate, kNtscFrameRate);
    CGlobal::Instance().SetSettingInt(CGlobal::SETTING_ISPAL, 0);
    EXPECT_EQ(Read("pal2.sst", Script("tv_type PAL\n")).rate, 25.0);

    // Refused are a script without a format line, one with a format other than 2, one without the
    // column header, and one with a stray line before that header.
    EXPECT_EQ(Read("none.sst", "tv_type PAL\nSP_NUMBER START END FILE_NAME\n1 00:00:01:00 - a\n").reader, nullptr);
    EXPECT_EQ(Read("one.sst", "st_format 1\nSP_NUMBER START END FILE_NAME\n1 00:00:01:00 - a\n").reader, nullptr);
    EXPECT_EQ(Read("nohead.sst", "st_format 2\n").reader, nullptr);
    EXPECT_EQ(Read("other.sst", "st_format 2\n----\nSP_NUMBER START END FILE_NAME\n").reader, nullptr);
}

TEST_F(CSubtitleReaderTest, ImageScriptDirectory)
{
    const std::string absolute = Folder() + "/elsewhere";
    struct Row {
        const char* name;
        std::string directory;
        std::string expected; // below the test folder unless absolute
    };
    // The expected path serves twice: the picture is created there, and the entry's token must
    // lead back to it. An empty expectation of the folder, "." and no key at all come to the same
    // place.
    const Row rows[] = {
        {"no key: the script's folder", "", Path("scripts/p.bmp")},
        {"dot: the script's folder", "directory .\n", Path("scripts/p.bmp")},
        {"relative appends", "directory images\n", Path("scripts/images/p.bmp")},
        {"backslashes read as slashes", "directory images\\deep\n", Path("scripts/images/deep/p.bmp")},
        {"absolute replaces", "directory " + absolute + "\n", absolute + "/p.bmp"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::create_directories(std::filesystem::path(row.expected).parent_path());
        // The temporary stream is closed at the end of this statement, so the picture is complete
        // on disk before the script is read.
        std::ofstream(row.expected, std::ios::binary) << TinyBmp();
        const ReadResult r = Read("scripts/s.sst", Script(row.directory, "1 00:00:01:00 00:00:02:00 p.bmp\n"));
        ASSERT_NE(r.reader, nullptr);
        ASSERT_EQ(r.entries.size(), 1u);
        ASSERT_TRUE(r.entries[0]->IsImage());
        CString path;
        // GetFilePath returns 0 on success; the path is not worth comparing otherwise.
        ASSERT_EQ(m_manager.GetFilePath(r.entries[0]->GetImageToken(), path, CAssetManager::PATH_FILE), 0);
        EXPECT_EQ(path, CString::FromUtf8(row.expected));
    }
}

// ---- Every format: a damaged line costs only itself -----------------------------------

TEST_F(CSubtitleReaderTest, GarbledLinesAreSkipped)
{
    struct Row {
        const char* name;
        const char* file;
        std::string text;
        std::vector<double> starts;
    };
    // Each file has damage between two good entries and again at its end, where reading must stop
    // without a further entry. In the SubRip text, the time with an x costs the whole entry 2, and
    // "12 angry men" begins with digits but is no number line, so the 3 below it still opens the
    // next entry.
    const Row rows[] = {
        {"SubRip", "g.srt",
         "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n%%garbled%%\n\n2\n00:00:0x,000 --> 00:00:04,000\nBad time\n\n"
         "12 angry men\n3\n00:00:05,000 --> 00:00:06,000\nThree\n\n@@@",
         {1.0, 5.0}},
        {"frame-numbered", "g.sub", "{10}{20}One\ngarbled line\n{30}{40}Two\n{50}{", {10.0, 30.0}},
        {"SubViewer", "gv.sub",
         "[INFORMATION]\n00:00:01.00,00:00:02.00\nOne\n\ngarbage\n00:00:03.00,00:00:04.00\nTwo\n\n~~~",
         {1.0, 3.0}},
        {"image script", "g.son", Script("", "1 00:00:01:00 - One\n~~~~\n2 00:00:03:00 - Two\n:::"), {1.0, 3.0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ReadResult r = Read(row.file, row.text);
        ASSERT_NE(r.reader, nullptr);
        // Whole numbers are exact as doubles, so the lists can be compared directly. The
        // frame-numbered row gives frames 10 and 30, the others seconds.
        EXPECT_EQ(Starts(r), row.starts);
    }
}

} // namespace
