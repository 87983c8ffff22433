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
    // Out-of-range sides are pulled into range instead of failing, so a successful result does not
    // prove that the texture has the size asked for.
    width = std::clamp<UINT>(width, 1, kMaxSide);
    height = std::clamp<UINT>(height, 1, kMaxSide);
    return device->CreateTexture(width, height, 1, usage, format, pool, texture);
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf)
{
    *out = D3DXMATRIX();
    // Points are rows multiplied from the left, so the translation sits in row 3. With w = 800, x
    // = 400 gives 400 x 2 / 800 = 1, the right edge. In depth, z = zn gives zn / (zf - zn) + zn /
    // (zn - zf) = 0 and z = zf gives 1. The caller must pass non-zero w and h and zn different
    // from zf, as the divisors are not checked.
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
    // The font keeps its own reference to the device, given back in the destructor, because
    // DrawTextW reaches the render target through m_device.
    m_device->AddRef();
}

ID3DXFont::~ID3DXFont()
{
    m_device->Release();
}

HRESULT ID3DXFont::Begin()
{
    // Pairs may nest, and only their balance is tracked: DrawTextW does not look at the count and
    // draws outside a pair as well.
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

namespace {

// How many texts a font keeps drawn; past that it starts again.
constexpr std::size_t kKeptTexts = 256;

}  // namespace

// The key holds the rectangle's size but not its position, so text that merely moves finds its old
// layout. The pointer returned belongs to m_drawn and is good only until a later call replaces the
// entry or empties the map.
const ID3DXFont::Drawn* ID3DXFont::Draw(LPCWSTR text, INT count, const RECT& rect, DWORD format, bool glyphs)
{
    const std::size_t length = count < 0 ? std::char_traits<char16_t>::length(text) : static_cast<std::size_t>(count);
    Key key{std::u16string(text, length), rect.right - rect.left, rect.bottom - rect.top, format};
    const auto found = m_drawn.find(key);
    // An entry made by measuring has no coverage. When glyphs are wanted it does not count as a
    // hit: the text is laid out again and the entry is overwritten below.
    if (found != m_drawn.end() && (!glyphs || found->second.coverage))
        return &found->second;

    CFont font;
    if (!font.CreateFontIndirect(&m_font))
        return nullptr;
    CDC measure;
    if (!measure.CreateCompatibleDC(nullptr))
        return nullptr;
    // The text is laid out at the origin; drawing moves it onto its rectangle.
    const RECT origin{0, 0, key.width, key.height};
    CFont* oldFont = measure.SelectObject(&font);
    RECT extent = origin;
    const int height = measure.DrawText(text, count, &extent, format | DT_CALCRECT);
    // The local font must leave the DC before it is destroyed at the end of this function.
    measure.SelectObject(oldFont);
    if (height <= 0)
        return nullptr;
    Drawn drawn;
    drawn.height = height;
    drawn.extent = extent;
    if (glyphs) {
        // Coverage (white glyphs on black, from the drawing layer) of the
        // rectangle widened by the text's own extent on every side, as far
        // as alignment may push the glyphs past it.
        const long long tw = static_cast<long long>(extent.right) - extent.left;
        const long long th = static_cast<long long>(extent.bottom) - extent.top;
        // For a rectangle 100 wide and a text 140 wide, w is 100 + 2 x 140 = 380. Centred, the
        // text starts 20 left of the rectangle, at column 120 of the image, and still fits.
        const long long w = key.width + 2 * tw, h = key.height + 2 * th;
        // The limit bounds the memory of one text and keeps the narrowing to int below from losing
        // anything.
        if (w < 1 || h < 1 || w > kMaxSide * 3 || h > kMaxSide * 3)
            return nullptr;
        auto coverage = std::make_shared<QImage>(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
        coverage->fill(0xFF000000u);
        CDC dc;
        if (!dc.CreateOnImage(coverage.get()))
            return nullptr;
        CFont* old = dc.SelectObject(&font);
        // Moving the origin puts the rectangle's corner at (tw, th) in the image; the same offset
        // is stored as margin so that drawing can undo it.
        dc.SetViewportOrg(static_cast<int>(tw), static_cast<int>(th));
        dc.SetTextColor(0x00FFFFFF);
        dc.SetBkMode(TRANSPARENT);
        RECT place = origin;
        // Clipping is switched off here so that the image holds the whole text; DrawTextW cuts it
        // to the rectangle when the caller's format asks for that.
        dc.DrawText(text, count, &place, (format & ~DT_CALCRECT) | DT_NOCLIP);
        dc.SelectObject(old);
        // The pixels the glyphs cover: nothing outside them is ever written.
        int left = coverage->width(), top = coverage->height(), right = -1, bottom = -1;
        for (int y = 0; y < coverage->height(); ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(coverage->constScanLine(y));
            for (int x = 0; x < coverage->width(); ++x) {
                // The glyphs are white on black, so the green byte alone serves as the coverage.
                if (((line[x] >> 8) & 0xFF) == 0)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        // If no pixel was covered, as with blanks, right is still -1 and the empty QRect makes
        // DrawTextW's area empty. Otherwise both corners are inclusive, so the width is right -
        // left + 1.
        drawn.inked = right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
        drawn.coverage = std::move(coverage);
        drawn.margin = QPoint(static_cast<int>(tw), static_cast<int>(th));
    }
    if (found != m_drawn.end()) {
        found->second = std::move(drawn);
        return &found->second;
    }
    // Emptying the map frees no image still in use: each TextDraw holds its own share of the
    // coverage.
    if (m_drawn.size() >= kKeptTexts)
        m_drawn.clear();
    return &m_drawn.emplace(std::move(key), std::move(drawn)).first->second;
}

INT ID3DXFont::DrawTextW(LPCWSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR colour)
{
    if (!text || !rect)
        return 0;
    // DT_CALCRECT is taken out of the key's format, so measuring a text and then drawing it share
    // one entry.
    const Drawn* drawn = Draw(text, count, *rect, format & ~DT_CALCRECT, !(format & DT_CALCRECT));
    if (!drawn)
        return 0;
    const int height = drawn->height;
    if (format & DT_CALCRECT) {
        // Measuring ends here without touching the device. The extent is relative to the corner: a
        // rectangle at (10, 20) with extent {0, 0, 50, 16} becomes {10, 20, 60, 36}.
        const RECT extent = drawn->extent;
        *rect = RECT{rect->left + extent.left, rect->top + extent.top, rect->left + extent.right,
                     rect->top + extent.bottom};
        return height;
    }

    DeviceState& state = m_device->State();
    PixelStore& target = state.target->Store();
    const D3DVIEWPORT8& vp = state.viewport;
    // The area the text may touch: the widened rectangle of the coverage,
    // kept inside the viewport and the target.
    TextDraw draw;
    draw.coverage = drawn->coverage;
    // This is the target column of the image's column 0, and it may be negative: with left = 50
    // and a margin of 140 it is -90, which puts image column 140 at 50.
    draw.x = static_cast<long long>(rect->left) - drawn->margin.x();
    draw.y = static_cast<long long>(rect->top) - drawn->margin.y();
    draw.colour = colour;
    const QRect& inked = drawn->inked;
    // PixelRect excludes its right and bottom edges, hence left plus width. Starting from the
    // inked pixels keeps the loop in ExecuteText small and its reads inside the image.
    PixelRect area{draw.x + inked.left(), draw.y + inked.top(), draw.x + inked.left() + inked.width(),
                   draw.y + inked.top() + inked.height()};
    // The sums are made in long long because X + Width could wrap around as DWORDs.
    area = area.Intersected(PixelRect{vp.X, vp.Y,
                                      std::min<long long>(static_cast<long long>(vp.X) + vp.Width, target.Width()),
                                      std::min<long long>(static_cast<long long>(vp.Y) + vp.Height, target.Height())});
    if (!(format & DT_NOCLIP))
        area = area.Intersected(PixelRect{rect->left, rect->top, rect->right, rect->bottom});
    // Text clipped away entirely is still a success and reports its height; 0 is kept for failure.
    if (area.Empty())
        return height;
    draw.bounds = area;
    // While a frame is being recorded the text is queued with its bounds instead of being written
    // now. The command carries everything ExecuteText needs, so later changes to the font's cache
    // do not affect it.
    if (RecordingFrame(state)) {
        FrameCommand command;
        command.kind = FrameCommand::Kind::Text;
        command.bounds = area;
        command.text = std::move(draw);
        RecordFrameCommand(state, std::move(command));
        return height;
    }
    const long long width = target.Width();
    target.Modify([&](PixelStore::Pixels& pixels) { ExecuteText(draw, pixels, width, area); });
    return height;
}

// Composites the part of the text inside clip, which may be smaller than its bounds, so one text
// can be drawn piece by piece. The bounds must already lie within both the coverage image and the
// target, since neither index is checked here.
void d3d8_detail::ExecuteText(const TextDraw& text, PixelStore::Pixels& pixels, long long width, const PixelRect& clip)
{
    const PixelRect area = text.bounds.Intersected(clip);
    if (area.Empty())
        return;
    const D3DCOLOR colour = text.colour;
    const int alpha = static_cast<int>(colour >> 24);
    const int src[3] = {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                        static_cast<int>((colour >> 16) & 0xFF)};
    const QImage& coverage = *text.coverage;
    for (long long y = area.y0; y < area.y1; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(coverage.constScanLine(static_cast<int>(y - text.y)));
        for (long long x = area.x0; x < area.x1; ++x) {
            const int cover = static_cast<int>((line[x - text.x] >> 8) & 0xFF);
            if (cover == 0)
                continue;
            // Adding 127 before dividing rounds to nearest: coverage 128 with colour alpha 128
            // gives (16384 + 127) / 255 = 64.
            const int a = (cover * alpha + 127) / 255;
            std::uint32_t& dst = pixels[static_cast<std::size_t>(y * width + x)];
            std::uint32_t out = 0;
            for (int i = 0; i < 4; ++i) {
                const int d = static_cast<int>((dst >> (8 * i)) & 0xFF);
                const int s = i < 3 ? src[i] : 255;
                // With a = 64, source 255 over target 100 gives 64 + 75 = 139. The fourth byte
                // uses 255 as its source, so an opaque target stays opaque and a transparent one
                // gains alpha a.
                const int v = std::min(255, (s * a + 127) / 255 + (d * (255 - a) + 127) / 255);
                out |= static_cast<std::uint32_t>(v) << (8 * i);
            }
            dst = out;
        }
    }
}

HRESULT D3DXCreateFont(IDirect3DDevice8* device, HFONT font, ID3DXFont** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    CFont* wrapper = font ? CFont::FromHandle(font) : nullptr;
    LOGFONT log;
    // The description is copied into log and the font is later built from that copy, so drawing
    // does not use the caller's handle.
    if (!device || !wrapper || wrapper->GetLogFont(&log) == 0)
        return D3DERR_INVALIDCALL;
    *out = new ID3DXFont(device, log);
    return D3D_OK;
}

// ---- Errors --------------------------------------------------------------------------

LPCWSTR DXGetErrorString8(HRESULT hr)
{
    // The names are string literals: they stay valid for the whole run and the caller must not
    // free them.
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

// The hook is atomic because DXTraceW may read it on one thread while another sets it.
std::atomic<D3DTraceBoxHook>& BoxHook()
{
    static std::atomic<D3DTraceBoxHook> hook{nullptr};
    return hook;
}

bool OnInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no interface thread, so the answer is false and no
    // box is shown.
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
    // The hook is loaded once, so the pointer tested is the one called even if it is replaced
    // meanwhile.
    const D3DTraceBoxHook hook = BoxHook().load();
    if (popup && hook && OnInterfaceThread())
        hook(reinterpret_cast<LPCWSTR>(text.utf16()));
    return hr;
}
