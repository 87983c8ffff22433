// The project wizard's tracks page rules and its Finish: entries from chosen
// files, the field rules, and what Finish makes of a project (links, chapter
// menus, and the project put back exactly when a step fails).

#include "tests/ui/shell/DropTestSupport.h"

#include "app/WizProj.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/text/DvdErr.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuButtonTgt.h"
#include "model/objects/ProjectFile.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/mfc/CArchive.h"
#include "platform/lang/CLangModule.h"
#include "platform/mfc/CFile.h"
#include "platform/win/CDocument.h"

#include <filesystem>

namespace {

using droptest::SuiteMedia;

// Marks land on key frames, one every 12 pictures in good.mpg (a second
// at 25 a second): three marks this far apart are three chapters, where
// three spread evenly over its 25 pictures land on two key frames.
constexpr double kKeyGop = 12 / 25.0;

class WizProjTest : public droptest::DropTest {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(fixtures::RunCommandsTogether({
            SuiteMedia::VideoCommand(1, "good.mpg"),
            // A GOP of 30 pictures breaks a rule the user may override.
            fixtures::FfmpegCommand("-f lavfi -i testsrc=size=720x576:rate=25:duration=2 -c:v mpeg2video -g 30 "
                                    "-b:v 4M -maxrate 9.8M -bufsize 1835k -f vob",
                                    SuiteMedia::Path("longgop.mpg")),
            // A picture size no disc takes: never added.
            fixtures::FfmpegCommand("-f lavfi -i testsrc=size=640x480:rate=25:duration=1 -c:v mpeg2video -g 12 "
                                    "-b:v 4M -maxrate 9.8M -bufsize 1835k -f vob",
                                    SuiteMedia::Path("badsize.mpg")),
            SuiteMedia::PictureCommand("-size 40x30 xc:red", "still.png"),
            fixtures::FfmpegCommand("-f lavfi -i testsrc=size=720x480:rate=30000/1001:duration=1 -f lavfi "
                                    "-i sine=frequency=440:sample_rate=48000:duration=1 -c:v mpeg2video -g 15 "
                                    "-b:v 4M -maxrate 9.8M -bufsize 1835k -c:a mp2 -b:a 128k -ac 2 -f vob",
                                    SuiteMedia::Path("ntsc.mpg")),
        }));
    }

    static std::vector<CString> Paths(const std::vector<std::string>& names)
    {
        std::vector<CString> paths;
        for (const std::string& name : names)
            paths.push_back(assettest::U(SuiteMedia::Path(name)));
        return paths;
    }
    static std::unique_ptr<WizProjTrack> Entry(const std::string& name, int count = 3, double interval = 0.0)
    {
        auto entry = std::make_unique<WizProjTrack>();
        entry->videoPath = assettest::U(SuiteMedia::Path(name));
        entry->audioPath = entry->videoPath;
        entry->chapterCount = count;
        entry->chapterInterval = interval;
        return entry;
    }
    /// A style of two target buttons a page, with the page buttons.
    void LoadTwoButtonStyle(CStyleMenu& style, const std::string& name)
    {
        Picture("-size 8x8 xc:white", "icon.png");
        std::string body = "[MENUDEF]\nname=Two\nwidth=720\nheight=540\n[ICON]\nasset=icon.png\n[BUTTONS]\nnum=4\n";
        for (int i = 1; i <= 2; ++i)
            body += "[BUTTON" + std::to_string(i) + "]\nposx=" + std::to_string(100 * i) + "\nposy=40\nwidth=60\nheight=30\n";
        body += "[BUTTON3]\nposx=100\nposy=300\nwidth=60\nheight=30\nrole=prev\n"
                "[BUTTON4]\nposx=300\nposy=300\nwidth=60\nheight=30\nrole=next\n";
        assettest::WriteText(Media(name), body);
        ASSERT_EQ(style.Load(Token(name)), 0);
    }
    std::vector<BYTE> ProjectBytes()
    {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        SerializeProjectFile(ar, project);
        ar.Close();
        const auto size = std::size_t(file.GetLength());
        std::vector<BYTE> bytes(size);
        file.SeekToBegin();
        file.Read(bytes.data(), UINT(size));
        return bytes;
    }
};

TEST_F(WizProjTest, HundredTwentyFilesGiveTheFirstNinetyNineAfterOneWarning)
{
    std::vector<std::string> names;
    for (int i = 0; i < 120; ++i) {
        const std::string name = "copy" + std::to_string(i) + ".mpg";
        std::filesystem::create_hard_link(SuiteMedia::Path("good.mpg"), SuiteMedia::Path(name));
        names.push_back(name);
    }
    WizProjSettings settings;
    ExpectBox();
    EXPECT_EQ(AddWizardTracks(settings, Paths(names)), 99);
    ASSERT_EQ(settings.tracks.size(), 99u);
    EXPECT_EQ(settings.tracks.front()->videoPath, assettest::U(SuiteMedia::Path("copy0.mpg")));
    EXPECT_EQ(settings.tracks.back()->videoPath, assettest::U(SuiteMedia::Path("copy98.mpg")));
    // The file carries audio: it is the entry's audio too; the thumbnail is small.
    EXPECT_EQ(settings.tracks.front()->audioPath, settings.tracks.front()->videoPath);
    ASSERT_NE(settings.tracks.front()->thumbnail, nullptr);
    EXPECT_EQ(settings.tracks.front()->thumbnail->GetWidth(), kWizProjThumbWidth);
    // A full list takes nothing more, after the same warning.
    ExpectBox();
    EXPECT_EQ(AddWizardTracks(settings, Paths({"good.mpg"})), 0);
    for (const std::string& name : names)
        std::filesystem::remove(SuiteMedia::Path(name));
}

TEST_F(WizProjTest, FilesThatBreakTheDiscRulesAreNamedAndOnlyOverridableOnesAdded)
{
    WizProjSettings settings;
    ExpectBox();  // the long GOP: added after its message
    ExpectBox();  // the picture size: left out after its message
    EXPECT_EQ(AddWizardTracks(settings, Paths({"longgop.mpg", "badsize.mpg", "still.png", "good.mpg"})), 2);
    ASSERT_EQ(settings.tracks.size(), 2u);
    EXPECT_EQ(settings.tracks[0]->videoPath, assettest::U(SuiteMedia::Path("longgop.mpg")));
    EXPECT_TRUE(settings.tracks[0]->audioPath.IsEmpty() || settings.tracks[0]->audioPath == settings.tracks[0]->videoPath);
    EXPECT_NE(LastBoxText().Find(u"badsize.mpg"), -1) << LastBoxText().ToUtf8();
}

TEST_F(WizProjTest, FieldRules)
{
    const std::pair<int, int> counts[] = {{0, 1}, {1, 1}, {99, 99}, {100, 1}, {-5, 1}, {8, 8}};
    for (const auto& [typed, kept] : counts)
        EXPECT_EQ(WizardChapterCount(typed), kept) << typed;
    const std::pair<double, double> intervals[] = {{0.0, 300.0}, {0.2, 0.2}, {0.19, 300.0}, {3600.0, 3600.0},
                                                   {3600.5, 300.0}, {12.5, 12.5}};
    for (const auto& [typed, kept] : intervals)
        EXPECT_DOUBLE_EQ(WizardChapterInterval(typed), kept) << typed;
    // Interval mode keeps 0.2; count mode stores 0 and the field shows 300.
    WizProjTrack entry;
    entry.chapterInterval = WizardChapterInterval(0.2);
    EXPECT_DOUBLE_EQ(WizardShownInterval(entry), 0.2);
    entry.chapterInterval = 0.0;
    EXPECT_DOUBLE_EQ(WizardShownInterval(entry), 300.0);
}

TEST_F(WizProjTest, WithoutMenusOrTargetThePlayListStartsTheDisc)
{
    WizProjSettings settings;
    settings.mainEnabled = FALSE;
    settings.chapterEnabled = FALSE;
    settings.tracks.push_back(Entry("good.mpg", 3, kKeyGop));
    settings.tracks.push_back(Entry("good.mpg", 2, 0.4));
    // Audio the disc cannot take is said, and that track goes on without it.
    settings.tracks.push_back(Entry("good.mpg", 1));
    settings.tracks.back()->audioPath = assettest::U(SuiteMedia::Path("still.png"));
    const int marks = document.marks;
    ExpectBox();
    ASSERT_EQ(FinishWizardProject(project, settings), WizProjResult::Done);
    ASSERT_EQ(project.GetTrackCount(), 3);
    int silent = -1;
    EXPECT_TRUE(project.GetTrackAt(2)->GetAudio(silent, 0).IsEmpty());
    ASSERT_EQ(project.GetPlayListCount(), 1);
    CDvdPlayList* list = project.GetPlayListAt(0);
    EXPECT_EQ(project.GetFirstPlay(), list);
    EXPECT_EQ(project.GetRemoteCtrl().GetKeyTarget(0), list);
    EXPECT_EQ(project.GetRemoteCtrl().GetKeyTarget(1), list);
    EXPECT_EQ(list->GetCount(), 3);
    CDvdTrack* first = project.GetTrackAt(0);
    EXPECT_STREQ(CString(first->GetName()).ToUtf8().c_str(), "good");
    EXPECT_EQ(first->GetMarkCount(), 3);
    int stream = -1;
    EXPECT_FALSE(first->GetAudio(stream, 0).IsEmpty());
    // Finish is a change of the document: marked, with its undo step.
    EXPECT_GT(document.marks, marks);
}

TEST_F(WizProjTest, AFailingTrackStepPutsTheProjectBackExactly)
{
    project.AddTrack(-1, nullptr)->SetName(u"Kept");
    const std::vector<BYTE> before = ProjectBytes();
    WizProjSettings settings;
    settings.append = true;
    settings.tracks.push_back(Entry("good.mpg"));
    // A picture has no video length to spread marks over: the step fails.
    settings.tracks.push_back(Entry("still.png"));
    settings.tracks.back()->audioPath.Empty();
    ExpectBox();
    EXPECT_EQ(FinishWizardProject(project, settings), WizProjResult::Failed);
    EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text,
              CLangModule::Get().LoadString(WizProjText::TRACKS_FAILED));
    EXPECT_EQ(ProjectBytes(), before);

    WizProjSettings none;
    ExpectBox();
    EXPECT_EQ(FinishWizardProject(project, none), WizProjResult::NoEntries);
}

TEST_F(WizProjTest, ChapterMenusOnlyEndEachTrackInTheMenuOfItsFirstMark)
{
    WizProjSettings settings;
    LoadTwoButtonStyle(settings.chapterStyle, "chapters.dms");
    settings.mainEnabled = FALSE;
    settings.tracks.push_back(Entry("good.mpg", 3, kKeyGop));
    settings.tracks.push_back(Entry("good.mpg", 3, kKeyGop));
    ASSERT_EQ(FinishWizardProject(project, settings), WizProjResult::Done);
    ASSERT_EQ(project.GetMenuCount(), 3);  // six marks, two a page
    EXPECT_EQ(project.GetFirstPlay(), project.GetMenuAt(0));
    EXPECT_EQ(project.GetTrackAt(0)->GetTarget(), project.GetMenuAt(0));
    EXPECT_EQ(project.GetTrackAt(1)->GetTarget(), project.GetMenuAt(1));
}

TEST_F(WizProjTest, MainMenuWithChapterMenusPerTrackReturningToItsButton)
{
    WizProjSettings settings;
    LoadTwoButtonStyle(settings.mainStyle, "main.dmn");
    LoadTwoButtonStyle(settings.chapterStyle, "chapters.dms");
    settings.tracks.push_back(Entry("good.mpg", 2));
    settings.tracks.push_back(Entry("good.mpg", 1));  // one mark: no chapter menu
    ASSERT_EQ(FinishWizardProject(project, settings), WizProjResult::Done);
    ASSERT_EQ(project.GetMenuCount(), 2);
    CDvdMenu* main = project.GetMenuAt(0);
    EXPECT_EQ(project.GetFirstPlay(), main);
    // The track's chapter menu returns to the main-menu button of the track.
    auto* back = dynamic_cast<CDvdMenuButtonTgt*>(project.GetMenuAt(1)->GetReturnTarget());
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->GetButton(), nullptr);
    EXPECT_EQ(back->GetButton()->GetOwnerMenu(), main);
    EXPECT_EQ(project.GetTrackAt(0)->GetTarget(), back);
}

TEST_F(WizProjTest, MenusTakeTheVideoSystemOfTheVideosNotOfPreferences)
{
    // Every menu of the project afterwards is PAL (true) or NTSC.
    const auto systems = [this] {
        std::vector<bool> pal;
        for (int m = 0; m < project.GetMenuCount(); ++m)
            pal.push_back(project.GetMenuAt(m)->GetPAL() != FALSE);
        return pal;
    };
    const CString setting = CGlobal::Instance().GetSetting(CGlobal::SETTING_ISPAL);
    struct Case {
        const char* what;
        int preferencesPal;
        std::vector<std::string> videos;
        BOOL mainEnabled;
        std::vector<bool> menus;
    };
    const Case cases[] = {
        {"PAL videos, Preferences NTSC", 0, {"good.mpg", "good.mpg"}, TRUE, {true, true, true}},
        {"PAL videos, chapter menus only", 0, {"good.mpg"}, FALSE, {true}},
        {"NTSC first, Preferences PAL: the first video's", 1, {"ntsc.mpg", "good.mpg"}, TRUE, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGlobal::Instance().SetSettingInt(CGlobal::SETTING_ISPAL, c.preferencesPal);
        WizProjSettings settings;
        LoadTwoButtonStyle(settings.mainStyle, "main.dmn");
        LoadTwoButtonStyle(settings.chapterStyle, "chapters.dms");
        settings.mainEnabled = c.mainEnabled;
        for (const std::string& video : c.videos)
            settings.tracks.push_back(Entry(video, 2));
        ASSERT_EQ(FinishWizardProject(project, settings), WizProjResult::Done);
        EXPECT_EQ(systems(), c.menus);
    }
    // Appended to a project whose menus are NTSC, PAL videos get NTSC menus:
    // a project's menus share one system.
    CGlobal::Instance().SetSettingInt(CGlobal::SETTING_ISPAL, 1);
    WizProjSettings settings;
    LoadTwoButtonStyle(settings.mainStyle, "main.dmn");
    settings.chapterEnabled = FALSE;
    settings.append = true;
    settings.tracks.push_back(Entry("good.mpg", 1));
    ASSERT_EQ(FinishWizardProject(project, settings), WizProjResult::Done);
    EXPECT_EQ(systems(), (std::vector<bool>{false, false, false, false}));
    CGlobal::Instance().SetSetting(CGlobal::SETTING_ISPAL, setting);
}

// Videos of which only a part is used: two PAL videos joined with cat, 3 s
// at 4:3 then 2 s at 16:9, and a 5 s video cut with head -c inside a picture.
// Finish says once, in one box, what of each is used, as a track's video row
// says it, and spreads each track's three marks over that part alone. A file
// cut inside its first picture gives nothing and is left out, named, when
// added.
TEST_F(WizProjTest, AVideoOfWhichAPartIsUsedIsSaidOnceAndHoldsItsMarks)
{
    const auto video = [](const char* source, int frames, const char* aspect, const char* name) {
        return fixtures::FfmpegCommand(std::string("-f lavfi -i ") + source + " -frames:v " + std::to_string(frames) +
                                           " -aspect " + aspect + " -c:v mpeg2video -g 12 -b:v 2M -maxrate 9.8M "
                                           "-bufsize 1835k -an -f vob",
                                       SuiteMedia::Path(name));
    };
    ASSERT_TRUE(fixtures::RunCommandsTogether({
        video("testsrc=size=720x576:rate=25", 75, "4:3", "first.mpg"),
        video("smptebars=size=720x576:rate=25", 50, "16:9", "wide.mpg"),
        video("testsrc=size=720x576:rate=25", 125, "4:3", "long.mpg"),
    }));
    const auto quoted = [](const char* name) { return "'" + SuiteMedia::Path(name) + "'"; };
    ASSERT_TRUE(fixtures::RunCommand("cat " + quoted("first.mpg") + " " + quoted("wide.mpg") + " > " +
                                     quoted("joined.mpg")));
    const auto size = std::filesystem::file_size(SuiteMedia::Path("long.mpg"));
    ASSERT_TRUE(fixtures::RunCommand("head -c " + std::to_string(size * 6 / 10 + 1000) + " " + quoted("long.mpg") +
                                     " > " + quoted("cut.mpg")));

    WizProjSettings settings;
    settings.mainEnabled = FALSE;
    settings.chapterEnabled = FALSE;
    // No box is answered while they are added: one would fail the test.
    ASSERT_EQ(AddWizardTracks(settings, Paths({"joined.mpg", "cut.mpg"})), 2);
    for (const auto& entry : settings.tracks)
        entry->chapterCount = 3;
    ExpectBox();
    ASSERT_EQ(FinishWizardProject(project, settings), WizProjResult::Done);
    const std::string said = LastBoxText().ToUtf8();
    ASSERT_EQ(project.GetTrackCount(), 2);
    for (int t = 0; t < 2; ++t) {
        CDvdTrack* track = project.GetTrackAt(t);
        SCOPED_TRACE(CString(track->GetName()).ToUtf8());
        CMpegVideo* video = track->GetVideoInfo();
        const std::string path = SuiteMedia::Path(t == 0 ? "joined.mpg" : "cut.mpg");
        EXPECT_NE(said.find(video->DescribeUsedPart(assettest::U(path)).ToUtf8()), std::string::npos) << said;
        int used = 0;
        CString seconds;
        ASSERT_TRUE(video->GetWholePart(used, seconds));
        EXPECT_NE(said.find("Only its first " + std::to_string(used) + " frames"), std::string::npos) << said;
        std::vector<int> frames;
        for (POSITION pos = track->GetFirstMarkPosition(); pos;)
            frames.push_back(track->GetNextMark(pos)->GetFrame());
        EXPECT_EQ(frames.size(), 3u);
        for (const int frame : frames)
            EXPECT_LT(frame, used) << "a mark past the used part of " << used << " frames";
    }
    EXPECT_NE(said.find("joined.mpg changes its picture"), std::string::npos) << said;

    // Its first picture cut: left out when added, and said why.
    ASSERT_TRUE(fixtures::RunCommand("head -c 20000 " + quoted("long.mpg") + " > " + quoted("stub.mpg")));
    WizProjSettings none;
    ExpectBox();
    EXPECT_EQ(AddWizardTracks(none, Paths({"stub.mpg"})), 0);
    EXPECT_NE(LastBoxText().Find(u"stub.mpg"), -1) << LastBoxText().ToUtf8();
}

// A saved project's document, as the application binds it.
class SavedDocument : public CDocument, public CGlobalDocument {
public:
    void SetModifiedFlag(BOOL modified) override { CDocument::SetModifiedFlag(modified); }
    BOOL IsModified() override { return CDocument::IsModified(); }
    CString GetPathName() const override { return CDocument::GetPathName(); }
};

TEST_F(WizProjTest, ANewProjectAsksAboutUnsavedChangesAndHasNoFileAfterwards)
{
    SavedDocument saved;
    CGlobal::Instance().SetDocument(&project, &saved);
    saved.SetPathName(u"/tmp/old.tqp", FALSE);
    project.AddTrack(-1, nullptr)->SetName(u"Unsaved");
    saved.SetModifiedFlag(TRUE);
    const std::vector<BYTE> before = ProjectBytes();
    WizProjSettings settings;
    settings.mainEnabled = FALSE;
    settings.chapterEnabled = FALSE;
    settings.tracks.push_back(Entry("good.mpg"));

    // Cancel keeps the wizard open and the project as it was.
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDCANCEL);
    EXPECT_EQ(FinishWizardProject(project, settings), WizProjResult::Cancelled);
    EXPECT_EQ(ProjectBytes(), before);
    EXPECT_EQ(saved.GetPathName(), CString(u"/tmp/old.tqp"));

    // Not saving: the new project replaces it and has no file of its own.
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDNO);
    ASSERT_EQ(FinishWizardProject(project, settings), WizProjResult::Done);
    EXPECT_EQ(project.GetTrackCount(), 1);
    EXPECT_TRUE(saved.GetPathName().IsEmpty());
    EXPECT_TRUE(saved.IsModified());
    CGlobal::Instance().SetDocument(&project, &document);
}

TEST_F(WizProjTest, LinkOntoAButtonMakesItJumpAndTheObjectReturn)
{
    CDvdMenuButton prototype;
    auto* button = static_cast<CDvdMenuButton*>(menu->AddItem(&prototype, -1));
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    LinkWizardObject(project, track, button->GetTargetProxy());
    EXPECT_EQ(button->GetTarget(), track);
    EXPECT_EQ(track->GetTarget(), button->GetTargetProxy());
    EXPECT_EQ(project.GetFirstPlay(), nullptr);

    CDvdMenu* second = project.AddMenu(-1, nullptr);
    LinkWizardObject(project, second, menu);
    EXPECT_EQ(second->GetReturnTarget(), menu);
}

}  // namespace
