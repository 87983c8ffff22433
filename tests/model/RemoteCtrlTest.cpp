// The six remote-control keys: registration, names and the archive record.

#include "ModelTestSupport.h"

#include "model/objects/CDvdRemoteCtrl.h"

namespace {

TEST(RemoteCtrlTest, OneTargetOnAllSixKeys)
{
    auto* menu = new CDvdTgtProjObj;
    CDvdRemoteCtrl remote;
    // Slot numbers and key numbers are the same, 0 to 5, so targets set through the slot interface
    // are read back with GetKeyTarget.
    for (int key = 0; key < CDvdRemoteCtrl::kKeyCount; ++key)
        remote.SetLinkSlotTarget(key, menu);
    // Registrations are counted per key, not per holder: one remote with the same menu on six keys
    // gives 6.
    EXPECT_EQ(menu->GetLinkTarget()->CountReferences(remote.GetLinkSource()), 6);
    EXPECT_EQ(remote.GetLinkSource()->GetLinkCount(), 6);
    delete menu;
    for (int key = 0; key < CDvdRemoteCtrl::kKeyCount; ++key)
        EXPECT_EQ(remote.GetKeyTarget(key), nullptr) << key;
    EXPECT_EQ(remote.GetLinkSource()->GetLinkCount(), 0);
}

TEST(RemoteCtrlTest, AssignResetAndKeysOutOfRange)
{
    CDvdTgtProjObj a;
    CDvdTgtProjObj b;
    CDvdRemoteCtrl first;
    first.SetKeyTarget(0, &a);
    first.SetKeyTarget(5, &b);
    // Keys run from 0 to 5. A key outside that range is ignored when set, and reads as null.
    first.SetKeyTarget(6, &a);  // no such key
    first.SetKeyTarget(-1, &a);
    EXPECT_EQ(first.GetKeyTarget(6), nullptr);
    CDvdRemoteCtrl second;
    second.SetKeyTarget(2, &a);
    // Assign replaces all the keys, including those that are empty in first: key 2 held a in
    // second and ends up null.
    second.Assign(first);
    EXPECT_EQ(second.GetKeyTarget(0), &a);
    EXPECT_EQ(second.GetKeyTarget(2), nullptr);
    EXPECT_EQ(second.GetKeyTarget(5), &b);
    // Key 0 of first and key 0 of second each hold a. Reset below gives back the registration of
    // second and leaves that of first.
    EXPECT_EQ(a.GetLinkTarget()->GetReferenceCount(), 2);
    second.Reset();
    EXPECT_EQ(a.GetLinkTarget()->GetReferenceCount(), 1);
    EXPECT_EQ(second.GetLinkSource()->GetLinkCount(), 0);
}

TEST(RemoteCtrlTest, SlotNames)
{
    CDvdRemoteCtrl remote;
    EXPECT_EQ(remote.GetLinkSlotCount(), 6);
    const char16_t* names[] = {u"Remote key:Title menu",   u"Remote key:Root menu",  u"Remote key:Subpicture menu",
                               u"Remote key:Audio menu",   u"Remote key:Angle menu", u"Remote key:Chapter menu"};
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(remote.GetLinkSlotName(slot), names[slot]) << slot;
    EXPECT_TRUE(remote.GetLinkSlotName(6).IsEmpty());
}

TEST(RemoteCtrlTest, ReadingReplacesEveryKey)
{
    CDvdTgtProjObj target;
    target.SetName(u"T");
    CDvdRemoteCtrl written;
    written.SetKeyTarget(1, &target);
    // The target is written in full inside the remote's record, so reading makes a new object.
    const Bytes bytes = StoreBytes([&](CArchive& ar) { written.Serialize(ar); });
    // Key 0 is none, key 1 a new CDvdTgtProjObj record, keys 2 to 5 none.
    ASSERT_GE(bytes.size(), 4u);
    // Each key begins with a 16-bit tag. 0 stands for a null object, and 0xFFFF announces a class
    // not yet seen in the archive, here for key 1.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xFF);

    CDvdTgtProjObj old;
    CDvdRemoteCtrl read;
    // Filling all six keys first makes sure that a null in the record really overwrites what was
    // there.
    for (int key = 0; key < 6; ++key)
        read.SetKeyTarget(key, &old);
    CDvdTgtProjObj* loaded = nullptr;
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    loaded = read.GetKeyTarget(1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(CString(loaded->GetName()), u"T");
    for (int key : {0, 2, 3, 4, 5})
        EXPECT_EQ(read.GetKeyTarget(key), nullptr) << key;
    EXPECT_FALSE(old.GetLinkTarget()->HasReferences());
    // The remote does not own its targets, so the test deletes the loaded one, and key 1 is
    // cleared by that deletion.
    delete loaded;
    EXPECT_EQ(read.GetKeyTarget(1), nullptr);
}

} // namespace
