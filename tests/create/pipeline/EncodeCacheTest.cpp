// The encode cache: its entries and identities, unique file names, and the
// map file's bytes, damage and replacement.

#include "create/pipeline/CEncodeCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

CString U(const std::string& s)
{
    return CString::FromUtf8(s);
}

Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The archive's UTF-16 string: marker FF FE FF, a one-byte length, the units.
void PutString(Bytes& out, const std::u16string& text)
{
    out.insert(out.end(), {0xFF, 0xFE, 0xFF, static_cast<std::uint8_t>(text.size())});
    for (char16_t unit : text) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
}

class EncodeCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() /
                   ("tq-cache-" + std::to_string(getpid()) + "-" +
                    std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    CString Folder() const { return U(m_folder.string() + "/"); }
    fs::path MapPath() const { return m_folder / "cache.map"; }
    std::string File(const std::string& name, const std::string& text = "data") const
    {
        const std::string path = (m_folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path m_folder;
};

} // namespace

TEST_F(EncodeCacheTest, LookupAddAndRemoveFollowTheStoredIdentity)
{
    const std::string stream = File("clip.mpv");
    CEncodeCache cache(Folder());
    CString path;
    EXPECT_FALSE(cache.Lookup(u"clip.mpg", 1, path, true));
    EXPECT_TRUE(path.IsEmpty()) << "a miss leaves the path untouched";

    // Without identity an entry is always found, even for a file that is gone.
    cache.Add(u"plain", 1, u"/nowhere/x.mpv", false);
    EXPECT_TRUE(cache.Lookup(u"plain", 1, path, true));
    EXPECT_EQ(path, CString(u"/nowhere/x.mpv"));
    EXPECT_FALSE(cache.HasIdentity(u"plain", 1));

    cache.Add(u"clip.mpg", 1, U(stream), true, u"source-identity");
    EXPECT_TRUE(cache.HasIdentity(u"clip.mpg", 1));
    EXPECT_TRUE(cache.Lookup(u"clip.mpg", 1, path, true, u"source-identity"));
    EXPECT_EQ(path, U(stream));
    // Another source identity is another source: not the same stream.
    EXPECT_FALSE(cache.Lookup(u"clip.mpg", 1, path, true, u"replaced source"));
    EXPECT_TRUE(cache.Lookup(u"clip.mpg", 1, path, false, u"replaced source"));
    EXPECT_FALSE(cache.Lookup(u"clip.mpg", 2, path, false)) << "slots are separate";

    // A file touched after it was added no longer matches.
    fs::last_write_time(stream, fs::last_write_time(stream) + std::chrono::seconds(5));
    EXPECT_FALSE(cache.Lookup(u"clip.mpg", 1, path, true, u"source-identity"));

    // Remove leaves the identity key, yet the entry is gone.
    cache.Remove(u"clip.mpg", 1);
    EXPECT_TRUE(cache.HasIdentity(u"clip.mpg", 1));
    EXPECT_FALSE(cache.Lookup(u"clip.mpg", 1, path, false));
    // Adding a file that does not exist drops the stale identity.
    cache.Add(u"clip.mpg", 1, u"/nowhere/y.mpv", true);
    EXPECT_FALSE(cache.HasIdentity(u"clip.mpg", 1));
}

TEST_F(EncodeCacheTest, UniqueNamesSkipEveryUsedPath)
{
    const std::set<CString> used = {u"/c/clip.mpv", u"/c/clip1.mpv", u"/d/clip2.mpv"};
    EXPECT_EQ(MakeUniqueFileName(u"/c/clip.mpv", used), CString(u"/c/clip2.mpv"));
    EXPECT_EQ(MakeUniqueFileName(u"/d/clip.mpv", used), CString(u"/d/clip.mpv"));
    EXPECT_EQ(MakeUniqueFileName(u"/c/clip.ac3", used), CString(u"/c/clip.ac3"));
    EXPECT_EQ(MakeUniqueFileName(u"/c/clip.mpv", used, u"_"), CString(u"/c/clip_1.mpv"));
}

TEST_F(EncodeCacheTest, ClaimedAndSharedFilesCountAsHeld)
{
    CEncodeCache cache(Folder());
    cache.Add(u"digestB", 0, u"/c/Track2.vob", false);
    cache.Claim(u"/c/Track3.vob");
    std::set<CString> used;
    cache.GetUsedPaths(used);
    EXPECT_EQ(used, (std::set<CString>{u"/c/Track2.vob", u"/c/Track3.vob"}));
    EXPECT_EQ(MakeUniqueFileName(u"/c/Track3.vob", used, u"_"), CString(u"/c/Track3_1.vob"));

    // An earlier build wrote another track's output over B's file: neither
    // entry can tell whose output the file holds.
    EXPECT_FALSE(cache.IsShared(u"digestB", 0, u"/c/Track2.vob"));
    cache.Add(u"digestC", 0, u"/c/Track2.vob", false);
    EXPECT_TRUE(cache.IsShared(u"digestB", 0, u"/c/Track2.vob"));
    EXPECT_TRUE(cache.IsShared(u"digestC", 0, u"/c/Track2.vob"));
    cache.Remove(u"digestB", 0);
    EXPECT_FALSE(cache.IsShared(u"digestC", 0, u"/c/Track2.vob"));
}

TEST_F(EncodeCacheTest, TwoEntriesAreWrittenByteForByteAndReadBack)
{
    {
        CEncodeCache cache(Folder());
        cache.Add(u"ab", 0, u"/x/Track1.vob", false);
        cache.Add(u"cd", 1, u"/x/a.mpv", false);
    }
    // Pairs follow the map's own order: take it from a fresh read.
    CEncodeCache read(Folder());
    ASSERT_EQ(read.GetMap().GetCount(), 2);
    Bytes expected = {0x02, 0x00};
    POSITION pos = read.GetMap().GetStartPosition();
    while (pos) {
        CString key, value;
        read.GetMap().GetNextAssoc(pos, key, value);
        PutString(expected, std::u16string(key.GetString()));
        PutString(expected, std::u16string(value.GetString()));
    }
    EXPECT_EQ(ReadBytes(MapPath()), expected);
    CString path;
    EXPECT_TRUE(read.Lookup(u"cd", 1, path, true));
    EXPECT_EQ(path, CString(u"/x/a.mpv"));
    EXPECT_FALSE(fs::exists(m_folder / "cache.map.tmp"));
}

TEST_F(EncodeCacheTest, SixtyFiveThousandFiveHundredThirtyFivePairsUseTheLongCount)
{
    {
        CEncodeCache cache(Folder());
        for (int i = 0; i < 65535; ++i) {
            CString name;
            name.Format(u"%d", i);
            cache.Add(name, 0, u"v", false);
        }
    }
    const Bytes bytes = ReadBytes(MapPath());
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
    CEncodeCache read(Folder());
    EXPECT_EQ(read.GetMap().GetCount(), 65535);
}

TEST_F(EncodeCacheTest, DamagedMapsGiveAnEmptyCache)
{
    Bytes good = {0x02, 0x00};
    PutString(good, u"0ab");
    PutString(good, u"/x/Track1.vob");
    PutString(good, u"1cd");
    PutString(good, u"/x/a.mpv");
    Bytes badMarker = good;
    badMarker[2 + 4 + 6 + 4 + 26 + 1] = 0x00; // the second key's marker
    Bytes countPastData = good;
    countPastData[0] = 0x03;
    struct Row {
        const char* name;
        Bytes bytes;
    } rows[] = {
        {"cut inside a string", Bytes(good.begin(), good.end() - 3)},
        {"count past the data", countPastData},
        {"bad marker", badMarker},
        {"empty", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteBytes(MapPath(), row.bytes);
        CEncodeCache cache(Folder());
        EXPECT_EQ(cache.GetMap().GetCount(), 0);
        CString path;
        EXPECT_FALSE(cache.Lookup(u"ab", 0, path, false));
    }
    WriteBytes(MapPath(), good);
    CEncodeCache cache(Folder());
    EXPECT_EQ(cache.GetMap().GetCount(), 2) << "the table's good map reads";
}

TEST_F(EncodeCacheTest, AShortMapOverALongOneReadsBackExactly)
{
    const auto name = [](int i) {
        CString text;
        text.Format(u"long name number %d", i);
        return text;
    };
    {
        CEncodeCache cache(Folder());
        for (int i = 0; i < 50; ++i)
            cache.Add(name(i), 1, u"/a/rather/long/path/of/a/stream.mpv", false);
    }
    const auto longSize = fs::file_size(MapPath());
    {
        CEncodeCache cache(Folder());
        ASSERT_EQ(cache.GetMap().GetCount(), 50);
        for (int i = 1; i < 50; ++i)
            cache.Remove(name(i), 1);
    }
    EXPECT_LT(fs::file_size(MapPath()), longSize) << "no stale tail";
    CEncodeCache read(Folder());
    EXPECT_EQ(read.GetMap().GetCount(), 1);
    CString path;
    EXPECT_TRUE(read.Lookup(name(0), 1, path, false));
}

TEST_F(EncodeCacheTest, HasMapFileWantsDataOrSomethingUndeletable)
{
    EXPECT_FALSE(CEncodeCache::HasMapFile(Folder()));
    File("cache.map", "");
    EXPECT_FALSE(CEncodeCache::HasMapFile(Folder()));
    File("cache.map", "x");
    EXPECT_TRUE(CEncodeCache::HasMapFile(Folder()));
    fs::remove(MapPath());
    fs::create_directory(MapPath());
    EXPECT_TRUE(CEncodeCache::HasMapFile(Folder()));
    {
        // Saving cannot replace a folder: the temporary file goes again.
        CEncodeCache cache(Folder());
        cache.Add(u"a", 0, u"b", false);
        EXPECT_FALSE(cache.Save());
    }
    EXPECT_FALSE(fs::exists(m_folder / "cache.map.tmp"));
}
