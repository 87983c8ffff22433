/*
 * Checks how an asset token normalises, compares, hashes and archives its path. Store and Load run
 * the token's Serialize through an in-memory archive, so the archive tests can state exact bytes.
 * Construction turns slashes into backslashes, while loading and assignment leave the path as it
 * was, and the tests keep those two routes apart.
 */
#include "assets/core/CAssetToken.h"

#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<BYTE> Store(const CAssetToken& token)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        const_cast<CAssetToken&>(token).Serialize(ar);
        // Close flushes the archive's buffer into the file, so it has to come before the length is
        // read.
        ar.Close();
    }
    const auto size = static_cast<std::size_t>(file.GetLength());
    std::vector<BYTE> bytes(size);
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(size));
    return bytes;
}

// Takes the bytes by value because the memory file works directly on a writable buffer, which must
// outlive the archive. The token starts with a path, so an empty result proves that loading
// replaced it.
CAssetToken Load(std::vector<BYTE> bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    CAssetToken token(u"\\not\\empty.jpg");
    token.Serialize(ar);
    return token;
}

TEST(CAssetTokenTest, CaseMattersForEqualityAndHash)
{
    const CAssetToken lower(u"\\proj\\0\\a.jpg");
    const CAssetToken upper(u"\\proj\\0\\A.jpg");
    EXPECT_NE(lower, upper);
    EXPECT_NE(lower.Hash(), upper.Hash());
    EXPECT_EQ(lower, CAssetToken(u"/proj/0/a.jpg"));
    EXPECT_EQ(CAssetToken().Hash(), 0u);
    // h * 33 + unit: "ab" is 97 * 33 + 98.
    EXPECT_EQ(CAssetToken(u"ab").Hash(), 97u * 33u + 98u);
}

TEST(CAssetTokenTest, SeparatorsTurnOnlyOnConstruction)
{
    const CAssetToken token(u"C:/media/x.jpg");
    EXPECT_EQ(token.GetPath(), CString(u"C:\\media\\x.jpg"));
    // The count after the three tag bytes is in 16-bit units: 3 units are the 6 bytes that follow.
    CAssetToken loaded = Load({0xFF, 0xFE, 0xFF, 3, 'a', 0, '/', 0, 'b', 0});
    EXPECT_EQ(loaded.GetPath(), CString(u"a/b"));
    CAssetToken copy;
    copy = loaded;
    EXPECT_EQ(copy.GetPath(), CString(u"a/b"));
}

TEST(CAssetTokenTest, RelativeConstructor)
{
    struct Row {
        const char* name;
        LPCTSTR base;
        LPCTSTR path;
        LPCTSTR expected;
    };
    const Row rows[] = {
        {"beside the base", u"\\templates\\Blue\\menu.dmn", u"bg.jpg", u"\\templates\\Blue\\bg.jpg"},
        {"token path kept", u"\\templates\\Blue\\menu.dmn", u"\\shapes\\Star.dsh", u"\\shapes\\Star.dsh"},
        {"slashes turned", u"\\shapes\\x.dsh", u"sub/y.bmp", u"\\shapes\\sub\\y.bmp"},
        {"base without folder", u"x.dsh", u"sub/y.bmp", u"\\sub\\y.bmp"},
        {"empty path", u"\\shapes\\x.dsh", u"", u"\\shapes\\"},
        {"leading slash is a token", u"\\shapes\\x.dsh", u"/buttons/Oval.psd", u"\\buttons\\Oval.psd"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A path with a leading separator ignores the base. Any other replaces what follows the
        // base's last backslash, and a base without one counts as the root.
        EXPECT_EQ(CAssetToken(CAssetToken(row.base), row.path).GetPath(), CString(row.expected));
    }
}

TEST(CAssetTokenTest, ArchiveForm)
{
    EXPECT_EQ(Store(CAssetToken()), (std::vector<BYTE>{0xFF, 0xFE, 0xFF, 0x00}));
    EXPECT_TRUE(Load({0xFF, 0xFE, 0xFF, 0x00}).IsEmpty());
    EXPECT_EQ(Store(CAssetToken(u"\\a")), (std::vector<BYTE>{0xFF, 0xFE, 0xFF, 2, '\\', 0, 'a', 0}));
    // A string stored without the Unicode tag is 8-bit text, widened.
    EXPECT_EQ(Load({3, '\\', 'x', 'y'}).GetPath(), CString(u"\\xy"));
    // A truncated string is the archive's exception, not a short token.
    EXPECT_THROW(Load({0xFF, 0xFE, 0xFF, 5, 'a', 0}), CArchiveException);
}

} // namespace
