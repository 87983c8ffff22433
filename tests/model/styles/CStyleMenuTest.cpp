// Menu and text styles: the design canvas, entries, overlay colours, text
// keys, applying to a menu (scaling, colours, roles, the question before a
// menu is emptied) and the archive form with its limits.

#include "StyleTestSupport.h"

#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/menus/CDvdMenuText.h"

using namespace styletest;

namespace {

// The start of each style file that LoadMenu writes: a 720 by 540 canvas and an icon. It ends
// inside [ICON], so a body must open with a section of its own or its keys would fall into that
// one.
constexpr const char* kHead = "[MENUDEF]\nname=Menu\nwidth=720\nheight=540\n[ICON]\nasset=icon.png\n";

// Each test starts with an icon, a background, a button style and a drop zone style on disk. It
// then writes a small menu style that refers to them, loads it, and mostly applies it to a menu.
class CStyleMenuTest : public StyleTest {
protected:
    void SetUp() override
    {
        StyleTest::SetUp();
        Png("templates/icon.png");
        Png("templates/back.png", "-size 72x54 xc:navy");
        // The caption "Button" set here is what a menu button shows when its entry in the menu
        // style has no text section of its own.
        Write("buttons/b.dbu", "[BTNDEF]\nname=B\n[ICON]\nasset=\\templates\\icon.png\n[SIZE]\nwidth=50\nheight=20\n"
                               "[TEXT]\nvalue=Button\n");
        Write("dropzones/z.ddz", "[DZDEF]\nname=Z\n[ICON]\nasset=\\templates\\icon.png\n");
    }
    /// Loads templates/<name> with kHead and the given body.
    int LoadMenu(CStyleMenu& style, const std::string& body, const std::string& name = "t.dmn")
    {
        // A test that loads several styles passes a different name for each, so that no style file
        // is written over another.
        Write("templates/" + name, kHead + body);
        return style.Load(CAssetToken(u"\\templates\\" + CString::FromUtf8(name)));
    }
};

// Gives the frame that the item's visual host reports, starting from an all-zero rectangle.
RECT Frame(CDvdMenuObj* item)
{
    RECT r{};
    item->GetVisualHost()->GetFrameRect(r);
    return r;
}

// Lists the items in the menu's own order. The pointers are borrowed from the menu, so they must
// not be used once it is gone or has been emptied.
std::vector<CDvdMenuObj*> Items(const CDvdMenu& menu)
{
    std::vector<CDvdMenuObj*> items;
    for (POSITION pos = menu.GetFirstItemPosition(); pos;)
        items.push_back(menu.GetNextItem(pos));
    return items;
}

} // namespace

TEST_F(CStyleMenuTest, DesignCanvasMustBeUsable)
{
    struct Case {
        const char* head;
        int status;
    };
    // The status tells the failures apart. No [MENUDEF] section means another type of file, a bad
    // size or a missing [ICON] section is invalid, and a background that is not there cannot be
    // loaded.
    const Case cases[] = {
        {"[MENUDEF]\nwidth=720\nheight=540\n[ICON]\nasset=icon.png\n", 0},
        {"[MENUDEF]\nwidth=0\nheight=540\n[ICON]\nasset=icon.png\n", ASSET_INVALID},
        {"[MENUDEF]\nwidth=720\nheight=0\n[ICON]\nasset=icon.png\n", ASSET_INVALID},
        // A negative height would flip every rectangle; it fails like the width.
        {"[MENUDEF]\nwidth=720\nheight=-5\n[ICON]\nasset=icon.png\n", ASSET_INVALID},
        {"[MENUDEF]\nwidth=720\nheight=540\n", ASSET_INVALID},
        {"[OTHER]\n", ASSET_INCOMPAT_TYPE},
        {"[MENUDEF]\nwidth=720\nheight=540\n[ICON]\nasset=icon.png\n[BKGND]\nasset=none.png\n", ASSET_CANNOT_LOAD},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "canvas" + std::to_string(++n) + ".dmn";
        Write("templates/" + name, c.head);
        CStyleMenu style;
        EXPECT_EQ(style.Load(CAssetToken(u"\\templates\\" + CString::FromUtf8(name))), c.status) << c.head;
        // An invalid style reports no size at all, even where the size itself was good: the case
        // without [ICON] gives 720 by 540 and still reads 0 by 0.
        if (c.status == ASSET_INVALID) {
            EXPECT_EQ(style.GetDesignHeight(), 0);
            EXPECT_EQ(style.GetDesignWidth(), 0);
        }
    }
    // Applying a style without a design size (as one read from an archive
    // may be) answers 402 before asking or changing anything.
    Answer(AppMessageBoxAnswer::kYes);
    // The menu holds an item and Yes is the registered answer. If the size were checked too late,
    // a question would be recorded or the item would be lost, and the checks below would show it.
    CDvdMenu menu;
    CDvdMenuText text;
    ASSERT_NE(menu.AddItem(&text, -1), nullptr);
    CStyleMenu empty;
    EXPECT_EQ(empty.ApplyTo(&menu), ASSET_INVALID);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(menu.GetItemCount(), 1);
}

TEST_F(CStyleMenuTest, WideCanvasScalesButtonsZonesAndTextsByBothRatios)
{
    // The zone and the button get the same place and size, so both must land on the same
    // rectangle, and the text gets the same corner.
    CStyleMenu style;
    ASSERT_EQ(LoadMenu(style, "[BKGND]\nasset=back.png\n"
                              "[DROPZONES]\nnum=1\n[DROPZONE1]\nstyle=\\dropzones\\z.ddz\nposx=100\nposy=100\n"
                              "width=100\nheight=50\n"
                              "[BUTTONS]\nnum=1\n[BUTTON1]\nstyle=\\buttons\\b.dbu\nposx=100\nposy=100\nwidth=100\n"
                              "height=50\nrole=PlayAll\n"
                              "[TEXTS]\nnum=1\n[TEXT1]\nposx=100\nposy=100\n[TEXT1:TEXT]\nvalue=Title\n"),
              0);
    CDvdMenu menu;
    menu.SetPAL(TRUE);
    menu.SetDisplayMode(1);
    // The numbers below rest on this canvas: x is scaled by 1024/720 and y by 576/540.
    ASSERT_EQ(menu.GetCanvasWidth(), 1024);
    ASSERT_EQ(menu.GetCanvasHeight(), 576);
    ASSERT_EQ(style.ApplyTo(&menu), 0);
    const std::vector<CDvdMenuObj*> items = Items(menu);
    ASSERT_EQ(items.size(), 3u);
    // Drop zones and texts first, then buttons.
    EXPECT_EQ(items[0]->GetKind(), CDvdMenuObj::KIND_DROPZONE);
    // Edges are scaled, not sizes, and fractions are cut off. The left edge 100 becomes 142.2, so
    // 142, and the top 106.7, so 106. The right edge 200 gives 284 and the bottom 150 gives 160.
    // Scaling the height of 50 alone would give 53 and a bottom of 159.
    EXPECT_TRUE(SameRect(Frame(items[0]), RECT{142, 106, 284, 160}));
    ASSERT_EQ(items[1]->GetKind(), CDvdMenuObj::KIND_TEXT);
    const POINT anchor = static_cast<CDvdMenuText*>(items[1])->GetAnchor();
    EXPECT_EQ(anchor.x, 142);
    EXPECT_EQ(anchor.y, 106); // the height ratio, so texts stay on the picture
    EXPECT_TRUE(static_cast<CDvdMenuText*>(items[1])->GetText().GetText() == u"Title");
    ASSERT_EQ(items[2]->GetKind(), CDvdMenuObj::KIND_BUTTON);
    const auto* button = static_cast<CDvdMenuButton*>(items[2]);
    EXPECT_TRUE(SameRect(button->GetButtonRect(), RECT{142, 106, 284, 160}));
    EXPECT_EQ(button->GetRole(), BUTTON_ROLE_PLAYALL);
    // The entry has no text section, so the caption is the one from b.dbu.
    EXPECT_TRUE(button->GetText().GetText() == u"Button");
    // The style names back.png without a folder; it is found in the folder of the style file.
    EXPECT_TRUE(menu.GetBackground()->GetVisual()->GetToken() == Alias(u"\\templates\\back.png"));
}

TEST_F(CStyleMenuTest, PlacesFarOffTheCanvasStayWithinTheMenuRange)
{
    // Sums and products that would leave 32 bits are held at the range every
    // menu coordinate keeps.
    CStyleMenu style;
    // The right edge is -2000000000 + 2000000100 = 100, which is within the range although the
    // left edge is not. The bottom would be 4000000000, more than 32 bits with a sign can hold.
    ASSERT_EQ(LoadMenu(style, "[BUTTONS]\nnum=1\n[BUTTON1]\nposx=-2000000000\nposy=2000000000\n"
                              "width=2000000100\nheight=2000000000\n"
                              "[TEXTS]\nnum=1\n[TEXT1]\nposx=2147483647\nposy=-2147483647\n[TEXT1:TEXT]\nvalue=far\n"),
              0);
    const LONG limit = MenuRect::kMaxStoredCoord;
    // The sum for the right edge must use the left edge as written in the file. Holding the left
    // edge at the limit first would move the right edge away from 100.
    EXPECT_TRUE(SameRect(style.GetButtonEntries()[0]->m_rect, RECT{-limit, limit, 100, limit}));
    CDvdMenu menu;
    menu.SetPAL(TRUE);
    menu.SetDisplayMode(1);
    ASSERT_EQ(style.ApplyTo(&menu), 0);
    ASSERT_EQ(menu.GetButtonCount(), 1);
    // Scaling widens x by 1024/720, so an edge already at the limit has to be held there once
    // more, while the right edge goes from 100 to 142.
    EXPECT_EQ(menu.GetButtonAt(0)->GetButtonRect().left, -limit);
    EXPECT_EQ(menu.GetButtonAt(0)->GetButtonRect().right, 142);
    for (const CDvdMenuObj* item : Items(menu)) {
        if (item->GetKind() == CDvdMenuObj::KIND_TEXT) {
            EXPECT_EQ(static_cast<const CDvdMenuText*>(item)->GetAnchor().x, limit);
            EXPECT_EQ(static_cast<const CDvdMenuText*>(item)->GetAnchor().y, -limit);
        }
    }
}

TEST_F(CStyleMenuTest, EntryCountsAndTheFirstFailingEntry)
{
    // The last field is the number of drop zones still in the style after the load, also when the
    // load failed.
    struct Case {
        const char* body;
        int status;
        std::size_t zones;
    };
    // Loading stops at the first bad entry and keeps the ones before it. With num=3 and only
    // [DROPZONE1] present, the second entry fails and one zone stays. A negative width in the
    // first entry leaves none. A missing section and num=0 both mean no zones and are no error.
    const Case cases[] = {
        {"[DROPZONES]\nnum=0\n", 0, 0},
        {"", 0, 0},
        {"[DROPZONES]\nnum=3\n[DROPZONE1]\nposx=1\nposy=1\nwidth=10\nheight=10\n", ASSET_INVALID, 1},
        {"[DROPZONES]\nnum=2\n[DROPZONE1]\nposx=1\nposy=1\nwidth=10\nheight=10\n[DROPZONE2]\nstyle=none.ddz\n"
         "posx=1\nposy=1\nwidth=10\nheight=10\n",
         ASSET_INCOMPAT_TYPE, 1},
        {"[DROPZONES]\nnum=1\n[DROPZONE1]\nposx=5\nposy=1\nwidth=-4\nheight=10\n", ASSET_INVALID, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        CStyleMenu style;
        EXPECT_EQ(LoadMenu(style, c.body, "count" + std::to_string(++n) + ".dmn"), c.status) << c.body;
        EXPECT_EQ(style.GetZoneEntries().size(), c.zones) << c.body;
    }
    // A text entry needs its own section.
    CStyleMenu texts;
    // num=2 asks for a [TEXT2] that is not there, so the load fails, but the first entry stays
    // with its position. That entry is accepted without a [TEXT1:TEXT] section.
    EXPECT_EQ(LoadMenu(texts, "[TEXTS]\nnum=2\n[TEXT1]\nposx=3\nposy=4\n"), ASSET_INVALID);
    ASSERT_EQ(texts.GetTextEntries().size(), 1u);
    EXPECT_EQ(texts.GetTextEntries()[0]->m_y, 4);
}

TEST_F(CStyleMenuTest, SchemesAndRoles)
{
    struct Case {
        const char* keys;
        int scheme;
        int role;
        int group; // of the button made from it
    };
    // Schemes 1 to 3 are kept, while 7 and -1 fall back to 0. Role words are matched without
    // regard to case, and an unknown one such as "menu" gives role 0. Neither makes the load fail.
    const Case cases[] = {
        {"scheme=7\nrole=PlayAll\n", 0, 6, 0}, {"scheme=2\nrole=menu\n", 2, 0, 2},
        {"scheme=3\nrole=prev\n", 3, 1, 0},    {"scheme=-1\nrole=NEXT\n", 0, 2, 0},
        {"role=return\n", 0, 5, 0},            {"scheme=1\nrole=Last\n", 1, 4, 1},
        {"role=first\n", 0, 3, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        CStyleMenu style;
        ASSERT_EQ(LoadMenu(style,
                           std::string("[BUTTONS]\nnum=1\n[BUTTON1]\nposx=10\nposy=10\nwidth=40\nheight=20\n") + c.keys,
                           "role" + std::to_string(++n) + ".dmn"),
                  0);
        ASSERT_EQ(style.GetButtonEntries().size(), 1u);
        EXPECT_EQ(style.GetButtonEntries()[0]->m_nScheme, c.scheme) << c.keys;
        EXPECT_EQ(style.GetButtonEntries()[0]->m_nRole, c.role) << c.keys;
        CDvdMenu menu;
        ASSERT_EQ(style.ApplyTo(&menu), 0);
        ASSERT_EQ(menu.GetButtonCount(), 1);
        // Scheme 3 stays 3 in the style, but the button made from it gets group 0; 1 and 2 carry
        // over as they are. The role is handed on unchanged.
        EXPECT_EQ(menu.GetButtonAt(0)->GetColorGroup(), c.group) << c.keys;
        EXPECT_EQ(menu.GetButtonAt(0)->GetRole(), c.role) << c.keys;
    }
}

TEST_F(CStyleMenuTest, OverlayColoursFillFromSettingsAndApplyExceptSharedStates)
{
    // The settings belong to the one shared CGlobal instance, so both guards are set up before
    // either value is changed.
    SettingGuard palette(CGlobal::SETTING_PALETTE);
    SettingGuard colorMap(CGlobal::SETTING_COLORMAP);
    // Fewer values than the array needs: the setting's default fills the rest.
    CGlobal::Instance().SetSetting(CGlobal::SETTING_PALETTE, u"1,2,");
    CGlobal::Instance().SetSetting(CGlobal::SETTING_COLORMAP, u"0x01010101,");
    CStyleMenu style;
    // Values come in layers: the default, then the setting, then the keys of the style. So clrpal0
    // replaces the 1 from the setting, entry 1 keeps the setting's 2, and entry 2 falls back to
    // the default.
    ASSERT_EQ(LoadMenu(style, "[OVERLAYCLR]\nclrpal0=102030\nclrpal5=0A0B\nclrsel1=0F0E0D0C\nclrnorm1=01020304\n"
                              "cntract2=0F0F0F0F\n"),
              0);
    ASSERT_NE(style.GetPalette(), nullptr);
    const auto& pal = *style.GetPalette();
    // The file writes red, green, blue, while a COLORREF holds red in its lowest byte, so 102030
    // is read as 0x302010.
    EXPECT_EQ(pal[0], 0x302010u);
    EXPECT_EQ(pal[1], 2u);
    EXPECT_EQ(pal[2], 16777215u); // the default's third value
    EXPECT_EQ(pal[5], 65535u);    // two pairs are not a colour: the default stays
    ASSERT_NE(style.GetColorIndices(), nullptr);
    // The arrays hold three states for each group, at group * 3 + state. clrnorm1 is therefore
    // entry 3, clrsel1 entry 4 and cntract2 entry 8.
    const auto& idx = *style.GetColorIndices();
    EXPECT_EQ(idx[0], 0x01010101u);
    EXPECT_EQ(idx[1], 0x07060504u); // default
    EXPECT_EQ(idx[4], 0x0F0E0D0Cu);
    EXPECT_EQ(idx[3], 0x01020304u); // stored
    ASSERT_NE(style.GetContrasts(), nullptr);
    EXPECT_EQ((*style.GetContrasts())[8], 0x0F0F0F0Fu);

    CDvdMenu menu;
    // Read before applying, as the value to compare with. The style holds 0x01020304 for this
    // state, and copying that to the menu would put 4 in slot 0.
    const BYTE normalBefore = menu.GetButtonColorIndex(1, 0, 0);
    ASSERT_EQ(style.ApplyTo(&menu), 0);
    // Slot 0 is the lowest byte of the stored value: 0x0F0E0D0C gives 12, 13, 14 and 15 for slots
    // 0 to 3.
    const BYTE slots[4] = {12, 13, 14, 15};
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(menu.GetButtonColorIndex(1, 1, slot), slots[slot]) << slot;
    // State 0 of groups 1 and 2 is shared and taken from group 0.
    EXPECT_EQ(menu.GetButtonColorIndex(1, 0, 0), normalBefore);
    // Group 0 does take its state 0 from the style: 0x01010101, which came from the setting, has 1
    // in each slot.
    EXPECT_EQ(menu.GetButtonColorIndex(0, 0, 0), 1);
    EXPECT_EQ(menu.GetButtonContrast(2, 2, 3), 15);
    COLORREF colors[16];
    menu.GetPalette(colors);
    EXPECT_EQ(colors[0], 0x302010u);
}

TEST_F(CStyleMenuTest, TextKeys)
{
    // Taken from a fresh text, so the cases can tell a colour that was left alone without fixing
    // what the default is.
    const COLORREF unchanged = CDvdText().GetColor();
    struct Case {
        const char* keys;
        UINT hflag;
        COLORREF color;
    };
    // A text colour needs four pairs of digits, unlike a palette entry, which takes three. The
    // first pair does not reach the colour: FF102030 gives 0x302010 and 00563412 gives 0x123456.
    // With three pairs the key is passed over and the load still succeeds. "Center" and "middle"
    // mean the same.
    const Case cases[] = {
        {"justify=Center\ncolor=FF102030\n", CDvdText::STYLE_CENTER, 0x302010},
        {"justify=middle\ncolor=102030\n", CDvdText::STYLE_CENTER, unchanged},
        {"justify=LEFT\n", CDvdText::STYLE_LEFT, unchanged},
        {"justify=right\ncolor=00563412\n", CDvdText::STYLE_RIGHT, 0x123456},
    };
    int n = 0;
    for (const Case& c : cases) {
        CStyleMenu style;
        ASSERT_EQ(LoadMenu(style, std::string("[TEXTS]\nnum=1\n[TEXT1]\nposx=0\n[TEXT1:TEXT]\nvalue=v\n") + c.keys,
                           "text" + std::to_string(++n) + ".dmn"),
                  0);
        const CDvdText& text = style.GetTextEntries()[0]->GetText();
        EXPECT_EQ(text.GetStyle() & CDvdText::STYLE_HMASK, c.hflag) << c.keys;
        EXPECT_EQ(text.GetColor(), c.color) << c.keys;
    }
    // Flags: "true" sets, another word clears, nothing leaves; size only above 0.
    CStyleMenu flags;
    ASSERT_EQ(LoadMenu(flags, "[TEXTS]\nnum=2\n[TEXT1]\nposx=0\n[TEXT1:TEXT]\nvalue=a\nbold=TRUE\nitalic=true\nptsize=0\n"
                              "[TEXT2]\nposx=0\n[TEXT2:TEXT]\nvalue=b\nbold=no\nunderline=true\nptsize=40\nfont=Times\n"),
              0);
    const CDvdText& a = flags.GetTextEntries()[0]->GetText();
    const CDvdText& b = flags.GetTextEntries()[1]->GetText();
    // The mask 0xE covers bold, italic and underline, so the comparison also shows that no other
    // of these three is set.
    EXPECT_EQ(a.GetStyle() & 0xE, CDvdText::STYLE_BOLD | CDvdText::STYLE_ITALIC);
    // ptsize=0 is no error; the text keeps the default size.
    EXPECT_EQ(a.GetSize(), CDvdText().GetSize());
    EXPECT_EQ(b.GetStyle() & 0xE, CDvdText::STYLE_UNDERLINE);
    EXPECT_EQ(b.GetSize(), 40u);
    EXPECT_TRUE(b.GetFaceName() == u"Times");
    // A text section without a value fails.
    CStyleMenu novalue;
    EXPECT_EQ(LoadMenu(novalue, "[TEXTS]\nnum=1\n[TEXT1]\nposx=0\n[TEXT1:TEXT]\nfont=x\n", "novalue.dmn"), ASSET_INVALID);
    // The entry that failed is not kept, so a style never holds a text whose section lacks its
    // value.
    EXPECT_TRUE(novalue.GetTextEntries().empty());
}

TEST_F(CStyleMenuTest, MenuWithItemsIsEmptiedOnlyWithConsent)
{
    CStyleMenu style;
    ASSERT_EQ(LoadMenu(style, "[BUTTONS]\nnum=1\n[BUTTON1]\nposx=10\nposy=10\nwidth=40\nheight=20\n"), 0);
    CDvdMenu menu;
    CDvdMenuText text;
    text.GetText().SetText(u"mine");
    ASSERT_NE(menu.AddItem(&text, -1), nullptr);

    // Nothing registered: the answer is No.
    EXPECT_EQ(style.ApplyTo(&menu), 0);
    ASSERT_EQ(menu.GetItemCount(), 1);
    EXPECT_EQ(menu.GetButtonCount(), 0);

    Answer(AppMessageBoxAnswer::kNo);
    EXPECT_EQ(style.ApplyTo(&menu), 0);
    EXPECT_EQ(menu.GetButtonCount(), 0);
    // One call asks one question, and the text added above is still there as the menu's only item.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].flags, 0x134u);
    EXPECT_TRUE(asked[0].text == CResString(593));
    // Needed next to the comparison above, which would also hold if the resource were missing and
    // both texts were empty.
    EXPECT_FALSE(asked[0].text.IsEmpty());

    Answer(AppMessageBoxAnswer::kYes);
    EXPECT_EQ(style.ApplyTo(&menu), 0);
    // The old text was removed and not merely joined by the button; otherwise there would be two
    // items.
    EXPECT_EQ(menu.GetItemCount(), 1);
    EXPECT_EQ(menu.GetButtonCount(), 1);

    // An empty menu is filled without a question.
    asked.clear();
    CDvdMenu fresh;
    EXPECT_EQ(style.ApplyTo(&fresh), 0);
    // The Yes answer is still registered and the record was cleared just before, so a question for
    // the empty menu would show up here.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(fresh.GetButtonCount(), 1);
}

TEST_F(CStyleMenuTest, ButtonsPastTheMenuLimitAreRefused)
{
    // The buttons are 8 wide and 10 apart (10 to 18, 20 to 28 and so on), so none overlaps
    // another. Their number must stay above GetMaxButtons for this test to mean anything.
    std::string body = "[BUTTONS]\nnum=40\n";
    for (int i = 1; i <= 40; ++i)
        body += "[BUTTON" + std::to_string(i) + "]\nposx=" + std::to_string(i * 10) + "\nposy=10\nwidth=8\nheight=8\n";
    CStyleMenu style;
    // The style itself may hold more buttons than a menu takes; the limit only acts when it is
    // applied.
    ASSERT_EQ(LoadMenu(style, body), 0);
    CDvdMenu menu;
    EXPECT_EQ(style.ApplyTo(&menu), FAIL_ERR);
    // A failed apply is not rolled back: the buttons added before the limit was reached stay in
    // the menu.
    EXPECT_EQ(menu.GetButtonCount(), menu.GetMaxButtons());
}

TEST_F(CStyleMenuTest, CopiesAndArchiveRoundTrip)
{
    CStyleMenu style;
    // Fills each part of the style: background, overlay arrays, and entries with and without a
    // style or text of their own. A part lost in a copy then has something to show.
    ASSERT_EQ(LoadMenu(style, "[BKGND]\nasset=back.png\n[OVERLAYCLR]\nclrpal3=AABBCC\nclrsel0=01020304\n"
                              "cntrsel0=0F0F0F0F\n"
                              "[DROPZONES]\nnum=1\n[DROPZONE1]\nstyle=\\dropzones\\z.ddz\nposx=1\nposy=2\nwidth=30\n"
                              "height=40\n"
                              "[BUTTONS]\nnum=2\n[BUTTON1]\nstyle=\\buttons\\b.dbu\nposx=5\nposy=6\nwidth=70\n"
                              "height=80\nscheme=3\nrole=next\n[BUTTON1:TEXT]\nvalue=Next\nposition=left\n"
                              "[BUTTON2]\nposx=9\nposy=9\nwidth=9\nheight=9\n"
                              "[TEXTS]\nnum=1\n[TEXT1]\nposx=11\nposy=12\n[TEXT1:TEXT]\nvalue=T\n"),
              0);
    style.SetAudio(Alias(u"\\templates\\song.wav"));
    ASSERT_EQ(style.GetButtonEntries().size(), 2u);
    // The entry's own text section wins over the caption "Button" from b.dbu.
    EXPECT_TRUE(style.GetButtonEntries()[0]->GetTextStyle().GetText().GetText() == u"Next");

    ExpectSameMenu(*RoundTrip(style), style);
    CStyleMenu copy(style);
    ExpectSameMenu(copy, style);
    // Loaded with a zone of its own first, so the comparison after Assign also shows that old
    // entries are replaced and not added to.
    CStyleMenu assigned;
    ASSERT_EQ(LoadMenu(assigned, "[DROPZONES]\nnum=1\n[DROPZONE1]\nposx=1\nposy=1\nwidth=3\nheight=3\n", "other.dmn"),
              0);
    assigned.Assign(style);
    ExpectSameMenu(assigned, style);
    EXPECT_NE(assigned.GetIcon(), nullptr);
    assigned.Clear();
    // Clear gives back the overlay arrays altogether: the getter returns null, not an array of
    // zeros, so callers must test the pointer.
    EXPECT_EQ(assigned.GetPalette(), nullptr);
    EXPECT_TRUE(assigned.GetZoneEntries().empty());
    EXPECT_TRUE(assigned.GetBackgroundToken().IsEmpty());
    EXPECT_EQ(assigned.GetIcon(), nullptr);

    // A cleared style can be used again at once; setting a background needs no load before it.
    EXPECT_EQ(assigned.SetBackground(Alias(u"\\templates\\back.png")), 0);
    EXPECT_TRUE(assigned.GetBackgroundToken() == Alias(u"\\templates\\back.png"));
}

TEST_F(CStyleMenuTest, ArchiveCountsOutsideTheWrittenOnesAreDamage)
{
    // An empty style's record up to its design size, then the three array
    // counts and the three entry counts as the case gives them.
    CStyleMenu empty;
    // The record of an empty style ends in six counts of four bytes each, with no entries after
    // them, so cutting 24 bytes leaves the part up to the design size.
    const Bytes whole = StoreBytes([&](CArchive& ar) { empty.Serialize(ar); });
    ASSERT_GT(whole.size(), 24u);
    const Bytes head(whole.begin(), whole.end() - 24);
    // Writes as many zero colours as the palette count says, up to 16. With a count of 15 the
    // record is complete in itself, so only the count can be what is refused. For 17 no colours
    // follow.
    const auto record = [&head](int palette, int indices, int zones) {
        Bytes b = head;
        PutDword(b, static_cast<std::uint32_t>(palette));
        for (int i = 0; i < palette && palette <= 16; ++i)
            PutDword(b, 0);
        PutDword(b, static_cast<std::uint32_t>(indices));
        PutDword(b, 0); // contrasts
        PutDword(b, static_cast<std::uint32_t>(zones));
        PutDword(b, 0);
        PutDword(b, 0);
        return b;
    };
    struct Case {
        int palette, indices, zones;
        bool damaged;
    };
    // A palette has either no colours or exactly 16. The counts -1 and 0x7FFFFFFF must end in an
    // archive exception, not in an attempt to read that many entries.
    const Case cases[] = {
        {0, 0, 0, false}, {16, 0, 0, false}, {15, 0, 0, true}, {17, 0, 0, true},
        {0, 8, 0, true},  {0, -1, 0, true},  {0, 0, 0x7FFFFFFF, true}, {0, 0, -1, true},
    };
    for (const Case& c : cases) {
        CStyleMenu read;
        bool damaged = false;
        try {
            // Each case reads into a new style, so a load that broke off cannot affect the next
            // one. Only CArchiveException counts as damage; any other exception fails the test.
            LoadBytes(record(c.palette, c.indices, c.zones), [&](CArchive& ar) { read.Serialize(ar); });
        } catch (CArchiveException&) {
            damaged = true;
        }
        EXPECT_EQ(damaged, c.damaged) << c.palette << " " << c.indices << " " << c.zones;
    }
}
