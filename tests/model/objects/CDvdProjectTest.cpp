#include "tests/model/ModelTestSupport.h"

#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuText.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ProjectFile.h"
#include "core/state/CUndoHistory.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "model/tracks/CDvdTrackSubpic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const CStringList& list)
{
    std::vector<std::string> lines;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        lines.push_back(list.GetNext(pos).ToUtf8());
    return lines;
}

std::string Text(UINT id, UINT prefix)
{
    return (CString(CResString(prefix, RESSTR_COLON)) + u" " + CString(CResString(id))).ToUtf8();
}

std::vector<std::string> Names(const CDvdProject& project, int type)
{
    std::vector<std::string> names;
    for (POSITION pos = project.GetFirstPosition(type); pos;)
        names.push_back(CString(project.GetNext(type, pos)->GetName()).ToUtf8());
    return names;
}

} // namespace

TEST(CDvdProjectTest, NewProjectIsEmptyAndNamed)
{
    CDvdProject project;
    EXPECT_EQ(CString(project.GetName()), CString(CResString(CDvdProject::kNameText)));
    EXPECT_EQ(project.GetMenuCount(), 0);
    EXPECT_EQ(project.GetTrackCount(), 0);
    EXPECT_EQ(project.GetPlayListCount(), 0);
    EXPECT_EQ(project.GetFirstPlay(), nullptr);
    EXPECT_EQ(project.Clone(), nullptr);
    EXPECT_EQ(project.GetLinkSlotCount(), 7);
    EXPECT_EQ(project.GetLinkSlotName(0), CString(CResString(155)));
    EXPECT_EQ(project.GetLinkSlotName(7), CString());
    EXPECT_EQ(project.GetObjectAt(3, 0), nullptr);
    EXPECT_DOUBLE_EQ(project.GetEstimatedSize(), 0.0);
}

TEST(CDvdProjectTest, TrackLimitAndFirstFreeNumber)
{
    CDvdProject project;
    for (int i = 0; i < 99; ++i)
        ASSERT_NE(project.AddTrack(-1, nullptr), nullptr);
    EXPECT_EQ(project.AddTrack(-1, nullptr), nullptr);
    EXPECT_EQ(project.GetTrackCount(), 99);
    project.DeleteTrack(project.GetTrackAt(49)); // "Track 50"
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(CString(track->GetName()), CString(u"Track 50"));
    EXPECT_EQ(project.GetCurrentTrack(), track);
}

TEST(CDvdProjectTest, NamesCompareWithRegardToCase)
{
    CDvdProject project;
    CString taken;
    taken.Format(CResString(CDvdProject::kMenuNameText), 1);
    project.AddMenu(-1, nullptr)->SetName(taken.MakeUpper());
    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    CString expected;
    expected.Format(CResString(CDvdProject::kMenuNameText), 1);
    EXPECT_EQ(CString(menu->GetName()), expected);
    // A taken name moves on to the next number.
    EXPECT_EQ(CString(project.AddMenu(-1, nullptr)->GetName()).ToUtf8(), "Menu 2");
}

TEST(CDvdProjectTest, PlayListNamesStayUniquePastTenThousand)
{
    CDvdProject project;
    // Every number up to 10000 taken; each list is added as number 1, then renamed.
    for (int n = 10000; n >= 1; --n) {
        CString name;
        name.Format(u"Play list %d", n);
        project.AddPlayList(-1, nullptr)->SetName(name);
    }
    EXPECT_EQ(CString(project.AddPlayList(-1, nullptr)->GetName()).ToUtf8(), "Play list 10001");
}

TEST(CDvdProjectTest, InsertionIndexBeyondTheEndAppends)
{
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        CDvdProject project;
        project.AddObject(type, -1, nullptr);
        project.AddObject(type, -1, nullptr);
        CDvdProjObj* last = project.AddObject(type, 7, nullptr);
        EXPECT_EQ(project.GetObjectIndex(type, last), 2);
        CDvdProjObj* first = project.AddObject(type, 0, nullptr);
        EXPECT_EQ(project.GetObjectIndex(type, first), 0);
        EXPECT_EQ(project.GetCurrent(type), first);
        EXPECT_EQ(project.GetObjectType(first), type);
    }
}

TEST(CDvdProjectTest, MoveObjectTable)
{
    struct Row {
        const char* name;
        int from;
        int to;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"first to the end", 0, 5, {"Track 2", "Track 3", "Track 1"}},
        {"last to the front", 2, 0, {"Track 3", "Track 1", "Track 2"}},
        {"first before the third", 0, 1, {"Track 2", "Track 1", "Track 3"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CDvdProject project;
        for (int i = 0; i < 3; ++i)
            project.AddTrack(-1, nullptr);
        project.MoveTrack(project.GetTrackAt(row.from), row.to);
        EXPECT_EQ(Names(project, CDvdProject::TYPE_TRACK), row.expected);
    }
    // An object of no list, or of another list, changes nothing.
    CDvdProject project;
    project.AddTrack(-1, nullptr);
    CDvdTrack stranger;
    project.MoveTrack(&stranger, 0);
    project.MoveObject(CDvdProject::TYPE_MENU, project.GetTrackAt(0), 0);
    EXPECT_EQ(project.GetTrackCount(), 1);
    EXPECT_EQ(project.GetMenuCount(), 0);
}

TEST(CDvdProjectTest, DeletingMovesTheCurrentObject)
{
    CDvdProject project;
    CDvdMenu* one = project.AddMenu(-1, nullptr);
    CDvdMenu* two = project.AddMenu(-1, nullptr);
    CDvdMenu* three = project.AddMenu(-1, nullptr);
    project.SetCurrentMenu(one);
    project.DeleteMenu(one);
    EXPECT_EQ(project.GetCurrentMenu(), two); // the next one
    project.SetCurrentMenu(three);
    project.DeleteMenu(three);
    EXPECT_EQ(project.GetCurrentMenu(), two); // the previous one when it was last
    project.DeleteMenu(two);
    EXPECT_EQ(project.GetCurrentMenu(), nullptr);
    EXPECT_FALSE(project.HasMenus());
    project.DeleteMenu(nullptr);
}

TEST(CDvdProjectTest, DeletingClearsFirstPlayAndKeys)
{
    CDvdProject project;
    CDvdMenu* menu = project.AddFirstMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(project.GetFirstPlay(), menu);
    EXPECT_EQ(project.GetRemoteCtrl().GetKeyTarget(0), menu);
    EXPECT_EQ(project.GetRemoteCtrl().GetKeyTarget(1), menu);
    EXPECT_EQ(project.GetLinkSlotTarget(2), menu);
    project.DeleteMenu(menu);
    EXPECT_EQ(project.GetFirstPlay(), nullptr);
    EXPECT_EQ(project.GetLinkSlotTarget(1), nullptr);
    EXPECT_EQ(project.GetLinkSource()->GetLinkCount(), 0);
}

TEST(CDvdProjectTest, NewMenuTakesModeAndStandardOfTheFirst)
{
    SettingGuard guard(CGlobal::SETTING_ISPAL);
    CGlobal::Instance().SetSettingInt(CGlobal::SETTING_ISPAL, 0);
    CDvdProject project;
    CDvdMenu* first = project.AddMenu(-1, nullptr);
    first->SetDisplayMode(2);
    first->SetPAL(TRUE);
    CDvdMenu* second = project.AddMenu(-1, nullptr);
    EXPECT_EQ(second->GetDisplayMode(), 2);
    EXPECT_TRUE(second->GetPAL());
    // A copy takes them as well, and a source of another class counts as none.
    CDvdTrack track;
    CDvdProjObj* third = project.AddObject(CDvdProject::TYPE_MENU, -1, &track);
    ASSERT_NE(dynamic_cast<CDvdMenu*>(third), nullptr);
    EXPECT_EQ(static_cast<CDvdMenu*>(third)->GetDisplayMode(), 2);
}

TEST(CDvdProjectTest, ValidateANewProject)
{
    CDvdProject project;
    CStringList warnings;
    CStringList errors;
    errors.AddTail(u"stale");
    EXPECT_EQ(project.Validate(warnings, errors), 0);
    EXPECT_EQ(Lines(errors), (std::vector<std::string>{Text(399, 398), Text(411, 398)}));
    EXPECT_EQ(Lines(warnings), (std::vector<std::string>{Text(400, 397), Text(401, 397)}));
}

TEST(CDvdProjectTest, ValidateShortensSubpicturesThatCrossAMark)
{
    struct Row {
        int mark;
        int start;
        int length;
        bool warned;
    };
    const Row rows[] = {{120, 120, 80, true}, {180, 100, 80, true}, {100, 100, 100, false}, {200, 100, 100, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mark);
        CDvdProject project;
        CDvdTrack* track = project.AddTrack(-1, nullptr);
        track->AddMark(0, row.mark, u"cut");
        auto* item = new CDvdTrackSubpic(track);
        item->SetTimeSpan(100, 100);
        ASSERT_EQ(item->AppendToStream(2, nullptr, nullptr), 1);
        CStringList warnings;
        CStringList errors;
        project.Validate(warnings, errors);
        EXPECT_EQ(item->GetStart(), row.start);
        EXPECT_EQ(item->GetLength(), row.length);
        CString expected;
        expected.Format(CResString(396), static_cast<LPCTSTR>(track->GetMarkAt(track->GetFirstMarkPosition())->GetDisplayName()));
        const std::vector<std::string> lines = Lines(warnings);
        const bool warned =
            std::find(lines.begin(), lines.end(), (CString(CResString(397, RESSTR_COLON)) + u" " + expected).ToUtf8()) !=
            lines.end();
        EXPECT_EQ(warned, row.warned);
    }
}

TEST(CDvdProjectTest, ValidateNamesWhatNothingReaches)
{
    CDvdProject project;
    CDvdMenu* menu = project.AddFirstMenu();
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    CDvdPlayList* list = project.AddPlayList(-1, nullptr);
    menu->SetTarget(track);
    CStringList warnings;
    CStringList errors;
    EXPECT_EQ(project.Validate(warnings, errors), 0); // the track has no video
    const auto has = [](const CStringList& l, UINT id, const CString& name) {
        CString text;
        text.Format(CResString(id), static_cast<LPCTSTR>(name));
        for (POSITION pos = l.GetHeadPosition(); pos;) {
            if (l.GetNext(pos).Find(text) >= 0)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(has(errors, 394, track->GetName()));
    EXPECT_FALSE(has(warnings, 413, track->GetName()));
    EXPECT_TRUE(has(warnings, 395, track->GetName()));
    EXPECT_FALSE(has(warnings, 413, menu->GetName()));
    EXPECT_TRUE(has(warnings, 413, list->GetName()));
    EXPECT_TRUE(has(warnings, 414, list->GetName()));
}

TEST(CDvdProjectTest, SetCurrentChecksTheClass)
{
    CDvdProject project;
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    project.SetCurrent(CDvdProject::TYPE_MENU, track);
    EXPECT_EQ(project.GetCurrentMenu(), nullptr);
    project.SetCurrent(CDvdProject::TYPE_TRACK, track);
    EXPECT_EQ(project.GetCurrent(CDvdProject::TYPE_TRACK), track);
    EXPECT_EQ(project.GetCurrentTrackTag(), track->GetKindTag());
    POSITION pos = project.GetFirstTrackPosition();
    EXPECT_EQ(project.GetNextProjObj(pos), track);
    EXPECT_EQ(pos, nullptr);
}

TEST(CDvdProjectTest, ResetNeverHandsTheCurrentObjectToADeletedMenu)
{
    CDvdProject project;
    CGlobal& global = CGlobal::Instance();
    global.SetDocument(&project, nullptr);
    CDvdMenu* current = project.AddMenu(-1, nullptr);
    CDvdMenu* other = project.AddMenu(-1, nullptr);
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    CDvdTrack* later = project.AddTrack(-1, nullptr);
    project.SetCurrentMenu(current);
    project.SetCurrentTrack(track);
    // The current object is an item of a menu deleted after the current menu.
    CDvdMenuText text;
    CDvdMenuObj* item = other->AddItem(&text, -1);
    global.SetCurrentObject(item->GetKindTag());
    project.Reset();
    EXPECT_EQ(global.GetCurrentObject(), project.GetProjectTag());
    // And a chapter mark of a track deleted after the current track.
    track = project.AddTrack(-1, nullptr);
    later = project.AddTrack(-1, nullptr);
    project.SetCurrentTrack(track);
    global.SetCurrentObject(later->AddMark(0, 5, nullptr)->GetKindTag());
    project.Reset();
    EXPECT_EQ(global.GetCurrentObject(), project.GetProjectTag());
    global.SetDocument(nullptr, nullptr);
}

namespace {

// A window as the deletions reach it: what it heard, and what the project
// and the object read at that moment.
class GoneListener : public CProjectListener {
public:
    explicit GoneListener(CDvdProject& project) : m_project(project) {}
    void OnProjectChange(CProjectListener*, UINT, LPARAM) override {}
    void OnObjectGone(const CObject* object) override
    {
        heard.push_back(object);
        auto* gone = dynamic_cast<const CDvdProjObj*>(object);
        names.push_back(gone ? CString(gone->GetName()).ToUtf8() : std::string());
        const int type = gone ? CDvdProject::GetObjectType(gone) : -1;
        listed.push_back(type >= 0 && m_project.GetObjectIndex(type, gone) >= 0);
        counts.push_back(m_project.GetMenuCount() + m_project.GetTrackCount());
    }

    std::vector<const CObject*> heard;
    std::vector<std::string> names;  // read from the object as it is heard of
    std::vector<bool> listed;        // whether the project still listed it
    std::vector<int> counts;         // the project's menus and tracks then

private:
    CDvdProject& m_project;
};

// A project the windows show, with one window listening.
class CDvdProjectGoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        global.SetListener(&window, 5);
        global.SetDocument(&project, nullptr);
    }
    void TearDown() override
    {
        global.SetDocument(nullptr, nullptr);
        global.SetListener(nullptr, 5);
    }

    CGlobal& global = CGlobal::Instance();
    CDvdProject project;
    GoneListener window{project};
};

} // namespace

TEST_F(CDvdProjectGoneTest, WindowsHearOfAnObjectGoingAfterItLeftTheProjectAndBeforeItIsFreed)
{
    project.AddMenu(-1, nullptr)->SetName(u"Kept");
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    track->SetName(u"Played");
    project.SetCurrentTrack(track);

    // One object: heard once, whole, out of the project's list.
    project.DeleteTrack(track);
    ASSERT_EQ(window.heard.size(), 1u);
    EXPECT_EQ(window.heard[0], static_cast<const CObject*>(track));
    EXPECT_EQ(window.names[0], "Played");
    EXPECT_FALSE(window.listed[0]);
    EXPECT_EQ(project.GetCurrentTrack(), nullptr);

    // The whole project: heard as null once the project is empty.
    project.AddTrack(-1, nullptr);
    project.Reset();
    ASSERT_EQ(window.heard.size(), 2u);
    EXPECT_EQ(window.heard[1], nullptr);
    EXPECT_EQ(window.counts[1], 0);

    // A project the windows do not show (a build's copy) tells nobody.
    project.AddTrack(-1, nullptr);
    global.SetDocument(nullptr, nullptr);
    project.DeleteTrack(project.GetTrackAt(0));
    project.AddTrack(-1, nullptr);
    project.Reset();
    EXPECT_EQ(window.heard.size(), 2u);
}

// Opening a saved file over the project and the undo step that replaced the
// objects free whole menus, tracks and play lists too: the windows hear first.
TEST_F(CDvdProjectGoneTest, WindowsHearOfObjectsAnOpenOrAnUndoReplacedBeforeTheyAreFreed)
{
    project.AddMenu(-1, nullptr)->SetName(u"Saved");
    const Bytes file = StoreBytes([&](CArchive& ar) { SerializeProjectFile(ar, project); });
    project.AddTrack(-1, nullptr)->SetName(u"Unsaved");

    // Open: the whole project goes, heard once with the opened one in place.
    LoadBytes(file, [&](CArchive& ar) { LoadProjectFile(ar, project); });
    ASSERT_EQ(window.heard.size(), 1u);
    EXPECT_EQ(window.heard[0], nullptr);
    EXPECT_EQ(window.counts[0], 1);
    EXPECT_EQ(project.GetTrackCount(), 0);

    // Undo: each replaced object, once the windows are shown the restored ones.
    CUndoHistory& history = project.GetUndoHistory();
    history.Snapshot();
    project.AddTrack(-1, nullptr)->SetName(u"Added");
    history.Snapshot();
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(window.heard.size(), 1u) << "heard before the windows were shown the restored objects";
    project.ReleaseReplacedObjects();
    ASSERT_EQ(window.heard.size(), 3u);
    EXPECT_EQ(window.names[1], "Saved");
    EXPECT_EQ(window.names[2], "Added");
    EXPECT_FALSE(window.listed[1]);
    EXPECT_FALSE(window.listed[2]);
}
