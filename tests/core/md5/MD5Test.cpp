#include "core/md5/MD5.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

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

TEST(MD5Test, FileDigestUsesLow32BitsOfTheSize)
{
    // A sparse file of 4294967296 + 5 bytes names the same size text as a 5-byte file.
    const auto dir = TempDir();
    const auto big = dir / "big";
    const auto small = dir / "small";
    std::ofstream(small) << "12345";
    {
        std::ofstream out(big);
    }
    std::error_code ec;
    std::filesystem::resize_file(big, (std::uintmax_t{1} << 32) + 5, ec);
    if (ec)
        GTEST_SKIP() << "no sparse files here";
    const auto stamp = std::filesystem::last_write_time(small);
    std::filesystem::last_write_time(big, stamp);
    // Same path text is needed for equal digests, so swap the files under one name.
    CString smallDigest, bigDigest;
    const CString path = AnsiToCString(small.string());
    ASSERT_TRUE(GetFileDigest(path, smallDigest, 0));
    std::filesystem::rename(big, small);
    std::filesystem::last_write_time(small, stamp);
    ASSERT_TRUE(GetFileDigest(path, bigDigest, 0));
    EXPECT_EQ(smallDigest, bigDigest);
    std::filesystem::remove_all(dir);
}
