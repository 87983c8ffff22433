/*
 * Turns the menu settings and the shared items into pixels in two steps. LayoutMenu does all the
 * measuring and placing and yields plain lists of texts and cells, and DrawMenu paints those lists
 * in order, so the two must agree on that order: three heading texts, then one text per cell or
 * list line. Sizes are fractions of the target, rounded half to even, which lets one layout serve
 * targets of different sizes. Text is measured and drawn with fonts from MenuFont, so centring
 * holds only while both use the same face and cell height.
 */
#include "menuimage/MenuDraw.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace {

// Row n-1 serves n items. Start columns centre each row for a gap of 0.02 between cells: with five
// items the upper two span 0.24 + 0.02 + 0.24 = 0.50 and start at 0.25, and the lower three span
// 0.76 and start at 0.12. Changing a cell width means recomputing x0 and x1. Up to three items
// fill one row, so their second start stays unused.
constexpr TGridRow kGrid[kMenuItemCount] = {
    {0.32, 0.32, 0, 0, 0.36, 0.36, 1},
    {0.13, 0.32, 0, 0, 0.36, 0.36, 2},
    {0.06, 0.35, 0, 0, 0.28, 0.28, 3},
    {0.25, 0.24, 0.25, 0.56, 0.24, 0.24, 2},
    {0.25, 0.24, 0.12, 0.56, 0.24, 0.24, 2},
    {0.12, 0.24, 0.12, 0.56, 0.24, 0.24, 3},
    {0.165, 0.26, 0.05, 0.58, 0.21, 0.21, 3},
    {0.05, 0.26, 0.05, 0.58, 0.21, 0.21, 4},
    {0.13, 0.28, 0.035, 0.58, 0.17, 0.17, 4},
};

// Products of an integer size and a fraction, each in extended precision.
int Frac(int size, long double fraction) { return RoundHalfEven(size * fraction); }

int TextWidth(const QFont& font, const QString& text) {
  return QFontMetrics(font).horizontalAdvance(text);
}

// The frame is one pixel wide along the box's inner edge (right and bottom exclusive).
void Frame(QPainter& painter, const QRect& box, const QColor& color) {
  // Without this test an empty box would still get one-pixel strips along its sides.
  if (box.width() <= 0 || box.height() <= 0) return;
  painter.fillRect(QRect(box.left(), box.top(), box.width(), 1), color);
  painter.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), color);
  painter.fillRect(QRect(box.left(), box.top(), 1, box.height()), color);
  painter.fillRect(QRect(box.right(), box.top(), 1, box.height()), color);
}

}  // namespace

std::int64_t RoundHalfEven64(long double value) {
  // nearbyint honours the current rounding mode, which is to-nearest-even unless changed.
  const int previous = std::fegetround();
  // The caller's rounding mode is put back right after the rounding, so other floating-point code
  // is unaffected. Halves go to the even side: 2.5 gives 2 and 3.5 gives 4.
  std::fesetround(FE_TONEAREST);
  const long double r = std::nearbyintl(value);
  std::fesetround(previous);
  // Written as a negated comparison so that NaN lands here too. The limits lie just inside the
  // 64-bit range, which keeps the cast below defined.
  if (!(r > -9.2e18L)) return INT64_MIN;
  if (!(r < 9.2e18L)) return INT64_MAX;
  return static_cast<std::int64_t>(r);
}

int RoundHalfEven(long double value) {
  // Saturates instead of wrapping when the rounded value exceeds 32 bits.
  return static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven64(value), INT32_MIN, INT32_MAX));
}

QColor ToQColor(TColor color) {
  // Red is the low byte, so clTeal (0x808000) unpacks to red 0, green 128, blue 128.
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor FromQColor(const QColor& color) {
  // The inverse of ToQColor; alpha is dropped and the top byte stays zero.
  return static_cast<TColor>(color.red()) | (static_cast<TColor>(color.green()) << 8) |
         (static_cast<TColor>(color.blue()) << 16);
}

TColor ContrastColor(TColor color) {
  // A plain average of the channels: clTeal gives (0 + 128 + 128) / 3 = 85, below 128, so its
  // caption is white.
  const unsigned mean = ((color & 0xFF) + ((color >> 8) & 0xFF) + ((color >> 16) & 0xFF)) / 3;
  return mean >= 128 ? clBlack : clWhite;
}

TPreviewFit FitPreview(int panelWidth, int panelHeight, int imageWidth, int imageHeight) {
  TPreviewFit fit;
  // Takes the 5-pixel margin off both sides. A 362 x 250 panel leaves 352 x 240, so a 704 x 480
  // image shrinks to 352 x 240 at (5, 5), which is 50 percent.
  const int pw = panelWidth - 10, ph = panelHeight - 10;
  int width = 0, height = 0;
  if (imageWidth <= 0 || imageHeight <= 0 || pw <= 0 || ph <= 0) {
    // Nothing fits: no preview rather than a division by zero.
  } else if (pw >= imageWidth && ph >= imageHeight) {
    width = imageWidth, height = imageHeight;
  } else if (static_cast<double>(imageWidth) / imageHeight >= static_cast<double>(pw) / ph) {
    // Multiplying before dividing keeps the precision of the integer scaling; the result rounds
    // down, so the box stays within the panel.
    width = pw, height = pw * imageHeight / imageWidth;
  } else {
    height = ph, width = ph * imageWidth / imageHeight;
  }
  fit.box = QRect((panelWidth - width) / 2, (panelHeight - height) / 2, width, height);
  fit.percent = imageWidth > 0 ? width * 100 / imageWidth : 0;
  fit.sizeLine = QStringLiteral("%1 x %2 at %3% preview").arg(imageWidth).arg(imageHeight).arg(fit.percent);
  return fit;
}

const TGridRow& GridRow(int n) { return kGrid[std::clamp(n, 1, kMenuItemCount) - 1]; }

QFont MenuFont(const QString& face, int cellHeight) {
  QFont font(face);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  if (cellHeight <= 0) {
    // Qt does not accept a pixel size of zero or less, so the smallest valid font stands in.
    font.setPixelSize(1);
    return font;
  }
  // The cell is a little taller than the em; find the em that fills the cell.
  font.setPixelSize(cellHeight);
  const int full = QFontMetrics(font).height();
  // First guess by proportion: if a 24-pixel em gives a 27-pixel cell, 24 * 24 / 27 rounds to 21.
  // The loops below then correct the guess against real metrics, first down, then up.
  int size = full > 0 ? std::max(1, static_cast<int>(std::lround(double(cellHeight) * cellHeight / full))) : cellHeight;
  font.setPixelSize(size);
  while (size > 1 && QFontMetrics(font).height() > cellHeight) font.setPixelSize(--size);
  // The cap ends the search even for a face whose reported height stops growing with its size.
  while (size < 4 * cellHeight) {
    font.setPixelSize(size + 1);
    if (QFontMetrics(font).height() > cellHeight) break;
    ++size;
  }
  // The search leaves the font one size too large when it breaks off, so the accepted size is set
  // again.
  font.setPixelSize(size);
  return font;
}

TMenuLayout LayoutMenu(int w, int h, const TMenuLook& look, const TMenuItems& items) {
  TMenuLayout layout;
  const int n = std::clamp(look.count, 0, kMenuItemCount);
  auto centred = [&](const QString& text, int height) {
    // Negative when the text is wider than the image; it then overhangs both edges about equally.
    return (w - TextWidth(MenuFont(look.face, height), text)) / 2;
  };

  const int titleHeight = Frac(h, 0.1L);
  // With no items the headings move down from 5 to 30 percent of the height.
  const int titleY = n > 0 ? Frac(h, 0.05L) : Frac(h, 0.3L);
  // The three headings are added even when empty, because DrawMenu takes the first three texts as
  // headings.
  layout.texts.push_back({look.title, centred(look.title, titleHeight), titleY, titleHeight, false});
  const int smallHeight = Frac(h, 0.05L);
  layout.texts.push_back({look.subtitle, centred(look.subtitle, smallHeight), titleY + Frac(h, 0.1L),
                          smallHeight, false});
  layout.texts.push_back({look.footnote, centred(look.footnote, smallHeight), Frac(h, 0.9L),
                          smallHeight, false});
  if (n == 0) return layout;

  if (!look.thumbs) {
    const int height = Frac(h, 0.06L);
    const QFont font = MenuFont(look.face, height);
    int widest = 0;
    QStringList lines;
    for (int k = 1; k <= n; ++k) {
      lines << QStringLiteral("%1. %2").arg(k).arg(items[k].caption);
      // All lines share the left edge of the widest one, so the list is centred as a block and its
      // numbers line up.
      widest = std::max(widest, TextWidth(font, lines.back()));
    }
    const int x = (w - widest) / 2;
    // Centres the block of n lines on 55 percent of the height: nine lines at h = 480 start at 480
    // * (0.55 - 0.2925) = 123.6, rounded to 124.
    int y = RoundHalfEven(h * (0.55L - n * 0.065L / 2));
    const int step = Frac(h, 0.065L);
    for (const QString& line : lines) {
      layout.texts.push_back({line, x, y, height, false});
      y += step;
    }
    return layout;
  }

  const TGridRow& row = GridRow(n);
  const int labelHeight = Frac(h, 0.04L);
  const QFont labelFont = MenuFont(look.face, labelHeight);
  int x = Frac(w, row.x0), y = Frac(h, row.y0);
  const int cw = Frac(w, row.cw), ch = Frac(h, row.ch);
  // Gap and cell width are rounded as one sum, which can differ from rounding each: at w = 352 and
  // cw = 0.24 the step is 91.52, so 92, while 84 + 7 would give 91.
  const int advance = RoundHalfEven(w * (0.02L + static_cast<long double>(row.cw)));
  const int labelGap = Frac(h, 0.01L);
  for (int k = 1; k <= n; ++k) {
    TMenuCell cell;
    cell.item = k;
    cell.cell = QRect(x, y, cw, ch);
    cell.box = cell.cell;
    const menurec& item = items[k];
    // The height tests guard the two divisions below. An item that fails any test keeps the whole
    // cell as an empty frame.
    if (!item.clip.isEmpty() && !item.thumb.isNull() && item.thumb.height() > 0 && ch > 0) {
      const long double a = static_cast<long double>(item.thumb.width()) / item.thumb.height();
      // Wider than the cell: full width, centred vertically. A 160 x 90 thumbnail in an 84 x 58
      // cell gets a height of 47 and sits 5 pixels down.
      if (a > static_cast<long double>(cw) / ch) {
        const int boxHeight = RoundHalfEven(cw / a);
        cell.box = QRect(x, y + (ch - boxHeight) / 2, cw, boxHeight);
      } else {
        const int boxWidth = RoundHalfEven(a * ch);
        cell.box = QRect(x + (cw - boxWidth) / 2, y, boxWidth, ch);
      }
      cell.thumb = true;
    }
    layout.cells.push_back(cell);
    const QString label = item.caption.isEmpty() ? QString::number(k)
                                                 : QStringLiteral("%1. %2").arg(k).arg(item.caption);
    // Exactly one label per cell, pushed in the same order, since DrawMenu pairs them by position.
    // The label is centred on the cell, not on the fitted box.
    layout.texts.push_back({label, x + (cw - TextWidth(labelFont, label)) / 2, y + ch + labelGap,
                            labelHeight, true});
    // The last item of the upper row sends the next one to the start of the lower row.
    if (k == row.firstRow) {
      x = Frac(w, row.x1), y = Frac(h, row.y1);
    } else {
      x += advance;
    }
  }
  return layout;
}

void DrawMenu(QPainter& painter, int w, int h, const TMenuLook& look, const TMenuItems& items) {
  const QColor background = ToQColor(look.background), text = ToQColor(look.text);
  painter.fillRect(QRect(0, 0, w, h), background);
  const TMenuLayout layout = LayoutMenu(w, h, look, items);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  auto drawText = [&](const TMenuText& t) {
    const QFont font = MenuFont(look.face, t.height);
    const QFontMetrics metrics(font);
    if (t.opaque)
      painter.fillRect(QRect(t.x, t.y, metrics.horizontalAdvance(t.text), metrics.height()), background);
    painter.setFont(font);
    painter.setPen(text);
    // drawText expects the baseline, while the layout stores the top of the text cell, hence the
    // added ascent.
    painter.drawText(t.x, t.y + metrics.ascent(), t.text);
  };
  // Title, subtitle and footnote first; then each cell with its label, or the list lines.
  size_t next = 0;
  for (; next < 3 && next < layout.texts.size(); ++next) drawText(layout.texts[next]);
  for (const TMenuCell& cell : layout.cells) {
    if (cell.thumb) painter.drawImage(cell.box, items[cell.item].thumb);
    Frame(painter, cell.box, text);
    // Each label follows its own cell, so its opaque background covers whatever was painted there
    // before.
    if (next < layout.texts.size()) drawText(layout.texts[next++]);
  }
  // In list mode there are no cells, so all the item lines are drawn here.
  for (; next < layout.texts.size(); ++next) drawText(layout.texts[next]);
}
