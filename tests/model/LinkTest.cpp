// Jump targets and their holders: registration on both sides, clearing on
// deletion, copies, self targets and the build map.

#include "ModelTestSupport.h"

#include "model/objects/CDvdRemoteCtrl.h"
#include "model/objects/CDvdTgtProjObj.h"
#include "model/tracks/CDvdPlayList.h"

#include <memory>

namespace {

TEST(LinkTest, DeletingATargetClearsEveryHolder)
{
    // The target lives on the heap because it has to die before its holders, which stay on the
    // stack to be asked afterwards.
    auto* target = new CDvdTgtProjObj;
    CDvdTgtProjObj track;     // stands for a track: its end target
    CDvdRemoteCtrl remote;
    CDvdPlayList other;       // another object's end target
    track.SetTarget(target);
    remote.SetKeyTarget(3, target);
    other.SetTarget(target);
    // One registration for each holder: the end target of track, key 3 of the remote and the end
    // target of the play list, so 3 in all.
    EXPECT_EQ(target->GetLinkTarget()->GetReferenceCount(), 3);
    EXPECT_TRUE(target->GetLinkTarget()->HasReferences());

    delete target;
    EXPECT_EQ(track.GetTarget(), nullptr);
    EXPECT_EQ(remote.GetKeyTarget(3), nullptr);
    EXPECT_EQ(other.GetTarget(), nullptr);
    // Clearing has two sides. Besides the null pointers above, each holder's own source must have
    // dropped its link, or it would still list a target that no longer exists.
    EXPECT_EQ(track.GetLinkSource()->GetLinkCount(), 0);
    EXPECT_EQ(remote.GetLinkSource()->GetLinkCount(), 0);
    EXPECT_EQ(other.GetLinkSource()->GetLinkCount(), 0);
}

TEST(LinkTest, ChangingATargetMovesTheRegistration)
{
    CDvdTgtProjObj a;
    CDvdTgtProjObj b;
    CDvdTgtProjObj holder;
    holder.SetTarget(&a);
    holder.SetTarget(&a); // the same target twice: one registration
    // CountReferences counts the registrations coming from one given holder, while
    // GetReferenceCount adds up those of all holders.
    EXPECT_EQ(a.GetLinkTarget()->CountReferences(holder.GetLinkSource()), 1);
    EXPECT_EQ(holder.GetLinkSource()->GetLinkCount(), 1);

    // The move takes the registration off a and puts one on b. Setting null afterwards removes the
    // last one and adds nothing, so the holder ends with 0 links.
    holder.SetTarget(&b);
    EXPECT_FALSE(a.GetLinkTarget()->HasReferences());
    EXPECT_EQ(b.GetLinkTarget()->GetReferenceCount(), 1);
    holder.SetTarget(nullptr);
    EXPECT_FALSE(b.GetLinkTarget()->HasReferences());
    EXPECT_EQ(holder.GetLinkSource()->GetLinkCount(), 0);
}

TEST(LinkTest, SelfTargetIsStoredWithoutRegistration)
{
    auto* menu = new CDvdTgtProjObj;
    auto* holder = new CDvdTgtProjObj;
    // An object that registered with itself would have to clear itself in the middle of its own
    // destruction. The pointer is therefore stored, but neither side counts it.
    menu->SetTarget(menu);
    holder->SetTarget(menu);
    EXPECT_EQ(menu->GetTarget(), menu);
    EXPECT_EQ(menu->GetLinkSource()->GetLinkCount(), 0);
    EXPECT_EQ(menu->GetLinkTarget()->GetReferenceCount(), 1); // the other holder only
    // menu dies first, while holder still points at it, so holder's pointer has to be cleared.
    delete menu;                                              // touches nothing freed
    EXPECT_EQ(holder->GetTarget(), nullptr);
    delete holder;
}

TEST(LinkTest, ObjectsPointingAtEachOtherDieInEitherOrder)
{
    // Each order of deletion gets its own fresh pair, since a pass ends with both objects gone.
    for (const bool firstDies : {true, false}) {
        SCOPED_TRACE(firstDies);
        auto* a = new CDvdPlayList;
        auto* b = new CDvdPlayList;
        a->SetTarget(b);
        b->SetTarget(a);
        a->InsertAt(b, 0);
        b->InsertAt(a, 0);
        // Index 0 puts b in front, so its list reads b, a. The entry for itself must not disturb
        // the counts checked below.
        b->InsertAt(b, 0); // itself: stored, not registered
        CDvdPlayList* dies = firstDies ? a : b;
        CDvdPlayList* stays = firstDies ? b : a;
        delete dies;
        EXPECT_EQ(stays->GetTarget(), nullptr);
        // The dead object held the other one twice, as end target and as entry, and both
        // registrations must be gone. In the pass where b stays, a registered self entry would
        // leave 1 here instead of 0.
        EXPECT_EQ(stays->GetLinkTarget()->GetReferenceCount(), 0);
        EXPECT_EQ(stays->Find(dies), nullptr);
        delete stays;
    }
}

TEST(LinkTest, CloneIsASecondHolder)
{
    auto* target = new CDvdTgtProjObj;
    auto* source = new CDvdTgtProjObj;
    source->SetName(u"Intro");
    const RECT r{1, 2, 3, 4};
    source->SetRect(&r);
    source->SetTarget(target);
    source->SetStillTime(CDvdTgtProjObj::kStillForever);
    source->SetProhibitedOps(0x41);
    source->GetBuildMap()->SetAt(3, 9);

    // A clone takes over name, target, still time and prohibited operations. The rectangle and the
    // build map start empty in the copy.
    std::unique_ptr<CDvdTgtProjObj> copy(static_cast<CDvdTgtProjObj*>(source->Clone()));
    EXPECT_EQ(CString(copy->GetName()), u"Intro");
    const RECT zero = copy->GetRect();
    // The edges are combined with OR, so the result is 0 just when all four are 0.
    EXPECT_EQ(zero.left | zero.top | zero.right | zero.bottom, 0);
    EXPECT_EQ(copy->GetStillTime(), -1);
    EXPECT_EQ(copy->GetProhibitedOps(), 0x41u);
    std::intptr_t value = 0;
    EXPECT_FALSE(copy->GetBuildMap()->Lookup(3, value));
    // The copy registers on its own behalf, which makes 2 with the source. Deleting the source
    // must then take away one registration and leave the copy's, through which the copy is cleared
    // when the target dies.
    EXPECT_EQ(target->GetLinkTarget()->GetReferenceCount(), 2);

    delete source;
    EXPECT_EQ(copy->GetTarget(), target);
    delete target;
    EXPECT_EQ(copy->GetTarget(), nullptr);
}

TEST(LinkTest, NullNameAndRectangle)
{
    CDvdProjObj obj;
    obj.SetName(u"x");
    obj.SetName(nullptr);
    EXPECT_EQ(CString(obj.GetName()), u"");
    const RECT r{5, 6, 7, 8};
    obj.SetRect(&r);
    // Real edges were set first, so the zeros below can come from nothing but the null call.
    obj.SetRect(nullptr);
    const RECT got = obj.GetRect();
    EXPECT_EQ(got.left | got.top | got.right | got.bottom, 0);
    std::unique_ptr<CDvdProjObj> copy(obj.Clone());
    EXPECT_TRUE(copy->IsKindOf(RUNTIME_CLASS(CDvdProjObj)));
}

TEST(LinkTest, BuildMapKeysAndReplacement)
{
    CBuildMap map;
    // 17 * 16 is 272, which leaves remainder 0 for both 16 and 17, as key 0 does. Keys that would
    // share a bucket in a table of either size must still be told apart, and -1 shows that
    // negative keys count as ordinary ones.
    for (int key : {0, 1, 2, 3, 5, 16, 17 * 16, -1})
        map.SetAt(key, key * 10);
    map.SetAt(3, 33);
    std::intptr_t value = 0;
    EXPECT_TRUE(map.Lookup(3, value));
    EXPECT_EQ(value, 33);
    EXPECT_TRUE(map.Lookup(17 * 16, value));
    EXPECT_EQ(value, 2720);
    EXPECT_TRUE(map.Lookup(-1, value));
    EXPECT_FALSE(map.Lookup(4, value));
    // The loop sets eight different keys. Setting 3 again replaced 30 with 33 and added no entry.
    EXPECT_EQ(map.GetCount(), 8);
    // A value holds a whole pointer: the build keeps its disc structures here.
    int structure = 0;
    map.SetAt(1, reinterpret_cast<std::intptr_t>(&structure));
    EXPECT_TRUE(map.Lookup(1, value));
    EXPECT_EQ(reinterpret_cast<int*>(value), &structure);
    map.RemoveAll();
    EXPECT_FALSE(map.Lookup(0, value));
}

TEST(LinkTest, DyingCurrentObjectLeavesTheApplicationState)
{
    auto* list = new CDvdPlayList;
    // The list is the current object when it dies, so its end has to withdraw it from the
    // application state as well as from its holders.
    CGlobal::Instance().SetCurrentObject(list->GetKindTag());
    EXPECT_EQ(list->GetKindTag()->GetKind(), 7);
    delete list;
    EXPECT_EQ(CGlobal::Instance().GetCurrentObject(), nullptr); // no project bound
}

TEST(LinkTest, PlainTargetHasNoSlots)
{
    CDvdTgtProjObj obj;
    // Even an object without slots hands out a usable slot interface, which answers with empty
    // values instead of a null pointer.
    CLinkSlots* slots = obj.GetLinkSlots();
    EXPECT_EQ(slots->GetLinkSlotCount(), 0);
    EXPECT_TRUE(slots->GetLinkSlotName(0).IsEmpty());
    EXPECT_EQ(slots->GetLinkSlotTarget(0), nullptr);
    // In a play list slot 0 is the end action. A plain target has no slot 0, so this call must not
    // reach its end target.
    slots->SetLinkSlotTarget(0, &obj);
    EXPECT_EQ(obj.GetTarget(), nullptr);
    EXPECT_EQ(slots->GetLinkSlotSource(0), 0);
    EXPECT_EQ(slots->GetLinkSlotExclusions(0), 0);
    EXPECT_TRUE(slots->GetLinkSlotNoneText(0).IsEmpty());
}

} // namespace
