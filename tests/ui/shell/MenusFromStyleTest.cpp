// Menus built from a menu style for a list of jump targets, and the
// chapter-menu command around it.

#include "tests/ui/shell/ShellTestSupport.h"

#include "ui/shell/FileCommands.h"

#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuButtonTgt.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"

#include "tests/fixtures/TestMedia.h"

#include <filesystem>

using namespace shelltest;

namespace {

// LoadStyle puts this in front of each style body, so a body starts straight at its own sections.
// The icon it names is the picture that SetUp draws into the same templates folder.
constexpr const char* kHead = "[MENUDEF]\nname=Menu\nwidth=720\nheight=540\n[ICON]\nasset=icon.png\n";

// Six target buttons, the four page buttons and one drop zone.
std::string PagedStyleBody(const std::string& background)
{
    // With an empty name the whole section is left out, so the style names no background at all.
    std::string body = background.empty() ? "" : "[BKGND]\nasset=" + background + "\n";
    // The button count here has to match the sections the two loops below write: six targets and
    // four page buttons make 10.
    body += "[DROPZONES]\nnum=1\n[DROPZONE1]\nposx=600\nposy=400\nwidth=60\nheight=40\n[BUTTONS]\nnum=10\n";
    // These sections carry no role line; the tests find such buttons under number 0. They stand in
    // one row, from x 120 for the first to x 620 for the sixth.
    for (int i = 1; i <= 6; ++i)
        body += "[BUTTON" + std::to_string(i) + "]\nposx=" + std::to_string(20 + 100 * i) + "\nposy=40\nwidth=60\nheight=30\n";
    // The tests read these roles back as numbers 1 to 4 in this same order, so prev is 1 and last
    // is 4.
    const char* roles[] = {"prev", "next", "first", "last"};
    for (int i = 0; i < 4; ++i)
        body += "[BUTTON" + std::to_string(7 + i) + "]\nposx=" + std::to_string(20 + 100 * i) +
                "\nposy=300\nwidth=60\nheight=30\nrole=" + roles[i] + "\n";
    return body;
}

// Keeps the menu's own button order, which the tests rely on when they pair buttons with
// successive targets. A dropped button gives an empty list, so the size has to be known before
// front() is used.
std::vector<CDvdMenuButton*> ButtonsWithNumber(const CDvdMenu& menu, int number)
{
    std::vector<CDvdMenuButton*> found;
    for (int i = 0; i < menu.GetButtonCount(); ++i) {
        if (menu.GetButtonAt(i)->GetRole() == number)
            found.push_back(menu.GetButtonAt(i));
    }
    return found;
}

class MenusFromStyleTest : public ShellMediaTest {
protected:
    void SetUp() override
    {
        ShellMediaTest::SetUp();
        Png("templates/icon.png");
    }
    // A test that loads two styles passes a second name, since the default would write over the
    // first style's file. A failed assertion in here leaves only this helper, not the calling
    // test.
    void LoadStyle(CStyleMenu& style, const std::string& body, const std::string& name = "t.dmn")
    {
        Write("templates/" + name, kHead + body);
        ASSERT_EQ(style.Load(CAssetToken(u"\\templates\\" + CString::FromUtf8(name))), 0);
    }
    /// A track without video holding `count` named marks; the marks as targets.
    std::vector<CDvdTgtProjObj*> Marks(CDvdProject& project, int count)
    {
        // Each call adds a track of its own, so a test may call this repeatedly and get fresh
        // targets without changing the menu count.
        CDvdTrack* track = project.AddTrack(-1, nullptr);
        std::vector<CDvdTgtProjObj*> targets;
        // Names count from 1 and frames from 0: the first mark is M1 at frame 0, the 25th is M25
        // at frame 240.
        for (int i = 0; i < count; ++i)
            targets.push_back(track->AddMark(0, 10 * i, CString::FromUtf8("M" + std::to_string(i + 1))));
        return targets;
    }
};

} // namespace

TEST_F(MenusFromStyleTest, PagesLinkTargetsAndDropPageButtons)
{
    BoundShellProject bound;
    CStyleMenu style;
    LoadStyle(style, PagedStyleBody(""));
    // Six target buttons a page split 25 targets into four full pages and a fifth with a single
    // one, which covers the case of spare buttons.
    const std::vector<CDvdTgtProjObj*> targets = Marks(bound.project, 25);
    MenusFromStyleOptions options;
    options.title = u"Scenes";
    std::vector<CDvdMenu*> menus;
    ASSERT_EQ(BuildMenusFromStyle(style, targets, options, &menus), 5);
    ASSERT_EQ(menus.size(), 5u);
    EXPECT_EQ(bound.project.GetMenuCount(), 5);

    // Runs on across the pages without a reset, so a target skipped or repeated at a page break
    // shows up as a mismatch.
    std::size_t next = 0;
    for (std::size_t page = 0; page < 5; ++page) {
        SCOPED_TRACE(page);
        const CDvdMenu& menu = *menus[page];
        EXPECT_EQ(CString(menu.GetName()).ToUtf8(), "Scenes " + std::to_string(page + 1));
        const auto targetButtons = ButtonsWithNumber(menu, 0);
        // The last page loses its five spare target buttons instead of keeping them without a
        // jump.
        EXPECT_EQ(targetButtons.size(), page < 4 ? 6u : 1u);
        for (CDvdMenuButton* button : targetButtons) {
            EXPECT_EQ(button->GetTarget(), targets[next]);
            // The step to the next target happens inside this check, so it must stay after the
            // target check: index 0 is compared first, then the name M1.
            EXPECT_EQ(button->GetText().GetText().ToUtf8(), "M" + std::to_string(++next));
        }
        // Page jumps lead to the first target button of the other page, through its proxy, and not
        // to the menu itself. Each page has at least one target button, so front() has something
        // to return.
        auto jumpPoint = [&](std::size_t p) { return ButtonsWithNumber(*menus[p], 0).front()->GetTargetProxy(); };
        const auto previous = ButtonsWithNumber(menu, 1);
        const auto following = ButtonsWithNumber(menu, 2);
        const auto first = ButtonsWithNumber(menu, 3);
        const auto last = ButtonsWithNumber(menu, 4);
        // The first page has nowhere to go back to and the last nowhere to go on to, so those
        // buttons are dropped. The pages in between keep all four.
        EXPECT_EQ(previous.size(), page > 0 ? 1u : 0u);
        EXPECT_EQ(first.size(), page > 0 ? 1u : 0u);
        EXPECT_EQ(following.size(), page < 4 ? 1u : 0u);
        EXPECT_EQ(last.size(), page < 4 ? 1u : 0u);
        if (page > 0) {
            // On page index 2, for example, previous leads to page index 1 and first to page index
            // 0.
            EXPECT_EQ(previous.front()->GetTarget(), jumpPoint(page - 1));
            EXPECT_EQ(first.front()->GetTarget(), jumpPoint(0));
        }
        if (page < 4) {
            EXPECT_EQ(following.front()->GetTarget(), jumpPoint(page + 1));
            EXPECT_EQ(last.front()->GetTarget(), jumpPoint(4));
        }
        // Drop zones walk the targets on their own: one per page here.
        int zones = 0;
        // The item list holds more than drop zones, so the kind has to be tested for each item.
        for (POSITION pos = menu.GetFirstItemPosition(); pos;)
            zones += menu.GetNextItem(pos)->GetKind() == CDvdMenuObj::KIND_DROPZONE ? 1 : 0;
        EXPECT_EQ(zones, 1);
        // Still menus without audio or range keep their end targets.
        EXPECT_EQ(menu.GetTarget(), nullptr);
    }
    EXPECT_EQ(next, 25u);
}

TEST_F(MenusFromStyleTest, ReturnAndSecondButtonsLeaveWithoutATarget)
{
    BoundShellProject bound;
    CStyleMenu style;
    // The plain first button is needed for a menu to be built at all; the other two come back as
    // numbers 5 and 6.
    LoadStyle(style, "[BUTTONS]\nnum=3\n[BUTTON1]\nposx=10\nposy=10\nwidth=40\nheight=20\n"
                     "[BUTTON2]\nposx=100\nposy=10\nwidth=40\nheight=20\nrole=return\n"
                     "[BUTTON3]\nposx=200\nposy=10\nwidth=40\nheight=20\nrole=playall\n");
    CDvdMenu* home = bound.project.AddMenu(-1, nullptr);
    CDvdTrack* all = bound.project.AddTrack(-1, nullptr);
    struct Case {
        CDvdTgtProjObj* returnTarget;
        CDvdTgtProjObj* secondTarget;
    };
    // All four combinations, so that each button is shown to depend on its own target only. The
    // trace for home alone reads "truefalse".
    for (const Case& c : {Case{nullptr, nullptr}, Case{home, nullptr}, Case{nullptr, all}, Case{home, all}}) {
        SCOPED_TRACE(testing::Message() << bool(c.returnTarget) << bool(c.secondTarget));
        MenusFromStyleOptions options;
        options.returnTarget = c.returnTarget;
        options.secondTarget = c.secondTarget;
        std::vector<CDvdMenu*> menus;
        ASSERT_EQ(BuildMenusFromStyle(style, Marks(bound.project, 1), options, &menus), 1);
        const auto back = ButtonsWithNumber(*menus[0], 5);
        const auto second = ButtonsWithNumber(*menus[0], 6);
        // These stop the test on a wrong count, which keeps the front() calls below off an empty
        // list.
        ASSERT_EQ(back.size(), c.returnTarget ? 1u : 0u);
        ASSERT_EQ(second.size(), c.secondTarget ? 1u : 0u);
        if (c.returnTarget) {
            EXPECT_EQ(back.front()->GetTarget(), c.returnTarget);
        }
        if (c.secondTarget) {
            EXPECT_EQ(second.front()->GetTarget(), c.secondTarget);
        }
        // Also covers the plain button: whatever stays on the menu must lead somewhere.
        for (int i = 0; i < menus[0]->GetButtonCount(); ++i)
            EXPECT_NE(menus[0]->GetButtonAt(i)->GetTarget(), nullptr);
    }
}

TEST_F(MenusFromStyleTest, TracksLinkBackAndMotionMenusLoopWithTheRange)
{
    BoundShellProject bound;
    std::filesystem::create_directories(program + "/templates");
    Video60("bg.mpg");
    // The style looks for its background beside itself in the templates folder, while the clip was
    // made in the media folder.
    std::filesystem::copy_file(Media("bg.mpg"), program + "/templates/bg.mpg");
    CStyleMenu style;
    LoadStyle(style, PagedStyleBody("bg.mpg"));
    CDvdTrack* a = bound.project.AddTrack(-1, nullptr);
    CDvdTrack* b = bound.project.AddTrack(-1, nullptr);
    CDvdMenu* home = bound.project.AddMenu(-1, nullptr);
    MenusFromStyleOptions linked;
    linked.linkBack = true;
    linked.returnTarget = home;
    std::vector<CDvdMenu*> menus;
    ASSERT_EQ(BuildMenusFromStyle(style, {a, b}, linked, &menus), 1);
    const auto buttons = ButtonsWithNumber(*menus[0], 0);
    ASSERT_EQ(buttons.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        CDvdTrack* track = i == 0 ? a : b;
        // Both the track's end and its remote key lead to the button that plays it, not to home,
        // although home is the return target here.
        EXPECT_EQ(track->GetTarget(), buttons[i]->GetTargetProxy());
        EXPECT_EQ(track->GetRemoteCtrl().GetKeyTarget(1), buttons[i]->GetTargetProxy());
    }
    // Range off: the background shows its poster picture, a still menu; no
    // audio either, so its end target is kept.
    EXPECT_TRUE(menus[0]->IsStill());
    EXPECT_EQ(menus[0]->GetTarget(), nullptr);

    MenusFromStyleOptions ranged;
    ranged.range = true;
    // The same list is passed again and index 0 must be the new menu, so the call has to replace
    // the earlier result, not add to it.
    ASSERT_EQ(BuildMenusFromStyle(style, {a}, ranged, &menus), 1);
    // With the range on, the menu is its own end target, which is what makes it loop.
    EXPECT_EQ(menus[0]->GetTarget(), menus[0]);
}

TEST_F(MenusFromStyleTest, FailuresAreReported)
{
    BoundShellProject bound;
    // No target button: 409.
    CStyleMenu pagesOnly;
    // The only button has a page role, so the two marks passed below have no place to go.
    LoadStyle(pagesOnly, "[BUTTONS]\nnum=1\n[BUTTON1]\nposx=10\nposy=10\nwidth=40\nheight=20\nrole=next\n", "p.dmn");
    AnswerBox(IDOK);
    std::vector<CDvdMenu*> menus;
    EXPECT_EQ(BuildMenusFromStyle(pagesOnly, Marks(bound.project, 2), {}, &menus), 0);
    EXPECT_EQ(LastBox().text, CResString(965) + u" (ASSET_TMPL_BAD)");
    EXPECT_TRUE(menus.empty());
    // No style at all (the dialog's list was empty): said in words.
    AnswerBox(IDOK);
    EXPECT_EQ(BuildMenusFromStyle(CStyleMenu(), Marks(bound.project, 2), {}, &menus), 0);
    EXPECT_EQ(LastBox().text, CResString(963));
    // Checked after both refusals: neither may leave a half-built menu in the project.
    EXPECT_EQ(bound.project.GetMenuCount(), 0);

    // Audio that differs from another menu's: the box, then the menus without it.
    ASSERT_TRUE(fixtures::RunCommandsTogether(
        {fixtures::FfmpegCommand("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:a mp2 -b:a 192k -f mp2",
                                 Media("a.mp2")),
         fixtures::FfmpegCommand("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:a ac3 -b:a 192k -f ac3",
                                 Media("b.ac3"))}));
    // This menu has to get its MP2 sound first; it is what the style's AC-3 then differs from.
    CDvdMenu* other = bound.project.AddMenu(-1, nullptr);
    ASSERT_EQ(other->SetAudio(Token("a.mp2")), 0);
    CStyleMenu style;
    LoadStyle(style, PagedStyleBody(""));
    style.SetAudio(Token("b.ac3"));
    AnswerBox(IDOK);
    ASSERT_EQ(BuildMenusFromStyle(style, Marks(bound.project, 3), {}, &menus), 1);
    EXPECT_EQ(LastBox().text, CResString(548));
    EXPECT_TRUE(menus[0]->GetAudio().IsEmpty());

    // A sound no menu takes (44.1 kHz), changed after it was chosen: the
    // menus are made without it, and the box says why in words.
    ASSERT_TRUE(fixtures::RunCommandsTogether({fixtures::FfmpegCommand(
        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -ac 2 -c:a pcm_s16le -f wav", Media("cd.wav"))}));
    style.SetAudio(Token("cd.wav"));
    AnswerBox(IDOK);
    // Earlier steps already left menus in the project, so the check is on the growth by one.
    const int before = bound.project.GetMenuCount();
    ASSERT_EQ(BuildMenusFromStyle(style, Marks(bound.project, 3), {}, &menus), 1);
    EXPECT_EQ(bound.project.GetMenuCount(), before + 1);
    EXPECT_TRUE(menus[0]->GetAudio().IsEmpty());
    // The box joins several texts; both must be present, but their order and what stands between
    // them are left open.
    EXPECT_NE(LastBox().text.Find(CResString(365)), -1) << LastBox().text.ToUtf8();
    EXPECT_NE(LastBox().text.Find(CResString(962)), -1) << LastBox().text.ToUtf8();
}

namespace {

// Plays the part of the style dialog: answerOk set to false acts as Cancel and leaves the choice
// untouched.
class ScriptedRunner : public CChapterMenuRunner {
public:
    explicit ScriptedRunner(const CStyleMenu& style) : m_style(style) {}
    bool RunMenuStyleDialog(CDvdTrack&, ChapterMenuChoice& choice) override
    {
        ++runs;
        if (!answerOk)
            return false;
        // The choice owns its style, so it gets a copy and the test's style stays usable for
        // further runs.
        choice.style = std::make_unique<CStyleMenu>(m_style);
        return true;
    }
    int runs = 0;
    bool answerOk = true;

private:
    // Held by reference, so the style must outlive the runner; the test declares it first.
    const CStyleMenu& m_style;
};

} // namespace

TEST_F(MenusFromStyleTest, ChapterMenusAreOneModifyingStep)
{
    BoundShellProject bound;
    CStyleMenu style;
    LoadStyle(style, PagedStyleBody(""));
    CDvdTrack* track = bound.project.AddTrack(-1, nullptr);
    track->SetName(u"Film");
    // Eight marks over six buttons a page give the two menus expected below.
    for (int i = 0; i < 8; ++i)
        track->AddMark(0, 25 * i, nullptr);

    EXPECT_EQ(CreateChapterMenus(track), 0);  // no dialog registered: as on Cancel
    ScriptedRunner runner(style);
    SetChapterMenuRunner(&runner);
    runner.answerOk = false;
    EXPECT_EQ(CreateChapterMenus(track), 0);
    EXPECT_EQ(bound.project.GetMenuCount(), 0);

    runner.answerOk = true;
    // Both counts are taken after the cancelled run, so the differences below come from the
    // accepted run alone.
    const int undoBefore = bound.project.GetUndoHistory().GetUndoCount();
    const int marksBefore = bound.document.marks;
    EXPECT_EQ(CreateChapterMenus(track), 2);
    // The runner is a local registered by address, so it is taken out before it goes. The check
    // above is an EXPECT, so a wrong count still reaches this line.
    SetChapterMenuRunner(nullptr);
    EXPECT_EQ(bound.project.GetMenuCount(), 2);
    // Index 1 is the second page, hence the 2 at the end; the track's name leads the title.
    EXPECT_EQ(CString(bound.project.GetMenuAt(1)->GetName()).ToUtf8(), "Film:" + CResString(284).ToUtf8() + " 2");
    EXPECT_GT(bound.document.marks, marksBefore);
    // Two menus but one undo step, so a single undo covers the whole command.
    EXPECT_EQ(bound.project.GetUndoHistory().GetUndoCount(), undoBefore + 1);
    // One refresh stands for both menus, with no MENU_ADDED for either. As the list is compared
    // whole, the cancelled runs must have announced nothing.
    EXPECT_EQ(bound.listener.heard, (std::vector<std::pair<UINT, LPARAM>>{{ChangeHint::REFRESH, 0}}));
}
