// Widgets: loading from a definition, a layered picture and a still, the
// failure codes with what each keeps, the mask colour, the blank-mask test
// and the icon bitmap.

#include "CDvdMenuTestSupport.h"
#include "tests/platform/imaging/PsdWriter.h"

#include "core/text/DvdErr.h"
#include "model/menus/CWidget.h"
#include "platform/imaging/PLBmp.h"

#include <cstdlib>

namespace {

PLPixel32 White(int, int)
{
    return PLPixel32(255, 255, 255, 255);
}

std::string LayeredFile(const std::vector<std::string>& names)
{
    std::vector<imagingtest::PsdLayer> layers;
    for (const std::string& name : names)
        layers.push_back({name, 0, 0, 8, 8, true, true, &White});
    const imagingtest::Bytes bytes = imagingtest::WritePsd(16, 16, layers, &White, false);
    return std::string(bytes.begin(), bytes.end());
}

/// Counts the notifications a part sends.
struct Counter : CPartOwner {
    void OnPartChanged(UINT) override { ++count; }
    int count = 0;
};

class CWidgetTest : public menutest::MenuAssetTest {};

} // namespace

TEST_F(CWidgetTest, DefinitionWithRolesAndMaskColour)
{
    Picture("-size 12x12 xc:white", "shape.png");
    Picture("-size 12x12 xc:black", "mask.png");
    assettest::WriteText(Media("star.dsh"), "[SHAPEDEF]\nname=Star\n"
                                            "[SHAPE]\nasset=shape.png\n"
                                            "[MASK]\nasset=mask.png\n"
                                            "[SHAPEMASK]\ncolor=FF102030\n");
    CWidget widget;
    Counter owner;
    widget.BindPart(&owner, CPart::kPartWidget);
    owner.count = 0;
    ASSERT_EQ(widget.Load(Token("star.dsh")), 0);
    EXPECT_EQ(owner.count, 1);
    EXPECT_TRUE(widget.GetName() == u"Star");
    EXPECT_NE(widget.GetShape(), nullptr);
    EXPECT_EQ(widget.GetIcon(), nullptr); // no "asset" key: no icon, no error
    EXPECT_EQ(widget.GetMaskColor(), 0x302010u);
    EXPECT_TRUE(widget.IsMaskBlank()); // an all-black mask

    // Reading the record loads again from the token.
    const Bytes bytes = StoreBytes([&](CArchive& ar) { widget.Serialize(ar); });
    CWidget read;
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_TRUE(read.GetName() == u"Star");
    EXPECT_NE(read.GetMask(), nullptr);
}

TEST_F(CWidgetTest, FailuresAndWhatTheyKeep)
{
    Counter owner;
    CWidget widget;
    widget.BindPart(&owner, CPart::kPartWidget);
    owner.count = 0;
    EXPECT_EQ(widget.Load(CAssetToken()), EMPTY_PATH);
    EXPECT_EQ(owner.count, 1);

    assettest::WriteText(Media("plain.dsh"), "[OTHER]\nname=x\n");
    const CAssetToken plain = Token("plain.dsh");
    EXPECT_EQ(widget.Load(plain), ASSET_INCOMPAT_TYPE);
    EXPECT_TRUE(widget.GetToken() == plain);
    EXPECT_TRUE(widget.GetName() == u"plain.dsh");

    Picture("-size 4x4 xc:white", "shape.png");
    assettest::WriteText(Media("broken.dsh"), "[SHAPEDEF]\nname=Broken\n[SHAPE]\nasset=shape.png\n"
                                              "[MASK]\nasset=missing.png\n");
    EXPECT_EQ(widget.Load(Token("broken.dsh")), ASSET_INVALID);
    EXPECT_TRUE(widget.IsEmpty());
    EXPECT_TRUE(widget.GetName().IsEmpty());
    EXPECT_EQ(widget.GetShape(), nullptr);

    assettest::WriteText(Media("foreign.psd"), LayeredFile({"Icon", "Background"}));
    EXPECT_EQ(widget.Load(Token("foreign.psd")), ASSET_INCOMPAT_TYPE);
    EXPECT_EQ(widget.GetIcon(), nullptr);
}

TEST_F(CWidgetTest, LayeredAndStillPictures)
{
    assettest::WriteText(Media("button.psd"), LayeredFile({"Icon", "Highlight", "Mask", "Shape"}));
    CWidget layered;
    ASSERT_EQ(layered.Load(Token("button.psd")), 0);
    for (CVisualSource* role : {layered.GetIcon(), layered.GetHighlight(), layered.GetMask(), layered.GetShape()})
        EXPECT_NE(dynamic_cast<CVisualLayers*>(role), nullptr);
    EXPECT_EQ(layered.GetShapeMask(), nullptr);
    EXPECT_FALSE(layered.IsMaskBlank()); // a white mask
    const std::unique_ptr<PLBmp> icon = layered.GetIconBitmap(32, 24);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetWidth(), 32);

    CWidget still;
    ASSERT_EQ(still.Load(Picture("-size 6x6 xc:red", "round.png")), 0);
    EXPECT_TRUE(still.GetName() == u"round.png");
    EXPECT_NE(dynamic_cast<CVisualStill*>(still.GetShape()), nullptr);
    ASSERT_NE(still.GetHighlight(), nullptr);
    EXPECT_EQ(still.GetIcon(), nullptr);
    EXPECT_EQ(still.GetMask(), nullptr);
    EXPECT_EQ(still.GetIconBitmap(16, 16), nullptr);
    // The highlight is the picture's silhouette: black, with its alpha.
    auto* silhouette = dynamic_cast<CImageSource*>(still.GetHighlight()->GetInterface());
    ASSERT_NE(silhouette, nullptr);
    PLBmp picture;
    ASSERT_EQ(silhouette->GetImage(picture), 0);
    EXPECT_EQ(picture.GetPixel32(2, 2), PLPixel32(0, 0, 0, 255));

    // A copy has the same pictures and no owner.
    CWidget copy(still);
    EXPECT_TRUE(copy.GetName() == u"round.png");
    EXPECT_NE(copy.GetShape(), nullptr);
    EXPECT_EQ(copy.GetPartOwner(), nullptr);
}

TEST(CWidgetMaskTest, BlankThresholdAndEmptyPictures)
{
    // 100 pixels; `dark` of them at (8, 8, 8), the rest at (9, 200, 200).
    const auto mask = [](int dark) {
        PLBmp bmp;
        bmp.Create(10, 10);
        for (int i = 0; i < 100; ++i) {
            const PLPixel32 p = i < dark ? PLPixel32(8, 8, 8, 255) : PLPixel32(9, 200, 200, 255);
            bmp.GetLineArray32()[i / 10][i % 10] = p;
        }
        return bmp;
    };
    EXPECT_TRUE(CWidget::IsPictureBlank(mask(99)));
    EXPECT_FALSE(CWidget::IsPictureBlank(mask(98)));
    EXPECT_FALSE(CWidget::IsPictureBlank(PLBmp())); // 0 x 0: not blank, no division

    struct Row {
        const char16_t* text;
        bool ok;
        COLORREF color;
    };
    const Row rows[] = {{u"FF102030", true, 0x302010}, {u"00ffffff", true, 0xFFFFFF},
                        {u"FF1020", false, 0}, {u"", false, 0}, {u"zz102030", false, 0}};
    for (const Row& row : rows) {
        COLORREF color = 0;
        EXPECT_EQ(CWidget::ParseMaskColor(row.text, color), row.ok);
        EXPECT_EQ(color, row.color);
    }
}

TEST_F(CWidgetTest, VideoRolesReadTheirFrameKeys)
{
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=352x288:rate=25:duration=1 "
                                "-c:v mpeg2video -f mpeg " +
                                Media("loop.mpg");
    ASSERT_EQ(std::system(command.c_str()), 0);
    assettest::WriteText(Media("moving.dsh"), "[SHAPEDEF]\nname=Moving\n"
                                              "[SHAPE]\nasset=loop.mpg\nstart=5\nend=x\nduration=2.5\n"
                                              "[SHAPEMASK]\nasset=loop.mpg\n");
    CWidget widget;
    ASSERT_EQ(widget.Load(Token("moving.dsh")), 0);
    auto* shape = dynamic_cast<CVisualMotion*>(widget.GetShape());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->m_nStartFrame, 5);
    EXPECT_EQ(shape->m_nEndFrame, 0);
    EXPECT_EQ(shape->m_dDuration, 2.5);
    EXPECT_EQ(shape->m_nPosterFrame, 0);
    auto* mask = dynamic_cast<CVisualMotion*>(widget.GetShapeMask());
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->m_dDuration, -1.0);
}
