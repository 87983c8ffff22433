/*
 * Checks what changes in a stream when a scanned source is copied into a DVD VOB set, by reading
 * the written file back and looking at fixed byte positions in its navigation packs. A source must
 * be scanned first, because the copy relies on its sectors and cells, and the output must be
 * closed before it is read. The tests cover ids and sector numbers, search pointers cut at cell
 * ends, elapsed times and the button highlights of menus. The last test has ffmpeg decode an
 * encoded stream before and after the copy.
 */
#include "varnel/VarnelButton.h"
#include "varnel/VarnelCell.h"
#include "varnel/VarnelCommand.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelMenuDomain.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelProgress.h"
#include "varnel/VarnelVob.h"
#include "varnel/VarnelVobFile.h"

#include "tests/fixtures/DvdStreamFixture.h"
#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace dvdfixture;

namespace {

class VobWriterTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_dir / name; }

    // Writes the source, scans it and copies it into a fresh title VOB set.
    std::vector<Pack> Copy(VarnelVob& vob, const std::vector<double>& cells, std::uint32_t startSector = 0,
                           VarnelButton* buttons = nullptr, const std::uint8_t* colours = nullptr, int* status = nullptr)
    {
        // The marks have to be in place before Scan, which shares out the units among the cells.
        for (double t : cells)
            vob.AddCell(3, t);
        EXPECT_EQ(vob.Scan(startSector, nullptr), VARNEL_OK);
        VarnelVobFile out;
        EXPECT_EQ(out.Open(Path("out"), false, 1), VARNEL_OK);
        const int rc = vob.WriteVob(out, nullptr, buttons, colours);
        // A caller that expects the copy to fail passes status and judges the code itself; for the
        // others a failure is reported here.
        if (status)
            *status = rc;
        else
            EXPECT_EQ(rc, VARNEL_OK);
        // Closed before reading, so that everything written is in the file.
        out.Close();
        return ReadPacks(Path("out/VTS_01_1.VOB"));
    }

    static std::vector<Pack> ReadPacks(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<Pack> packs;
        // An incomplete pack at the end is dropped, and a file that can't be opened gives an empty
        // list, which the callers notice by its size.
        for (size_t at = 0; at + PACK <= all.size(); at += PACK)
            packs.emplace_back(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + PACK));
        return packs;
    }

    std::string Source(const Stream& s, Layout* layout = nullptr)
    {
        const std::string path = Path("src" + std::to_string(m_count++) + ".vob");
        EXPECT_TRUE(WriteStream(path, s, layout));
        return path;
    }

    TempDir m_dir;
    int m_count = 0;
};

// Positions of the complete navigation packs, one for each unit, so nav[n] leads to the nth unit
// of the file, counted from 0.
std::vector<size_t> NavIndexes(const std::vector<Pack>& packs)
{
    std::vector<size_t> nav;
    for (size_t i = 0; i < packs.size(); ++i) {
        bool complete = false;
        if (VarnelIsNavPack(packs[i].data(), &complete) && complete)
            nav.push_back(i);
    }
    return nav;
}

} // namespace

TEST_F(VobWriterTest, OneCellKeepsItsSearchPointersAndGetsItsIds)
{
    Stream s;
    s.vobuSeconds = {0.5, 0.5, 0.5, 0.5};
    const std::vector<Pack> original = MakeStream(s);
    VarnelVob vob(Source(s));
    const std::vector<Pack> copy = Copy(vob, {});
    ASSERT_EQ(copy.size(), original.size());
    for (size_t i : NavIndexes(copy)) {
        EXPECT_EQ(Be(&copy[i][1055], 2), 1u);
        EXPECT_EQ(copy[i][1058], 1);
        // Only the ids changed: the multiplexer wrote the same ones here.
        EXPECT_EQ(copy[i], original[i]) << i;
    }
    // Covers the ordinary packs as well: with one cell and start sector 0 the copy must equal its
    // source byte for byte.
    for (size_t i = 0; i < copy.size(); ++i)
        EXPECT_EQ(copy[i], original[i]) << i;
}

TEST_F(VobWriterTest, SecondSourceGetsTheNextVobIdAndItsSectors)
{
    Stream s;
    s.vobuSeconds = {0.5, 0.5};
    VarnelVob first(Source(s)), second(Source(s));
    ASSERT_EQ(first.Scan(0, nullptr), VARNEL_OK);
    // 5000 has nothing to do with the length of the first source, which shows that the numbers
    // come from the scan and not from the place in the output file.
    ASSERT_EQ(second.Scan(5000, nullptr), VARNEL_OK);
    VarnelVobFile out;
    ASSERT_EQ(out.Open(Path("set"), false, 2), VARNEL_OK);
    ASSERT_EQ(first.WriteVob(out, nullptr, nullptr, nullptr), VARNEL_OK);
    ASSERT_EQ(second.WriteVob(out, nullptr, nullptr, nullptr), VARNEL_OK);
    out.Close();
    const std::vector<Pack> packs = ReadPacks(Path("set/VTS_02_1.VOB"));
    const std::vector<size_t> nav = NavIndexes(packs);
    ASSERT_EQ(nav.size(), 4u);
    EXPECT_EQ(Be(&packs[nav[1]][1055], 2), 1u);
    const Pack& third = packs[nav[2]];
    EXPECT_EQ(Be(&third[1055], 2), 2u);
    EXPECT_EQ(Be(&third[45], 4), 5000u);   // PCI NV_PCK_LBN
    EXPECT_EQ(Be(&third[1035], 4), 5000u); // DSI NV_PCK_LBN
    // Both sources hold the same stream and the first was scanned from 0, so its second unit's
    // number is also the distance to add to 5000.
    EXPECT_EQ(Be(&packs[nav[3]][45], 4), 5000u + Be(&packs[nav[1]][45], 4));
}

TEST_F(VobWriterTest, SearchPointersStopAtCellEnds)
{
    Stream s;
    s.vobuSeconds = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    Layout layout;
    const std::vector<Pack> original = MakeStream(s);
    VarnelVob vob(Source(s, &layout));
    // Cells: [0, 1.5) of three VOBUs, then [1.5, 3.0).
    const std::vector<Pack> copy = Copy(vob, {1.5});
    const std::vector<size_t> nav = NavIndexes(copy);
    ASSERT_EQ(nav.size(), 6u);
    const Pack& firstOfCell = copy[nav[0]];
    for (int i = 0; i < 19; ++i) {
        // The 19 forward entries run from the longest step to the shortest, four bytes each from
        // offset 1269. 0x3FFFFFFF marks a step with no target in the cell.
        const std::uint32_t entry = Be(&firstOfCell[1269 + 4 * i], 4);
        if (i < 16) // 120 s down to 2 s reach past the 1.5 s left in the cell
            EXPECT_EQ(entry, 0x3FFFFFFFu) << i;
        else
            EXPECT_EQ(entry, Be(&original[nav[0]][1269 + 4 * i], 4)) << i;
    }
    // The second unit is in the same cell, so the pointer to it must survive.
    EXPECT_NE(Be(&firstOfCell[1345], 4), 0x3FFFFFFFu);
    const Pack& lastOfCell = copy[nav[2]];
    // The pointers to the next and previous video use a marker of their own, with the top bit set
    // as well: 0xBFFFFFFF instead of 0x3FFFFFFF.
    EXPECT_EQ(Be(&lastOfCell[1265], 4), 0xBFFFFFFFu); // NEXT_VIDEO
    EXPECT_EQ(Be(&lastOfCell[1345], 4), 0x3FFFFFFFu); // NEXTVOBU
    EXPECT_EQ(lastOfCell[1058], 1);
    const Pack& startOfSecond = copy[nav[3]];
    EXPECT_EQ(startOfSecond[1058], 2);
    EXPECT_EQ(Be(&startOfSecond[1349], 4), 0x3FFFFFFFu); // PREVVOBU
    EXPECT_EQ(Be(&startOfSecond[1429], 4), 0xBFFFFFFFu); // PREV_VIDEO
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(Be(&startOfSecond[1353 + 4 * i], 4), 0x3FFFFFFFu) << i;
    // One VOBU into the second cell the 0.5 s step back stays.
    const Pack& next = copy[nav[4]];
    // The backward entries run from the shortest step to the longest. This unit starts at 2.0 s
    // and its cell at 1.5 s, so 0.5 s back is the cell's first unit, while 1 s back would be in
    // the cell before.
    EXPECT_EQ(Be(&next[1353], 4), Be(&original[nav[4]][1353], 4));
    EXPECT_EQ(Be(&next[1357], 4), 0x3FFFFFFFu);
}

TEST_F(VobWriterTest, ElapsedTimesCountFromTheCellStart)
{
    Stream s;
    s.vobuSeconds = {60.0, 0.5, 0.5};
    VarnelVob vob(Source(s));
    const std::vector<Pack> copy = Copy(vob, {60.0});
    const std::vector<size_t> nav = NavIndexes(copy);
    ASSERT_EQ(nav.size(), 3u);
    // The time is hours, minutes, seconds and frames in BCD, and the top two bits of the frame
    // byte give the rate: 01 for 25 frames per second. Zero is therefore 0x40 and not 0.
    EXPECT_EQ(Be(&copy[nav[0]][69], 4), 0x00000040u); // first cell: as multiplexed
    EXPECT_EQ(Be(&copy[nav[1]][69], 4), 0x00000040u); // 00:01:00:00 becomes 00:00:00:00
    // The time is in both halves of the navigation pack, at 69 and at 1059, and both have to be
    // counted anew from the cell start.
    EXPECT_EQ(Be(&copy[nav[1]][1059], 4), 0x00000040u);
    // 0.5 s is 12.5 frames, rounded up to 13: BCD 0x13 with the rate bits 0x40 gives 0x53.
    EXPECT_EQ(Be(&copy[nav[2]][69], 4), 0x00000053u); // 0.5 s: frame 13
}

TEST_F(VobWriterTest, MenuHighlightInformation)
{
    struct Row {
        const char* name;
        int groups;
        int buttons;
        int status;
    };
    // The table has 36 button records, and each group needs a full set of its own. Two groups
    // leave 36 / 2 = 18 buttons and three leave 12, so 19 and 13 are one too many.
    for (const Row& row : {Row{"18 buttons in 2 groups", 2, 18, VARNEL_OK}, Row{"19 in 2 groups", 2, 19, VARNEL_BTN_TOO_MANY},
                           Row{"36 in 1 group", 1, 36, VARNEL_OK}, Row{"13 in 3 groups", 3, 13, VARNEL_BTN_TOO_MANY}}) {
        SCOPED_TRACE(row.name);
        VarnelMenuDomain menus(false);
        VarnelPgc* pgc = menus.GetLangUnit("en")->AddPgc(3);
        for (int i = 0; i < row.buttons; ++i) {
            VarnelButton* b = pgc->AddButton(nullptr);
            b->SetRect(10 * i, 20, 8, 8, 0);
            b->SetRect(10 * i, 40, 8, 8, 1);
            b->GetCommand()->EncodeLinkPgcn(1);
        }
        VarnelButton* first = pgc->GetButtons();
        // The group settings of the whole menu are kept on its first button.
        first->SetGroupCount(row.groups);
        first->SetGroupType(0, 1);
        first->SetGroupType(1, 2);
        // The second button is the selected one, which byte 161 must show as 2, counted from 1.
        static_cast<VarnelButton*>(first->GetNext())->SetSelected(true);
        Stream s;
        s.vobuSeconds = {0.5, 0.5};
        VarnelVob vob(Source(s));
        int status = 0;
        const std::vector<Pack> copy = Copy(vob, {}, 0, first, nullptr, &status);
        EXPECT_EQ(status, row.status);
        if (status)
            continue;
        const std::vector<size_t> nav = NavIndexes(copy);
        const Pack& p = copy[nav[0]];
        EXPECT_EQ(Be(&p[141], 2), 1u);
        // 1 announces new highlight data, 2 in the following unit says that it goes on unchanged.
        EXPECT_EQ(Be(&copy[nav[1]][141], 2), 2u);
        EXPECT_EQ(Be(&p[143], 4), s.firstPtm);
        // All ones stands for no end: the highlight and the choice of buttons last until something
        // replaces them.
        EXPECT_EQ(Be(&p[147], 4), 0xFFFFFFFFu);
        EXPECT_EQ(Be(&p[151], 4), 0xFFFFFFFFu);
        // The number of groups is in the upper half of the byte and the type of the first group in
        // the lower: two groups of which the first has type 1 give 0x21.
        EXPECT_EQ(p[155], row.groups * 16 + 1);
        // Type 2 of the second group, in the upper half. With one group the type set above must
        // not be written.
        EXPECT_EQ(p[156], row.groups == 2 ? 0x20 : 0);
        EXPECT_EQ(p[158], row.buttons);
        EXPECT_EQ(p[159], row.buttons);
        EXPECT_EQ(p[161], 2);
        EXPECT_EQ(p[162], 0);
        for (int i = 163; i < 187; ++i)
            EXPECT_EQ(p[i], 0) << i; // no colour block
        std::uint8_t rec[18];
        first->WriteRecord(rec, 0);
        EXPECT_EQ(ToHex(&p[187], 18), ToHex(rec, 18));
        if (row.groups == 2) {
            first->WriteRecord(rec, 1);
            // The second group starts at record 36 / 2 = 18, however many buttons there are.
            EXPECT_EQ(ToHex(&p[187 + 18 * 18], 18), ToHex(rec, 18)); // byte 511
        }
    }
}

TEST(VarnelButtonColoursTest, BlockToHighlightColours)
{
    // Three colour sets of 16 bytes: eight for select, then eight for action, each with four
    // colours followed by four contrasts.
    std::uint8_t block[48] = {};
    // Colour set 1, select: colours for pixels 0, 2, 3, 1 and their contrasts.
    const std::uint8_t select[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::copy(select, select + 8, block);
    block[16 + 8] = 0x1F; // set 2, action, colour of pixel 0 (high nibble ignored)
    std::uint8_t out[24];
    VarnelButtonColoursToHli(block, out);
    // The output goes from pixel 3 down to pixel 0, two to a byte. The colours 1, 2, 3, 4 belong
    // to pixels 0, 2, 3, 1, so the order becomes 3, 2, 4, 1, or 32 41. The contrasts 5 to 8 turn
    // into 76 85 in the same way.
    EXPECT_EQ(ToHex(out, 8), "32 41 76 85 00 00 00 00");
    // A set takes eight bytes in the output, so the action half of set 2 begins at 8 + 4 = 12.
    EXPECT_EQ(ToHex(out + 12, 4), "00 0F 00 00");
}

TEST_F(VobWriterTest, MenuVobsGoIntoOneFileWithTheirPgcsButtons)
{
    struct Progress : VarnelProgress {
        int last = 0;
        bool SetPos(int pos) override
        {
            // Negative values aren't positions and must not replace the last percentage, which has
            // to be 100 at the end.
            if (pos >= 0)
                last = pos;
            return true;
        }
        double GetPos() override { return last; }
        void Message(const std::string&) override {}
    };
    struct Row {
        const char* name;
        int titleSet;
        const char* file;
    };
    for (const Row& row : {Row{"video manager", 0, "VIDEO_TS.VOB"}, Row{"title set 3", 3, "VTS_03_0.VOB"}}) {
        SCOPED_TRACE(row.name);
        Stream s;
        s.vobuSeconds = {0.5, 0.5};
        VarnelMenuDomain menus(row.titleSet == 0);
        VarnelVob* plain = menus.AddMenuVob(Source(s));
        VarnelVob* withButtons = menus.AddMenuVob(Source(s));
        VarnelPgc* pgc = menus.GetLangUnit(nullptr)->AddPgc(row.titleSet ? 3 : 2);
        // Playing the cells of this VOB is what ties the PGC, and with it the buttons and colours,
        // to the second source. The first source stays without a PGC.
        pgc->AddCells(withButtons->GetCells(), false);
        pgc->AddButton("a")->SetRect(10, 10, 50, 20, 0);
        pgc->AddButton("b")->SetRect(10, 40, 50, 20, 0);
        pgc->GetButtonColours()[0] = 5;
        ASSERT_EQ(plain->Scan(0, nullptr), VARNEL_OK);
        // Both sources end up in one file, so the second has to be scanned with the sector right
        // after the first as its start.
        ASSERT_EQ(withButtons->Scan(plain->GetSectorCount(), nullptr), VARNEL_OK);
        Progress progress;
        const std::string folder = Path(std::string("menus") + std::to_string(row.titleSet));
        ASSERT_EQ(menus.WriteMenuVobs(folder, row.titleSet, &progress), VARNEL_OK);
        EXPECT_EQ(progress.last, 100);
        const std::vector<Pack> packs = ReadPacks(folder + "/" + row.file);
        ASSERT_EQ(packs.size(), plain->GetSectorCount() + withButtons->GetSectorCount());
        const std::vector<size_t> nav = NavIndexes(packs);
        ASSERT_EQ(nav.size(), 4u);
        EXPECT_EQ(Be(&packs[nav[0]][1055], 2), 1u);
        EXPECT_EQ(Be(&packs[nav[0]][141], 2), 0u); // no PGC plays it: no highlight
        EXPECT_EQ(Be(&packs[nav[2]][1055], 2), 2u);
        EXPECT_EQ(Be(&packs[nav[2]][45], 4), plain->GetSectorCount());
        EXPECT_EQ(Be(&packs[nav[2]][141], 2), 1u);
        EXPECT_EQ(packs[nav[2]][158], 2);
        // Checked in the second unit of the source: the colours are written there too, although
        // its highlight is marked as unchanged.
        EXPECT_EQ(packs[nav[3]][163 + 1], 0x05); // colour of pixel 0 in the low nibble
    }
}

namespace {

// What `ffmpeg -v error` says while decoding the whole file; empty when all is well.
std::string DecodeErrors(const std::string& path)
{
    const std::string command = "ffmpeg -nostdin -v error -i '" + path + "' -f null - 2>&1";
    std::string text;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            text.append(buf, n);
        // Empty text means success to the callers, so a failing exit code without any message has
        // to be given one.
        if (pclose(p) != 0 && text.empty())
            text = "ffmpeg failed";
    }
    return text;
}

} // namespace

TEST_F(VobWriterTest, EncodedStreamDecodesBeforeAndAfterTheCopy)
{
    Stream s;
    if (!MakeEncodedStream(m_dir.path(), 2.0, s))
        GTEST_SKIP() << "the ffmpeg command-line tool is not available";
    const std::string source = Source(s);
    // Checked before copying, so that an error found in the output can only come from the copy.
    EXPECT_EQ(DecodeErrors(source), "");
    VarnelVob vob(source);
    // 0.96 s is 24 frames, the start of the third group of pictures.
    const std::vector<Pack> copy = Copy(vob, {0.96});
    EXPECT_TRUE(vob.IsMpeg2());
    EXPECT_EQ(vob.GetWidth(), 720);
    EXPECT_EQ(vob.GetHeight(), 576);
    EXPECT_EQ(vob.GetFrameRateCode(), 3);
    EXPECT_EQ(vob.GetAspect(), 2);
    ASSERT_EQ(vob.GetAudioCount(nullptr), 1);
    EXPECT_EQ(vob.GetAudioStream(0).id, 0x80);
    EXPECT_EQ(vob.GetAudioStream(0).channels, 2);
    EXPECT_EQ(vob.GetCells()->GetNext()->Index(), 1);
    // A frame lasts 3600 ticks, so 12 frames are 43200 and 2 are 7200. The 24 frames of the first
    // cell and these 26 add up to the 50 of a two-second stream.
    EXPECT_EQ(static_cast<VarnelCell*>(vob.GetCells()->GetNext())->m_duration, 2u * 43200 + 7200); // GOPs of 12, 12 and 2 frames
    EXPECT_EQ(DecodeErrors(Path("out/VTS_01_1.VOB")), "");
}
