// The subtitle pane: when it refreshes, its time fields, the item commands,
// the to-all buttons of its pages and the picture page's tool tips.

#include "BoxAnswers.h"
#include "PaneMediaTestSupport.h"

#include "tests/model/ModelTestSupport.h"

#include "core/text/CResString.h"
#include "model/menus/CDvdColor.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "ui/inspector/CWndInspSubpic.h"
#include "ui/shell/CDlgPaletteWnd.h"

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace insptest;

namespace {

// Drives the subtitle pane through its windows, by typed times, commands and button messages, and
// checks the result in the track's items, the reported changes and the undo count. Each test first
// fills stream 0 with Stream(), then makes one item's tag current so that the pane works on it;
// items are indexed in the order they were added, across calls. Model setters called directly only
// prepare a case, and the reports checked come from the pane. Modal boxes, file choices and
// dialogs have their answers loaded before the command that opens them, because that command does
// not return until they close. Times are in frames at 25 a second, set for the length of each
// test.
struct SubpicPaneTest : PaneMediaTest {
    CWndInspSubpic* pane = nullptr;
    CDvdTrack* track = nullptr;
    std::vector<CDvdTrackSubpic*> items;
    std::unique_ptr<SettingGuard> pal;
    // What one subtitle edit should report: a single track change with the subpictures parameter.
    // A second report, or another parameter, makes the comparison fail.
    const Heard kReport{{ChangeHint::TRACK_CHANGED, TrackChange::SUBPICTURES}};

    void SetUp() override
    {
        PaneMediaTest::SetUp();
        // The guard is taken before the setting is written; taken afterwards it could only see the
        // test's own value.
        pal = std::make_unique<SettingGuard>(CGlobal::SETTING_ISPAL);
        CGlobal::Instance().SetSetting(CGlobal::SETTING_ISPAL, u"1");  // 25 frames a second
        pane = FindPane<CWndInspSubpic>();
        ASSERT_NE(pane, nullptr);
        track = Project().AddTrack(-1, nullptr);
    }
    void TearDown() override
    {
        // The base goes first, so the project and panes are torn down while the frame rate is
        // still the one they were used with.
        PaneMediaTest::TearDown();
        pal.reset();
    }
    // Items of stream 0 at the given starts (frames), 50 frames long.
    void Stream(std::initializer_list<int> starts, int mode = CDvdTrackSubpic::MODE_TEXT)
    {
        for (int start : starts) {
            auto* item = new CDvdTrackSubpic(track);
            item->SetTimeSpan(start, 50);
            item->SetMode(mode);
            // A failed assertion leaves only this helper, not the test that called it; the item is
            // then missing from the vector and later indices shift.
            ASSERT_EQ(item->AppendToStream(0, nullptr, nullptr), 1);
            items.push_back(item);
        }
    }
    CString Shown(CCtrlEditTime& edit) { return edit.GetText(); }
    void TypeDuration(int h, int m, int s, int f)
    {
        // Setting the time only fills the field; the Enter that follows is what commits it to the
        // item.
        pane->GetGeneralPage().GetLength().SetTime(h, m, s, f);
        Enter(&pane->GetGeneralPage(), CWndInspSubpicGen::ID_LENGTH);
    }
};

TEST_F(SubpicPaneTest, RefreshesOnlyForItsOwnParameter)
{
    Stream({0});
    MakeCurrent(items[0]->GetKindTag());
    const CString before = Shown(pane->GetGeneralPage().GetStart());
    // Moves the start from 0 to frame 100, which is 4 seconds, so a refreshed field must read
    // differently.
    items[0]->SetTimeSpan(100, 50);
    // The right hint with parameter 0 is not about subtitles, so the field keeps the old start.
    host.OnProjectChange(nullptr, ChangeHint::TRACK_CHANGED, 0);
    EXPECT_EQ(Shown(pane->GetGeneralPage().GetStart()), before);
    host.OnProjectChange(nullptr, ChangeHint::TRACK_CHANGED, TrackChange::SUBPICTURES);
    EXPECT_NE(Shown(pane->GetGeneralPage().GetStart()), before);
}

TEST_F(SubpicPaneTest, DurationsThatOverlapOrLastUnderAFrameAreRefused)
{
    // The first item may grow to 75 frames before it meets the next. Five seconds are 125 frames,
    // too long, and zero is less than the one frame required.
    Stream({0, 75});  // the next item starts 3 s later
    MakeCurrent(items[0]->GetKindTag());
    const CString shown = Shown(pane->GetGeneralPage().GetLength());
    // Each refusal names the durations that fit before the next item.
    for (int seconds : {5, 0}) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(OneBoxText([&] { TypeDuration(0, 0, seconds, 0); }),
                  CString(u"Please specify a time between 00:00:00:01 and 00:00:03:00: a subtitle may not overlap the "
                          u"one before or after it."));
        // A refusal leaves the item at its 50 frames and puts the field back to what it showed.
        EXPECT_EQ(items[0]->GetLength(), 50);
        EXPECT_EQ(Shown(pane->GetGeneralPage().GetLength()), shown);
    }
    EXPECT_TRUE(Changes().empty());
    // 2 x 25 + 10 = 60 frames, which fits into the 75.
    TypeDuration(0, 0, 2, 10);
    EXPECT_EQ(items[0]->GetLength(), 60);
    EXPECT_EQ(Changes(), kReport);
    // The same count that the page-edit test expects after a single edit, so the two refusals left
    // no undo step.
    EXPECT_EQ(UndoCount(), 2);
}

TEST_F(SubpicPaneTest, PictureModeSwitchesBothToggles)
{
    Stream({0});
    MakeCurrent(items[0]->GetKindTag());
    EXPECT_EQ(pane->GetEditorToggle().GetShown(), &pane->GetEditor());
    EXPECT_EQ(State(pane, 32820).checked, 0);
    Command(pane, 32820);
    EXPECT_EQ(items[0]->GetMode(), CDvdTrackSubpic::MODE_PICTURE);
    EXPECT_EQ(pane->GetEditorToggle().GetShown(), &pane->GetPicturePage());
    EXPECT_TRUE(pane->GetPicturePage().IsWindowVisible());
    EXPECT_NE(pane->GetColorToggle().GetShown(), nullptr);
    // The colour toggle shows a window that holds the page, so the page is looked up as its first
    // child.
    EXPECT_EQ(pane->GetColorToggle().GetShown()->GetWindow(GW_CHILD), &pane->GetGraphicColorPage());
    EXPECT_EQ(State(pane, 32820).checked, 1);
    EXPECT_EQ(State(pane, 32823).checked, 0);
    EXPECT_EQ(Changes(), kReport);
}

TEST_F(SubpicPaneTest, PreviousAndNextStopAtTheEndsAndSelectTheItem)
{
    Stream({0, 100, 200});
    // The last item is selected while the first is current, so moving to the next one has to clear
    // a selection as well as set one.
    items[2]->SetSelected(TRUE);
    MakeCurrent(items[0]->GetKindTag());
    // The first item has nothing before it, so only the command for the next one is enabled; at
    // the last item it is the reverse.
    EXPECT_FALSE(State(pane, 32822).enabled);
    EXPECT_TRUE(State(pane, 32821).enabled);
    Command(pane, 32821);
    EXPECT_EQ(CGlobal::Instance().GetCurrentObject(), items[1]->GetKindTag());
    EXPECT_TRUE(items[1]->IsSelected());
    EXPECT_FALSE(items[2]->IsSelected());
    EXPECT_EQ(Changes(), kReport);
    MakeCurrent(items[2]->GetKindTag());
    EXPECT_FALSE(State(pane, 32821).enabled);
    EXPECT_TRUE(State(pane, 32822).enabled);
}

TEST_F(SubpicPaneTest, FontToTheStreamNeedsAnotherItem)
{
    Stream({0});
    MakeCurrent(items[0]->GetKindTag());
    // The answer is loaded although a lone item has nowhere to copy to, so the test cannot hang on
    // a question; either way no change may be reported.
    AnswerBox(IDYES);
    Command(pane, 32775);
    EXPECT_TRUE(Changes().empty());
    // Adds items[1] to the same stream, and the command then has a target. The current item stays
    // the first.
    Stream({100});
    items[0]->GetText().SetFaceName(u"DejaVu Serif");
    items[0]->GetText().SetSize(31);
    AnswerBox(IDYES);
    Command(pane, 32775);
    EXPECT_EQ(items[1]->GetText().GetFaceName(), CString(u"DejaVu Serif"));
    EXPECT_EQ(items[1]->GetText().GetSize(), 31u);
    EXPECT_EQ(Changes(), kReport);
}

TEST_F(SubpicPaneTest, ColoursToAllSkipTheOtherMode)
{
    Stream({0});
    Stream({100}, CDvdTrackSubpic::MODE_PICTURE);
    Stream({200});
    Stream({300}, CDvdTrackSubpic::MODE_PICTURE);
    // The four calls alternate the modes: items 0 and 2 are text, 1 and 3 are pictures. This
    // item's old value is kept to show that copying from a text item passes it by.
    const BYTE before = items[1]->GetColor().GetColorIndex(3);
    items[0]->GetColor().SetColorIndex(3, 9);
    MakeCurrent(items[0]->GetKindTag());
    AnswerBox(IDYES);
    pane->GetTextColorPage().SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspSubpicTxtClr::ID_TO_ALL, BN_CLICKED), 0);
    EXPECT_EQ(items[2]->GetColor().GetColorIndex(3), 9);
    EXPECT_EQ(items[1]->GetColor().GetColorIndex(3), before);

    // Now the other way round, from picture item 1: item 3 must take the 11 and text item 2 must
    // not.
    items[1]->GetColor().SetColorIndex(2, 11);
    MakeCurrent(items[1]->GetKindTag());
    AnswerBox(IDYES);
    pane->GetGraphicColorPage().SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspSubpicGraphClr::ID_TO_ALL, BN_CLICKED), 0);
    EXPECT_EQ(items[3]->GetColor().GetColorIndex(2), 11);
    EXPECT_NE(items[2]->GetColor().GetColorIndex(2), 11);
    EXPECT_EQ(Changes(), kReport);
}

TEST_F(SubpicPaneTest, ClearButtonAndToolTips)
{
    Stream({0}, CDvdTrackSubpic::MODE_PICTURE);
    MakeCurrent(items[0]->GetKindTag());
    CWndInspSubpicPic& page = pane->GetPicturePage();
    EXPECT_FALSE(page.GetClear().IsWindowEnabled());
    auto tip = [&](CWnd& control) {
        NMTTDISPINFOW info;
        // Asks as a tool-tip control does for a tool identified by its window handle; the page
        // writes its answer into the structure's fixed text buffer.
        info.hdr.idFrom = reinterpret_cast<UINT_PTR>(control.m_hWnd);
        info.hdr.code = TTN_NEEDTEXTW;
        page.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        return CString(info.szText);
    };
    EXPECT_EQ(tip(page.GetClear()), CString(CResString(261)));
    EXPECT_EQ(tip(page.GetPreview()), CString(CResString(173, RESSTR_PARENS)));

    // A picture in a folder whose path is 300 characters long.
    const std::string folder = Media(std::string(100, 'a')) + "/" + std::string(100, 'b');
    // Below 280 the file name has at least 300 - 279 - 5 = 16 letters. The 5 stands for the slash
    // and ".png".
    ASSERT_LT(folder.size(), 280u);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + std::string(300 - folder.size() - 5, 'c') + ".png";
    ASSERT_EQ(path.size(), 300u);
    ASSERT_TRUE(assettest::MakePicture("-size 64x48 xc:red", "PNG32:" + path));
    ASSERT_TRUE(page.TakeImage(CString::FromUtf8(path)));
    EXPECT_TRUE(page.GetClear().IsWindowEnabled());
    const CString shown = tip(page.GetPreview());
    // The path is longer than the tip holds, so it is cut to leave one place for the terminating
    // null, and the part kept is the beginning.
    EXPECT_EQ(shown.GetLength(), CWndInspSubpicPic::kTipChars - 1);
    EXPECT_EQ(shown, CString::FromUtf8(path).Left(CWndInspSubpicPic::kTipChars - 1));
    EXPECT_EQ(Changes(), kReport);

    // Clearing empties the item's picture and so disables the button again, as it was before a
    // picture was taken.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspSubpicPic::ID_CLEAR, BN_CLICKED), 0);
    EXPECT_TRUE(items[0]->GetImageToken().IsEmpty());
    EXPECT_FALSE(page.GetClear().IsWindowEnabled());
}

}  // namespace

namespace {

// Each edit of a subtitle page control: one report, one undo step, the
// document marked modified. The rows run in turn on one item: later rows
// build on what earlier ones set.
TEST_F(SubpicPaneTest, EveryPageEditIsOneUndoStep)
{
    // The second item is the target of the "to all" rows; its start at 200 leaves room for the
    // first to move.
    Stream({0, 200});
    struct Row {
        // The edit drives the control as a user would, and the second function reads back what
        // reached the model or the page. Both capture the test's locals by reference, so they are
        // good only inside this test.
        const char* control;
        std::function<void()> edit;
        std::function<bool()> stored;
    };
    CWndInspSubpicGen& general = pane->GetGeneralPage();
    CWndInspSubpicTxtClr& colours = pane->GetTextColorPage();
    CWndInspSubpicPic& picture = pane->GetPicturePage();
    CWndInspSubpicGraphClr& graphic = pane->GetGraphicColorPage();
    COLORREF palette[CDvdColorPalette::kColors] = {};
    track->GetPalette(palette);
    // A palette entry whose colour appears in no earlier entry, so choosing
    // its colour can only mean it.
    BYTE fresh = 0;
    // Searches from the last entry down and skips an entry if its colour occurs earlier: were
    // entry 3 the same as entry 1, find() would stop at 1. It also skips the indices now used for
    // text and picture, so both colour rows make a real change. Zero stands for nothing found,
    // which is why entry 0 is never tried.
    for (int i = CDvdColorPalette::kColors - 1; i > 0 && !fresh; --i)
        if (std::find(palette, palette + i, palette[i]) == palette + i && i != items[0]->GetColor().GetColorIndex(3) &&
            i != items[0]->GetColor().GetColorIndex(0))
            fresh = BYTE(i);
    ASSERT_NE(fresh, 0);
    const std::string first = Media("first.png"), second = Media("second.png");
    ASSERT_TRUE(assettest::MakePicture("-size 64x48 xc:red", "PNG32:" + first));
    ASSERT_TRUE(assettest::MakePicture("-size 64x48 xc:blue", "PNG32:" + second));
    const Row rows[] = {
        {"start",
         [&] {
             // One second is 25 frames.
             general.GetStart().SetTime(0, 0, 1, 0);
             Enter(&general, CWndInspSubpicGen::ID_START);
         },
         [&] { return items[0]->GetStart() == 25; }},
        {"forced",
         [&] {
             general.GetForced().SetCheck(BST_CHECKED);
             general.SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspSubpicGen::ID_FORCED, BN_CLICKED), 0);
         },
         [&] { return items[0]->GetForced() != FALSE; }},
        {"position x",
         [&] {
             picture.GetX().SetIntValue(33);
             Enter(&picture, CWndInspSubpicPic::ID_X);
         },
         [&] {
             int x = 0, y = 0;
             items[0]->GetPosition(x, y);
             return x == 33;
         }},
        {"text contrast",
         [&] {
             // The first control of the text page works on colour entry 3, not entry 0; the text
             // colour row relies on the same mapping.
             colours.GetContrast(0).SetCurSel(4);
             colours.SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspSubpicTxtClr::ID_TEXT_CONTRAST, CBN_SELENDOK),
                                 reinterpret_cast<LPARAM>(colours.GetContrast(0).m_hWnd));
         },
         [&] { return items[0]->GetColor().GetContrast(3) == 4; }},
        {"outline",
         [&] {
             colours.GetOutline().SetCheck(BST_CHECKED);
             colours.SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspSubpicTxtClr::ID_OUTLINE, BN_CLICKED), 0);
         },
         [&] { return items[0]->GetText().GetOutlineWidth() > 0; }},
        {"outline width",
         [&] {
             // Builds on the row before, which switched the outline on; the width of 5 is later
             // looked for in the second item.
             colours.GetOutlineWidth().SetIntValue(5);
             Enter(&colours, CWndInspSubpicTxtClr::ID_OUTLINE_WIDTH);
         },
         [&] { return items[0]->GetText().GetOutlineWidth() == 5; }},
        {"forced to all",
         [&] {
             // Copies the forced flag that the second row set on the first item.
             AnswerBox(IDYES);
             general.SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspSubpicGen::ID_FORCED_ALL, BN_CLICKED), 0);
         },
         [&] { return items[1]->GetForced() != FALSE; }},
        {"text colours to all",
         [&] {
             AnswerBox(IDYES);
             colours.SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspSubpicTxtClr::ID_TO_ALL, BN_CLICKED), 0);
         },
         [&] { return items[1]->GetText().GetOutlineWidth() == 5; }},
        {"text colour",
         [&] {
             // Chooses the colour without opening the popup: the button is given its selection and
             // the page gets the message that a finished choice sends.
             colours.GetColorButton(0).m_clrSelected = palette[fresh];
             colours.SendMessage(CExtPopupColorMenuWnd::g_nMsgNotifyColorChangedFinally(), 0, 0);
         },
         [&] { return items[0]->GetColor().GetColorIndex(3) == fresh; }},
        {"palette",
         [&] {
             // The driver has to be loaded first, since the message below opens a modal dialog. It
             // picks swatch 5, gives it a new colour and presses OK.
             CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [](CWnd* d) {
                 auto* page = static_cast<CDlgPaletteWnd*>(static_cast<CDlgPalettePopup*>(d)->GetPane());
                 page->Swatch(5).SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
                 page->ColorControl().SetColor(RGB(1, 2, 3), true);
                 d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
             });
             colours.SendMessage(CExtPopupColorMenuWnd::g_nMsgNotifyCustColor(), 0, 0);
         },
         [&] {
             COLORREF now[CDvdColorPalette::kColors] = {};
             track->GetPalette(now);
             return now[5] == RGB(1, 2, 3);
         }},
        {"picture colour",
         [&] {
             // Here button 0 does stand for entry 0, unlike on the text page.
             graphic.GetColorPage().GetPaletteButton(0).m_clrSelected = palette[fresh];
             graphic.GetColorPage().SendMessage(CExtPopupColorMenuWnd::g_nMsgNotifyColorChangedFinally(), 0, 0);
         },
         [&] { return items[0]->GetColor().GetColorIndex(0) == fresh; }},
        {"key colour",
         [&] {
             graphic.GetColorPage().GetKeyButton(1).m_clrSelected = RGB(4, 5, 6);
             graphic.GetColorPage().SendMessage(CExtPopupColorMenuWnd::g_nMsgNotifyColorChangedFinally(), 0, 0);
         },
         [&] { return items[0]->GetColor().GetRGB(1) == RGB(4, 5, 6); }},
        {"picture browsed",
         [&] {
             AnswerFile(first);
             picture.SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspSubpicPic::ID_BROWSE, BN_CLICKED), 0);
         },
         [&] { return picture.GetShownPath() == CString::FromUtf8(first); }},
        {"picture dropped",
         [&] {
             // The message carries only a pointer to the characters, so the string is a named
             // local that outlives the call.
             const CString path = CString::FromUtf8(second);
             picture.SendMessage(CWndInspSubpicPic::WM_PREVIEW_DROP, reinterpret_cast<WPARAM>(path.GetString()), 0);
         },
         [&] { return picture.GetShownPath() == CString::FromUtf8(second); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        // Each row starts by making the first item current again, and the rows share one
        // expectation: an undo count of 2 each time, not a growing one.
        MakeCurrent(items[0]->GetKindTag());
        row.edit();
        EXPECT_TRUE(row.stored());
        EXPECT_EQ(Changes(), kReport);
        EXPECT_EQ(UndoCount(), 2);
        EXPECT_EQ(bound->document.marks, 1);
    }
}

}  // namespace
