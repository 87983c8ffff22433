// The image view: a fitted picture on its background, the caption without
// one, composing over the backdrop, the backdrop rebuilt at a new size, drops
// and an empty view.

#include "ControlsTestSupport.h"
#include "assets/core/CAssetManager.h"
#include "core/state/CGlobal.h"
#include "ui/controls/CCtrlDIB.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Checks the image view by reading back its painted pixels and its stored picture. SetImage fits a
// source onto a background colour and stores a bitmap directly. RenderImage instead composes over
// a backdrop into m_image, which ConvertImageToBitmap turns into the bitmap and then clears, so
// those two calls go in that order. Drops reach the recording parent as kDropMessage, with the
// path in wParam.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr UINT kDropMessage = WM_USER + 40;

// Builds a 32-bit bitmap with an alpha channel in which each pixel has the same value, so whatever
// differs in the view comes from fitting or blending.
PLBmp Filled(int width, int height, PLPixel32 pixel)
{
    PLBmp bmp;
    bmp.Create(width, height, 32, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bmp.SetPixel32(x, y, pixel);
    return bmp;
}

// The tolerance applies to each channel separately and is inclusive: with 3, an expected 224
// accepts 221 to 227. It absorbs rounding in the blend.
bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= tolerance
        && std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= tolerance
        && std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= tolerance;
}

struct DIBFixture : ::testing::Test {
    TestParent parent;
    // Declared after the parent, so it is destroyed while the parent still exists.
    CCtrlDIB view;
    void SetUp() override
    {
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(view.Create(u"No picture", &parent, RECT{0, 0, 100, 100}, WS_CHILD | WS_VISIBLE, 70, kDropMessage));
        QApplication::processEvents();
    }
    // Counts over the parent's whole log, which is not cleared between drops, so the expected
    // numbers in a test are running totals.
    int Drops() const { return parent.Count(kDropMessage); }
};

TEST_F(DIBFixture, PictureIsFittedOnItsBackground)
{
    PLBmp red = Filled(64, 32, PLPixel32(255, 0, 0, 255));
    view.SetImage(&red, kGreen);
    const QImage image = Grab(&view);
    // A 64 by 32 source in a 100 by 100 view scales by 100/64 to 100 by 50 and is centred, leaving
    // 25 rows above and below. Red therefore covers rows 25 to 74, and 24 and 75 are the nearest
    // background rows.
    for (int y : {0, 24, 75, 99})
        EXPECT_EQ(PixelAt(image, 50, y), kGreen) << y;
    for (int y : {25, 50, 74})
        EXPECT_EQ(PixelAt(image, 50, y), kRed) << y;
    // The stored bitmap has the view's width, not the source's 64.
    EXPECT_EQ(view.m_bitmapWidth, 100);
}

TEST_F(DIBFixture, NoPictureShowsTheCaptionOnColourZero)
{
    PLBmp red = Filled(8, 8, PLPixel32(255, 0, 0, 255));
    // A picture is set first, so that the null call has something to drop.
    view.SetImage(&red, kGreen);
    view.SetImage(nullptr, kGreen);
    EXPECT_EQ(view.m_bitmap, nullptr);
    const QImage image = Grab(&view);
    const COLORREF panel = CGlobal::Instance().GetColor(0);
    EXPECT_EQ(PixelAt(image, 2, 2), panel);
    // Glyph shapes depend on the font, so one pixel in the middle band that differs from the panel
    // colour is enough.
    bool text = false;
    for (int y = 40; y < 60 && !text; ++y)
        for (int x = 10; x < 90 && !text; ++x)
            text = PixelAt(image, x, y) != panel;
    EXPECT_TRUE(text);
}

TEST_F(DIBFixture, HalfTransparentRenderBlendsOverTheBackdrop)
{
    // Alpha 128 keeps 127/255 of the backdrop: red becomes 128 + 192 * 127/255, about 224, and
    // green and blue become about 96.
    PLBmp half = Filled(100, 100, PLPixel32(255, 0, 0, 128));
    view.RenderImage(&half);
    ASSERT_NE(view.m_image, nullptr);
    view.ConvertImageToBitmap();
    EXPECT_EQ(view.m_image, nullptr);
    view.Invalidate(TRUE);
    const QImage image = Grab(&view);
    // Red at 128/255 over the light grey backdrop (192, 192, 192).
    EXPECT_TRUE(Near(PixelAt(image, 50, 50), RGB(224, 96, 96), 3)) << std::hex << PixelAt(image, 50, 50);
}

TEST_F(DIBFixture, BackdropIsRebuiltAtTheNewSize)
{
    PLBmp opaque = Filled(10, 10, PLPixel32(0, 0, 255, 255));
    // This first render sets up the backdrop at 100 by 100, so a stale one would show in the size
    // checks after the move.
    view.RenderImage(&opaque);
    view.ConvertImageToBitmap();
    view.MoveWindow(0, 0, 50, 40, TRUE);
    view.RenderImage(&opaque);
    ASSERT_NE(view.m_image, nullptr);
    // The composed image follows the view's new size, neither the old 100 by 100 nor the source's
    // 10 by 10.
    EXPECT_EQ(view.m_image->GetWidth(), 50);
    EXPECT_EQ(view.m_image->GetHeight(), 40);
}

TEST_F(DIBFixture, DropsSendThePathAndShareOneString)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.png"));
    const QString second = dir.filePath(QStringLiteral("second.png"));
    for (const QString& name : {first, second}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    CAssetToken a;
    CAssetToken b;
    ASSERT_EQ(CAssetManager::Instance().MakeToken(CString(first.toStdU16String()), a), 0);
    ASSERT_EQ(CAssetManager::Instance().MakeToken(CString(second.toStdU16String()), b), 0);
    EXPECT_TRUE(view.IsDropEnabled());
    EXPECT_EQ(view.GetDropKinds(), 0x200u);

    EXPECT_TRUE(view.DropAssetToken(a));
    ASSERT_EQ(Drops(), 1);
    // The message carries a pointer to the text, not a copy, so it is read before the next drop
    // overwrites the string.
    const auto* sent = reinterpret_cast<LPCTSTR>(parent.log.back().wParam);
    EXPECT_EQ(CString(sent), CString(first.toStdU16String()));
    EXPECT_EQ(parent.log.back().lParam, 0);
    EXPECT_TRUE(view.DropAssetToken(b));
    ASSERT_EQ(Drops(), 2);
    sent = reinterpret_cast<LPCTSTR>(parent.log.back().wParam);
    EXPECT_EQ(CString(sent), CString(second.toStdU16String()));
    EXPECT_EQ(CCtrlDIB::DroppedPath(), CString(second.toStdU16String()));  // one string, overwritten
    // Compares addresses, not text: the parent was handed the shared string's own buffer. A
    // receiver that needs the path after a later drop must copy it.
    EXPECT_EQ(sent, CCtrlDIB::DroppedPath().GetString());

    // A token for a missing file is refused and sends nothing, so the count stays at 2.
    EXPECT_FALSE(view.DropAssetToken(CAssetToken(u"\\nowhere\\9\\missing.png")));
    EXPECT_EQ(Drops(), 2);
    view.OnDropItem(&a);  // the drop window's call
    EXPECT_EQ(Drops(), 3);

    // Created with 0 as its drop message, which leaves dropping disabled.
    CCtrlDIB refusing;
    ASSERT_TRUE(refusing.Create(u"", &parent, RECT{0, 0, 10, 10}, WS_CHILD, 71, 0));
    EXPECT_FALSE(refusing.IsDropEnabled());
}

TEST_F(DIBFixture, EmptyViewSurvivesEveryPath)
{
    // With no area there is nothing to fit or compose into: both picture calls must leave their
    // results null, and converting without an image must do nothing.
    view.MoveWindow(0, 0, 0, 0, TRUE);
    PLBmp red = Filled(4, 4, PLPixel32(255, 0, 0, 255));
    view.SetImage(&red, kGreen);
    EXPECT_EQ(view.m_bitmap, nullptr);
    view.RenderImage(&red);
    EXPECT_EQ(view.m_image, nullptr);
    view.ConvertImageToBitmap();
    EXPECT_EQ(view.m_bitmap, nullptr);
    PLBmp empty;
    // The view gets a real size again, so the null bitmap below is due to the empty source and not
    // to the empty view.
    view.MoveWindow(0, 0, 20, 20, TRUE);
    view.SetImage(&empty, kGreen);  // the fit filter refuses an empty source
    EXPECT_EQ(view.m_bitmap, nullptr);
}

}  // namespace
