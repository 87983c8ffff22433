// The pages every pane shares: the name and target rows, the target combo's
// menu, the still-time page, the remote-key page and the colour page.

#include "InspectorTestSupport.h"

#include "core/text/CResString.h"
#include "model/menus/CDvdColor.h"
#include "model/menus/CDvdColorPalette.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuText.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/CMenu.h"
#include "ui/inspector/CWndInspCommon_Color.h"
#include "ui/inspector/CWndInspCommon_Pause.h"
#include "ui/inspector/CWndInspCommon_Remote.h"
#include "ui/inspector/CWndInspCommon_TgtCombo.h"
#include "ui/inspector/CWndInspPlayls.h"
#include "ui/inspector/CWndInspTxt.h"

using namespace insptest;

namespace {

// The number given to the controls as their report message; tests pick their reports out of the
// parent's log by it.
constexpr UINT kNotify = WM_USER + 55;

// The visible text belongs to the button inside the combo, not to the combo window itself.
CString Caption(CCtrlComboBtn& combo)
{
    CString text;
    combo.m_button.GetWindowText(text);
    return text;
}

// Catches what a command-update handler asks for: DoUpdate routes the id to its target, and the
// handler's call to Enable ends here instead of changing a menu entry.
struct StateRecorder : CCmdUI {
    BOOL enabled = -1;
    void Enable(BOOL on) override { enabled = on; }
};

// Every entry of a menu and its submenus: (text, id), in menu order.
void Walk(CMenu* menu, std::vector<std::pair<CString, UINT>>& out)
{
    // A null menu yields nothing, and so does a failed item count, which is negative.
    for (int i = 0; menu && i < menu->GetMenuItemCount(); ++i) {
        CString text;
        menu->GetMenuString(UINT(i), text, MF_BYPOSITION);
        // GetSubMenu is null for a plain entry. A submenu is recorded with id 0 and its own
        // entries follow directly, so the result is a flat, depth-first list.
        if (CMenu* sub = menu->GetSubMenu(i)) {
            out.push_back({text, 0});
            Walk(sub, out);
        } else {
            out.push_back({text, menu->GetMenuItemID(i)});
        }
    }
}

// The texts of the ticked entries of a menu and its submenus.
void Ticked(CMenu* menu, std::vector<CString>& out)
{
    // Submenus are descended into but their own state is not looked at, so only entries that can
    // be chosen are returned.
    for (int i = 0; menu && i < menu->GetMenuItemCount(); ++i) {
        if (CMenu* sub = menu->GetSubMenu(i)) {
            Ticked(sub, out);
        } else if (menu->GetMenuState(UINT(i), MF_BYPOSITION) & MF_CHECKED) {
            CString text;
            menu->GetMenuString(UINT(i), text, MF_BYPOSITION);
            out.push_back(text);
        }
    }
}

// A target combo placed directly on the host's frame, with kNotify as its report message. Tests
// drive it by command id and read the outcome from the frame's log, which is emptied once the
// combo exists.
struct TgtComboTest : HostFixture {
    CWndInspCommon_TgtCombo combo;

    void SetUp() override
    {
        HostFixture::SetUp();
        ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 22}, &frame, 77, kNotify));
        frame.log.clear();
    }
    std::vector<std::pair<CString, UINT>> Entries()
    {
        std::vector<std::pair<CString, UINT>> entries;
        // The entries hang under the first submenu of the menu the button holds, so the walk
        // starts there.
        Walk(combo.m_button.m_menu.GetSubMenu(0), entries);
        return entries;
    }
    BOOL Enabled(UINT id)
    {
        StateRecorder state;
        state.m_nID = id;
        // TRUE asks DoUpdate to disable an id that nothing handles.
        state.DoUpdate(&combo, TRUE);
        return state.enabled;
    }
    // The targets reported so far, oldest first. The WPARAM is the target's address, or 0 for
    // none.
    std::vector<WPARAM> Picks()
    {
        std::vector<WPARAM> picks;
        for (const Received& r : frame.log)
            if (r.message == kNotify)
                picks.push_back(r.wParam);
        return picks;
    }
    // Sends the command the open menu would send, without opening it.
    void Choose(UINT id) { combo.SendMessage(WM_COMMAND, id, 0); }
    std::vector<CString> TickedEntries()
    {
        std::vector<CString> ticked;
        Ticked(combo.m_button.m_menu.GetSubMenu(0), ticked);
        return ticked;
    }
    // Returns the first entry with this text, or 0 when there is none. Submenus also have id 0, so
    // a result of 0 never stands for a choosable entry.
    UINT IdOf(const CString& text)
    {
        for (const auto& [entry, id] : Entries())
            if (entry == text)
                return id;
        return 0;
    }
};

TEST_F(TgtComboTest, EmptyProjectOffersNoneAndThreeGreyPlaceholders)
{
    combo.ShowTarget(nullptr);
    const CString placeholder = CResString(173, RESSTR_PARENS);
    const auto entries = Entries();
    // One none entry and three sections of two entries each: 1 + 3 * 2 = 7. The placeholders are
    // the second of each pair, at 2, 4 and 6.
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0], std::make_pair(placeholder, 8193u));
    for (int section = 0; section < 3; ++section)
        EXPECT_EQ(entries[std::size_t(2 + 2 * section)], std::make_pair(placeholder, 8192u));
    // The placeholder id 8192 lies just below the first choosable id, 8193, which goes to none
    // while there are no targets.
    EXPECT_FALSE(Enabled(8192));
    EXPECT_TRUE(Enabled(8193));
    EXPECT_EQ(Caption(combo), placeholder);
}

TEST_F(TgtComboTest, OwnerIsMarkedAndChoosable)
{
    CDvdTrack* first = project.AddTrack(-1, nullptr);
    CDvdTrack* second = project.AddTrack(-1, nullptr);
    combo.SetOwnerObject(first);
    combo.ShowTarget(second);
    EXPECT_EQ(Caption(combo), second->GetDisplayName());
    const auto entries = Entries();
    // The owner's entry has a suffix after its name, so it has to be looked up by the complete
    // text.
    const CString marked = first->GetDisplayName() + u" " + CString(CResString(166, RESSTR_PARENS));
    UINT ownerId = 0;
    for (const auto& [text, id] : entries)
        if (text == marked)
            ownerId = id;
    // Zero means that no entry carried the mark; choosing it would test nothing.
    ASSERT_NE(ownerId, 0u);
    Choose(ownerId);
    EXPECT_EQ(Picks(), std::vector<WPARAM>{reinterpret_cast<WPARAM>(first)});
    // The combo changes its own caption on a choice; nobody calls ShowTarget in between.
    EXPECT_EQ(Caption(combo), first->GetDisplayName());
}

TEST_F(TgtComboTest, MenuTicksTheTargetShownThenTheOneChosen)
{
    CDvdTrack* first = project.AddTrack(-1, nullptr);
    CDvdTrack* second = project.AddTrack(-1, nullptr);
    const CString none = CResString(173, RESSTR_PARENS);
    combo.ShowTarget(second);
    EXPECT_EQ(TickedEntries(), std::vector<CString>{second->GetDisplayName()});
    // The button rebuilds the menu each time it opens it.
    Choose(IdOf(first->GetDisplayName()));
    // No target is shown from outside before the rebuild, so the tick can move only if the combo
    // remembers the choice itself.
    combo.Rebuild();
    EXPECT_EQ(TickedEntries(), std::vector<CString>{first->GetDisplayName()});
    Choose(IdOf(none));
    combo.Rebuild();
    EXPECT_EQ(TickedEntries(), std::vector<CString>{none});
    // Showing a target moves the tick as well, here without an explicit rebuild.
    combo.ShowTarget(second);
    EXPECT_EQ(TickedEntries(), std::vector<CString>{second->GetDisplayName()});
}

TEST_F(TgtComboTest, PlaceholderAndIdsPastNoneChangeNothing)
{
    project.AddTrack(-1, nullptr);
    combo.ShowTarget(nullptr);
    // Targets are numbered from 8193 in the order of GetTargets and none takes the next id: with n
    // targets they run from 8193 to 8192 + n, and none is 8193 + n.
    const UINT none = 8193 + UINT(combo.GetTargets().size());
    // One id below the first target, the one right after none and one far beyond: each must be
    // ignored without a report.
    for (UINT id : {8192u, none + 1, none + 500})
        Choose(id);
    EXPECT_TRUE(Picks().empty());
    Choose(none);
    EXPECT_EQ(Picks(), std::vector<WPARAM>{0});
}

TEST_F(TgtComboTest, EveryEntryOfALongListCanBeChosen)
{
    // 42 tracks of 99 chapters each: more entries than 4095.
    for (int t = 0; t < 42; ++t) {
        CDvdTrack* track = project.AddTrack(-1, nullptr);
        // 42 * 99 = 4158, so the chapters alone exceed 4095. The times differ, which keeps the
        // chapters of a track apart.
        for (int m = 1; m <= 99; ++m)
            ASSERT_NE(track->AddMark(0, m * 10, u""), nullptr);
    }
    combo.ShowTarget(nullptr);
    const std::size_t count = combo.GetTargets().size();
    ASSERT_GT(count, 4095u);
    // The last target has index count - 1. It must come back as itself, which fails if the ids are
    // cut to a smaller range.
    Choose(8193 + UINT(count) - 1);
    EXPECT_EQ(Picks(), std::vector<WPARAM>{reinterpret_cast<WPARAM>(combo.GetTargets().back())});
    frame.log.clear();
    // One id further is none, so the two neighbours at the end of the range are told apart.
    Choose(8193 + UINT(count));
    EXPECT_EQ(Picks(), std::vector<WPARAM>{0});
}

// ---- Name and target rows, on the play-list pane -----------------------------------------------

struct NameTargetTest : HostFixture {
    CDvdPlayList* list = nullptr;
    CWndInspPlayls* pane = nullptr;

    void SetUp() override
    {
        HostFixture::SetUp();
        list = project.AddPlayList(-1, nullptr);
        // The name is set before the list becomes current, so the pane has "Feature" to show and
        // to fall back on.
        list->SetName(u"Feature");
        pane = HostPane<CWndInspPlayls>();
        ASSERT_NE(pane, nullptr);
        MakeCurrent(list->GetKindTag());
    }
    // Replaces the whole text at once and then lets waiting messages run, so that the edit has
    // settled before a test commits it.
    void Type(const char16_t* text)
    {
        pane->GetNameEdit().SetWindowText(text);
        Pump();
    }
    CString Shown()
    {
        CString text;
        pane->GetNameEdit().GetWindowText(text);
        return text;
    }
};

TEST_F(NameTargetTest, TypedNameIsCommittedOnceWithOneUndoStep)
{
    const int before = UndoCount();
    Type(u"Bonus");
    // The edit's Enter message as the pane receives it: the key in WPARAM and the id of the edit
    // in LPARAM.
    pane->SendMessage(CCtrlEdit::EditEnterMessage(), 13, CWndInspCommon_NameTgtTab::ID_NAME);
    EXPECT_EQ(CString(list->GetName()), CString(u"Bonus"));
    EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, LPARAM>>{{ChangeHint::PLAYLIST_RENAMED, 0}}));
    EXPECT_EQ(UndoCount(), before + 1);
    // The focus leaving afterwards commits nothing more.
    pane->SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspCommon_NameTgtTab::ID_NAME, EN_KILLFOCUS),
                      reinterpret_cast<LPARAM>(pane->GetNameEdit().m_hWnd));
    EXPECT_EQ(Heard().size(), 1u);
}

TEST_F(NameTargetTest, EmptyNameIsRefusedAndEnterWithoutTypingSendsNothing)
{
    // Enter on an untouched edit is tried first; there is nothing new to commit.
    pane->SendMessage(CCtrlEdit::EditEnterMessage(), 13, CWndInspCommon_NameTgtTab::ID_NAME);
    EXPECT_TRUE(Heard().empty());
    Type(u"");
    pane->SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspCommon_NameTgtTab::ID_NAME, EN_KILLFOCUS),
                      reinterpret_cast<LPARAM>(pane->GetNameEdit().m_hWnd));
    // A refused name leaves the list as it was, returns the old name to the edit, and neither
    // reports nor marks the document modified.
    EXPECT_EQ(CString(list->GetName()), CString(u"Feature"));
    EXPECT_EQ(Shown(), CString(u"Feature"));
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(document.modified, 0);
}

TEST_F(NameTargetTest, PickingTheSetTargetAgainSendsNothing)
{
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    pane->SendMessage(CWndInspCommon_NameTgtTab::WM_TARGET_PICKED, reinterpret_cast<WPARAM>(track), 4099);
    EXPECT_EQ(list->GetTarget(), track);
    EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, LPARAM>>{{ChangeHint::PLAYLIST_CHANGED, 0}}));
    Forget();
    // The pane compares the pick with the target already set, so repeating it ends without a
    // report.
    pane->SendMessage(CWndInspCommon_NameTgtTab::WM_TARGET_PICKED, reinterpret_cast<WPARAM>(track), 4099);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(NameTargetTest, NameOnlyPaneLaysOutNoTargetRow)
{
    CWndInspTxt* text = HostPane<CWndInspTxt>();
    ASSERT_NE(text, nullptr);
    // The combo window exists on a name-only pane too; what is missing is its place in the layout.
    // Code that reaches for the combo therefore still finds a window.
    ASSERT_NE(text->GetTargetCombo().m_hWnd, nullptr);
    EXPECT_EQ(text->GetLayout().FindEntry(CWndInspCommon_NameTgtTab::ID_TARGET), nullptr);
    EXPECT_EQ(text->GetLayout().FindEntry(CWndInspCommon_NameTgtTab::ID_TARGET_LABEL), nullptr);
    // The play-list pane does have the entry, which shows that the lookups above fail because of
    // the pane and not because of the id.
    EXPECT_NE(pane->GetLayout().FindEntry(CWndInspCommon_NameTgtTab::ID_TARGET), nullptr);
    RECT box;
    text->GetTargetCombo().GetWindowRect(&box);
    // Nothing lays the combo out, so it stays at zero width and cannot be seen.
    EXPECT_EQ(box.right - box.left, 0);
}

// ---- Still time, remote keys, colours ----------------------------------------------------------

TEST(PausePageTest, ShowsAndReportsStillTimes)
{
    TestParent parent;
    ASSERT_TRUE(parent.Make(200, 100));
    CWndInspCommon_Pause page;
    ASSERT_TRUE(page.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 180, 60}, &parent, 5, kNotify));
    // A still time of -1 means infinite: the seconds read 0 and are grey, and the infinite radio
    // is set.
    page.SetStillTime(-1);
    EXPECT_EQ(page.GetSecondsEdit().GetText(), CString(u"0"));
    EXPECT_FALSE(page.GetSecondsEdit().IsWindowEnabled());
    EXPECT_EQ(page.GetInfiniteRadio().GetCheck(), BST_CHECKED);
    EXPECT_EQ(page.GetSecondsRadio().GetCheck(), BST_UNCHECKED);
    page.SetStillTime(12);
    EXPECT_EQ(page.GetSecondsEdit().GetText(), CString(u"12"));
    EXPECT_TRUE(page.GetSecondsEdit().IsWindowEnabled());
    EXPECT_EQ(page.GetSecondsRadio().GetCheck(), BST_CHECKED);

    parent.log.clear();
    // Checking a radio from code neither clears the other one nor notifies the page, so both are
    // set by hand before the click is sent.
    page.GetInfiniteRadio().SetCheck(BST_CHECKED);
    page.GetSecondsRadio().SetCheck(BST_UNCHECKED);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspCommon_Pause::ID_INFINITE_RADIO, BN_CLICKED),
                     reinterpret_cast<LPARAM>(page.GetInfiniteRadio().m_hWnd));
    // This time no click is sent: the radios are merely put in place, and Enter in the seconds
    // edit makes the report.
    page.GetSecondsRadio().SetCheck(BST_CHECKED);
    page.GetInfiniteRadio().SetCheck(BST_UNCHECKED);
    page.GetSecondsEdit().SetText(u"30");
    page.SendMessage(CCtrlEdit::EditEnterMessage(), 13, CWndInspCommon_Pause::ID_SECONDS);
    std::vector<WPARAM> sent;
    for (const Received& r : parent.log)
        if (r.message == kNotify)
            sent.push_back(r.wParam);
    // Exactly two reports, in order: infinite as -1 cast to the unsigned WPARAM, then the 30
    // seconds.
    EXPECT_EQ(sent, (std::vector<WPARAM>{WPARAM(-1), 30}));
}

// Uses the combo fixture for its project and frame; the page under test brings its own combos, one
// for each key.
TEST_F(TgtComboTest, RemotePageShowsAndSetsKeyTargets)
{
    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    // Key 1 is set on the model before the page is bound, so the page has one target to show and
    // key 0 shows none.
    track->GetRemoteCtrl().SetKeyTarget(1, menu);
    CWndInspCommon_Remote page(nullptr);
    ASSERT_TRUE(page.Create(&frame, RECT{0, 0, 250, 250}, WS_CHILD | WS_VISIBLE, kNotify));
    page.SetRemote(&track->GetRemoteCtrl());
    EXPECT_EQ(Caption(page.GetCombo(1)), menu->GetDisplayName());
    EXPECT_EQ(Caption(page.GetCombo(0)), CString(CResString(173, RESSTR_PARENS)));
    frame.log.clear();
    // The LPARAM tells the page which key is meant, as ID_FIRST_COMBO plus the key. Key 4 receives
    // a new target; key 1 is given the menu it already has, so just one report follows.
    page.SendMessage(WM_USER, reinterpret_cast<WPARAM>(track), CWndInspCommon_Remote::ID_FIRST_COMBO + 4);
    page.SendMessage(WM_USER, reinterpret_cast<WPARAM>(menu), CWndInspCommon_Remote::ID_FIRST_COMBO + 1);
    EXPECT_EQ(track->GetRemoteCtrl().GetKeyTarget(4), track);
    std::vector<WPARAM> sent;
    for (const Received& r : frame.log)
        if (r.message == kNotify)
            sent.push_back(r.wParam);
    EXPECT_EQ(sent, std::vector<WPARAM>{ChangeHint::PROJECT_TARGETS});
}

// A colour page over a single record with its own palette and no menu behind it. The palette is
// declared before the record because the record is built with its address.
struct ColorPageTest : ::testing::Test {
    TestParent parent;
    CDvdColorPalette palette;
    CDvdColor record{&palette};
    CWndInspCommon_Color page;

    void SetUp() override
    {
        COLORREF colors[16];
        // Sixteen different colours, so looking one up gives a single index; entry 9, for example,
        // is RGB(144, 111, 7).
        for (int i = 0; i < 16; ++i)
            colors[i] = RGB(i * 16, 255 - i * 16, 7);
        palette.SetPalette(colors, false);
        // Indexes 1 to 4 and key colours with red 0, 10, 20 and 30. The key colours must differ
        // from the start, since the page refuses equal ones.
        for (int i = 0; i < 4; ++i) {
            record.SetColorIndex(i, BYTE(i + 1));
            record.SetRGB(i, RGB(10 * i, 0, 0));
        }
        ASSERT_TRUE(parent.Make(300, 250));
        ASSERT_TRUE(page.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 280, 220}, &parent, 9, kNotify));
        page.SetColor(&record);
        parent.log.clear();
    }
    // The responder is shared by the whole program, so an answer left unused here would be given
    // to a box in a later test.
    void TearDown() override { CModalResponder::Get().Clear(); }
    // Counts a message only if it also carries the address of this record.
    int Reports()
    {
        int n = 0;
        for (const Received& r : parent.log)
            n += r.message == kNotify && r.wParam == reinterpret_cast<WPARAM>(&record) ? 1 : 0;
        return n;
    }
    // Stands for the colour picker closing with a choice. The message does not say which button
    // changed, so the page looks at the colours its buttons hold; tests set those first.
    void ChooseFinally() { page.SendMessage(CExtPopupColorMenuWnd::g_nMsgNotifyColorChangedFinally(), 0, 0); }
};

TEST_F(ColorPageTest, EqualKeyColoursAreRefused)
{
    // The answer must be waiting before the choice is made, because the box opens inside that
    // call.
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    page.GetKeyButton(2).m_clrSelected = record.GetRGB(0);
    ChooseFinally();
    EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text, CLangModule::Get().LoadString(87));
    // Key 2 was given the black of key 0. After the refusal the record and the button are both
    // back at RGB(20, 0, 0) and the parent hears nothing.
    EXPECT_EQ(record.GetRGB(2), RGB(20, 0, 0));
    EXPECT_EQ(page.GetKeyButton(2).m_clrSelected, RGB(20, 0, 0));
    EXPECT_EQ(Reports(), 0);
}

TEST_F(ColorPageTest, ChosenColoursAreWrittenAndAColourOutsideThePaletteKeepsTheIndex)
{
    COLORREF colors[16];
    palette.GetPalette(colors);
    page.GetKeyButton(1).m_clrSelected = RGB(1, 2, 3);
    page.GetPaletteButton(0).m_clrSelected = colors[9];
    page.GetPaletteButton(3).m_clrSelected = RGB(250, 1, 1);  // in no palette entry
    ChooseFinally();
    EXPECT_EQ(record.GetRGB(1), RGB(1, 2, 3));
    EXPECT_EQ(record.GetColorIndex(0), 9);
    // SetUp gave entry 3 the index 3 + 1 = 4. The unknown colour leaves it there, and the button
    // returns to palette colour 4.
    EXPECT_EQ(record.GetColorIndex(3), 4);
    EXPECT_EQ(page.GetPaletteButton(3).m_clrSelected, colors[4]);
    // Three buttons were changed, but one message brings one report.
    EXPECT_EQ(Reports(), 1);

    page.GetContrastCombo(2).SetCurSel(6);
    // The selection alone sends nothing; this notification makes the page store the contrast and
    // send the second report.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(4107, CBN_SELENDOK), reinterpret_cast<LPARAM>(page.GetContrastCombo(2).m_hWnd));
    EXPECT_EQ(record.GetContrast(2), 6);
    EXPECT_EQ(Reports(), 2);
}

}  // namespace
