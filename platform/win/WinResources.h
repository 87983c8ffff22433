#pragma once
// Pictures of the language module and window shapes: icons and bitmaps by
// id, DrawIconEx, CImageList (with drag images), the font families of the
// system, window regions and layered-window opacity.

#include "platform/gdi/CDC.h"
#include "platform/win/WinUser.h"

#include <memory>
#include <vector>

class QImage;
class QLabel;

/// The icon of the language module's [icons] id (shared, never freed);
/// null when missing.
HICON LoadIcon(void* instance, LPCTSTR id);
BOOL DestroyIcon(HICON icon);
/// The icon's picture (ARGB), for drawing and tests.
const QImage* IconImage(HICON icon);
constexpr UINT DI_NORMAL = 0x0003;
/// Draws the icon scaled to cx x cy (0: its own size), blending its alpha.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH background, UINT flags);
/// A bitmap of the language module's [bitmaps] id, owned by the caller; null when missing.
HBITMAP LoadBitmap(void* instance, LPCTSTR id);

/// Font families: the callback gets each family (its face name in the
/// record) until it answers 0; the record's face name, when set, filters.
using FONTENUMPROC = int (*)(const LOGFONT* log, const TEXTMETRIC* metrics, DWORD type, LPARAM data);
int EnumFontFamiliesEx(HDC dc, const LOGFONT* log, FONTENUMPROC proc, LPARAM data, DWORD flags);
/// The installed family text of a face is drawn in: the face itself when it
/// is installed, else the family the system's font matching puts in its
/// place (e.g. a metric-compatible substitute); empty for an empty face.
CString MatchedFontFace(LPCTSTR face);

/// The window shows only inside the region (its bounding box here); null
/// restores the whole window. The region handle stays the caller's.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
constexpr DWORD LWA_COLORKEY = 0x1;
constexpr DWORD LWA_ALPHA = 0x2;
/// LWA_ALPHA sets the window's opacity; a colour key is not supported.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;

class CImageList;
using HIMAGELIST = CImageList*;
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;
constexpr int TVSIL_NORMAL = 0;
constexpr int TVSIL_STATE = 2;

class CImageList {
public:
    HIMAGELIST GetSafeHandle() { return this; }
    operator HIMAGELIST() { return this; }
    CImageList();
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
    /// Adds the bitmap's cells of the list's width; pixels of mask colour
    /// become transparent. Answers the index of the first added image, -1 on failure.
    int Add(CBitmap* bitmap, COLORREF mask);
    int Add(HICON icon);
    int Add(const QImage& image);
    BOOL Remove(int index);
    int GetImageCount() const { return int(m_images.size()); }
    BOOL Draw(CDC* dc, int index, POINT at, UINT style);
    SIZE GetImageSize() const { return SIZE{m_cx, m_cy}; }
    const QImage* Image(int index) const;

    // The drag image: one list's picture follows the pointer during a drag.
    BOOL BeginDrag(int index, POINT hotSpot);
    static BOOL DragEnter(CWnd* lock, POINT point);
    static BOOL DragMove(POINT point);
    static BOOL DragShowNolock(BOOL show);
    static BOOL DragLeave(CWnd* lock);
    static void EndDrag();
    /// The window showing the drag image, or null (tests).
    static QLabel* DragWindow();

private:
    int m_cx = 16;
    int m_cy = 16;
    std::vector<std::unique_ptr<QImage>> m_images;
};
