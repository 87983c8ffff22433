/*
 * Gives pens, brushes, fonts, bitmaps and regions their MFC-style owner classes, with Qt doing the
 * region geometry and the image conversion. A create method obtains a handle, from a global GDI
 * function or by registering a new region record, and passes it to Attach, which stores it in
 * m_hObject. That handle is the wrapper's whole state: bitmap and region methods look up the
 * record behind it on each call, and pens, brushes and fonts are queried through GetObject. A
 * create method must therefore succeed before the queries mean anything, and a wrapper has to be
 * emptied before it can hold another object.
 */
#include "platform/gdi/CGdiObject.h"

#include "platform/gdi/GdiObjectPrivate.h"
#include "platform/gdi/GdiRegionQt.h"

#include <QImage>
#include <QPolygon>

#include <cstring>
#include <map>
#include <utility>

using namespace gdi_detail;

namespace {

// Edges are half-open: (2, 3, 10, 5) gives 8 by 2 pixels, x 2 to 9 and y 3 to 4. An inverted or
// zero-sized rectangle becomes an empty region instead of being normalized.
QRegion RectRegion(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return QRegion();
    return QRegion(left, top, right - left, bottom - top);
}

// Derives the GDI kind from the number of rectangles Qt needs for the area: an L shape takes two,
// so it is COMPLEXREGION.
int RegionKind(const QRegion& region)
{
    if (region.isEmpty())
        return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

GdiBitmap* BitmapOf(HGDIOBJ handle)
{
    return LookupAs<GdiBitmap>(handle, OBJ_BITMAP);
}

GdiRegion* RegionOf(HGDIOBJ handle)
{
    return LookupAs<GdiRegion>(handle, OBJ_REGION);
}

// Wrappers handed out by FromHandle: one per handle and thread, detached
// before they go, so they never delete what they wrap.
template <class T>
T* TemporaryWrapper(HGDIOBJ handle)
{
    // The destructor body runs before the map is destroyed, so each wrapper has lost its handle by
    // the time ~CGdiObject runs and would delete it.
    struct Wrappers {
        std::map<HGDIOBJ, std::unique_ptr<T>> byHandle;
        ~Wrappers()
        {
            for (auto& entry : byHandle)
                entry.second->Detach();
        }
    };
    if (!handle)
        return nullptr;
    // Each instantiation for a T has its own map, so pens and bitmaps do not share wrappers.
    thread_local Wrappers wrappers;
    auto& slot = wrappers.byHandle[handle];
    if (!slot) {
        slot = std::make_unique<T>();
        slot->Attach(handle);
    }
    return slot.get();
}

} // namespace

CPen* CPen::FromHandle(HPEN handle)
{
    return TemporaryWrapper<CPen>(handle);
}

CBrush* CBrush::FromHandle(HBRUSH handle)
{
    return TemporaryWrapper<CBrush>(handle);
}

CFont* CFont::FromHandle(HFONT handle)
{
    return TemporaryWrapper<CFont>(handle);
}

CBitmap* CBitmap::FromHandle(HBITMAP handle)
{
    return TemporaryWrapper<CBitmap>(handle);
}

CGdiObject::~CGdiObject()
{
    if (m_hObject)
        ::DeleteObject(m_hObject);
}

// Emptying the source leaves just one of the two wrappers to delete the handle.
CGdiObject::CGdiObject(CGdiObject&& other) noexcept : m_hObject(std::exchange(other.m_hObject, nullptr)) {}

CGdiObject& CGdiObject::operator=(CGdiObject&& other) noexcept
{
    // Without this test a self-move would delete the object and then keep its dead handle.
    if (this != &other) {
        if (m_hObject)
            ::DeleteObject(m_hObject);
        m_hObject = std::exchange(other.m_hObject, nullptr);
    }
    return *this;
}

// A null handle is refused too, which is how the create methods turn a failed creation into FALSE.
// On FALSE the wrapper is unchanged.
BOOL CGdiObject::Attach(HGDIOBJ handle)
{
    if (m_hObject || !handle)
        return FALSE;
    m_hObject = handle;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    return std::exchange(m_hObject, nullptr);
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // The handle is cleared only after a successful delete or for a stock object. FALSE therefore
    // does not prove that a handle is still held. The type is tested first because the result of
    // Lookup is dereferenced.
    if (!::DeleteObject(m_hObject)) {
        // A stock object is simply let go; a selected one stays ours.
        if (GetObjectType(m_hObject) != 0 && Lookup(m_hObject)->stock)
            m_hObject = nullptr;
        return FALSE;
    }
    m_hObject = nullptr;
    return TRUE;
}

int CGdiObject::GetObject(int size, void* buffer) const
{
    return ::GetObject(m_hObject, size, buffer);
}

BOOL CGdiObject::CreateStockObject(int id)
{
    return Attach(GetStockObject(id));
}

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    return Attach(::CreatePen(style, width, color));
}

BOOL CPen::CreatePenIndirect(const LOGPEN* log)
{
    // The pen width is a POINT, of which only x counts.
    return log ? CreatePen(int(log->lopnStyle), log->lopnWidth.x, log->lopnColor) : FALSE;
}

int CPen::GetLogPen(LOGPEN* log) const
{
    return GetObject(sizeof(LOGPEN), log);
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    return Attach(::CreateSolidBrush(color));
}

BOOL CBrush::CreatePatternBrush(const CBitmap* bitmap)
{
    return bitmap ? Attach(::CreatePatternBrush(bitmap->m_hObject)) : FALSE;
}

int CBrush::GetLogBrush(LOGBRUSH* log) const
{
    return GetObject(sizeof(LOGBRUSH), log);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* log)
{
    return Attach(::CreateFontIndirect(log));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCTSTR face)
{
    LOGFONT log;
    log.lfHeight = height;
    log.lfWidth = width;
    log.lfEscapement = escapement;
    log.lfOrientation = orientation;
    log.lfWeight = weight;
    log.lfItalic = italic;
    log.lfUnderline = underline;
    log.lfStrikeOut = strikeOut;
    log.lfCharSet = charSet;
    log.lfOutPrecision = outPrecision;
    log.lfClipPrecision = clipPrecision;
    log.lfQuality = quality;
    log.lfPitchAndFamily = pitchAndFamily;
    // Longer names are cut to LF_FACESIZE - 1 characters. The loop writes no terminating zero, so
    // it relies on lfFaceName starting out zeroed.
    for (int i = 0; face && i < LF_FACESIZE - 1 && face[i]; ++i)
        log.lfFaceName[i] = face[i];
    return CreateFontIndirect(&log);
}

BOOL CFont::CreatePointFont(int pointSizeTenths, LPCTSTR face, CDC* dc)
{
    LOGFONT log;
    log.lfCharSet = DEFAULT_CHARSET;
    // Still in tenths of a point here; CreatePointFontIndirect converts it to pixels.
    log.lfHeight = pointSizeTenths;
    for (int i = 0; face && i < LF_FACESIZE - 1 && face[i]; ++i)
        log.lfFaceName[i] = face[i];
    return CreatePointFontIndirect(&log, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* log, CDC* /*dc*/)
{
    if (!log)
        return FALSE;
    LOGFONT copy = *log;
    // Every device here has 96 pixels per logical inch.
    const int pixels = MulDiv(96, copy.lfHeight, 720);
    // A negative height asks for character height, not cell height, so either sign of input ends
    // up negative: 90 tenths give 96 * 90 / 720 = 12, stored as -12.
    copy.lfHeight = pixels < 0 ? pixels : -pixels;
    return CreateFontIndirect(&copy);
}

int CFont::GetLogFont(LOGFONT* log) const
{
    return GetObject(sizeof(LOGFONT), log);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* /*dc*/, int width, int height)
{
    return Attach(CreateBitmapOfSize(width, height));
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    // A held handle is refused before allocating, since Attach would turn the new bitmap away.
    if (planes != 1 || bitsPerPixel != 32 || m_hObject)
        return FALSE;
    if (!Attach(CreateBitmapOfSize(width, height)))
        return FALSE;
    if (bits) {
        // Widened before multiplying, so a large width cannot overflow int. With width 3 a source
        // row has 12 bytes and row 2 starts at byte 24.
        const std::size_t line = std::size_t(width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(GetLine(y), static_cast<const BYTE*>(bits) + line * std::size_t(y), line);
    }
    return TRUE;
}

// The block is taken by value, so it is released through its deleter even when the call is refused
// because a bitmap is already held.
BOOL CBitmap::AdoptBits(std::unique_ptr<BYTE[], void (*)(BYTE*)> bits, int width, int height, bool bottomUp)
{
    if (m_hObject)
        return FALSE;
    return Attach(AdoptBitmapBits(std::move(bits), width, height, bottomUp));
}

BOOL CBitmap::CreateFromImage(const QImage& image)
{
    if (image.isNull() || m_hObject)
        return FALSE;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (!Attach(CreateBitmapOfSize(argb.width(), argb.height())))
        return FALSE;
    // Copied line by line because the picture is top-down while GetLine finds the place of line y
    // in the bitmap's own row order.
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(GetLine(y), argb.constScanLine(y), std::size_t(argb.width()) * 4);
    return TRUE;
}

int CBitmap::GetBitmap(BITMAP* bm) const
{
    return GetObject(sizeof(BITMAP), bm);
}

int CBitmap::GetWidth() const
{
    const GdiBitmap* bitmap = BitmapOf(m_hObject);
    return bitmap ? bitmap->width : 0;
}

int CBitmap::GetHeight() const
{
    const GdiBitmap* bitmap = BitmapOf(m_hObject);
    return bitmap ? bitmap->height : 0;
}

bool CBitmap::IsBottomUp() const
{
    const GdiBitmap* bitmap = BitmapOf(m_hObject);
    return bitmap ? bitmap->bottomUp : true;
}

BYTE* CBitmap::GetBits() const
{
    const GdiBitmap* bitmap = BitmapOf(m_hObject);
    return bitmap ? bitmap->bits.get() : nullptr;
}

BYTE* CBitmap::GetLine(int y) const
{
    const GdiBitmap* bitmap = BitmapOf(m_hObject);
    if (!bitmap || !bitmap->bits || y < 0 || y >= bitmap->height)
        return nullptr;
    return bitmap->TopRow() + y * bitmap->TopDownStride();
}

QImage CBitmap::ToImage() const
{
    const int width = GetWidth();
    const int height = GetHeight();
    // Also covers a missing bitmap, so the GetLine calls below cannot return null.
    if (!GetBits())
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), GetLine(y), std::size_t(width) * 4);
    return image;
}

// An empty rectangle still creates a region, one of kind NULLREGION, that later calls can fill.
BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    if (m_hObject)
        return FALSE;
    auto region = std::make_unique<GdiRegion>();
    region->region = RectRegion(left, top, right, bottom);
    return Attach(Register(std::move(region)));
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CRgn::CreateEllipticRgn(int left, int top, int right, int bottom)
{
    if (m_hObject)
        return FALSE;
    auto region = std::make_unique<GdiRegion>();
    // Empty or inverted bounds skip the ellipse and leave the new region empty, which still counts
    // as success.
    if (right > left && bottom > top)
        region->region = QRegion(left, top, right - left, bottom - top, QRegion::Ellipse);
    return Attach(Register(std::move(region)));
}

BOOL CRgn::CreateEllipticRgnIndirect(const RECT* rect)
{
    return rect ? CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    if (m_hObject || !points || count < 0)
        return FALSE;
    QPolygon polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; ++i)
        polygon << QPoint(points[i].x, points[i].y);
    auto region = std::make_unique<GdiRegion>();
    // Fewer than three points enclose no area, so the region stays empty but is created. Null
    // points or a negative count fail instead.
    if (count >= 3)
        region->region = QRegion(polygon, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return Attach(Register(std::move(region)));
}

// The target may also be a or b, because each operation builds its result before assigning it. An
// unknown mode leaves the target untouched. Taking (5, 0, 10, 10) from (0, 0, 10, 10) leaves one
// rectangle, SIMPLEREGION; taking a region from itself gives NULLREGION.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
    GdiRegion* target = RegionOf(m_hObject);
    const GdiRegion* first = a ? RegionOf(a->m_hObject) : nullptr;
    const GdiRegion* second = b ? RegionOf(b->m_hObject) : nullptr;
    if (!target || !first || (mode != RGN_COPY && !second))
        return RGN_ERROR;
    switch (mode) {
    case RGN_AND: target->region = first->region.intersected(second->region); break;
    case RGN_OR: target->region = first->region.united(second->region); break;
    case RGN_XOR: target->region = first->region.xored(second->region); break;
    case RGN_DIFF: target->region = first->region.subtracted(second->region); break;
    case RGN_COPY: target->region = first->region; break;
    default: return RGN_ERROR;
    }
    return RegionKind(target->region);
}

int CRgn::CopyRgn(const CRgn* source)
{
    return CombineRgn(source, nullptr, RGN_COPY);
}

// Replaces the area behind the existing handle, so the handle stays valid; without a region
// nothing happens.
void CRgn::SetRectRgn(int left, int top, int right, int bottom)
{
    if (GdiRegion* region = RegionOf(m_hObject))
        region->region = RectRegion(left, top, right, bottom);
}

int CRgn::OffsetRgn(int dx, int dy)
{
    GdiRegion* region = RegionOf(m_hObject);
    if (!region)
        return RGN_ERROR;
    region->region.translate(dx, dy);
    return RegionKind(region->region);
}

// Right and bottom edges lie outside: a region made from (0, 0, 10, 10) holds (9, 9) but not (10,
// 10).
BOOL CRgn::PtInRegion(int x, int y) const
{
    const GdiRegion* region = RegionOf(m_hObject);
    return region && region->region.contains(QPoint(x, y));
}

// One shared pixel is enough; an empty rectangle meets nothing.
BOOL CRgn::RectInRegion(const RECT* rect) const
{
    const GdiRegion* region = RegionOf(m_hObject);
    return region && rect && region->region.intersects(RectRegion(rect->left, rect->top, rect->right, rect->bottom));
}

int CRgn::GetRgnBox(RECT* rect) const
{
    const GdiRegion* region = RegionOf(m_hObject);
    if (!region || !rect)
        return RGN_ERROR;
    // QRect::right() is the last pixel inside, so the exclusive RECT edges are computed as left +
    // width and top + height. An empty region yields an empty RECT and NULLREGION, not an error.
    const QRect box = region->region.boundingRect();
    *rect = region->region.isEmpty() ? RECT{} : RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    return RegionKind(region->region);
}

// Compares areas, not handles: two empty regions are equal, but a missing region equals nothing,
// not even another missing one.
BOOL CRgn::EqualRgn(const CRgn* other) const
{
    const GdiRegion* a = RegionOf(m_hObject);
    const GdiRegion* b = other ? RegionOf(other->m_hObject) : nullptr;
    return a && b && a->region == b->region;
}

// Returns a copy by value. A handle without a region gives the same empty result as an empty
// region, so callers cannot tell them apart.
QRegion QRegionFromHandle(HRGN region)
{
    const GdiRegion* object = RegionOf(region);
    return object ? object->region : QRegion();
}
