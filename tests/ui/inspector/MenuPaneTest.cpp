// The menu pane: the general page (display mode and video system of every
// menu, forced select, audio, duration, still time), the overlay page and
// the pane's reports, shown by the host over a project.

#include "BoxAnswers.h"
#include "MenuPanesTestSupport.h"

#include "assets/core/CAssetManager.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CVisualSource.h"
#include "model/tracks/CDvdTrack.h"
#include "ui/inspector/CWndInspMenu.h"
#include "ui/inspector/CWndInspTxt.h"

using namespace insptest;
using namespace panestest;

namespace {

using Heards = std::vector<std::pair<UINT, LPARAM>>;

// The path of a made media file in the UTF-16 form the scripted file dialog takes; Media::Path
// only joins names, so the file need not exist.
CString PathOf(const std::string& name)
{
    return CString(QString::fromStdString(Media::Get().Path(name)).toStdU16String());
}

// Each test starts with two menus and the menu pane shown for the first. The second menu is there
// to show whether a setting reaches every menu or only the current one.
struct MenuPaneTest : HostFixture {
    CDvdMenu* menus[2] = {};
    CWndInspMenu* pane = nullptr;

    void SetUp() override
    {
        HostFixture::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so without its media a test
        // stops here and not at some later, puzzling comparison.
        ASSERT_TRUE(Media::Get().made);
        // The names must differ: the refusal test looks for "Chapters" in the box text to learn
        // which menu was named.
        const char16_t* names[2] = {u"Main", u"Chapters"};
        for (int i = 0; i < 2; ++i) {
            menus[i] = project.AddMenu(-1, nullptr);
            menus[i]->SetName(names[i]);
        }
        pane = HostPane<CWndInspMenu>();
        ASSERT_NE(pane, nullptr);
        MakeCurrent(menus[0]->GetKindTag());
        ASSERT_EQ(host.GetShownPane(), pane);
    }
    CWndInspMenuGen& General() { return pane->GetGeneralPage(); }
    CWndInspOverlay& Overlay() { return pane->GetOverlayPage(); }
    // For changes a test makes straight on the model, such as SetAudio: the pane's controls are
    // compared only after the host has been told to read the project again.
    void Refresh() { host.OnProjectChange(nullptr, ChangeHint::REFRESH, 0); }
    // ASSERT in a helper leaves only the helper, so after a failed AddItem the calling test still
    // runs on with fewer buttons.
    void AddButtons(CDvdMenu* menu, int count)
    {
        for (int i = 0; i < count; ++i) {
            CDvdMenuButton prototype;
            ASSERT_NE(menu->AddItem(&prototype, -1), nullptr);
        }
    }
    // The name of the first menu's overlay layer. It gives "?" when there is no overlay, when its
    // source is not layered, or when it holds other than exactly one layer name, so a comparison
    // fails readably instead of reading a null pointer.
    CString ChosenLayer()
    {
        CMenuVisual* overlay = menus[0]->GetBackground()->GetOverlay();
        auto* layers = overlay ? dynamic_cast<CVisualLayers*>(overlay->GetSource()) : nullptr;
        return layers && layers->m_layerNames.size() == 1 ? layers->m_layerNames.front() : CString(u"?");
    }
    /// Chooses the overlay file's browse entry with the file scripted.
    void BrowseOverlay(const std::string& name)
    {
        CModalResponder::Get().LoadPaths({PathOf(name)});
        // The browse entry is the last one, and its index moves once a file is offered, so it is
        // taken from the current count. The path is loaded first because the dialog is answered
        // while Choose is still sending its message.
        Choose(Overlay().GetFileCombo(), Overlay().GetFileCombo().GetCount() - 1);
    }
};

// Two menus change, yet the listener must hear one WHOLE report and the history must grow by one
// step, not one per menu.
TEST_F(MenuPaneTest, VideoSystemAndDisplayModeChangeEveryMenuInOneReport)
{
    ASSERT_FALSE(menus[0]->GetPAL());
    EXPECT_EQ(General().GetRadio(false).GetCheck(), BST_CHECKED);
    const int before = UndoCount();
    // The message below only carries the click's notification; it does not move the check marks,
    // so both radios are set by hand to the state a click would leave.
    General().GetRadio(false).SetCheck(BST_UNCHECKED);
    General().GetRadio(true).SetCheck(BST_CHECKED);
    General().SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspMenuGen::ID_PAL, BN_CLICKED),
                          reinterpret_cast<LPARAM>(General().GetRadio(true).m_hWnd));
    EXPECT_TRUE(menus[0]->GetPAL());
    EXPECT_TRUE(menus[1]->GetPAL());
    EXPECT_EQ(Heard(), (Heards{{ChangeHint::MENU_CHANGED, MenuChange::WHOLE}}));
    EXPECT_EQ(UndoCount(), before + 1);

    Forget();
    Choose(General().GetDisplayModeCombo(), 2);
    EXPECT_EQ(menus[0]->GetDisplayMode(), 2);
    EXPECT_EQ(menus[1]->GetDisplayMode(), 2);
    EXPECT_EQ(Heard(), (Heards{{ChangeHint::MENU_CHANGED, MenuChange::WHOLE}}));
    EXPECT_EQ(ButtonText(General().GetDisplayModeCombo()), CString(CResString(63)));
}

TEST_F(MenuPaneTest, ADisplayModeWithTooFewButtonsIsRefusedNamingTheFirstFullMenu)
{
    // One count serves both halves of the test: 13 buttons are too many for mode 3 but fit the 18
    // of mode 1. The first menu stays empty, so the box has to name the second.
    AddButtons(menus[1], 13);
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    Choose(General().GetDisplayModeCombo(), 3);
    // Nothing pending means the scripted answer was used up, which proves that the box did appear.
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
    const CModalResponder::Seen box = CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox);
    EXPECT_NE(box.text.Find(u"Chapters"), -1);
    EXPECT_EQ(box.caption, CString(CResString(54)));
    EXPECT_EQ(menus[0]->GetDisplayMode(), 0);
    EXPECT_EQ(menus[1]->GetDisplayMode(), 0);
    // Choose had already moved the selection to 3, so the pane must put it back after the refusal.
    EXPECT_EQ(General().GetDisplayModeCombo().GetCurSel(), 0);
    EXPECT_TRUE(Heard().empty());
    // 18 buttons are allowed for the letterbox mode.
    Choose(General().GetDisplayModeCombo(), 1);
    EXPECT_EQ(menus[1]->GetDisplayMode(), 1);
}

TEST_F(MenuPaneTest, AudioGreysTheDurationAndItsFileStaysOfferedAfterRemoval)
{
    ASSERT_EQ(menus[0]->SetAudio(Media::Get().Token("tone.ac3")), 0);
    Refresh();
    CCtrlComboBtn& audio = General().GetAudioCombo();
    ASSERT_EQ(audio.GetCount(), 3);
    EXPECT_EQ(audio.GetCurSel(), 1);
    EXPECT_EQ(audio.GetItemText(1), CString(u"tone.ac3"));
    EXPECT_FALSE(General().GetDurationEdit().IsWindowEnabled());
    // The tolerance is for AC-3's whole frames: at 48 kHz one lasts 32 ms, so a tone of 3 s does
    // not end on a frame boundary; 94 frames make 3.008 s.
    EXPECT_NEAR(General().GetDurationEdit().GetValue(), 3.0, 0.05);

    Forget();
    const int before = UndoCount();
    Choose(audio, 0);
    EXPECT_TRUE(menus[0]->GetAudio().IsEmpty());
    EXPECT_TRUE(General().GetDurationEdit().IsWindowEnabled());
    // Still three entries though the menu has no audio now: the pane itself keeps the removed file
    // on offer, and only the selection moves to entry 0.
    ASSERT_EQ(audio.GetCount(), 3);
    EXPECT_EQ(audio.GetCurSel(), 0);
    EXPECT_EQ(audio.GetItemText(1), CString(u"tone.ac3"));
    EXPECT_EQ(Heard(), (Heards{{ChangeHint::MENU_CHANGED, 0}}));
    EXPECT_EQ(UndoCount(), before + 1);
    // The middle entry gives the file back.
    Choose(audio, 1);
    EXPECT_FALSE(menus[0]->GetAudio().IsEmpty());
}

TEST_F(MenuPaneTest, DurationIsStoredOnlyWhenTheFieldIsOpenAndTheValueNew)
{
    Enter(General().GetDurationEdit(), u"12.5");
    EXPECT_DOUBLE_EQ(menus[0]->GetDuration(), 12.5);
    EXPECT_EQ(Heard(), (Heards{{ChangeHint::MENU_CHANGED, 0}}));
    Forget();
    // The same value again must not count as a change, or leaving the field with Enter would
    // report and mark the project for nothing.
    Enter(General().GetDurationEdit(), u"12.5");
    EXPECT_TRUE(Heard().empty());
    // Past what a menu may last: said, and the stored duration shows again.
    EXPECT_EQ(OneBoxText([&] { Enter(General().GetDurationEdit(), u"999"); }),
              CString(u"Please specify a numeric value between 0 and 300."));
    // The model and the field are checked apart: the refused 999 must neither be stored nor stay
    // visible.
    EXPECT_DOUBLE_EQ(menus[0]->GetDuration(), 12.5);
    EXPECT_DOUBLE_EQ(General().GetDurationEdit().GetValue(), 12.5);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(MenuPaneTest, StillTimeIsGreyWithoutAnEndTarget)
{
    EXPECT_FALSE(General().GetStillTimeEdit().IsWindowEnabled());
    EXPECT_EQ(General().GetStillTimeEdit().GetIntValue(), 0);
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    // The target is picked by message, with the track's pointer in WPARAM, so that the pane itself
    // stores it and opens the still time field.
    pane->SendMessage(CWndInspCommon_NameTgtTab::WM_TARGET_PICKED, reinterpret_cast<WPARAM>(track), 4099);
    EXPECT_EQ(menus[0]->GetTarget(), track);
    EXPECT_TRUE(General().GetStillTimeEdit().IsWindowEnabled());
    // Drops what picking the target reported, so that the next check hears the still time alone.
    Forget();
    Enter(General().GetStillTimeEdit(), u"12");
    EXPECT_EQ(menus[0]->GetStillTime(), 12);
    EXPECT_EQ(Heard(), (Heards{{ChangeHint::MENU_CHANGED, 0}}));
    Forget();
    // 255 is the first value past the limit, so this tests the boundary itself; 12 must survive in
    // the menu and in the field.
    EXPECT_EQ(OneBoxText([&] { Enter(General().GetStillTimeEdit(), u"255"); }),
              CString(u"Please specify a numeric value between 0 and 254."));
    EXPECT_EQ(menus[0]->GetStillTime(), 12);
    EXPECT_EQ(General().GetStillTimeEdit().GetIntValue(), 12);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(MenuPaneTest, ForcedSelectOffersTheMenusButtons)
{
    AddButtons(menus[0], 2);
    Refresh();
    CCtrlComboBtn& forced = General().GetForcedSelectCombo();
    // Entry 0 stands for no forced button and the buttons follow, so two buttons make three
    // entries and entry 2 is button index 1.
    ASSERT_EQ(forced.GetCount(), 3);
    EXPECT_EQ(forced.GetCurSel(), 0);
    Choose(forced, 2);
    EXPECT_EQ(menus[0]->GetForcedSelectButton(), menus[0]->GetButtonAt(1));
    EXPECT_EQ(Heard(), (Heards{{ChangeHint::MENU_CHANGED, 0}}));
}

TEST_F(MenuPaneTest, OverlayLayerIsOverlayOrHighlightElseTheLast)
{
    EXPECT_FALSE(Overlay().GetLayerCombo().IsWindowEnabled());
    EXPECT_FALSE(Overlay().GetLayerLabel().IsWindowEnabled());
    const struct {
        // The first file has a layer called Overlay in the middle, which is found by name; the
        // second has One, Two and Three, none of which match, so its last layer is taken.
        const char* file;
        const char16_t* layer;
    } rows[] = {{"overlay.psd", u"Overlay"}, {"plain.psd", u"Three"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        Forget();
        const int before = UndoCount();
        BrowseOverlay(row.file);
        EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
        EXPECT_EQ(ChosenLayer(), CString(row.layer));
        EXPECT_TRUE(Overlay().GetLayerCombo().IsWindowEnabled());
        EXPECT_EQ(ButtonText(Overlay().GetLayerCombo()), CString(row.layer));
        EXPECT_EQ(Heard(), (Heards{{ChangeHint::MENU_CHANGED, 0}}));
        EXPECT_EQ(UndoCount(), before + 1);
    }
    const struct {
        const char16_t* name;
        int expected;
    } names[] = {{u"Background", -1}, {u"HIGHLIGHT", 1}, {u"overlay", 0}};
    CStringArray list;
    for (const auto& n : names)
        list.Add(n.name);
    // Upper case matches too, and the match at index 1 wins over "overlay" at index 2. An empty
    // list has no last layer to fall back on and gives -1.
    EXPECT_EQ(CWndInspOverlay::ChooseOverlayLayer(list), 1);
    EXPECT_EQ(CWndInspOverlay::ChooseOverlayLayer(CStringArray()), -1);
}

TEST_F(MenuPaneTest, LayerChoiceAndRemovalKeepTheFileOffered)
{
    BrowseOverlay("overlay.psd");
    Forget();
    CCtrlComboBtn& layers = Overlay().GetLayerCombo();
    ASSERT_EQ(layers.GetCount(), 4);
    int text = -1;
    // The file's three layers make four entries with the one at index 0, so the search starts at
    // 1. It goes by name and does not rely on the order in which the combo lists the layers.
    for (int i = 1; i < 4; ++i)
        if (layers.GetItemText(i) == CString(u"Text"))
            text = i;
    ASSERT_GT(text, 0);
    Choose(layers, text);
    EXPECT_EQ(ChosenLayer(), CString(u"Text"));
    EXPECT_EQ(Heard(), (Heards{{ChangeHint::MENU_CHANGED, 0}}));
    Choose(Overlay().GetFileCombo(), 0);
    EXPECT_EQ(menus[0]->GetBackground()->GetOverlay(), nullptr);
    EXPECT_FALSE(Overlay().GetLayerCombo().IsWindowEnabled());
    ASSERT_EQ(Overlay().GetFileCombo().GetCount(), 3);
    EXPECT_EQ(Overlay().GetFileCombo().GetItemText(1), CString(u"overlay.psd"));
    Choose(Overlay().GetFileCombo(), 1);
    // The layer comes back with the file: a fresh choice of this file would have given "Overlay",
    // as the rule for new files picks it.
    EXPECT_EQ(ChosenLayer(), CString(u"Text"));
}

TEST_F(MenuPaneTest, ABadOverlayFileIsShownAndTheOverlayKept)
{
    BrowseOverlay("overlay.psd");
    Forget();
    // The file starts with the layered format's signature but goes on as plain text, so the
    // failure comes from reading its contents, not from a missing file.
    CModalResponder::Get().LoadPaths({PathOf("broken.psd")});
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    Choose(Overlay().GetFileCombo(), Overlay().GetFileCombo().GetCount() - 1);
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u) << "the load failure was shown";
    EXPECT_EQ(ChosenLayer(), CString(u"Overlay"));
    EXPECT_EQ(Overlay().GetFileCombo().GetItemText(1), CString(u"overlay.psd"));
    EXPECT_TRUE(Heard().empty());
    // A cancelled dialog changes nothing either.
    CModalResponder::Get().LoadPaths({});
    Choose(Overlay().GetFileCombo(), Overlay().GetFileCombo().GetCount() - 1);
    EXPECT_EQ(ChosenLayer(), CString(u"Overlay"));
    EXPECT_TRUE(Heard().empty());
}

TEST_F(MenuPaneTest, MissingAudioAndOverlayFilesShowTheirNames)
{
    CMenuVisual overlay;
    // Set on the model directly, since the path does not exist and browsing to it would not give
    // an overlay.
    overlay.SetSource(CAssetToken(u"/nowhere/at/all/gone.psd"));
    menus[0]->GetBackground()->SetOverlay(&overlay);
    ASSERT_EQ(menus[0]->SetAudio(Media::Get().Token("tone.ac3")), 0);
    Refresh();
    EXPECT_EQ(General().GetAudioCombo().GetItemText(1), CString(u"tone.ac3"));
    EXPECT_EQ(Overlay().GetFileCombo().GetCurSel(), 1);
    EXPECT_EQ(Overlay().GetFileCombo().GetItemText(1), CString(u"gone.psd"));
    // Either state will do: the combo is grey, or it is open with no more than one entry, as no
    // layers can be read from a missing file.
    EXPECT_FALSE(Overlay().GetLayerCombo().IsWindowEnabled() && Overlay().GetLayerCombo().GetCount() > 1);
}

TEST_F(MenuPaneTest, BackgroundDragReportsWithoutUndoStepsUntilItEnds)
{
    ASSERT_EQ(menus[0]->GetBackground()->GetVisual()->SetSourceAndNotify(Media::Get().Token("still.png")), 0);
    Refresh();
    Forget();
    const int before = UndoCount();
    CWndInspVisual& visual = pane->GetVisualPage();
    // Thirty tracking messages and one end of scroll give the 31 reports expected below. The
    // slider is moved before each message, so its own position and the one in the message agree.
    for (int step = 1; step <= 30; ++step) {
        visual.GetScaleSlider().SetPos(step);
        Scroll(visual, visual.GetScaleSlider(), SB_THUMBTRACK, step);
    }
    visual.GetScaleSlider().SetPos(30);
    Scroll(visual, visual.GetScaleSlider(), SB_ENDSCROLL, 30);
    const Heards heard = Heard();
    ASSERT_EQ(heard.size(), 31u);
    // Reports during the drag carry MENU_IN_PROGRESS and the closing one carries 0, which lets a
    // listener tell a passing state from the final one.
    EXPECT_EQ(heard.front(), std::make_pair(ChangeHint::MENU_CHANGED, LPARAM(MenuChange::MENU_IN_PROGRESS)));
    EXPECT_EQ(heard.back(), std::make_pair(ChangeHint::MENU_CHANGED, LPARAM(0)));
    // The whole drag is one undo step; a step for each tracking message would make the user undo
    // it thirty times.
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(pane->GetUopPage().GetObject(), menus[0]);
}

}  // namespace
