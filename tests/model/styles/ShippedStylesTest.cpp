// The shapes, styles and templates installed beside the program: each loads
// through its folder alias from the build's bin folder with an icon for the
// palette, and each template fills a new menu of either shape with a page
// whose items lie on the canvas.

#include "StyleTestSupport.h"

#include "core/text/DvdErr.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuText.h"
#include "platform/imaging/PLBmp.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

using namespace styletest;

namespace {

namespace fs = std::filesystem;

// Loads the shapes, styles and templates from the build's bin folder through alias paths and
// checks that they are complete enough to use. One test lists the folders, so a file added there
// is covered without being named; the other applies eight named templates to new menus and
// inspects the items they create. The program folder and asset manager are shared by the whole
// process, so the fixture swaps the folder in SetUp, restores it in TearDown and purges around
// each change, to keep assets loaded under one folder from answering for the other.
class ShippedStylesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // CTest names the folder; run by hand, the test takes its own build's.
        const char* bin = std::getenv("TQ_BIN_DIR");
        binDir = bin ? bin : TQ_BUILD_BIN_DIR;
        // The old folder has to be read before the next line replaces it.
        saved = CGlobal::Instance().GetProgramFolder();
        CGlobal::Instance().SetProgramFolder(assettest::U(binDir));
        CAssetManager::Instance().Purge(true, true);
    }
    void TearDown() override
    {
        // The first purge runs while the bin folder is still set, the second after the old one is
        // back, so nothing from either side of the switch carries over.
        CAssetManager::Instance().Purge(true, true);
        CGlobal::Instance().SetProgramFolder(saved);
        CAssetManager::Instance().Purge(true, true);
    }
    /// The alias tokens of the files of a folder with the extension.
    std::vector<CAssetToken> Files(const std::string& folder, const std::string& extension) const
    {
        // Directory order is unspecified, so the names are sorted to make every run visit and
        // report the files in the same order.
        std::vector<std::string> names;
        // A missing folder makes the iterator throw, so it cannot pass for an empty list.
        for (const auto& entry : fs::directory_iterator(binDir + "/" + folder)) {
            if (entry.path().extension() == extension)
                names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        // The names come from disk under binDir but the tokens are alias paths. The two agree
        // because SetUp made binDir the program folder.
        std::vector<CAssetToken> tokens;
        for (const std::string& name : names)
            tokens.emplace_back(assettest::U("\\" + folder + "\\" + name));
        return tokens;
    }

    std::string binDir;
    // The program folder in force before SetUp, which TearDown puts back.
    CString saved;
};

// A 64 x 48 icon with at least one pixel that is not background.
void ExpectIcon(const CStyle& style)
{
    const std::unique_ptr<PLBmp> icon = style.GetIconImage(64, 48);
    // In a helper a failed ASSERT leaves only the helper, so the calling loop goes on to the next
    // style.
    ASSERT_NE(icon, nullptr) << style.GetDefinition().GetPath().ToUtf8();
    EXPECT_EQ(icon->GetWidth(), 64);
    EXPECT_EQ(icon->GetHeight(), 48);
    bool drawn = false;
    for (int y = 0; y < icon->GetHeight() && !drawn; ++y) {
        const PLBYTE* line = icon->GetLineArray()[y];
        // A row is 64 pixels of 4 bytes. Background counts as all zero bytes, and the search stops
        // at the first byte that is not.
        for (int i = 0; i < 64 * 4 && !drawn; ++i)
            drawn = line[i] != 0;
    }
    EXPECT_TRUE(drawn) << style.GetDefinition().GetPath().ToUtf8();
}

// Right and bottom are exclusive, so a rectangle of 0, 0, 720, 540 fits a 720 by 540 canvas
// exactly. Empty or inverted rectangles are rejected even when they lie within it.
bool Inside(const RECT& r, int width, int height)
{
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right &&
           r.top < r.bottom;
}

} // namespace

TEST_F(ShippedStylesTest, EveryShapeAndStyleLoadsWithAnIcon)
{
    const std::vector<CAssetToken> shapes = Files("shapes", ".dsh");
    // The minimum counts here and below matter because a loop over an empty list would pass
    // without checking anything.
    EXPECT_GE(shapes.size(), 3u);
    for (const CAssetToken& token : shapes) {
        CWidget widget;
        EXPECT_EQ(widget.Load(token), 0) << token.GetPath().ToUtf8();
        EXPECT_FALSE(widget.GetName().IsEmpty());
        for (int role : {CWidget::ROLE_ICON, CWidget::ROLE_HIGHLIGHT, CWidget::ROLE_MASK, CWidget::ROLE_SHAPE})
            EXPECT_NE(widget.GetRole(role), nullptr) << token.GetPath().ToUtf8() << " role " << role;
        // A mask role can be present and still have nothing in it, so this is asked separately.
        EXPECT_FALSE(widget.IsMaskBlank());
        EXPECT_NE(widget.GetIconBitmap(64, 48), nullptr);
    }

    const std::vector<CAssetToken> buttons = Files("buttons", ".dbu");
    EXPECT_GE(buttons.size(), 3u);
    for (const CAssetToken& token : buttons) {
        CStyleButton style;
        // A failed load ends the test here, since the checks below would only look at an unfilled
        // style.
        ASSERT_EQ(style.Load(token), 0) << token.GetPath().ToUtf8();
        EXPECT_FALSE(style.GetName().IsEmpty());
        // Load itself accepts a button without widget, size or caption; the installed ones are
        // required to have all three.
        EXPECT_FALSE(style.GetWidget().IsEmpty());
        EXPECT_GT(style.GetWidth(), 0);
        EXPECT_FALSE(style.GetTextStyle().GetText().GetText().IsEmpty());
        ExpectIcon(style);
    }

    const std::vector<CAssetToken> zones = Files("dropzones", ".ddz");
    EXPECT_GE(zones.size(), 2u);
    for (const CAssetToken& token : zones) {
        CStyleDropZone style;
        ASSERT_EQ(style.Load(token), 0) << token.GetPath().ToUtf8();
        EXPECT_FALSE(style.GetWidget().IsEmpty());
        ExpectIcon(style);
    }

    std::vector<CAssetToken> templates = Files("templates", ".dmn");
    const std::vector<CAssetToken> wide = Files("templates", ".dms");
    EXPECT_GE(templates.size(), 4u);
    EXPECT_GE(wide.size(), 4u);
    // Both kinds of template load through CStyleMenu, so a single loop can check them.
    templates.insert(templates.end(), wide.begin(), wide.end());
    for (const CAssetToken& token : templates) {
        CStyleMenu style;
        ASSERT_EQ(style.Load(token), 0) << token.GetPath().ToUtf8();
        ExpectIcon(style);
    }
}

// Every template makes a finished page on a menu of either shape: a frame
// and a named button for each of 4 to 6 titles or chapters, a neutral title,
// Previous and Next, and Return on chapter pages only (a main page has no
// menu above it); each button's text, measured as the canvas draws it, lies
// inside its button, and each template's icon is its own.
TEST_F(ShippedStylesTest, TemplatesFillNewMenusOfEitherShape)
{
    // The slots field is the number of frames and also of entry buttons; main selects the expected
    // title and the third navigation button.
    struct Case {
        const char16_t* path;
        int designWidth;
        int designHeight;
        bool main;
        int slots;
    };
    // The design size belongs to the template, 4:3 at 720 by 540 or 16:9 at 1024 by 576, and stays
    // the same whichever menu the template is applied to.
    const Case cases[] = {
        {u"\\templates\\gallery_main.dmn", 720, 540, true, 6},
        {u"\\templates\\list_main.dmn", 720, 540, true, 5},
        {u"\\templates\\wide_gallery_main.dmn", 1024, 576, true, 6},
        {u"\\templates\\wide_list_main.dmn", 1024, 576, true, 5},
        {u"\\templates\\gallery_chapters.dms", 720, 540, false, 4},
        {u"\\templates\\list_chapters.dms", 720, 540, false, 4},
        {u"\\templates\\wide_gallery_chapters.dms", 1024, 576, false, 4},
        {u"\\templates\\wide_list_chapters.dms", 1024, 576, false, 4},
    };
    std::vector<std::vector<PLBYTE>> icons;
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.path).ToUtf8());
        CStyleMenu style;
        ASSERT_EQ(style.Load(Alias(c.path)), 0);
        EXPECT_EQ(style.GetDesignWidth(), c.designWidth);
        EXPECT_EQ(style.GetDesignHeight(), c.designHeight);
        const std::unique_ptr<PLBmp> icon = style.GetIconImage(64, 48);
        ASSERT_NE(icon, nullptr);
        std::vector<PLBYTE> pixels;
        // Rows are copied through their line pointers, 256 bytes each for 48 rows, so any padding
        // between rows stays out of the comparison.
        for (int y = 0; y < 48; ++y)
            pixels.insert(pixels.end(), icon->GetLineArray()[y], icon->GetLineArray()[y] + 64 * 4);
        // The count is taken before this icon is added, or it would match itself.
        EXPECT_EQ(std::count(icons.begin(), icons.end(), pixels), 0) << "the icon of another template";
        icons.push_back(std::move(pixels));

        // Together with the two design shapes in the table, this tries templates both on menus of
        // their own shape and on the other one.
        for (const bool palWide : {false, true}) {
            CDvdMenu menu;
            menu.SetPAL(palWide ? FALSE : TRUE); // PAL 4:3, then NTSC wide
            menu.SetDisplayMode(palWide ? 1 : 0);
            // The canvas is measured after the video standard and display mode are set, as these
            // determine its size.
            const int w = menu.GetCanvasWidth(), h = menu.GetCanvasHeight();
            ASSERT_EQ(style.ApplyTo(&menu), 0);
            EXPECT_FALSE(menu.GetBackground()->GetVisual()->IsEmpty());
            int zones = 0;
            std::vector<std::string> titles;
            std::multiset<int> roles;
            // GetNextItem advances the position itself, so the loop has no step expression.
            for (POSITION pos = menu.GetFirstItemPosition(); pos;) {
                CDvdMenuObj* item = menu.GetNextItem(pos);
                if (item->GetKind() == CDvdMenuObj::KIND_DROPZONE) {
                    ++zones;
                    RECT r{};
                    item->GetVisualHost()->GetFrameRect(r);
                    EXPECT_TRUE(Inside(r, w, h)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
                } else if (item->GetKind() == CDvdMenuObj::KIND_TEXT) {
                    EXPECT_TRUE(Inside(item->GetBounds(), w, h));
                    titles.push_back(static_cast<CDvdMenuText*>(item)->GetText().GetText().ToUtf8());
                } else if (item->GetKind() == CDvdMenuObj::KIND_BUTTON) {
                    auto* button = static_cast<CDvdMenuButton*>(item);
                    roles.insert(button->GetRole());
                    const RECT r = button->GetButtonRect();
                    EXPECT_TRUE(Inside(r, w, h));
                    EXPECT_FALSE(button->GetWidget()->IsEmpty());
                    const RECT text = button->GetTextRect();
                    EXPECT_TRUE(text.left >= r.left && text.right <= r.right && text.top >= r.top &&
                                text.bottom <= r.bottom)
                        << button->GetText().GetText().ToUtf8() << " does not fit its button";
                }
            }
            EXPECT_EQ(zones, c.slots);
            // Comparing the whole list also requires the page to have exactly one free text.
            EXPECT_EQ(titles, std::vector<std::string>{c.main ? "Main Menu" : "Chapters"});
            // Roles repeat, so a multiset is used: order is ignored, but a missing or extra button
            // fails. A main page with 6 slots needs 9 buttons, a chapter page with 4 needs 7.
            std::multiset<int> expected{BUTTON_ROLE_PREV, BUTTON_ROLE_NEXT,
                                        c.main ? BUTTON_ROLE_PLAYALL : BUTTON_ROLE_RETURN};
            for (int i = 0; i < c.slots; ++i)
                expected.insert(BUTTON_ROLE_ENTRY);
            EXPECT_EQ(roles, expected);
        }
    }
}
