/*
 * Checks the list, array and map classes for element order, bounds and the exact bytes they store.
 * Store runs a callback against an archive over a memory file and returns the bytes, and Load
 * feeds such bytes back to another callback, so a test can inspect a stored form and then read it
 * into a fresh container. Walk and MapOrder flatten an iteration into a vector so that a whole
 * order can be compared at once. The stored bytes and the map order are fixed expectations:
 * changing the hash, the bucket count or the insertion rule breaks them.
 */
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CDWordArray.h"
#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CObList.h"
#include "tests/platform/mfc/TestObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// The archive is closed before the buffer is read, so that data it still holds reaches the file.
// The bytes are copied out because the file's own buffer goes away with it on return.
template <class F>
Bytes Store(F write)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
    return Bytes(file.GetBufferPtr(), file.GetBufferPtr() + file.GetLength());
}

// The bytes come by value because CMemFile works directly on the buffer it is given and needs it
// writable; the parameter outlives both the file and the archive.
template <class F>
void Load(Bytes bytes, F read)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    read(ar);
}

std::vector<CString> Walk(const CStringList& list)
{
    std::vector<CString> out;
    // GetNext returns the element at p and moves p on, leaving it null after the last one, which
    // is why the loop has no step of its own.
    for (POSITION p = list.GetHeadPosition(); p;)
        out.push_back(list.GetNext(p));
    return out;
}

TEST(ListTest, PositionsInsertFindAndRemove)
{
    CStringList list;
    const POSITION b = list.AddTail(u"b");
    list.AddHead(u"a");
    const POSITION d = list.AddTail(u"d");
    // Positions stay usable while other elements are inserted: b and d still name their elements
    // after every insertion here.
    list.InsertBefore(d, CString(u"c"));
    list.InsertAfter(d, CString(u"e"));
    EXPECT_EQ(Walk(list), (std::vector<CString>{u"a", u"b", u"c", u"d", u"e"}));
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetAt(b), u"b");
    EXPECT_EQ(list.Find(CString(u"d")), d);
    EXPECT_EQ(list.Find(CString(u"b"), b), nullptr); // search starts after b
    EXPECT_EQ(list.GetAt(list.FindIndex(2)), u"c");
    EXPECT_EQ(list.FindIndex(5), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);

    POSITION p = list.GetTailPosition();
    EXPECT_EQ(list.GetPrev(p), u"e");
    EXPECT_EQ(list.GetPrev(p), u"d");
    // Two GetPrev calls have moved p from "e" past "d" to "c", so removing d does not disturb it.
    list.RemoveAt(d);
    EXPECT_EQ(list.GetAt(p), u"c");
    EXPECT_EQ(list.RemoveHead(), u"a");
    EXPECT_EQ(list.RemoveTail(), u"e");
    EXPECT_EQ(Walk(list), (std::vector<CString>{u"b", u"c"}));
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_THROW(list.GetHead(), CInvalidArgException);
    POSITION none = nullptr;
    EXPECT_THROW(list.GetNext(none), CInvalidArgException);
}

TEST(ListTest, ObjectListArchiveFormAndPointerList)
{
    CLeaf a;
    CLeaf b;
    CObList list;
    // These objects live on the stack and a is added twice, so the list must not delete what it
    // points to.
    list.AddTail(&a);
    list.AddTail(&b);
    list.AddTail(&a);
    CPtrList ptrs;
    ptrs.AddTail(&a);
    EXPECT_EQ(ptrs.GetHead(), static_cast<void*>(&a));

    const Bytes got = Store([&](CArchive& ar) { list.Serialize(ar); });
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[0], 3); // count
    EXPECT_EQ(got[1], 0);
    EXPECT_EQ(got[2], 0xFF); // the first element is a new class
    EXPECT_EQ(got[3], 0xFF);
    // An object stored earlier is written as a 16-bit index instead of a second copy. The class
    // took number 1 and a took number 2, so the last element is 02 00.
    EXPECT_EQ((Bytes(got.end() - 2, got.end())), (Bytes{0x02, 0x00})); // back to a

    CObList back;
    Load(got, [&](CArchive& ar) { back.Serialize(ar); });
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.GetHead(), back.GetTail());
    EXPECT_NE(back.GetHead(), back.GetAt(back.FindIndex(1)));
    // Loading made two objects for three elements, as head and tail are the same pointer. One
    // delete for the middle and one for the head free both; deleting the tail as well would free
    // an object twice.
    delete back.GetAt(back.FindIndex(1));
    delete back.GetHead();
}

TEST(ArrayTest, EditingAndBounds)
{
    CStringArray arr;
    EXPECT_EQ(arr.GetUpperBound(), -1);
    arr.Add(u"a");
    arr.Add(CString(u"c"));
    arr.InsertAt(1, CString(u"b"));
    arr.InsertAt(5, CString(u"f")); // grows with empty strings up to index 5
    EXPECT_EQ(arr.GetSize(), 6);
    EXPECT_TRUE(arr[3].IsEmpty());
    // Indices 3 and 4 were the empty filler, so "f" moves down from 5 to 3.
    arr.RemoveAt(3, 2);
    EXPECT_EQ(arr.GetUpperBound(), 3);
    EXPECT_EQ(arr.GetAt(3), u"f");
    arr.ElementAt(0) += u"!";
    EXPECT_EQ(arr[0], u"a!");
    EXPECT_THROW(arr.GetAt(4), CInvalidArgException);
    // The whole range has to fit: 3 + 2 is 5, beyond the 4 elements present, so it throws instead
    // of removing just the last one.
    EXPECT_THROW(arr.RemoveAt(3, 2), CInvalidArgException);
    EXPECT_THROW(arr.SetAt(-1, CString()), CInvalidArgException);

    CDWordArray d;
    d.SetSize(3);
    EXPECT_EQ(d[2], 0u);
    d.SetAtGrow(4, 9);
    EXPECT_EQ(d.GetSize(), 5);
    EXPECT_EQ(d[4], 9u);
}

TEST(ArrayTest, ArchiveForms)
{
    CDWordArray d;
    d.Add(1);
    d.Add(0xA0B0C0D0);
    CStringArray s;
    s.Add(u"x");
    const Bytes got = Store([&](CArchive& ar) {
        d.Serialize(ar);
        s.Serialize(ar);
    });
    // An array starts with a 16-bit count, low byte first, and a DWORD follows the same byte
    // order, so 0xA0B0C0D0 ends in A0. A string has the marker FF FE FF, a length byte and then
    // its UTF-16 units.
    EXPECT_EQ(got, (Bytes{0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0xD0, 0xC0, 0xB0, 0xA0,
                          0x01, 0x00, 0xFF, 0xFE, 0xFF, 0x01, 'x', 0x00}));
    CDWordArray d2;
    d2.Add(77); // loading replaces
    CStringArray s2;
    Load(got, [&](CArchive& ar) {
        d2.Serialize(ar);
        s2.Serialize(ar);
    });
    ASSERT_EQ(d2.GetSize(), 2);
    EXPECT_EQ(d2[1], 0xA0B0C0D0u);
    ASSERT_EQ(s2.GetSize(), 1);
    EXPECT_EQ(s2[0], u"x");

    // A count far beyond the data is refused before anything is allocated.
    CDWordArray bad;
    // FF FF in place of the 16-bit count announces a 32-bit one, here 0x7FFFFFFF. That many DWORDs
    // cannot come from the four bytes that follow.
    Load(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}, [&](CArchive& ar) {
        try {
            bad.Serialize(ar);
            FAIL() << "no exception";
        } catch (CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
    });
}

// The order of this table matters: it is the insertion order, which decides who comes first within
// a bucket.
const char16_t* const kMapKeys[] = {u"Settings", u"BaseDir", u"IsPAL", u"a", u"b", u"c",
                                    u"q", u"r", u"TxtStyle", u"SubDelay", u"\u00E9t\u00E9", u"zz"};

// Also checks during the walk that each value is "=" plus its key, so a pair that got mixed up
// fails here even when the key order is right.
std::vector<CString> MapOrder(const CMapStringToString& map)
{
    std::vector<CString> keys;
    CString key;
    CString value;
    for (POSITION p = map.GetStartPosition(); p;) {
        map.GetNextAssoc(p, key, value);
        EXPECT_EQ(value, u"=" + key);
        keys.push_back(key);
    }
    return keys;
}

// Buckets from 0 upward, newest first within a bucket: "r" and "a" share
// bucket 12, "b" and "Settings" bucket 13, "TxtStyle" and "IsPAL" bucket 15.
TEST(MapTest, StringMapIterationOrder)
{
    struct Row {
        const char* name;
        UINT buckets;
        std::vector<CString> order;
    };
    const Row rows[] = {
        {"17 buckets", 17,
         {u"zz", u"BaseDir", u"SubDelay", u"\u00E9t\u00E9", u"q", u"r", u"a", u"b", u"Settings", u"c",
          u"TxtStyle", u"IsPAL"}},
        {"7 buckets", 7,
         {u"b", u"q", u"c", u"BaseDir", u"\u00E9t\u00E9", u"r", u"SubDelay", u"IsPAL", u"zz", u"TxtStyle",
          u"a", u"Settings"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CMapStringToString map;
        // The row with 17 leaves the map untouched, which also proves that 17 is the default
        // bucket count.
        if (r.buckets != 17)
            map.InitHashTable(r.buckets);
        for (const char16_t* k : kMapKeys)
            map[k] = u"=" + CString(k);
        EXPECT_EQ(map.GetHashTableSize(), r.buckets);
        EXPECT_EQ(MapOrder(map), r.order);
    }
    // The value follows from hash * 33 + unit, started at 0. The last step gives 2702215368 * 33 +
    // 114 = 89173107258, and taking off 20 times 2^32 leaves 3273761338.
    EXPECT_EQ(CMapStringToString::HashKey(u"BaseDir"), 3273761338u); // wraps at 32 bits
}

TEST(MapTest, StringMapEditingAndArchive)
{
    CMapStringToString map;
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    for (const char16_t* k : kMapKeys)
        map.SetAt(k, u"=" + CString(k));
    CString v;
    EXPECT_TRUE(map.Lookup(u"IsPAL", v));
    EXPECT_EQ(v, u"=IsPAL");
    EXPECT_FALSE(map.Lookup(u"ispal", v)); // keys are case-sensitive
    EXPECT_TRUE(map.RemoveKey(u"a"));
    EXPECT_FALSE(map.RemoveKey(u"a"));
    map[u"a"] = u"=a"; // back in as the newest of bucket 12
    std::vector<CString> order = MapOrder(map);
    EXPECT_EQ(order[5], u"a");
    EXPECT_EQ(order[6], u"r");
    EXPECT_EQ(map.GetCount(), 12);
    // LookupKey hands out the key text held by the map rather than a copy in a CString.
    LPCTSTR stored = nullptr;
    EXPECT_TRUE(map.LookupKey(u"zz", stored));
    EXPECT_EQ(CString(stored), u"zz");

    const Bytes got = Store([&](CArchive& ar) { map.Serialize(ar); });
    EXPECT_EQ((Bytes(got.begin(), got.begin() + 8)), (Bytes{12, 0, 0xFF, 0xFE, 0xFF, 2, 'z', 0}));
    // Loading re-inserts in stored order, so keys sharing a bucket come back
    // in reverse, as they always have.
    CMapStringToString back;
    Load(got, [&](CArchive& ar) { back.Serialize(ar); });
    // The re-added "a" was stored before "r", and loading puts the later one in front, so the pair
    // comes back as "r", "a".
    EXPECT_EQ(MapOrder(back), (std::vector<CString>{u"zz", u"BaseDir", u"SubDelay", u"\u00E9t\u00E9", u"q", u"r",
                                                    u"a", u"Settings", u"b", u"c", u"IsPAL", u"TxtStyle"}));

    map.InitHashTable(31); // with entries present they move, nothing is lost
    EXPECT_EQ(map.GetCount(), 12);
    EXPECT_TRUE(map.Lookup(u"SubDelay", v));
    // Only the number of keys is compared, because 31 buckets give a different order.
    EXPECT_EQ(MapOrder(map).size(), 12u);
}

TEST(MapTest, PointerMap)
{
    CMapPtrToPtr map;
    int a = 0;
    int b = 0;
    map[&a] = &b;
    // A null value is still an entry and counts in the walk below.
    map.SetAt(&b, nullptr);
    void* v = nullptr;
    EXPECT_TRUE(map.Lookup(&a, v));
    EXPECT_EQ(v, &b);
    // The hash drops the low four bits of the address: 0x1230 becomes 0x123.
    EXPECT_EQ(CMapPtrToPtr::HashKey(reinterpret_cast<void*>(0x1230)), 0x123u);
    int seen = 0;
    void* key;
    // Only the number of pairs is checked, as their order depends on where a and b happen to lie
    // in memory.
    for (POSITION p = map.GetStartPosition(); p; ++seen)
        map.GetNextAssoc(p, key, v);
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(map.RemoveKey(&a));
    EXPECT_EQ(map.GetCount(), 1);
}

} // namespace
