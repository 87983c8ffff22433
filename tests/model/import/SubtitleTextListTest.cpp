#include "model/import/SubtitleTextList.h"
#include "tests/model/import/ImportTestSupport.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetTextList.h"
#include "core/text/DvdErr.h"
#include "model/import/CSubtitleReader.h"
#include "platform/mfc/CException.h"

namespace {

// The text-list assets read through the model's readers (the test program
// registers them at start, as the application does).
class SubtitleTextListTest : public ImportTest {
protected:
    CTextList* ListOf(const CString& path)
    {
        CAssetToken token;
        EXPECT_EQ(m_manager.MakeToken(path, token), 0);
        CAsset* asset = m_manager.GetAsset(token);
        return asset ? dynamic_cast<CTextList*>(asset->GetInterface(ASSET_CAP_TEXT_LIST)) : nullptr;
    }

    CAssetManager m_manager;
};

TEST_F(SubtitleTextListTest, SubRipNamedTxtLoadsThroughTheSecondPass)
{
    CTextList* list = ListOf(Write("film.txt", "1\n00:00:01,000 --> 00:00:02,500\nHi\n\n"
                                               "2\n00:00:03,000 --> 00:00:04,000\nThere\n"));
    ASSERT_NE(list, nullptr);
    int status = -1;
    ASSERT_EQ(list->GetCount(&status), 2);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list->GetKind(), CSubtitleReader::TIME_SECONDS);
    EXPECT_EQ(list->GetDescription(), CString(u"SubRip subtitles"));
    EXPECT_EQ(list->GetFrameRate(), 0.0);
    CSubtitleEntry* entry = GetSubtitleEntry(*list, 1, &status);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetText(), CString(u"There"));
    EXPECT_EQ(GetSubtitleEntry(*list, -1), nullptr);
    EXPECT_EQ(GetSubtitleEntry(*list, 2), nullptr);
    EXPECT_EQ(list->GetEntry(2), nullptr);
    DWORD colors[kTextListColors] = {};
    EXPECT_EQ(list->GetColors(colors), 0u);
}

// Subtitles whose times give them no length (an end before their start, or
// at it), or in an image script count a frame number the script's rate does
// not reach, are left out, and the list keeps the lines they stand on (an
// empty first line and CR LF line ends counted), for one line for each reason
// that names them all; a frame-numbered file's rate line is no subtitle. So
// are an image script's subtitles whose picture files are missing, and the
// subtitles of the text formats that hold no word once their markup or
// control codes are out.
TEST_F(SubtitleTextListTest, SubtitlesLeftOutForTheirTimesAreNamedByTheirLines)
{
    struct Row {
        const char* name;
        const char* file;
        std::string text;
        int count;
        std::vector<int> lines;
        std::string said;
    };
    const Row rows[] = {
        {"SubRip", "cues.srt",
         "\n1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:05,000 --> 00:00:04,000\nBackwards\n\n"
         "3\r\n00:00:06,000 --> 00:00:06,000\r\nNo time\r\n\r\n4\n00:00:07,000 --> 00:00:08,000\nFour\n",
         2, {7, 11}, ": subtitles that end before they start or last no time are left out (2, on lines 7, 11)."},
        {"frame-numbered", "cues.sub", "{1}{1}25\n{10}{20}One\n{30}{30}None\n{50}{40}Back\n{60}{70}Two\n", 2, {3, 4},
         ": subtitles that end before they start or last no time are left out (2, on lines 3, 4)."},
        {"all with a length", "whole.srt", "1\n00:00:01,000 --> 00:00:02,000\nOne\n", 1, {}, ""},
        // A PAL script's frame numbers run 0 to 24: 02:36 written for 2.36 s
        // would read as 3.44 s, after its end.
        {"image script of PAL", "cues.sst",
         "st_format 2\ntv_type PAL\nSP_NUMBER START END FILE_NAME\n1 00:00:01:00 00:00:02:24 One\n"
         "2 00:00:02:36 00:00:03:10 Moved\n3 00:00:04:00 00:00:04:00 None\n4 00:00:05:10 00:00:05:25 Late\n"
         "5 00:00:06:00 - Open\n",
         2, {5, 6, 7},
         ": subtitles that end before they start or last no time are left out (1, on lines 6).\r\ncues: subtitles "
         "whose times count 25 frames or more in a second, beyond the frame rate, are left out (2, on lines 5, 7)."},
        {"image script of NTSC", "cues.son",
         "st_format 2\ntv_type NTSC\nSP_NUMBER START END FILE_NAME\n1 00:00:01:29 00:00:02:10 One\n"
         "2 00:00:03:30 00:00:04:00 Two\n",
         1, {5},
         ": subtitles whose times count 30 frames or more in a second, beyond the frame rate, are left out (1, on "
         "lines 5)."},
        // A picture that is not there, or that cannot be read as one, would
        // show nothing where the script puts a subtitle.
        {"image script naming a missing or unreadable picture", "pictures.sst",
         "st_format 2\ntv_type PAL\nSP_NUMBER START END FILE_NAME\n1 00:00:01:00 00:00:02:00 there.bmp\n"
         "2 00:00:03:00 00:00:04:00 gone.bmp\n3 00:00:05:00 00:00:06:00 Words\n"
         "4 00:00:07:00 00:00:08:00 broken.bmp\n5 00:00:09:00 00:00:10:00 notes.png\n",
         2, {5, 7, 8},
         ": subtitles whose picture files cannot be found are left out (1, on lines 5).\r\ncues: subtitles whose "
         "picture files cannot be read as pictures are left out (2, on lines 7, 8)."},
        // Markup alone would draw a subtitle without a word; so would an
        // entry without a text line. Named by their time lines.
        {"SubRip of markup alone", "markup.srt",
         "1\n00:00:01,000 --> 00:00:02,000\n<i>\n\n2\n00:00:03,000 --> 00:00:04,000\nWords\n\n"
         "3\n00:00:05,000 --> 00:00:06,000\n</i>\n\n4\n00:00:07,000 --> 00:00:08,000\n"
         "<b></b><i></i><u></u>{\\an1}\n\n5\n00:00:09,000 --> 00:00:10,000\n\n"
         "6\n00:00:11,000 --> 00:00:12,000\n<i>More</i>\n",
         2, {2, 10, 14, 18},
         ": subtitles that hold no text, only markup, spaces or nothing at all, are left out (4, on lines 2, 10, 14, 18)."},
        {"frame-numbered of control codes alone", "codes.sub",
         "{1}{1}25\n{10}{20}{y:i}\n{30}{40}Words\n{50}{60}{c:$0000FF}{Y:b}|{y:u}\n{70}{80}\n{90}{99}|\n",
         1, {2, 4, 5, 6},
         ": subtitles that hold no text, only markup, spaces or nothing at all, are left out (4, on lines 2, 4, 5, 6)."},
        {"SubViewer of line breaks alone", "viewer.sub",
         "[INFORMATION]\n[END INFORMATION]\n00:00:01.00,00:00:02.00\n[br]\n\n00:00:03.00,00:00:04.00\nWords\n",
         1, {3}, ": subtitles that hold no text, only markup, spaces or nothing at all, are left out (1, on lines 3)."},
        // Spaces that are no blanks (no-break, zero-width, ideographic, the
        // narrow no-break space, the word joiner, the byte-order mark) draw
        // nothing either; a no-break space between words stays.
        {"SubRip of other spaces alone", "spaces.srt",
         "1\n00:00:01,000 --> 00:00:02,000\n\u00A0\n\n2\n00:00:03,000 --> 00:00:04,000\n\u200B\n\n"
         "3\n00:00:05,000 --> 00:00:06,000\n\u3000\n\n4\n00:00:07,000 --> 00:00:08,000\nA\u00A0B\n\n"
         "5\n00:00:09,000 --> 00:00:10,000\n<i>\u202F\u2060</i>\n\uFEFF\n\n"
         "6\n00:00:11,000 --> 00:00:12,000\n\u3000\u3000\u00A0\n",
         1, {2, 6, 10, 18, 23},
         ": subtitles that hold no text, only markup, spaces or nothing at all, are left out (5, on lines 2, 6, 10, "
         "18, 23)."},
        {"frame-numbered of other spaces alone", "spaces.sub", "{1}{1}25\n{10}{20}\u3000|\u200B\n{30}{40}Words\n", 1,
         {2}, ": subtitles that hold no text, only markup, spaces or nothing at all, are left out (1, on lines 2)."},
        // An image script's text column of such spaces alone, and an entry
        // line with no file column at all, name nothing to show either.
        {"image script of other spaces alone", "spaces.sst",
         "st_format 2\ntv_type PAL\nSP_NUMBER START END FILE_NAME\n1 00:00:01:00 00:00:02:00 \u00A0\n"
         "2 00:00:03:00 00:00:04:00 \u200B\n3 00:00:05:00 00:00:06:00 \u3000\u00A0\n"
         "4 00:00:07:00 00:00:08:00 A\u00A0B\n5 00:00:09:00 00:00:10:00   \n6 00:00:11:00 - \uFEFF\t\n"
         "7 00:00:13:00 00:00:14:00 Words\n",
         2, {4, 5, 6, 8, 9},
         ": subtitles that hold no text, only markup, spaces or nothing at all, are left out (5, on lines 4, 5, 6, "
         "8, 9)."},
        {"SubViewer of other spaces alone", "viewerspaces.sub",
         "[INFORMATION]\n[END INFORMATION]\n00:00:01.00,00:00:02.00\n\u00A0[br]\u200B\n\n00:00:03.00,00:00:04.00\nWords\n",
         1, {3}, ": subtitles that hold no text, only markup, spaces or nothing at all, are left out (1, on lines 3)."},
    };
    Write("there.bmp", TinyBmp());
    // A picture's name on a file of another kind, and a picture cut short.
    Write("notes.png", "not a picture\n");
    Write("broken.bmp", TinyBmp().substr(0, 20));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CString path = Write(row.file, row.text);
        CTextList* list = ListOf(path);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetCount(), row.count);
        EXPECT_EQ(list->GetSkippedLines(), row.lines);
        CAssetToken token;
        ASSERT_EQ(CAssetManager::Instance().MakeToken(path, token), 0);
        const CString said = SkippedSubtitlesLine(token, u"cues");
        EXPECT_EQ(said.ToUtf8(), row.said.empty() ? "" : "cues" + row.said);
    }
}

TEST_F(SubtitleTextListTest, RateOverrideOutlivesThePurge)
{
    CTextList* list = ListOf(Write("frames.sub", "{10}{20}a\n"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetKind(), CSubtitleReader::TIME_FRAMES);
    EXPECT_EQ(list->GetFrameRate(), 0.0);
    list->SetFrameRate(25.0);
    EXPECT_EQ(list->GetFrameRate(), 25.0);
    m_manager.Purge(false, false);
    EXPECT_EQ(list->GetFrameRate(), 25.0);
    EXPECT_EQ(list->GetCount(), 1);
}

TEST_F(SubtitleTextListTest, ColoursOfAListDefiningOnlyColourZero)
{
    CTextList* list = ListOf(Write("viewer.sub", "[COLF]&HFF0000\n00:00:01.00,00:00:02.00\nx\n"));
    ASSERT_NE(list, nullptr);
    DWORD colors[kTextListColors];
    for (DWORD& color : colors)
        color = 0x42;
    EXPECT_EQ(list->GetColors(colors), 1u);
    EXPECT_EQ(colors[0], 0xFF0000u);
    for (int i = 1; i < kTextListColors; ++i)
        EXPECT_EQ(colors[i], 0x42u) << i;
}

TEST_F(SubtitleTextListTest, FileNoReaderAcceptsIsOfTheWrongType)
{
    EXPECT_EQ(ListOf(Write("notes.srt", "just some words\n")), nullptr);
    EXPECT_EQ(m_manager.GetLastError(), FILE_WRONG_TYPE);
}

// A reader that accepts files beginning "BOOM" and then fails to read them,
// as a file whose disk gives out would.
class CFailingReader : public CSubtitleReader {
public:
    CString GetExtension() const override { return u"boom"; }
    CString GetDescription() const override { return u"failing"; }
    int GetTimeKind() const override { return 0; }
    DWORD GetPalette(DWORD*) const override { return 0; }
    double GetFrameRate() const override { return 0.0; }
    bool Open(LPCTSTR path) override
    {
        open = CString(path).Find(u"boom") >= 0;
        return open;
    }
    std::unique_ptr<CSubtitleEntry> ReadNext() override
    {
        if (++reads > 1)
            throw CFileException(CFileException::genericException, -1);
        return std::make_unique<CSubtitleEntry>();
    }
    void Close() override { open = false; }

    bool open = false;
    int reads = 0;
};

TEST_F(SubtitleTextListTest, FailureWhileReadingClosesTheReaderAndAnswers200)
{
    static CFailingReader failing;
    GetSubtitleReaderList().Add(&failing);
    CTextListContent content;
    EXPECT_EQ(ReadSubtitleTextList(m_manager, CString::FromUtf8(Path("boom.txt")), content), READ_FILE_ERR);
    EXPECT_FALSE(failing.open);
    EXPECT_TRUE(content.entries.empty());
}

} // namespace
