/*
 * Checks the drawing objects that CGlobal hands out: asking twice for the same font or background
 * brush gives the same object, so callers share it. Fonts are told apart by face, size, weight and
 * underline, and their details are read back through GDI.
 */
#include "core/state/CGlobal.h"

#include "platform/gdi/CGdiObject.h"
#include "platform/gdi/GdiObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string FaceOf(const CFont* font)
{
    LOGFONT log;
    font->GetLogFont(&log);
    return std::u16string(log.lfFaceName);
}

} // namespace

TEST(CGlobalFontsTest, FontsAreSharedPerFaceSizeWeightAndUnderline)
{
    CGlobal& global = CGlobal::Instance();
    CFont* plain = global.GetFont(1, 9, false, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(global.GetFont(1, 9, false, false), plain);
    EXPECT_NE(global.GetFont(1, 9, true, false), plain);
    EXPECT_NE(global.GetFont(1, 9, false, true), plain);
    EXPECT_NE(global.GetFont(1, 10, false, false), plain);

    struct Row {
        int face;
        const char16_t* name;
    };
    // Faces 1 and 3 both give Arial, so a face number is not tied to a unique name.
    for (const Row& row : {Row{0, u"Courier"}, Row{1, u"Arial"}, Row{3, u"Arial"}, Row{4, u"Tahoma"}})
        EXPECT_EQ(FaceOf(global.GetFont(row.face, 8, false, false)), std::u16string(row.name)) << row.face;

    LOGFONT bold;
    global.GetFont(2, 12, true, true)->GetLogFont(&bold);
    EXPECT_EQ(bold.lfWeight, 700);
    EXPECT_EQ(bold.lfUnderline, 1);
    // 12 points at 72 to the inch on 96 dpi is 12 * 96 / 72 = 16 pixels. The minus sign asks for
    // character height rather than cell height.
    EXPECT_EQ(bold.lfHeight, -16) << "12 points on a 96-dpi screen";
}

TEST(CGlobalFontsTest, BackgroundBrushIsOneSolidBrushOfThePaneColour)
{
    CGlobal& global = CGlobal::Instance();
    const HBRUSH brush = global.GetBkBrush();
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(global.GetBkBrush(), brush);
    LOGBRUSH log;
    ASSERT_NE(GetObject(brush, sizeof log, &log), 0);
    EXPECT_EQ(log.lbColor, global.GetColor(0));
}
