// Styled texts: style settings, measuring, fitting, outlined drawing, the
// archive record and owner notification.

#include "ModelTestSupport.h"

#include "core/md5/MD5.h"
#include "model/menus/CDvdText.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CGdiObject.h"
#include "platform/gdi/GdiObject.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace {

// Counts notifications and keeps the id of the last one. Binding a text to an owner already counts
// as one call, so the totals expected in these tests start from 1, not 0.
class CountingOwner : public CPartOwner {
public:
    void OnPartChanged(UINT partId) override
    {
        ++calls;
        lastId = partId;
    }
    int calls = 0;
    UINT lastId = 0;
};

int Width(const RECT& r)
{
    return r.right - r.left;
}

int Height(const RECT& r)
{
    return r.bottom - r.top;
}

TEST(DvdTextTest, StyleSettings)
{
    // The test overwrites an application-wide setting, so the guard is set up before the first
    // change.
    SettingGuard guard(CGlobal::SETTING_MENUTXTSTYLE);
    // A setting holds six fields, each ended by a comma: face, size, style, colour, outline width
    // and outline colour. Numbers follow the C prefixes, so 0x10 is 16 and 010 is 8.
    struct Row {
        const char* name;
        const char16_t* setting;
        bool loads;
        const char16_t* face;
        UINT size, style;
        COLORREF color;
        int outline;
        COLORREF outlineColor;
    } rows[] = {
        {"hex size, red, outline", u"Verdana,0x10,32,255,2,0,", true, u"Verdana", 16, 32, 255, 2, 0},
        {"default form", u"Arial,12,544,0,0,0xFFFFFF,", true, u"Arial", 12, 544, 0, 0, 0xFFFFFF},
        {"octal", u"Tahoma,010,0x222,0,0,0,", true, u"Tahoma", 8, 0x222, 0, 0, 0},
        {"five fields", u"Verdana,20,32,255,2,", false, nullptr, 0, 0, 0, 0, 0},
        {"no commas", u"Verdana", false, nullptr, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CGlobal::Instance().SetSetting(CGlobal::SETTING_MENUTXTSTYLE, row.setting);
        CDvdText text;
        CountingOwner owner;
        text.BindPart(&owner, CPart::kPartVisual);
        // Taken before loading, so that a refused setting can be shown to change no field at all,
        // not even the face that could still be read from it.
        const CDvdText before(text);
        EXPECT_EQ(text.LoadStyle(CGlobal::SETTING_MENUTXTSTYLE), row.loads);
        EXPECT_EQ(owner.calls, 1); // the binding only; loading does not notify
        if (!row.loads) {
            EXPECT_TRUE(text.IsEqual(before));
            continue;
        }
        EXPECT_EQ(text.GetFaceName(), row.face);
        EXPECT_EQ(text.GetSize(), row.size);
        EXPECT_EQ(text.GetStyle(), row.style);
        EXPECT_EQ(text.GetColor(), row.color);
        EXPECT_EQ(text.GetOutlineWidth(), row.outline);
        EXPECT_EQ(text.GetOutlineColor(), row.outlineColor);
    }

    CDvdText text;
    text.SetFaceName(u"Verdana");
    text.SetSize(16);
    text.SetStyle(0x222);
    text.SetColor(255);
    text.SetOutlineWidth(-2);
    text.SetOutlineColor(0xFFFFFF);
    text.SaveStyle(CGlobal::SETTING_MENUTXTSTYLE);
    // Saving writes plain decimal whatever form was loaded: 0x222 becomes 546 and 0xFFFFFF becomes
    // 16777215. A negative outline width keeps its sign, and the last field ends in a comma too,
    // as loading requires six of them.
    EXPECT_EQ(CGlobal::Instance().GetSetting(CGlobal::SETTING_MENUTXTSTYLE), u"Verdana,16,546,255,-2,16777215,");
}

TEST(DvdTextTest, NewTextTakesTheTextStyleSetting)
{
    SettingGuard guard(CGlobal::SETTING_TXTSTYLE);
    {
        CDvdText text;
        EXPECT_TRUE(text.GetText().IsEmpty());
        EXPECT_EQ(text.GetFaceName(), u"Arial");
        EXPECT_EQ(text.GetSize(), 12u);
        EXPECT_EQ(text.GetStyle(), 544u);
        EXPECT_EQ(text.GetOutlineColor(), 0xFFFFFFu);
    }
    // A damaged setting leaves the built-in style.
    CGlobal::Instance().SetSetting(CGlobal::SETTING_TXTSTYLE, u"broken");
    // The text must be built after the setting changes, because the style is taken during
    // construction.
    CDvdText text;
    EXPECT_EQ(text.GetFaceName(), u"Arial");
    EXPECT_EQ(text.GetSize(), 12u);
    EXPECT_EQ(text.GetStyle(), CDvdText::STYLE_DEFAULT);
}

TEST(DvdTextTest, Measuring)
{
    CDvdText text;
    // An empty text measures one pixel by one, not zero by zero.
    const RECT empty = text.CalcRect(nullptr, TRUE);
    EXPECT_EQ(empty.left, 0);
    EXPECT_EQ(empty.top, 0);
    EXPECT_EQ(empty.right, 1);
    EXPECT_EQ(empty.bottom, 1);

    text.SetText(u"Play");
    // The nines show that CalcRect overwrites the whole rectangle rather than measuring from the
    // corner passed in.
    RECT out{9, 9, 9, 9};
    const RECT one = text.CalcRect(&out, TRUE);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.right, one.right);
    EXPECT_GT(Width(one), 10);
    EXPECT_GT(Height(one), 10);
    // The third argument stands in for the text's own size during this one measurement; GetSize is
    // not changed by it, which the fitting test relies on.
    const RECT big = text.CalcRect(nullptr, TRUE, 24);
    EXPECT_GT(Height(big), Height(one));

    text.SetText(u"Play\r\nPlay");
    // Two lines need not be exactly twice as high as one, so the check asks for more than one and
    // a half times. The width is that of the widest line, and equal lines leave it unchanged.
    EXPECT_GT(Height(text.CalcRect(nullptr, TRUE)), Height(one) * 3 / 2);
    EXPECT_EQ(Width(text.CalcRect(nullptr, TRUE)), Width(one));

    // An outline counts: a pen of 6 reaches 3 pixels past the letters on
    // every side, and the letters themselves may reach past their advance.
    const RECT plain = text.CalcRect(nullptr, TRUE);
    text.SetOutlineWidth(6);
    const RECT outlined = text.CalcRect(nullptr, TRUE);
    // Three pixels on both sides should add about 6 to the width. The bounds leave room for
    // letters that reach past their advance: more than 3 extra, at most 10.
    EXPECT_GT(Width(outlined), Width(plain) + 3);
    EXPECT_LE(Width(outlined), Width(plain) + 10);
    // Drawn into its rectangle, with room around it, it touches no pixel
    // outside (the room keeps a colour no drawing here uses).
    constexpr int kRoom = 20;
    constexpr std::uint32_t kUnused = 0x00123456;
    const int w = Width(outlined) + 2 * kRoom, h = Height(outlined) + 2 * kRoom;
    // The context draws straight into this vector, with w * 4 bytes to a row, so it must not be
    // resized while dc is in use.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, kUnused);
    CDC dc;
    ASSERT_TRUE(dc.CreateOnBits(reinterpret_cast<BYTE*>(pixels.data()), w, h, w * 4));
    const RECT at{kRoom, kRoom, kRoom + Width(outlined), kRoom + Height(outlined)};
    text.Draw(&dc, &at, TRUE);
    int inside = 0, outside = 0;
    // The right and bottom edges are exclusive: a pixel at x == at.right already counts as
    // outside.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pixels[static_cast<std::size_t>(y) * w + x] != kUnused)
                ++(x >= at.left && x < at.right && y >= at.top && y < at.bottom ? inside : outside);
    // Without this check a Draw that painted nothing would pass the test for stray pixels.
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

TEST(DvdTextTest, EmptyFaceUsesTheStockFont)
{
    CDvdText text;
    text.SetText(u"Stock font");
    text.SetFaceName(u"");
    RECT expected{0, 0, 0, 0};
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(GetStockObject(ANSI_VAR_FONT));
    // DT_CALCRECT makes DrawText widen the rectangle to fit the text instead of drawing. The stock
    // font must be selected first, since the measurement uses the font currently in the context.
    dc.DrawText(text.GetText(), &expected, DT_CALCRECT | DT_NOPREFIX | DT_NOCLIP | DT_CENTER);
    const RECT got = text.CalcRect(nullptr, TRUE, 40); // the size does not matter then
    EXPECT_EQ(Width(got), Width(expected));
    EXPECT_EQ(Height(got), Height(expected));
    LOGFONT log;
    // With no face name there is no font to describe, so the call reports failure and log must not
    // be read.
    EXPECT_FALSE(text.GetLogFont(log, 0, TRUE));
}

TEST(DvdTextTest, FontFromTheStyle)
{
    CDvdText text;
    // lfFaceName has room for 32 characters including the closing zero, so a face of 40 letters
    // has to be cut to 31.
    text.SetFaceName(CString(u'F', 40));
    text.SetStyle(CDvdText::STYLE_BOLD | CDvdText::STYLE_ITALIC | CDvdText::STYLE_UNDERLINE);
    text.SetSize(12);
    LOGFONT log;
    // A size of 0 means the text's own size, here 12. Points become pixels at 96 to the inch: 12 *
    // 96 / 72 = 16, and the explicit 36 below gives 48. The last argument picks the font quality.
    ASSERT_TRUE(text.GetLogFont(log, 0, FALSE));
    EXPECT_EQ(log.lfHeight, 16);
    EXPECT_EQ(log.lfWeight, FW_BOLD);
    EXPECT_EQ(log.lfItalic, 1);
    EXPECT_EQ(log.lfUnderline, 1);
    EXPECT_EQ(log.lfQuality, NONANTIALIASED_QUALITY);
    EXPECT_EQ(CString(log.lfFaceName), CString(u'F', 31));
    ASSERT_TRUE(text.GetLogFont(log, 36, TRUE));
    EXPECT_EQ(log.lfHeight, 48);
    EXPECT_EQ(log.lfQuality, ANTIALIASED_QUALITY);

    // 0x900 is DT_NOPREFIX | DT_NOCLIP and is present in each format. Style 0x10 adds nothing
    // (left), 0x40 adds DT_RIGHT (2) and 0x20 adds DT_CENTER (1). With all three bits set, as in
    // 0x70, centring wins.
    for (const auto& [style, format] : {std::pair{0x10u, 0x900u}, {0x40u, 0x902u}, {0x20u, 0x901u}, {0x70u, 0x901u}}) {
        text.SetStyle(style);
        EXPECT_EQ(text.GetDrawFormat(), format) << style;
    }
}

TEST(DvdTextTest, FitSizeSettlesOnSixAndRefusesFive)
{
    CDvdText text;
    text.SetText(u"Chapter one");
    for (const UINT target : {6u, 5u}) {
        SCOPED_TRACE(target);
        text.SetSize(24);
        CountingOwner owner;
        text.BindPart(&owner, CPart::kPartButtonText);
        // Measures the box the text would need at the target size while its own size stays 24;
        // FitSize must then find its way down to that size from the height alone.
        const RECT box = text.CalcRect(nullptr, FALSE, target);
        // A bound of 0 means no limit in that direction, so only the height counts.
        const bool fits = text.FitSize(0, static_cast<UINT>(Height(box)));
        EXPECT_EQ(fits, target >= CDvdText::kMinFitSize);
        EXPECT_EQ(text.GetSize(), fits ? target : 24u);
        // Binding gives the first call. A successful fit adds exactly one more, however many sizes
        // it tries, and a refused fit adds none.
        EXPECT_EQ(owner.calls, fits ? 2 : 1);
        EXPECT_EQ(owner.lastId, CPart::kPartButtonText);
        // The owner lives only for this pass of the loop while the text lives on, so it must be
        // unbound before the owner is destroyed.
        text.BindPart(nullptr, 0);
    }

    // A width bound alone, and both bounds.
    text.SetSize(10);
    // Measured at 30 while the text is set to 10, so this fit has to enlarge the text, unlike the
    // ones above.
    const RECT wide = text.CalcRect(nullptr, FALSE, 30);
    ASSERT_TRUE(text.FitSize(static_cast<UINT>(Width(wide)), 0));
    EXPECT_NEAR(static_cast<int>(text.GetSize()), 30, 2);
    // The width would still allow about 30, but half the height does not, so the tighter of the
    // two bounds decides.
    ASSERT_TRUE(text.FitSize(static_cast<UINT>(Width(wide)), static_cast<UINT>(Height(wide)) / 2));
    EXPECT_LT(text.GetSize(), 20u);

    const UINT before = text.GetSize();
    // With no bound at all there is nothing to fit to, and an empty text has nothing to measure.
    // Both are refused and leave the size as it was.
    EXPECT_FALSE(text.FitSize(0, 0));
    EXPECT_EQ(text.GetSize(), before);
    text.SetText(u"");
    EXPECT_FALSE(text.FitSize(200, 100));
    EXPECT_EQ(text.GetSize(), before);
}

TEST(DvdTextTest, OutlinedDrawingSurroundsTheLetters)
{
    QImage image(160, 100, QImage::Format_ARGB32);
    image.fill(0xFF000000);
    CDC dc;
    ASSERT_TRUE(dc.CreateOnImage(&image));
    CDvdText text;
    text.SetText(u"H");
    text.SetSize(48);
    text.SetColor(RGB(255, 0, 0));
    text.SetOutlineWidth(4);
    text.SetOutlineColor(RGB(0, 255, 0));
    const RECT box{0, 0, 160, 100};
    text.Draw(&dc, &box, FALSE);

    // Bounding boxes of the letter (red) and outline (green) pixels.
    RECT fill{1000, 1000, -1, -1};
    // Both boxes start inside out, with left greater than right, so a colour that was never found
    // is still recognisable after the scan.
    RECT line{1000, 1000, -1, -1};
    const auto grow = [](RECT& r, int x, int y) {
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x);
        r.bottom = std::max<LONG>(r.bottom, y);
    };
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The thresholds accept nearly pure red or green only; blended pixels where letter,
            // outline and background meet belong to neither box.
            if (qRed(p) > 200 && qGreen(p) < 50)
                grow(fill, x, y);
            else if (qGreen(p) > 200 && qRed(p) < 50)
                grow(line, x, y);
        }
    }
    ASSERT_LE(fill.left, fill.right) << "no letter pixels";
    ASSERT_LE(line.left, line.right) << "no outline pixels";
    // The outline has to stick out on all four sides. A letter drawn over a merely shifted copy
    // would fail on at least one of them.
    EXPECT_LT(line.left, fill.left);
    EXPECT_LT(line.top, fill.top);
    EXPECT_GT(line.right, fill.right);
    EXPECT_GT(line.bottom, fill.bottom);
    // The context keeps its own colours after drawing.
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);

    // Empty text draws nothing, even with an outline.
    QImage blank(40, 40, QImage::Format_ARGB32);
    blank.fill(0xFF000000);
    CDC blankDc;
    ASSERT_TRUE(blankDc.CreateOnImage(&blank));
    text.SetText(u"");
    const RECT small{0, 0, 40, 40};
    text.Draw(&blankDc, &small, TRUE);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(blank.pixel(x, y), 0xFF000000u);
}

TEST(DvdTextTest, RecordCopiesAndNotification)
{
    CDvdText text;
    text.SetText(u"Hi");
    text.SetFaceName(u"Arial");
    text.SetSize(20);
    text.SetStyle(0x110);
    text.SetColor(0x123456);
    text.SetOutlineWidth(-1);
    text.SetOutlineColor(7);
    const Bytes bytes = StoreBytes([&](CArchive& ar) { text.Serialize(ar); });
    // Each string is stored as FF FE FF, a length in characters and then two bytes per character,
    // low byte first. The five numbers follow as four bytes each, so the outline width of -1
    // appears as 0xFFFFFFFF.
    Bytes expected = {0xFF, 0xFE, 0xFF, 2, 'H', 0, 'i', 0, 0xFF, 0xFE, 0xFF, 5, 'A', 0, 'r', 0, 'i', 0, 'a', 0, 'l', 0};
    for (std::uint32_t v : {20u, 0x110u, 0x123456u, 0xFFFFFFFFu, 7u})
        PutDword(expected, v);
    EXPECT_EQ(bytes, expected);

    CDvdText read;
    CountingOwner owner;
    read.BindPart(&owner, CPart::kPartVisual);
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_TRUE(read.IsEqual(text));
    // One call from the binding and one for the whole load, not one per field.
    EXPECT_EQ(owner.calls, 2);

    // A copy takes the content but not the owner, so changing it cannot notify the owner of the
    // original.
    const CDvdText copy(read);
    EXPECT_EQ(copy.GetPartOwner(), nullptr);
    EXPECT_EQ(copy.GetPartId(), 0u);
    EXPECT_TRUE(copy.IsEqual(read));

    CDvdText styled;
    styled.SetText(u"Other");
    styled.BindPart(&owner, CPart::kPartVisual);
    // AssignStyle copies everything but the text itself, which is why the two still differ until
    // Assign is called.
    styled.AssignStyle(text);
    EXPECT_EQ(styled.GetText(), u"Other");
    EXPECT_EQ(styled.GetColor(), 0x123456u);
    EXPECT_TRUE(styled.IsDifferent(text));
    styled.Assign(text);
    EXPECT_TRUE(styled.IsEqual(text));
    // The owner is shared with read and stood at 2; binding styled, AssignStyle and Assign add one
    // call each.
    EXPECT_EQ(owner.calls, 5);
    styled.SetFaceName(u"arial"); // faces compare exactly
    EXPECT_TRUE(styled.IsDifferent(text));

    MD5 md5;
    text.AddToDigest(md5);
    MD5 expectedMd5;
    expectedMd5.AddString(u"Hi");
    expectedMd5.AddString(u"Arial");
    // The digest takes the fields in the order of the record: text, face, size, style, colour,
    // outline width, outline colour. Reordering them would change each stored digest.
    for (std::int32_t v : {20, 0x110, 0x123456, -1, 7})
        expectedMd5.AddInt(v);
    EXPECT_EQ(md5.GetHexDigest(), expectedMd5.GetHexDigest());
}

} // namespace
