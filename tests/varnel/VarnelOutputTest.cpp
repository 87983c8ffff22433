/*
 * Checks the output layer from path handling up to VOB files: folder names and creation, a byte
 * buffer that flushes in sectors, conversions to BCD times, YCrCb colours and language bytes, and
 * the writer that spreads packs over VOB files. Cases that touch the disk work in a TempDir and
 * judge the result by reading back names, sizes or bytes. File splitting is tried with a limit of
 * two packs, so a rollover takes a few writes instead of a gigabyte.
 */
#include "varnel/VarnelConvert.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelSectorBuffer.h"
#include "varnel/VarnelVobFile.h"

#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

TEST(VarnelOutputTest, FolderPaths)
{
    // Backslashes become slashes and exactly one slash ends the path. An empty path stays empty,
    // since a lone slash would name the root folder.
    EXPECT_EQ(VarnelFolderPath("/out/VIDEO_TS"), "/out/VIDEO_TS/");
    EXPECT_EQ(VarnelFolderPath("/out/VIDEO_TS/"), "/out/VIDEO_TS/");
    EXPECT_EQ(VarnelFolderPath("C:\\out\\VIDEO_TS"), "C:/out/VIDEO_TS/");
    EXPECT_EQ(VarnelFolderPath(""), "");

    TempDir tmp;
    EXPECT_EQ(VarnelCreateFolder(tmp / "a"), VARNEL_OK);
    EXPECT_EQ(VarnelCreateFolder(tmp / "a"), VARNEL_OK); // already there
    EXPECT_EQ(VarnelCreateFolder(tmp / "x/y"), VARNEL_MKDIR_FAILURE); // one level only
    std::ofstream(tmp / "file") << "x";
    EXPECT_EQ(VarnelCreateFolder(tmp / "file"), VARNEL_MKDIR_FAILURE);
    EXPECT_EQ(VarnelCreateFolder(""), VARNEL_MKDIR_FAILURE);
}

TEST(VarnelOutputTest, SectorBufferGrowsBySectorsAndFlushesWholeSectors)
{
    VarnelSectorBuffer buf;
    EXPECT_EQ(buf.GetSectorCount(), 0u);
    // The width keeps that many low bytes: 2 gives 56 78, 4 gives all four, and 7 is held to 4, so
    // the buffer has 2 + 4 + 4 = 10 bytes.
    ASSERT_EQ(buf.PutBigEndian(0x12345678, 2), VARNEL_OK);
    ASSERT_EQ(buf.PutBigEndian(0x12345678, 4), VARNEL_OK);
    ASSERT_EQ(buf.PutBigEndian(0x12345678, 7), VARNEL_OK);
    EXPECT_EQ(ToHex(buf.GetData(), buf.GetLength()), "56 78 12 34 56 78 12 34 56 78");
    // The fill ends one byte past a sector, so 2049 bytes count as two sectors and take a capacity
    // of 4096.
    ASSERT_EQ(buf.PutFill(0xAB, 2049 - buf.GetLength()), VARNEL_OK);
    EXPECT_EQ(buf.GetLength(), 2049u);
    EXPECT_EQ(buf.GetSectorCount(), 2u);
    EXPECT_EQ(buf.GetCapacity(), 4096u);

    TempDir tmp;
    std::FILE* f = std::fopen((tmp / "t.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(buf.Flush(f, true), VARNEL_OK);
    EXPECT_EQ(buf.GetLength(), 0u);
    EXPECT_EQ(buf.Flush(f, false), VARNEL_OK); // empty: nothing written
    std::fclose(f);
    std::ifstream in(tmp / "t.bin", std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(data.size(), 4096u);
    // Index 2048 is the last byte put in; the 2047 bytes after it are the zeros that complete the
    // second sector.
    EXPECT_EQ(static_cast<std::uint8_t>(data[2048]), 0xAB);
    for (size_t i = 2049; i < data.size(); ++i)
        ASSERT_EQ(data[i], 0) << i;

    // The nines around the target would show a store that wrote outside its three bytes.
    std::uint8_t field[4] = {9, 9, 9, 9};
    VarnelStoreBigEndian(field + 1, 0xA1B2C3, 3);
    EXPECT_EQ(ToHex(field, 4), "09 A1 B2 C3");

    // A stream that cannot take the bytes is a write failure.
    VarnelSectorBuffer one;
    one.PutFill(1, 1);
    // The stream is open for reading, so the one byte held in the buffer cannot go out.
    std::FILE* ro = std::fopen((tmp / "t.bin").c_str(), "rb");
    EXPECT_EQ(one.Flush(ro, false), VARNEL_WRITE_FILE_FAILURE);
    std::fclose(ro);
}

TEST(VarnelOutputTest, TimeCodesColoursAndLanguages)
{
    // One BCD byte each for 1 hour, 2 minutes, 5 seconds and frames: 0.5 * 25 = 12.5 rounds up to
    // 13.
    EXPECT_EQ(VarnelSecondsToBcd(3725.5, 25), 0x01020513u);
    EXPECT_DOUBLE_EQ(VarnelBcdToSeconds(0x00000112, 25), 1.48);
    EXPECT_EQ(VarnelSecondsToBcd(2.5, VARNEL_NTSC_RATE), 0x00000215u);
    EXPECT_EQ(VarnelSecondsToBcd(36000.0, 25), 0x10000000u);
    // Rounding up to a whole second's frames carries into the seconds.
    EXPECT_EQ(VarnelSecondsToBcd(2.99, 25), 0x00000300u);
    // 0.99 s rounds to 30 frames, a full second, and the carry runs on through second 60 into the
    // minutes.
    EXPECT_EQ(VarnelSecondsToBcd(59.99, VARNEL_NTSC_RATE), 0x00010000u);
    // Times that cannot be shown, negative or not a number, become zero.
    EXPECT_EQ(VarnelSecondsToBcd(-1.0, 25), 0u);
    EXPECT_EQ(VarnelSecondsToBcd(std::nan(""), 25), 0u);

    // The input has red in its low byte; the result holds Y 52, Cr F0 and Cb 5A from high to low.
    EXPECT_EQ(VarnelRgbToYCrCb(0x000000FF), 0x0052F05Au); // pure red
    EXPECT_EQ(VarnelRgbToYCrCb(0x00FFFFFF), 0x00EB8080u); // white: Y 235, Cr 128, Cb 128
    EXPECT_EQ(VarnelRgbToYCrCb(0x00000000), 0x00108080u);

    std::uint8_t out[2];
    VarnelNarrowLanguage("en", out);
    EXPECT_EQ(ToHex(out, 2), "65 6E");
    // One accented letter is two bytes in UTF-8, and each byte outside ASCII becomes a question
    // mark.
    VarnelNarrowLanguage("\xC3\xA9", out);
    EXPECT_EQ(ToHex(out, 2), "3F 3F");
}

namespace {

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string() + ":" + std::to_string(fs::file_size(e.path())));
    // Directory iteration has no fixed order, so the names are sorted to make front, back and
    // whole-list comparisons repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(VarnelOutputTest, VobFilesSplitAtThePackLimit)
{
    // 524272 packs * 2048 bytes = 1073709056, which is 2^30 - 32768.
    static_assert(VarnelVobFile::MAX_PACKS == 524272, "32 KiB less than 1 GiB of packs");
    TempDir tmp;
    const std::vector<std::uint8_t> pack(VARNEL_SECTOR_SIZE, 0x55);

    // Titles of title set 3 roll over from VTS_03_1 to VTS_03_2; the tenth file fails.
    VarnelVobFile titles(2);
    ASSERT_EQ(titles.Open(tmp / "VIDEO_TS", false, 3), VARNEL_OK);
    EXPECT_EQ(titles.GetFileName(), tmp / "VIDEO_TS/VTS_03_1.VOB");
    // Two packs fill the first file, so the third must land in the second.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(titles.WritePack(pack.data(), i == 0), VARNEL_OK);
    EXPECT_EQ(titles.GetFileName(), tmp / "VIDEO_TS/VTS_03_2.VOB");
    for (int i = 3; i < 18; ++i)
        ASSERT_EQ(titles.WritePack(pack.data(), false), VARNEL_OK);
    // 18 packs have filled nine files of two. The limit error repeats on further writes, and the
    // listing below shows that no tenth file was made.
    EXPECT_EQ(titles.WritePack(pack.data(), false), VARNEL_VOBFILES_TOO_MANY);
    EXPECT_EQ(titles.WritePack(pack.data(), false), VARNEL_VOBFILES_TOO_MANY);
    EXPECT_EQ(titles.Close(), VARNEL_OK);
    auto names = FilesIn(tmp / "VIDEO_TS");
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names.front(), "VTS_03_1.VOB:4096");
    EXPECT_EQ(names.back(), "VTS_03_9.VOB:4096");

    // Menus must fit one file; the full file is kept as written.
    VarnelVobFile menus(2);
    ASSERT_EQ(menus.Open(tmp / "menus", false, 0), VARNEL_OK);
    ASSERT_EQ(menus.WritePack(pack.data(), true), VARNEL_OK);
    ASSERT_EQ(menus.WritePack(pack.data(), false), VARNEL_OK);
    EXPECT_EQ(menus.WritePack(pack.data(), false), VARNEL_MENU_VOB_TOO_BIG);
    EXPECT_EQ(menus.WritePack(pack.data(), false), VARNEL_MENU_VOB_TOO_BIG);
    menus.Close();
    // The folder is listed before the next writer opens its own file there, because the comparison
    // expects a single name.
    EXPECT_EQ(FilesIn(tmp / "menus"), std::vector<std::string>{"VIDEO_TS.VOB:4096"});

    VarnelVobFile vtsMenus(2);
    ASSERT_EQ(vtsMenus.Open(tmp / "menus", true, 2), VARNEL_OK);
    EXPECT_EQ(vtsMenus.GetFileName(), tmp / "menus/VTS_02_0.VOB");

    VarnelVobFile bad;
    // Open creates one folder level at most, so a missing parent makes it fail.
    EXPECT_EQ(bad.Open(tmp / "no/such/folder", false, 1), VARNEL_MKDIR_FAILURE);
}

TEST(VarnelOutputTest, VobIdsEndAt65535)
{
    TempDir tmp;
    const std::vector<std::uint8_t> pack(VARNEL_SECTOR_SIZE, 0);
    VarnelVobFile out;
    ASSERT_EQ(out.Open(tmp.path(), false, 1), VARNEL_OK);
    EXPECT_EQ(out.GetVobId(), 1u);
    ASSERT_EQ(out.WritePack(pack.data(), true), VARNEL_OK); // the first source has id 1
    EXPECT_EQ(out.GetVobId(), 2u);
    // Each write with the flag set starts a new source and uses up one id, so this loop takes ids
    // 2 to 65535 and leaves about 128 MB in the temporary folder.
    for (int source = 2; source <= 65535; ++source)
        ASSERT_EQ(out.WritePack(pack.data(), true), VARNEL_OK) << source;
    EXPECT_EQ(out.WritePack(pack.data(), true), VARNEL_VOB_TOO_MANY);
    // The refused pack is not counted.
    EXPECT_EQ(out.GetPacksWritten(), 65535u);
}
