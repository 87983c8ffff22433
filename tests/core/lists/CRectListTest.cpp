/*
 * Writes a rectangle list to an archive in memory, compares the bytes, and reads them back into a
 * list that already holds an entry. A second load from data that ends too early must throw and
 * keep the old contents.
 */
#include "core/lists/CRectList.h"

#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CRectListTest, ArchiveRoundTripAndTruncation)
{
    CRectList list;
    list.AddTail(RECT{1, 2, 3, 4});
    list.AddTail(RECT{-1, 0, 0x01020304, 5});
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        list.Serialize(ar);
        ar.Close();
    }
    // A two-byte count comes first, then four 32-bit values per rectangle, low byte first: 2 + 2 *
    // 16 = 34 bytes. The length is passed explicitly because the text contains zero bytes.
    const std::string expected("\x02\x00"
                               "\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x04\x00\x00\x00"
                               "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x04\x03\x02\x01\x05\x00\x00\x00",
                               34);
    ASSERT_EQ(file.GetLength(), expected.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetBufferPtr()), expected.size()), expected);

    CRectList loaded;
    // Loading must replace this entry, not add to it: the count afterwards is 2, not 3.
    loaded.AddTail(RECT{9, 9, 9, 9});
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
    }
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.GetAt(1).right, 0x01020304);
    EXPECT_EQ(loaded.GetAt(1).left, -1);

    // A count that promises more than the data holds: an exception, and the list unchanged.
    std::vector<BYTE> shortData = {0x05, 0x00, 0x01, 0x00, 0x00, 0x00};
    CMemFile truncated(shortData.data(), static_cast<UINT>(shortData.size()));
    EXPECT_THROW(
        {
            CArchive ar(&truncated, CArchive::load);
            loaded.Serialize(ar);
        },
        CException);
    EXPECT_EQ(loaded.GetCount(), 2);
}
