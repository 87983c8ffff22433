// The wizard's Finish with each pair of shipped main-menu and chapter-menu
// templates over two videos of six chapters: one main page, two chapter
// pages a video, every button with a target and a text that fits it, and a
// disc that lsdvd reads, whose menus' highlights draw every button. Each
// pair's first pages are drawn into build/tests/wizard_templates to be
// looked at.

#include "tests/create/pipeline/BuildTestSupport.h"
#include "tests/create/pipeline/DiscSubpictures.h"
#include "tests/ui/shell/DropTestSupport.h"

#include "app/WizProj.h"
#include "core/tasks/CProgressTask.h"
#include "create/pipeline/CBuildTask.h"
#include "create/pipeline/CMenuBuildStep.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/imaging/PLBmp.h"
#include "platform/imaging/PLDIBSection.h"
#include "platform/msg/MsgCore.h"

#include <QImage>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>

namespace {

namespace fs = std::filesystem;
using droptest::SuiteMedia;

// Gives back what the shell command writes to standard output. A pipe that cannot be opened gives
// an empty string and the exit status is not looked at, so a caller has to judge the text itself.
// Without lsdvd, for example, no title is matched and the comparison with {6, 6} fails.
std::string Capture(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        // The buffer is not null-terminated, so exactly the n bytes read are appended. A count of
        // 0, at the end or on an error, ends the loop.
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The two videos are encoded once for the suite, while each test gets its own copy of the shipped
// templates. The build task is a single instance shared by all tests, so TearDown has to leave it
// idle for the next one.
class WizTemplatesTest : public droptest::DropTest {
protected:
    static void SetUpTestSuite()
    {
        // Three seconds with sound, twice under the names the tracks take.
        const std::string args = "-f lavfi -i testsrc=size=720x576:rate=25:duration=3 "
                                 "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 -c:v mpeg2video -g 12 "
                                 "-bf 2 -b:v 4M -maxrate 9.8M -bufsize 1835k -c:a mp2 -b:a 128k -ac 2 -f vob";
        // Three seconds at 25 a second are 75 pictures. With a key frame at least every 12 there
        // are seven or more (0, 12, 24 and so on to 72), enough for six marks to land on different
        // ones.
        ASSERT_TRUE(fixtures::RunCommandsTogether({fixtures::FfmpegCommand(args, SuiteMedia::Path("first.mpg")),
                                                   fixtures::FfmpegCommand(args, SuiteMedia::Path("second.mpg"))}));
    }
    void SetUp() override
    {
        DropTest::SetUp();
        const char* bin = std::getenv("TQ_BIN_DIR");
        // A fatal failure here skips the test body but still runs TearDown. It also keeps a null
        // pointer from reaching fs::path below.
        ASSERT_NE(bin, nullptr);
        // The tests name their templates by paths such as \templates\gallery_main.dmn, so the
        // folders keep their names under program. The copy does not overwrite: a file already
        // there makes it throw.
        for (const char* folder : {"templates", "buttons", "dropzones", "shapes"})
            fs::copy(fs::path(bin) / folder, fs::path(program) / folder, fs::copy_options::recursive);
        // With TQ_BIN_DIR at build/bin this is build/tests/wizard_templates. TearDown leaves the
        // folder alone, so the pictures can be looked at after the run.
        shots = fs::path(bin).parent_path() / "tests" / "wizard_templates";
        fs::create_directories(shots);
    }
    void TearDown() override
    {
        // An ASSERT can leave a test while its build still runs. The build is stopped and waited
        // for before the base fixture is taken down, so that it does not work on a project that is
        // going away.
        CBuildTask::Instance().Stop(0);
        CBuildTask::Instance().WaitUntilIdle();
        DropTest::TearDown();
    }
    // Takes sound and picture from the same file and asks for six chapters, which pages of four
    // entries split into 4 and 2. A test that needs other values changes the entry after adding
    // it.
    static std::unique_ptr<WizProjTrack> Entry(const std::string& name)
    {
        auto entry = std::make_unique<WizProjTrack>();
        entry->videoPath = assettest::U(SuiteMedia::Path(name));
        entry->audioPath = entry->videoPath;
        entry->chapterCount = 6;
        return entry;
    }
    // Draws the menu at its own canvas size and saves it as a PNG in shots. The ASSERT inside
    // returns from this function alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as
    // well.
    void Shot(CDvdMenu& menu, const std::string& name)
    {
        PLDIBSection bitmap;
        ASSERT_EQ(CMenuBuildStep().RenderMenuToBitmap(menu, menu.GetCanvasWidth(), menu.GetCanvasHeight(), bitmap), 0);
        QImage image(bitmap.GetWidth(), bitmap.GetHeight(), QImage::Format_RGB32);
        // Copied row by row, because the two images need not share a row order or padding. Both
        // are taken to hold four bytes a pixel, as Format_RGB32 does.
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(image.scanLine(y), bitmap.GetLineArray()[y], std::size_t(image.width()) * 4);
        EXPECT_TRUE(image.save(QString::fromStdString((shots / (name + ".png")).string())));
    }

    fs::path shots;
};

// The roles are sorted, so a comparison does not depend on the order of the buttons. Repeated
// roles stay in, so the number of buttons of each role is compared too.
std::vector<int> Roles(const CDvdMenu& menu)
{
    std::vector<int> roles;
    for (int i = 0; i < menu.GetButtonCount(); ++i)
        roles.push_back(menu.GetButtonAt(i)->GetRole());
    std::sort(roles.begin(), roles.end());
    return roles;
}

} // namespace

// Each pass runs the whole path for one template pair: load the styles, finish the wizard, check
// the menus in the model, build the disc and read it back. All passes share one project, so the
// menu count of 5 also shows that a later Finish replaced the menus of the pass before.
TEST_F(WizTemplatesTest, EachTemplatePairMakesPagesOfChaptersWithEveryButtonLinked)
{
    struct Pair {
        const char16_t* main;
        const char16_t* chapters;
        // Whether the menus made from this pair must have a display mode above 0.
        bool wide;
    };
    const Pair pairs[] = {
        {u"\\templates\\gallery_main.dmn", u"\\templates\\gallery_chapters.dms", false},
        {u"\\templates\\list_main.dmn", u"\\templates\\list_chapters.dms", false},
        {u"\\templates\\wide_gallery_main.dmn", u"\\templates\\wide_gallery_chapters.dms", true},
        {u"\\templates\\wide_list_main.dmn", u"\\templates\\wide_list_chapters.dms", true},
    };
    for (const Pair& pair : pairs) {
        const std::string path = CString(pair.main).ToUtf8();
        // The path is cut at the last backslash by hand, since fs::path takes a backslash as an
        // ordinary character on Linux. What is left, gallery_main.dmn, gives the name
        // gallery_main.
        const std::string name = fs::path(path.substr(path.rfind('\\') + 1)).stem().string();
        SCOPED_TRACE(name);
        WizProjSettings settings;
        ASSERT_EQ(settings.mainStyle.Load(CAssetToken(pair.main)), 0);
        ASSERT_EQ(settings.chapterStyle.Load(CAssetToken(pair.chapters)), 0);
        settings.mainOption = FALSE;
        settings.chapterOption = FALSE;
        settings.tracks.push_back(Entry("first.mpg"));
        settings.tracks.push_back(Entry("second.mpg"));
        ASSERT_EQ(FinishWizardProject(project, settings), WizProjResult::Done);

        // One main page, then two chapter pages for each video: 4 and 2 chapters.
        ASSERT_EQ(project.GetMenuCount(), 5);
        CDvdMenu* main = project.GetMenuAt(0);
        EXPECT_EQ(Roles(*main), (std::vector<int>{BUTTON_ROLE_ENTRY, BUTTON_ROLE_ENTRY, BUTTON_ROLE_PLAYALL}));
        EXPECT_EQ(main->FindButtonByNumber(BUTTON_ROLE_PLAYALL)->GetTarget(), project.GetPlayListAt(0));
        for (int m = 1; m < 5; ++m) {
            // Menus 1 and 2 belong to the first video, 3 and 4 to the second, so an odd number is
            // a video's first page. That page has Next and no Prev, the second has Prev and no
            // Next.
            const bool firstPage = m % 2 == 1;
            std::vector<int> expected(firstPage ? 4 : 2, BUTTON_ROLE_ENTRY);
            expected.push_back(firstPage ? BUTTON_ROLE_NEXT : BUTTON_ROLE_PREV);
            expected.push_back(BUTTON_ROLE_RETURN);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Roles(*project.GetMenuAt(m)), expected) << "menu " << m;
            // Return leads back to the main menu's button of the video.
            CDvdMenuButton* back = project.GetMenuAt(m)->FindButtonByNumber(BUTTON_ROLE_RETURN);
            ASSERT_NE(back, nullptr);
            // Menus 1 and 2 give index 0, menus 3 and 4 give index 1. This counts on the main menu
            // holding its video buttons first, in track order. The target is the button's proxy,
            // not the menu itself.
            EXPECT_EQ(back->GetTarget(), main->GetButtonAt((m - 1) / 2)->GetTargetProxy());
        }
        for (int m = 0; m < 5; ++m) {
            const CDvdMenu& menu = *project.GetMenuAt(m);
            EXPECT_EQ(menu.GetDisplayMode() > 0, pair.wide);
            for (int b = 0; b < menu.GetButtonCount(); ++b) {
                const CDvdMenuButton* button = menu.GetButtonAt(b);
                const RECT r = button->GetButtonRect();
                const RECT text = button->GetTextRect();
                EXPECT_TRUE(text.left >= r.left && text.right <= r.right && text.top >= r.top &&
                            text.bottom <= r.bottom)
                    << "menu " << m << ": " << button->GetText().GetText().ToUtf8() << " does not fit its button";
            }
        }
        CStringList warnings, errors;
        project.Validate(warnings, errors);
        // Other warnings are let through here; just those about a missing jump target fail the
        // test. An error of any kind fails it below.
        for (POSITION pos = warnings.GetHeadPosition(); pos;)
            EXPECT_EQ(warnings.GetNext(pos).Find(u"no jump target"), -1);
        EXPECT_TRUE(errors.IsEmpty());
        ASSERT_NO_FATAL_FAILURE(Shot(*main, name));
        ASSERT_NO_FATAL_FAILURE(Shot(*project.GetMenuAt(1), name + "-chapters"));

        // The disc: two titles of six chapters.
        CWnd owner;
        // The build is given this window's handle, so the window has to live until the task has
        // stopped running.
        ASSERT_TRUE(owner.CreateMessageWindow(u"job list"));
        CBuildTask& task = CBuildTask::Instance();
        ASSERT_TRUE(task.Start(owner.GetSafeHwnd()));
        // Messages are served while the build works, for at most 600000 ms, which is ten minutes.
        ASSERT_TRUE(PumpMessagesUntil([&task] { return !task.IsRunning(); }, 600000));
        owner.DestroyWindow();
        CString output;
        CGlobal::Instance().GetProjectFolder(0, output);
        // The quotes keep a folder name with spaces in one piece for the shell. Complaints on
        // standard error are dropped, so that they do not mix with the title lines.
        const std::string lsdvd = Capture("lsdvd '" + output.ToUtf8() + "' 2>/dev/null");
        // The one group catches the chapter count, and std::stoi reads a padded 06 as 6. The whole
        // list is compared, so an extra title fails the test just as a missing one does.
        const std::regex title(R"(Title: \d+, Length: [^ ]+ Chapters: (\d+))");
        std::vector<int> chapters;
        for (auto it = std::sregex_iterator(lsdvd.begin(), lsdvd.end(), title); it != std::sregex_iterator(); ++it)
            chapters.push_back(std::stoi((*it)[1]));
        EXPECT_EQ(chapters, (std::vector<int>{6, 6})) << lsdvd;
        // Each button of each page is drawn into the highlight of every layer.
        disccheck::ExpectHighlightPixels(project, fs::path(output.ToUtf8()) / "VIDEO_TS");
        // Removed so that the next pair cannot be checked against this pair's disc.
        fs::remove_all(output.ToUtf8());
    }
}

// Videos named as people name them: a page's labels keep the template's
// type size and stay inside their frames, a name too long for its label
// ending in an ellipsis.
TEST_F(WizTemplatesTest, LongVideoNamesStayInsideTheirButtons)
{
    // One name too long for its label and one short one. The tracks take their names from the
    // files, hence the copies of first.mpg, made without a shell so that the apostrophe needs no
    // quoting.
    const std::string names[] = {"Grandmother's eightieth birthday party", "Summer 2025"};
    for (const std::string& name : names)
        fs::copy_file(SuiteMedia::Path("first.mpg"), SuiteMedia::Path(name + ".mpg"),
                      fs::copy_options::overwrite_existing);
    const char* looks[] = {"gallery", "list", "wide_gallery", "wide_list"};
    for (const char* look : looks) {
        SCOPED_TRACE(look);
        WizProjSettings settings;
        ASSERT_EQ(settings.mainStyle.Load(CAssetToken(CString::FromUtf8(std::string("\\templates\\") + look + "_main.dmn"))), 0);
        ASSERT_EQ(settings.chapterStyle.Load(CAssetToken(CString::FromUtf8(std::string("\\templates\\") + look + "_chapters.dms"))), 0);
        settings.mainOption = FALSE;
        settings.chapterOption = FALSE;
        for (const std::string& name : names)
            settings.tracks.push_back(Entry(name + ".mpg"));
        ASSERT_EQ(FinishWizardProject(project, settings), WizProjResult::Done);
        ASSERT_EQ(project.GetMenuCount(), 5);
        for (int m = 0; m < 5; ++m) {
            const CDvdMenu& menu = *project.GetMenuAt(m);
            // Made anew for each menu: the same text may come back on another page, but not twice
            // on one.
            std::set<std::string> texts;
            for (int b = 0; b < menu.GetButtonCount(); ++b) {
                const CDvdMenuButton* button = menu.GetButtonAt(b);
                const std::string said = button->GetText().GetText().ToUtf8();
                const RECT r = button->GetButtonRect();
                const RECT text = button->GetTextRect();
                EXPECT_TRUE(text.left >= r.left && text.right <= r.right && text.top >= r.top &&
                            text.bottom <= r.bottom)
                    << "menu " << m << ": " << said << " runs " << (r.left - text.left) << " px past its button";
                // Holds that a long name is shortened rather than set in smaller type.
                EXPECT_EQ(button->GetText().GetSize(), 16u) << said;
                // Each chapter keeps its number in sight.
                if (const auto* mark = dynamic_cast<const CDvdTrackMark*>(button->GetTarget());
                    mark && mark->GetIndex() > 0) {
                    const std::string caption = mark->GetChapterCaption().ToUtf8();
                    // The caption has to be the end of the label, so shortening may cut the
                    // video's name but not the number. The std::min makes a label shorter than its
                    // caption compare as unequal; without it the subtraction would wrap around and
                    // substr would throw.
                    EXPECT_EQ(said.substr(said.size() - std::min(said.size(), caption.size())), caption);
                }
                EXPECT_TRUE(texts.insert(said).second) << "menu " << m << ": two buttons say " << said;
            }
        }
        ASSERT_NO_FATAL_FAILURE(Shot(*project.GetMenuAt(0), std::string(look) + "-long"));
        ASSERT_NO_FATAL_FAILURE(Shot(*project.GetMenuAt(1), std::string(look) + "-long-chapters"));
    }
}

// Four marks asked for on each video, one of which is used for a single
// picture (a picture at 4:3 joined with cat to a second at 16:9): that video
// holds one place for a mark, so it gets one mark, at its first picture, and
// no chapter menu; the other gets its four. The build says nothing of a mark
// past the used part or of a jump that could not be made.
TEST_F(WizTemplatesTest, MarksStayInsideAVideoOfOnePictureUsed)
{
    // The source text also carries the -frames:v option, which lands after the input and so limits
    // the pictures written: 1 for the first file, 25 for the second.
    const auto video = [](const char* source, const char* aspect, const char* name) {
        return fixtures::FfmpegCommand(std::string("-f lavfi -i ") + source + " -aspect " + aspect +
                                           " -c:v mpeg2video -g 12 -b:v 2M -maxrate 9.8M -bufsize 1835k -an -f vob",
                                       SuiteMedia::Path(name));
    };
    ASSERT_TRUE(fixtures::RunCommandsTogether({
        video("testsrc=size=720x576:rate=25 -frames:v 1", "4:3", "picture.mpg"),
        video("smptebars=size=720x576:rate=25 -frames:v 25", "16:9", "wide.mpg"),
    }));
    const auto quoted = [](const char* name) { return "'" + SuiteMedia::Path(name) + "'"; };
    ASSERT_TRUE(fixtures::RunCommand("cat " + quoted("picture.mpg") + " " + quoted("wide.mpg") + " > " +
                                     quoted("one.mpg")));

    WizProjSettings settings;
    ASSERT_EQ(settings.mainStyle.Load(CAssetToken(u"\\templates\\gallery_main.dmn")), 0);
    ASSERT_EQ(settings.chapterStyle.Load(CAssetToken(u"\\templates\\gallery_chapters.dms")), 0);
    settings.tracks.push_back(Entry("one.mpg"));
    settings.tracks.back()->audioPath.Empty();  // it has no sound
    settings.tracks.push_back(Entry("first.mpg"));
    for (const auto& entry : settings.tracks)
        entry->chapterCount = 4;
    ExpectBox();  // what of one.mpg is used
    ASSERT_EQ(FinishWizardProject(project, settings), WizProjResult::Done);
    ASSERT_EQ(project.GetTrackCount(), 2);
    CDvdTrack* one = project.GetTrackAt(0);
    int used = 0;
    CString seconds;
    ASSERT_TRUE(one->GetVideoInfo()->GetWholePart(used, seconds));
    // Checks the premise: if more than one picture were used, the single mark expected below would
    // prove nothing.
    ASSERT_EQ(used, 1);
    // Collects the picture number of each mark in list order; GetNextMark moves pos on, and a null
    // pos ends the loop.
    const auto frames = [](CDvdTrack* track) {
        std::vector<int> at;
        for (POSITION pos = track->GetFirstMarkPosition(); pos;)
            at.push_back(track->GetNextMark(pos)->GetFrame());
        return at;
    };
    // Four marks spread over one picture can all land on picture 0 alone, and just one is kept
    // there.
    EXPECT_EQ(frames(one), std::vector<int>{0});
    EXPECT_EQ(frames(project.GetTrackAt(1)).size(), 4u);
    // The main menu, and one chapter menu: first.mpg's.
    EXPECT_EQ(project.GetMenuCount(), 2);
    CStringList warnings, errors;
    project.Validate(warnings, errors);
    for (POSITION pos = warnings.GetHeadPosition(); pos;) {
        const CString warning = warnings.GetNext(pos);
        EXPECT_EQ(warning.Find(u"past the part"), -1) << warning.ToUtf8();
        EXPECT_EQ(warning.Find(u"no jump target"), -1) << warning.ToUtf8();
    }

    // This window records what the build reports, so the lines and the outcome can be read after
    // the run.
    buildtest::RecorderWnd list;
    ASSERT_TRUE(list.CreateMessageWindow(u"job list"));
    CBuildTask& task = CBuildTask::Instance();
    ASSERT_TRUE(task.Start(list.GetSafeHwnd()));
    ASSERT_TRUE(PumpMessagesUntil([&task] { return !task.IsRunning(); }, 600000));
    list.DestroyWindow();
    std::string said;
    // The lines of all three kinds are joined into one text, which is searched below and printed
    // when a check fails.
    for (int kind = 0; kind <= 2; ++kind)
        for (const std::string& line : list.Lines(kind))
            said += line + "\n";
    // Without a recorded end there is no outcome to read, so the test stops before using the
    // pointer.
    ASSERT_NE(list.End(), nullptr);
    EXPECT_EQ(list.End()->value, CProgressTask::OUTCOME_DONE) << said;
    EXPECT_EQ(said.find("could not be made"), std::string::npos) << said;
    EXPECT_EQ(said.find("past the part"), std::string::npos) << said;
    CString output;
    CGlobal::Instance().GetProjectFolder(0, output);
    fs::remove_all(output.ToUtf8());
}
