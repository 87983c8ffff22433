// The check before a build on discs that mix PAL and NTSC: which lines it
// writes for menus of another system than the tracks, for tracks of both
// systems and for a track whose video file is gone, and what the question
// before such a build names. Also every button without a target is listed,
// one whose target was deleted included.
#include "tests/model/menus/CDvdMenuTestSupport.h"
#include "tests/fixtures/TestMedia.h"

#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ProjectFile.h"
#include "model/tracks/CDvdTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using assettest::U;

// Copies the list into UTF-8 strings so that the tests can compare it whole with the lines they
// expect. GetNext returns the entry at pos and moves pos on; it becomes null after the last one,
// so an empty list gives an empty vector.
std::vector<std::string> Lines(const CStringList& list)
{
    std::vector<std::string> lines;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        lines.push_back(list.GetNext(pos).ToUtf8());
    return lines;
}

// Puts the prefix of resource 397 and one space before the message. Expected lines are built from
// the same string table as the program's, so a changed wording does not break the tests.
std::string Warning(const CString& message)
{
    return (CString(CResString(397, RESSTR_COLON)) + u" " + message).ToUtf8();
}

// Fills a resource text with up to four strings. They go in as plain pointers because Format takes
// variable arguments. For 881 the order is menu name, menu system, then the tracks' system twice.
// 882 and 883 take the odd system, the quoted names and the system compared with, and leave d
// empty.
CString Format(UINT id, const CString& a, const CString& b, const CString& c, const CString& d = CString())
{
    CString text;
    text.Format(CResString(id), a.GetString(), b.GetString(), c.GetString(), d.GetString());
    return text;
}

const CString kPal = CString(u"PAL");
const CString kNtsc = CString(u"NTSC");

class VideoSystemChecksTest : public menutest::MenuAssetTest {
protected:
    void SetUp() override
    {
        MenuAssetTest::SetUp();
        const std::string sine = " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 ";
        const std::string codecs = " -c:v mpeg2video -g 12 -b:v 4M -maxrate 9M -bufsize 1835k -c:a mp2 -f vob ";
        std::vector<std::string> commands;
        // One-second clips that differ in frame size and rate. gone.mpg has the same source as
        // pal.mpg, so it counts as PAL while its file is there.
        for (const auto& [name, source] : {std::pair<std::string, std::string>{"pal.mpg", "size=720x576:rate=25"},
                                           {"ntsc.mpg", "size=720x480:rate=30000/1001"},
                                           {"gone.mpg", "size=720x576:rate=25"}})
            commands.push_back("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=" + source + ":duration=1" +
                               sine + codecs + Media(name));
        // A fatal failure in SetUp keeps the test body from running, so no test works with clips
        // that were not made. The tokens are taken only once the files exist.
        ASSERT_TRUE(fixtures::RunCommandsTogether(commands));
        pal = Token("pal.mpg");
        ntsc = Token("ntsc.mpg");
        gone = Token("gone.mpg");
    }

    /// Tracks named by `names` of the videos "P" (PAL), "N" (NTSC) and "G"
    /// (PAL, its file removed afterwards), in order; a menu "Main" of the
    /// system `palMenu` whose one button plays the first track.
    void Build(CDvdProject& project, const std::vector<std::pair<const char*, char>>& tracks, bool palMenu)
    {
        CDvdMenu* menu = project.AddFirstMenu();
        menu->SetName(u"Main");
        menu->SetPAL(palMenu ? TRUE : FALSE);
        for (const auto& [name, kind] : tracks) {
            CDvdTrack* track = project.AddTrack(-1, nullptr);
            track->SetName(U(name));
            // Any kind other than 'N' and 'G' means the PAL clip. A failed ASSERT leaves only this
            // helper, not the test that called it.
            ASSERT_EQ(track->SetVideo(kind == 'N' ? ntsc : kind == 'G' ? gone : pal, TRUE), 0) << name;
        }
        // The target is set on the item that AddItem returns, not on the prototype, and only after
        // the loop, because the first track must exist by then.
        CDvdMenuButton prototype;
        auto* button = static_cast<CDvdMenuButton*>(menu->AddItem(&prototype, -1));
        button->SetTarget(project.GetTrackAt(0));
    }

    /// The file of "G" gone, as when a project is opened after it moved;
    /// then back.
    void RemoveGone()
    {
        // Call this after Build, which sets the video of "G" and asserts that this works.
        std::filesystem::remove(Media("gone.mpg"));
        CAssetManager::Instance().Purge(false, true);
    }
    void RestoreGone()
    {
        // copy_file throws when the destination exists, so each call must follow a RemoveGone. The
        // PAL clip can stand in because both were made from the same source.
        std::filesystem::copy_file(Media("pal.mpg"), Media("gone.mpg"));
        CAssetManager::Instance().Purge(false, true);
    }

    CAssetToken pal;
    CAssetToken ntsc;
    CAssetToken gone;
};

// Looks for an exact match of the whole line; a part of a line is not enough.
bool Holds(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

/// The lines of the list that speak of video systems (a line naming a
/// missing file may hold them in the file's folder).
std::vector<std::string> SystemLines(const CStringList& warnings, const std::string& folder)
{
    // Keeps the order of the list, since the tests compare the result as a whole. A line holding
    // the folder is dropped even if it names a system elsewhere too.
    std::vector<std::string> found;
    for (const std::string& line : Lines(warnings)) {
        if (line.find(folder) == std::string::npos &&
            (line.find("PAL") != std::string::npos || line.find("NTSC") != std::string::npos))
            found.push_back(line);
    }
    return found;
}

} // namespace

TEST_F(VideoSystemChecksTest, LinesAndQuestionForEachMix)
{
    // The warning about mixed tracks opens with resource 415; the question uses the text of 882
    // without it.
    const CString mixedTracks = CString(CResString(415)) + u" ";
    // Empty lines mean that no warning may speak of a system, and an empty question that there is
    // nothing to ask about.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, char>> tracks;
        bool palMenu;
        std::vector<std::string> lines;
        CString question;
    };
    // The system with fewer tracks is the odd one and its tracks are named: with three NTSC and
    // two PAL tracks, "Two" and "Four" are listed. With one of each, the first track is PAL, so
    // the NTSC track "Two" is named. When the tracks are mixed, only 882 is expected, even where
    // the menu differs from the larger group.
    const Case cases[] = {
        {"PAL tracks, an NTSC menu",
         {{"One", 'P'}, {"Two", 'P'}},
         false,
         {Warning(Format(881, u"Main", kNtsc, kPal, kPal))},
         Format(883, kNtsc, u"\"Main\"", kPal)},
        {"NTSC tracks, a PAL menu",
         {{"One", 'N'}},
         true,
         {Warning(Format(881, u"Main", kPal, kNtsc, kNtsc))},
         Format(883, kPal, u"\"Main\"", kNtsc)},
        {"one NTSC track among PAL ones",
         {{"One", 'P'}, {"Two", 'N'}, {"Three", 'P'}},
         true,
         {Warning(mixedTracks + Format(882, kNtsc, u"\"Two\"", kPal))},
         Format(882, kNtsc, u"\"Two\"", kPal)},
        {"two PAL tracks among three NTSC ones (the menu not named)",
         {{"One", 'N'}, {"Two", 'P'}, {"Three", 'N'}, {"Four", 'P'}, {"Five", 'N'}},
         true,
         {Warning(mixedTracks + Format(882, kPal, u"\"Two\", \"Four\"", kNtsc))},
         Format(882, kPal, u"\"Two\", \"Four\"", kNtsc)},
        {"as many of each: the first track's system wins",
         {{"One", 'P'}, {"Two", 'N'}},
         true,
         {Warning(mixedTracks + Format(882, kNtsc, u"\"Two\"", kPal))},
         Format(882, kNtsc, u"\"Two\"", kPal)},
        {"PAL tracks and PAL menus: nothing", {{"One", 'P'}, {"Two", 'P'}}, true, {}, CString()},
        {"a missing file counts for neither system", {{"One", 'P'}, {"Two", 'G'}}, true, {}, CString()},
        {"the missing file's track does not hide an NTSC menu",
         {{"One", 'G'}, {"Two", 'P'}},
         false,
         {Warning(Format(881, u"Main", kNtsc, kPal, kPal))},
         Format(883, kNtsc, u"\"Main\"", kPal)},
        {"only a missing file: no system to compare", {{"One", 'G'}}, false, {}, CString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDvdProject project;
        Build(project, c.tracks, c.palMenu);
        // Done in every case, also those without a "G" track, so that all run the same steps.
        RemoveGone();
        CStringList warnings;
        CStringList errors;
        project.Validate(warnings, errors);
        EXPECT_EQ(SystemLines(warnings, media), c.lines);
        EXPECT_EQ(project.DescribeMixedSystems().ToUtf8(), c.question.ToUtf8());
        // The next case's Build needs the file again. The checks above are EXPECT, not ASSERT, so
        // a mismatch still reaches this line.
        RestoreGone();
    }
}

TEST_F(VideoSystemChecksTest, EveryMenuOfAnotherSystemIsNamed)
{
    CDvdProject project;
    Build(project, {{"One", 'P'}}, false);
    project.AddMenu(-1, nullptr)->SetName(u"Chapters");
    CStringList warnings;
    CStringList errors;
    // The result is 1 although two system lines are expected below, so it is not the number of
    // warnings.
    EXPECT_EQ(project.Validate(warnings, errors), 1);
    EXPECT_EQ(SystemLines(warnings, media), (std::vector<std::string>{Warning(Format(881, u"Main", kNtsc, kPal, kPal)),
                                                               Warning(Format(881, u"Chapters", kNtsc, kPal, kPal))}));
    // The warnings give each menu a line of its own, while the question joins the names in one
    // text, in menu order.
    EXPECT_EQ(project.DescribeMixedSystems().ToUtf8(), Format(883, kNtsc, u"\"Main\", \"Chapters\"", kPal).ToUtf8());
}

TEST_F(VideoSystemChecksTest, AButtonWhoseTargetWasDeletedIsListed)
{
    // As built, and as the document opens it from its file (the links then
    // come from the archive).
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "reopened" : "as built");
        CDvdProject built;
        Build(built, {{"One", 'P'}, {"Two", 'P'}}, true);
        CDvdProject opened;
        if (reopened) {
            // Both archives get the address of this int as their document pointer. No CDocument
            // lives there, so code reached from here must not use it as one.
            static int document = 0;
            const Bytes bytes = StoreBytes([&](CArchive& ar) {
                ar.m_pDocument = reinterpret_cast<CDocument*>(&document);
                SerializeProjectFile(ar, built);
            });
            LoadBytes(bytes, [&](CArchive& ar) {
                ar.m_pDocument = reinterpret_cast<CDocument*>(&document);
                LoadProjectFile(ar, opened);
            });
        }
        CDvdProject& project = reopened ? opened : built;
        CDvdMenuButton* button = project.GetMenuAt(0)->GetButtonAt(0);
        // Shows that the link is there before the deletion; otherwise a link lost in the file
        // would look like a deleted target.
        ASSERT_EQ(button->GetTarget(), project.GetTrackAt(0));
        CString line;
        line.Format(CResString(412), button->GetDisplayName().GetString());
        CStringList warnings;
        CStringList errors;
        project.Validate(warnings, errors);
        EXPECT_FALSE(Holds(Lines(warnings), Warning(line)));
        // Deleting the track leaves the button in the menu and makes its target null.
        project.DeleteTrack(project.GetTrackAt(0));
        EXPECT_EQ(button->GetTarget(), nullptr);
        project.Validate(warnings, errors);
        // The list is the one from the first Validate, which did not hold this line, so it can
        // only come from the second call.
        EXPECT_TRUE(Holds(Lines(warnings), Warning(line)));
    }
}
