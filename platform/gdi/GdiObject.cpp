// The handle table, stock objects, raster-operation arithmetic and the plain
// functions of the drawing layer.

#include "platform/gdi/GdiObject.h"

#include "platform/gdi/GdiObjectPrivate.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace gdi_detail {
namespace {

// Owns each registered object, keyed by the object's own address, which is also the handle callers
// hold. A handle can therefore be checked by searching for its value, without reading the memory
// it points to.
struct HandleTable {
    std::mutex lock; // guards objects
    std::unordered_map<GdiObject*, std::unique_ptr<GdiObject>> objects;
};

// The function-local static is built on first use, and C++ makes that construction thread-safe, so
// objects can be registered even while other static data is still being initialised.
HandleTable& Table()
{
    static HandleTable table;
    return table;
}

// Pairs with the calloc in AllocatePixels; a default unique_ptr deleter would use delete[], which
// must not be given calloc memory.
void FreePixels(BYTE* p)
{
    std::free(p);
}

} // namespace

// The raw pointer is read before the move, because the unique_ptr is empty afterwards. From here
// on the table is the owner and the returned handle only refers to the object.
HGDIOBJ Register(std::unique_ptr<GdiObject> object)
{
    GdiObject* raw = object.get();
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.objects.emplace(raw, std::move(object));
    return raw;
}

// The handle serves only as a search key until it is found, so a freed object is never
// dereferenced here. The lock covers the search alone: the returned pointer does not keep the
// object alive and is valid only until Delete removes it.
GdiObject* Lookup(HGDIOBJ handle, DWORD type)
{
    if (!handle)
        return nullptr;
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(handle);
    if (it == table.objects.end())
        return nullptr;
    if (type != 0 && it->second->type != type)
        return nullptr;
    return it->second.get();
}

bool Delete(HGDIOBJ handle)
{
    // Declared outside the locked block so that the object is destroyed after the mutex is
    // released. A bitmap's destructor runs its pixel deleter, which may come from elsewhere; run
    // under this non-recursive lock, a deleter that used the handle table would hang.
    std::unique_ptr<GdiObject> doomed;
    {
        HandleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.objects.find(handle);
        if (it == table.objects.end() || it->second->stock || it->second->holders.load() > 0)
            return false;
        doomed = std::move(it->second);
        table.objects.erase(it);
    }
    return true;
}

// Both limits apply: 32768 x 8192 is exactly kMaxPixels and passes, while 32768 x 8193 is refused
// although each side is allowed. A failed calloc also gives a null block, so callers need just one
// test for a bad size and for lack of memory.
GdiBitmap::Bits AllocatePixels(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<long long>(width) * height > kMaxPixels)
        return {nullptr, FreePixels};
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    auto* p = static_cast<BYTE*>(std::calloc(bytes, 1));
    return {p, FreePixels};
}

// The high four bits of the index byte are the results with the pattern bit set, the low four
// those with it clear; the pattern matters only if they differ. PATCOPY has 0xF0, F against 0, so
// it does; SRCCOPY has 0xCC, C against C, so it does not.
bool RopUsesPattern(DWORD rop)
{
    const unsigned t = (rop >> 16) & 0xFF;
    return (t >> 4) != (t & 0xF);
}

// Compares the table entries whose source bit is set (2, 3, 6, 7) with their partners two places
// lower. For SRCCOPY, 0xCC gives 0x33 against 0x00, so the source is used; for PATCOPY, 0xF0 gives
// 0x30 on both sides, so it is not.
bool RopUsesSource(DWORD rop)
{
    const unsigned t = (rop >> 16) & 0xFF;
    return ((t >> 2) & 0x33) != (t & 0x33);
}

// Compares each odd table entry (destination bit set) with the even one below it. For DSTINVERT,
// 0x55 gives 0x00 against 0x55, so the destination is read; for SRCCOPY, 0xCC gives 0x44 on both
// sides.
bool RopUsesDest(DWORD rop)
{
    const unsigned t = (rop >> 16) & 0xFF;
    return ((t >> 1) & 0x55) != (t & 0x55);
}

std::uint32_t Rop3(DWORD rop, std::uint32_t p, std::uint32_t s, std::uint32_t d)
{
    // Truth table: bit (P*4 + S*2 + D) of the operation's index byte gives
    // each colour bit.
    const unsigned table = (rop >> 16) & 0xFF;
    // Each set table entry adds the bit positions where pattern, source and destination match that
    // entry's index, for all 32 bits at once. SRCAND has 0x88, entries 3 and 7: (~p & s & d) | (p
    // & s & d), which is s & d. BLACKNESS has no entries, so r stays 0 and the result is opaque
    // black, 0xFF000000.
    std::uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!(table & (1u << i)))
            continue;
        const std::uint32_t tp = (i & 4) ? p : ~p;
        const std::uint32_t ts = (i & 2) ? s : ~s;
        const std::uint32_t td = (i & 1) ? d : ~d;
        r |= tp & ts & td;
    }
    // Alpha is carried, not combined: an operation that reads the destination
    // keeps its alpha (so inverting twice restores the pixel exactly), one
    // that reads only the source copies the source's, the rest are opaque.
    const std::uint32_t alpha = RopUsesDest(rop) ? d : RopUsesSource(rop) ? s : 0xFF000000u;
    return (r & 0x00FFFFFFu) | (alpha & 0xFF000000u);
}

std::uint32_t Rop2(int mode, std::uint32_t pen, std::uint32_t d)
{
    // The colour bits follow the operation; alpha stays as it was, so
    // inverting twice gives back the very same pixel.
    std::uint32_t r = 0;
    switch (mode) {
    case R2_BLACK: r = 0; break;
    case R2_NOTMERGEPEN: r = ~(d | pen); break;
    case R2_MASKNOTPEN: r = d & ~pen; break;
    case R2_NOTCOPYPEN: r = ~pen; break;
    case R2_MASKPENNOT: r = pen & ~d; break;
    case R2_NOT: r = ~d; break;
    case R2_XORPEN: r = d ^ pen; break;
    case R2_NOTMASKPEN: r = ~(d & pen); break;
    case R2_MASKPEN: r = d & pen; break;
    case R2_NOTXORPEN: r = ~(d ^ pen); break;
    case R2_NOP: r = d; break;
    case R2_MERGENOTPEN: r = d | ~pen; break;
    case R2_MERGEPENNOT: r = pen | ~d; break;
    case R2_MERGEPEN: r = d | pen; break;
    case R2_WHITE: r = 0xFFFFFFu; break;
    // Returns the whole pen pixel and skips the merge below, so this is the one case where the
    // pen's alpha replaces the destination's.
    default: return pen; // R2_COPYPEN and anything unknown
    }
    return (r & 0x00FFFFFFu) | (d & 0xFF000000u);
}

} // namespace gdi_detail

using namespace gdi_detail;

namespace {

// Handles indexed by stock id, plus two that have no id. They do not own anything, the handle
// table does; a slot that is not filled stays null.
struct StockObjects {
    HGDIOBJ objects[DEFAULT_GUI_FONT + 1] = {};
    HGDIOBJ defaultBitmap = nullptr;
    HGDIOBJ halftone = nullptr;
};

HGDIOBJ MakeStockBrush(UINT style, COLORREF color)
{
    auto brush = std::make_unique<GdiBrush>();
    brush->style = style;
    brush->color = color;
    // Set before Register, so the object is never reachable through the table while Delete would
    // still accept it.
    brush->stock = true;
    return Register(std::move(brush));
}

HGDIOBJ MakeStockPen(UINT style, COLORREF color)
{
    auto pen = std::make_unique<GdiPen>();
    pen->log.lopnStyle = style;
    pen->log.lopnWidth.x = 0;
    pen->log.lopnColor = color;
    pen->stock = true;
    return Register(std::move(pen));
}

// The first call builds the whole set, and later calls return the same handles. Delete refuses
// objects marked stock, so these handles need no check for staleness.
const StockObjects& Stock()
{
    static const StockObjects stock = [] {
        StockObjects s;
        s.objects[WHITE_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255));
        s.objects[LTGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(192, 192, 192));
        s.objects[GRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(128, 128, 128));
        s.objects[DKGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(64, 64, 64));
        s.objects[BLACK_BRUSH] = MakeStockBrush(BS_SOLID, RGB(0, 0, 0));
        s.objects[NULL_BRUSH] = MakeStockBrush(BS_NULL, 0);
        s.objects[WHITE_PEN] = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
        s.objects[BLACK_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
        s.objects[NULL_PEN] = MakeStockPen(PS_NULL, 0);
        for (int id = OEM_FIXED_FONT; id <= DEFAULT_GUI_FONT; ++id) {
            const LOGFONT* log = StockFontLog(id);
            // The range includes ids that are not fonts, such as 15; their slots stay null and
            // GetStockObject passes that on.
            if (!log)
                continue;
            auto font = std::make_unique<GdiFont>();
            font->log = *log;
            font->stock = true;
            s.objects[id] = Register(std::move(font));
        }
        // Has a size but no pixel block: TopRow gives null for it, GetObject reports null bmBits,
        // and CreatePatternBrush refuses it.
        auto bitmap = std::make_unique<GdiBitmap>();
        bitmap->width = 1;
        bitmap->height = 1;
        bitmap->stock = true;
        s.defaultBitmap = Register(std::move(bitmap));
        // The 50% grey that drag feedback inverts: alternate pixels of an 8 x 8 pattern.
        auto halftone = std::make_unique<GdiBrush>();
        halftone->style = BS_PATTERN;
        // The bits live in monoRows while the pixel vector stays empty, so drawing code must test
        // mono first. Even rows hold 01010101 and odd rows 10101010, which shifts the set bits by
        // one pixel per row into a checkerboard.
        halftone->mono = true;
        for (int y = 0; y < 8; ++y)
            halftone->monoRows[y] = (y % 2) ? 0xAA : 0x55;
        halftone->stock = true;
        s.halftone = Register(std::move(halftone));
        return s;
    }();
    return stock;
}

} // namespace

namespace gdi_detail {

HGDIOBJ DefaultBitmap()
{
    return Stock().defaultBitmap;
}

HGDIOBJ HalftoneBrush()
{
    return Stock().halftone;
}

} // namespace gdi_detail

HGDIOBJ GetStockObject(int id)
{
    if (id < 0 || id > DEFAULT_GUI_FONT)
        return nullptr;
    return Stock().objects[id];
}

BOOL DeleteObject(HGDIOBJ handle)
{
    return Delete(handle) ? TRUE : FALSE;
}

DWORD GetObjectType(HGDIOBJ handle)
{
    const GdiObject* object = Lookup(handle);
    return object ? object->type : 0;
}

int GetObject(HGDIOBJ handle, int size, void* buffer)
{
    GdiObject* object = Lookup(handle);
    if (!object || size < 0)
        return 0;
    // One generic routine serves every record type. The null-buffer question is answered before
    // the size is compared, so a size of 0 is fine there. A short buffer is left untouched rather
    // than partly filled, and a larger one gets only the record's own bytes.
    auto copyOut = [&](const auto& record) {
        const int need = int(sizeof(record));
        if (!buffer)
            return need;
        if (size < need)
            return 0;
        std::memcpy(buffer, &record, sizeof(record));
        return need;
    };
    switch (object->type) {
    case OBJ_PEN:
        return copyOut(static_cast<GdiPen*>(object)->log);
    case OBJ_FONT:
        return copyOut(static_cast<GdiFont*>(object)->log);
    case OBJ_BRUSH: {
        auto* brush = static_cast<GdiBrush*>(object);
        // Assembled here because GdiBrush stores no LOGBRUSH. lbHatch keeps its default 0, so a
        // pattern brush reports its style but not its pixels.
        LOGBRUSH log;
        log.lbStyle = brush->style;
        log.lbColor = brush->color;
        return copyOut(log);
    }
    case OBJ_BITMAP: {
        auto* bitmap = static_cast<GdiBitmap*>(object);
        BITMAP bm;
        bm.bmWidth = bitmap->width;
        bm.bmHeight = bitmap->height;
        bm.bmWidthBytes = LONG(bitmap->BytesPerLine());
        // This is the live block, not a copy: writing through it changes the bitmap, and it dies
        // with the bitmap. For bottom-up bitmaps it points at the bottom line.
        bm.bmBits = bitmap->bits.get();
        return copyOut(bm);
    }
    // Regions end here, as they have no record to copy.
    default:
        return 0;
    }
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    auto pen = std::make_unique<GdiPen>();
    pen->log.lopnStyle = UINT(style);
    // A negative width is stored as 0. The colour below loses its top byte, leaving the three
    // colour bytes.
    pen->log.lopnWidth.x = width < 0 ? 0 : width;
    pen->log.lopnColor = color & 0xFFFFFF;
    return Register(std::move(pen));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto brush = std::make_unique<GdiBrush>();
    brush->color = color & 0xFFFFFF;
    return Register(std::move(brush));
}

// Copies the pixels, so the brush does not depend on the bitmap afterwards and the bitmap may be
// deleted.
HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    const auto* source = LookupAs<GdiBitmap>(bitmap, OBJ_BITMAP);
    if (!source || !source->bits)
        return nullptr;
    auto brush = std::make_unique<GdiBrush>();
    brush->style = BS_PATTERN;
    brush->patternWidth = source->width;
    brush->patternHeight = source->height;
    brush->pattern.resize(std::size_t(source->width) * std::size_t(source->height));
    // The pattern is stored top line first whatever the bitmap's row order. For a 2 x 2 bottom-up
    // bitmap the top row starts at byte 8 and the stride is -8, so bytes 8 to 15 are copied first
    // and then 0 to 7.
    const BYTE* top = source->TopRow();
    for (int y = 0; y < source->height; ++y)
        std::memcpy(&brush->pattern[std::size_t(y) * std::size_t(source->width)],
                    top + y * source->TopDownStride(), std::size_t(source->BytesPerLine()));
    return Register(std::move(brush));
}

HFONT CreateFontIndirect(const LOGFONT* log)
{
    if (!log)
        return nullptr;
    auto font = std::make_unique<GdiFont>();
    font->log = *log;
    // The face is at most 31 units and always terminated.
    font->log.lfFaceName[LF_FACESIZE - 1] = 0;
    return Register(std::move(font));
}

HBITMAP CreateBitmapOfSize(int width, int height)
{
    GdiBitmap::Bits bits = AllocatePixels(width, height);
    if (!bits)
        return nullptr;
    auto bitmap = std::make_unique<GdiBitmap>();
    bitmap->bits = std::move(bits);
    bitmap->width = width;
    bitmap->height = height;
    return Register(std::move(bitmap));
}

HBITMAP CreateDIBSection(CDC* /*dc*/, const BITMAPINFO* info, UINT usage, void** bits)
{
    // Cleared before any check, so the caller sees null on every failure path.
    if (bits)
        *bits = nullptr;
    // The smallest LONG is refused because its absolute value does not fit, which would make the
    // abs below undefined. Zero sizes and negative widths are left to AllocatePixels.
    if (!info || usage != DIB_RGB_COLORS || info->bmiHeader.biBitCount != 32 ||
        info->bmiHeader.biCompression != BI_RGB || info->bmiHeader.biHeight == std::numeric_limits<LONG>::min())
        return nullptr;
    const int width = info->bmiHeader.biWidth;
    const int height = std::abs(info->bmiHeader.biHeight);
    GdiBitmap::Bits pixels = AllocatePixels(width, height);
    if (!pixels)
        return nullptr;
    auto bitmap = std::make_unique<GdiBitmap>();
    bitmap->bits = std::move(pixels);
    bitmap->width = width;
    bitmap->height = height;
    // The sign of biHeight carries only the row order: -100 makes a bitmap 100 high with its top
    // line first.
    bitmap->bottomUp = info->bmiHeader.biHeight > 0;
    // The block stays owned by the bitmap, so the caller must not free it or use it after the
    // bitmap is deleted.
    if (bits)
        *bits = bitmap->bits.get();
    return Register(std::move(bitmap));
}

// Takes ownership even when it refuses: bits is passed by value, so the block is freed with its
// deleter on return. The block's length cannot be checked here; the caller must supply at least
// width * height * 4 bytes.
HBITMAP AdoptBitmapBits(std::unique_ptr<BYTE[], void (*)(BYTE*)> bits, int width, int height, bool bottomUp)
{
    if (!bits || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<long long>(width) * height > kMaxPixels)
        return nullptr;
    auto bitmap = std::make_unique<GdiBitmap>();
    bitmap->bits = std::move(bits);
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bottomUp = bottomUp;
    return Register(std::move(bitmap));
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long product = static_cast<long long>(a) * b;
    long long q = product / c;
    // Division truncates toward zero and the remainder takes the product's sign, so q moves one
    // step outward when twice the remainder reaches the divisor. For 7 * 1 / 2, q is 3 and rem 1,
    // giving 4; for -7 it is -3 and -1, giving -4. The divisor is widened before it is negated,
    // since the smallest int has no positive counterpart.
    const long long rem = product % c;
    // Round half away from zero.
    if (2 * (rem < 0 ? -rem : rem) >= (c < 0 ? -static_cast<long long>(c) : c))
        q += ((product < 0) != (c < 0)) ? -1 : 1;
    // The 64-bit product cannot overflow, but the quotient may exceed an int, as for the largest
    // int times 2 over 1. Since -1 can also be a true result, it does not by itself prove failure.
    if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min())
        return -1;
    return int(q);
}

HBRUSH GetSysColorBrush(int index)
{
    constexpr int kCount = COLOR_HOTLIGHT + 1;
    // All brushes are made on the first call and marked stock, so callers share them and
    // DeleteObject refuses them. Building them once is enough because GetSysColor returns
    // constants.
    static const std::vector<HGDIOBJ> brushes = [] {
        std::vector<HGDIOBJ> made(kCount);
        for (int i = 0; i < kCount; ++i)
            made[std::size_t(i)] = MakeStockBrush(BS_SOLID, GetSysColor(i));
        return made;
    }();
    return index >= 0 && index < kCount ? brushes[std::size_t(index)] : nullptr;
}

// The default 0 equals RGB(0, 0, 0), so a caller cannot tell an unknown index from a colour that
// is really black, such as COLOR_WINDOWTEXT.
COLORREF GetSysColor(int index)
{
    switch (index) {
    case COLOR_SCROLLBAR: return RGB(200, 200, 200);
    case COLOR_BACKGROUND: return RGB(0, 0, 0);
    case COLOR_ACTIVECAPTION: return RGB(153, 180, 209);
    case COLOR_INACTIVECAPTION: return RGB(191, 205, 219);
    case COLOR_MENU: return RGB(240, 240, 240);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(100, 100, 100);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: return RGB(0, 0, 0);
    case COLOR_ACTIVEBORDER: return RGB(180, 180, 180);
    case COLOR_INACTIVEBORDER: return RGB(244, 247, 252);
    case COLOR_APPWORKSPACE: return RGB(171, 171, 171);
    case COLOR_HIGHLIGHT: return RGB(51, 153, 255);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_INACTIVECAPTIONTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    case COLOR_3DLIGHT: return RGB(227, 227, 227);
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    case COLOR_HOTLIGHT: return RGB(0, 102, 204);
    default: return 0;
    }
}
