#pragma once

#include "menuimage/MenuRec.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;

/// Rounds to the nearest integer with halves going to the even neighbour; callers compute the
/// argument in extended precision, so each product rounds on its own.
int RoundHalfEven(long double value);
std::int64_t RoundHalfEven64(long double value);

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

/// The caption colour that reads on a panel of the given colour: black on light, white on dark.
TColor ContrastColor(TColor color);

/// Where the preview sits in its panel and the size line above it.
struct TPreviewFit {
  QRect box;       // the paint box, in panel coordinates
  int percent = 0; // preview width as a percentage of the image width
  QString sizeLine;
};

/// Fits a W x H image into a panel with a 5-pixel margin all round; never enlarges it.
/// A panel too small to hold any preview gives an empty box at its centre.
TPreviewFit FitPreview(int panelWidth, int panelHeight, int imageWidth, int imageHeight);

/// Every setting of the menu image that the drawing reads.
struct TMenuLook {
  int count = 9;        // items shown, 0-9
  bool thumbs = true;   // thumbnail mode, else list mode
  TColor background = clTeal;
  TColor text = clWhite;
  QString face = QStringLiteral("Arial");
  QString title = QStringLiteral("Title");
  QString subtitle = QStringLiteral("Subtitle");
  QString footnote = QStringLiteral("Footnote");
};

/// One row of the thumbnail grid: the first row's start, the second row's start, the cell size
/// (fractions of the image width and height) and how many items the first row holds.
struct TGridRow {
  double x0, y0, x1, y1, cw, ch;
  int firstRow;
};
/// The grid for n items (1-9).
const TGridRow& GridRow(int n);

struct TMenuText {
  QString text;
  int x = 0;
  int y = 0;       // top of the text cell
  int height = 0;  // cell height in pixels
  bool opaque = false;  // drawn on the background colour
};

struct TMenuCell {
  int item = 0;
  QRect cell;   // the grid cell
  QRect box;    // what is framed: the cell, or the thumbnail fitted into it
  bool thumb = false;  // the item's thumbnail is stretched into box
};

struct TMenuLayout {
  std::vector<TMenuText> texts;  // title, subtitle, footnote, then the items
  std::vector<TMenuCell> cells;
};

/// Places everything for a w x h target. Counts outside 0-9 are clamped.
TMenuLayout LayoutMenu(int w, int h, const TMenuLook& look, const TMenuItems& items);

/// Draws the menu into a w x h target; the preview and the export share it.
void DrawMenu(QPainter& painter, int w, int h, const TMenuLook& look, const TMenuItems& items);

/// A regular font of the given face whose cell (ascent + descent) is cellHeight pixels.
QFont MenuFont(const QString& face, int cellHeight);
