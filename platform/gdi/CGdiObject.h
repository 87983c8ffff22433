#pragma once
// Owners of drawing objects: pens, brushes, fonts, bitmaps and regions. Each
// holds one handle and deletes it when destroyed, unless it was detached or
// the handle is a stock object.

#include "platform/gdi/GdiObject.h"
#include "platform/mfc/CString.h"

#include <cstddef>
#include <memory>

class CDC;
class QImage;

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    CGdiObject(CGdiObject&& other) noexcept;
    CGdiObject& operator=(CGdiObject&& other) noexcept;

    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    /// Takes ownership of a handle; fails when one is held already.
    BOOL Attach(HGDIOBJ handle);
    /// Gives up the handle without deleting it.
    HGDIOBJ Detach();
    /// Deletes the object; FALSE while it is selected into a device context.
    BOOL DeleteObject();
    int GetObject(int size, void* buffer) const;
    /// Holds a stock object (never deleted).
    BOOL CreateStockObject(int id);

    HGDIOBJ m_hObject = nullptr;
};

class CPen : public CGdiObject {
public:
    /// A wrapper that does not own the handle, kept per thread and per
    /// handle for the thread's life; null for a null handle.
    static CPen* FromHandle(HPEN handle);
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);
    BOOL CreatePenIndirect(const LOGPEN* log);
    int GetLogPen(LOGPEN* log) const;
};

class CBrush : public CGdiObject {
public:
    static CBrush* FromHandle(HBRUSH handle);
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreatePatternBrush(const class CBitmap* bitmap);
    int GetLogBrush(LOGBRUSH* log) const;
};

class CFont : public CGdiObject {
public:
    static CFont* FromHandle(HFONT handle);
    BOOL CreateFontIndirect(const LOGFONT* log);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, LPCTSTR face);
    /// A font of tenths of a point on a 96-dpi screen: the height becomes the
    /// negative (character) height MulDiv(96, tenths, 720).
    BOOL CreatePointFont(int pointSizeTenths, LPCTSTR face, CDC* dc = nullptr);
    /// As CreatePointFont, with log->lfHeight in tenths of a point.
    BOOL CreatePointFontIndirect(const LOGFONT* log, CDC* dc = nullptr);
    int GetLogFont(LOGFONT* log) const;
};

/// A 32-bit bitmap whose pixel block, like a device-independent section,
/// callers may read and write: rows of width * 4 bytes in B, G, R, A order,
/// the bottom line first unless it was made top-down.
class CBitmap : public CGdiObject {
public:
    static CBitmap* FromHandle(HBITMAP handle);
    /// A 32-bit bitmap of the size, all bytes 0 (the device is always 32-bit).
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    /// A bitmap of 32 bits per pixel (other depths fail); bits, when given,
    /// are top-down rows of width * 4 bytes copied in.
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    /// Takes over a bottom-up (or top-down) block made elsewhere, with its deleter.
    BOOL AdoptBits(std::unique_ptr<BYTE[], void (*)(BYTE*)> bits, int width, int height, bool bottomUp = true);
    /// A copy of a picture, bottom-up; false for a null picture.
    BOOL CreateFromImage(const QImage& image);
    int GetBitmap(BITMAP* bm) const;

    int GetWidth() const;
    int GetHeight() const;
    bool IsBottomUp() const;
    /// The lowest address of the pixel block: the bottom line of a bottom-up
    /// bitmap. Null without pixels.
    BYTE* GetBits() const;
    /// Address of line y counted from the top; null outside the bitmap.
    BYTE* GetLine(int y) const;
    /// A top-down ARGB32 copy of the pixels (for display and tests).
    QImage ToImage() const;
};

class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(const RECT* rect);
    BOOL CreateEllipticRgn(int left, int top, int right, int bottom);
    BOOL CreateEllipticRgnIndirect(const RECT* rect);
    BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
    /// Sets this region (which must exist) to a combined with b; b is unused
    /// for RGN_COPY. Answers the kind of the result, RGN_ERROR on failure.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    int CopyRgn(const CRgn* source);
    void SetRectRgn(int left, int top, int right, int bottom);
    int OffsetRgn(int dx, int dy);
    BOOL PtInRegion(int x, int y) const;
    BOOL RectInRegion(const RECT* rect) const;
    int GetRgnBox(RECT* rect) const;
    BOOL EqualRgn(const CRgn* other) const;
};
