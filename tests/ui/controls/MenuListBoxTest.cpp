// The menu-style list box: item heights, the icon band, the selected entry's
// colour and weight, repainting on focus changes.

#include "ControlsTestSupport.h"
#include "platform/kit/CExtPaintManager.h"
#include "ui/controls/CCtrlMenuListBox.h"

#include <gtest/gtest.h>

namespace {

// Counts the focus notifications the box's own map takes (each repaints the box).
class CountingBox : public CCtrlMenuListBox {
public:
    // Rises only when the base map reports a WM_COMMAND as taken, so a test can compare it before
    // and after a single message.
    int reflected = 0;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // The base class handles the message first because the count depends on its verdict. The
        // verdict is passed on unchanged, so counting does not alter the routing.
        const BOOL taken = CCtrlMenuListBox::OnChildNotify(message, wParam, lParam, result);
        if (taken && message == WM_COMMAND)
            ++reflected;
        return taken;
    }
};

// Each test gets a fresh parent and box. Measure and DrawFirst call the owner-draw methods
// directly with hand-filled structures, so sizes and pixels can be checked without waiting for the
// window to be painted.
struct MenuBoxFixture : ::testing::Test {
    TestParent parent;
    CountingBox box;
    // AddItem takes its address, so it is a member and stays alive for the whole test body.
    CBitmap icon;
    void SetUp() override
    {
        ASSERT_TRUE(parent.Make());
        // The ID 41 must match the one the focus test packs into its WM_COMMAND.
        ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_NOTIFY, RECT{0, 0, 200, 150},
                               &parent, 41));
        // The top byte is alpha, so this is a fully opaque green icon of 32 x 32 pixels.
        std::vector<DWORD> pixels(32 * 32, 0xFF00FF00);
        icon.CreateBitmap(32, 32, 1, 32, pixels.data());
    }
    int Measure(int index)
    {
        // Only the control type and the index go in. The box writes its answer to itemHeight.
        MEASUREITEMSTRUCT measure;
        measure.CtlType = ODT_LISTBOX;
        measure.itemID = UINT(index);
        box.MeasureItem(&measure);
        return int(measure.itemHeight);
    }
    // Item 0 drawn into a 200 x 40 memory picture.
    void DrawFirst(CDC& dc, CBitmap& bitmap, BOOL selected)
    {
        // The caller owns both the device context and the bitmap, so the pixels can still be read
        // after this returns. The bitmap has to be selected before the item is drawn.
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, 200, 40);
        dc.SelectObject(&bitmap);
        DRAWITEMSTRUCT draw;
        draw.CtlType = ODT_LISTBOX;
        draw.itemID = 0;
        draw.itemState = selected ? ODS_SELECTED : 0;
        draw.hDC = &dc;
        draw.rcItem = RECT{0, 0, 200, 40};
        box.DrawItem(&draw);
    }
    // Pixels of a colour inside the text area of an item drawn into a memory picture.
    int TextPixels(BOOL selected, COLORREF color)
    {
        CDC dc;
        CBitmap bitmap;
        DrawFirst(dc, bitmap, selected);
        // Counting starts 4 pixels right of the band, which keeps the icon and the band out of the
        // result. Only exact matches count, so blended edge pixels of the glyphs are ignored.
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = box.BandWidth() + 4; x < 200; ++x)
                n += dc.GetPixel(x, y) == color ? 1 : 0;
        return n;
    }
};

TEST_F(MenuBoxFixture, IconItemsAreFortyHighAndEntriesWithoutRecordsAreEmpty)
{
    EXPECT_EQ(box.AddItem(&icon, u"Menus", nullptr), 0);
    EXPECT_EQ(box.AddItem(&icon, u"Tracks", nullptr), 1);
    // The 32-pixel icon has 4 pixels above and below it, giving 40. In the 42-pixel band it has 5
    // on either side.
    EXPECT_EQ(Measure(0), 40);
    EXPECT_EQ(box.BandWidth(), 42);
    // AddString bypasses AddItem, so this entry has no record behind it. It measures 8, which is
    // the 40 of an icon item less the 32-pixel icon.
    EXPECT_EQ(box.AddString(u"stray"), 2);
    EXPECT_EQ(Measure(2), 8);
    // Selecting and painting the entry without a record only has to get through; no pixel is
    // compared.
    box.SetCurSel(2);
    box.RedrawWindow();
    Grab(&box);
    box.ResetContent();
    EXPECT_EQ(box.GetCount(), 0);
    EXPECT_EQ(box.GetItem(0), nullptr);
}

TEST_F(MenuBoxFixture, EmptyBoxShowsOnlyTheTenPixelBand)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, 200, 150);
    dc.SelectObject(&bitmap);
    box.PaintTo(&dc);
    const COLORREF band = PaintManager().GetColor(CExtPaintManager::CLR_INTERFACE_DARK);
    const COLORREF menu = PaintManager().GetColor(CExtPaintManager::CLR_INTERFACE_LIGHT);
    EXPECT_EQ(dc.GetPixel(5, 70), band);
    // Columns 9 and 10 pin the edge: the last band pixel and the first one in the menu colour.
    EXPECT_EQ(dc.GetPixel(9, 70), band);
    EXPECT_EQ(dc.GetPixel(10, 70), menu);
    EXPECT_EQ(dc.GetPixel(199, 149), menu);
    // The box shows that picture.
    box.Invalidate(FALSE);
    const QImage image = Grab(&box);
    EXPECT_EQ(PixelAt(image, 5, 70), band);
    EXPECT_EQ(PixelAt(image, 12, 70), menu);
}

TEST_F(MenuBoxFixture, SelectedEntryIsHeavyInColour1005)
{
    box.AddItem(&icon, u"Wizard page", nullptr);
    CExtPaintManager& paint = PaintManager();
    const COLORREF selected = paint.GetColor(CExtPaintManager::CLR_TEXT_SELECTED);
    const COLORREF normal = paint.GetColor(CExtPaintManager::CLR_TEXT_NORMAL);
    const int heavy = TextPixels(TRUE, selected);
    const int plain = TextPixels(FALSE, normal);
    EXPECT_GT(plain, 0);
    EXPECT_GT(heavy, plain);  // weight 900 covers more pixels than the normal weight
    // If the palette gives both states the same colour, the selected text itself would be counted
    // here, so the check applies only when they differ.
    if (selected != normal) {
        EXPECT_EQ(TextPixels(TRUE, normal), 0);
    }
}

TEST_F(MenuBoxFixture, IconsKeepTheirTransparency)
{
    // Left half see-through, right half opaque red.
    std::vector<DWORD> pixels(32 * 32);
    // The remainder is the column: index 40 is column 8 and see-through, index 50 is column 18 and
    // red.
    for (int i = 0; i < 32 * 32; ++i)
        pixels[std::size_t(i)] = i % 32 < 16 ? 0x00000000u : 0xFFFF0000u;
    CBitmap halves;
    halves.CreateBitmap(32, 32, 1, 32, pixels.data());
    box.AddItem(&halves, u"Start", nullptr);
    const COLORREF band = PaintManager().GetColor(CExtPaintManager::CLR_INTERFACE_DARK);
    for (const BOOL selected : {FALSE, TRUE}) {
        CDC dc;
        CBitmap bitmap;
        DrawFirst(dc, bitmap, selected);
        // The icon is centred in the 42-pixel band: columns 5-36, rows 4-35.
        const COLORREF under = dc.GetPixel(2, 20);
        // Column 8 is icon column 3, in the see-through half, so it must match the background
        // sampled left of the icon. Column 30 is icon column 25, in the red half.
        EXPECT_EQ(dc.GetPixel(8, 20), under) << selected;
        EXPECT_EQ(dc.GetPixel(30, 20), RGB(255, 0, 0)) << selected;
        if (!selected) {
            EXPECT_EQ(under, band);
        }
    }
}

TEST_F(MenuBoxFixture, FocusChangesRepaintTheWholeBox)
{
    box.AddItem(&icon, u"One", nullptr);
    for (WORD code : {LBN_KILLFOCUS, LBN_SETFOCUS, LBN_SELCANCEL}) {
        const int before = box.reflected;
        box.Invalidate(FALSE);
        // The message goes to the parent, as a real list box would send it, and must come back to
        // the box through OnChildNotify. The low word holds the control ID and the high word the
        // notification code.
        parent.SendMessage(WM_COMMAND, MAKEWPARAM(41, code), reinterpret_cast<LPARAM>(box.m_hWnd));
        EXPECT_EQ(box.reflected, before + 1) << code;
    }
}

}  // namespace
