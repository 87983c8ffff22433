// Play lists: entries, link slots, copies and the archive record.

#include "ModelTestSupport.h"

#include "model/objects/CProjLoadScope.h"
#include "model/tracks/CDvdPlayList.h"

#include <memory>

namespace {

std::vector<CDvdTgtProjObj*> Entries(const CDvdPlayList& list)
{
    // GetNext returns the entry at pos and moves pos on; it becomes null after the last entry. An
    // empty list starts with a null position and gives an empty vector.
    std::vector<CDvdTgtProjObj*> out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(list.GetNext(pos));
    return out;
}

TEST(PlayListTest, InsertAtAppendsOutsideTheList)
{
    CDvdTgtProjObj a, b, c, d, e;
    CDvdPlayList list;
    list.InsertAt(&a, 0);
    list.InsertAt(&b, 1);  // equal to the count
    list.InsertAt(&c, 7);  // beyond it
    list.InsertAt(&d, -1); // negative
    // The list reads a, b, c, d at this point, so index 1 places e between a and b.
    list.InsertAt(&e, 1);  // before b
    EXPECT_EQ(Entries(list), (std::vector<CDvdTgtProjObj*>{&a, &e, &b, &c, &d}));
    EXPECT_EQ(list.GetLinkSource()->GetLinkCount(), 5);
    EXPECT_EQ(list.Find(&c), list.FindIndex(3));
    // Index 5 equals the count and has no position, just like a negative index.
    EXPECT_EQ(list.FindIndex(5), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
    list.RemoveAt(list.FindIndex(0));
    EXPECT_FALSE(a.GetLinkTarget()->HasReferences());
    // A null position is an error here, not a request to do nothing, although FindIndex returns
    // null for a bad index. Callers have to check before they remove.
    EXPECT_THROW(list.RemoveAt(nullptr), CInvalidArgException);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetLinkSource()->GetLinkCount(), 0);
}

TEST(PlayListTest, TrackStandingTwiceLeavesWithBothEntries)
{
    CDvdTgtProjObj other;
    auto* track = new CDvdTgtProjObj;
    CDvdPlayList list;
    list.InsertAt(track, 0);
    list.InsertAt(&other, 1);
    // The same track may stand in the list more than once, and each entry registers separately.
    list.InsertAt(track, 2);
    list.SetTarget(track);
    // Two entries and the end target make three registrations from one holder. The deletion below
    // has to undo all three and leave the link to other, hence the count of 1 at the end.
    EXPECT_EQ(track->GetLinkTarget()->CountReferences(list.GetLinkSource()), 3);
    delete track;
    EXPECT_EQ(Entries(list), (std::vector<CDvdTgtProjObj*>{&other}));
    EXPECT_EQ(list.GetTarget(), nullptr);
    EXPECT_EQ(list.GetLinkSource()->GetLinkCount(), 1);
}

TEST(PlayListTest, LinkSlots)
{
    CDvdTgtProjObj a, b, c;
    CDvdPlayList list;
    // Slot 0 is the end action and slot n is entry n, counted from 1. The slot count is therefore
    // the number of entries plus one, and an empty list still has one slot.
    EXPECT_EQ(list.GetLinkSlotCount(), 1);
    EXPECT_EQ(list.GetLinkSlotName(0), u"End action");
    list.InsertAt(&a, 0);
    list.InsertAt(&b, 1);
    EXPECT_EQ(list.GetLinkSlotCount(), 3);
    EXPECT_EQ(list.GetLinkSlotName(2), u"Entry 2");
    EXPECT_TRUE(list.GetLinkSlotName(3).IsEmpty());
    // A negative slot gets the name of slot 0, while a slot past the end gets an empty name.
    EXPECT_EQ(list.GetLinkSlotName(-4), u"End action");
    EXPECT_EQ(list.GetLinkSlotExclusions(0), 0);
    EXPECT_EQ(list.GetLinkSlotExclusions(1), 5);

    EXPECT_EQ(list.GetLinkSlotTarget(5), nullptr);
    // With two entries the last slot is 2. Setting slot 5 neither appends an entry nor registers
    // c.
    list.SetLinkSlotTarget(5, &c);
    EXPECT_FALSE(c.GetLinkTarget()->HasReferences());
    // Slot 2 is the entry at list index 1, so c takes the place of b, and b loses its
    // registration.
    list.SetLinkSlotTarget(2, &c);
    EXPECT_EQ(list.GetLinkSlotTarget(2), &c);
    EXPECT_FALSE(b.GetLinkTarget()->HasReferences());
    list.SetLinkSlotTarget(0, &a);
    EXPECT_EQ(list.GetTarget(), &a);
    // a now stands as the first entry and as the end target.
    EXPECT_EQ(a.GetLinkTarget()->GetReferenceCount(), 2);
}

TEST(PlayListTest, CopyOfASelfRepeatingListRepeatsItself)
{
    CDvdTgtProjObj track;
    CDvdPlayList list;
    list.SetName(u"Loop");
    list.InsertAt(&track, 0);
    list.InsertAt(&list, 1);
    list.SetTarget(&list);
    // A reference of the list to itself has to become a reference of the copy to itself, both as
    // end target and as entry. Taken over literally, it would make the copy jump back to the
    // original.
    std::unique_ptr<CDvdPlayList> copy(static_cast<CDvdPlayList*>(list.Clone()));
    EXPECT_EQ(CString(copy->GetName()), u"Loop");
    EXPECT_EQ(copy->GetTarget(), copy.get());
    EXPECT_EQ(Entries(*copy), (std::vector<CDvdTgtProjObj*>{&track, copy.get()}));
    // Self references are not registered, so a count on list would mean that the copy still points
    // at it.
    EXPECT_FALSE(list.GetLinkTarget()->HasReferences());
    EXPECT_EQ(track.GetLinkTarget()->GetReferenceCount(), 2);
}

TEST(PlayListTest, RecordAndReading)
{
    CDvdTgtProjObj track;
    CDvdPlayList list;
    list.InsertAt(&track, 0);
    list.InsertAt(&track, 1);
    const Bytes bytes = StoreBytes([&](CArchive& ar) { list.Serialize(ar); });
    // After the target record: a 32-bit count of 2, the track in full, then a
    // back-reference to it (the track is the archive's second entry, after
    // its class).
    ASSERT_GE(bytes.size(), 8u);
    Bytes tail(bytes.end() - 2, bytes.end());
    EXPECT_EQ(tail, (Bytes{0x02, 0x00}));
    // The fields add up to 30 bytes, so the count fills bytes 30 to 33. The same 30 bytes serve
    // below as the start of hand-made records.
    const std::size_t countAt = 1 + 2 + 1 + 16 + 2 + 4 + 4; // empty name, rect, no target, still, ops
    EXPECT_EQ(Bytes(bytes.begin() + countAt, bytes.begin() + countAt + 4), (Bytes{2, 0, 0, 0}));

    CDvdTgtProjObj old;
    CDvdPlayList read;
    // An entry from before the reading shows that loading replaces the list instead of adding to
    // it.
    read.InsertAt(&old, 0);
    {
        CProjLoadScope scope;
        LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
        ASSERT_EQ(read.GetCount(), 2);
        // The back-reference must lead to the object already read, not to a second copy of the
        // track.
        EXPECT_EQ(read.GetAt(read.FindIndex(0)), read.GetAt(read.FindIndex(1)));
        EXPECT_FALSE(old.GetLinkTarget()->HasReferences());
    } // the read track belongs to nobody and goes with the scope
    // The deleted track removed both of its entries from the list, which outlives the scope.
    EXPECT_TRUE(read.IsEmpty());

    // A count of 0 empties the list; a count beyond the data fails before
    // anything is made.
    Bytes empty(bytes.begin(), bytes.begin() + countAt);
    PutDword(empty, 0);
    read.InsertAt(&old, 0);
    LoadBytes(empty, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_TRUE(read.IsEmpty());
    Bytes huge(bytes.begin(), bytes.begin() + countAt);
    // The record claims 0xFFFFFFF0 entries but carries two more bytes. Reading must end with
    // endOfFile rather than trust the count.
    PutDword(huge, 0xFFFFFFF0u);
    PutWord(huge, 0);
    // The exception is caught by hand because its cause is checked as well as its type.
    try {
        LoadBytes(huge, [&](CArchive& ar) { read.Serialize(ar); });
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

} // namespace
