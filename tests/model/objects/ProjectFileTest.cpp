#include "tests/model/objects/ProjectFixture.h"
#include "tests/model/tracks/TrackTestSupport.h"

#include "core/state/CUndoHistory.h"
#include "model/objects/ProjectFile.h"
#include "platform/mfc/CException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using tracktest::TrackMediaTest;

namespace {

int g_document = 0;

/// A whole project file as the document writes it.
Bytes SaveFile(CDvdProject& project)
{
    return StoreBytes([&](CArchive& ar) {
        ar.m_pDocument = reinterpret_cast<CDocument*>(&g_document);
        SerializeProjectFile(ar, project);
    });
}

/// Reads a file into project the way the document opens one: fresh, then swapped.
void OpenFile(const Bytes& bytes, CDvdProject& project)
{
    LoadBytes(bytes, [&](CArchive& ar) {
        ar.m_pDocument = reinterpret_cast<CDocument*>(&g_document);
        LoadProjectFile(ar, project);
    });
}

Bytes Graph(CDvdProject& project)
{
    return StoreBytes([&](CArchive& ar) { project.Serialize(ar); });
}

class ProjectFileTest : public TrackMediaTest {
protected:
    void BuildFull(CDvdProject& project)
    {
        projectfixture::Build(project, Video(), Picture("-size 48x32 xc:red", "still.png"));
    }
};

} // namespace

TEST_F(ProjectFileTest, WholeProjectWritesReadsAndWritesTheSameBytes)
{
    CDvdProject project;
    BuildFull(project);
    ASSERT_EQ(project.GetTrackAt(0)->GetStoryCount(), 1);
    const Bytes bytes = SaveFile(project);
    CDvdProject loaded;
    OpenFile(bytes, loaded);
    EXPECT_EQ(SaveFile(loaded), bytes);
    ASSERT_EQ(loaded.GetMenuCount(), 3);
    ASSERT_EQ(loaded.GetTrackCount(), 3);
    EXPECT_EQ(loaded.GetPlayListCount(), 2);
    // The second menu is current: one object at both places.
    EXPECT_EQ(loaded.GetCurrentMenu(), loaded.GetMenuAt(1));
    EXPECT_EQ(loaded.GetCurrentPlayList(), loaded.GetPlayListAt(1));
    EXPECT_EQ(loaded.GetFirstPlay(), loaded.GetMenuAt(0));
    // The last track was first written inside the second menu's record.
    EXPECT_EQ(loaded.GetMenuAt(1)->GetTarget(), loaded.GetTrackAt(2));
    CDvdTrack* track = loaded.GetTrackAt(0);
    EXPECT_EQ(track->GetStoryCount(), 0);
    EXPECT_EQ(track->GetMarkCount(), 3);
    EXPECT_FALSE(track->GetMarkAt(track->GetFirstMarkPosition())->IsLocked());
    EXPECT_EQ(track->GetSubpicList(0)->GetCount(), 2);
    EXPECT_EQ(track->GetSubpicList(3)->GetCount(), 1);
    const auto* picture = static_cast<const CDvdTrackSubpic*>(track->GetSubpicList(3)->GetHead());
    EXPECT_NE(picture->GetThumbnail(), nullptr);
    EXPECT_EQ(loaded.GetLinkSlotTarget(4), loaded.GetTrackAt(0)); // key 3
    CDvdTrack* second = loaded.GetTrackAt(1);
    EXPECT_EQ(loaded.GetMenuAt(0)->GetButtonAt(1)->GetTarget(), second->GetMarkAt(second->GetMarkListTail()));
    // Copies of every track read back as whole tracks too.
    std::unique_ptr<CDvdTrack> copy(static_cast<CDvdTrack*>(track->Clone()));
    EXPECT_EQ(copy->GetMarkCount(), 3);
    CStringList warnings;
    CStringList errors;
    EXPECT_EQ(loaded.Validate(warnings, errors), 1);
    EXPECT_GT(loaded.GetEstimatedSize(), 0.0);
}

/// A thumbnail's pixels, top line first.
Bytes Pixels(const PLDIBSection* thumbnail)
{
    Bytes pixels;
    if (!thumbnail)
        return pixels;
    for (int y = 0; y < thumbnail->GetHeight(); ++y) {
        const PLBYTE* line = thumbnail->GetLineArray()[y];
        pixels.insert(pixels.end(), line, line + thumbnail->GetBytesPerLine());
    }
    return pixels;
}

std::vector<const CDvdTrackSubpic*> PictureSubpics(CDvdProject& project)
{
    std::vector<const CDvdTrackSubpic*> items;
    for (int t = 0; t < project.GetTrackCount(); ++t) {
        CPtrList* list = project.GetTrackAt(t)->GetSubpicList(3);
        for (POSITION pos = list->GetHeadPosition(); pos;)
            items.push_back(static_cast<const CDvdTrackSubpic*>(list->GetNext(pos)));
    }
    return items;
}

// Undo and redo read the project again from a snapshot: the result writes the
// snapshot's bytes and shows the pictures a fresh read shows, and every
// thumbnail the replaced project held for an unchanged picture is taken over
// instead of being made again. Only the changed picture's thumbnail differs.
TEST_F(ProjectFileTest, UndoGivesTheSnapshotBackAndKeepsUnchangedThumbnails)
{
    auto project = std::make_unique<CDvdProject>();
    projectfixture::Shape shape;
    shape.pictureSubpics = 2;
    projectfixture::Build(*project, CAssetToken(), Picture("-size 48x32 xc:red", "red.png"), shape);
    CUndoHistory& history = project->GetUndoHistory();
    history.Clear();
    history.Snapshot();
    const Bytes saved = Graph(*project);
    const auto before = PictureSubpics(*project);
    ASSERT_EQ(before.size(), 6u);
    std::vector<const PLDIBSection*> thumbnails;
    for (const CDvdTrackSubpic* item : before) {
        ASSERT_NE(item->GetThumbnail(), nullptr);
        thumbnails.push_back(item->GetThumbnail());
    }

    // One subtitle's text and one subtitle's picture change.
    auto* text = static_cast<CDvdTrackSubpic*>(project->GetTrackAt(0)->GetSubpicList(0)->GetHead());
    text->GetText().SetText(u"Changed");
    auto* changed = const_cast<CDvdTrackSubpic*>(before[2]);
    ASSERT_EQ(changed->SetImage(Picture("-size 48x32 xc:blue", "blue.png")), 0);
    const Bytes blue = Pixels(changed->GetThumbnail());
    ASSERT_NE(blue, Pixels(thumbnails[2]));
    history.Snapshot();
    const Bytes edited = Graph(*project);
    ASSERT_NE(edited, saved);

    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(Graph(*project), saved);
    const auto after = PictureSubpics(*project);
    ASSERT_EQ(after.size(), before.size());
    std::vector<Bytes> restored;
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i]->GetThumbnail(), thumbnails[i]) << "made again instead of taken over";
        restored.push_back(Pixels(after[i]->GetThumbnail()));
    }

    // Redo brings the edits back: the changed picture shows blue again, every
    // other thumbnail is still the one the first state made.
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(Graph(*project), edited);
    const auto redone = PictureSubpics(*project);
    ASSERT_EQ(redone.size(), before.size());
    std::vector<Bytes> redonePixels;
    for (std::size_t i = 0; i < redone.size(); ++i) {
        SCOPED_TRACE(i);
        redonePixels.push_back(Pixels(redone[i]->GetThumbnail()));
        if (i == 2)
            EXPECT_EQ(redonePixels.back(), blue);
        else
            EXPECT_EQ(redone[i]->GetThumbnail(), thumbnails[i]) << "made again instead of taken over";
    }
    const auto* head = static_cast<const CDvdTrackSubpic*>(project->GetTrackAt(0)->GetSubpicList(0)->GetHead());
    EXPECT_EQ(head->GetText().GetText(), CString(u"Changed"));

    // A fresh read of either snapshot, with nothing left to take over, shows the same.
    history.Clear();
    project.reset();
    for (const auto& [bytes, pixels] : {std::pair{&saved, &restored}, std::pair{&edited, &redonePixels}}) {
        SCOPED_TRACE(bytes == &saved ? "undone" : "redone");
        CDvdProject fresh;
        LoadBytes(*bytes, [&](CArchive& ar) { fresh.Serialize(ar); });
        EXPECT_EQ(Graph(fresh), *bytes);
        const auto read = PictureSubpics(fresh);
        ASSERT_EQ(read.size(), pixels->size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE((*pixels)[i].empty());
            EXPECT_EQ(Pixels(read[i]->GetThumbnail()), (*pixels)[i]);
            EXPECT_EQ(Pixels(read[i]->GetThumbnail()) == blue, bytes == &edited && i == 2);
        }
    }
}

TEST(ProjectArchiveTest, RecordOfTheProject)
{
    // A project with no current objects writes four zero tags after its
    // rectangle; a name of 300 characters takes the long length form.
    CDvdProject project;
    CString name;
    for (int i = 0; i < 300; ++i)
        name += u"x";
    project.SetName(name);
    const RECT rect{1, 2, 3, 4};
    project.SetRect(&rect);
    const Bytes bytes = Graph(project);
    Bytes expected = {0xFF, 0xFE, 0xFF, 0xFF};
    PutWord(expected, 300);
    for (int i = 0; i < 300; ++i)
        PutWord(expected, u'x');
    for (const std::uint32_t v : {1u, 2u, 3u, 4u})
        PutDword(expected, v);
    for (int i = 0; i < 4 + 6; ++i)
        PutWord(expected, 0); // current menu, track, play list, first play; six keys
    for (int i = 0; i < 3; ++i)
        PutWord(expected, 0); // three empty lists
    EXPECT_EQ(bytes, expected);
    CDvdProject read;
    read.AddMenu(-1, nullptr);
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_EQ(read.GetMenuCount(), 0); // loading resets first
    EXPECT_EQ(CString(read.GetName()).GetLength(), 300);
    EXPECT_EQ(read.GetRect().bottom, 4);
}

TEST(ProjectArchiveTest, DamagedFilesLeaveTheOpenProjectAsItWas)
{
    CDvdProject source;
    projectfixture::Build(source, CAssetToken(), CAssetToken());
    const Bytes bytes = SaveFile(source);
    CDvdProject open;
    projectfixture::Build(open, CAssetToken(), CAssetToken(), projectfixture::Shape{1, 1, 1, 1, 1, 0, 0, 1});
    const Bytes before = SaveFile(open);
    const auto expectRefused = [&](const Bytes& damaged) {
        EXPECT_THROW(OpenFile(damaged, open), CArchiveException);
        EXPECT_EQ(SaveFile(open), before);
    };
    for (std::size_t size = 0; size < bytes.size(); size += 64) {
        SCOPED_TRACE(size);
        expectRefused(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)));
    }
    // A class name changed in place names no class.
    Bytes renamed = bytes;
    const char name[] = "CDvdTrackMark";
    const auto at = std::search(renamed.begin(), renamed.end(), name, name + std::strlen(name));
    ASSERT_NE(at, renamed.end());
    at[std::strlen(name) - 1] = 'X';
    expectRefused(renamed);
    // A current menu that is a track is refused by its class.
    const Bytes trackAsMenu = StoreBytes([&](CArchive& ar) {
        ar.m_pDocument = reinterpret_cast<CDocument*>(&g_document);
        CGlobal::Instance().SerializeFileHeader(ar);
        CAssetManager::Instance().Serialize(ar);
        source.CDvdProjObj::Serialize(ar);
        ar << static_cast<CObject*>(source.GetTrackAt(0));
        for (int i = 0; i < 3 + 6 + 3; ++i)
            ar << static_cast<WORD>(0);
    });
    EXPECT_THROW(OpenFile(trackAsMenu, open), CArchiveException);
    EXPECT_EQ(SaveFile(open), before);
}

TEST(ProjectArchiveTest, CurrentObjectsTheListsDoNotHoldBecomeNull)
{
    CDvdProject source;
    source.AddMenu(-1, nullptr);
    CDvdMenu stray;
    stray.SetName(u"stray");
    source.SetCurrentMenu(&stray); // written as current, but in no list
    const Bytes bytes = Graph(source);
    source.SetCurrentMenu(nullptr);
    CDvdProject read;
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_EQ(read.GetMenuCount(), 1);
    EXPECT_EQ(read.GetCurrentMenu(), nullptr);
}

TEST(ProjectArchiveTest, UndoAndRedoThroughTheBoundDocument)
{
    menutest::CountingDocument document;
    CDvdProject project;
    CGlobal& global = CGlobal::Instance();
    global.SetDocument(&project, &document);
    CUndoHistory& history = project.GetUndoHistory();
    history.Clear();
    history.Snapshot(); // the state the document opened with
    project.AddMenu(-1, nullptr);
    global.NotifyChange(nullptr, ChangeHint::MENU_ADDED, 0);
    ASSERT_EQ(project.GetMenuCount(), 1);
    EXPECT_EQ(global.GetProjectSizeMB(), project.GetEstimatedSize());
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(project.GetMenuCount(), 0);
    ASSERT_TRUE(history.Redo());
    ASSERT_EQ(project.GetMenuCount(), 1);
    EXPECT_EQ(project.GetCurrentMenu(), project.GetMenuAt(0));
    // A damaged snapshot restores nothing.
    const Bytes before = Graph(project);
    Bytes damaged = before;
    damaged.resize(damaged.size() / 2);
    CMemFile snapshot;
    snapshot.Write(damaged.data(), static_cast<UINT>(damaged.size()));
    EXPECT_FALSE(history.Restore(snapshot));
    EXPECT_EQ(Graph(project), before);
    global.SetDocument(nullptr, nullptr);
}

// Undo and redo replace every object, yet an object a window kept is read
// safely until the refresh that follows has reached every listener; the
// object that holds its identity now is found by it.
TEST(ProjectUndo, ReplacedObjectsLiveUntilTheRefreshHasReachedEveryListener)
{
    menutest::CountingDocument document;
    CDvdProject project;
    CGlobal& global = CGlobal::Instance();
    global.SetDocument(&project, &document);
    struct Keeper : CProjectListener {
        CDvdProjObj* kept = nullptr;
        CString read;
        void OnProjectChange(CProjectListener*, UINT hint, LPARAM) override
        {
            if (hint == ChangeHint::REFRESH && kept)
                read = kept->GetName();
        }
    } keeper;
    global.SetListener(&keeper, 5);
    CUndoHistory& history = project.GetUndoHistory();
    ASSERT_NE(project.AddMenu(-1, nullptr), nullptr);
    history.Clear();
    history.Snapshot();
    project.GetMenuAt(0)->SetName(u"Changed");
    history.Snapshot();
    keeper.kept = project.GetMenuAt(0);
    const std::uint64_t identity = keeper.kept->GetIdentity();
    ASSERT_TRUE(history.Undo());
    ASSERT_NE(project.GetMenuAt(0), keeper.kept);
    EXPECT_EQ(project.FindObject(CDvdProject::TYPE_MENU, identity), project.GetMenuAt(0));
    EXPECT_EQ(project.FindObject(CDvdProject::TYPE_TRACK, identity), nullptr);
    global.NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    EXPECT_EQ(keeper.read, CString(u"Changed"));
    global.SetListener(nullptr, 5);
    global.SetDocument(nullptr, nullptr);
}

// Undo and redo find the user's current menu again by identity (the same
// menu wherever the restored list holds it, whatever its name there); a step
// that brings menus back makes one of them current (the one current when
// they were there, if it is among them); where the current menu
// is gone and nothing came back, the snapshot's own current menu stays. The
// properties show the menu current after the step.
struct UndoCurrentRow {
    const char* name;
    // Edits the project of Menu 1..3 (Menu 2 current) and records the step.
    std::function<void(CDvdProject&, CUndoHistory&)> edit;
    const char* afterUndo;
    const char* afterRedo;
};

class UndoCurrentTest : public ::testing::TestWithParam<UndoCurrentRow> {};

TEST_P(UndoCurrentTest, UndoAndRedoChooseTheMenuByIdentity)
{
    const UndoCurrentRow& row = GetParam();
    menutest::CountingDocument document;
    CDvdProject project;
    CGlobal& global = CGlobal::Instance();
    global.SetDocument(&project, &document);
    CUndoHistory& history = project.GetUndoHistory();
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(project.AddMenu(-1, nullptr), nullptr);
    project.SetCurrentMenu(project.GetMenuAt(1));
    history.Clear();
    history.Snapshot();
    std::map<CString, std::uint64_t> identities;
    const auto remember = [&] {
        for (int i = 0; i < project.GetMenuCount(); ++i)
            identities.try_emplace(CString(project.GetMenuAt(i)->GetName()), project.GetMenuAt(i)->GetIdentity());
    };
    remember();
    row.edit(project, history);
    remember();
    for (const bool undo : {true, false}) {
        global.SetCurrentObject(project.GetCurrentMenu()->GetKindTag());
        ASSERT_TRUE(undo ? history.Undo() : history.Redo());
        CDvdMenu* current = project.GetCurrentMenu();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->GetIdentity(), identities[CString(undo ? row.afterUndo : row.afterRedo)])
            << (undo ? "undo" : "redo") << " made the menu at " << project.GetObjectIndex(0, current) << " current";
        EXPECT_EQ(global.GetCurrentObject(), current->GetKindTag()) << undo;
    }
    global.SetCurrentObject(nullptr);
    global.SetDocument(nullptr, nullptr);
}

CDvdMenu* MenuNamed(CDvdProject& project, const char16_t* name)
{
    for (int i = 0; i < project.GetMenuCount(); ++i)
        if (CString(project.GetMenuAt(i)->GetName()) == name)
            return project.GetMenuAt(i);
    return nullptr;
}

const UndoCurrentRow kUndoCurrentRows[] = {
    {"MovedMenuStaysCurrent",
     [](CDvdProject& p, CUndoHistory& h) {
         p.MoveObject(0, MenuNamed(p, u"Menu 2"), 2);
         h.Snapshot();
     },
     "Menu 2", "Menu 2"},
    {"DeletedMenuComesBackCurrent",
     [](CDvdProject& p, CUndoHistory& h) {
         p.DeleteObject(0, MenuNamed(p, u"Menu 2"));
         h.Snapshot();
         p.SetCurrentMenu(MenuNamed(p, u"Menu 3"));
     },
     "Menu 2", "Menu 3"},
    {"OfMenusDeletedTheOneCurrentComesBackCurrent",
     [](CDvdProject& p, CUndoHistory& h) {
         p.SetCurrentMenu(MenuNamed(p, u"Menu 3"));
         h.Snapshot();
         p.DeleteObject(0, MenuNamed(p, u"Menu 2"));
         p.DeleteObject(0, MenuNamed(p, u"Menu 3"));
         h.Snapshot();
     },
     "Menu 3", "Menu 1"},
    {"AddedMenuComesBackCurrent",
     [](CDvdProject& p, CUndoHistory& h) {
         ASSERT_NE(p.AddMenu(-1, nullptr), nullptr);
         h.Snapshot();
     },
     "Menu 2", "Menu 4"},
    {"RenamedMenuStaysCurrent",
     [](CDvdProject& p, CUndoHistory& h) {
         p.SetCurrentMenu(MenuNamed(p, u"Menu 3"));
         MenuNamed(p, u"Menu 3")->SetName(u"Renamed");
         h.Snapshot();
     },
     "Menu 3", "Menu 3"},
};

INSTANTIATE_TEST_SUITE_P(UndoCurrent, UndoCurrentTest, ::testing::ValuesIn(kUndoCurrentRows),
                         [](const ::testing::TestParamInfo<UndoCurrentRow>& info) { return std::string(info.param.name); });

// Run on its own as well (a test of its own in CTest): a session that has
// read no file before must still save a project that reads back whole.
TEST(FreshSessionTest, SavedProjectReadsBackWhole)
{
    CDvdProject project;
    CDvdMenu* menu = project.AddFirstMenu();
    CDvdMenuButton* button = projectfixture::AddButton(*menu, 0);
    button->SetHiliteMode(2);
    button->SetHiliteWidth(7);
    const Bytes bytes = SaveFile(project);
    CDvdProject read;
    OpenFile(bytes, read);
    ASSERT_EQ(read.GetMenuCount(), 1);
    CDvdMenuButton* readButton = read.GetMenuAt(0)->GetButtonAt(0);
    ASSERT_NE(readButton, nullptr);
    EXPECT_EQ(readButton->GetHiliteMode(), 2);
    EXPECT_EQ(readButton->GetHiliteWidth(), 7);
    EXPECT_EQ(SaveFile(read), bytes);
}

// A menu whose buttons show a video is moving or still by the videos' motion
// switch, however it is switched (one visual, or the whole menu at once):
// the size estimate follows at once, and undo, which reads the project back,
// gives the same estimate as before.
TEST_F(ProjectFileTest, MotionSwitchReachesTheSizeEstimateAndUndoKeepsIt)
{
    struct Row {
        const char* name;
        bool wholeMenu;
        BOOL motion;
    };
    const Row rows[] = {{"one visual stopped", false, FALSE},
                        {"the menu stopped", true, FALSE},
                        {"the menu playing again", true, TRUE}};
    CDvdProject project;
    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    CDvdMenuButton* button = projectfixture::AddButton(*menu, 0);
    CMenuVisual visual;
    ASSERT_EQ(visual.SetSource(Video()), 0);
    button->SetVisual(&visual);
    menu->SetDuration(30);
    ASSERT_GT(button->GetVisualLength(), 0.0);
    ASSERT_FALSE(menu->IsStill());
    const double moving = project.GetEstimatedSize();
    CUndoHistory& history = project.GetUndoHistory();
    history.Clear();
    history.Snapshot();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        menu = project.GetMenuAt(0);
        button = menu->GetButtonAt(0);
        if (row.wholeMenu)
            menu->SetPosterTime(row.motion);
        else
            ASSERT_TRUE(button->GetVisual()->SetPosterTime(row.motion, -1));
        EXPECT_EQ(button->GetVisualLength() > 0.0, row.motion != FALSE);
        EXPECT_EQ(menu->IsStill(), row.motion == FALSE);
        const double size = project.GetEstimatedSize();
        EXPECT_EQ(size < moving, row.motion == FALSE);
        history.Snapshot();
        project.AddTrack(-1, nullptr);
        history.Snapshot();
        ASSERT_TRUE(history.Undo());
        EXPECT_EQ(project.GetEstimatedSize(), size);
        ASSERT_TRUE(history.Redo());
        ASSERT_TRUE(history.Undo());
        EXPECT_EQ(project.GetEstimatedSize(), size);
    }
}

// A track read back from a file or an undo step answers the size it had (the
// disc gauge shows it), also when the index files of its video are gone
// (another machine, a cleared cache) and its asset is made anew, for an
// elementary video stream as for a program stream.
TEST_F(ProjectFileTest, TracksReadBackAnswerTheirSizeWithoutTheirIndexFiles)
{
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=720x576:rate=25:duration=6 -c:v mpeg2video "
        "-g 12 -bf 2 -b:v 2M -maxrate 9.8M -bufsize 1835k -f mpeg2video " +
        Media("plain.m2v");
    ASSERT_EQ(std::system(command.c_str()), 0);
    CDvdProject project;
    for (const CAssetToken& token : {Token("plain.m2v"), Video()}) {
        CDvdTrack* track = project.AddTrack(-1, nullptr);
        ASSERT_EQ(track->SetVideo(token, TRUE), 0);
    }
    ASSERT_DOUBLE_EQ(project.GetTrackAt(0)->GetVideoDuration(), 6.0);
    const double size = project.GetEstimatedSize();
    // Every asset and index file gone, as in a new process with no cache.
    const auto forget = [] {
        CAssetManager::Instance().Purge(false, true);
        CString cache;
        ASSERT_TRUE(CGlobal::Instance().GetFolder(CGlobal::FOLDER_CACHE, cache));
        for (const auto& entry : std::filesystem::directory_iterator(cache.ToUtf8()))
            std::filesystem::remove(entry.path());
    };

    const Bytes bytes = SaveFile(project);
    forget();
    CDvdProject loaded;
    OpenFile(bytes, loaded);
    EXPECT_DOUBLE_EQ(loaded.GetTrackAt(0)->GetVideoDuration(), 6.0);
    EXPECT_EQ(loaded.GetEstimatedSize(), size);

    CUndoHistory& history = loaded.GetUndoHistory();
    history.Clear();
    history.Snapshot();
    loaded.AddTrack(-1, nullptr);
    history.Snapshot();
    forget();
    ASSERT_TRUE(history.Undo());
    EXPECT_DOUBLE_EQ(loaded.GetTrackAt(0)->GetVideoDuration(), 6.0);
    EXPECT_EQ(loaded.GetEstimatedSize(), size);
    forget();
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(loaded.GetTrackCount(), 3);
    EXPECT_EQ(loaded.GetEstimatedSize(), size);
}
