// A whole disc from generated streams, read back by independent tools: the disc-format
// reader (our checker program over it), a disc lister, the disc decompiler and a decoder.
#include "varnel/VarnelButton.h"
#include "varnel/VarnelCell.h"
#include "varnel/VarnelCommand.h"
#include "varnel/VarnelDisc.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelTitleSet.h"
#include "varnel/VarnelVob.h"

#include "tests/fixtures/DvdStreamFixture.h"
#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace dvdfixture;

namespace {

// Reads the file as binary. A file that cannot be opened gives an empty string, so callers that
// compare two files must also check that one is not empty.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One title set with one title of three chapters (AC-3 audio, English), and a video
// manager menu whose two buttons jump to the title and back to the menu itself, reached
// from the first-play PGC.
class DiscEndToEnd : public ::testing::Test {
protected:
    // Builds and writes the disc once for all tests of the suite, since encoding is costly. The
    // disc object is local and gone before the first test, so the tests see its files and the
    // result codes kept in the statics.
    static void SetUpTestSuite()
    {
        s_dir = new TempDir();
        Stream title;
        // Without an encoded stream the remaining statics keep their starting values, and SetUp
        // turns that into a skip.
        s_encoded = MakeEncodedStream(s_dir->path(), 3.0, title);
        if (!s_encoded)
            return;
        WriteStream(*s_dir / "title.vob", title);
        Stream menu;
        menu.vobuSeconds = {0.5};
        WriteStream(*s_dir / "menu.vob", menu);

        VarnelDisc disc;
        VarnelTitleSet* ts = disc.AddTitleSet();
        VarnelVob* vob = ts->AddVob(*s_dir / "title.vob");
        // The VOB starts with one cell, so cuts at 1.0 and 2.0 seconds of the 3-second stream give
        // the three chapters that the reader and the lister look for.
        vob->AddCell(VarnelCell::FLAG_PROGRAM | VarnelCell::FLAG_CHAPTER, 1.0);
        vob->AddCell(VarnelCell::FLAG_PROGRAM | VarnelCell::FLAG_CHAPTER, 2.0);
        VarnelLangUnit* t = ts->AddTitle();
        VarnelPgc* pgc = t->AddPgc(2);
        pgc->AddCells(vob->GetCells(), true);
        // Given in capitals on purpose of the test data; the lister test looks for "en".
        ts->SetAudioLanguage("EN", 0);

        VarnelVob* menuVob = disc.AddMenuVob(*s_dir / "menu.vob");
        VarnelPgc* menuPgc = disc.GetLangUnit("en")->AddPgc(2);
        menuPgc->AddCells(menuVob->GetCells(), true);
        VarnelButton* play = menuPgc->AddButton("play");
        play->SetRect(100, 100, 200, 50, 0);
        // This menu has no button of that name. As the button record test shows, an unknown
        // neighbour is written as 00 and does not fail the record.
        play->SetNeighbour(VarnelButton::DOWN, "chapter3");
        play->SetSelected(true);
        VarnelButton* again = menuPgc->AddButton("again");
        again->SetRect(100, 200, 200, 50, 0);
        again->SetNeighbour(VarnelButton::UP, "play");
        // The three commands are a jump to the title, a link from the menu to itself and the jump
        // from first play into the menu. The && chain stops at the first refusal, so s_built is
        // true only when all three were accepted.
        s_built = play->GetCommand()->SetJumpTitle(t) && again->GetCommand()->SetLinkPgc(menuPgc) &&
                  disc.GetFirstPlayPgc()->AddPreCommand()->SetJumpMenu(VarnelCommand::MENU_VMG_PGC, nullptr,
                                                                       nullptr, nullptr, menuPgc);

        std::filesystem::create_directory(*s_dir / "dvd");
        s_prepare = disc.Prepare(nullptr);
        // A failed Prepare is passed on as the write result, and Write is not tried.
        s_write = s_prepare ? s_prepare : disc.Write(*s_dir / "dvd/VIDEO_TS", nullptr);
        // Setters accept targets that may fail to get a number later, so unresolved commands are
        // counted after writing, separately from s_built.
        s_unresolved = disc.GetUnresolvedCount();
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        // The skip has to come before the assertions: without encoded streams nothing was built,
        // and they would report failures instead of a missing tool.
        if (!s_encoded)
            GTEST_SKIP() << "ffmpeg is missing: no encoded streams";
        ASSERT_TRUE(s_built);
        ASSERT_EQ(s_prepare, VARNEL_OK);
        ASSERT_EQ(s_write, VARNEL_OK);
        ASSERT_EQ(s_unresolved, 0);
    }
    static std::string VideoTs() { return *s_dir / "dvd/VIDEO_TS"; }

    static TempDir* s_dir;
    static bool s_encoded;
    static bool s_built;
    static int s_prepare;
    static int s_write;
    static int s_unresolved;
};

TempDir* DiscEndToEnd::s_dir = nullptr;
bool DiscEndToEnd::s_encoded = false;
bool DiscEndToEnd::s_built = false;
// The starting values of the results mean failure, so a setup that ends early cannot pass for a
// written disc.
int DiscEndToEnd::s_prepare = -1;
int DiscEndToEnd::s_write = -1;
int DiscEndToEnd::s_unresolved = -1;

TEST_F(DiscEndToEnd, EveryIfoEqualsItsBackup)
{
    for (const char* name : {"VIDEO_TS", "VTS_01_0"}) {
        SCOPED_TRACE(name);
        const std::string ifo = ReadFile(VideoTs() + "/" + name + ".IFO");
        // Two missing files would also compare equal, so the content is checked first. Both files
        // must fill whole 2048-byte DVD sectors.
        EXPECT_FALSE(ifo.empty());
        EXPECT_EQ(ifo.size() % 2048, 0u);
        EXPECT_EQ(ifo, ReadFile(VideoTs() + "/" + name + ".BUP"));
    }
}

TEST_F(DiscEndToEnd, IndependentReaderReadsEveryTableWithoutWarning)
{
#ifdef TQ_IFO_CHECKER
    int status = -1;
    // The / binds tighter than +, so the disc path is joined first and then appended to the
    // command line.
    const std::string out = RunTool(std::string(TQ_IFO_CHECKER) + " " + *s_dir / "dvd", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("title 1: title set 1, chapters 3"), std::string::npos) << out;
#else
    GTEST_SKIP() << "libdvdread is missing: no checker program";
#endif
}

// Made-up streams are enough for the tables: two titles sharing a title set (their
// chapters must lead to their own PGCs) with a root menu, a second title set, and a
// first-play PGC too long for sector 0.
TEST(DiscTables, IndependentReaderReadsTwoTitleSetsAndALongFirstPlay)
{
#ifdef TQ_IFO_CHECKER
    TempDir dir;
    VarnelDisc disc;
    VarnelTitleSet* ts = disc.AddTitleSet();
    VarnelTitleSet* second = disc.AddTitleSet();
    // Titles 1 and 2 go to the first set and title 3 to the second. Each stream lasts 1.5 seconds
    // and is cut at 1.0, which gives the two chapters expected per title.
    for (int t = 0; t < 3; ++t) {
        Stream s;
        s.vobuSeconds = {0.5, 0.5, 0.5};
        s.audio = {Audio{}};
        const std::string path = dir / ("t" + std::to_string(t) + ".vob");
        ASSERT_TRUE(WriteStream(path, s));
        VarnelTitleSet* owner = t < 2 ? ts : second;
        VarnelVob* vob = owner->AddVob(path);
        vob->AddCell(VarnelCell::FLAG_PROGRAM | VarnelCell::FLAG_CHAPTER, 1.0);
        owner->AddTitle()->AddPgc(2)->AddCells(vob->GetCells(), true);
    }
    // Menus with more streams than the menu attributes can describe.
    Stream menu;
    menu.vobuSeconds = {0.5};
    menu.audio = {Audio{}, Audio{Audio::AC3, 1, {}}};
    menu.subpictures = {0, 1, 2};
    ASSERT_TRUE(WriteStream(dir / "menu.vob", menu));
    VarnelVob* menuVob = ts->GetMenuDomain().AddMenuVob(dir / "menu.vob");
    ts->GetMenuDomain().GetLangUnit("en")->AddPgc(3)->AddCells(menuVob->GetCells(), true);
    ts->GetMenuDomain().SetAudioLanguage("en", -1);
    ts->GetMenuDomain().SetSubpictureLanguage("en", -1);
    VarnelVob* vmgMenu = disc.AddMenuVob(dir / "menu.vob");
    disc.GetLangUnit("en")->AddPgc(2)->AddCells(vmgMenu->GetCells(), true);
    disc.SetAudioLanguage("en", -1);
    disc.SetSubpictureLanguage("en", -1);
    // At eight bytes per command, 128 commands take 1024 bytes on their own. They alternate
    // between titles 1 and 2.
    for (int i = 0; i < 128; ++i)
        disc.GetFirstPlayPgc()->AddPreCommand()->EncodeJumpTitle(1 + i % 2);
    std::filesystem::create_directory(dir / "dvd");
    ASSERT_EQ(disc.Prepare(nullptr), VARNEL_OK);
    ASSERT_EQ(disc.Write(dir / "dvd/VIDEO_TS", nullptr), VARNEL_OK);
    int status = -1;
    const std::string out = RunTool(std::string(TQ_IFO_CHECKER) + " " + dir / "dvd", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("title 2: title set 1, chapters 2"), std::string::npos) << out;
    EXPECT_NE(out.find("title 3: title set 2, chapters 2"), std::string::npos) << out;

    // The checker itself notices a damaged table: a reserved field of the chapter table.
    for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP"}) {
        // Opening for input and output keeps the existing content; output alone would empty the
        // file. The stream closes at the end of each pass, so the change is on disk before the
        // checker runs.
        std::fstream f(dir / "dvd/VIDEO_TS/" + name, std::ios::in | std::ios::out | std::ios::binary);
        // Offset 2050 is the third byte of the second sector, just after the table's two-byte
        // count.
        f.seekp(2048 + 2);
        f.put('\x7F');
    }
    const std::string damaged = RunTool(std::string(TQ_IFO_CHECKER) + " " + dir / "dvd", &status);
    // Proves that the zero status above means something: a checker that accepted everything would
    // fail here.
    EXPECT_NE(status, 0) << damaged;
#else
    GTEST_SKIP() << "libdvdread is missing: no checker program";
#endif
}

TEST_F(DiscEndToEnd, ListerShowsOneTitleOfThreeChaptersWithEnglishAudio)
{
    if (!HasTool("lsdvd"))
        GTEST_SKIP() << "lsdvd is missing";
    const std::string out = RunTool("lsdvd -x " + *s_dir / "dvd");
    EXPECT_NE(out.find("Title: 01"), std::string::npos) << out;
    // The absence of a second title matters as much as the first one being there: the menu must
    // not be listed as a title.
    EXPECT_EQ(out.find("Title: 02"), std::string::npos) << out;
    EXPECT_NE(out.find("Chapters: 03"), std::string::npos) << out;
    EXPECT_NE(out.find("Language: en"), std::string::npos) << out;
    EXPECT_NE(out.find("Format: ac3"), std::string::npos) << out;
}

TEST_F(DiscEndToEnd, DecompilerFindsTheJumpsWeBuilt)
{
    if (!HasTool("dvdunauthor"))
        GTEST_SKIP() << "dvdunauthor is missing";
    TempDir work;
    int status = -1;
    // dvdunauthor leaves dvdauthor.xml in the current directory, so it runs inside its own
    // temporary folder, and && keeps it from running elsewhere if the cd fails.
    const std::string out =
        RunTool("cd " + work.path() + " && VIDEO_FORMAT=PAL dvdunauthor " + VideoTs(), &status);
    const std::string xml = ReadFile(work / "dvdauthor.xml");
    EXPECT_EQ(status, 0) << out;
    // First play, then the two buttons in order.
    const size_t fpc = xml.find("<fpc>");
    ASSERT_NE(fpc, std::string::npos) << xml;
    const size_t menuJump = xml.find("jump vmgm menu 1;", fpc);
    // A jump that is not found gives npos, the largest size_t, so this comparison fails for a
    // missing jump as well as for one after the closing tag.
    EXPECT_LT(menuJump, xml.find("</fpc>")) << xml;
    const size_t first = xml.find("<button name=\"1\">");
    const size_t second = xml.find("<button name=\"2\">");
    ASSERT_NE(second, std::string::npos) << xml;
    // The first such jump in the whole file must be the one after button 1, so a jump placed
    // earlier, for example in first play, cannot stand in for it.
    EXPECT_EQ(xml.find("jump title 1;", first), xml.find("jump title 1;")) << xml;
    // Lying before the second button ties the jump to the first one.
    EXPECT_LT(xml.find("jump title 1;", first), second) << xml;
    EXPECT_NE(xml.find("jump pgc 1;", second), std::string::npos) << xml;
}

TEST_F(DiscEndToEnd, DecoderReadsTheTitleVobWithoutError)
{
    if (!HasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is missing";
    // The log level lets only errors through and the null output discards the decoded frames, so
    // empty output means the VOB was decoded without complaint.
    const std::string out = RunTool("ffmpeg -nostdin -v error -i " + VideoTs() + "/VTS_01_1.VOB -f null -");
    EXPECT_EQ(out, "");
}

} // namespace
