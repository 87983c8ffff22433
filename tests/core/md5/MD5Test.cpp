#include "core/md5/MD5.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::string Digest(const std::string& message, std::uint32_t seed = 0)
{
    MD5 md5(seed);
    md5.update(message.data(), message.size());
    md5.finalize();
    return md5.hex_digest();
}

std::filesystem::path TempDir()
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tq_md5_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                      "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace

TEST(MD5Test, RfcVectors)
{
    struct Row {
        const char* message;
        const char* digest;
    };
    const Row rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(Digest(row.message), row.digest);
    }
}

TEST(MD5Test, UpdatesInPiecesMatchOneUpdate)
{
    // Pieces that straddle the 64-byte block and the 56-byte padding boundary.
    std::string message;
    for (int i = 0; i < 300; ++i)
        message.push_back(static_cast<char>(i * 7));
    for (std::size_t split : {std::size_t{1}, std::size_t{55}, std::size_t{56}, std::size_t{63},
                              std::size_t{64}, std::size_t{65}, std::size_t{128}, std::size_t{299}}) {
        SCOPED_TRACE(split);
        MD5 pieces;
        pieces.update(message.data(), split);
        pieces.update(message.data() + split, message.size() - split);
        pieces.finalize();
        EXPECT_EQ(pieces.hex_digest(), Digest(message));
    }
}

TEST(MD5Test, TypedFeedsAndSeeds)
{
    // Each typed feed equals the bytes it is defined to feed.
    struct Row {
        const char* name;
        void (*feed)(MD5&);
        std::string bytes;
    };
    const Row rows[] = {
        {"string abc", [](MD5& m) { m.AddString(CString(u"abc")); }, std::string("a\0b\0c\0", 6)},
        {"empty string", [](MD5& m) { m.AddString(CString()); }, std::string()},
        {"int", [](MD5& m) { m.AddInt(0x01020304); }, std::string("\x04\x03\x02\x01", 4)},
        {"negative int", [](MD5& m) { m.AddInt(-2); }, std::string("\xFE\xFF\xFF\xFF", 4)},
        {"bool true", [](MD5& m) { m.AddBool(static_cast<bool>(42)); }, std::string("\x01", 1)},
        {"bool false", [](MD5& m) { m.AddBool(false); }, std::string("\x00", 1)},
        {"double 1.0", [](MD5& m) { m.AddDouble(1.0); }, std::string("\0\0\0\0\0\0\xF0\x3F", 8)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MD5 typed;
        row.feed(typed);
        EXPECT_EQ(typed.GetHexDigest(), AnsiToCString(Digest(row.bytes)));
    }

    // The seed clears its bits in the initial state: 0 is standard, others differ and repeat.
    EXPECT_EQ(Digest("abc", 0), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_NE(Digest("abc", 1), Digest("abc", 0));
    EXPECT_NE(Digest("abc", 1), Digest("abc", 2));
    EXPECT_EQ(Digest("abc", 1), Digest("abc", 1));
    // A seed whose bits are already clear in every state word changes nothing.
    EXPECT_EQ(Digest("abc", 0x00000000), Digest("abc", 0));
}

TEST(MD5Test, FinalizedDigestIgnoresMoreInput)
{
    MD5 md5;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(md5.hex_digest(), "") << "no digest before finalize";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "MD5::hex_digest:  Can't get digest if you haven't finalized the digest!\n");

    md5.AddString(CString(u"abc"));
    const CString first = md5.GetHexDigest();
    ::testing::internal::CaptureStderr();
    md5.update("x", 1);
    const CString second = md5.GetHexDigest();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "MD5::update:  Can't update a finalized digest!\n"
              "MD5::finalize:  Already finalized this digest!\n");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.GetLength(), 32);
}

TEST(MD5Test, FileDigestFollowsIdentity)
{
    const auto dir = TempDir();
    const auto file = dir / "clip.mpg";
    std::ofstream(file) << "12345";
    const CString path = AnsiToCString(file.string());

    CString digest = u"unchanged";
    EXPECT_FALSE(GetFileDigest(AnsiToCString((dir / "missing").string()), digest, 0));
    EXPECT_EQ(digest, CString(u"unchanged"));

    CString a, b, seeded, extra;
    ASSERT_TRUE(GetFileDigest(path, a, 0));
    ASSERT_TRUE(GetFileDigest(path, b, 0));
    EXPECT_EQ(a, b) << "stable across calls";
    EXPECT_EQ(a.GetLength(), 32);
    ASSERT_TRUE(GetFileDigest(path, seeded, 1));
    ASSERT_TRUE(GetFileDigest(path, extra, 0, u"x"));
    EXPECT_NE(a, seeded);
    EXPECT_NE(a, extra);

    // Touching the file changes its identity; so does resizing it.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - std::chrono::hours(1));
    CString touched;
    ASSERT_TRUE(GetFileDigest(path, touched, 0));
    EXPECT_NE(a, touched);
    std::ofstream(file, std::ios::app) << "6";
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - std::chrono::hours(1));
    CString resized;
    ASSERT_TRUE(GetFileDigest(path, resized, 0));
    EXPECT_NE(touched, resized);
    std::filesystem::remove_all(dir);
}

TEST(MD5Test, FileDigestTellsAFileReplacedWithinOneSecondOrByOneOfAnotherSizeAbove4GiB)
{
    // Each case puts a second file under the first one's name with the same second of
    // modification time; only its nanoseconds, the bits of its size above 32 or nothing but
    // its change time differ (a copy that keeps the times: cp -p, touch -r, an unpacked archive).
    const struct {
        const char* name;
        std::uintmax_t size;
        long nanoseconds;
    } cases[] = {
        {"same size, other nanoseconds", 5, 700000000},
        {"size 4 GiB more, same time", (std::uintmax_t{1} << 32) + 5, 100000000},
        {"same size, the same time to the nanosecond", 5, 100000000},
    };
    const auto dir = TempDir();
    const auto file = dir / "clip.mpg";
    const CString path = AnsiToCString(file.string());
    const auto put = [&](std::uintmax_t size, long nanoseconds) {
        std::filesystem::remove(file);
        std::ofstream(file) << "12345";
        std::error_code ec;
        std::filesystem::resize_file(file, size, ec);
        const timespec times[2] = {{1700000000, 0}, {1700000000, nanoseconds}};
        return !ec && ::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CString before, after;
        ASSERT_TRUE(put(5, 100000000));
        ASSERT_TRUE(GetFileDigest(path, before, 0));
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        const timespec changed = st.st_ctim;
        // The change time comes from a clock of a few milliseconds' steps: the second file is
        // written again until it has moved on, as it has for any file replaced by hand.
        bool written = put(c.size, c.nanoseconds);
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        for (int turn = 0; written && turn < 200 && st.st_ctim.tv_sec == changed.tv_sec &&
                           st.st_ctim.tv_nsec == changed.tv_nsec;
             ++turn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            written = put(c.size, c.nanoseconds);
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
        }
        if (!written)
            continue; // no sparse files of that size here
        if (st.st_mtim.tv_nsec != c.nanoseconds)
            continue; // a file system that keeps whole seconds only
        ASSERT_TRUE(GetFileDigest(path, after, 0));
        EXPECT_NE(before, after);
    }
    std::filesystem::remove_all(dir);
}
