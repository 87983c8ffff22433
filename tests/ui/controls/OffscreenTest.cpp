// The off-screen buffer: drawing shows on the target only when the buffer
// goes, whole; a buffer the caller keeps is used again while its size holds
// (still holding the last picture) and made again at another size.

#include "ui/controls/COffscreenDC.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(OffscreenDC, ShowsItsPictureAtTheEndAndKeepsTheCallersBufferWhileTheSizeHolds)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC target;
    ASSERT_TRUE(target.CreateOnImage(&image));
    const auto at = [&image](int x, int y) {
        const QRgb c = image.pixel(x, y);
        return RGB(qRed(c), qGreen(c), qBlue(c));
    };
    CBitmap kept;
    HGDIOBJ made = nullptr;
    {
        COffscreenDC dc(&target, nullptr, &kept);
        ASSERT_TRUE(dc.IsBuffering());
        dc.FillSolidRect(0, 0, 40, 30, RGB(10, 20, 30));
        dc.FillSolidRect(30, 20, 5, 5, RGB(200, 0, 0));
        EXPECT_EQ(at(5, 5), RGB(255, 255, 255));
        made = kept.GetSafeHandle();
        ASSERT_NE(made, nullptr);
    }
    EXPECT_EQ(at(5, 5), RGB(10, 20, 30));
    EXPECT_EQ(at(32, 22), RGB(200, 0, 0));
    {
        COffscreenDC dc(&target, nullptr, &kept);
        EXPECT_EQ(kept.GetSafeHandle(), made);
        EXPECT_EQ(dc.GetPixel(32, 22), RGB(200, 0, 0));
    }
    // A smaller area: a buffer of its size, in the target's coordinates.
    const RECT area{20, 10, 35, 25};
    {
        COffscreenDC dc(&target, &area, &kept);
        EXPECT_EQ(kept.GetWidth(), 15);
        EXPECT_EQ(kept.GetHeight(), 15);
        dc.FillSolidRect(&dc.GetBufferRect(), RGB(0, 0, 255));
    }
    EXPECT_EQ(at(20, 10), RGB(0, 0, 255));
    EXPECT_EQ(at(34, 24), RGB(0, 0, 255));
    EXPECT_EQ(at(19, 10), RGB(10, 20, 30));
    EXPECT_EQ(at(35, 24), RGB(10, 20, 30));
}

} // namespace
