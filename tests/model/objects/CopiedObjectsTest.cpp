// Copies waiting for a paste (CCopiedObjects): taken after undo and redo
// replaced every object, they point at the objects of the identities the
// copied ones pointed at (tracks, chapter marks, play lists, menus, other
// buttons); an object deleted since is none in them and counted; and a
// menu read with an arrow to another menu's button has that arrow none.

#include "tests/model/objects/ProjectFixture.h"

#include "core/state/CUndoHistory.h"
#include "model/objects/CCopiedObjects.h"
#include "model/objects/ProjectFile.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

std::uint64_t IdentityOf(const CDvdProjObj* object)
{
    return object ? object->GetIdentity() : 0;
}

// Each copy's links as identities: a button's or track's jump, a play
// list's entries.
std::vector<std::uint64_t> Links(const CDvdProjObj* object)
{
    std::vector<std::uint64_t> links;
    if (const auto* button = dynamic_cast<const CDvdMenuButton*>(object))
        links.push_back(IdentityOf(button->GetTarget()));
    if (const auto* list = dynamic_cast<const CDvdPlayList*>(object))
        for (POSITION pos = list->GetHeadPosition(); pos;)
            links.push_back(IdentityOf(list->GetNext(pos)));
    if (const auto* target = dynamic_cast<const CDvdTgtProjObj*>(object))
        links.push_back(IdentityOf(target->GetTarget()));
    return links;
}

TEST(CopiedObjectsTest, TakenCopiesNameTheObjectsUndoAndRedoGaveBack)
{
    CDvdProject project;
    projectfixture::Shape shape;
    shape.buttons = 4; // a track, a mark, a play list, another button's proxy
    projectfixture::Build(project, CAssetToken(), CAssetToken(), shape);
    std::vector<const CDvdProjObj*> originals;
    for (int b = 0; b < 4; ++b)
        originals.push_back(project.GetMenuAt(1)->GetButtonAt(b));
    originals.push_back(project.GetTrackAt(2));
    originals.push_back(project.GetPlayListAt(0));
    const int reached = project.GetPlayListAt(0)->GetLinkTarget()->GetReferenceCount();
    std::vector<std::unique_ptr<CDvdProjObj>> copies;
    std::vector<std::vector<std::uint64_t>> expected;
    for (const CDvdProjObj* original : originals) {
        copies.emplace_back(original->Clone());
        expected.push_back(Links(original));
        for (std::uint64_t link : expected.back())
            ASSERT_NE(link, 0u);
    }
    CUndoHistory& history = project.GetUndoHistory();
    history.Snapshot();
    const CCopiedObjects copied(&project, std::move(copies));
    // A copy waiting is no jump: the play list is reached as often as before.
    EXPECT_EQ(project.GetPlayListAt(0)->GetLinkTarget()->GetReferenceCount(), reached);
    project.AddTrack(-1, nullptr);
    history.Snapshot();
    ASSERT_TRUE(history.Undo());
    project.ReleaseReplacedObjects();
    ASSERT_TRUE(history.Redo());
    project.ReleaseReplacedObjects();
    ASSERT_TRUE(history.Undo());
    project.ReleaseReplacedObjects();

    CCopiedObjects::Taken taken = copied.Take(&project);
    ASSERT_EQ(taken.objects.size(), originals.size());
    EXPECT_EQ(taken.goneTargets, 0);
    for (std::size_t i = 0; i < taken.objects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Links(taken.objects[i].get()), expected[i]);
    }
    // The targets found are the project's own: the proxy's button is in it.
    auto* jumpsToButton = static_cast<CDvdMenuButton*>(taken.objects[3].get());
    EXPECT_EQ(jumpsToButton->GetTarget(), project.GetMenuAt(1)->GetButtonAt(0)->PeekTargetProxy());
    taken.objects.clear();

    // The play list the third button jumps to, deleted and not undone.
    project.DeleteObject(CDvdProject::TYPE_PLAYLIST, project.GetPlayListAt(0));
    taken = copied.Take(&project);
    ASSERT_EQ(taken.objects.size(), originals.size());
    EXPECT_EQ(taken.goneTargets, 1);
    EXPECT_EQ(static_cast<CDvdMenuButton*>(taken.objects[2].get())->GetTarget(), nullptr);
    EXPECT_EQ(Links(taken.objects[0].get()), expected[0]);
}

// Two buttons copied together, the first jumping to the second's proxy and
// the third to a track: while the originals are there the jumps lead to
// them; once the second is gone (a cut) its jump comes out as one to lead
// among the copies, not as a target gone; taken in another project (a new
// history), the track's jump counts as of the project open at the copy.
TEST(CopiedObjectsTest, JumpsAmongTheCopiesAndToAnotherProject)
{
    CDvdProject project;
    projectfixture::Shape shape;
    shape.buttons = 4; // 0: a track, 3: button 0's proxy
    projectfixture::Build(project, CAssetToken(), CAssetToken(), shape);
    CDvdMenu* menu = project.GetMenuAt(1);
    CDvdMenuButton* toTrack = menu->GetButtonAt(0);
    CDvdMenuButton* toButton = menu->GetButtonAt(3);
    ASSERT_EQ(toButton->GetTarget(), toTrack->PeekTargetProxy());
    std::vector<std::unique_ptr<CDvdProjObj>> copies;
    copies.emplace_back(toButton->Clone());
    copies.emplace_back(toTrack->Clone());
    const CCopiedObjects copied(&project, std::move(copies), {{toTrack->PeekTargetProxy(), 1}}, true);

    CCopiedObjects::Taken taken = copied.Take(&project);
    EXPECT_TRUE(taken.cut);
    EXPECT_TRUE(taken.innerJumps.empty());
    EXPECT_EQ(static_cast<CDvdMenuButton*>(taken.objects[0].get())->GetTarget(), toTrack->PeekTargetProxy());

    menu->RemoveItem(toTrack);
    taken = copied.Take(&project);
    ASSERT_EQ(taken.innerJumps.size(), 1u);
    EXPECT_EQ(taken.innerJumps[0].from, 0u);
    EXPECT_EQ(taken.innerJumps[0].to, 1u);
    EXPECT_EQ(taken.goneTargets, 0);
    EXPECT_EQ(static_cast<CDvdMenuButton*>(taken.objects[0].get())->GetTarget(), nullptr);

    CDvdProject other;
    projectfixture::Build(other, CAssetToken(), CAssetToken(), shape);
    other.GetUndoHistory().Clear();
    taken = copied.Take(&other);
    EXPECT_EQ(taken.innerJumps.size(), 1u);
    EXPECT_EQ(taken.goneTargets, 1);
    EXPECT_EQ(taken.otherProject, 1);
    // Taken again in the copied project, the track is there.
    taken = copied.Take(&project);
    EXPECT_EQ(taken.otherProject, 0);
}

TEST(CopiedObjectsTest, AnArrowToAnotherMenusButtonIsNoneOnceRead)
{
    CDvdProject project;
    projectfixture::Build(project, CAssetToken(), CAssetToken());
    CDvdMenuButton* here = project.GetMenuAt(0)->GetButtonAt(0);
    CDvdMenuButton* there = project.GetMenuAt(1)->GetButtonAt(1);
    here->SetAutoNavigation(FALSE);
    here->SetNeighbour(CDvdMenuButton::DIR_UP, there);
    here->SetNeighbour(CDvdMenuButton::DIR_DOWN, project.GetMenuAt(0)->GetButtonAt(1));
    // Another menu's button is no arrow of this one's, before and after a save.
    EXPECT_EQ(here->GetNeighbour(CDvdMenuButton::DIR_UP, true), nullptr);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        SerializeProjectFile(ar, project);
        ar.Close();
    }
    file.SeekToBegin();
    CDvdProject read;
    {
        CArchive ar(&file, CArchive::load);
        SerializeProjectFile(ar, read);
    }
    CDvdMenuButton* back = read.GetMenuAt(0)->GetButtonAt(0);
    EXPECT_EQ(back->GetNeighbour(CDvdMenuButton::DIR_UP, true), nullptr);
    EXPECT_EQ(back->GetNeighbour(CDvdMenuButton::DIR_DOWN, true), read.GetMenuAt(0)->GetButtonAt(1));
}

} // namespace
