// The language list, the jump-target and button menus and the button combo
// over a project built in code.

#include "ui/controls/CCtrlComboBtn.h"
#include "ui/controls/TargetMenus.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuButtonTgt.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a small project in code and checks what the menu and combo builders make of it. The
// builders find the project through CGlobal, so the fixture sets it there before a test and clears
// it afterwards. A menu builder also refills the targets list, and an item's id minus kFirst is
// the index of its object in that list. The none item stands outside the list and takes the id
// just after the last target. The language and display-mode combos need no project.
constexpr UINT kFirst = 8193;
// One below kFirst, so a placeholder item can never be taken for an entry of the targets list.
constexpr UINT kPlaceholder = 8192;

// The least a document needs here: changes to the project are not recorded and there is no path.
class NullDocument : public CGlobalDocument {
public:
    void SetModifiedFlag(BOOL) override {}
    CString GetPathName() const override { return CString(); }
};

// Appends a button made from a default prototype. Callers get the pointer AddItem returns, never
// the address of the local prototype, which ends with this function. The cast is unchecked and
// relies on the new item having the prototype's type.
CDvdMenuButton* AddButton(CDvdMenu& menu, const char16_t* name)
{
    CDvdMenuButton prototype;
    auto* button = static_cast<CDvdMenuButton*>(menu.AddItem(&prototype, -1));
    button->SetName(name);
    return button;
}

// Reads an item by position, not by id, so it also works for items that open a submenu.
std::string Text(CMenu& menu, int position)
{
    CString text;
    menu.GetMenuString(UINT(position), text, MF_BYPOSITION);
    return text.ToUtf8();
}

struct ProjectFixture : ::testing::Test {
    CDvdProject project;
    NullDocument document;
    std::vector<CObject*> targets;
    CDvdMenu* a = nullptr;
    CDvdMenu* b = nullptr;
    CDvdMenuButton* button1 = nullptr;
    CDvdMenuButton* button2 = nullptr;
    CDvdTrack* track = nullptr;
    CDvdPlayList* list = nullptr;

    void SetUp() override { CGlobal::Instance().SetDocument(&project, &document); }
    // Clears the global pointers while project and document still exist, as they are members of
    // the fixture. A test that has already cleared them does no harm.
    void TearDown() override { CGlobal::Instance().SetDocument(nullptr, nullptr); }

    // Menus A (buttons 1 and 2) and B (none), one track with three marks,
    // one play list.
    void BuildExample()
    {
        a = project.AddMenu(-1, nullptr);
        a->SetName(u"A");
        button1 = AddButton(*a, u"1");
        button2 = AddButton(*a, u"2");
        b = project.AddMenu(-1, nullptr);
        b->SetName(u"B");
        track = project.AddTrack(-1, nullptr);
        track->SetName(u"T");
        // Makes sure of a first mark whether or not a new track brings one, so the two calls below
        // add the second and third.
        while (track->GetMarkCount() < 1)
            track->AddMark(0, 0, nullptr);
        track->AddMark(0, 25, u"Scene");
        track->AddMark(0, 50, nullptr);
        list = project.AddPlayList(-1, nullptr);
        list->SetName(u"P");
    }
};

// The list has 137 rows, so row 136 is the last. Row 0 is the entry without a language and starts
// out selected. The dropped list is 220 wide although the control itself is 120.
TEST(TargetMenus, LanguageComboListsTheTable)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, RECT{0, 0, 300, 300}, nullptr, 0));
    CComboBox combo;
    ASSERT_TRUE(CreateLanguageCombo(combo, RECT{0, 0, 120, 200}, &parent, 40));
    EXPECT_EQ(combo.GetCount(), 137);
    EXPECT_EQ(combo.GetCurSel(), 0);
    CString row;
    combo.GetLBText(0, row);
    EXPECT_EQ(row.ToUtf8(), "--");
    combo.GetLBText(29, row);
    EXPECT_EQ(row.ToUtf8(), "en - English");
    combo.GetLBText(136, row);
    EXPECT_EQ(row.ToUtf8(), "zu - Zulu");
    EXPECT_EQ(combo.SendMessage(CB_GETDROPPEDWIDTH), 220);
}

TEST_F(ProjectFixture, TargetMenuNumbersEveryTarget)
{
    BuildExample();
    // A is passed as the marked object and button 2 as the current target. The null text at the
    // end makes the none item fall back to resource 173.
    auto menu = BuildTargetPopupMenu(kFirst, kPlaceholder, targets, 0, a, button2->GetTargetProxy(), nullptr);
    ASSERT_TRUE(menu);
    // The order is A, button 1, button 2, B, T, two marks, P. The track has three marks but adds
    // three entries in all, since the track itself stands in for the first mark.
    ASSERT_EQ(targets.size(), 8u);
    EXPECT_EQ(targets[0], a);
    EXPECT_EQ(targets[1], button1->GetTargetProxy());
    EXPECT_EQ(targets[3], b);
    EXPECT_EQ(targets[4], track);
    EXPECT_EQ(targets[7], list);
    // None first with id 8201, then menus, tracks and play lists.
    ASSERT_EQ(menu->GetMenuItemCount(), 4);
    // Eight targets take 8193 to 8200, so none gets 8193 + 8 = 8201.
    EXPECT_EQ(menu->GetMenuItemID(0), 8201u);
    EXPECT_EQ(Text(*menu, 0), CString(CResString(173, RESSTR_PARENS)).ToUtf8());
    EXPECT_FALSE(menu->GetMenuState(0, MF_BYPOSITION) & MF_CHECKED);
    CMenu* menus = menu->GetSubMenu(1);
    ASSERT_NE(menus, nullptr);
    CMenu* subA = menus->GetSubMenu(0);
    ASSERT_NE(subA, nullptr);
    EXPECT_EQ(subA->GetMenuItemID(0), 8193u);
    // A is the marked object.
    EXPECT_EQ(Text(*subA, 0), "[Menus] " + CString(CResString(166, RESSTR_PARENS)).ToUtf8());
    // Button 2 is at index 2, so its id is 8195, and it carries the check mark instead of the none
    // item.
    EXPECT_EQ(subA->GetMenuItemID(2), 8195u);
    EXPECT_TRUE(subA->GetMenuState(2, MF_BYPOSITION) & MF_CHECKED);
    // B has no buttons, so it is a plain item and not a submenu. Its id is 8193 + 3.
    EXPECT_EQ(menus->GetMenuItemID(1), 8196u);
    CMenu* tracks = menu->GetSubMenu(2);
    ASSERT_NE(tracks, nullptr);
    CMenu* subT = tracks->GetSubMenu(0);
    ASSERT_NE(subT, nullptr);
    EXPECT_EQ(subT->GetMenuItemID(0), 8197u);
    EXPECT_EQ(subT->GetMenuItemID(2), 8199u);
    // Position 0 is the track itself, so the second mark, the first with an entry of its own,
    // comes at position 1.
    EXPECT_EQ(Text(*subT, 1), "Scene");
    EXPECT_EQ(menu->GetSubMenu(3)->GetMenuItemID(0), 8200u);
}

TEST_F(ProjectFixture, MarkedObjectNoneCheckAndSections)
{
    BuildExample();
    auto menu = BuildTargetPopupMenu(kFirst, kPlaceholder, targets, 0, b, nullptr, u"Nothing");
    ASSERT_TRUE(menu);
    EXPECT_EQ(Text(*menu, 0), "Nothing");
    EXPECT_TRUE(menu->GetMenuState(0, MF_BYPOSITION) & MF_CHECKED);
    const std::string marked = "B " + CString(CResString(166, RESSTR_PARENS)).ToUtf8();
    // As a plain item B shows its name before the marker, where A's entry inside its own submenu
    // showed "[Menus]".
    EXPECT_EQ(Text(*menu->GetSubMenu(1), 1), marked);
    // Flags 3: the none item and the play lists only.
    menu = BuildTargetPopupMenu(kFirst, kPlaceholder, targets, TARGETS_NO_MENUS | TARGETS_NO_TRACKS, nullptr,
                                nullptr, nullptr);
    ASSERT_EQ(menu->GetMenuItemCount(), 2);
    EXPECT_EQ(Text(*menu, 1), CString(CResString(184)).ToUtf8());
    // The eight or so entries of the call before are gone: the builder starts the list afresh and
    // puts just the play list in it.
    EXPECT_EQ(targets.size(), 1u);
}

TEST_F(ProjectFixture, PlaceholdersAndOneMarkTracks)
{
    // No tracks: the tracks popup holds the placeholder.
    project.AddMenu(-1, nullptr);
    auto menu = BuildTargetPopupMenu(kFirst, kPlaceholder, targets, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(menu->GetSubMenu(2)->GetMenuItemID(0), kPlaceholder);
    // A track with one mark is a plain item.
    CDvdTrack* one = project.AddTrack(-1, nullptr);
    while (one->GetMarkCount() < 1)
        one->AddMark(0, 0, nullptr);
    ASSERT_EQ(one->GetMarkCount(), 1);
    menu = BuildTargetPopupMenu(kFirst, kPlaceholder, targets, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(menu->GetSubMenu(2)->GetSubMenu(0), nullptr);
    // The single menu takes kFirst, so the track comes next. The placeholder used up no number
    // before.
    EXPECT_EQ(menu->GetSubMenu(2)->GetMenuItemID(0), kFirst + 1);
    // Without a project there is no menu.
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    EXPECT_FALSE(BuildTargetPopupMenu(kFirst, kPlaceholder, targets, 0, nullptr, nullptr, nullptr));
}

TEST_F(ProjectFixture, ButtonMenuAndCombo)
{
    BuildExample();
    CDvdMenuButton* button3 = AddButton(*a, u"3");
    // The button passed in is left out, so buttons 2 and 3 remain with ids kFirst and kFirst + 1.
    // This list holds the buttons themselves, not their target proxies as the target menu does.
    auto menu = BuildButtonPopupMenu(kFirst, targets, button1, nullptr);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->GetMenuItemCount(), 3);
    // None on top with id first + count.
    EXPECT_EQ(menu->GetMenuItemID(0), kFirst + 2);
    EXPECT_EQ(menu->GetMenuItemID(1), kFirst);
    EXPECT_EQ(Text(*menu, 2), "3");
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[1], button3);
    // Without a button there is nothing to build from, and no menu comes back.
    EXPECT_FALSE(BuildButtonPopupMenu(kFirst, targets, nullptr, nullptr));

    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, RECT{0, 0, 300, 300}, nullptr, 0));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, RECT{0, 0, 100, 100}, &parent, 41));
    a->SetForcedSelectButton(button3);
    FillMenuButtonCombo(combo, a, button1);
    EXPECT_EQ(combo.GetCount(), 3);
    // The rows are none, button 2 and button 3. The menu's forced button is 3, so row 2 is
    // selected. Row data is the button's pointer, or 0 for none.
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(combo.GetItemData(0), 0u);
    EXPECT_EQ(combo.GetItemData(2), reinterpret_cast<DWORD_PTR>(button3));
    // The forced button excluded: row 0.
    FillMenuButtonCombo(combo, a, button3);
    EXPECT_EQ(combo.GetCurSel(), 0);
}

TEST(TargetMenus, ChoiceComboHoldsTheFourDisplayModes)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, RECT{0, 0, 300, 300}, nullptr, 0));
    CCtrlComboBtn combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 120, 24}, &parent, 42));
    FillChoiceCombo(combo);
    ASSERT_EQ(combo.GetCount(), 4);
    EXPECT_EQ(combo.GetCurSel(), 0);
    // The rows follow the order of the modes, not of the resource ids: 61 comes first and 55 last.
    EXPECT_EQ(combo.GetItemText(0), CString(CResString(61)));
    EXPECT_EQ(combo.GetItemText(3), CString(CResString(55)));
}

}  // namespace
