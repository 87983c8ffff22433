#pragma once
// Folder-private: the state behind a CDC, shared by its drawing and text sources.

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiObjectPrivate.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gdi_detail {

/// A reference from a context state to a selected object; while any exists
/// the object cannot be deleted.
class Held {
public:
    Held() = default;
    explicit Held(GdiObject* object);
    Held(const Held& other);
    Held& operator=(const Held& other);
    ~Held();

    GdiObject* get() const { return m_object; }
    HGDIOBJ handle() const { return m_object; }

private:
    void Release();
    GdiObject* m_object = nullptr;
};

struct DcState {
    Held pen;
    Held brush;
    Held font;
    Held bitmap;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    POINT windowOrg;
    POINT viewportOrg;
    POINT position;
    bool hasClip = false;
    QRegion clip; // device coordinates
};

/// Where the pixels are: the top line and the step to the next line down.
struct Surface {
    BYTE* top = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;

    std::uint32_t* Row(int y) const { return reinterpret_cast<std::uint32_t*>(top + y * stride); }
    QRect Bounds() const { return top ? QRect(0, 0, width, height) : QRect(); }
};

/// Below this many pixels a row is filled or copied in place: a call into the
/// library costs more than the few stores (the edges of narrow items).
constexpr std::ptrdiff_t kShortRun = 16;

/// Sets count pixels from row on to one value. The library's wide-character
/// fill stores many pixels at a time where a plain loop is compiled to store
/// one (fills were most of the time a window's paint took).
inline void FillPixels(std::uint32_t* row, std::ptrdiff_t count, std::uint32_t pixel)
{
    if (count <= 0)
        return;
    if (count < kShortRun) {
        for (std::ptrdiff_t i = 0; i < count; ++i)
            row[i] = pixel;
        return;
    }
    if constexpr (sizeof(wchar_t) == sizeof(std::uint32_t))
        std::wmemset(reinterpret_cast<wchar_t*>(row), static_cast<wchar_t>(pixel), std::size_t(count));
    else
        std::fill(row, row + count, pixel);
}

/// Copies count pixels between rows that do not overlap.
inline void CopyPixels(std::uint32_t* to, const std::uint32_t* from, std::ptrdiff_t count)
{
    if (count < kShortRun) {
        for (std::ptrdiff_t i = 0; i < count; ++i)
            to[i] = from[i];
        return;
    }
    std::memcpy(to, from, std::size_t(count) * sizeof(std::uint32_t));
}

/// The pixel colour a fill gives at a device point.
using ColorAt = std::function<std::uint32_t(int x, int y)>;

struct DcImpl {
    explicit DcImpl(CDC& owner) : dc(owner) {}

    CDC& dc;
    DcState state;
    std::vector<DcState> saved;
    bool external = false;
    Surface externalSurface;
    mutable std::optional<QFont> font; // the selected font, made on first use

    // Path recording, in device coordinates.
    bool inPath = false;
    bool pathReady = false;
    bool pathSmooth = false;
    QPainterPath path;

    void Reset();
    /// A logical rectangle as a device region (empty when inverted or empty).
    QRegion LogicalRect(int left, int top, int right, int bottom) const;
    /// Combines the clip region with a device region (RGN_AND, RGN_DIFF, ...);
    /// answers the kind of what can then be drawn.
    int CombineClip(const QRegion& region, int mode);
    Surface CurrentSurface() const;
    /// What may be drawn: the pixels, cut to the clip region.
    QRegion DrawableRegion() const;
    /// Calls take(r) for each rectangle of the drawable part of rect; with no
    /// clip or a clip of one rectangle, that rectangle is found without a region.
    template <class Take>
    void ForEachDrawable(const QRect& rect, Take&& take) const
    {
        if (!state.hasClip || state.clip.rectCount() <= 1) {
            QRect one = rect & CurrentSurface().Bounds();
            if (state.hasClip)
                one &= state.clip.boundingRect();
            if (!one.isEmpty())
                take(one);
            return;
        }
        for (const QRect& r : DrawableRegion().intersected(rect))
            take(r);
    }
    /// Logical to device; coordinates are held within +-2^27 so sums and
    /// sizes computed from them never overflow.
    QPoint ToDevice(long long x, long long y) const
    {
        return QPoint(Clamp(x - state.windowOrg.x + state.viewportOrg.x),
                      Clamp(y - state.windowOrg.y + state.viewportOrg.y));
    }
    /// The device pixels of a logical rectangle given by two corners, right
    /// and bottom exclusive, in either order.
    QRect DeviceRect(long long left, long long top, long long right, long long bottom) const;
    static int Clamp(long long v) { return int(std::clamp(v, -kCoordLimit, kCoordLimit)); }
    static constexpr long long kCoordLimit = 1LL << 27;
    QPoint Offset() const { return ToDevice(0, 0); }

    const GdiPen& Pen() const { return *static_cast<const GdiPen*>(state.pen.get()); }
    const GdiBrush& Brush() const { return *static_cast<const GdiBrush*>(state.brush.get()); }
    const LOGFONT& FontLog() const { return static_cast<const GdiFont*>(state.font.get())->log; }
    const QFont& Font() const;

    HGDIOBJ Select(HGDIOBJ handle);

    /// Brush colour at a device point (patterns repeat from the device origin).
    std::uint32_t BrushPixel(const GdiBrush& brush, int x, int y) const;
    ColorAt BrushColor(const GdiBrush& brush) const;
    /// Fills device rectangles with a ternary raster operation and the brush.
    void PatBltDevice(const QRect& rect, DWORD rop, const GdiBrush* brush);
    /// Fills a device rectangle through the ROP2 mode.
    void FillDeviceRect(const QRect& rect, const ColorAt& color);
    /// Draws a one-pixel line without its end point through the ROP2 mode.
    void ThinLine(QPoint from, QPoint to, std::uint32_t color, UINT penStyle);
    /// Rasterises what draw paints (in white, device coordinates) inside box
    /// and applies the colour through the clip region and the ROP2 mode;
    /// partly covered pixels blend when the mode is R2_COPYPEN.
    void Cover(const QRect& box, bool smooth, const std::function<void(class QPainter&)>& draw,
               const ColorAt& color, bool useRop2 = true);
    /// Cover's two halves: the coverage of what draw paints inside bounds ...
    static QImage RenderMask(const QRect& bounds, bool smooth, const std::function<void(class QPainter&)>& draw);
    /// ... and that coverage applied through the region (within bounds); the
    /// mask is RenderMask's or KeptMask's.
    void ApplyMask(const QRegion& region, const QRect& bounds, const QImage& mask, const ColorAt& color,
                   bool useRop2);
    /// RenderMask's coverage alone (its alpha, one byte a pixel instead of
    /// four), the form the per-thread caches keep it in.
    static QImage KeptMask(const QImage& mask);
    /// Fills the outline a path gives (made by outline on first use) as
    /// Cover does, through a per-thread cache of outlines and masks keyed by
    /// the path's exact elements, so a shape drawn again at the same place
    /// reuses the very mask Cover would render.
    void CoverCached(std::string key, const std::function<QPainterPath()>& outline, bool smooth,
                     const ColorAt& color);
    /// Draws the outline of a path with the current pen (cosmetic or wide).
    void StrokeShape(const QPainterPath& shape, bool smooth);
    void FillShape(const QPainterPath& shape, bool smooth);
    bool PenIsNull() const { return (Pen().log.lopnStyle & PS_STYLE_MASK) == PS_NULL; }
    bool BrushIsNull() const { return Brush().style == BS_NULL; }
    int PenWidth() const { return Pen().log.lopnWidth.x; }
};

/// NULLREGION, SIMPLEREGION or COMPLEXREGION.
int KindOf(const QRegion& region);

/// Whether fills, straight lines and copies take their row-at-a-time paths
/// (on by default). Off, every pixel goes through the general per-pixel
/// path, which the row paths must match pixel for pixel; tests compare them.
void UseFastPaths(bool on);
bool FastPaths();

/// True when text can be laid out: a QGuiApplication exists.
bool FontsAvailable();

} // namespace gdi_detail
