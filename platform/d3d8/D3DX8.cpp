// Texture creation, matrices, fonts and the error trace of the helper library.

#include "platform/d3d8/D3DX8.h"
#include "platform/d3d8/D3D8Hooks.h"
#include "platform/d3d8/D3D8Private.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CGdiObject.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace d3d8_detail;

HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture)
{
    (void)mipLevels;  // one level whatever was asked: no mipmaps here
    if (!device || !texture)
        return D3DERR_INVALIDCALL;
    width = std::clamp<UINT>(width, 1, kMaxSide);
    height = std::clamp<UINT>(height, 1, kMaxSide);
    return device->CreateTexture(width, height, 1, usage, format, pool, texture);
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf)
{
    *out = D3DXMATRIX();
    out->m[0][0] = 2.0f / w;
    out->m[1][1] = 2.0f / h;
    out->m[2][2] = 1.0f / (zf - zn);
    out->m[3][2] = zn / (zn - zf);
    out->m[3][3] = 1.0f;
    return out;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out)
{
    *out = D3DXMATRIX();
    for (int i = 0; i < 4; ++i)
        out->m[i][i] = 1.0f;
    return out;
}

// ---- Fonts -----------------------------------------------------------------------

ID3DXFont::ID3DXFont(IDirect3DDevice8* device, const LOGFONT& font) : m_device(device), m_font(font)
{
    m_device->AddRef();
}

ID3DXFont::~ID3DXFont()
{
    m_device->Release();
}

HRESULT ID3DXFont::Begin()
{
    ++m_begun;
    return D3D_OK;
}

HRESULT ID3DXFont::End()
{
    if (m_begun == 0)
        return D3DERR_INVALIDCALL;
    --m_begun;
    return D3D_OK;
}

INT ID3DXFont::DrawTextW(LPCWSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR colour)
{
    if (!text || !rect)
        return 0;
    CFont font;
    if (!font.CreateFontIndirect(&m_font))
        return 0;
    CDC measure;
    if (!measure.CreateCompatibleDC(nullptr))
        return 0;
    CFont* oldFont = measure.SelectObject(&font);
    RECT extent = *rect;
    const int height = measure.DrawText(text, count, &extent, format | DT_CALCRECT);
    measure.SelectObject(oldFont);
    if (height <= 0)
        return 0;
    if (format & DT_CALCRECT) {
        *rect = extent;
        return height;
    }

    DeviceState& state = m_device->State();
    PixelStore& target = state.target->Store();
    const D3DVIEWPORT8& vp = state.viewport;
    // The area the text may touch: the rectangle widened by the text's own
    // extent on every side (alignment may push it past the rectangle), kept
    // inside the viewport and the target.
    const long long tw = static_cast<long long>(extent.right) - extent.left;
    const long long th = static_cast<long long>(extent.bottom) - extent.top;
    long long x0 = std::max<long long>(static_cast<long long>(rect->left) - tw, vp.X);
    long long y0 = std::max<long long>(static_cast<long long>(rect->top) - th, vp.Y);
    long long x1 = std::min<long long>(static_cast<long long>(rect->right) + tw,
                                       std::min<long long>(static_cast<long long>(vp.X) + vp.Width, target.Width()));
    long long y1 = std::min<long long>(static_cast<long long>(rect->bottom) + th,
                                       std::min<long long>(static_cast<long long>(vp.Y) + vp.Height, target.Height()));
    if (!(format & DT_NOCLIP)) {
        x0 = std::max<long long>(x0, rect->left);
        y0 = std::max<long long>(y0, rect->top);
        x1 = std::min<long long>(x1, rect->right);
        y1 = std::min<long long>(y1, rect->bottom);
    }
    if (x0 >= x1 || y0 >= y1)
        return height;

    // Coverage: white glyphs on black, drawn by the drawing layer.
    QImage coverage(static_cast<int>(x1 - x0), static_cast<int>(y1 - y0), QImage::Format_RGB32);
    coverage.fill(0xFF000000u);
    {
        CDC dc;
        if (!dc.CreateOnImage(&coverage))
            return 0;
        CFont* old = dc.SelectObject(&font);
        dc.SetViewportOrg(static_cast<int>(-x0), static_cast<int>(-y0));
        dc.SetTextColor(0x00FFFFFF);
        dc.SetBkMode(TRANSPARENT);
        RECT place = *rect;
        dc.DrawText(text, count, &place, (format & ~DT_CALCRECT) | DT_NOCLIP);
        dc.SelectObject(old);
    }
    const int alpha = static_cast<int>(colour >> 24);
    const int src[3] = {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                        static_cast<int>((colour >> 16) & 0xFF)};
    const long long width = target.Width();
    target.Modify([&](PixelStore::Pixels& pixels) {
        for (long long y = y0; y < y1; ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(coverage.constScanLine(static_cast<int>(y - y0)));
            for (long long x = x0; x < x1; ++x) {
                const int cover = static_cast<int>((line[x - x0] >> 8) & 0xFF);
                if (cover == 0)
                    continue;
                const int a = (cover * alpha + 127) / 255;
                std::uint32_t& dst = pixels[static_cast<std::size_t>(y * width + x)];
                std::uint32_t out = 0;
                for (int i = 0; i < 4; ++i) {
                    const int d = static_cast<int>((dst >> (8 * i)) & 0xFF);
                    const int s = i < 3 ? src[i] : 255;
                    const int v = std::min(255, (s * a + 127) / 255 + (d * (255 - a) + 127) / 255);
                    out |= static_cast<std::uint32_t>(v) << (8 * i);
                }
                dst = out;
            }
        }
    });
    return height;
}

HRESULT D3DXCreateFont(IDirect3DDevice8* device, HFONT font, ID3DXFont** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    CFont* wrapper = font ? CFont::FromHandle(font) : nullptr;
    LOGFONT log;
    if (!device || !wrapper || wrapper->GetLogFont(&log) == 0)
        return D3DERR_INVALIDCALL;
    *out = new ID3DXFont(device, log);
    return D3D_OK;
}

// ---- Errors --------------------------------------------------------------------------

LPCWSTR DXGetErrorString8(HRESULT hr)
{
    switch (hr) {
    case D3D_OK: return u"D3D_OK";
    case D3DERR_DEVICELOST: return u"D3DERR_DEVICELOST";
    case D3DERR_DEVICENOTRESET: return u"D3DERR_DEVICENOTRESET";
    case D3DERR_DRIVERINTERNALERROR: return u"D3DERR_DRIVERINTERNALERROR";
    case D3DERR_INVALIDCALL: return u"D3DERR_INVALIDCALL";
    case D3DERR_NOTAVAILABLE: return u"D3DERR_NOTAVAILABLE";
    case D3DERR_OUTOFVIDEOMEMORY: return u"D3DERR_OUTOFVIDEOMEMORY";
    case D3DERR_WASSTILLDRAWING: return u"D3DERR_WASSTILLDRAWING";
    case E_OUTOFMEMORY: return u"E_OUTOFMEMORY";
    case E_FAIL: return u"E_FAIL";
    default: return u"Unknown";
    }
}

namespace {

std::atomic<D3DTraceBoxHook>& BoxHook()
{
    static std::atomic<D3DTraceBoxHook> hook{nullptr};
    return hook;
}

bool OnInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

void D3DSetTraceBoxHook(D3DTraceBoxHook hook)
{
    BoxHook() = hook;
}

HRESULT DXTraceW(const char* file, DWORD line, HRESULT hr, LPCWSTR message, BOOL popup)
{
    const QString text = QStringLiteral("%1(%2): %3: %4")
                             .arg(QString::fromUtf8(file ? file : ""))
                             .arg(line)
                             .arg(message ? QString::fromUtf16(message) : QString())
                             .arg(QString::fromUtf16(DXGetErrorString8(hr)));
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    const D3DTraceBoxHook hook = BoxHook().load();
    if (popup && hook && OnInterfaceThread())
        hook(reinterpret_cast<LPCWSTR>(text.utf16()));
    return hr;
}
