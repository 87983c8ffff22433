// Time codes, chapter marks (spread, imported, exported), stills, the open
// dialogs' filters, duplicates and menus built from a style.

#include "tests/ui/shell/ShellTestSupport.h"

#include "tests/fixtures/FullDisk.h"

#include "ui/shell/FileCommands.h"

#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace shelltest;

namespace {

struct Mark {
    int frame;
    std::string name;
    bool operator==(const Mark& o) const { return frame == o.frame && name == o.name; }
};

std::ostream& operator<<(std::ostream& out, const Mark& m)
{
    return out << m.frame << ":" << m.name;
}

std::vector<Mark> Marks(const CDvdTrack& track)
{
    std::vector<Mark> marks;
    for (POSITION pos = track.GetFirstMarkPosition(); pos;) {
        const CDvdTrackMark* mark = track.GetNextMark(pos);
        marks.push_back({mark->GetFrame(), CString(mark->GetName()).ToUtf8()});
    }
    return marks;
}

std::string FileBytes(const std::string& path)
{
    return assettest::ReadText(path);
}

} // namespace

TEST(FramesToTimeCodeTest, SplitsAtTheRate)
{
    struct Row {
        double rate;
        int frames;
        int h, m, s, f;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {29.97, 29, 0, 0, 0, 29}, {29.97, 30, 0, 0, 1, 0},  {25.0, 90000, 1, 0, 0, 0}, {25.0, 24, 0, 0, 0, 24},
        {25.0, 1524, 0, 1, 0, 24}, {0.0, 100, 0, 0, 0, 0},  {nan, 100, 0, 0, 0, 0},    {-25.0, 100, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        int h = -1, m = -1, s = -1, f = -1;
        FramesToTimeCode(r.rate, r.frames, h, m, s, f);
        EXPECT_EQ((std::vector<int>{h, m, s, f}), (std::vector<int>{r.h, r.m, r.s, r.f})) << r.rate << " " << r.frames;
    }
}

class FileCommandsTest : public ShellMediaTest {};

TEST_F(FileCommandsTest, FillSpreadsMarksFromFrameZero)
{
    BoundShellProject bound;
    CDvdTrack* track = TrackWithVideo(bound.project);
    ASSERT_DOUBLE_EQ(track->GetVideoDuration(), 60.0);

    ASSERT_EQ(FillChapterMarks(track, 9, 0.0), 1);
    std::vector<int> frames;
    for (const Mark& m : Marks(*track))
        frames.push_back(m.frame);
    // Every ninth of the minute, at its nearest key frame (one every 12).
    EXPECT_EQ(frames, (std::vector<int>{0, 168, 336, 504, 672, 828, 996, 1164, 1332}));

    ASSERT_EQ(FillChapterMarks(track, 9, 300.0), 1);
    EXPECT_EQ(Marks(*track), (std::vector<Mark>{{0, ""}}));

    // Marks 5 frames apart land on each key frame once, until the track's
    // limit ends the spreading.
    ASSERT_EQ(FillChapterMarks(track, 500, 0.2), 1);
    EXPECT_EQ(track->GetMarkCount(), CDvdTrack::kMaxMarks);
    int expected = 0;
    for (const Mark& m : Marks(*track)) {
        EXPECT_EQ(m.frame, expected);
        expected += 12;
    }

    // Without a video length nothing changes.
    CDvdTrack* empty = bound.project.AddTrack(-1, nullptr);
    empty->AddMark(0, 10, u"kept");
    EXPECT_EQ(FillChapterMarks(empty, 9, 0.0), 0);
    EXPECT_EQ(Marks(*empty), (std::vector<Mark>{{10, "kept"}}));
}

TEST_F(FileCommandsTest, ImportKeepsTheFirstMarkAndReadsBeforeReplacing)
{
    BoundShellProject bound;
    CDvdTrack* track = TrackWithVideo(bound.project);
    track->AddMark(0, 100, u"old");
    const std::vector<Mark> before = Marks(*track);

    // Times out of any frame's reach are passed over; each entry goes to
    // its nearest key frame (one every 12), and one landing where a mark
    // already lies is left out: the kept start mark, then the list's first.
    assettest::WriteText(Media("list.txt"), "00:00:02.00 Two\r\n00:00:00 Start again\r\n00:00:01 One\r\n"
                                            "99999999:00:00 Far\r\n00:00:02 Two b\r\n");
    AnswerFile(Media("list.txt"));
    ASSERT_EQ(ImportChapterMarks(track, nullptr), 1);
    EXPECT_EQ(Marks(*track),
              (std::vector<Mark>{{0, ""}, {24, "One"}, {48, "Two"}}));

    // A list without times is refused by every importer: the box, marks kept.
    const std::vector<Mark> imported = Marks(*track);
    assettest::WriteText(Media("none.txt"), "no times here\r\n");
    AnswerFile(Media("none.txt"));
    AnswerBox(IDOK);
    EXPECT_EQ(ImportChapterMarks(track, nullptr), 0);
    EXPECT_EQ(LastBox().text, CResString(260));
    EXPECT_EQ(LastBox().caption, CResString(265));
    EXPECT_EQ(LastBox().type, UINT(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(Marks(*track), imported);

    // Cancel changes nothing.
    AnswerFile("");
    EXPECT_EQ(ImportChapterMarks(track, nullptr), 0);
    EXPECT_EQ(Marks(*track), imported);
    (void)before;
}

TEST_F(FileCommandsTest, ReplacingMarksThatJumpsLeadToAsksFirst)
{
    BoundShellProject bound;
    CDvdTrack* track = TrackWithVideo(bound.project);
    ASSERT_EQ(FillChapterMarks(track, 3, 0.0), 1);
    POSITION pos = track->GetFirstMarkPosition();
    CDvdTrackMark* first = track->GetNextMark(pos);
    CDvdTrackMark* second = track->GetNextMark(pos);
    CDvdTrackMark* third = track->GetNextMark(pos);
    CDvdMenu* menu = bound.project.AddMenu(-1, nullptr);
    CDvdPlayList* list = bound.project.AddPlayList(-1, nullptr);
    menu->SetTarget(second);
    list->SetTarget(third);
    // A jump between two marks that both go is no loss; from the kept first
    // mark it is.
    second->SetTarget(third);
    EXPECT_EQ(CountReplacedMarkTargets(track, false), 2);
    first->SetTarget(third);
    EXPECT_EQ(CountReplacedMarkTargets(track, false), 2);
    EXPECT_EQ(CountReplacedMarkTargets(track, true), 3);
    EXPECT_EQ(CountReplacedMarkTargets(nullptr, false), 0);

    const std::vector<Mark> before = Marks(*track);
    CString question;
    question.Format(static_cast<LPCTSTR>(CResString(650)), 3);
    assettest::WriteText(Media("list.txt"), "00:00:01 One\r\n");
    // No: the list was read, the marks and the jumps stay.
    AnswerFile(Media("list.txt"));
    AnswerBox(IDNO);
    EXPECT_EQ(ImportChapterMarks(track, nullptr), 0);
    EXPECT_EQ(LastBox().text, question);
    EXPECT_EQ(LastBox().type, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(Marks(*track), before);
    EXPECT_EQ(menu->GetTarget(), second);
    // New spread marks over all of them: asked too, No keeps them.
    CModalResponder::Get().LoadButton(CModalResponder::Kind::Dialog, IDOK);
    AnswerBox(IDNO);
    EXPECT_EQ(CreateChapterMarksDlg(track), 0);
    question.Format(static_cast<LPCTSTR>(CResString(650)), 2);
    EXPECT_EQ(LastBox().text, question);
    EXPECT_EQ(Marks(*track), before);
    EXPECT_EQ(list->GetTarget(), third);
    // Yes replaces them; the jumps are left without a target.
    AnswerFile(Media("list.txt"));
    AnswerBox(IDYES);
    EXPECT_EQ(ImportChapterMarks(track, nullptr), 1);
    EXPECT_EQ(Marks(*track), (std::vector<Mark>{{0, ""}, {24, "One"}}));  // at its key frame
    EXPECT_EQ(menu->GetTarget(), nullptr);
    EXPECT_EQ(list->GetTarget(), nullptr);
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
}

TEST_F(FileCommandsTest, KeyFramesTakeTheNearestMarkATieTheLowerOne)
{
    const std::vector<int> keys{0, 12, 24, 36};
    const std::pair<int, int> rows[] = {{0, 0}, {5, 0}, {6, 0}, {7, 12}, {24, 24}, {30, 24}, {31, 36}, {99, 36}, {-3, 0}};
    for (const auto& [frame, key] : rows)
        EXPECT_EQ(NearestKeyFrame(keys, frame), key) << frame;
    // A single key frame is no place to snap to.
    EXPECT_EQ(NearestKeyFrame({12}, 5), -1);
    EXPECT_EQ(NearestKeyFrame({}, 5), -1);
}

TEST_F(FileCommandsTest, ExportWritesTheListBytes)
{
    BoundShellProject bound;
    CDvdTrack* track = TrackWithVideo(bound.project);
    track->AddMark(0, 1524, u"Fête");
    track->AddMark(0, 90012, nullptr);
    AnswerFile(Media("out"), 1);
    ASSERT_EQ(ExportChapterMarks(track, nullptr), 1);
    EXPECT_EQ(FileBytes(Media("out.txt")),
              "00:00:00.00\t\r\n00:01:00.96\tF\xC3\xAAte\r\n01:00:00.48\t\r\n");

    // A file that cannot be created: the box with its path, and 0.
    const std::string bad = Media("missing/folder/list.txt");
    AnswerFile(bad, 1);
    AnswerBox(IDOK);
    EXPECT_EQ(ExportChapterMarks(track, nullptr), 0);
    EXPECT_EQ(LastBox().text,
              CResString(432, RESSTR_COLON) + u"\r\n" + CString::FromUtf8(bad) + u"\r\nNo such file or directory.");
}

// On a full disk an export over a file says which file and why, and the file keeps its bytes
// (the list was written in place and the picture's file was emptied, then removed).
TEST_F(FileCommandsTest, AFullDiskKeepsTheExportedFileAndSaysWhy)
{
    fixtures::FullDisk disk(Media("full"));
    if (!disk.Mounted())
        GTEST_SKIP() << "no small file system can be mounted here (it needs root)";
    BoundShellProject bound;
    CDvdTrack* track = TrackWithVideo(bound.project);
    // A list longer than a page of the disk: emptying the old file frees less than it needs.
    CDvdTrackMark* mark = track->AddMark(0, 50, CString(u'm', 6000));
    ASSERT_NE(mark, nullptr);
    struct Row {
        const char* name;
        std::string file;
        DWORD filter;
        std::function<int()> exportIt;
    };
    const Row rows[] = {
        {"the chapter list", disk.Folder() + "/list.txt", 1, [&] { return ExportChapterMarks(track, nullptr); }},
        {"a still picture", disk.Folder() + "/still.jpg", 1, [&] { return ExportStillImage(mark, nullptr); }},
    };
    const std::string old = "the bytes that were there";
    for (const Row& row : rows)
        assettest::WriteText(row.file, old);
    ASSERT_TRUE(disk.Fill());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AnswerFile(row.file, row.filter);
        AnswerBox(IDYES);  // replace it
        AnswerBox(IDOK);
        EXPECT_EQ(row.exportIt(), 0);
        EXPECT_EQ(LastBox().text, CResString(432, RESSTR_COLON) + u"\r\n" + CString::FromUtf8(row.file)
                                      + u"\r\nNo space left on device.");
        EXPECT_EQ(FileBytes(row.file), old);
    }
}

TEST_F(FileCommandsTest, StillFormatFollowsTheExactExtension)
{
    BoundShellProject bound;
    CDvdTrack* track = TrackWithVideo(bound.project);
    CDvdTrackMark* mark = track->AddMark(0, 50, u"m");
    ASSERT_NE(mark, nullptr);
    struct Row {
        const char* typed;
        DWORD filter;  // 1 JPEG, 2 BMP
        const char* written;
        const char* signature;
    };
    const Row rows[] = {
        {"a.bmp", 2, "a.bmp", "BM"},
        {"b.BMP", 2, "b.BMP.bmp", "BM"},
        {"c", 1, "c.jpg", "\xFF\xD8"},
        {"d.bmp", 1, "d.bmp.jpg", "\xFF\xD8"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        AnswerFile(Media(row.typed), row.filter);
        ASSERT_EQ(ExportStillImage(mark, nullptr), 1);
        EXPECT_EQ(FileBytes(Media(row.written)).substr(0, 2), row.signature);
    }
    // A mark without a video gives the failure box before any dialog.
    CDvdTrackMark loose;
    AnswerBox(IDOK);
    EXPECT_EQ(ExportStillImage(&loose, nullptr), 0);
    EXPECT_EQ(LastBox().text, CResString(256));
    EXPECT_EQ(LastBox().caption, CResString(257));
}

TEST_F(FileCommandsTest, OpenDialogFilters)
{
    const LPCTSTR lists[] = {u"mpg;mpeg", u"ac3"};
    const LPCTSTR names[] = {u"Videos", u"Sound"};
    EXPECT_EQ(BuildOpenFilter(2, lists, names).ToUtf8(),
              "Videos (*.mpg;*.mpeg)|*.mpg;*.mpeg|Sound (*.ac3)|*.ac3|" + CResString(132).ToUtf8() + " (*.*)|*.*||");
    // An empty list opens no dialog (no answer is loaded: one would fail).
    const LPCTSTR withEmpty[] = {u"mpg", u""};
    CString path(u"x");
    EXPECT_FALSE(BrowseFilesSingle(path, 2, withEmpty, names));
    EXPECT_TRUE(path.IsEmpty());
    CStringList paths;
    paths.AddTail(u"old");
    EXPECT_EQ(BrowseFilesMulti(2, withEmpty, names, paths), 0);
    EXPECT_EQ(paths.GetCount(), 0);

    assettest::WriteText(Media("a.wav"), "x");
    assettest::WriteText(Media("b.wav"), "x");
    CModalResponder::Answer answer;
    answer.kind = CModalResponder::Kind::File;
    answer.paths = {CString::FromUtf8(Media("a.wav")), CString::FromUtf8(Media("b.wav"))};
    CModalResponder::Get().Load(answer);
    EXPECT_EQ(BrowseFilesOfType(kAudioExtensions, u"Audio", paths), 2);
    AnswerFile(Media("a.wav"));
    EXPECT_TRUE(BrowseAudioFile(path));
    EXPECT_EQ(path.ToUtf8(), Media("a.wav"));
}

TEST_F(FileCommandsTest, DuplicatesAnnounceTheirCopyAndItsLimits)
{
    BoundShellProject bound;
    CDvdProject& project = bound.project;
    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    CDvdPlayList* list = project.AddPlayList(-1, nullptr);
    DuplicateProjObj(menu);
    DuplicateProjObj(track);
    DuplicateProjObj(list);
    DuplicateProjObj(track->AddMark(0, 0, nullptr));  // not duplicable: nothing
    EXPECT_EQ(bound.listener.heard,
              (std::vector<std::pair<UINT, LPARAM>>{
                  {ChangeHint::MENU_ADDED, 1}, {ChangeHint::TRACK_ADDED, 1}, {ChangeHint::PLAYLIST_ADDED, 1}}));
    EXPECT_EQ(project.GetMenuCount(), 2);

    while (project.GetTrackCount() < CDvdProject::kMaxTracks)
        project.AddTrack(-1, nullptr);
    AnswerBox(IDOK);
    DuplicateProjObj(track);
    EXPECT_EQ(LastBox().text, CResString(326));
    // (The menu limit of 10000 is not filled here: naming each new menu
    // walks every name, so filling it takes minutes.)
}
