// Icons and bitmaps of the language module, image lists with drag images,
// font families, window regions and opacity.

#include "tests/platform/win/WinTestWindow.h"

#include "platform/lang/CLangModule.h"
#include "platform/win/CListCtrl.h"
#include "platform/win/CTreeCtrl.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinHost.h"
#include "platform/win/WinResources.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

int CountFamilies(const LOGFONT*, const TEXTMETRIC*, DWORD, LPARAM data)
{
    ++*reinterpret_cast<int*>(data);
    return 1;
}

TEST(WinResourcesTest, IconsBitmapsAndImageLists)
{
    QTemporaryDir dir;
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(QColor(255, 0, 0));
    picture.setPixel(0, 0, 0);  // transparent corner
    ASSERT_TRUE(picture.save(dir.path() + QStringLiteral("/red.png")));
    QImage strip(8, 4, QImage::Format_RGB32);
    strip.fill(QColor(192, 192, 192));
    for (int y = 0; y < 4; ++y)
        strip.setPixel(5, y, qRgb(0, 0, 255));
    ASSERT_TRUE(strip.save(dir.path() + QStringLiteral("/strip.png")));
    QFile res(dir.path() + QStringLiteral("/res.res"));
    ASSERT_TRUE(res.open(QIODevice::WriteOnly));
    res.write("[icons]\n101 = red.png\n[bitmaps]\n9 = strip.png\n");
    res.close();
    ASSERT_TRUE(CLangModule::Get().LoadFile(res.fileName().toStdString()));

    HICON icon = LoadIcon(nullptr, MAKEINTRESOURCE(101));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(101)), icon) << "shared per id";
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(102)), nullptr);
    QImage target(8, 8, QImage::Format_RGB32);
    target.fill(Qt::white);
    CDC dc;
    ASSERT_TRUE(dc.CreateOnImage(&target));
    ASSERT_TRUE(DrawIconEx(&dc, 2, 2, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(target.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu) << "transparent pixels leave the background";
    EXPECT_EQ(target.pixel(3, 3) & 0xFFFFFF, 0xFF0000u);

    CBitmap bitmap;
    ASSERT_TRUE(bitmap.Attach(LoadBitmap(nullptr, MAKEINTRESOURCE(9))));
    CImageList list;
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR32 | ILC_MASK, 2, 2));
    EXPECT_EQ(list.Add(&bitmap, RGB(192, 192, 192)), 0);
    EXPECT_EQ(list.GetImageCount(), 2);
    EXPECT_EQ(qAlpha(list.Image(1)->pixel(0, 0)), 0) << "the mask colour is transparent";
    EXPECT_EQ(list.Image(1)->pixel(1, 0) & 0xFFFFFF, 0x0000FFu);
    ASSERT_TRUE(list.BeginDrag(1, POINT{2, 2}));
    ASSERT_TRUE(CImageList::DragEnter(nullptr, POINT{100, 100}));
    ASSERT_NE(CImageList::DragWindow(), nullptr);
    EXPECT_EQ(CImageList::DragWindow()->pos(), QPoint(98, 98));
    CImageList::DragMove(POINT{120, 110});
    EXPECT_EQ(CImageList::DragWindow()->pos(), QPoint(118, 108));
    // Entered over a window, the picture follows the points of that window
    // (a tree's client points), not the screen's.
    CWnd tree;
    ASSERT_TRUE(tree.CreateEx(0, nullptr, u"tree", WS_POPUP | WS_VISIBLE, RECT{300, 200, 400, 300}, nullptr, 0));
    POINT origin{0, 0};
    tree.ClientToScreen(&origin);
    ASSERT_TRUE(CImageList::DragEnter(&tree, POINT{10, 10}));
    EXPECT_EQ(CImageList::DragWindow()->pos(), QPoint(origin.x + 8, origin.y + 8));
    CImageList::DragMove(POINT{40, 30});
    EXPECT_EQ(CImageList::DragWindow()->pos(), QPoint(origin.x + 38, origin.y + 28));
    QPointer<QLabel> shown = CImageList::DragWindow();
    CImageList::EndDrag();
    EXPECT_EQ(CImageList::DragWindow(), nullptr);
    EXPECT_TRUE(!shown || shown->isHidden()) << "the picture stays on the screen after the drag";
    tree.DestroyWindow();
    CLangModule::Get().Unload();

    int families = 0;
    EnumFontFamiliesEx(nullptr, nullptr, &CountFamilies, reinterpret_cast<LPARAM>(&families), 0);
    EXPECT_GT(families, 0);
}

TEST(WinResourcesTest, RegionsAndOpacity)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"shape", WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, 0));
    CRgn region;
    region.CreateRectRgn(5, 5, 20, 30);
    ASSERT_TRUE(SetWindowRgn(wnd.m_hWnd, region, TRUE));
    EXPECT_EQ(WinHost::FromWnd(&wnd)->Widget()->mask().boundingRect(), QRect(5, 5, 15, 25));
    EXPECT_TRUE(SetLayeredWindowAttributes(wnd.m_hWnd, 0, 128, LWA_ALPHA));
    EXPECT_NEAR(WinHost::FromWnd(&wnd)->Widget()->windowOpacity(), 128 / 255.0, 0.01);
}

// Paints its client area white with a key-coloured square at `key`.
class KeyedWnd : public CWnd {
public:
    RECT key{10, 10, 20, 20};
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT) {
            CPaintDC dc(this);
            dc.FillSolidRect(0, 0, 60, 60, RGB(255, 255, 255));
            dc.FillSolidRect(&key, RGB(255, 0, 255));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(WinResourcesTest, TheShapeFollowsTheRegionAndTheColourKeyCutsThroughThePicture)
{
    KeyedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"keyed", WS_POPUP | WS_VISIBLE, RECT{0, 0, 60, 60}, nullptr, 0));
    QWidget* widget = WinHost::FromWnd(&wnd)->Widget();
    widget->grab();  // the first paint
    CRgn ellipse;
    ASSERT_TRUE(ellipse.CreateEllipticRgn(0, 0, 60, 60));
    ASSERT_TRUE(SetWindowRgn(wnd.m_hWnd, ellipse, TRUE));
    EXPECT_TRUE(widget->mask().contains(QPoint(30, 30)));
    EXPECT_FALSE(widget->mask().contains(QPoint(2, 2))) << "a corner of the box is outside the ellipse";
    EXPECT_TRUE(ellipse.PtInRegion(30, 30)) << "the region stays the caller's";

    ASSERT_TRUE(SetWindowRgn(wnd.m_hWnd, nullptr, TRUE));
    ASSERT_TRUE(SetLayeredWindowAttributes(wnd.m_hWnd, RGB(255, 0, 255), 0, LWA_COLORKEY));
    EXPECT_NEAR(widget->windowOpacity(), 1.0, 0.01) << "no LWA_ALPHA: fully opaque";
    EXPECT_FALSE(widget->mask().contains(QPoint(15, 15))) << "the key colour is seen through";
    EXPECT_TRUE(widget->mask().contains(QPoint(5, 5)));
    EXPECT_TRUE(widget->mask().contains(QPoint(2, 2)));

    // The cut follows the picture as it is painted again, and stays inside the shape.
    ASSERT_TRUE(SetWindowRgn(wnd.m_hWnd, ellipse, TRUE));
    wnd.key = RECT{30, 30, 40, 40};
    wnd.Invalidate(FALSE);
    widget->grab();
    EXPECT_TRUE(widget->mask().contains(QPoint(15, 15)));
    EXPECT_FALSE(widget->mask().contains(QPoint(35, 35)));
    EXPECT_FALSE(widget->mask().contains(QPoint(2, 2)));
    EXPECT_TRUE(widget->mask().contains(QPoint(25, 25)));

    // Without the key the window is whole again (within its shape).
    ASSERT_TRUE(SetLayeredWindowAttributes(wnd.m_hWnd, 0, 255, LWA_ALPHA));
    EXPECT_TRUE(widget->mask().contains(QPoint(35, 35)));
    ASSERT_TRUE(SetWindowRgn(wnd.m_hWnd, nullptr, TRUE));
    EXPECT_TRUE(widget->mask().isEmpty());
}

}  // namespace


namespace {

TEST(WinResourcesTest, ListAndTreeDrawFromTheirImageLists)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32, 2, 2));
    QImage green(16, 16, QImage::Format_ARGB32);
    green.fill(QColor(0, 255, 0));
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(QColor(0, 0, 255));
    images.Add(green);
    images.Add(blue);

    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 300, 100}, &parent, 1));
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 120);
    list.InsertItem(0, u"clip", 1);
    list.SetImageList(&images, LVSIL_SMALL);
    RECT cell;
    list.GetSubItemRect(0, 0, LVIR_BOUNDS, &cell);
    const QImage picture = WinHost::FromWnd(&list)->Widget()->grab().toImage();
    EXPECT_EQ(picture.pixel(cell.left + 6, (cell.top + cell.bottom) / 2) & 0xFFFFFF, 0x0000FFu);

    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 100, 300, 200}, &parent, 2));
    tree.SetImageList(&images, TVSIL_NORMAL);
    TVINSERTSTRUCT insert;
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE;
    std::u16string text = u"Menu";
    insert.item.pszText = text.data();
    insert.item.iImage = 0;
    const HTREEITEM item = tree.InsertItem(&insert);
    auto* widget = static_cast<QTreeWidget*>(WinHost::FromWnd(&tree)->Widget());
    EXPECT_FALSE(widget->topLevelItem(0)->icon(0).isNull());
    std::unique_ptr<CImageList> drag(tree.CreateDragImage(item));
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->GetImageCount(), 1);
}

}  // namespace
