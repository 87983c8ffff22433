#pragma once
// CDC: a device context over 32-bit pixels. A memory context draws into the
// bitmap selected into it; a context made on outside pixels (a window's
// backing image, a picture of the imaging kit) draws into those. Coordinates
// are logical pixels: device = logical - window origin + viewport origin.
//
// Pixels are B, G, R, A in memory. Pens, brushes and text write opaque
// colours (alpha 0xFF); SRCCOPY copies all four bytes, other raster
// operations combine colours and carry the destination's alpha. Shapes, fills,
// blits and raster operations are exact; text is rasterised by the font
// engine. A context belongs to one thread at a time; several contexts may
// draw text on several threads at once once a QGuiApplication exists.

#include "platform/gdi/CGdiObject.h"
#include "platform/mfc/CString.h"

#include <cstddef>
#include <memory>

class QImage;

namespace gdi_detail {
struct DcImpl;
}

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    /// The context's handle: itself while it is created, null otherwise.
    HDC m_hDC = nullptr;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    static CDC* FromHandle(HDC dc) { return dc; }

    // Creation. Every new context has the black pen, the white brush, the
    // system font, black text on an opaque white background and R2_COPYPEN.
    /// A memory context holding a 1 x 1 bitmap that takes no drawing until a
    /// bitmap is selected. The model argument may be null (the screen).
    BOOL CreateCompatibleDC(CDC* model);
    /// A context on pixels the caller owns and keeps alive while the context
    /// exists: topRow is the top line, stride the distance to the next line
    /// below (negative for a bottom-up block). No bitmap can be selected.
    BOOL CreateOnBits(BYTE* topRow, int width, int height, std::ptrdiff_t stride);
    /// A context on a 32-bit image (RGB32 or ARGB32 formats) the caller keeps alive.
    BOOL CreateOnImage(QImage* image);
    BOOL DeleteDC();
    BOOL IsPrinting() const { return FALSE; }
    int GetDeviceCaps(int index) const;

    // Objects. The previous object comes back as the FromHandle wrapper of
    // its handle, valid for the life of the calling thread.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    /// Fails (null) for a bitmap selected into another context, and on a
    /// context made on outside pixels.
    CBitmap* SelectObject(CBitmap* bitmap);
    /// Selects a copy of the region as the clip region (SelectClipRgn).
    int SelectObject(CRgn* region);
    HGDIOBJ SelectObject(HGDIOBJ object);
    CGdiObject* SelectStockObject(int id);
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;

    /// Saves every attribute, selection, origin and the clip region; answers
    /// the new level (1, 2, ...), 0 on failure.
    int SaveDC();
    /// Restores the state of level n (n > 0) or the n-th latest (n < 0),
    /// dropping the levels above it.
    BOOL RestoreDC(int level);

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    int SetROP2(int mode);
    int GetROP2() const;
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const;
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const;

    POINT SetWindowOrg(int x, int y);
    POINT SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
    POINT GetWindowOrg() const;
    POINT OffsetWindowOrg(int dx, int dy);
    POINT SetViewportOrg(int x, int y);
    POINT SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
    POINT GetViewportOrg() const;
    POINT OffsetViewportOrg(int dx, int dy);
    void LPtoDP(POINT* points, int count = 1) const;
    void LPtoDP(RECT* rect) const;
    void DPtoLP(POINT* points, int count = 1) const;
    void DPtoLP(RECT* rect) const;

    // Clipping. Regions given to SelectClipRgn are in device coordinates,
    // rectangles in logical ones. Results are region kinds (NULLREGION,
    // SIMPLEREGION, COMPLEXREGION) or RGN_ERROR.
    int SelectClipRgn(CRgn* region);
    int SelectClipRgn(CRgn* region, int mode);
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(const RECT* rect);
    int ExcludeClipRect(int left, int top, int right, int bottom);
    int ExcludeClipRect(const RECT* rect);
    /// The bounds of what can be drawn, in logical coordinates.
    int GetClipBox(RECT* rect) const;
    BOOL PtVisible(int x, int y) const;
    BOOL RectVisible(const RECT* rect) const;

    // Lines and shapes with the current pen, brush and ROP2 mode. As on the
    // platform, LineTo leaves out its end point and a rectangle covers
    // left..right-1 by top..bottom-1.
    POINT MoveTo(int x, int y);
    POINT MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    POINT GetCurrentPosition() const;
    BOOL Polyline(const POINT* points, int count);
    BOOL Polygon(const POINT* points, int count);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(const RECT* rect);
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Ellipse(const RECT* rect);
    /// The part of the box's ellipse outline that runs counter-clockwise from
    /// the ray through (xStart, yStart) to the ray through (xEnd, yEnd), both
    /// from the box's centre; equal rays draw the whole ellipse.
    BOOL Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
    BOOL RoundRect(int left, int top, int right, int bottom, int width, int height);
    BOOL RoundRect(const RECT* rect, POINT corner);

    // Fills, which ignore the ROP2 mode.
    void FillRect(const RECT* rect, CBrush* brush);
    /// The brush may also be a system colour index plus one.
    void FillRect(const RECT* rect, HBRUSH brush);
    /// Fills with a colour; like the class library, it leaves the background
    /// colour set to that colour.
    void FillSolidRect(const RECT* rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    /// A one-pixel frame just inside the rectangle.
    void FrameRect(const RECT* rect, CBrush* brush);
    void InvertRect(const RECT* rect);
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    BOOL FillRgn(CRgn* region, CBrush* brush);
    COLORREF SetPixel(int x, int y, COLORREF color);
    BOOL SetPixelV(int x, int y, COLORREF color);
    /// The colour at a point; CLR_INVALID (0xFFFFFFFF) outside the pixels.
    COLORREF GetPixel(int x, int y) const;

    // Blits. Negative sizes mirror; StretchBlt samples the nearest pixel.
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, DWORD rop);
    static CBrush* GetHalftoneBrush();

    // Paths. Between BeginPath and EndPath, lines, shapes and text are
    // recorded instead of drawn; the Stroke/Fill calls draw and discard the
    // path. Text from an antialiased font makes the path draw smoothed.
    BOOL BeginPath();
    BOOL EndPath();
    BOOL AbortPath();
    BOOL CloseFigure();
    BOOL StrokePath();
    BOOL FillPath();
    BOOL StrokeAndFillPath();
    /// Ours, not GDI's: the logical rectangle (right and bottom exclusive) of
    /// every pixel StrokeAndFillPath would touch, smoothed or not, with the
    /// selected pen; the closed path is kept. FALSE without a closed path.
    /// An outlined text is sized by it: letters may reach past their advance,
    /// and the outline reaches half the pen's width past the letters.
    BOOL GetPathInkRect(RECT* rect) const;

    // Text with the current font, text colour and background.
    /// Draws or (DT_CALCRECT) measures text; count -1 means up to the NUL.
    /// Answers the text height, 0 on failure.
    int DrawText(LPCTSTR text, int count, RECT* rect, UINT format);
    int DrawText(const CString& text, RECT* rect, UINT format);
    /// Text whose cell's top-left corner is (x, y).
    BOOL TextOut(int x, int y, LPCTSTR text, int count);
    BOOL TextOut(int x, int y, const CString& text);
    SIZE GetTextExtent(LPCTSTR text, int count) const;
    SIZE GetTextExtent(const CString& text) const;
    SIZE GetOutputTextExtent(const CString& text) const { return GetTextExtent(text); }
    BOOL GetTextExtentPoint32(LPCTSTR text, int count, SIZE* size) const;
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;

private:
    friend struct gdi_detail::DcImpl;
    std::unique_ptr<gdi_detail::DcImpl> m_impl;
};

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// The plain-function forms the system's code calls with a handle.
/// A null context stands for the screen: 96 pixels per logical inch, 32 bits.
int GetDeviceCaps(HDC dc, int index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
int DrawText(HDC dc, LPCTSTR text, int count, RECT* rect, UINT format);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL GetTextExtentPoint32(HDC dc, LPCTSTR text, int count, SIZE* size);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
