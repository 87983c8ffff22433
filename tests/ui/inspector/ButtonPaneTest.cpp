// The button pane: the general page (navigation, neighbours, streams, auto
// action), the text page (caption, placement, offsets) and the pane's
// reports, each shown by the host over a project.

#include "BoxAnswers.h"
#include "MenuPanesTestSupport.h"

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "ui/inspector/CWndInspButton.h"
#include "ui/inspector/CWndInspMenu.h"

#include <algorithm>

using namespace insptest;
using namespace panestest;

namespace {

using Heards = std::vector<std::pair<UINT, LPARAM>>;

// Each test starts with a menu of three named buttons and the pane showing the first of them, so
// edits land on buttons[0] unless a test moves on. The menu creates and owns the buttons; the
// fixture merely borrows the pointers. HostFixture::SetUp has to run first because project and
// host are used right after it.
struct ButtonPaneTest : HostFixture {
    CDvdMenu* menu = nullptr;
    CDvdMenuButton* buttons[3] = {};
    CWndInspButton* pane = nullptr;

    void SetUp() override
    {
        HostFixture::SetUp();
        menu = project.AddMenu(-1, nullptr);
        const char16_t* names[3] = {u"Play", u"Scenes", u"Extras"};
        for (int i = 0; i < 3; ++i) {
            CDvdMenuButton prototype;
            // The prototype dies at the end of each pass, so the pointer to keep is the one
            // AddItem returns, not the address passed in.
            buttons[i] = static_cast<CDvdMenuButton*>(menu->AddItem(&prototype, -1));
            ASSERT_NE(buttons[i], nullptr);
            buttons[i]->SetName(names[i]);
        }
        pane = HostPane<CWndInspButton>();
        ASSERT_NE(pane, nullptr);
        // One stored neighbour, in direction 0, set before the button is made current so that the
        // page already has it to show.
        buttons[0]->SetNeighbour(0, buttons[1]);
        MakeCurrent(buttons[0]->GetKindTag());
        ASSERT_EQ(host.GetShownPane(), pane);
    }
    CWndInspBtnGen& General() { return pane->GetGeneralPage(); }
    CWndInspBtnTxt& Text() { return pane->GetTextPage(); }
    /// Chooses a button (null: none) in a direction's chooser.
    void ChooseNeighbour(int direction, CDvdMenuButton* chosen)
    {
        // An entry's command id is ID_FIRST_ITEM plus its place in the chooser's list, and none
        // comes right after the last button. For buttons[0] the list is {buttons[1], buttons[2]},
        // so buttons[2] is sent as ID_FIRST_ITEM + 1 and none as ID_FIRST_ITEM + 2. The rebuild
        // comes first so that these places match the menu as it is now.
        CWndInspBtn_TgtBtn& chooser = General().GetNeighbourButton(direction);
        chooser.Rebuild();
        const auto& listed = chooser.GetButtons();
        const auto found = std::find(listed.begin(), listed.end(), static_cast<CObject*>(chosen));
        const std::size_t index = chosen ? std::size_t(found - listed.begin()) : listed.size();
        // A button missing from the list would get index size(), which is the place of none; this
        // check stops before the wrong command is sent.
        ASSERT_TRUE(!chosen || found != listed.end());
        chooser.SendMessage(WM_COMMAND, CCtrlComboBtn::ID_FIRST_ITEM + UINT(index), 0);
    }
};

TEST_F(ButtonPaneTest, AutomaticNavigationGreysTheNeighboursAndManualKeepsThem)
{
    // The test relies on a new button starting with automatic navigation on.
    ASSERT_TRUE(buttons[0]->GetAutoNavigation());
    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        EXPECT_FALSE(General().GetNeighbourButton(d).IsWindowEnabled());
        // A grey chooser still shows what is stored: "Scenes" for direction 0 from SetUp and the
        // none text for the other three.
        EXPECT_EQ(ButtonText(General().GetNeighbourButton(d)),
                  d == 0 ? CString(u"Scenes") : General().GetNeighbourButton(d).GetNoneText());
    }
    // The chooser lists the other buttons of the menu and none.
    General().GetNeighbourButton(2).Rebuild();
    // The button being edited is left out of its own list, and the order is that of the menu.
    EXPECT_EQ(General().GetNeighbourButton(2).GetButtons(),
              (std::vector<CObject*>{buttons[1], buttons[2]}));

    const int before = UndoCount();
    // Item 1 is manual navigation. The switch must leave the stored neighbour alone, report one
    // button change and add one undo step.
    Choose(General().GetNavigationCombo(), 1);
    EXPECT_FALSE(buttons[0]->GetAutoNavigation());
    for (int d = 0; d < 4; ++d)
        EXPECT_TRUE(General().GetNeighbourButton(d).IsWindowEnabled());
    EXPECT_EQ(buttons[0]->GetNeighbour(0, true), buttons[1]);
    EXPECT_EQ(Heard(), (Heards{{ChangeHint::MENU_CHANGED, MenuChange::BUTTON}}));
    EXPECT_EQ(UndoCount(), before + 1);

    Forget();
    ChooseNeighbour(0, nullptr);
    ChooseNeighbour(3, buttons[2]);
    EXPECT_EQ(buttons[0]->GetNeighbour(0, true), nullptr);
    EXPECT_EQ(buttons[0]->GetNeighbour(3, true), buttons[2]);
    EXPECT_EQ(ButtonText(General().GetNeighbourButton(0)), General().GetNeighbourButton(0).GetNoneText());
    EXPECT_EQ(ButtonText(General().GetNeighbourButton(3)), CString(u"Extras"));
    // With parentheses this is the fill constructor: two equal reports, one for each neighbour
    // chosen above.
    EXPECT_EQ(Heard(), Heards(2, {ChangeHint::MENU_CHANGED, MenuChange::BUTTON}));
}

TEST_F(ButtonPaneTest, StreamsAreStoredAsItemMinusOneAndTheDisplayBoxNeedsAStream)
{
    // Item 0 means no stream and is stored as -1; item n is stored as n - 1, so item 3 gives 2 and
    // item 8 gives 7. Both combos follow the same rule.
    const struct {
        bool audio;
        int item;
        int stored;
    } rows[] = {{true, 3, 2}, {true, 0, -1}, {true, 8, 7}, {false, 8, 7}, {false, 1, 0}, {false, 0, -1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.audio << " " << row.item);
        // Clearing the reports in each pass lets the check below demand exactly one per choice.
        Forget();
        Choose(row.audio ? General().GetAudioCombo() : General().GetSubpicCombo(), row.item);
        EXPECT_EQ(row.audio ? buttons[0]->GetAudioStream() : buttons[0]->GetSubpicStream(), row.stored);
        EXPECT_EQ(Heard(), (Heards{{ChangeHint::MENU_CHANGED, MenuChange::BUTTON}}));
        if (!row.audio) {
            EXPECT_EQ(General().GetShowSubpicBox().IsWindowEnabled() != FALSE, row.item > 0);
        }
    }
    // The box's state travels with the stream.
    Choose(General().GetSubpicCombo(), 2);
    // Setting a check does not send BN_CLICKED, so the notification a real click would raise is
    // sent to the page by hand.
    General().GetShowSubpicBox().SetCheck(BST_CHECKED);
    General().SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspBtnGen::ID_SHOW_SUBPIC, BN_CLICKED),
                          reinterpret_cast<LPARAM>(General().GetShowSubpicBox().m_hWnd));
    BOOL shown = FALSE;
    EXPECT_EQ(buttons[0]->GetSubpicStream(&shown), 1);
    EXPECT_TRUE(shown);
    // Another button without a stream: the box is grey.
    buttons[1]->SetSubpicStream(-1, TRUE);
    MakeCurrent(buttons[1]->GetKindTag());
    EXPECT_EQ(General().GetSubpicCombo().GetCurSel(), 0);
    EXPECT_FALSE(General().GetShowSubpicBox().IsWindowEnabled());
}

TEST_F(ButtonPaneTest, AutoActionIsItemOne)
{
    Choose(General().GetAutoActionCombo(), 1);
    EXPECT_TRUE(buttons[0]->GetAutoAction());
    Choose(General().GetAutoActionCombo(), 0);
    EXPECT_FALSE(buttons[0]->GetAutoAction());
    EXPECT_EQ(Heard().size(), 2u);
}

TEST_F(ButtonPaneTest, CommittingOneOffsetKeepsTheOtherAndOffsetsPast500AreRefused)
{
    // The offset is written straight to the button, so the host is sent a refresh to bring the
    // edits up to date. Forget then drops whatever that caused, and the counts below cover the two
    // entries alone.
    buttons[0]->SetTextOffset(3, 4);
    host.OnProjectChange(nullptr, ChangeHint::REFRESH, 0);
    Forget();
    const int before = UndoCount();
    Enter(Text().GetOffsetEdit(0), u"20");
    EXPECT_EQ(buttons[0]->GetTextOffset().x, 20);
    EXPECT_EQ(buttons[0]->GetTextOffset().y, 4);
    // -500 is the lower limit itself and must still be accepted; x keeps the 20 entered before it.
    Enter(Text().GetOffsetEdit(1), u"-500");
    EXPECT_EQ(buttons[0]->GetTextOffset().x, 20);
    EXPECT_EQ(buttons[0]->GetTextOffset().y, -500);
    EXPECT_EQ(Heard(), Heards(2, {ChangeHint::MENU_CHANGED, MenuChange::BUTTON}));
    EXPECT_EQ(UndoCount(), before + 2);
    Forget();
    // 501 and -501 are the first whole numbers outside each limit.
    for (const char16_t* text : {u"501", u"-501", u"9000"}) {
        SCOPED_TRACE(QString::fromStdU16String(text).toStdString());
        // OneBoxText loads the OK answer before the entry is made and returns an empty text if no
        // box appears, so a silently accepted value fails here.
        EXPECT_EQ(OneBoxText([&] { Enter(Text().GetOffsetEdit(0), text); }),
                  CString(u"Please specify a numeric value between -500 and 500."));
        // A refusal leaves the button at 20 and puts 20 back in the edit, so the two never
        // disagree.
        EXPECT_EQ(buttons[0]->GetTextOffset().x, 20);
        EXPECT_EQ(Text().GetOffsetEdit(0).GetIntValue(), 20);
    }
    EXPECT_TRUE(Heard().empty());
}

TEST_F(ButtonPaneTest, PlacementItemsAndVisibility)
{
    // Items 0 and 1 are crossed against the stored placement (item 0 stores 1, item 1 stores 0);
    // from 2 on they are equal. PlacementToItem has to undo exactly this mapping.
    const struct {
        int item;
        int placement;
    } rows[] = {{0, 1}, {1, 0}, {2, 2}, {3, 3}, {4, 4}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        Choose(Text().GetPlacementCombo(), row.item);
        EXPECT_EQ(buttons[0]->GetTextPlacement(), row.placement);
        EXPECT_EQ(CWndInspBtnTxt::PlacementToItem(row.placement), row.item);
    }
    // A placement outside the table falls back to item 1, the item of placement 0.
    EXPECT_EQ(CWndInspBtnTxt::PlacementToItem(9), 1);
    // Starting from the opposite of the current state makes the click a real change whichever way
    // a new button begins.
    Text().GetVisibleBox().SetCheck(buttons[0]->IsTextVisible() ? BST_UNCHECKED : BST_CHECKED);
    const BOOL wanted = Text().GetVisibleBox().GetCheck() == BST_CHECKED;
    Text().SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspBtnTxt::ID_VISIBLE, BN_CLICKED),
                       reinterpret_cast<LPARAM>(Text().GetVisibleBox().m_hWnd));
    EXPECT_EQ(buttons[0]->IsTextVisible() != FALSE, wanted != FALSE);
}

TEST_F(ButtonPaneTest, TypingACaptionIsOneUndoStep)
{
    // Addresses are compared: the editor works on the button's own text object, not on a copy.
    EXPECT_EQ(Text().GetEditor().GetTextObject(), &buttons[0]->GetText());
    const int before = UndoCount();
    const CString typed = u"Play movie!!";
    CEdit& edit = Text().GetEditor().GetEdit();
    // Growing prefixes stand for keystrokes: "P", "Pl" and so on up to the 12 characters, hence 12
    // in-progress reports.
    for (int n = 1; n <= typed.GetLength(); ++n)
        edit.SetWindowText(typed.Left(n));
    const auto keystrokes = Heard();
    EXPECT_EQ(keystrokes,
              Heards(std::size_t(typed.GetLength()), {ChangeHint::MENU_CHANGED, MenuChange::BUTTON_IN_PROGRESS}));
    // While typing goes on the document is marked modified but no undo step is added; the step
    // comes when the focus leaves.
    EXPECT_EQ(UndoCount(), before);
    EXPECT_GT(document.modified, 0);
    Text().GetEditor().SendMessage(WM_COMMAND, MAKEWPARAM(CWndTextEditor::ID_EDIT, EN_KILLFOCUS),
                                   reinterpret_cast<LPARAM>(edit.m_hWnd));
    EXPECT_EQ(Heard().back(), std::make_pair(ChangeHint::MENU_CHANGED, LPARAM(MenuChange::BUTTON)));
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(CString(buttons[0]->GetText().GetText()), typed);
}

TEST_F(ButtonPaneTest, HighlightColourEditIsAButtonChange)
{
    CWndInspBtnColorSmp& simple = pane->GetHilitePage().GetColorPane().GetSimplePage();
    const int before = UndoCount();
    // Selecting from code sends no notification, so CBN_SELENDOK is sent by hand. The edit starts
    // deep inside the highlight page and must arrive at the project as one plain button change.
    simple.GetContrastCombo(1).SetCurSel(5);
    simple.SendMessage(WM_COMMAND, MAKEWPARAM(simple.ContrastId(1), CBN_SELENDOK),
                       reinterpret_cast<LPARAM>(simple.GetContrastCombo(1).m_hWnd));
    EXPECT_EQ(Heard(), (Heards{{ChangeHint::MENU_CHANGED, MenuChange::BUTTON}}));
    EXPECT_EQ(UndoCount(), before + 1);
}

TEST_F(ButtonPaneTest, UnboundPagesKeepNoButton)
{
    pane->Unbind();
    EXPECT_EQ(General().GetButton(), nullptr);
    EXPECT_EQ(Text().GetButton(), nullptr);
    EXPECT_EQ(pane->GetVisualPage().GetVisual(), nullptr);
    EXPECT_EQ(pane->GetWidgetPage().GetItem(), nullptr);
    // Reports of pages whose button has gone change nothing.
    Choose(General().GetAudioCombo(), 4);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(ButtonPaneTest, ADeletedButtonIsLetGoAtOnceAndItsMenuShownNext)
{
    // As the canvas's Delete key does it: the button leaves its menu, which
    // deletes it; nothing tells the host but the dying button itself.
    project.SetCurrentMenu(menu);
    CWndInspBtnColorAdv& colours = pane->GetHilitePage().GetColorPane().GetAdvancedPage();
    // Both pointers must be set beforehand, or the null checks after the deletion would prove
    // nothing.
    ASSERT_NE(Text().GetEditor().GetTextObject(), nullptr);
    ASSERT_NE(colours.GetColorPage().GetColor(), nullptr);
    // No messages are pumped between this call and the checks below, so the pages must drop their
    // pointers while the button is being destroyed. Waiting for a later message would leave them
    // dangling.
    menu->RemoveItem(buttons[0]);
    buttons[0] = nullptr;
    EXPECT_EQ(General().GetButton(), nullptr);
    EXPECT_EQ(Text().GetButton(), nullptr);
    EXPECT_EQ(Text().GetEditor().GetTextObject(), nullptr);
    EXPECT_EQ(colours.GetColorPage().GetColor(), nullptr);
    EXPECT_EQ(pane->GetVisualPage().GetVisual(), nullptr);
    EXPECT_EQ(pane->GetWidgetPage().GetItem(), nullptr);
    // The menu's pane once the deletion is over.
    Pump();
    // The current object is held as a kind tag, so it is compared with the menu's tag and not with
    // the menu pointer.
    EXPECT_EQ(CGlobal::Instance().GetCurrentObject(), menu->GetKindTag());
    EXPECT_EQ(host.GetShownPane(), HostPane<CWndInspMenu>());
}

}  // namespace
