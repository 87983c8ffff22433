#pragma once
// The plain functions of the drawing layer: stock objects, object creation by
// handle, deletion and inspection. The classes in CGdiObject.h wrap them.

#include "platform/gdi/GdiTypes.h"

#include <memory>

/// A shared object that is never deleted; null for an unknown id.
HGDIOBJ GetStockObject(int id);
/// Frees an object. Fails (FALSE) for stock objects, stale handles and
/// objects still selected into a device context or one of its saved states.
BOOL DeleteObject(HGDIOBJ handle);
/// OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_REGION, or 0 for a stale handle.
DWORD GetObjectType(HGDIOBJ handle);
/// Copies the object's record (LOGPEN, LOGBRUSH, LOGFONT, BITMAP) into buffer;
/// with a null buffer answers the size needed. 0 on failure or a short buffer.
int GetObject(HGDIOBJ handle, int size, void* buffer);

/// A shared solid brush of a system colour; null for an unknown index.
HBRUSH GetSysColorBrush(int index);

HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
/// A brush that repeats the bitmap's pixels, aligned to the device origin.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HFONT CreateFontIndirect(const LOGFONT* log);
/// A 32-bit bitmap, bottom-up, all bytes 0; null when the size is 0, negative
/// or beyond 32768 per side or 16384 x 16384 pixels.
HBITMAP CreateBitmapOfSize(int width, int height);
/// A 32-bit bitmap whose pixels the caller reaches through *bits: bottom-up
/// rows for a positive biHeight, top-down for a negative one, each
/// biWidth * 4 bytes, all 0. Other depths and compressions fail.
HBITMAP CreateDIBSection(CDC* dc, const BITMAPINFO* info, UINT usage, void** bits);
/// A bitmap that takes over a pixel block made elsewhere (the imaging kit's
/// detached block): rows of width * 4 bytes, bottom line first when bottomUp.
/// The block is freed with its own deleter when the bitmap is deleted.
HBITMAP AdoptBitmapBits(std::unique_ptr<BYTE[], void (*)(BYTE*)> bits, int width, int height,
                        bool bottomUp = true);
