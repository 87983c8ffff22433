// Device context: state, selections, clipping, shapes, fills, blits and paths.

#include "platform/gdi/CDC.h"

#include "platform/gdi/CDCPrivate.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPolygonF>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gdi_detail {

// Each non-null Held adds one to the object's holders. Copies count too, so a state kept by SaveDC
// holds its pen, brush, font and bitmap just as the current state does.
Held::Held(GdiObject* object) : m_object(object)
{
    if (m_object)
        m_object->holders.fetch_add(1);
}

Held::Held(const Held& other) : Held(other.m_object) {}

Held& Held::operator=(const Held& other)
{
    if (this != &other) {
        // The new object is counted before the old one is let go, so when both are the same object
        // the count goes up and back down and bitmapDc stays set.
        GdiObject* next = other.m_object;
        if (next)
            next->holders.fetch_add(1);
        Release();
        m_object = next;
    }
    return *this;
}

Held::~Held()
{
    Release();
}

void Held::Release()
{
    if (!m_object)
        return;
    // fetch_sub returns the count before the subtraction, so 1 means this was the last holder.
    // Only then is the bitmap free for another context; a saved state that still names it keeps it
    // bound.
    if (m_object->holders.fetch_sub(1) == 1 && m_object->type == OBJ_BITMAP)
        m_object->bitmapDc.store(nullptr);
    m_object = nullptr;
}

bool FontsAvailable()
{
    // Without an application object, or with a plain QCoreApplication, the answer is false: Qt's
    // fonts need a QGuiApplication.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->inherits("QGuiApplication");
}

// Puts the context back to the stock objects, with no saved states and no path. The creating
// methods must set external first, since it decides whether a default bitmap is selected.
void DcImpl::Reset()
{
    state = DcState();
    state.pen = Held(Lookup(GetStockObject(BLACK_PEN)));
    state.brush = Held(Lookup(GetStockObject(WHITE_BRUSH)));
    state.font = Held(Lookup(GetStockObject(SYSTEM_FONT)));
    if (!external)
        state.bitmap = Held(Lookup(DefaultBitmap()));
    saved.clear();
    font.reset();
    inPath = pathReady = pathSmooth = false;
    path = QPainterPath();
}

// Worked out anew on each call, so drawing follows the bitmap selected at that moment. A bitmap
// without pixels gives a default Surface, and callers then find nothing to draw on.
Surface DcImpl::CurrentSurface() const
{
    if (external)
        return externalSurface;
    const auto* bitmap = static_cast<const GdiBitmap*>(state.bitmap.get());
    Surface s;
    if (!bitmap || !bitmap->bits)
        return s;
    s.top = bitmap->TopRow();
    s.stride = bitmap->TopDownStride();
    s.width = bitmap->width;
    s.height = bitmap->height;
    return s;
}

// The clip region is stored as given and may reach beyond the pixels. Cutting it to the surface
// here matters because the drawing loops write through row pointers with no bounds check of their
// own.
QRegion DcImpl::DrawableRegion() const
{
    const QRegion all(CurrentSurface().Bounds());
    return state.hasClip ? all.intersected(state.clip) : all;
}

const QFont& DcImpl::Font() const
{
    // Built on first use and kept until the selected font can change: Select, RestoreDC, Reset and
    // DeleteDC each drop it. New code that replaces state.font has to do the same.
    if (!font)
        font = MakeQFont(FontLog());
    return *font;
}

// Puts the object in the slot for its type and returns the handle that was there. An unknown
// handle, another type, or a bitmap that cannot be taken gives null and leaves the selection as it
// was.
HGDIOBJ DcImpl::Select(HGDIOBJ handle)
{
    GdiObject* object = Lookup(handle);
    if (!object)
        return nullptr;
    Held* slot = nullptr;
    switch (object->type) {
    case OBJ_PEN: slot = &state.pen; break;
    case OBJ_BRUSH: slot = &state.brush; break;
    case OBJ_FONT:
        slot = &state.font;
        font.reset();
        break;
    case OBJ_BITMAP: {
        if (external)
            return nullptr;
        // A bitmap takes drawing from one context only; the stock 1 x 1 one
        // holds no pixels and is shared.
        if (!object->stock) {
            // The exchange claims a free bitmap in one step, so two contexts cannot both win it.
            // On failure expected receives the present owner, and selecting a bitmap this context
            // already holds still succeeds.
            const CDC* expected = nullptr;
            if (!object->bitmapDc.compare_exchange_strong(expected, &dc) && expected != &dc)
                return nullptr;
        }
        slot = &state.bitmap;
        break;
    }
    default:
        return nullptr;
    }
    // Read before the assignment, which overwrites the slot and may release the old object.
    HGDIOBJ previous = slot->handle();
    *slot = Held(object);
    return previous;
}

std::uint32_t DcImpl::BrushPixel(const GdiBrush& brush, int x, int y) const
{
    if (brush.style != BS_PATTERN)
        return ToPixel(brush.color);
    // The pattern repeats every 8 pixels and the highest bit is the leftmost: x = 10 gives column
    // 2 and a shift of 5. Masking with 7 also suits negative coordinates, as -1 gives column 7.
    if (brush.mono) {
        // Set bits take the background colour, clear bits the text colour.
        const bool set = (brush.monoRows[y & 7] >> (7 - (x & 7))) & 1;
        return ToPixel(set ? state.bkColor : state.textColor);
    }
    if (brush.patternWidth <= 0 || brush.patternHeight <= 0)
        return ToPixel(0);
    // The second remainder brings negative coordinates into range: with a width of 8, x = -1 gives
    // -1, then 7. Tiles are counted from device point 0, 0, so neighbouring fills join without a
    // seam.
    const int px = ((x % brush.patternWidth) + brush.patternWidth) % brush.patternWidth;
    const int py = ((y % brush.patternHeight) + brush.patternHeight) % brush.patternHeight;
    return brush.pattern[std::size_t(py) * std::size_t(brush.patternWidth) + std::size_t(px)] | 0xFF000000u;
}

ColorAt DcImpl::BrushColor(const GdiBrush& brush) const
{
    if (brush.style != BS_PATTERN) {
        const std::uint32_t c = ToPixel(brush.color);
        return [c](int, int) { return c; };
    }
    // The function keeps this and a reference to the brush, so it may be used only while both
    // live. It reads the text and background colours at each call.
    return [this, &brush](int x, int y) { return BrushPixel(brush, x, y); };
}

namespace {

std::atomic<bool> s_fastPaths{true};

} // namespace

void UseFastPaths(bool on)
{
    s_fastPaths = on;
}

bool FastPaths()
{
    // Relaxed order is enough, because the flag guards no other data; it only picks between two
    // ways of drawing.
    return s_fastPaths.load(std::memory_order_relaxed);
}

namespace {

// Whether two blocks of pixels share any byte.
bool SharePixels(const Surface& a, const Surface& b)
{
    if (!a.top || !b.top)
        return false;
    // A negative stride puts the top row at the highest address, hence the min and max. For 3 rows
    // of 10 pixels with stride -40 and the top row at byte 80, the rows start at 80 down to 0 and
    // the span is 0 to 120.
    auto span = [](const Surface& s) {
        const BYTE* first = s.top;
        const BYTE* last = s.top + std::ptrdiff_t(s.height - 1) * s.stride;
        return std::pair(std::min(first, last), std::max(first, last) + std::ptrdiff_t(s.width) * 4);
    };
    const auto [aBegin, aEnd] = span(a);
    const auto [bBegin, bEnd] = span(b);
    // The spans are half open, so blocks that merely touch do not count as shared. std::less
    // orders pointers into unrelated blocks, which the plain operator does not promise.
    return std::less<>()(aBegin, bEnd) && std::less<>()(bBegin, aEnd);
}

// A clip test that stays cheap for the common one-rectangle region.
class ClipTest {
public:
    explicit ClipTest(const QRegion& region) : m_region(region), m_simple(region.rectCount() <= 1)
    {
        if (m_simple)
            m_rect = region.boundingRect();
    }
    bool operator()(int x, int y) const
    {
        return m_simple ? m_rect.contains(x, y) : m_region.contains(QPoint(x, y));
    }

private:
    // Only a reference is kept, so the region must outlive the test; passing a temporary would
    // leave it dangling.
    const QRegion& m_region;
    bool m_simple;
    QRect m_rect;
};

// Mixes each colour byte by coverage from 0 to 255, with 127 added so the division rounds to
// nearest. For colour 200 over 100 at coverage 128: (25600 + 12700 + 127) / 255 = 150. The result
// is opaque whatever the alpha of the inputs.
std::uint32_t Blend(std::uint32_t color, std::uint32_t dest, unsigned coverage)
{
    const unsigned inv = 255 - coverage;
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned c = (color >> shift) & 0xFF;
        const unsigned d = (dest >> shift) & 0xFF;
        out |= ((c * coverage + d * inv + 127) / 255) << shift;
    }
    return out;
}

// Dash lengths of the cosmetic pen styles, on and off in turn.
const std::vector<int>& DashPattern(UINT style)
{
    // An empty list stands for a solid line; ThinLine tests for it before it reads a dash length.
    static const std::vector<int> kSolid;
    static const std::vector<int> kDash{18, 6};
    static const std::vector<int> kDot{3, 3};
    static const std::vector<int> kDashDot{9, 6, 3, 6};
    static const std::vector<int> kDashDotDot{9, 3, 3, 3, 3, 3};
    switch (style & PS_STYLE_MASK) {
    case PS_DASH: return kDash;
    case PS_DOT: return kDot;
    case PS_DASHDOT: return kDashDot;
    case PS_DASHDOTDOT: return kDashDotDot;
    default: return kSolid;
    }
}

} // namespace

int KindOf(const QRegion& region)
{
    if (region.isEmpty())
        return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The right and bottom sides are exclusive while QRect's corners are inclusive, hence the step
// back by one. With no offset, 2, 3 to 5, 7 becomes pixels 2..4 by 3..6. The corners may come in
// either order, and equal sides give an empty rectangle.
QRect DcImpl::DeviceRect(long long left, long long top, long long right, long long bottom) const
{
    const QPoint a = ToDevice(std::min(left, right), std::min(top, bottom));
    const QPoint b = ToDevice(std::max(left, right), std::max(top, bottom));
    if (a.x() == b.x() || a.y() == b.y())
        return QRect();
    return QRect(a, b - QPoint(1, 1));
}

// Unlike DeviceRect, a reversed rectangle counts as empty here. Intersecting the clip with it
// leaves nothing visible, and excluding it removes nothing.
QRegion DcImpl::LogicalRect(int left, int top, int right, int bottom) const
{
    if (right <= left || bottom <= top)
        return QRegion();
    return QRegion(DeviceRect(left, top, right, bottom));
}

// Takes a region in device coordinates and stores the combined clip. The answer describes what
// remains drawable on the surface, so a region lying wholly off the pixels reports NULLREGION. An
// unknown mode changes nothing.
int DcImpl::CombineClip(const QRegion& region, int mode)
{
    // Without a clip region everything on the pixels counts as visible.
    const QRegion current = state.hasClip ? state.clip : QRegion(CurrentSurface().Bounds());
    switch (mode) {
    case RGN_COPY: state.clip = region; break;
    case RGN_AND: state.clip = current.intersected(region); break;
    case RGN_OR: state.clip = current.united(region); break;
    case RGN_XOR: state.clip = current.xored(region); break;
    case RGN_DIFF: state.clip = current.subtracted(region); break;
    default: return RGN_ERROR;
    }
    state.hasClip = true;
    return KindOf(DrawableRegion());
}

// Applies a raster operation with a pattern but no source to a device rectangle, cut to the
// drawable region. The caller passes a null brush when the operation reads no pattern, and must
// sort out BS_NULL brushes beforehand. The pen's ROP2 mode plays no part.
void DcImpl::PatBltDevice(const QRect& rect, DWORD rop, const GdiBrush* brush)
{
    const Surface s = CurrentSurface();
    if (FastPaths() && !(brush && brush->style == BS_PATTERN)) {
        // One pattern colour everywhere: an operation that does not read the
        // destination gives every pixel the same value, a row at a time.
        const std::uint32_t p = brush ? BrushPixel(*brush, 0, 0) : 0xFF000000u;
        const bool readsDest = RopUsesDest(rop);
        // Computed with a destination of 0, so the value is good only for operations that ignore
        // the destination; the others are worked out pixel by pixel below.
        const std::uint32_t pixel = Rop3(rop, p, 0, 0);
        ForEachDrawable(rect, [&](const QRect& r) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                std::uint32_t* row = s.Row(y);
                if (!readsDest) {
                    FillPixels(row + r.left(), r.width(), pixel);
                    continue;
                }
                for (int x = r.left(); x <= r.right(); ++x)
                    row[x] = Rop3(rop, p, 0, row[x]);
            }
        });
        return;
    }
    const QRegion area = DrawableRegion().intersected(rect);
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            std::uint32_t* row = s.Row(y);
            for (int x = r.left(); x <= r.right(); ++x) {
                // The colour is asked for at the device position, not relative to the rectangle,
                // so a pattern split over several clip rectangles stays aligned.
                const std::uint32_t p = brush ? BrushPixel(*brush, x, y) : 0xFF000000u;
                row[x] = Rop3(rop, p, 0, row[x]);
            }
        }
    }
}

// The counterpart of PatBltDevice for shapes: colours are combined through the current ROP2 mode,
// so the inside of a Rectangle follows SetROP2 as its outline does.
void DcImpl::FillDeviceRect(const QRect& rect, const ColorAt& color)
{
    const Surface s = CurrentSurface();
    const QRegion area = DrawableRegion().intersected(rect);
    const int mode = state.rop2;
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            std::uint32_t* row = s.Row(y);
            for (int x = r.left(); x <= r.right(); ++x)
                row[x] = Rop2(mode, color(x, y), row[x]);
        }
    }
}

namespace {

// Cuts a long segment to the box (Liang-Barsky), so stepping along it costs
// no more than the pixels it can touch. False when it misses the box.
bool ClipSegment(QPoint& from, QPoint& to, const QRect& box)
{
    const double x0 = from.x();
    const double y0 = from.y();
    const double dx = double(to.x()) - x0;
    const double dy = double(to.y()) - y0;
    double t0 = 0.0;
    double t1 = 1.0;
    // One entry for each side: left, right, top, bottom. A negative p means the segment enters
    // across that side and raises t0; a positive p means it leaves and lowers t1. A zero p runs
    // parallel to the side and misses the box if q is negative.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - box.left(), box.right() - x0, y0 - box.top(), box.bottom() - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPoint start(int(std::lround(x0 + t0 * dx)), int(std::lround(y0 + t0 * dy)));
    // From 0, 0 to 100000, 0 in a box whose right side is 800, t1 is 0.008 and this end is 800, 0.
    // The new to is then one step on, at 801, because ThinLine does not draw its end point.
    const QPoint end(int(std::lround(x0 + t1 * dx)), int(std::lround(y0 + t1 * dy)));
    // A cut end lies outside the drawable pixels, where leaving it out changes nothing.
    if (t1 < 1.0)
        to = end + QPoint(to.x() > end.x() ? 1 : to.x() < end.x() ? -1 : 0, to.y() > end.y() ? 1 : to.y() < end.y() ? -1 : 0);
    from = start;
    return true;
}

// Lines of up to 32768 steps are walked from end to end. The cut rounds to whole pixels, so it is
// kept for lines where the walk itself would cost too much.
constexpr int kLongLine = 1 << 15;

} // namespace

// Draws a line one pixel wide through the current ROP2 mode, without its end point. Solid level
// and upright lines are written as spans; the others are stepped pixel by pixel. Equal ends draw
// nothing, and each call starts its dash pattern afresh.
void DcImpl::ThinLine(QPoint from, QPoint to, std::uint32_t color, UINT penStyle)
{
    const Surface s = CurrentSurface();
    const QRegion region = DrawableRegion();
    if (region.isEmpty())
        return;
    // The box is one pixel wider than the drawable area on each side, so a cut end falls on a
    // pixel that would not be drawn anyway.
    if (std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y())) > kLongLine &&
        !ClipSegment(from, to, region.boundingRect().adjusted(-1, -1, 1, 1)))
        return;
    const std::vector<int>& dashes = DashPattern(penStyle);
    if (FastPaths() && dashes.empty() && (from.x() == to.x() || from.y() == to.y())) {
        // A solid level or upright line: the pixels the steps below would
        // visit (the end point left out), a span for each band of the clip.
        if (from == to)
            return;
        const bool level = from.y() == to.y();
        const int a = level ? from.x() : from.y();
        const int b = level ? to.x() : to.y();
        // Leaves out the end point in both directions: from 2 to 6 the span is 2..5, from 6 to 2
        // it is 3..6.
        const int first = a < b ? a : b + 1;
        const int last = a < b ? b - 1 : a;
        const int across = level ? from.y() : from.x();
        const int mode = state.rop2;
        for (const QRect& r : region) {
            if (level ? (across < r.top() || across > r.bottom()) : (across < r.left() || across > r.right()))
                continue;
            const int lo = std::max(first, level ? r.left() : r.top());
            const int hi = std::min(last, level ? r.right() : r.bottom());
            if (lo > hi)
                continue;
            if (level) {
                std::uint32_t* row = s.Row(across);
                if (mode == R2_COPYPEN)
                    FillPixels(row + lo, hi - lo + 1, color);
                else
                    for (int x = lo; x <= hi; ++x)
                        row[x] = Rop2(mode, color, row[x]);
            } else {
                for (int y = lo; y <= hi; ++y) {
                    std::uint32_t& pixel = s.Row(y)[across];
                    pixel = Rop2(mode, color, pixel);
                }
            }
        }
        return;
    }
    const ClipTest visible(region);
    int dashIndex = 0;
    int dashLeft = dashes.empty() ? 0 : dashes[0];
    long long x = from.x();
    long long y = from.y();
    const long long dx = std::llabs(static_cast<long long>(to.x()) - from.x());
    const long long dy = -std::llabs(static_cast<long long>(to.y()) - from.y());
    const int sx = from.x() < to.x() ? 1 : -1;
    const int sy = from.y() < to.y() ? 1 : -1;
    // dy is held negative, and err says how far the walk has strayed from the true line. From 0, 0
    // to 4, 2 it starts at 4 - 2 = 2 and visits 0, 0, then 1, 1, then 2, 1, then 3, 2, stopping at
    // the end point. One round may step in both directions.
    long long err = dx + dy;
    // The end point is left out, so joined lines touch each pixel once.
    while (!(x == to.x() && y == to.y())) {
        const bool on = dashes.empty() || (dashIndex % 2) == 0;
        if (on && visible(int(x), int(y))) {
            std::uint32_t& pixel = s.Row(int(y))[x];
            pixel = Rop2(state.rop2, color, pixel);
        }
        // Counted for pixels outside the clip too, so clipping part of a line does not shift the
        // dashes of the rest. Even entries are drawn and odd ones are gaps.
        if (!dashes.empty() && --dashLeft <= 0) {
            dashIndex = (dashIndex + 1) % int(dashes.size());
            dashLeft = dashes[std::size_t(dashIndex)];
        }
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Draws into a transparent image whose top left pixel stands for bounds.topLeft(), so draw can
// work in device coordinates. Only the alpha of the result is used, as coverage; the painted
// colour does not matter.
QImage DcImpl::RenderMask(const QRect& bounds, bool smooth, const std::function<void(QPainter&)>& draw)
{
    QImage mask(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(0);
    {
        // The inner block ends the painter before the image is handed back, since an image must
        // not be passed on while it is being painted.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing, smooth);
        painter.setRenderHint(QPainter::TextAntialiasing, smooth);
        painter.translate(-bounds.left(), -bounds.top());
        draw(painter);
    }
    return mask;
}

// Keeps the coverage alone, one byte a pixel instead of four: a 64 x 64 mask takes 4096 bytes
// rather than 16384.
QImage DcImpl::KeptMask(const QImage& mask)
{
    return mask.convertToFormat(QImage::Format_Alpha8);
}

// Paints color wherever the mask has coverage. The region must lie within bounds, the rectangle
// the mask was rendered for, because the mask is indexed without a check.
void DcImpl::ApplyMask(const QRegion& region, const QRect& bounds, const QImage& mask, const ColorAt& color,
                       bool useRop2)
{
    const Surface s = CurrentSurface();
    const int mode = useRop2 ? state.rop2 : R2_COPYPEN;
    const bool alphaOnly = mask.format() == QImage::Format_Alpha8;
    for (const QRect& r : region) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const uchar* line = mask.constScanLine(y - bounds.top());
            const auto* cover = reinterpret_cast<const std::uint32_t*>(line);
            std::uint32_t* row = s.Row(y);
            for (int x = r.left(); x <= r.right(); ++x) {
                const unsigned a = alphaOnly ? line[x - bounds.left()] : cover[x - bounds.left()] >> 24;
                if (a == 0)
                    continue;
                // Partial coverage can be blended only for a plain copy. The other modes combine
                // bits, so a pixel counts as covered from 128 up and is otherwise left alone.
                if (mode == R2_COPYPEN)
                    row[x] = a == 255 ? color(x, y) : Blend(color(x, y), row[x], a);
                else if (a >= 128)
                    row[x] = Rop2(mode, color(x, y), row[x]);
            }
        }
    }
}

// Renders the mask only for the visible part of the box, so a huge shape costs no more than the
// pixels it can reach. With nothing visible, draw is not called.
void DcImpl::Cover(const QRect& box, bool smooth, const std::function<void(QPainter&)>& draw,
                   const ColorAt& color, bool useRop2)
{
    const QRegion region = DrawableRegion().intersected(box);
    if (region.isEmpty())
        return;
    const QRect bounds = region.boundingRect();
    ApplyMask(region, bounds, RenderMask(bounds, smooth, draw), color, useRop2);
}

namespace {

// The box a shape's coverage is looked for in.
QRect CoverBox(const QPainterPath& outline)
{
    return outline.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
}

// A shape as the mask cache knows it: what it is made for, a parameter
// (pen width or fill rule), smoothing and every element's exact coordinates.
std::string ShapeKey(char kind, int parameter, bool smooth, const QPainterPath& shape)
{
    std::string key;
    key.reserve(8 + std::size_t(shape.elementCount()) * (1 + 2 * sizeof(double)));
    key.push_back(kind);
    key.push_back(smooth ? 1 : 0);
    key.push_back(char(shape.fillRule()));
    // The raw bytes go in at fixed sizes, so fields cannot run into one another. Coordinates must
    // match bit for bit: the same arrowhead one pixel further on is a separate entry.
    key.append(reinterpret_cast<const char*>(&parameter), sizeof parameter);
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element e = shape.elementAt(i);
        key.push_back(char(e.type));
        key.append(reinterpret_cast<const char*>(&e.x), sizeof e.x);
        key.append(reinterpret_cast<const char*>(&e.y), sizeof e.y);
    }
    return key;
}

// outline and box depend on the key alone and stay as made. mask and bounds follow the clip and
// are replaced whenever the visible part changes.
struct ShapeMask {
    QPainterPath outline;
    QRect box;
    QRect bounds; // the clip's bounds within box the mask was rendered for
    QImage mask;
};

// Only small shapes are kept (dots, arrowheads, handles: what is drawn many
// times over); the cache is emptied when it holds too many entries or mask
// bytes (one a pixel), so a long drag over many places cannot grow it without
// end.
constexpr long long kMaxCachedBoxPixels = 64 * 64;
constexpr std::size_t kMaxShapeMasks = 4096;
// Checked only when a new entry is added, so the total can pass the limit a little. 512 full masks
// of 64 x 64 pixels reach it.
constexpr long long kMaxShapeMaskBytes = 2 << 20;

struct ShapeMaskCache {
    std::unordered_map<std::string, ShapeMask> masks;
    long long bytes = 0;
};

ShapeMaskCache& ShapeMasks()
{
    // Each thread has its own cache, so no lock is needed and a reference to an entry cannot be
    // invalidated by another thread.
    thread_local ShapeMaskCache cache;
    return cache;
}

} // namespace

// Draws a shape through a mask kept under key, calling outline only when the key is new. The key
// must therefore name all that affects the coverage. Colour, ROP2 mode and clip are applied
// afterwards and do not belong in it.
void DcImpl::CoverCached(std::string key, const std::function<QPainterPath()>& outline, bool smooth,
                         const ColorAt& color)
{
    ShapeMaskCache& cache = ShapeMasks();
    auto found = cache.masks.find(key);
    if (found == cache.masks.end()) {
        ShapeMask made;
        made.outline = outline();
        made.box = CoverBox(made.outline);
        // A large shape is drawn straight away and not entered, so its outline is made again each
        // time. The area is taken in long long because the sides of a far-reaching box could
        // overflow an int.
        if (static_cast<long long>(made.box.width()) * made.box.height() > kMaxCachedBoxPixels) {
            const QPainterPath& path = made.outline;
            Cover(
                made.box, smooth, [&path](QPainter& painter) { painter.fillPath(path, Qt::white); }, color);
            return;
        }
        // Emptied before the new entry goes in, so the entry used below is not among those thrown
        // away.
        if (cache.masks.size() >= kMaxShapeMasks || cache.bytes >= kMaxShapeMaskBytes) {
            cache.masks.clear();
            cache.bytes = 0;
        }
        found = cache.masks.emplace(std::move(key), std::move(made)).first;
    }
    ShapeMask& entry = found->second;
    const QRegion region = DrawableRegion().intersected(entry.box);
    if (region.isEmpty())
        return;
    const QRect bounds = region.boundingRect();
    // A mask fits only the bounds it was rendered for. A clip of another form with the same bounds
    // can share it, because ApplyMask visits only the pixels of the region.
    if (entry.mask.isNull() || entry.bounds != bounds) {
        const QPainterPath& path = entry.outline;
        // A new entry has a null image of zero bytes, so the same subtraction serves both a first
        // rendering and a replacement.
        cache.bytes -= entry.mask.sizeInBytes();
        entry.mask =
            KeptMask(RenderMask(bounds, smooth, [&path](QPainter& painter) { painter.fillPath(path, Qt::white); }));
        entry.bounds = bounds;
        cache.bytes += entry.mask.sizeInBytes();
    }
    ApplyMask(region, bounds, entry.mask, color, true);
}

// Turns the pen's stroke into an outline and fills that, with round caps and joins. The dash style
// is not consulted here, so a wide pen draws solid lines.
void DcImpl::StrokeShape(const QPainterPath& shape, bool smooth)
{
    if (PenIsNull())
        return;
    // Qt ignores a pen of 32768 pixels or more and keeps its 1-pixel width;
    // its widest pen already reaches across any picture this layer holds.
    constexpr int kMaxPenWidth = (1 << 15) - 1;
    // The lower bound makes a pen of width 0 draw one pixel wide.
    const int width = std::clamp(PenWidth(), 1, kMaxPenWidth);
    const auto outlineOf = [&shape, width] {
        QPen pen(Qt::white);
        pen.setWidth(width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        return QPainterPathStroker(pen).createStroke(shape);
    };
    const std::uint32_t color = ToPixel(Pen().log.lopnColor);
    const ColorAt penColor = [color](int, int) { return color; };
    if (FastPaths()) {
        CoverCached(ShapeKey('s', width, smooth, shape), outlineOf, smooth, penColor);
        return;
    }
    const QPainterPath outline = outlineOf();
    Cover(
        CoverBox(outline), smooth, [&](QPainter& painter) { painter.fillPath(outline, Qt::white); }, penColor);
}

void DcImpl::FillShape(const QPainterPath& shape, bool smooth)
{
    if (BrushIsNull())
        return;
    QPainterPath filled = shape;
    // Set before the key is made, because ShapeKey reads the fill rule from the path; the two poly
    // fill modes then get separate masks.
    filled.setFillRule(state.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    if (FastPaths()) {
        CoverCached(ShapeKey('f', 0, smooth, filled), [&filled] { return filled; }, smooth, BrushColor(Brush()));
        return;
    }
    Cover(
        CoverBox(filled), smooth, [&](QPainter& painter) { painter.fillPath(filled, Qt::white); },
        BrushColor(Brush()));
}

} // namespace gdi_detail

using namespace gdi_detail;

CDC::CDC() : m_impl(std::make_unique<DcImpl>(*this)) {}

CDC::~CDC()
{
    DeleteDC();
}

// Starts a memory context with the default bitmap; real pixels come once a bitmap is selected. It
// fails if this object already is a context. The handle is the object's own address, so the object
// must stay in place while the handle is in use.
BOOL CDC::CreateCompatibleDC(CDC* /*model*/)
{
    if (m_hDC)
        return FALSE;
    m_impl->external = false;
    m_impl->externalSurface = Surface();
    m_impl->Reset();
    m_hDC = this;
    return TRUE;
}

// Draws on pixels the caller owns: only the pointer is kept, so they must outlive the context. The
// stride may be negative for rows stored bottom up, but its size must hold at least 4 bytes a
// pixel.
BOOL CDC::CreateOnBits(BYTE* topRow, int width, int height, std::ptrdiff_t stride)
{
    if (m_hDC || !topRow || width <= 0 || height <= 0 || std::llabs(stride) < static_cast<long long>(width) * 4)
        return FALSE;
    m_impl->external = true;
    m_impl->externalSurface = Surface{topRow, stride, width, height};
    m_impl->Reset();
    m_hDC = this;
    return TRUE;
}

BOOL CDC::CreateOnImage(QImage* image)
{
    // These formats keep B, G, R, A bytes in memory on this platform.
    if (!image || image->isNull() ||
        (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32 &&
         image->format() != QImage::Format_ARGB32_Premultiplied))
        return FALSE;
    // bits() first gives the image a copy of its own if it shares its pixels with others. The
    // address is then held by the context, so the image must not be destroyed, resized or made to
    // detach until DeleteDC.
    return CreateOnBits(image->bits(), image->width(), image->height(), image->bytesPerLine());
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    // Dropping the current and the saved states releases their objects, which lets a bitmap be
    // selected into another context. Pixels passed to CreateOnBits are forgotten, not freed.
    m_impl->state = DcState();
    m_impl->saved.clear();
    m_impl->font.reset();
    m_impl->external = false;
    m_impl->externalSurface = Surface();
    m_hDC = nullptr;
    return TRUE;
}

int CDC::GetDeviceCaps(int index) const
{
    const Surface s = m_impl->CurrentSurface();
    switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return s.width;
    case VERTRES: return s.height;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
    }
}

CPen* CDC::SelectObject(CPen* pen)
{
    return pen && m_hDC ? CPen::FromHandle(m_impl->Select(pen->m_hObject)) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    return brush && m_hDC ? CBrush::FromHandle(m_impl->Select(brush->m_hObject)) : nullptr;
}

CFont* CDC::SelectObject(CFont* font)
{
    return font && m_hDC ? CFont::FromHandle(m_impl->Select(font->m_hObject)) : nullptr;
}

// Null can also mean a refusal: the bitmap is held by another context, or this one draws on pixels
// passed to CreateOnBits.
CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return bitmap && m_hDC ? CBitmap::FromHandle(m_impl->Select(bitmap->m_hObject)) : nullptr;
}

int CDC::SelectObject(CRgn* region)
{
    return SelectClipRgn(region);
}

HGDIOBJ CDC::SelectObject(HGDIOBJ object)
{
    if (!m_hDC)
        return nullptr;
    // A region becomes the clip region; the answer is its kind, as a handle.
    if (const auto* region = LookupAs<GdiRegion>(object, OBJ_REGION))
        return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(m_impl->CombineClip(region->region, RGN_COPY)));
    return m_impl->Select(object);
}

CGdiObject* CDC::SelectStockObject(int id)
{
    HGDIOBJ handle = GetStockObject(id);
    switch (GetObjectType(handle)) {
    case OBJ_PEN: return CPen::FromHandle(m_impl->Select(handle));
    case OBJ_BRUSH: return CBrush::FromHandle(m_impl->Select(handle));
    case OBJ_FONT: return CFont::FromHandle(m_impl->Select(handle));
    default: return nullptr;
    }
}

CPen* CDC::GetCurrentPen() const
{
    return CPen::FromHandle(m_impl->state.pen.handle());
}

CBrush* CDC::GetCurrentBrush() const
{
    return CBrush::FromHandle(m_impl->state.brush.handle());
}

CFont* CDC::GetCurrentFont() const
{
    return CFont::FromHandle(m_impl->state.font.handle());
}

CBitmap* CDC::GetCurrentBitmap() const
{
    return CBitmap::FromHandle(m_impl->state.bitmap.handle());
}

int CDC::SaveDC()
{
    if (!m_hDC)
        return 0;
    // Copies the whole state, clip and origins included, and returns the level counted from 1. A
    // path being recorded is kept outside the state and is not saved.
    m_impl->saved.push_back(m_impl->state);
    return int(m_impl->saved.size());
}

BOOL CDC::RestoreDC(int level)
{
    auto& saved = m_impl->saved;
    const int count = int(saved.size());
    // A negative level counts back from the newest: with 3 saved, -1 means level 3 and -2 level 2.
    // Restoring level 2 also drops level 3 and leaves one saved state.
    const int target = level < 0 ? count + level + 1 : level;
    if (!m_hDC || level == 0 || target < 1 || target > count)
        return FALSE;
    m_impl->state = saved[std::size_t(target - 1)];
    saved.resize(std::size_t(target - 1));
    // The cached font was made for the selection just replaced.
    m_impl->font.reset();
    return TRUE;
}

// For settings that take any value unchecked. Those with a limited range are written out below, so
// that a wrong value can be refused.
#define TQ_GDI_SETTER(Setter, Getter, Type, field) \
    Type CDC::Setter(Type value)                   \
    {                                              \
        Type previous = m_impl->state.field;       \
        m_impl->state.field = value;               \
        return previous;                           \
    }                                              \
    Type CDC::Getter() const { return m_impl->state.field; }

TQ_GDI_SETTER(SetTextColor, GetTextColor, COLORREF, textColor)
TQ_GDI_SETTER(SetBkColor, GetBkColor, COLORREF, bkColor)
TQ_GDI_SETTER(SetStretchBltMode, GetStretchBltMode, int, stretchMode)
#undef TQ_GDI_SETTER

int CDC::SetBkMode(int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return std::exchange(m_impl->state.bkMode, mode);
}

int CDC::GetBkMode() const
{
    return m_impl->state.bkMode;
}

int CDC::SetROP2(int mode)
{
    // A mode outside the range is refused with 0 and the current one stays. SetBkMode and
    // SetPolyFillMode answer a wrong mode in the same way.
    if (mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    return std::exchange(m_impl->state.rop2, mode);
}

int CDC::GetROP2() const
{
    return m_impl->state.rop2;
}

int CDC::SetPolyFillMode(int mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    return std::exchange(m_impl->state.polyFillMode, mode);
}

int CDC::GetPolyFillMode() const
{
    return m_impl->state.polyFillMode;
}

POINT CDC::SetWindowOrg(int x, int y)
{
    return std::exchange(m_impl->state.windowOrg, POINT{x, y});
}

POINT CDC::GetWindowOrg() const
{
    return m_impl->state.windowOrg;
}

POINT CDC::OffsetWindowOrg(int dx, int dy)
{
    const POINT old = m_impl->state.windowOrg;
    return SetWindowOrg(old.x + dx, old.y + dy);
}

POINT CDC::SetViewportOrg(int x, int y)
{
    return std::exchange(m_impl->state.viewportOrg, POINT{x, y});
}

POINT CDC::GetViewportOrg() const
{
    return m_impl->state.viewportOrg;
}

POINT CDC::OffsetViewportOrg(int dx, int dy)
{
    const POINT old = m_impl->state.viewportOrg;
    return SetViewportOrg(old.x + dx, old.y + dy);
}

void CDC::LPtoDP(POINT* points, int count) const
{
    const QPoint d = m_impl->Offset();
    for (int i = 0; points && i < count; ++i) {
        points[i].x += d.x();
        points[i].y += d.y();
    }
}

void CDC::LPtoDP(RECT* rect) const
{
    // Treats the rectangle as two points, left with top and right with bottom, which relies on
    // RECT being four LONGs in that order.
    if (rect)
        LPtoDP(reinterpret_cast<POINT*>(rect), 2);
}

void CDC::DPtoLP(POINT* points, int count) const
{
    const QPoint d = m_impl->Offset();
    for (int i = 0; points && i < count; ++i) {
        points[i].x -= d.x();
        points[i].y -= d.y();
    }
}

void CDC::DPtoLP(RECT* rect) const
{
    if (rect)
        DPtoLP(reinterpret_cast<POINT*>(rect), 2);
}

int CDC::SelectClipRgn(CRgn* region)
{
    return SelectClipRgn(region, RGN_COPY);
}

// The region is taken in device coordinates: unlike the rectangle calls below, the origins are not
// added. Its shape is copied into the state, so later changes to the CRgn do not affect the clip.
int CDC::SelectClipRgn(CRgn* region, int mode)
{
    if (!m_hDC)
        return RGN_ERROR;
    const GdiRegion* source = region ? LookupAs<GdiRegion>(region->m_hObject, OBJ_REGION) : nullptr;
    if (!source) {
        // Only RGN_COPY may pass no region: it removes the clip region.
        if (mode != RGN_COPY || region)
            return RGN_ERROR;
        // Clearing hasClip makes the whole surface drawable again; an empty clip with the flag
        // still set would hide everything.
        m_impl->state.hasClip = false;
        m_impl->state.clip = QRegion();
        return KindOf(m_impl->DrawableRegion());
    }
    return m_impl->CombineClip(source->region, mode);
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    return m_hDC ? m_impl->CombineClip(m_impl->LogicalRect(left, top, right, bottom), RGN_AND) : RGN_ERROR;
}

int CDC::IntersectClipRect(const RECT* rect)
{
    return rect ? IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom) : RGN_ERROR;
}

int CDC::ExcludeClipRect(int left, int top, int right, int bottom)
{
    return m_hDC ? m_impl->CombineClip(m_impl->LogicalRect(left, top, right, bottom), RGN_DIFF) : RGN_ERROR;
}

int CDC::ExcludeClipRect(const RECT* rect)
{
    return rect ? ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom) : RGN_ERROR;
}

int CDC::GetClipBox(RECT* rect) const
{
    if (!m_hDC || !rect)
        return RGN_ERROR;
    // Reports the visible bounds in logical units with right and bottom exclusive. Visible columns
    // 0..99 under an offset of 10 give left -10 and right 90.
    const QRegion region = m_impl->DrawableRegion();
    const QRect box = region.boundingRect();
    const QPoint d = m_impl->Offset();
    *rect = region.isEmpty() ? RECT{}
                             : RECT{box.left() - d.x(), box.top() - d.y(), box.left() + box.width() - d.x(),
                                    box.top() + box.height() - d.y()};
    return KindOf(region);
}

BOOL CDC::PtVisible(int x, int y) const
{
    return m_hDC && m_impl->DrawableRegion().contains(m_impl->ToDevice(x, y));
}

BOOL CDC::RectVisible(const RECT* rect) const
{
    if (!m_hDC || !rect)
        return FALSE;
    return m_impl->DrawableRegion().intersects(m_impl->DeviceRect(rect->left, rect->top, rect->right, rect->bottom));
}

// The path receives device coordinates, while the position stays logical. Moving an origin later
// therefore leaves recorded points in place but shifts where the next line starts.
POINT CDC::MoveTo(int x, int y)
{
    DcImpl& d = *m_impl;
    if (d.inPath) {
        const QPoint p = d.ToDevice(x, y);
        d.path.moveTo(p);
    }
    return std::exchange(d.state.position, POINT{x, y});
}

POINT CDC::GetCurrentPosition() const
{
    return m_impl->state.position;
}

BOOL CDC::LineTo(int x, int y)
{
    DcImpl& d = *m_impl;
    if (!m_hDC)
        return FALSE;
    const QPoint from = d.ToDevice(d.state.position.x, d.state.position.y);
    const QPoint to = d.ToDevice(x, y);
    d.state.position = POINT{x, y};
    if (d.inPath) {
        if (d.path.elementCount() == 0)
            d.path.moveTo(from);
        d.path.lineTo(to);
        return TRUE;
    }
    if (d.PenIsNull())
        return TRUE;
    // Thin pens go through ThinLine, which honours dashes and leaves out the end point. Wider ones
    // are stroked with round caps, which cover both ends.
    if (d.PenWidth() <= 1) {
        d.ThinLine(from, to, ToPixel(d.Pen().log.lopnColor), d.Pen().log.lopnStyle);
    } else {
        QPainterPath line(from);
        line.lineTo(to);
        d.StrokeShape(line, false);
    }
    return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count)
{
    if (!m_hDC || !points || count < 2)
        return FALSE;
    const POINT keep = m_impl->state.position;
    // Goes through MoveTo and LineTo, so it also records into an open path. With a thin pen each
    // segment leaves its last pixel to the next one, and the final point stays undrawn.
    MoveTo(points[0].x, points[0].y);
    for (int i = 1; i < count; ++i)
        LineTo(points[i].x, points[i].y);
    // Polyline does not move the current position.
    m_impl->state.position = keep;
    return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count)
{
    DcImpl& d = *m_impl;
    if (!m_hDC || !points || count < 2)
        return FALSE;
    QPolygonF polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; ++i)
        polygon << QPointF(d.ToDevice(points[i].x, points[i].y));
    QPainterPath shape;
    shape.addPolygon(polygon);
    shape.closeSubpath();
    if (d.inPath) {
        d.path.addPath(shape);
        return TRUE;
    }
    // The fill goes first so that the outline lies on top of it.
    d.FillShape(shape, false);
    if (d.PenIsNull())
        return TRUE;
    if (d.PenWidth() <= 1) {
        const std::uint32_t color = ToPixel(d.Pen().log.lopnColor);
        for (int i = 0; i < count; ++i) {
            const QPoint a = polygon[i].toPoint();
            // The remainder leads the last edge back to point 0. As every thin edge leaves out its
            // end, each corner is drawn once, which matters for modes such as XOR.
            const QPoint b = polygon[(i + 1) % count].toPoint();
            d.ThinLine(a, b, color, d.Pen().log.lopnStyle);
        }
    } else {
        d.StrokeShape(shape, false);
    }
    return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    DcImpl& d = *m_impl;
    if (!m_hDC)
        return FALSE;
    const QPoint a = d.ToDevice(std::min(left, right), std::min(top, bottom));
    const QPoint b = d.ToDevice(std::max(left, right), std::max(top, bottom));
    if (d.inPath) {
        d.path.addRect(QRectF(a, b));
        return TRUE;
    }
    // The shape covers left..right-1 by top..bottom-1 and the pen takes its
    // edge; without a pen the brush alone covers one pixel less each way.
    const QRect whole(a, b - QPoint(1, 1));
    if (whole.isEmpty())
        return TRUE;
    // For 0, 0 to 10, 10 the whole is pixels 0..9. With a pen the brush fills 1..8, inside the
    // edge; without one it fills 0..8.
    const bool pen = !d.PenIsNull();
    if (!d.BrushIsNull())
        d.FillDeviceRect(whole.adjusted(pen ? 1 : 0, pen ? 1 : 0, -1, -1), d.BrushColor(d.Brush()));
    if (!pen)
        return TRUE;
    if (d.PenWidth() <= 1) {
        const std::uint32_t color = ToPixel(d.Pen().log.lopnColor);
        const UINT style = d.Pen().log.lopnStyle;
        const QPoint tl = whole.topLeft();
        const QPoint tr(whole.right(), whole.top());
        const QPoint br = whole.bottomRight();
        const QPoint bl(whole.left(), whole.bottom());
        // With a width or height of one pixel, opposite edges would run over the same pixels and
        // cancel out under XOR. A single line is drawn instead, its end moved one pixel on because
        // ThinLine leaves it out.
        if (whole.width() == 1 || whole.height() == 1) {
            d.ThinLine(tl, br + (whole.width() == 1 ? QPoint(0, 1) : QPoint(1, 0)), color, style);
            return TRUE;
        }
        // Each edge starts on the corner the one before left out, so a 10 x 10 frame touches its
        // 36 pixels once each.
        d.ThinLine(tl, tr, color, style);
        d.ThinLine(tr, br, color, style);
        d.ThinLine(br, bl, color, style);
        d.ThinLine(bl, tl, color, style);
    } else {
        QPainterPath frame;
        frame.addRect(QRectF(whole).adjusted(0.5, 0.5, 0.5, 0.5));
        d.StrokeShape(frame, false);
    }
    return TRUE;
}

BOOL CDC::Rectangle(const RECT* rect)
{
    return rect ? Rectangle(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

namespace {

// Ellipses and rounded rectangles: the fill samples pixel centres inside the
// box; the outline runs through the centres of the edge pixels.
BOOL CurvedShape(CDC* dc, DcImpl& d, int left, int top, int right, int bottom, double rx, double ry)
{
    if (!dc->GetSafeHdc())
        return FALSE;
    const QPoint a = d.ToDevice(std::min(left, right), std::min(top, bottom));
    const QPoint b = d.ToDevice(std::max(left, right), std::max(top, bottom));
    const QRectF box(a, b);
    auto shapeFor = [&](const QRectF& r) {
        QPainterPath path;
        // A negative rx asks for an ellipse, as Ellipse passes -1; RoundRect never passes a radius
        // below 0.
        if (rx < 0)
            path.addEllipse(r);
        else
            path.addRoundedRect(r, rx, ry);
        return path;
    };
    if (d.inPath) {
        d.path.addPath(shapeFor(box));
        return TRUE;
    }
    // The outline's box is two pixels smaller than the shape, so anything below 2 would give it a
    // negative size. Such a shape draws nothing but still counts as success.
    if (b.x() - a.x() < 2 || b.y() - a.y() < 2)
        return TRUE;
    d.FillShape(shapeFor(box.adjusted(0, 0, -1, -1)), false);
    d.StrokeShape(shapeFor(box.adjusted(0.5, 0.5, -1.5, -1.5)), false);
    return TRUE;
}

} // namespace

BOOL CDC::Ellipse(int left, int top, int right, int bottom)
{
    return CurvedShape(this, *m_impl, left, top, right, bottom, -1, -1);
}

BOOL CDC::Ellipse(const RECT* rect)
{
    return rect ? Ellipse(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CDC::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    if (!GetSafeHdc())
        return FALSE;
    DcImpl& d = *m_impl;
    const QPoint a = d.ToDevice(std::min(left, right), std::min(top, bottom));
    const QPoint b = d.ToDevice(std::max(left, right), std::max(top, bottom));
    const QPoint start = d.ToDevice(xStart, yStart);
    const QPoint end = d.ToDevice(xEnd, yEnd);
    // As the outline of Ellipse: through the centres of the edge pixels.
    const QRectF box = QRectF(a, b).adjusted(0.5, 0.5, -1.5, -1.5);
    if (box.width() < 0 || box.height() < 0)
        return TRUE;
    const QPointF centre = box.center();
    // Qt's angles grow counter-clockwise on the screen, with y pointing down.
    auto angleOf = [&](const QPoint& p) {
        // Only the direction from the centre counts, so the points need not lie on the curve. A
        // point straight to the right gives 0 degrees and one straight above gives 90.
        const double dx = p.x() - centre.x();
        const double dy = centre.y() - p.y();
        return dx == 0 && dy == 0 ? 0.0 : std::atan2(dy, dx) * 180.0 / M_PI;
    };
    const double from = angleOf(start);
    double sweep = angleOf(end) - from;
    // Keeps the sweep counter-clockwise: from 90 to 0 degrees, -90 becomes 270. Equal directions
    // give 0 and so a full turn.
    while (sweep <= 0)
        sweep += 360.0;
    QPainterPath path;
    // Starts the path on the arc; without it arcTo would first draw a line from the path's origin
    // to the arc.
    path.arcMoveTo(box, from);
    path.arcTo(box, from, sweep);
    if (d.inPath) {
        d.path.addPath(path);
        return TRUE;
    }
    d.StrokeShape(path, false);
    return TRUE;
}

BOOL CDC::RoundRect(int left, int top, int right, int bottom, int width, int height)
{
    // The width and height given are those of the corner's whole ellipse, so 10 means a radius of
    // 5. Negative sizes are raised to 0, because a negative radius would select the ellipse.
    return CurvedShape(this, *m_impl, left, top, right, bottom, std::max(0, width) / 2.0, std::max(0, height) / 2.0);
}

BOOL CDC::RoundRect(const RECT* rect, POINT corner)
{
    return rect ? RoundRect(rect->left, rect->top, rect->right, rect->bottom, corner.x, corner.y) : FALSE;
}

void CDC::FillRect(const RECT* rect, CBrush* brush)
{
    FillRect(rect, brush ? brush->m_hObject : nullptr);
}

void CDC::FillRect(const RECT* rect, HBRUSH brush)
{
    // A system colour index plus one may stand in for a brush.
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    // The value 6, for instance, means colour index 5.
    if (value >= 1 && value <= std::uintptr_t(COLOR_HOTLIGHT) + 1)
        brush = GetSysColorBrush(int(value) - 1);
    const auto* b = LookupAs<GdiBrush>(brush, OBJ_BRUSH);
    // A reversed rectangle has to be turned away here, since DeviceRect would put its corners in
    // order and fill it.
    if (!m_hDC || !rect || !b || b->style == BS_NULL || rect->right <= rect->left || rect->bottom <= rect->top)
        return;
    m_impl->PatBltDevice(m_impl->DeviceRect(rect->left, rect->top, rect->right, rect->bottom), PATCOPY, b);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color)
{
    if (!m_hDC || !rect)
        return;
    // The background colour changes and stays changed, even when the rectangle is empty and
    // nothing is filled.
    SetBkColor(color);
    if (rect->right <= rect->left || rect->bottom <= rect->top)
        return;
    // A brush on the stack without a handle is enough, because PatBltDevice reads it during the
    // call and keeps no reference.
    GdiBrush solid;
    solid.color = color & 0xFFFFFF;
    m_impl->PatBltDevice(m_impl->DeviceRect(rect->left, rect->top, rect->right, rect->bottom), PATCOPY, &solid);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    // Added in long long and clamped, so a large position plus a large size cannot overflow.
    const RECT rect{x, y, LONG(DcImpl::Clamp(static_cast<long long>(x) + cx)),
                    LONG(DcImpl::Clamp(static_cast<long long>(y) + cy))};
    FillSolidRect(&rect, color);
}

void CDC::FrameRect(const RECT* rect, CBrush* brush)
{
    const auto* b = brush ? LookupAs<GdiBrush>(brush->m_hObject, OBJ_BRUSH) : nullptr;
    if (!m_hDC || !rect || !b || b->style == BS_NULL)
        return;
    if (rect->right <= rect->left || rect->bottom <= rect->top)
        return;
    const QRect outer = m_impl->DeviceRect(rect->left, rect->top, rect->right, rect->bottom);
    // The frame is the rectangle less the same one shrunk by a pixel all round: 5 x 4 less 3 x 2
    // leaves 14 pixels. Its parts do not overlap, and at two pixels or less either way the whole
    // rectangle is filled.
    const QRegion frame = QRegion(outer).subtracted(QRegion(outer.adjusted(1, 1, -1, -1)));
    for (const QRect& r : frame)
        m_impl->PatBltDevice(r, PATCOPY, b);
}

void CDC::InvertRect(const RECT* rect)
{
    // Needs no brush, as DSTINVERT reads only the destination. A second call on the same rectangle
    // brings the colours back.
    if (m_hDC && rect && rect->right > rect->left && rect->bottom > rect->top)
        m_impl->PatBltDevice(m_impl->DeviceRect(rect->left, rect->top, rect->right, rect->bottom), DSTINVERT, nullptr);
}

void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight)
{
    if (rect)
        Draw3dRect(rect->left, rect->top, DcImpl::Clamp(static_cast<long long>(rect->right) - rect->left),
                   DcImpl::Clamp(static_cast<long long>(rect->bottom) - rect->top), topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // The top and left edges stop one pixel short, so the top right and bottom left corners take
    // bottomRight. Each edge goes through FillSolidRect, which leaves the background colour
    // changed.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

BOOL CDC::FillRgn(CRgn* region, CBrush* brush)
{
    const auto* r = region ? LookupAs<GdiRegion>(region->m_hObject, OBJ_REGION) : nullptr;
    const auto* b = brush ? LookupAs<GdiBrush>(brush->m_hObject, OBJ_BRUSH) : nullptr;
    if (!m_hDC || !r || !b)
        return FALSE;
    if (b->style == BS_NULL)
        return TRUE;
    // This region is in logical coordinates and is moved by the origins, whereas SelectClipRgn
    // takes its region in device coordinates.
    const QRegion device = r->region.translated(m_impl->Offset());
    for (const QRect& rect : device)
        m_impl->PatBltDevice(rect, PATCOPY, b);
    return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    if (!SetPixelV(x, y, color))
        return CLR_INVALID;
    return color & 0xFFFFFF;
}

BOOL CDC::SetPixelV(int x, int y, COLORREF color)
{
    if (!m_hDC)
        return FALSE;
    const QPoint p = m_impl->ToDevice(x, y);
    // A clipped pixel is a failure, which SetPixel passes on as CLR_INVALID. The colour is stored
    // directly, without the ROP2 mode.
    if (!m_impl->DrawableRegion().contains(p))
        return FALSE;
    m_impl->CurrentSurface().Row(p.y())[p.x()] = ToPixel(color);
    return TRUE;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    if (!m_hDC)
        return CLR_INVALID;
    const QPoint p = m_impl->ToDevice(x, y);
    const Surface s = m_impl->CurrentSurface();
    // Only the surface bounds count for reading; a pixel outside the clip region can still be
    // read.
    if (!s.Bounds().contains(p))
        return CLR_INVALID;
    return FromPixel(s.Row(p.y())[p.x()]);
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    if (!m_hDC)
        return FALSE;
    if (RopUsesSource(rop))
        return FALSE;
    const GdiBrush* brush = RopUsesPattern(rop) ? &m_impl->Brush() : nullptr;
    // Applies only when the operation reads the pattern; one such as DSTINVERT goes ahead whatever
    // brush is selected.
    if (brush && brush->style == BS_NULL)
        return TRUE;
    // DeviceRect puts the corners in order, so a negative size reaches back from the start: x = 10
    // with width -4 fills 6..9.
    m_impl->PatBltDevice(m_impl->DeviceRect(x, y, static_cast<long long>(x) + width, static_cast<long long>(y) + height),
                         rop, brush);
    return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop)
{
    // The sizes are the same on both sides, so nothing is scaled, and a negative size mirrors
    // neither way because both signs agree.
    return StretchBlt(x, y, width, height, source, xSrc, ySrc, width, height, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                     int srcHeight, DWORD rop)
{
    DcImpl& d = *m_impl;
    if (!m_hDC)
        return FALSE;
    // Operations that read no source are passed on before the source is looked at, so it may be
    // null for them.
    if (!RopUsesSource(rop))
        return PatBlt(x, y, width, height, rop);
    if (!source || !source->m_hDC || width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0)
        return FALSE;
    const GdiBrush* brush = RopUsesPattern(rop) ? &d.Brush() : nullptr;
    // A negative size on one side only mirrors the picture.
    // A negative size runs from the given pixel backwards, so x = w - 1 with
    // width -w covers 0..w-1 mirrored.
    const bool flipX = (width < 0) != (srcWidth < 0);
    const bool flipY = (height < 0) != (srcHeight < 0);
    // Limited before being narrowed to int below; the absolute value of the smallest int would not
    // fit one.
    const long long dw = std::min(std::llabs(width), DcImpl::kCoordLimit);
    const long long dh = std::min(std::llabs(height), DcImpl::kCoordLimit);
    const long long sw = std::min(std::llabs(srcWidth), DcImpl::kCoordLimit);
    const long long sh = std::min(std::llabs(srcHeight), DcImpl::kCoordLimit);
    // A width of -4 at x = 10 starts at 7 and covers 7..10.
    const QPoint dst = d.ToDevice(width < 0 ? static_cast<long long>(x) - dw + 1 : x,
                                  height < 0 ? static_cast<long long>(y) - dh + 1 : y);
    const QPoint src = source->m_impl->ToDevice(srcWidth < 0 ? static_cast<long long>(xSrc) - sw + 1 : xSrc,
                                                srcHeight < 0 ? static_cast<long long>(ySrc) - sh + 1 : ySrc);
    const QRegion area = d.DrawableRegion().intersected(QRect(dst.x(), dst.y(), int(dw), int(dh)));
    if (area.isEmpty())
        return TRUE;
    const Surface from = source->m_impl->CurrentSurface();
    // The part of the source rectangle off its surface has no pixels; the matching destination
    // pixels are left untouched rather than filled.
    const QRect srcBox = QRect(src.x(), src.y(), int(sw), int(sh)).intersected(from.Bounds());
    if (srcBox.isEmpty())
        return TRUE;
    const Surface to = d.CurrentSurface();
    // A blit within one block of pixels may overlap itself: the source box is
    // copied first then. Between two blocks the source is read in place.
    std::unique_ptr<std::uint32_t[]> copy;
    // Row and column 0 from here on are the top left of srcBox, not of the source surface. The
    // later checks against its width and height depend on that.
    const BYTE* srcTop = reinterpret_cast<const BYTE*>(from.Row(srcBox.top()) + srcBox.left());
    std::ptrdiff_t srcStride = from.stride;
    if (SharePixels(from, to)) {
        const std::size_t rowPixels = std::size_t(srcBox.width());
        copy.reset(new std::uint32_t[rowPixels * std::size_t(srcBox.height())]);
        for (int row = 0; row < srcBox.height(); ++row)
            std::memcpy(&copy[std::size_t(row) * rowPixels], from.Row(srcBox.top() + row) + srcBox.left(),
                        rowPixels * 4);
        srcTop = reinterpret_cast<const BYTE*>(copy.get());
        // The copy is packed top down, so its stride replaces the surface's, which may be
        // negative.
        srcStride = std::ptrdiff_t(rowPixels * 4);
    }
    const auto sourceRow = [srcTop, srcStride](long long row) {
        return reinterpret_cast<const std::uint32_t*>(srcTop + row * srcStride);
    };
    if (FastPaths() && rop == SRCCOPY && !flipX && !flipY && dw == sw && dh == sh) {
        // An unscaled copy: the source's rows as they are, clipped to what
        // the source holds.
        const long long shiftX = static_cast<long long>(src.x()) - dst.x() - srcBox.left();
        const long long shiftY = static_cast<long long>(src.y()) - dst.y() - srcBox.top();
        for (const QRect& r : area) {
            // px + shiftX is the column in the source box. With src.x = -3, dst.x = 20 and the box
            // starting at 0, the shift is -23, so copying starts at 23 and pixels 20..22 keep
            // their value.
            const long long left = std::max<long long>(r.left(), -shiftX);
            const long long right = std::min<long long>(r.right(), srcBox.width() - 1 - shiftX);
            if (left > right)
                continue;
            for (int py = r.top(); py <= r.bottom(); ++py) {
                const long long by = py + shiftY;
                if (by < 0 || by >= srcBox.height())
                    continue;
                CopyPixels(to.Row(py) + left, sourceRow(by) + (left + shiftX), right - left + 1);
            }
        }
        return TRUE;
    }
    for (const QRect& r : area) {
        for (int py = r.top(); py <= r.bottom(); ++py) {
            const long long iy = py - dst.y();
            // Takes the source row under the centre of the destination row. Stretching 2 rows to 4
            // gives 0, 0, 1, 1; shrinking 4 to 2 gives 1 and 3. The result stays below sh, so the
            // mirrored row is valid too.
            long long sy = (2 * iy + 1) * sh / (2 * dh);
            if (flipY)
                sy = sh - 1 - sy;
            const long long by = src.y() + sy - srcBox.top();
            if (by < 0 || by >= srcBox.height())
                continue;
            std::uint32_t* row = to.Row(py);
            const std::uint32_t* line = sourceRow(by);
            for (int px = r.left(); px <= r.right(); ++px) {
                const long long ix = px - dst.x();
                long long sx = (2 * ix + 1) * sw / (2 * dw);
                if (flipX)
                    sx = sw - 1 - sx;
                const long long bx = src.x() + sx - srcBox.left();
                if (bx < 0 || bx >= srcBox.width())
                    continue;
                // The pattern is taken at the destination's device position, so it lines up with
                // fills made by PatBltDevice.
                const std::uint32_t p = brush ? d.BrushPixel(*brush, px, py) : 0xFF000000u;
                row[px] = Rop3(rop, p, line[bx], row[px]);
            }
        }
    }
    return TRUE;
}

CBrush* CDC::GetHalftoneBrush()
{
    return CBrush::FromHandle(HalftoneBrush());
}

// Opens recording and throws away any earlier path. Until EndPath the line and shape methods add
// device coordinates to the path instead of drawing; it starts at the current position.
BOOL CDC::BeginPath()
{
    if (!m_hDC)
        return FALSE;
    DcImpl& d = *m_impl;
    d.inPath = true;
    d.pathReady = false;
    d.pathSmooth = false;
    d.path = QPainterPath();
    const QPoint p = d.ToDevice(d.state.position.x, d.state.position.y);
    d.path.moveTo(p);
    return TRUE;
}

BOOL CDC::EndPath()
{
    DcImpl& d = *m_impl;
    if (!m_hDC || !d.inPath)
        return FALSE;
    d.inPath = false;
    // Only a finished path can be filled, stroked or measured, so FinishPath and GetPathInkRect
    // test this flag.
    d.pathReady = true;
    return TRUE;
}

BOOL CDC::AbortPath()
{
    DcImpl& d = *m_impl;
    d.inPath = d.pathReady = false;
    d.path = QPainterPath();
    return m_hDC ? TRUE : FALSE;
}

BOOL CDC::CloseFigure()
{
    DcImpl& d = *m_impl;
    if (!m_hDC || !d.inPath)
        return FALSE;
    d.path.closeSubpath();
    return TRUE;
}

namespace {

// Uses the path up: it is taken out and cleared before painting, so a second call without a new
// path fails. Pen, brush and fill mode are those in force now, not those at recording time.
BOOL FinishPath(CDC* dc, DcImpl& d, bool fill, bool stroke)
{
    if (!dc->GetSafeHdc() || !d.pathReady)
        return FALSE;
    const QPainterPath path = d.path;
    const bool smooth = d.pathSmooth;
    d.pathReady = false;
    d.path = QPainterPath();
    // Filled first, so the stroke covers the edge of the fill.
    if (fill)
        d.FillShape(path, smooth);
    if (stroke)
        d.StrokeShape(path, smooth);
    return TRUE;
}

} // namespace

BOOL CDC::StrokePath()
{
    return FinishPath(this, *m_impl, false, true);
}

BOOL CDC::FillPath()
{
    return FinishPath(this, *m_impl, true, false);
}

BOOL CDC::StrokeAndFillPath()
{
    return FinishPath(this, *m_impl, true, true);
}

BOOL CDC::GetPathInkRect(RECT* rect) const
{
    const DcImpl& d = *m_impl;
    if (!m_hDC || !rect || !d.pathReady)
        return FALSE;
    // Round caps and joins reach half the pen's width past the path, no
    // further; a pixel any part of which is covered counts.
    const QRectF shape = d.path.boundingRect();
    const qreal reach = d.PenIsNull() ? 0.0 : std::max(1, d.PenWidth()) / 2.0;
    const QPoint origin = d.Offset();
    // Rounds outwards and goes back to logical units. A path from 10 to 20 with a pen of width 3
    // reaches 1.5 further, so 8.5 to 21.5 becomes 8 to 22 before the origin is taken off. The path
    // stays ready for drawing.
    rect->left = static_cast<LONG>(std::floor(shape.left() - reach)) - origin.x();
    rect->top = static_cast<LONG>(std::floor(shape.top() - reach)) - origin.y();
    rect->right = static_cast<LONG>(std::ceil(shape.right() + reach)) - origin.x();
    rect->bottom = static_cast<LONG>(std::ceil(shape.bottom() + reach)) - origin.y();
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index)
{
    if (dc)
        return dc->GetDeviceCaps(index);
    // Without a context only the fixed properties are answered; there is no surface to measure, so
    // HORZRES and VERTRES give 0.
    switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
    }
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    return dc ? dc->SelectObject(object) : nullptr;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (!dc || !rect)
        return 0;
    dc->FillRect(rect, brush);
    // Says that the call was passed on, not that pixels changed: a null brush or an empty
    // rectangle also ends here.
    return 1;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop)
{
    // An HDC is the CDC pointer itself, so the source handle goes straight in as the source
    // context.
    return dest ? dest->BitBlt(x, y, width, height, source, xSrc, ySrc, rop) : FALSE;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
    return dc ? dc->PatBlt(x, y, width, height, rop) : FALSE;
}
