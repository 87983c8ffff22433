/*
 * Checks the geometry and colours of the menu page, mostly through the computed layout and in one
 * test through painted pixels. Expected positions are exact because they come from fractions of
 * the page size followed by a fixed rounding rule, so a change of rounding shows up as a shift of
 * one pixel. In the layout the title, subtitle and footnote come first, and item texts start at
 * index 3.
 */
#include "menuimage/MenuDraw.h"

#include "tests/menuimage/TestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

TMenuItems EmptyItems() { return TMenuItems{}; }

QImage Draw(int w, int h, const TMenuLook& look, const TMenuItems& items) {
  // The image is not filled here, so the background that the tests look for has to come from
  // DrawMenu itself.
  QImage image(w, h, QImage::Format_RGB32);
  QPainter painter(&image);
  DrawMenu(painter, w, h, look, items);
  return image;
}

// Rows [top, bottom) hold only the colour.
bool RowsAre(const QImage& image, int top, int bottom, QRgb colour) {
  // The mask leaves out the top byte, so alpha plays no part in the comparison.
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF)) return false;
  return true;
}

}  // namespace

// A half goes to the even neighbour: 1.5 and 2.5 both give 2, and 84.5 gives 84. Values too large
// for an int stop at INT32_MAX instead of overflowing.
TEST(MenuDrawTest, RoundsHalvesToEven) {
  struct Row {
    long double value;
    int expected;
  } rows[] = {{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-0.5L, 0}, {-1.5L, -2}, {84.5L, 84}, {2.4999L, 2}, {1e12L, INT32_MAX}};
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<double>(row.value));
    EXPECT_EQ(RoundHalfEven(row.value), row.expected);
  }
}

// The switch lies between a mean of 127, which gets white, and 128, which gets black. Pure
// 0x0000FF has a mean of 255 / 3 = 85 and so gets white.
TEST(MenuDrawTest, ContrastColourFollowsTheMeanOfTheBytes) {
  struct Row {
    TColor colour, caption;
  } rows[] = {{clWhite, clBlack}, {clTeal, clWhite}, {0x808080, clBlack}, {0x7F7F7F, clWhite}, {0x0000FF, clWhite}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.colour);
    EXPECT_EQ(ContrastColor(row.colour), row.caption);
  }
}

// Five pixels stay free on each side, and fractions are cut off. For a 400 x 300 panel the width
// is 390, the height 390 x 480 / 704 = 265, the top (300 - 265) / 2 = 17 and the scale 55%. The
// last two rows show that a panel without room gives an empty box and no negative size.
TEST(MenuDrawTest, FitPreviewKeepsAspectAndNeverEnlarges) {
  struct Row {
    const char* name;
    int panelW, panelH, imageH;
    QRect box;
    QString line;
  } rows[] = {
      {"ntsc 400x300", 400, 300, 480, QRect(5, 17, 390, 265), "704 x 480 at 55% preview"},
      {"larger panel", 800, 700, 480, QRect(48, 110, 704, 480), "704 x 480 at 100% preview"},
      {"larger panel pal", 800, 700, 576, QRect(48, 62, 704, 576), "704 x 576 at 100% preview"},
      {"height bound", 1000, 300, 480, QRect(287, 5, 425, 290), "704 x 480 at 60% preview"},
      {"width bound pal", 300, 400, 576, QRect(5, 81, 290, 237), "704 x 576 at 41% preview"},
      {"ten high", 400, 10, 480, QRect(200, 5, 0, 0), "704 x 480 at 0% preview"},
      {"nothing", 0, 0, 480, QRect(0, 0, 0, 0), "704 x 480 at 0% preview"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TPreviewFit fit = FitPreview(row.panelW, row.panelH, 704, row.imageH);
    EXPECT_EQ(fit.box, row.box);
    EXPECT_EQ(fit.sizeLine, row.line);
  }
}

TEST(MenuDrawTest, NoItemsPutsTheTitleLowerAndDrawsNoCells) {
  for (bool thumbs : {true, false}) {
    SCOPED_TRACE(thumbs);
    TMenuLook look;
    look.count = 0;
    look.thumbs = thumbs;
    const TMenuLayout layout = LayoutMenu(704, 480, look, EmptyItems());
    ASSERT_EQ(layout.texts.size(), 3u);
    EXPECT_TRUE(layout.cells.empty());
    EXPECT_EQ(layout.texts[0].y, 144);  // round(480 x 0.3)
    EXPECT_EQ(layout.texts[0].height, 48);
    EXPECT_EQ(layout.texts[1].y, 192);
    EXPECT_EQ(layout.texts[2].y, 432);
    const QImage image = Draw(704, 480, look, EmptyItems());
    // Three bands are sampled: plain background above the title, something drawn within the
    // title's rows, and plain background again between the subtitle and the footnote.
    EXPECT_TRUE(RowsAre(image, 0, 144, ToQColor(clTeal).rgb()));
    EXPECT_FALSE(RowsAre(image, 144, 192, ToQColor(clTeal).rgb()));
    EXPECT_TRUE(RowsAre(image, 250, 432, ToQColor(clTeal).rgb()));
  }
}

// An odd count puts the shorter row on top: 5 items split 2 over 3, and 9 split 4 over 5. Each row
// is centred by itself: two cells of 169 with a gap of 14 take 352 pixels, so the first starts at
// (704 - 352) / 2 = 176.
TEST(MenuDrawTest, GridRowsFollowTheTable) {
  struct Row {
    int n;
    std::vector<QPoint> starts;
    QSize cell;
  } rows[] = {
      {1, {{225, 154}}, {253, 173}},
      {5, {{176, 115}, {359, 115}, {84, 269}, {267, 269}, {450, 269}}, {169, 115}},
      {9, {{92, 134}, {226, 134}, {360, 134}, {494, 134}, {25, 278}, {159, 278}, {293, 278}, {427, 278}, {561, 278}},
       {120, 82}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.n);
    TMenuLook look;
    look.count = row.n;
    const TMenuLayout layout = LayoutMenu(704, 480, look, EmptyItems());
    // The loop below indexes both lists, so a size mismatch has to end the test here.
    ASSERT_EQ(layout.cells.size(), row.starts.size());
    for (size_t i = 0; i < row.starts.size(); ++i) {
      EXPECT_EQ(layout.cells[i].cell.topLeft(), row.starts[i]) << "item " << i + 1;
      EXPECT_EQ(layout.cells[i].cell.size(), row.cell);
      // Without a picture the box fills the cell completely.
      EXPECT_EQ(layout.cells[i].box, layout.cells[i].cell);
    }
    // Labels sit round(h x 0.01) below their cell.
    EXPECT_EQ(layout.texts[3].y, row.starts[0].y() + row.cell.height() + 5);
  }
}

TEST(MenuDrawTest, ThumbnailsFitTheirCellsWithHalvesToEven) {
  TMenuItems items;
  items[1].clip = QStringLiteral("/wide.png");
  items[1].thumb = QImage(200, 100, QImage::Format_RGB888);  // 169 / 2 = 84.5 -> 84
  items[2].clip = QStringLiteral("/tall.png");
  items[2].thumb = QImage(100, 200, QImage::Format_RGB888);  // 0.5 x 115 = 57.5 -> 58
  items[3].thumb = QImage(100, 100, QImage::Format_RGB888);  // no clip: an empty cell
  TMenuLook look;
  look.count = 5;
  const TMenuLayout layout = LayoutMenu(704, 480, look, items);
  // The wide picture is bound by the cell's width. Its height of 84 leaves 31 of 115 rows free,
  // and 31 / 2 cut to 15 is the offset from the top.
  EXPECT_EQ(layout.cells[0].box, QRect(176, 115 + 15, 169, 84));
  EXPECT_TRUE(layout.cells[0].thumb);
  // The tall picture is bound by the height. 169 - 58 leaves 111 columns, so it starts 55 to the
  // right of the cell's edge.
  EXPECT_EQ(layout.cells[1].box, QRect(359 + 55, 115, 58, 115));
  EXPECT_FALSE(layout.cells[2].thumb);
  EXPECT_EQ(layout.cells[2].box, layout.cells[2].cell);
}

TEST(MenuDrawTest, ListModeSharesOneLeftEdge) {
  TMenuItems items;
  items[2].caption = QStringLiteral("A much longer caption");
  TMenuLook look;
  look.count = 3;
  look.thumbs = false;
  const TMenuLayout layout = LayoutMenu(704, 480, look, items);
  ASSERT_EQ(layout.texts.size(), 6u);
  // The number is written even for an item with an empty caption.
  EXPECT_EQ(layout.texts[3].text, QStringLiteral("1. "));
  EXPECT_EQ(layout.texts[4].text, QStringLiteral("2. A much longer caption"));
  EXPECT_EQ(layout.texts[3].y, 217);  // round(480 x (0.55 - 3 x 0.065 / 2))
  // Lines follow at round(480 x 0.065) = 31 pixels.
  EXPECT_EQ(layout.texts[4].y, 217 + 31);
  EXPECT_EQ(layout.texts[3].x, layout.texts[4].x);
  EXPECT_EQ(layout.texts[4].x, layout.texts[5].x);
  // The edge must lie left of 234, the first third of the page, which leaves the long caption room
  // to its right.
  EXPECT_LT(layout.texts[4].x, 704 / 3);
}

TEST(MenuDrawTest, CountsOutsideTheTableAreClamped) {
  TMenuLook look;
  look.count = 12;
  TMenuLook nine = look;
  nine.count = 9;
  EXPECT_EQ(LayoutMenu(704, 576, look, EmptyItems()).cells.size(), 9u);
  // Comparing the last cell with that of a true count of 9 shows that the cell size and row split
  // use the clamped count too, not just the number of cells.
  EXPECT_EQ(LayoutMenu(704, 576, look, EmptyItems()).cells[8].cell,
            LayoutMenu(704, 576, nine, EmptyItems()).cells[8].cell);
  look.count = -3;
  EXPECT_TRUE(LayoutMenu(704, 576, look, EmptyItems()).cells.empty());
}

TEST(MenuDrawTest, FontCellHeightMatchesTheRequest) {
  for (int height : {5, 19, 24, 48, 58}) {
    SCOPED_TRACE(height);
    const QFont font = MenuFont(QStringLiteral("Arial"), height);
    // The font may fall up to 2 pixels short of the request but must not exceed it, or text would
    // outgrow the row reserved for it.
    EXPECT_LE(QFontMetrics(font).height(), height);
    EXPECT_GE(QFontMetrics(font).height(), height - 2);
  }
}
