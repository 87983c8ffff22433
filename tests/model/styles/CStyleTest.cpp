// The style base and the drop-zone and button styles: loading from a
// definition (names, icons, relative file names, zips), the failure codes,
// the keys of each section, applying to items, and archive round trips.

#include "StyleTestSupport.h"
#include "tests/platform/imaging/PsdWriter.h"

#include "assets/core/CAsset.h"
#include "core/text/DvdErr.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/menus/CDvdMenuText.h"
#include "platform/imaging/PLBmp.h"

#include <filesystem>

using namespace styletest;

namespace {

// The cases write small definition files below the program folder, load them through alias paths,
// and check the returned code, the fields left in the style and the effect on a menu item. The
// fixture supplies two pictures that many definitions use as icon or visual, while White and the
// PSD writer provide a layered one. Archive cases store a loaded style, read it into another
// object and compare the two. Several tests load one style object more than once and rely on what
// the earlier load left, so the order of steps inside a test matters.
PLPixel32 White(int, int)
{
    return PLPixel32(255, 255, 255, 255);
}

// The token of the asset an icon shows.
CString IconPath(const CStyle& style)
{
    // A style without an icon, or an icon without an interface, gives an empty path, so the
    // comparison in the test fails cleanly instead of following a null pointer.
    const CVisualSource* icon = style.GetIcon();
    return icon && icon->GetInterface() ? icon->GetInterface()->GetAsset()->GetToken().GetPath() : CString();
}

class CStyleTest : public StyleTest {
protected:
    void SetUp() override
    {
        // This override replaces the base set-up, so the base version has to be called explicitly,
        // before any picture is written.
        StyleTest::SetUp();
        Png("buttons/icon.png");
        // The arguments are in ImageMagick form: a plain blue canvas 20 wide and 10 high.
        Png("buttons/fill.png", "-size 20x10 xc:blue");
    }
};

} // namespace

// A definition section without a name key still loads, and the name is then empty. The file name
// is not put in its place, unlike in the ASSET_INCOMPAT_TYPE rows of
// LoadFailuresKeepTokenAndFileName.
TEST_F(CStyleTest, NameComesFromTheDefinitionEvenWhenEmpty)
{
    // A section holds at least one key, or the reader keeps none of it.
    Write("buttons/round.dbu", "[BTNDEF]\nauthor=someone\n[ICON]\nasset=icon.png\n");
    CStyleButton style;
    EXPECT_EQ(style.Load(Alias(u"\\buttons\\round.dbu")), 0);
    EXPECT_TRUE(style.GetName().IsEmpty());
    EXPECT_TRUE(style.GetDefinition() == Alias(u"\\buttons\\round.dbu"));

    Write("buttons/named.dbu", "[BTNDEF]\nname=Named\n[ICON]\nasset=icon.png\n");
    // Loading into the same object shows that a second load replaces the empty name left by the
    // first.
    EXPECT_EQ(style.Load(Alias(u"\\buttons\\named.dbu")), 0);
    EXPECT_TRUE(style.GetName() == u"Named");
    // The image comes in the size asked for, and the caller owns it.
    std::unique_ptr<PLBmp> icon = style.GetIconImage(64, 48);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetWidth(), 64);
    EXPECT_EQ(icon->GetHeight(), 48);
}

// Even a failed load records which definition was asked for, so the token is checked in every row,
// while the icon must be null in every row.
TEST_F(CStyleTest, LoadFailuresKeepTokenAndFileName)
{
    struct Case {
        const char* file;
        const char* text; // null: the file is not written
        int status;
    };
    // The rows follow how far a load gets. Without the file or its [DZDEF] section the answer is
    // ASSET_INCOMPAT_TYPE; once the section is found, an icon that is absent, cannot be found or
    // is not a picture gives ASSET_INVALID.
    const Case cases[] = {
        {"missing.ddz", nullptr, ASSET_INCOMPAT_TYPE},
        {"nodef.ddz", "[OTHER]\nname=x\n", ASSET_INCOMPAT_TYPE},
        {"noicon.ddz", "[DZDEF]\nname=x\n", ASSET_INVALID},
        {"badicon.ddz", "[DZDEF]\nname=x\n[ICON]\nasset=nothing.png\n", ASSET_INVALID},
        {"notpicture.ddz", "[DZDEF]\nname=x\n[ICON]\nasset=other.ddz\n", ASSET_INVALID},
    };
    // This file has to exist, so that the notpicture row fails over the kind of its asset and not
    // because the asset is missing.
    Write("dropzones/other.ddz", "[DZDEF]\n");
    for (const Case& c : cases) {
        if (c.text)
            Write(std::string("dropzones/") + c.file, c.text);
        // A fresh style in each row keeps a name or icon from an earlier row out of the checks.
        CStyleDropZone style;
        const CString path = u"\\dropzones\\" + CString::FromUtf8(c.file);
        EXPECT_EQ(style.Load(CAssetToken(path)), c.status) << c.file;
        EXPECT_TRUE(style.GetDefinition().GetPath() == path) << c.file;
        // The file name stands in for the name only when no definition section was read.
        if (c.status == ASSET_INCOMPAT_TYPE) {
            EXPECT_TRUE(style.GetName() == CString::FromUtf8(c.file)) << c.file;
        }
        EXPECT_EQ(style.GetIcon(), nullptr) << c.file;
    }
    // A text style has no definition of its own; the base answers 103 to
    // every operation it does not implement.
    Write("buttons/text.dbu", "[BTNDEF]\n[TEXT]\nvalue=x\n");
    // The file does have a [TEXT] section, but that section is read as part of a button style and
    // not by loading a text style directly.
    CStyleText text;
    EXPECT_EQ(text.Load(Alias(u"\\buttons\\text.dbu")), UNIMPLEMENTED);
    CStyle base;
    CDvdMenuDropZone zone;
    // Null serves as the item here because the answer is the same fixed code whatever is passed.
    EXPECT_EQ(base.ApplyTo(nullptr), UNIMPLEMENTED);
    EXPECT_EQ(base.ApplyToDropZone(&zone), UNIMPLEMENTED);
    EXPECT_EQ(text.ApplyToDropZone(&zone), UNIMPLEMENTED);
    EXPECT_EQ(CStyleDropZone().ApplyTo(nullptr), UNIMPLEMENTED);
}

// A PSD icon is held as CVisualLayers. Without a layer key the load succeeds and the list has one
// empty name, not zero entries, yet there is no icon image until a definition names a layer.
TEST_F(CStyleTest, LayeredIconWithoutLayerKeepsOneEmptyName)
{
    // The document is 16 by 16 with a single 8 by 8 layer called Icon, the name the second
    // definition asks for.
    const imagingtest::Bytes psd = imagingtest::WritePsd(16, 16, {{"Icon", 0, 0, 8, 8, true, true, &White}}, &White, false);
    Write("buttons/layers.psd", std::string(psd.begin(), psd.end()));
    Write("buttons/layered.dbu", "[BTNDEF]\nname=L\n[ICON]\nasset=layers.psd\n");
    CStyleButton style;
    ASSERT_EQ(style.Load(Alias(u"\\buttons\\layered.dbu")), 0);
    const auto* layers = dynamic_cast<const CVisualLayers*>(style.GetIcon());
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->m_layerNames.size(), 1u);
    EXPECT_TRUE(layers->m_layerNames[0].IsEmpty());
    EXPECT_EQ(style.GetIconImage(64, 48), nullptr);

    Write("buttons/layered2.dbu", "[BTNDEF]\nname=L\n[ICON]\nasset=layers.psd\nlayer=Icon\n");
    ASSERT_EQ(style.Load(Alias(u"\\buttons\\layered2.dbu")), 0);
    EXPECT_NE(style.GetIconImage(64, 48), nullptr);
}

// A value without a leading backslash is resolved against the folder of the definition, and its
// slashes are turned: img/icon.png in \buttons\rel.dbu becomes \buttons\img\icon.png. A value with
// a leading backslash is already an alias path and is taken as it stands.
TEST_F(CStyleTest, FileValuesAreRelativeToTheDefinitionOrAliasPaths)
{
    Png("buttons/img/icon.png");
    Write("buttons/rel.dbu", "[BTNDEF]\nname=R\n[ICON]\nasset=img/icon.png\n");
    CStyleButton style;
    ASSERT_EQ(style.Load(Alias(u"\\buttons\\rel.dbu")), 0);
    EXPECT_TRUE(IconPath(style) == u"\\buttons\\img\\icon.png") << IconPath(style).ToUtf8();

    const imagingtest::Bytes psd = imagingtest::WritePsd(16, 16, {{"Icon", 0, 0, 8, 8, true, true, &White}}, &White, false);
    Write("shapes/star.psd", std::string(psd.begin(), psd.end()));
    // The picture lies outside the buttons folder, so the load would fail if that folder were put
    // in front of the value.
    Write("buttons/abs.dbu", "[BTNDEF]\nname=A\n[ICON]\nasset=\\shapes\\star.psd\nlayer=Icon\n");
    ASSERT_EQ(style.Load(Alias(u"\\buttons\\abs.dbu")), 0);
    EXPECT_TRUE(IconPath(style) == u"\\shapes\\star.psd") << IconPath(style).ToUtf8();
}

// The alias path names zipped.dbu as if it lay loose in \buttons and says nothing of pack.zip, so
// the lookup has to reach into the archive. The relative icon is then found in the same zip.
TEST_F(CStyleTest, ButtonStyleInsideAZipLoads)
{
    // The icon goes into the zip under another name, so the loose icon.png from the set-up cannot
    // be mistaken for it.
    const std::string icon = assettest::ReadText(program + "/buttons/icon.png");
    ASSERT_TRUE(assettest::WriteZip(program + "/buttons/pack.zip",
                                    {{"zipped.dbu", "[BTNDEF]\nname=Zipped\n[ICON]\nasset=zicon.png\n[SIZE]\n"
                                                    "width=30\nheight=20\n"},
                                     {"zicon.png", icon}}));
    CStyleButton style;
    ASSERT_EQ(style.Load(Alias(u"\\buttons\\zipped.dbu")), 0);
    EXPECT_TRUE(style.GetName() == u"Zipped");
    EXPECT_EQ(style.GetWidth(), 30);
    EXPECT_NE(style.GetIconImage(64, 48), nullptr);
}

// The archive carries the style's own values, whereas the icon depends on the definition file
// being present when the style is read back. Here icon.png still exists and only the definition is
// gone, which is enough to leave the icon null.
TEST_F(CStyleTest, ArchivedStyleWhoseFileWasDeletedKeepsItsFields)
{
    Write("buttons/gone.dbu", "[BTNDEF]\nname=Gone\n[ICON]\nasset=icon.png\n[SIZE]\nwidth=40\nheight=30\n"
                              "[TEXT]\nvalue=Caption\nposition=left\noffsetx=3\noffsety=-4\nincludehl=true\n");
    CStyleButton style;
    ASSERT_EQ(style.Load(Alias(u"\\buttons\\gone.dbu")), 0);
    // The style is stored while its definition still exists; the file is removed only afterwards,
    // so that reading back is the only step that misses it.
    const Bytes bytes = StoreBytes([&](CArchive& ar) { style.Serialize(ar); });

    std::filesystem::remove(program + "/buttons/gone.dbu");
    // Without this purge the manager could still answer for the deleted definition from what it
    // has already loaded.
    CAssetManager::Instance().Purge(false, true);
    CStyleButton read;
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    ExpectSameButton(read, style);
    EXPECT_TRUE(read.GetTextStyle().GetText().GetText() == u"Caption");
    EXPECT_EQ(read.GetIcon(), nullptr);
    EXPECT_EQ(read.GetIconImage(64, 48), nullptr);
}

// The definitions set values away from their defaults, so a field skipped or read in the wrong
// order by Serialize shows up as a difference.
TEST_F(CStyleTest, EveryClassRoundTripsThroughAnArchive)
{
    Write("dropzones/z.ddz", "[DZDEF]\nname=Zone\n[ICON]\nasset=\\buttons\\icon.png\n[VISUAL]\n"
                             "asset=\\buttons\\fill.png\nscale=1.5\noffsetx=10\noffsety=-20\n[SIZE]\n"
                             "width=120\nheight=80\n");
    CStyleDropZone zone;
    ASSERT_EQ(zone.Load(Alias(u"\\dropzones\\z.ddz")), 0);
    // A scale of 1.5 and offsets of 10 and -20 are accepted. Had they been refused, the round trip
    // would only compare defaults.
    EXPECT_EQ(zone.GetVisual().GetScale(), 1.5f);
    EXPECT_EQ(zone.GetVisual().GetOffsetY(), -20);
    auto zoneBack = RoundTrip(zone);
    ExpectSameZone(*zoneBack, zone);
    EXPECT_NE(zoneBack->GetIcon(), nullptr); // the definition is still there

    Write("buttons/b.dbu", "[BTNDEF]\nname=B\n[ICON]\nasset=icon.png\n[TEXT]\nvalue=Hi\nfont=Courier\nptsize=22\n"
                           "bold=true\ncolor=00112233\nposition=top\noffsetx=5\noffsety=6\nincludehl=TRUE\n");
    CStyleButton button;
    ASSERT_EQ(button.Load(Alias(u"\\buttons\\b.dbu")), 0);
    ExpectSameButton(*RoundTrip(button), button);

    // The text is set by hand because a text style cannot be loaded from a definition.
    CStyleText text;
    text.GetText().SetText(u"words");
    text.GetText().SetSize(30);
    ExpectSameText(*RoundTrip(text), text);

    CStyle base;
    ExpectSameBase(*RoundTrip(base), base);

    // Copies are deep and equal too.
    CStyleButton copy(button);
    ExpectSameButton(copy, button);
    CStyleButton assigned;
    assigned.Assign(button);
    ExpectSameButton(assigned, button);
    EXPECT_NE(assigned.GetIcon(), nullptr);
    // Two different pointers show that Assign gave the new style an icon of its own, not a share
    // in the button's.
    EXPECT_NE(assigned.GetIcon(), button.GetIcon());
    assigned.Clear();
    EXPECT_TRUE(assigned.GetName().IsEmpty());
    EXPECT_EQ(assigned.GetIcon(), nullptr);
    EXPECT_EQ(assigned.GetWidth(), 0);
}

// ---- Drop-zone and button sections ------------------------------------------------------

TEST_F(CStyleTest, ApplyingTheSizeKeepsTheCentre)
{
    // The two definitions differ in their [SIZE] section, and a style without one reports a width
    // of 0.
    Write("dropzones/size.ddz", "[DZDEF]\nname=S\n[ICON]\nasset=\\buttons\\icon.png\n[SIZE]\nwidth=120\nheight=80\n");
    Write("dropzones/nosize.ddz", "[DZDEF]\nname=N\n[ICON]\nasset=\\buttons\\icon.png\n");
    CStyleDropZone sized;
    ASSERT_EQ(sized.Load(Alias(u"\\dropzones\\size.ddz")), 0);
    CStyleDropZone unsized;
    ASSERT_EQ(unsized.Load(Alias(u"\\dropzones\\nosize.ddz")), 0);
    EXPECT_EQ(unsized.GetWidth(), 0);

    struct Case {
        const CStyleDropZone* style;
        RECT before;
        RECT after;
    };
    // The expected values fit moving each side inwards by half the difference, rounded toward
    // zero. In the first row (200-120)/2 is 40 and (100-80)/2 is 10, giving 140 to 260 and 110 to
    // 190. In the second (101-120)/2 is -9 and (81-80)/2 is 0, so the result is 119 by 81: odd
    // differences leave it one off the style's 120 by 80.
    const Case cases[] = {
        {&sized, {100, 100, 300, 200}, {140, 110, 260, 190}},
        {&sized, {0, 0, 101, 81}, {-9, 0, 110, 81}},
        // Without a size the item keeps its rectangle instead of collapsing
        // onto its centre.
        {&unsized, {100, 100, 300, 200}, {100, 100, 300, 200}},
    };
    for (const Case& c : cases) {
        CDvdMenuDropZone zone;
        zone.SetFrameRect(c.before);
        // The table holds const pointers but the apply methods are not const, hence the cast.
        EXPECT_EQ(const_cast<CStyleDropZone*>(c.style)->ApplyToDropZone(&zone), 0);
        RECT r{};
        zone.GetFrameRect(r);
        EXPECT_TRUE(SameRect(r, c.after)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;

        // A drop-zone style may also be applied to a button, with the same resulting rectangle.
        // The reverse is refused, as ButtonStyleAppliesFrameCaptionAndPlacement shows.
        CDvdMenuButton button;
        button.SetButtonRect(c.before);
        EXPECT_EQ(const_cast<CStyleDropZone*>(c.style)->ApplyToButton(&button), 0);
        EXPECT_TRUE(SameRect(button.GetButtonRect(), c.after));
    }
}

// Values out of range are ignored, not clamped: scale 3.0 leaves 1.0, and the offsets 50 and 150
// leave 0 and 0. The load still succeeds and the visual is kept.
TEST_F(CStyleTest, VisualScaleAndOffsetOnlyWithinTheirRanges)
{
    Write("dropzones/v.ddz", "[DZDEF]\nname=V\n[ICON]\nasset=\\buttons\\icon.png\n[VISUAL]\n"
                             "asset=\\buttons\\fill.png\nscale=3.0\noffsetx=50\noffsety=150\n");
    CStyleDropZone style;
    ASSERT_EQ(style.Load(Alias(u"\\dropzones\\v.ddz")), 0);
    EXPECT_EQ(style.GetVisual().GetScale(), 1.0f);
    EXPECT_EQ(style.GetVisual().GetOffsetX(), 0);
    EXPECT_EQ(style.GetVisual().GetOffsetY(), 0);
    EXPECT_TRUE(style.GetVisual().GetToken() == Alias(u"\\buttons\\fill.png"));

    // The visual and widget reach the item as copies.
    CDvdMenuDropZone zone;
    ASSERT_EQ(style.ApplyToDropZone(&zone), 0);
    EXPECT_TRUE(zone.GetVisual()->GetToken() == Alias(u"\\buttons\\fill.png"));
    // The token alone would not be enough to draw from, so the item's copy must have a source as
    // well.
    EXPECT_NE(zone.GetVisual()->GetSource(), nullptr);
}

// With a usable icon the load goes on to the later sections, and the first one that fails ends it
// with that section's code.
TEST_F(CStyleTest, SectionFailuresAndWhatTheyLeave)
{
    // A visual that cannot be loaded gives 407 and the size is not read.
    Write("dropzones/badvis.ddz", "[DZDEF]\nname=V\n[ICON]\nasset=\\buttons\\icon.png\n[VISUAL]\nasset=none.png\n"
                                  "[SIZE]\nwidth=10\nheight=10\n");
    // The same zone serves for the later loads too, since a failed load does not prevent another
    // attempt.
    CStyleDropZone zone;
    EXPECT_EQ(zone.Load(Alias(u"\\dropzones\\badvis.ddz")), ASSET_CANNOT_LOAD);
    EXPECT_EQ(zone.GetWidth(), 0);
    // A widget's failure is passed on unchanged.
    Write("dropzones/badwidget.ddz", "[DZDEF]\nname=W\n[ICON]\nasset=\\buttons\\icon.png\n[WIDGET]\n"
                                     "asset=\\shapes\\none.dsh\n");
    EXPECT_EQ(zone.Load(Alias(u"\\dropzones\\badwidget.ddz")), ASSET_CANNOT_LOAD);
    // A text section without a value fails the button with 402.
    Write("buttons/novalue.dbu", "[BTNDEF]\nname=T\n[ICON]\nasset=icon.png\n[TEXT]\nfont=Arial\n");
    CStyleButton button;
    EXPECT_EQ(button.Load(Alias(u"\\buttons\\novalue.dbu")), ASSET_INVALID);
    // LoadSection without a definition.
    EXPECT_EQ(zone.LoadSection(nullptr, CString(), CAssetToken()), ASSET_INVALID);
    EXPECT_EQ(button.LoadSection(nullptr, CString(), CAssetToken()), ASSET_INVALID);
}

// Words match without regard to case. An unknown or absent position keeps the placement of the
// previous load. An absent includehl also keeps its value, but a present one is true only for the
// word true, so yes clears it just as false does.
TEST_F(CStyleTest, PlacementAndIncludeWords)
{
    struct Case {
        const char* keys;
        int placement; // after a file that set "top"
        int include;   // after a file that set "true"
    };
    // Placement numbers are 1 for top, 2 for left, 3 for right and 4 for center. Since middle is
    // not a known word, its row keeps the 1 from the first file.
    const Case cases[] = {
        {"position=Right\nincludehl=yes\n", 3, 0},
        {"position=middle\nincludehl=TRUE\n", 1, 1},
        {"position=LEFT\n", 2, 1},
        {"position=center\nincludehl=false\n", 4, 0},
        {"", 1, 1},
    };
    Write("buttons/first.dbu", "[BTNDEF]\nname=F\n[ICON]\nasset=icon.png\n[TEXT]\nvalue=x\nposition=top\n"
                               "includehl=true\n");
    int n = 0;
    for (const Case& c : cases) {
        // Each row starts with a new style and loads first.dbu, so that top and true are in place
        // before the row's own file is read.
        CStyleButton style;
        ASSERT_EQ(style.Load(Alias(u"\\buttons\\first.dbu")), 0);
        EXPECT_EQ(style.GetTextPlacement(), 1);
        // A new file name for each row avoids depending on a changed file being read again under a
        // path already loaded.
        const std::string file = "buttons/case" + std::to_string(++n) + ".dbu";
        Write(file, std::string("[BTNDEF]\nname=C\n[ICON]\nasset=icon.png\n[TEXT]\nvalue=y\n") + c.keys);
        ASSERT_EQ(style.Load(CAssetToken(u"\\" + CString::FromUtf8(file))), 0) << c.keys;
        EXPECT_EQ(style.GetTextPlacement(), c.placement) << c.keys;
        EXPECT_EQ(style.GetIncludeHilite(), c.include) << c.keys;
        // Offsets are set whenever the section exists.
        EXPECT_EQ(style.GetTextOffset().x, 0);
    }
}

// Loading tries [BTNDEF] first and turns to [DZDEF] when that fails. The second attempt also sets
// the name, which is why the failed load ends with the zone's name.
TEST_F(CStyleTest, BrokenButtonIconFallsBackToTheDropZoneSection)
{
    Write("buttons/fallback.dbu", "[BTNDEF]\nname=Button Name\n[ICON]\nasset=nothing.png\n[DZDEF]\nname=Zone Name\n");
    CStyleButton style;
    // The icon is the same "ICON" section for both, so a broken icon fails
    // the drop-zone reading too; with a usable one through DZDEF it loads.
    EXPECT_EQ(style.Load(Alias(u"\\buttons\\fallback.dbu")), ASSET_INVALID);
    EXPECT_TRUE(style.GetName() == u"Zone Name");
    // A button style accepts a file that has only a drop-zone definition.
    Write("buttons/nobtndef.dbu", "[DZDEF]\nname=Zone Name\n[ICON]\nasset=icon.png\n");
    ASSERT_EQ(style.Load(Alias(u"\\buttons\\nobtndef.dbu")), 0);
    EXPECT_TRUE(style.GetName() == u"Zone Name");
    Write("buttons/neither.dbu", "[BTNDEF]\nname=B\n[ICON]\nasset=nothing.png\n");
    // The code comes from the last attempt: with no [DZDEF] to fall back on, the broken icon is
    // reported as ASSET_INCOMPAT_TYPE instead of ASSET_INVALID.
    EXPECT_EQ(style.Load(Alias(u"\\buttons\\neither.dbu")), ASSET_INCOMPAT_TYPE);
}

TEST_F(CStyleTest, ButtonStyleAppliesFrameCaptionAndPlacement)
{
    Write("buttons/full.dbu", "[BTNDEF]\nname=Full\n[ICON]\nasset=icon.png\n[VISUAL]\nasset=fill.png\n[SIZE]\n"
                              "width=60\nheight=40\n[TEXT]\nvalue=Go\nfont=Courier\nptsize=18\nunderline=true\n"
                              "justify=left\ncolor=FF102030\nposition=right\noffsetx=7\noffsety=-3\n"
                              "includehl=true\n");
    CStyleButton style;
    ASSERT_EQ(style.Load(Alias(u"\\buttons\\full.dbu")), 0);
    CDvdMenuButton button;
    // The frame is 100 by 100 and the style 60 by 40, so the sides move in by 20 and 30, giving
    // 120 to 180 across and 130 to 170 down.
    button.SetButtonRect({100, 100, 200, 200});
    ASSERT_EQ(style.ApplyToButton(&button), 0);
    EXPECT_TRUE(SameRect(button.GetButtonRect(), RECT{120, 130, 180, 170}));
    EXPECT_TRUE(button.GetText().GetText() == u"Go");
    EXPECT_TRUE(button.GetText().GetFaceName() == u"Courier");
    EXPECT_EQ(button.GetText().GetSize(), 18u);
    // The file writes alpha, red, green, blue, while the text holds a Windows colour with red in
    // the lowest byte: FF102030 becomes 0x302010 and the alpha is dropped.
    EXPECT_EQ(button.GetText().GetColor(), 0x302010u);
    // The mask limits the check to underline and horizontal alignment, so other style bits do not
    // affect it.
    EXPECT_EQ(button.GetText().GetStyle() & (CDvdText::STYLE_UNDERLINE | CDvdText::STYLE_HMASK),
              CDvdText::STYLE_UNDERLINE | CDvdText::STYLE_LEFT);
    EXPECT_EQ(button.GetTextPlacement(), CDvdMenuButton::TEXT_RIGHT);
    EXPECT_EQ(button.GetTextOffset().x, 7);
    EXPECT_EQ(button.GetTextOffset().y, -3);
    EXPECT_EQ(button.IsTextVisible(), TRUE);
    EXPECT_TRUE(button.GetVisual()->GetToken() == Alias(u"\\buttons\\fill.png"));

    // Not for drop zones: 406 and the zone stays as it was.
    CDvdMenuDropZone zone;
    zone.SetFrameRect({1, 2, 3, 4});
    // The style has both a size and a visual to give, so the unchanged frame and empty visual show
    // that nothing was applied before the refusal.
    EXPECT_EQ(style.ApplyToDropZone(&zone), ASSET_INCOMPAT_TYPE);
    RECT r{};
    zone.GetFrameRect(r);
    EXPECT_TRUE(SameRect(r, RECT{1, 2, 3, 4}));
    EXPECT_TRUE(zone.GetVisual()->IsEmpty());

    // The text style alone gives a free text its text.
    CDvdMenuText item;
    // GetTextStyle returns a const reference, but ApplyToText is not const. The style object
    // itself is not const, which makes the cast legal.
    ASSERT_EQ(const_cast<CStyleText&>(style.GetTextStyle()).ApplyToText(&item), 0);
    EXPECT_TRUE(item.GetText().GetText() == u"Go");
}
