// Draws the artwork of the shipped shapes, button and drop-zone styles and
// menu templates (plain geometry and gradients) and writes their definition
// files, below the folder given as the only argument (the repository's
// resources/ folder). The output is committed; the program is kept so the
// artwork can be changed and drawn again.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kShapeWidth = 160;
constexpr int kShapeHeight = 120;
constexpr int kIconWidth = 64;
constexpr int kIconHeight = 48;

using PathMaker = std::function<QPainterPath(const QRectF&)>;

QPainterPath Oval(const QRectF& r)
{
    QPainterPath path;
    path.addEllipse(r);
    return path;
}

QPainterPath RoundBox(const QRectF& r)
{
    QPainterPath path;
    const double radius = std::min(r.width(), r.height()) * 0.22;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath Star(const QRectF& r)
{
    QPainterPath path;
    const QPointF c = r.center();
    const double outerX = r.width() / 2, outerY = r.height() / 2;
    for (int i = 0; i < 10; ++i) {
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const double k = i % 2 ? 0.45 : 1.0;
        const QPointF p(c.x() + std::cos(angle) * outerX * k, c.y() + std::sin(angle) * outerY * k);
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

QImage Blank(int width, int height, QColor fill = Qt::transparent)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(fill);
    return image;
}

bool Save(const QImage& image, const QString& path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool WriteText(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    QTextStream(&file) << text;
    return true;
}

QLinearGradient Vertical(const QRectF& r, QColor top, QColor bottom)
{
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

// A filled path with a lighter rim, on a transparent picture.
QImage FilledIcon(const PathMaker& shape, QColor top, QColor bottom)
{
    QImage image = Blank(kIconWidth, kIconHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(4, 4, kIconWidth - 8, kIconHeight - 8);
    const QPainterPath path = shape(r);
    p.fillPath(path, Vertical(r, top, bottom));
    p.setPen(QPen(top.lighter(150), 2));
    p.drawPath(path);
    return image;
}

// Shape pictures of one widget: icon, highlight, mask and the frame shape.
bool DrawShape(const QString& folder, const QString& id, const QString& name, const PathMaker& shape, QColor rim)
{
    const QRectF inner(6, 6, kShapeWidth - 12, kShapeHeight - 12);
    const QPainterPath path = shape(inner);

    // The highlight is drawn in black, the key of the colour that the
    // Highlight page sets (white would be the subpicture's background), with
    // hard edges: a subpicture has four colours and no blending.
    QImage highlight = Blank(kShapeWidth, kShapeHeight);
    {
        QPainter p(&highlight);
        p.setPen(QPen(Qt::black, 8));
        p.drawPath(path);
    }
    QImage mask = Blank(kShapeWidth, kShapeHeight, Qt::black);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path, Qt::white);
    }
    QImage frame = Blank(kShapeWidth, kShapeHeight);
    {
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(inner.topLeft(), inner.bottomRight());
        gradient.setColorAt(0, rim.lighter(170));
        gradient.setColorAt(0.5, rim);
        gradient.setColorAt(1, rim.darker(160));
        p.setPen(QPen(QBrush(gradient), 6));
        p.drawPath(path);
    }
    const QImage icon = FilledIcon(shape, rim.lighter(140), rim.darker(130));

    bool ok = Save(icon, folder + "/" + id + "_icon.png") && Save(highlight, folder + "/" + id + "_highlight.png") &&
              Save(mask, folder + "/" + id + "_mask.png") && Save(frame, folder + "/" + id + "_shape.png");
    return ok && WriteText(folder + "/" + id + ".dsh", QString("[SHAPEDEF]\n"
                                                               "name=%1\n\n"
                                                               "[ICON]\nasset=%2_icon.png\n\n"
                                                               "[HIGHLIGHT]\nasset=%2_highlight.png\n\n"
                                                               "[MASK]\nasset=%2_mask.png\n\n"
                                                               "[SHAPE]\nasset=%2_shape.png\n")
                                                           .arg(name, id));
}

// The picture shown inside an item: a soft two-colour gradient with a glow.
QImage Fill(int width, int height, QColor from, QColor to)
{
    QImage image = Blank(width, height, from);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, width, height);
    QLinearGradient gradient(r.topLeft(), r.bottomRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.fillRect(r, gradient);
    QRadialGradient glow(QPointF(width * 0.3, height * 0.25), std::max(width, height) * 0.6);
    glow.setColorAt(0, QColor(255, 255, 255, 90));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(r, glow);
    return image;
}

struct ButtonArt {
    const char* id;
    const char* name;
    const char* shape;
    PathMaker path;
    QColor from, to;
    int width, height;
    const char* textKeys; // extra keys of the TEXT section
    bool filled = true;   // false: the frame and text alone, no picture inside
};

bool DrawButton(const QString& folder, const ButtonArt& b)
{
    const QImage icon = FilledIcon(b.path, b.from, b.to);
    const QString visual = b.filled ? QString("[VISUAL]\nasset=%1_fill.png\n\n").arg(b.id) : QString();
    return Save(icon, folder + "/" + b.id + "_icon.png") &&
           (!b.filled || Save(Fill(kShapeWidth, kShapeHeight, b.from, b.to), folder + "/" + b.id + "_fill.png")) &&
           WriteText(folder + "/" + b.id + ".dbu",
                     QString("[BTNDEF]\nname=%1\n\n"
                             "[ICON]\nasset=%2_icon.png\n\n"
                             "[WIDGET]\nasset=\\shapes\\%3.dsh\n\n"
                             "%4"
                             "[SIZE]\nwidth=%5\nheight=%6\n\n"
                             "[TEXT]\nvalue=Button\nfont=Arial\nbold=true\njustify=center\ncolor=FFFFFFFF\n%7")
                         .arg(b.name, b.id, b.shape, visual)
                         .arg(b.width)
                         .arg(b.height)
                         .arg(b.textKeys));
}

bool DrawDropZone(const QString& folder, const char* id, const char* name, const char* shape, const PathMaker& path,
                  QColor from, QColor to, int width, int height)
{
    const QImage icon = FilledIcon(path, from, to);
    const QImage fill = Fill(kShapeWidth * 2, kShapeHeight * 2, from, to);
    return Save(icon, folder + "/" + id + "_icon.png") && Save(fill, folder + "/" + id + "_fill.png") &&
           WriteText(folder + "/" + id + ".ddz", QString("[DZDEF]\nname=%1\n\n"
                                                         "[ICON]\nasset=%2_icon.png\n\n"
                                                         "[WIDGET]\nasset=\\shapes\\%3.dsh\n\n"
                                                         "[VISUAL]\nasset=%2_fill.png\n\n"
                                                         "[SIZE]\nwidth=%4\nheight=%5\n")
                                                     .arg(name, id, shape)
                                                     .arg(width)
                                                     .arg(height));
}

// A menu background: a vertical gradient with a few translucent rings.
QImage Background(int width, int height, QColor top, QColor bottom)
{
    QImage image = Blank(width, height, top);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, width, height);
    p.fillRect(r, Vertical(r, top, bottom));
    for (int i = 0; i < 5; ++i) {
        const double radius = height * (0.18 + 0.09 * i);
        p.setPen(QPen(QColor(255, 255, 255, 28 - 4 * i), 3 + i));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(width * 0.82, height * 0.2), radius, radius);
    }
    QLinearGradient band(r.topLeft(), r.topRight());
    band.setColorAt(0, QColor(255, 255, 255, 0));
    band.setColorAt(0.5, QColor(255, 255, 255, 36));
    band.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, height * 0.76, width, 3), band);
    return image;
}

struct Place {
    int x, y, w, h;
};

enum class MenuKind { Main, Chapters };

// How a template lays out its cells (a picture frame and the button that
// names it): a grid with each label below its frame, or a list of rows with
// each label beside its frame, leaving long names room.
struct TemplateArt {
    const char* file;
    const char* id;
    const char* name;
    MenuKind kind;
    int width, height; // the design canvas, 4:3 or 16:9
    bool list;
    int columns, rows;
    QColor top, bottom;   // the background
    QColor frame;         // the frames' colour in the icon
};

constexpr int kLabelHeight = 40;
constexpr int kNavWidth = 150;
constexpr int kNavHeight = 40;
constexpr int kLabelPoints = 16;
constexpr int kNavPoints = 16;
constexpr int kTitlePoints = 32;

struct Slot {
    Place frame, label;
};

// The cells of a template in reading order, inside the area between the
// title and the row of page buttons, kept within the picture-safe margins.
std::vector<Slot> Slots(const TemplateArt& t)
{
    const double aspect = t.width * 3 == t.height * 4 ? 4.0 / 3.0 : 16.0 / 9.0;
    const int left = t.width / 12, right = t.width - t.width / 12;
    const int top = t.height * 19 / 100, bottom = t.height * 80 / 100;
    const double cellW = double(right - left) / t.columns, cellH = double(bottom - top) / t.rows;
    std::vector<Slot> cells;
    for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.columns; ++c) {
            const int x = int(left + c * cellW), y = int(top + r * cellH);
            Slot s{};
            if (t.list) {
                const int h = int(cellH) - 12;
                const int w = int(h * aspect);
                s.frame = {x, y + 6, w, h};
                s.label = {x + w + 16, y + (int(cellH) - kLabelHeight) / 2, std::min(int(cellW) - w - 16, 480), kLabelHeight};
            } else {
                const int h = int(cellH) - kLabelHeight - 18;
                const int w = std::min(int(h * aspect), int(cellW) - 16);
                s.frame = {x + (int(cellW) - w) / 2, y + 4, w, int(w / aspect)};
                const int labelW = std::min(int(cellW) - 16, std::max(w, 240));
                s.label = {x + (int(cellW) - labelW) / 2, y + 4 + s.frame.h + 8, labelW, kLabelHeight};
            }
            cells.push_back(s);
        }
    }
    return cells;
}

struct NavButton {
    const char* role;
    const char* caption;
    Place place;
};

// The row of buttons below the cells: Previous and Next at the ends, and in
// the middle Play All on a main menu or Return on a chapter menu (a main
// menu has no menu above it to return to).
std::vector<NavButton> NavButtons(const TemplateArt& t)
{
    const int y = t.height * 83 / 100, left = t.width / 12, right = t.width - t.width / 12;
    const Place middle{(t.width - kNavWidth) / 2, y, kNavWidth, kNavHeight};
    return {{"prev", "Previous", {left, y, kNavWidth, kNavHeight}},
            t.kind == MenuKind::Main ? NavButton{"playall", "Play All", middle} : NavButton{"return", "Return", middle},
            {"next", "Next", {right - kNavWidth, y, kNavWidth, kNavHeight}}};
}

QString TextSection(const QString& section, const QString& value, int points, bool centred)
{
    return QString("[%1:TEXT]\nvalue=%2\nfont=Arial\nptsize=%3\nbold=true\njustify=center\ncolor=FFFFFFFF\n%4")
        .arg(section, value)
        .arg(points)
        .arg(centred ? "position=center\n" : "");
}

QString ButtonSection(int number, const char* style, const Place& p, const char* role, const QString& caption)
{
    const QString section = QString("BUTTON%1").arg(number);
    return QString("\n[%1]\nstyle=\\buttons\\%2.dbu\nposx=%3\nposy=%4\nwidth=%5\nheight=%6\nscheme=0\nrole=%7\n\n")
               .arg(section, style)
               .arg(p.x)
               .arg(p.y)
               .arg(p.w)
               .arg(p.h)
               .arg(role) +
           TextSection(section, caption, role == QString("entry") ? kLabelPoints : kNavPoints, true);
}

QRectF Scaled(const Place& p, double k)
{
    return QRectF(p.x * k, p.y * k, p.w * k, p.h * k);
}

// The icon: the template drawn small, its frames, labels, page buttons and a
// bar where the title stands, so the list shows how the page is laid out.
QImage TemplateIcon(const TemplateArt& t)
{
    const int iconW = 128, iconH = iconW * t.height / t.width;
    const double k = double(iconW) / t.width;
    QImage icon = Background(iconW, iconH, t.top, t.bottom);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRoundedRect(QRectF(iconW * 0.3, t.height * 0.085 * k, iconW * 0.4, 5), 2, 2);
    const QColor pill(60, 110, 190);
    for (const Slot& s : Slots(t)) {
        const QRectF f = Scaled(s.frame, k);
        p.setBrush(Vertical(f, t.frame.lighter(150), t.frame.darker(130)));
        p.setPen(QPen(t.frame.lighter(180), 1));
        p.drawRoundedRect(f, 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(pill);
        p.drawRoundedRect(Scaled(s.label, k).adjusted(0, 1, 0, -1), 2, 2);
    }
    for (const NavButton& b : NavButtons(t)) {
        p.setBrush(QString(b.role) == "prev" || QString(b.role) == "next" ? pill.darker(130) : QColor(230, 150, 50));
        p.drawRoundedRect(Scaled(b.place, k), 2, 2);
    }
    return icon;
}

// A menu template: a title, a frame and a named button for each slot, and
// the page buttons.
bool WriteTemplate(const QString& folder, const TemplateArt& t)
{
    const std::vector<Slot> cells = Slots(t);
    const std::vector<NavButton> nav = NavButtons(t);
    const bool main = t.kind == MenuKind::Main;
    QString text = QString("[MENUDEF]\nname=%1\nwidth=%2\nheight=%3\n\n"
                           "[ICON]\nasset=%4_icon.png\n\n"
                           "[BKGND]\nasset=%4_bkgnd.png\n\n"
                           "[DROPZONES]\nnum=%5\n")
                       .arg(t.name)
                       .arg(t.width)
                       .arg(t.height)
                       .arg(t.id)
                       .arg(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Place& f = cells[i].frame;
        text += QString("\n[DROPZONE%1]\nstyle=\\dropzones\\frame.ddz\nposx=%2\nposy=%3\nwidth=%4\nheight=%5\n")
                    .arg(i + 1)
                    .arg(f.x)
                    .arg(f.y)
                    .arg(f.w)
                    .arg(f.h);
    }
    text += QString("\n[TEXTS]\nnum=1\n\n[TEXT1]\nposx=%1\nposy=%2\n\n")
                .arg(t.width / 2)
                .arg(t.height * 10 / 100) +
            TextSection("TEXT1", main ? "Main Menu" : "Chapters", kTitlePoints, false);
    text += QString("\n[BUTTONS]\nnum=%1\n").arg(cells.size() + nav.size());
    int number = 0;
    for (std::size_t i = 0; i < cells.size(); ++i)
        text += ButtonSection(++number, "label", cells[i].label, "entry",
                              QString(main ? "Title %1" : "Chapter %1").arg(i + 1));
    for (const NavButton& b : nav)
        text += ButtonSection(++number, "pill", b.place, b.role, b.caption);
    return Save(Background(t.width, t.height, t.top, t.bottom), folder + "/" + t.id + "_bkgnd.png") &&
           Save(TemplateIcon(t), folder + "/" + t.id + "_icon.png") && WriteText(folder + "/" + t.file, text);
}

// ---- The main window's art: tool-bar strip, edit icons, About picture, program icon ----

constexpr QRgb kKeyGrey = 0xFFC0C0C0; // the strips' transparent colour

// One 24 x 24 glyph of the tool bar: simple shapes in a few colours.
void DrawGlyph(QPainter& p, int cell, int kind)
{
    p.save();
    p.translate(cell * 24, 0);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink(40, 60, 110), warm(200, 90, 40), green(40, 140, 70), red(190, 40, 40);
    p.setPen(QPen(ink, 1.5));
    switch (kind) {
    case 0: // wizard: a wand with a star
        p.drawLine(QPointF(5, 19), QPointF(15, 9));
        p.setBrush(QColor(240, 190, 40));
        p.drawPath(Star(QRectF(12, 2, 10, 10)));
        break;
    case 1: // new menu: a screen with two buttons
        p.setBrush(QColor(220, 230, 250));
        p.drawRect(QRectF(3, 4, 18, 15));
        p.setBrush(warm);
        p.drawRect(QRectF(6, 8, 12, 3));
        p.drawRect(QRectF(6, 13, 12, 3));
        break;
    case 2: // new track: a film strip
        p.setBrush(QColor(60, 60, 70));
        p.drawRect(QRectF(4, 3, 16, 18));
        p.setBrush(QColor(230, 230, 230));
        for (int y = 5; y < 20; y += 4) {
            p.drawRect(QRectF(5, y, 2, 2));
            p.drawRect(QRectF(17, y, 2, 2));
        }
        break;
    case 3: // new play list: lines with a triangle
        for (int y = 6; y <= 16; y += 5)
            p.drawLine(QPointF(10, y), QPointF(21, y));
        p.setBrush(green);
        p.drawPolygon(QPolygonF({QPointF(3, 4), QPointF(8, 7), QPointF(3, 10)}));
        break;
    case 4: // cut: scissors
        p.drawEllipse(QRectF(4, 14, 6, 6));
        p.drawEllipse(QRectF(14, 14, 6, 6));
        p.drawLine(QPointF(9, 15), QPointF(17, 3));
        p.drawLine(QPointF(15, 15), QPointF(7, 3));
        break;
    case 5: // copy: two sheets
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 3, 11, 14));
        p.drawRect(QRectF(9, 7, 11, 14));
        break;
    case 6: // paste: a board with a sheet
        p.setBrush(QColor(200, 160, 90));
        p.drawRect(QRectF(4, 4, 14, 17));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10, 9, 10, 12));
        break;
    case 7: // undo: an arrow to the left
    case 8: // redo: an arrow to the right
    {
        const bool back = kind == 7;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 2.5));
        p.drawArc(QRectF(5, 6, 14, 12), back ? 0 : 180 * 16, back ? 180 * 16 : -180 * 16);
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        const double x = back ? 5 : 19;
        p.drawPolygon(QPolygonF({QPointF(x - 4, 11), QPointF(x + 4, 11), QPointF(x, 17)}));
        break;
    }
    case 9: // build: a disc
        p.setBrush(QColor(170, 190, 230));
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.setBrush(QColor(192, 192, 192));
        p.drawEllipse(QRectF(10, 10, 4, 4));
        break;
    default: // stop: a red square
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawRect(QRectF(6, 6, 12, 12));
        break;
    }
    p.restore();
}

bool DrawAppArt(const QString& folder)
{
    QImage strip(11 * 24, 24, QImage::Format_ARGB32);
    strip.fill(kKeyGrey);
    {
        QPainter p(&strip);
        for (int i = 0; i < 11; ++i)
            DrawGlyph(p, i, i);
    }
    // Cut, Copy and Paste again, for the menus' icons.
    QImage edit(3 * 24, 24, QImage::Format_ARGB32);
    edit.fill(kKeyGrey);
    {
        QPainter p(&edit);
        for (int i = 0; i < 3; ++i)
            DrawGlyph(p, i, 4 + i);
    }
    QImage about = Background(420, 240, QColor(30, 50, 100), QColor(90, 40, 110));
    {
        QPainter p(&about);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawEllipse(QRectF(250, 40, 160, 160));
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QRectF(318, 108, 24, 24));
        // A row of stripes for the name's place: the picture holds no text.
        p.setBrush(QColor(255, 255, 255, 220));
        p.drawRoundedRect(QRectF(28, 70, 200, 14), 7, 7);
        p.setBrush(QColor(255, 255, 255, 140));
        p.drawRoundedRect(QRectF(28, 96, 140, 10), 5, 5);
    }
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    {
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(40, 60, 110), 1.5));
        p.setBrush(QColor(170, 190, 230));
        p.drawEllipse(QRectF(2, 2, 28, 28));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(12, 12, 8, 8));
    }
    return Save(strip, folder + "/app_toolbar.png") && Save(edit, folder + "/app_edit_icons.png") &&
           Save(about, folder + "/app_about.png") && Save(icon, folder + "/app_icon.png");
}

// ---- The menu editor's tool bar: 16 x 16 glyphs on the key grey ----

// Starts drawing the strip's 16 x 16 cell (p.restore() ends it). Hard edges:
// a blended edge would not match the key grey and show as a grey fringe on
// the bar.
void BeginCell(QPainter& p, int cell)
{
    p.save();
    p.translate(cell * 16, 0);
    p.setRenderHint(QPainter::Antialiasing, false);
}

void DrawEditorGlyph(QPainter& p, int cell)
{
    BeginCell(p, cell);
    const QColor ink(40, 60, 110), warm(200, 90, 40), green(40, 140, 70), red(190, 40, 40), pale(220, 230, 250);
    p.setPen(QPen(ink, 1));
    switch (cell) {
    case 0: // the menu picker: a box with a drop arrow
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 4.5, 13, 7));
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(9, 7), QPointF(13, 7), QPointF(11, 10)}));
        break;
    case 1: // new menu: a screen with a plus
    case 2: // delete menu: a screen with a cross
    case 3: // duplicate menu: two screens
        if (cell == 3) {
            p.setBrush(pale);
            p.drawRect(QRectF(4.5, 1.5, 10, 8));
        }
        p.setBrush(pale);
        p.drawRect(QRectF(1.5, cell == 3 ? 6.5 : 3.5, 10, 8));
        p.setBrush(warm);
        p.drawRect(QRectF(3.5, cell == 3 ? 8.5 : 5.5, 6, 2));
        if (cell == 1) {
            p.setPen(QPen(green, 2));
            p.drawLine(QPointF(12, 9), QPointF(12, 15));
            p.drawLine(QPointF(9, 12), QPointF(15, 12));
        } else if (cell == 2) {
            p.setPen(QPen(red, 2));
            p.drawLine(QPointF(9, 9), QPointF(15, 15));
            p.drawLine(QPointF(15, 9), QPointF(9, 15));
        }
        break;
    case 4: // menu settings: a picture with a note
        p.setBrush(QColor(120, 170, 220));
        p.drawRect(QRectF(1.5, 2.5, 13, 10));
        p.setBrush(green);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(2, 12), QPointF(7, 6), QPointF(11, 12)}));
        p.setBrush(ink);
        p.drawEllipse(QRectF(9, 10, 4, 3));
        p.setPen(QPen(ink, 1.2));
        p.drawLine(QPointF(12.5, 11.5), QPointF(12.5, 5));
        break;
    case 5: // view: an eye
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, 4.5, 13, 7));
        p.setBrush(ink);
        p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
        break;
    case 6: // button: a rounded bar
        p.setBrush(warm);
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 7), 3, 3);
        break;
    case 7: // drop zone: a dashed frame round a picture
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 1, Qt::DashLine));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 170, 220));
        p.drawRect(QRectF(4, 5, 8, 6));
        break;
    case 8: // text: a T over lines
        p.setPen(QPen(ink, 2));
        p.drawLine(QPointF(3, 3), QPointF(13, 3));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        break;
    case 9: // guides: two dashed lines across
        p.setPen(QPen(QColor(40, 120, 220), 1, Qt::DashLine));
        p.drawLine(QPointF(5.5, 0), QPointF(5.5, 16));
        p.drawLine(QPointF(0, 10.5), QPointF(16, 10.5));
        break;
    case 10: // snap: a magnet
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(red, 3));
        p.drawArc(QRectF(3, 2, 10, 10), 180 * 16, 180 * 16);
        p.drawLine(QPointF(3, 7), QPointF(3, 3));
        p.drawLine(QPointF(13, 7), QPointF(13, 3));
        p.setPen(QPen(QColor(230, 230, 230), 3));
        p.drawLine(QPointF(3, 3), QPointF(3, 1));
        p.drawLine(QPointF(13, 3), QPointF(13, 1));
        break;
    case 11: // TV-safe area: a frame inside a screen
        p.setBrush(QColor(60, 60, 70));
        p.drawRect(QRectF(0.5, 2.5, 15, 11));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(240, 200, 60), 1));
        p.drawRect(QRectF(3.5, 4.5, 9, 7));
        break;
    case 12: // outlines: a dotted box with corner handles
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 1, Qt::DotLine));
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        for (const QPointF& c : {QPointF(1, 2), QPointF(12, 2), QPointF(1, 11), QPointF(12, 11)})
            p.drawRect(QRectF(c, QSizeF(3, 3)));
        break;
    case 13: // names: a label tag
        p.setBrush(QColor(250, 230, 150));
        p.drawPolygon(QPolygonF({QPointF(1.5, 4.5), QPointF(11.5, 4.5), QPointF(14.5, 8), QPointF(11.5, 11.5),
                                 QPointF(1.5, 11.5)}));
        p.drawLine(QPointF(4, 8), QPointF(9, 8));
        break;
    case 14: // highlight: a star
        p.setBrush(QColor(240, 190, 40));
        p.drawPath(Star(QRectF(1, 1, 14, 14)));
        break;
    case 15: // play: a green triangle
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(13, 8), QPointF(4, 14)}));
        break;
    default: // stop: a red square
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawRect(QRectF(3, 3, 10, 10));
        break;
    }
    p.restore();
}

// A tool-bar strip of 16 x 16 cells on the key grey, each drawn by glyph.
bool DrawStrip(const QString& path, int cells, void (*glyph)(QPainter&, int))
{
    QImage strip(cells * 16, 16, QImage::Format_ARGB32);
    strip.fill(kKeyGrey);
    {
        QPainter p(&strip);
        for (int i = 0; i < cells; ++i)
            glyph(p, i);
    }
    return Save(strip, path);
}

bool DrawMenuEditorStrip(const QString& folder)
{
    return DrawStrip(folder + "/tb_menu_editor.png", 17, DrawEditorGlyph);
}

// The DVD map's bar, one cell per button: the filter, new menu (the menu
// editor's glyph), new track, new play list, move, link, delete, zoom and
// the links menu.
void DrawMapGlyph(QPainter& p, int cell)
{
    if (cell == 1) {
        DrawEditorGlyph(p, 1);
        return;
    }
    BeginCell(p, cell);
    const QColor ink(40, 60, 110), green(40, 140, 70), red(190, 40, 40);
    const QColor track(255, 188, 1), list(148, 207, 82), menu(74, 106, 203);
    p.setPen(QPen(ink, 1));
    auto plus = [&p, &green] {
        p.setPen(QPen(green, 2));
        p.drawLine(QPointF(12, 9), QPointF(12, 15));
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
    };
    switch (cell) {
    case 0: // the kind filter: a funnel
        p.setBrush(QColor(120, 170, 220));
        p.drawPolygon(QPolygonF({QPointF(1.5, 2.5), QPointF(14.5, 2.5), QPointF(9.5, 8.5), QPointF(9.5, 14.5),
                                 QPointF(6.5, 12.5), QPointF(6.5, 8.5)}));
        break;
    case 2: // new track: a film frame with a plus
        p.setBrush(track);
        p.drawRect(QRectF(1.5, 3.5, 10, 8));
        p.setBrush(ink);
        for (int x : {3, 6, 9})
            p.drawRect(QRectF(x, 4, 1, 1));
        plus();
        break;
    case 3: // new play list: lines with a plus
        p.setPen(QPen(list.darker(140), 2));
        for (int y : {3, 7, 11})
            p.drawLine(QPointF(1, y), QPointF(10, y));
        plus();
        break;
    case 4: // move: arrows to four sides
        p.setPen(QPen(ink, 1));
        p.drawLine(QPointF(8, 1), QPointF(8, 15));
        p.drawLine(QPointF(1, 8), QPointF(15, 8));
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(8, 0), QPointF(5, 3), QPointF(11, 3)}));
        p.drawPolygon(QPolygonF({QPointF(8, 16), QPointF(5, 13), QPointF(11, 13)}));
        p.drawPolygon(QPolygonF({QPointF(0, 8), QPointF(3, 5), QPointF(3, 11)}));
        p.drawPolygon(QPolygonF({QPointF(16, 8), QPointF(13, 5), QPointF(13, 11)}));
        break;
    case 5: // link: an arrow from one node to another
        p.setBrush(menu);
        p.drawRect(QRectF(0.5, 1.5, 6, 5));
        p.setBrush(track);
        p.drawRect(QRectF(9.5, 9.5, 6, 5));
        p.setPen(QPen(ink, 1));
        p.drawLine(QPointF(4, 7), QPointF(4, 12));
        p.drawLine(QPointF(4, 12), QPointF(8, 12));
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(9, 12), QPointF(6, 10), QPointF(6, 14)}));
        break;
    case 6: // delete: a red cross
        p.setPen(QPen(red, 2));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
        break;
    case 7: // zoom: a magnifier
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        p.setPen(QPen(ink, 2));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
        break;
    default: // the links menu: two nodes joined
        p.setBrush(menu);
        p.drawRect(QRectF(0.5, 5.5, 5, 5));
        p.setBrush(list);
        p.drawRect(QRectF(10.5, 5.5, 5, 5));
        p.setPen(QPen(ink, 1));
        p.drawLine(QPointF(6, 8), QPointF(10, 8));
        break;
    }
    p.restore();
}

bool DrawDvdMapStrip(const QString& folder)
{
    return DrawStrip(folder + "/tb_dvd_map.png", 9, DrawMapGlyph);
}

// An editor glyph drawn into another strip's cell.
void DrawEditorGlyphAt(QPainter& p, int cell, int glyph)
{
    p.save();
    p.translate((cell - glyph) * 16, 0);
    DrawEditorGlyph(p, glyph);
    p.restore();
}

// The marks the header bars put on an object's glyph: add, remove.
void DrawPlus(QPainter& p)
{
    p.setPen(QPen(QColor(40, 140, 70), 2));
    p.drawLine(QPointF(12, 9), QPointF(12, 15));
    p.drawLine(QPointF(9, 12), QPointF(15, 12));
}

void DrawCross(QPainter& p)
{
    p.setPen(QPen(QColor(190, 40, 40), 2));
    p.drawLine(QPointF(9, 9), QPointF(15, 15));
    p.drawLine(QPointF(15, 9), QPointF(9, 15));
}

// A film frame with its holes, the track's sign; its top-left corner at (x, y).
void DrawFilmFrame(QPainter& p, double x, double y)
{
    const QColor ink(40, 60, 110);
    p.setPen(QPen(ink, 1));
    p.setBrush(QColor(255, 188, 1));
    p.drawRect(QRectF(x + 0.5, y + 0.5, 10, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (double hole : {2.0, 5.0, 8.0}) {
        p.drawRect(QRectF(x + hole, y + 2, 1, 1));
        p.drawRect(QRectF(x + hole, y + 6, 1, 1));
    }
}

// The track editor's bar, one cell per button: the track picker, new,
// delete and duplicate track, the track menu, play, pause and stop.
void DrawTrackGlyph(QPainter& p, int cell)
{
    // The picker, play and stop are the menu editor's glyphs.
    const int shared = cell == 0 ? 0 : cell == 5 ? 15 : cell == 7 ? 16 : -1;
    if (shared >= 0) {
        DrawEditorGlyphAt(p, cell, shared);
        return;
    }
    BeginCell(p, cell);
    const QColor ink(40, 60, 110);
    switch (cell) {
    case 1: // new track
        DrawFilmFrame(p, 1, 3);
        DrawPlus(p);
        break;
    case 2: // delete track
        DrawFilmFrame(p, 1, 3);
        DrawCross(p);
        break;
    case 3: // duplicate track: two frames
        DrawFilmFrame(p, 4, 1);
        DrawFilmFrame(p, 1, 6);
        break;
    case 4: // the track menu: a frame with a drop arrow
        DrawFilmFrame(p, 0, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(11, 6), QPointF(16, 6), QPointF(13.5, 9.5)}));
        break;
    default: // pause: two bars
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRect(QRectF(4, 3, 3, 10));
        p.drawRect(QRectF(9, 3, 3, 10));
        break;
    }
    p.restore();
}

bool DrawTrackEditorStrip(const QString& folder)
{
    return DrawStrip(folder + "/tb_track_editor.png", 8, DrawTrackGlyph);
}

// Three rows of a list, the play list's sign: lines of the given length and
// thickness from (x, y), gap apart.
void DrawListRows(QPainter& p, double x, double y, double length = 9, double thick = 2, double gap = 4)
{
    p.setPen(QPen(QColor(148, 207, 82).darker(140), thick, Qt::SolidLine, Qt::FlatCap));
    for (int row = 0; row < 3; ++row)
        p.drawLine(QPointF(x, y + row * gap), QPointF(x + length, y + row * gap));
}

// The play-list editor's bar, one cell per button: the play-list picker,
// new, delete and duplicate play list, all tracks and empty.
void DrawPlaylistGlyph(QPainter& p, int cell)
{
    if (cell == 0) {
        DrawEditorGlyph(p, 0);
        return;
    }
    BeginCell(p, cell);
    const QColor ink(40, 60, 110);
    switch (cell) {
    case 1: // new play list
        DrawListRows(p, 1, 3);
        DrawPlus(p);
        break;
    case 2: // delete play list
        DrawListRows(p, 1, 3);
        DrawCross(p);
        break;
    case 3: // duplicate play list: two sheets of rows
        for (const QPointF& corner : {QPointF(5.5, 0.5), QPointF(0.5, 6.5)}) {
            p.setPen(QPen(ink, 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(corner, QSizeF(10, 9)));
            DrawListRows(p, corner.x() + 2, corner.y() + 2.5, 6, 1, 2);
        }
        break;
    case 4: // all tracks: a film sign before each row
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 188, 1));
        for (double row : {1.0, 6.0, 11.0})
            p.drawRect(QRectF(1, row, 4, 4));
        DrawListRows(p, 7, 3);
        break;
    default: // empty: a sheet without rows
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        p.setPen(QPen(QColor(190, 40, 40), 2));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
        break;
    }
    p.restore();
}

bool DrawPlaylistEditorStrip(const QString& folder)
{
    return DrawStrip(folder + "/tb_playlist_editor.png", 6, DrawPlaylistGlyph);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (const char* sub : {"shapes", "buttons", "dropzones", "templates"}) {
        if (!QDir(root).mkpath(sub)) {
            std::fprintf(stderr, "cannot make %s/%s\n", argv[1], sub);
            return 1;
        }
    }
    const QString shapes = root + "/shapes", buttons = root + "/buttons", zones = root + "/dropzones",
                  templates = root + "/templates";
    bool ok = DrawShape(shapes, "oval", "Oval", Oval, QColor(70, 130, 200)) &&
              DrawShape(shapes, "roundbox", "Rounded Box", RoundBox, QColor(200, 160, 60)) &&
              DrawShape(shapes, "star", "Star", Star, QColor(210, 90, 90));

    const ButtonArt art[] = {
        {"pill", "Pill", "roundbox", RoundBox, QColor(60, 110, 190), QColor(20, 40, 100), 200, 56,
         "ptsize=20\nposition=center\nincludehl=false\n"},
        {"disc", "Disc", "oval", Oval, QColor(60, 170, 110), QColor(10, 80, 50), 72, 72, "ptsize=14\n"},
        {"starburst", "Star Burst", "star", Star, QColor(230, 150, 50), QColor(150, 60, 20), 80, 80,
         "ptsize=14\nincludehl=true\n"},
        // The name under a picture frame of a template: a button that takes no
        // picture of its target, so its text stays on the menu's background.
        {"label", "Label", "roundbox", RoundBox, QColor(200, 160, 60), QColor(120, 80, 20), 200, 40,
         "ptsize=16\nposition=center\n", false},
    };
    for (const ButtonArt& b : art)
        ok = ok && DrawButton(buttons, b);
    ok = ok && DrawDropZone(zones, "frame", "Picture Frame", "roundbox", RoundBox, QColor(90, 90, 110),
                            QColor(30, 30, 45), 320, 240);
    ok = ok && DrawDropZone(zones, "ovalframe", "Oval Frame", "oval", Oval, QColor(110, 90, 140), QColor(40, 25, 60),
                            240, 180);

    // Main menus list with the extension dmn, chapter menus with dms; each in
    // a 4:3 and a 16:9 design, as a grid and as a list.
    const QColor night(20, 30, 70), plum(60, 20, 80), teal(10, 50, 60), ink(20, 20, 40), ember(70, 30, 20),
        wine(40, 10, 30), slate(40, 50, 60), coal(15, 18, 24);
    const TemplateArt menus[] = {
        {"gallery_main.dmn", "gallery_main", "Gallery", MenuKind::Main, 720, 540, false, 3, 2, night, plum,
         QColor(90, 90, 110)},
        {"gallery_chapters.dms", "gallery_chapters", "Gallery", MenuKind::Chapters, 720, 540, false, 2, 2, night,
         plum, QColor(90, 90, 110)},
        {"list_main.dmn", "list_main", "List", MenuKind::Main, 720, 540, true, 1, 5, ember, wine,
         QColor(120, 90, 80)},
        {"list_chapters.dms", "list_chapters", "List", MenuKind::Chapters, 720, 540, true, 1, 4, ember, wine,
         QColor(120, 90, 80)},
        {"wide_gallery_main.dmn", "wide_gallery_main", "Gallery 16:9", MenuKind::Main, 1024, 576, false, 3, 2, teal,
         ink, QColor(80, 110, 120)},
        {"wide_gallery_chapters.dms", "wide_gallery_chapters", "Gallery 16:9", MenuKind::Chapters, 1024, 576, false,
         2, 2, teal, ink, QColor(80, 110, 120)},
        {"wide_list_main.dmn", "wide_list_main", "List 16:9", MenuKind::Main, 1024, 576, true, 1, 5, slate, coal,
         QColor(100, 100, 120)},
        {"wide_list_chapters.dms", "wide_list_chapters", "List 16:9", MenuKind::Chapters, 1024, 576, true, 1, 4,
         slate, coal, QColor(100, 100, 120)},
    };
    for (const TemplateArt& t : menus)
        ok = ok && WriteTemplate(templates, t);
    ok = ok && DrawAppArt(root + "/lang") && DrawMenuEditorStrip(root + "/lang") && DrawDvdMapStrip(root + "/lang")
         && DrawTrackEditorStrip(root + "/lang") && DrawPlaylistEditorStrip(root + "/lang");
    return ok ? 0 : 1;
}
