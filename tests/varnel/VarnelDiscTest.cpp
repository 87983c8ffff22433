/*
 * Builds small discs in memory, has them prepared and written, and checks the status codes and the
 * bytes of the resulting IFO files. The fixture writes synthetic streams to a temporary folder,
 * wraps each in a title set with one title, and reads the output back as strings. Full runs call
 * Prepare before Write. Tests that go straight to WriteVmgIfo or the search table set the sector
 * totals by hand instead, because otherwise Prepare is the step that finds them. Expected values
 * are spelled out as offsets and sums, so a layout change shows up as one failing field.
 */
#include "varnel/VarnelCell.h"
#include "varnel/VarnelCommand.h"
#include "varnel/VarnelDisc.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelProgress.h"
#include "varnel/VarnelSectorBuffer.h"
#include "varnel/VarnelTitleSet.h"
#include "varnel/VarnelVob.h"

#include "tests/fixtures/DvdStreamFixture.h"
#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;
using namespace dvdfixture;

namespace {

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, not an error, so the callers' size or
    // signature checks are what reveal it.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::uint32_t At(const std::string& file, size_t offset, int n)
{
    // The offset counts bytes from the start of the file. Nothing compares offset + n with the
    // file's size, so the caller has to stay inside it.
    return Be(reinterpret_cast<const std::uint8_t*>(file.data()) + offset, n);
}

class DiscTest : public ::testing::Test {
protected:
    std::string Write(const Stream& s)
    {
        // The counter gives each source its own name (s0.vob, s1.vob), so a test with several
        // sources does not overwrite an earlier one. A failed write is recorded as a test failure,
        // but the path is still returned.
        const std::string path = m_dir / ("s" + std::to_string(m_count++) + ".vob");
        EXPECT_TRUE(WriteStream(path, s));
        return path;
    }
    // Only forms the path. Tests that call WriteVmgIfo directly create the folder themselves
    // first; those that call Write do not.
    std::string Folder() const { return m_dir / "VIDEO_TS"; }
    std::string File(const std::string& name) const { return ReadFile(Folder() + "/" + name); }

    // A title set whose one title plays every cell of one source.
    VarnelPgc* AddTitle(VarnelDisc& disc, const Stream& s, VarnelVob** vob = nullptr,
                        const std::vector<double>& cells = {})
    {
        // Each call adds a title set of its own, so calling this twice gives two sets. The extra
        // cell marks go in before the PGC takes over the VOB's cells; added later, they would not
        // be in the list handed to AddCells. The VOB already has a cell at its start, so n times
        // give n + 1 cells.
        VarnelTitleSet* ts = disc.AddTitleSet();
        VarnelVob* v = ts->AddVob(Write(s));
        for (double t : cells)
            v->AddCell(VarnelCell::FLAG_PROGRAM | VarnelCell::FLAG_CHAPTER, t);
        VarnelPgc* pgc = ts->AddTitle()->AddPgc(2);
        pgc->AddCells(v->GetCells(), true);
        if (vob)
            *vob = v;
        return pgc;
    }

    TempDir m_dir;
    int m_count = 0;
};

Stream Small()
{
    // Three VOBUs starting at 0, 0.5 and 1.0 seconds, with one audio track. Tests below rely on
    // these boundaries when they place cell marks.
    Stream s;
    s.vobuSeconds = {0.5, 0.5, 0.5};
    s.audio = {Audio{}};
    return s;
}

} // namespace

TEST_F(DiscTest, LimitsAndEmptyParts)
{
    // Each row gets a fresh disc, builds its own contents and returns the status of the one call
    // under test.
    struct Row {
        const char* name;
        std::function<int(VarnelDisc&)> run;
        int status;
    };
    const Row rows[] = {
        {"empty disc", [](VarnelDisc& d) { return d.Prepare(nullptr); }, VARNEL_DVD_EMPTY},
        {"60 and 40 titles",
         [](VarnelDisc& d) {
             // Neither set reaches 100 titles alone, but 60 + 40 does, so this row fails only if
             // titles are added up over the whole disc. The 99-title row below marks the last
             // accepted value.
             for (int n : {60, 40}) {
                 VarnelTitleSet* ts = d.AddTitleSet();
                 for (int i = 0; i < n; ++i)
                     ts->AddTitle();
             }
             return d.Validate();
         },
         VARNEL_TITLE_TOO_MANY},
        {"100 titles in one set",
         [](VarnelDisc& d) {
             VarnelTitleSet* ts = d.AddTitleSet();
             for (int i = 0; i < 100; ++i)
                 ts->AddTitle();
             return d.Validate();
         },
         VARNEL_TITLE_TOO_MANY},
        {"99 titles", [](VarnelDisc& d) {
             VarnelTitleSet* ts = d.AddTitleSet();
             for (int i = 0; i < 99; ++i)
                 ts->AddTitle();
             return d.Validate();
         },
         VARNEL_OK},
        {"title set with titles and no VOB",
         [](VarnelDisc& d) {
             d.AddTitleSet()->AddTitle();
             return d.Prepare(nullptr);
         },
         VARNEL_VTS_EMPTY},
        {"no title set written", [this](VarnelDisc& d) { return d.WriteVmgIfo(Folder(), true); },
         VARNEL_DVD_EMPTY},
        {"100 title sets",
         [this](VarnelDisc& d) {
             // The sizes are set so that the number of sets, and not an unknown size, is what gets
             // refused.
             for (int i = 0; i < 100; ++i)
                 d.AddTitleSet()->SetTotalSectors(10);
             return d.WriteVmgIfo(Folder(), true);
         },
         VARNEL_VTS_TOO_MANY},
        {"title set of unknown size",
         [this](VarnelDisc& d) {
             // Same call as above but without SetTotalSectors, and no Prepare has run to supply
             // the size.
             d.AddTitleSet()->AddTitle();
             return d.WriteVmgIfo(Folder(), true);
         },
         VARNEL_VTS_UNKNOWN_SIZE},
        {"title without PGC",
         [this](VarnelDisc& d) {
             VarnelTitleSet* ts = d.AddTitleSet();
             ts->AddVob(Write(Small()));
             ts->AddTitle();
             return d.Prepare(nullptr);
         },
         VARNEL_TITLE_EMPTY},
        {"second title VOB of another frame size",
         [this](VarnelDisc& d) {
             // The title's PGC plays only the first VOB's cells. The second VOB merely belongs to
             // the same set, and that is enough for its 352x288 picture to be refused.
             VarnelVob* first = nullptr;
             AddTitle(d, Small(), &first);
             Stream other = Small();
             other.video.width = 352;
             other.video.height = 288;
             d.GetFirstTitleSet()->AddVob(Write(other));
             (void)first;
             return d.Prepare(nullptr);
         },
         VARNEL_TITLE_VOB_INCONSIST},
    };
    // WriteVmgIfo is called here without Write, so the folder has to exist before the rows run.
    fs::create_directory(Folder());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VarnelDisc disc;
        EXPECT_EQ(row.run(disc), row.status);
    }
}

TEST_F(DiscTest, OneTitleSetWithoutMenusLaysOutTheManagerAndTheTitleSet)
{
    VarnelDisc disc;
    AddTitle(disc, Small());
    disc.SetProviderId("");
    ASSERT_EQ(disc.Prepare(nullptr), VARNEL_OK);
    ASSERT_EQ(disc.Write(Folder(), nullptr), VARNEL_OK);

    const std::string vmg = File("VIDEO_TS.IFO");
    ASSERT_EQ(vmg.size(), 3u * 2048);
    EXPECT_EQ(vmg.substr(0, 12), "DVDVIDEO-VMG");
    struct Field {
        size_t offset;
        int size;
        std::uint32_t value;
    };
    // Sector fields hold zero-based last sectors or start sectors: 5 ends the 6-sector manager, 2
    // ends its 3-sector IFO, and the title search table and title set attributes start at sectors
    // 1 and 2. A start of 0 means the part is absent, here everything belonging to menus. The
    // first-play PGC begins at byte 0x400, and its 244 + 8 bytes end at byte 1275, which is the
    // value at 0x80.
    for (const Field& f : {Field{0x0C, 4, 5}, Field{0x1C, 4, 2}, Field{0x3E, 2, 1}, Field{0xC0, 4, 0},
                           Field{0xC4, 4, 1}, Field{0xC8, 4, 0}, Field{0xD0, 4, 2}, Field{0xD8, 4, 0},
                           Field{0xDC, 4, 0}, Field{0x84, 4, 0x400}, Field{0x80, 4, 0x400 + 244 + 8 - 1}}) {
        SCOPED_TRACE(f.offset);
        EXPECT_EQ(At(vmg, f.offset, f.size), f.value);
    }
    // The field is 32 bytes wide: seven letters and 25 zero bytes.
    EXPECT_EQ(vmg.substr(0x40, 32), std::string("MIROLAN") + std::string(25, '\0'));
    // The only title starts at sector 6: the manager is 2 x 3 sectors long.
    EXPECT_EQ(At(vmg, 2048 + 8 + 8, 4), 6u);
    // No menus anywhere: the default first-play command jumps to title 1.
    EXPECT_EQ(ToHex(reinterpret_cast<const std::uint8_t*>(vmg.data()) + 0x4F4, 8), "30 02 00 00 00 01 00 00");

    const std::string vts = File("VTS_01_0.IFO");
    EXPECT_EQ(vts.substr(0, 12), "DVDVIDEO-VTS");
    // These hold the start sectors of the menu VOBs, menu PGCs, menu cell addresses and menu VOBU
    // map, all absent in a set without menus. The 256 bytes from 0x100 on describe the menu
    // streams and stay zero for the same reason.
    for (size_t offset : {0xC0, 0xD0, 0xD8, 0xDC})
        EXPECT_EQ(At(vts, offset, 4), 0u) << offset;
    EXPECT_EQ(vts.substr(0x100, 0x100), std::string(0x100, '\0'));
    // The field holds the last sector, so adding one gives the length. The title VOBs follow at
    // once, which makes the same number their start sector.
    const std::uint32_t ifoSectors = At(vts, 0x1C, 4) + 1;
    EXPECT_EQ(vts.size(), ifoSectors * 2048);
    EXPECT_EQ(At(vts, 0xC4, 4), ifoSectors);
    EXPECT_EQ(disc.GetFirstTitleSet()->GetTotalSectors(), At(vts, 0x0C, 4) + 1);
    for (const char* name : {"VIDEO_TS", "VTS_01_0"})
        EXPECT_EQ(File(std::string(name) + ".IFO"), File(std::string(name) + ".BUP")) << name;
}

TEST_F(DiscTest, DefaultFirstPlayFollowsTheMenusThatExist)
{
    // The strings are whole 8-byte DVD commands in hex, as they stand in the PGC.
    struct Row {
        const char* name;
        bool vmgMenu;
        bool vtsMenu;
        const char* command;
    };
    // The last row has both kinds of menu and shows that the manager's menu wins over the title
    // set's. The final digit of 83 and 42 repeats the number given to AddPgc below: 3 for the
    // title set menu, 2 for the manager's.
    for (const Row& row : {Row{"no menus", false, false, "30 02 00 00 00 01 00 00"},
                           Row{"title set menu", false, true, "30 06 00 01 01 83 00 00"},
                           Row{"manager menu", true, true, "30 06 00 00 00 42 00 00"}}) {
        SCOPED_TRACE(row.name);
        VarnelDisc disc;
        VarnelTitleSet* ts = disc.AddTitleSet();
        if (row.vtsMenu)
            ts->GetMenuDomain().GetLangUnit("en")->AddPgc(3);
        if (row.vmgMenu)
            disc.GetLangUnit("en")->AddPgc(2);
        // Room for the largest command table: 244 bytes come before the first command, then up to
        // 128 commands of 8 bytes.
        std::uint8_t pgc[244 + 8 * 128];
        int length = 0;
        ASSERT_EQ(disc.WriteFirstPlayPgc(pgc, &length), VARNEL_OK);
        // 236 bytes of PGC header, 8 of command table header and 8 for the single command. The
        // table therefore starts at 0xEC, counts one pre-command and ends at its own byte 8 + 8 -
        // 1 = 15.
        EXPECT_EQ(length, 252);
        // Last byte of the playing time: zero frames, with both frame-rate bits set.
        EXPECT_EQ(pgc[7], 0xC0);
        EXPECT_EQ(Be(pgc + 0xE4, 2), 0xECu);
        EXPECT_EQ(Be(pgc + 0xEC, 2), 1u);
        EXPECT_EQ(Be(pgc + 0xF2, 2), 15u);
        EXPECT_EQ(ToHex(pgc + 0xF4, 8), row.command);
    }
}

TEST_F(DiscTest, FirstPlayCommandLimit)
{
    fs::create_directory(Folder());
    VarnelDisc disc;
    disc.AddTitleSet()->SetTotalSectors(100);
    // One more than the 128 commands that the next test shows to be accepted.
    for (int i = 0; i < 129; ++i)
        disc.GetFirstPlayPgc()->AddPreCommand()->EncodeJumpTitle(1);
    EXPECT_EQ(disc.WriteVmgIfo(Folder(), true), VARNEL_CMD_TOO_MANY);
    EXPECT_TRUE(fs::exists(Folder() + "/VIDEO_TS.IFO"));
    // The IFO is already open when the command count is refused, so an empty file stays behind.
    // The backup is not started.
    EXPECT_EQ(fs::file_size(Folder() + "/VIDEO_TS.IFO"), 0u);
    EXPECT_FALSE(fs::exists(Folder() + "/VIDEO_TS.BUP"));
}

TEST_F(DiscTest, LongFirstPlayPgcMovesTheTitleSearchTableInsteadOfOverwritingIt)
{
    // 98 commands and more no longer fit sector 0 behind the 1024 bytes of VMGI_MAT.
    fs::create_directory(Folder());
    // At 97 commands the PGC ends at 1024 + 244 + 776 = 2044, inside the 2048-byte sector; one
    // more takes it to 2052.
    VarnelDisc disc;
    disc.AddTitleSet()->AddTitle();
    disc.GetFirstTitleSet()->SetTotalSectors(100);
    // Titles 1 and 2 alternate, so the last command (i = 127) names title 2 and cannot be mistaken
    // for the one before it.
    for (int i = 0; i < 128; ++i)
        disc.GetFirstPlayPgc()->AddPreCommand()->EncodeJumpTitle(1 + i % 2);
    ASSERT_EQ(disc.WriteVmgIfo(Folder(), true), VARNEL_OK);
    const std::string vmg = File("VIDEO_TS.IFO");
    EXPECT_EQ(At(vmg, 0x80, 4), 0x400u + 244 + 8 * 128 - 1);
    EXPECT_EQ(At(vmg, 0xC4, 4), 2u); // TT_SRPT behind the two sectors of VMGI_MAT
    EXPECT_EQ(ToHex(reinterpret_cast<const std::uint8_t*>(vmg.data()) + 0x4F4 + 8 * 127, 8),
              "30 02 00 00 00 02 00 00"); // the last command is whole
    EXPECT_EQ(At(vmg, 2 * 2048, 2), 1u);  // one title
    // End byte of the table, counted from its own start: 8 bytes of header plus one entry of 12,
    // less one.
    EXPECT_EQ(At(vmg, 2 * 2048 + 4, 4), 19u);
}

TEST_F(DiscTest, TitleSearchTablePlacesEachTitleSetAfterThoseBefore)
{
    VarnelDisc disc;
    // The first set's 1000 sectors push the second one from 10 to 1010. Titles of the same set
    // share its start sector, and the second size plays no part in the result.
    for (std::uint32_t size : {1000u, 500u}) {
        VarnelTitleSet* ts = disc.AddTitleSet();
        ts->AddTitle();
        ts->AddTitle();
        ts->SetTotalSectors(size);
    }
    VarnelSectorBuffer buffer;
    ASSERT_EQ(VarnelDisc::WriteTitleSearchTable(disc.GetFirstTitleSet(), 10, &buffer), VARNEL_OK);
    const std::uint8_t* t = buffer.GetData();
    EXPECT_EQ(Be(t, 2), 4u);
    EXPECT_EQ(Be(t + 4, 4), 8u + 48 - 1);
    struct Entry {
        std::uint32_t titleSet, ttn, sector;
    };
    const Entry expected[] = {{1, 1, 10}, {1, 2, 10}, {2, 1, 1010}, {2, 2, 1010}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const std::uint8_t* e = t + 8 + 12 * k;
        // One angle per title. Bytes 6 and 7 then hold the title set number and the title's number
        // within that set, which starts again at 1 for the second set.
        EXPECT_EQ(e[1], 1);
        EXPECT_EQ(e[6], expected[k].titleSet);
        EXPECT_EQ(e[7], expected[k].ttn);
        EXPECT_EQ(Be(e + 8, 4), expected[k].sector);
    }
}

TEST_F(DiscTest, EveryCellChapterFlagAndUnusedCells)
{
    // A hundred VOBUs of 0.1 seconds let each mark at 0.1 * i fall on a VOBU of its own, so no
    // cell is dropped and the counts in the rows hold.
    Stream many;
    many.vobuSeconds.assign(100, 0.1);
    struct Row {
        const char* name;
        int cells;
        int pgcs;
        bool flag;
    };
    for (const Row& row : {Row{"99 cells", 99, 1, true}, Row{"100 cells", 100, 1, false},
                           Row{"two PGCs", 3, 2, false}}) {
        SCOPED_TRACE(row.name);
        VarnelDisc disc;
        VarnelVob* vob = nullptr;
        std::vector<double> cells;
        // Starts at 1 because the VOB's first cell is already there: 98 marks make 99 cells.
        for (int i = 1; i < row.cells; ++i)
            cells.push_back(0.1 * i);
        VarnelPgc* pgc = AddTitle(disc, many, &vob, cells);
        // Set to the opposite of the expected answer, so the check passes only if Prepare works
        // the flag out itself.
        pgc->GetOwner()->SetEveryCellChapter(!row.flag);
        if (row.pgcs == 2)
            pgc->GetOwner()->AddPgc(2)->AddCells(vob->GetCells(), false);
        ASSERT_EQ(disc.Prepare(nullptr), VARNEL_OK);
        EXPECT_EQ(pgc->GetOwner()->IsEveryCellChapter(), row.flag);
    }

    // Two chapter marks inside one VOBU: the second gets no VOBU and leaves the PGC.
    VarnelDisc disc;
    VarnelVob* vob = nullptr;
    VarnelPgc* pgc = AddTitle(disc, Small(), &vob, {0.5, 0.6, 1.0});
    // The list runs 0, 0.5, 0.6, 1.0, so two steps from the head reach 0.6, which lies in the VOBU
    // from 0.5 to 1.0 that the 0.5 mark already claims.
    auto* crowded = static_cast<VarnelCell*>(vob->GetCells()->GetNext()->GetNext());
    ASSERT_DOUBLE_EQ(crowded->GetStartTime(), 0.6);
    ASSERT_EQ(disc.Prepare(nullptr), VARNEL_OK);
    EXPECT_FALSE(crowded->IsUsed()); // still readable: kept until the disc goes
    EXPECT_EQ(pgc->GetPrograms()->Count(), 3);
    EXPECT_EQ(vob->GetCells()->Count(), 3);
    ASSERT_EQ(disc.Write(Folder(), nullptr), VARNEL_OK);
    const std::string vts = File("VTS_01_0.IFO");
    // The header gives the cell address table's start in sectors from the beginning of the IFO.
    const std::uint32_t cadt = At(vts, 0xE0, 4) * 2048;
    EXPECT_EQ(At(vts, cadt + 4, 4), 8u + 3 * 12 - 1);
    // Entries are 12 bytes with the cell id after a 2-byte VOB id. The third entry reading 3 shows
    // that ids close up after the drop and leave no gap.
    EXPECT_EQ(At(vts, cadt + 8 + 2 * 12 + 2, 1), 3u); // cell ids 1, 2, 3
}

TEST_F(DiscTest, PrepareTwiceGivesTheSameDisc)
{
    // Kept outside the loop because both runs write to the same folder, and the second replaces
    // the first one's files.
    std::string first;
    for (int runs : {1, 2}) {
        SCOPED_TRACE(runs);
        VarnelDisc disc;
        VarnelVob* vob = nullptr;
        AddTitle(disc, Small(), &vob, {1.0});
        for (int i = 0; i < runs; ++i)
            ASSERT_EQ(disc.Prepare(nullptr), VARNEL_OK);
        // A second Prepare that appended to the earlier result would show 6 VOBUs here.
        EXPECT_EQ(vob->GetVobus()->Count(), 3);
        ASSERT_EQ(disc.Write(Folder(), nullptr), VARNEL_OK);
        if (runs == 1)
            first = File("VTS_01_0.IFO");
        else
            EXPECT_EQ(File("VTS_01_0.IFO"), first);
    }
}

TEST_F(DiscTest, ProviderIdAndLanguageCodes)
{
    VarnelDisc disc;
    disc.SetProviderId(std::string(40, 'x').c_str());
    EXPECT_EQ(disc.GetProviderId(), std::string(32, 'x'));
    // 31 + 2 bytes exceed the 32 allowed. Cutting at byte 32 would leave half a UTF-8 character,
    // so the whole character goes.
    disc.SetProviderId((std::string(31, 'x') + "\xC3\xA9").c_str()); // the 32nd character needs 2 bytes
    EXPECT_EQ(disc.GetProviderId(), std::string(31, 'x'));
    disc.SetProviderId(nullptr);
    EXPECT_EQ(disc.GetProviderId(), "");

    VarnelTitleSet* ts = disc.AddTitleSet();
    // Index -1 addresses all audio streams at once, and codes are stored in lower case.
    ts->SetAudioLanguage("DE", -1);
    for (int i = 0; i < VarnelTitleSet::AUDIO_LANGUAGES; ++i)
        EXPECT_STREQ(ts->GetAudioLanguage(i), "de");
    ts->SetSubpictureLanguage("Fr", 31);
    EXPECT_STREQ(ts->GetSubpictureLanguage(31), "fr");
    // Setting stream 31 leaves the others alone; an unset language reads as two spaces.
    EXPECT_STREQ(ts->GetSubpictureLanguage(0), "  ");
}

TEST_F(DiscTest, WideSourceShownAsFourThreeIsRefusedWithoutBackup)
{
    Stream wide = Small();
    wide.video.aspect = 3;
    VarnelDisc disc;
    AddTitle(disc, wide);
    disc.GetFirstTitleSet()->SetDisplayMode(1);
    // Prepare accepts the combination. The clash only comes up in Write, before this title set's
    // backup exists.
    ASSERT_EQ(disc.Prepare(nullptr), VARNEL_OK);
    EXPECT_EQ(disc.Write(Folder(), nullptr), VARNEL_DVD_ASPRATIO_INCONSIST);
    EXPECT_FALSE(fs::exists(Folder() + "/VTS_01_0.BUP"));
}

namespace {

// Records every position; answers false from call `stopAt` on (never when negative).
class RecordingProgress final : public VarnelProgress {
public:
    explicit RecordingProgress(int stopAt = -1) : m_stopAt(stopAt) {}
    bool SetPos(int pos) override
    {
        // Negative positions are neither recorded nor counted towards stopAt, but they still get
        // an answer.
        if (pos >= 0) {
            m_positions.push_back(pos);
            m_pos = pos;
        }
        // The position is stored first, so stopAt = 1 refuses the very first one (1 < 1 is false),
        // and every later call is refused too.
        return m_stopAt < 0 || static_cast<int>(m_positions.size()) < m_stopAt;
    }
    double GetPos() override { return m_pos; }
    void Message(const std::string&) override {}
    std::vector<int> m_positions;

private:
    int m_stopAt;
    double m_pos = 0;
};

} // namespace

TEST_F(DiscTest, ProgressCoversTheWholeRangeAndStops)
{
    // Two title sets and a manager menu give three sources, so the progress range has to be shared
    // out among several of them.
    auto build = [this](VarnelDisc& disc) {
        AddTitle(disc, Small());
        AddTitle(disc, Small());
        VarnelVob* menu = disc.AddMenuVob(Write(Small()));
        disc.GetLangUnit("en")->AddPgc(2)->AddCells(menu->GetCells(), true);
    };
    // Phase 0 watches Prepare. Phase 1 prepares silently and watches Write, so each call has to
    // cover the range by itself.
    for (int phase : {0, 1}) {
        SCOPED_TRACE(phase ? "write" : "prepare");
        VarnelDisc disc;
        build(disc);
        RecordingProgress progress;
        ASSERT_EQ(disc.Prepare(phase ? nullptr : &progress), VARNEL_OK);
        if (phase) {
            ASSERT_EQ(disc.Write(Folder(), &progress), VARNEL_OK);
        }
        ASSERT_FALSE(progress.m_positions.empty());
        // Repeated values are allowed, steps backwards are not.
        for (size_t i = 1; i < progress.m_positions.size(); ++i)
            EXPECT_LE(progress.m_positions[i - 1], progress.m_positions[i]);
        EXPECT_GE(progress.m_positions.back(), 99); // thirds of the range round down
        if (phase) {
            EXPECT_EQ(progress.m_positions.back(), 100); // a finished write says so
        }

        // A new disc, since the first has already been through the phase that is now to be
        // interrupted.
        VarnelDisc stopped;
        build(stopped);
        RecordingProgress stop(1);
        if (phase) {
            ASSERT_EQ(stopped.Prepare(nullptr), VARNEL_OK);
            EXPECT_EQ(stopped.Write(Folder(), &stop), VARNEL_USER_INTERRUPT);
        } else {
            EXPECT_EQ(stopped.Prepare(&stop), VARNEL_USER_INTERRUPT);
        }
    }
}
