#pragma once
// The helper library of the software Direct3D device: texture creation,
// the orthographic matrix, fonts drawn with the drawing layer's glyphs, and
// the error trace.

#include "platform/d3d8/D3D8.h"
#include "platform/gdi/GdiTypes.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <map>
#include <memory>
#include <string>

/// One-level texture through IDirect3DDevice8::CreateTexture. A side of 0
/// becomes 1 and a side over 8192 becomes 8192, so the texture may be smaller
/// than asked; callers compare GetLevelDesc with what they asked for.
HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture);

/// Left-handed orthographic projection of a w x h view centred on the origin:
/// x' = 2x / w, y' = 2y / h, z' = (z - zn) / (zf - zn). Returns out.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf);
/// The identity matrix. Returns out.
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);

/// Text drawn straight into the device's render target in pixel coordinates.
/// The glyphs come from the drawing layer's font; each pixel takes the
/// colour with alpha = coverage x colour alpha, composited over the target
/// (colour and alpha: out = src x a + dst x (1 - a)), whatever the blend
/// states are. Drawing is clipped to the viewport and, unless DT_NOCLIP is
/// given, to the rectangle.
class ID3DXFont : public D3DUnknown {
public:
    HRESULT Begin();
    /// count -1: up to the terminating zero. DT_CALCRECT only measures (rect
    /// gets the text's extent from its left-top corner). Alignments DT_LEFT,
    /// DT_CENTER, DT_RIGHT, DT_TOP, DT_VCENTER, DT_BOTTOM (with DT_SINGLELINE).
    /// The height of the text, or 0 on failure.
    INT DrawTextW(LPCWSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR colour);
    HRESULT End();

    // Layer-internal.
    ID3DXFont(IDirect3DDevice8* device, const LOGFONT& font);
    ~ID3DXFont() override;

private:
    // A text laid out once: its extent and glyph coverage, reused while the
    // text, its rectangle's size and the format stay (names drawn every
    // frame are laid out once).
    struct Key {
        std::u16string text;
        LONG width, height;
        DWORD format;
        auto operator<=>(const Key&) const = default;
    };
    struct Drawn {
        int height = 0;
        RECT extent{0, 0, 0, 0};                // from the rectangle's left-top corner
        std::shared_ptr<const QImage> coverage; // none when only measured
        QPoint margin;                          // the rectangle's corner in the coverage
        QRect inked;                            // the covered pixels in the coverage
    };
    /// The text's layout, with its coverage when glyphs; null on failure.
    const Drawn* Draw(LPCWSTR text, INT count, const RECT& rect, DWORD format, bool glyphs);

    IDirect3DDevice8* m_device;
    LOGFONT m_font;
    int m_begun = 0;
    std::map<Key, Drawn> m_drawn;
};

/// A font for device from a drawing-layer font handle. D3DERR_INVALIDCALL
/// for a null device, a handle that is not a font, or a null out pointer.
HRESULT D3DXCreateFont(IDirect3DDevice8* device, HFONT font, ID3DXFont** out);

/// The name of a result ("D3DERR_DEVICELOST", "D3D_OK"...; "Unknown" else).
LPCWSTR DXGetErrorString8(HRESULT hr);
/// Writes "file(line): message: error name" to stderr and, with popup set
/// and a box hook registered (D3D8Hooks.h), shows it in a box when called on
/// the interface thread. Returns hr.
HRESULT DXTraceW(const char* file, DWORD line, HRESULT hr, LPCWSTR message, BOOL popup);
