#pragma once
// Folder-private: the objects behind the drawing layer's handles, the handle
// table and the pixel helpers shared by the device context's sources.

#include "platform/gdi/GdiTypes.h"

#include <QFont>
#include <QRegion>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct GdiObject {
    explicit GdiObject(DWORD objectType) : type(objectType) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    const DWORD type;
    bool stock = false;
    // How many device-context states (current and saved) hold the object; a
    // held object cannot be deleted, so no context ever draws with freed data.
    std::atomic<int> holders{0};
    // The one context a bitmap may be selected into at a time.
    std::atomic<const CDC*> bitmapDc{nullptr};
};

struct GdiPen : GdiObject {
    GdiPen() : GdiObject(OBJ_PEN) {}
    LOGPEN log;
};

struct GdiBrush : GdiObject {
    GdiBrush() : GdiObject(OBJ_BRUSH) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    // Pattern brushes: 8 x 8 or the bitmap's size, as pixels 0xAARRGGBB. A
    // monochrome pattern keeps bits instead; set bits take the context's
    // background colour and clear bits its text colour when drawn.
    std::vector<std::uint32_t> pattern;
    int patternWidth = 0;
    int patternHeight = 0;
    bool mono = false;
    std::uint8_t monoRows[8] = {};
};

struct GdiFont : GdiObject {
    GdiFont() : GdiObject(OBJ_FONT) {}
    LOGFONT log;
};

struct GdiBitmap : GdiObject {
    using Bits = std::unique_ptr<BYTE[], void (*)(BYTE*)>;
    GdiBitmap() : GdiObject(OBJ_BITMAP) {}
    Bits bits{nullptr, nullptr};
    int width = 0;
    int height = 0;
    bool bottomUp = true;

    std::ptrdiff_t BytesPerLine() const { return std::ptrdiff_t(width) * 4; }
    /// Address of the top line; null for a bitmap without pixels.
    BYTE* TopRow() const
    {
        if (!bits)
            return nullptr;
        return bottomUp ? bits.get() + (height - 1) * BytesPerLine() : bits.get();
    }
    std::ptrdiff_t TopDownStride() const { return bottomUp ? -BytesPerLine() : BytesPerLine(); }
};

struct GdiRegion : GdiObject {
    GdiRegion() : GdiObject(OBJ_REGION) {}
    QRegion region;
};

namespace gdi_detail {

/// Largest bitmap side and pixel count; larger requests fail before allocating.
constexpr int kMaxSide = 32768;
constexpr long long kMaxPixels = 16384LL * 16384LL;

/// Enters a new object into the handle table and returns its handle.
HGDIOBJ Register(std::unique_ptr<GdiObject> object);
/// The object when the handle is live and (with a type other than 0) of that
/// type; null otherwise, so a stale or foreign handle is refused, not used.
GdiObject* Lookup(HGDIOBJ handle, DWORD type = 0);
template <class T>
T* LookupAs(HGDIOBJ handle, DWORD type)
{
    return static_cast<T*>(Lookup(handle, type));
}
/// Removes and frees an object; fails for stock objects and held objects.
bool Delete(HGDIOBJ handle);

/// The 1 x 1 bitmap a new memory context starts with; nothing is drawn on it.
HGDIOBJ DefaultBitmap();
/// The shared 50% grey pattern brush.
HGDIOBJ HalftoneBrush();

/// Allocates zeroed pixels for a bitmap of the given size; null when the size
/// is outside the limits.
GdiBitmap::Bits AllocatePixels(int width, int height);

/// 0xAARRGGBB pixel of a colour, alpha 0xFF: drawing makes pixels opaque.
constexpr std::uint32_t ToPixel(COLORREF c)
{
    return 0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
           GetBValue(c);
}
constexpr COLORREF FromPixel(std::uint32_t p)
{
    return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
}

bool RopUsesPattern(DWORD rop);
bool RopUsesSource(DWORD rop);
bool RopUsesDest(DWORD rop);
/// Ternary raster operation on the colour bits of 32-bit pixels.
std::uint32_t Rop3(DWORD rop, std::uint32_t pattern, std::uint32_t source, std::uint32_t dest);
/// Binary raster operation of a pen or brush pixel with the destination.
std::uint32_t Rop2(int mode, std::uint32_t pen, std::uint32_t dest);

/// The face family the layer uses for a face name the system asks for.
QString MapFaceName(const QString& face);
/// A font for the LOGFONT: pixel size from the height rule, weight, italic,
/// underline, strike-out and antialiasing from the quality.
QFont MakeQFont(const LOGFONT& log);
/// True when text in this font is drawn with smoothed edges.
bool IsAntialiased(const LOGFONT& log);
/// The LOGFONT of a stock font id, or null for other ids.
const LOGFONT* StockFontLog(int id);

} // namespace gdi_detail
