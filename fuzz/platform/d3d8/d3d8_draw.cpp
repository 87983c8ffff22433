// Random states, vertex formats, matrices and vertices (NaN, +-1e30 among
// them) drawn into a 64 x 64 target: nothing may be written outside it, and
// every draw gives the same pixels with the fast paths (quads, one-colour
// lines), drawn in row bands, drawn again and over a clear still waiting to
// be filled, as with the general path alone in one pass.

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Testing.h"
#include "platform/d3d8/D3DX8.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Turns the fuzzer's bytes into the numbers the operations below ask for, consumed from front to
// back. Running out is not an error: Byte() then answers 0, so Word() gives 0 and Float() gives
// NaN (selector 0). The main loop checks Empty() only between operations, so one that has begun is
// completed with those values.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::uint32_t Word()
    {
        // Puts the first byte lowest, whatever the host's byte order: 01 02 03 04 becomes
        // 0x04030201.
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return v;
    }
    // Mostly ordinary numbers, sometimes the awkward ones.
    float Float()
    {
        // The selector byte picks the kind of number: remainders 0 to 4 give the special ones, 5
        // to 9 the ordinary ones.
        switch (Byte() % 10) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return 1e30f;
        case 2: return -1e30f;
        case 3: return std::numeric_limits<float>::infinity();
        case 4: {
            // Any bit pattern can come out here, denormals and other NaNs included; memcpy
            // reinterprets the bits without breaking the aliasing rules.
            const std::uint32_t bits = Word();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        // A signed byte over 32 gives -4.0 to 3.96875 in steps of 1/32; for example 0x40 is 2.0
        // and 0x80 is -4.0.
        default: return (static_cast<float>(static_cast<std::int8_t>(Byte())) / 32.0f);
        }
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Owns a device with a 64 x 64 back buffer for the length of one input, so device states set by
// one input do not reach the next. The device is released before the object that created it.
struct Fixture {
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    Fixture()
    {
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp;
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_A8R8G8B8;
        pp.Windowed = TRUE;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device);
    }
    ~Fixture()
    {
        device->Release();
        d3d->Release();
    }
};

std::vector<std::uint32_t> TargetPixels(IDirect3DSurface8* target)
{
    // The copy is one block of 64 * 64 * 4 = 16384 bytes, which relies on a pitch of exactly 256
    // bytes. The size must match the back buffer made in Fixture. If the lock fails, the pixels
    // stay zero.
    std::vector<std::uint32_t> pixels(64 * 64);
    D3DLOCKED_RECT locked;
    if (target->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        std::memcpy(pixels.data(), locked.pBits, pixels.size() * 4);
        target->UnlockRect();
    }
    return pixels;
}

void SetTargetPixels(IDirect3DSurface8* target, const std::vector<std::uint32_t>& pixels)
{
    D3DLOCKED_RECT locked;
    if (target->LockRect(&locked, nullptr, 0) == D3D_OK) {
        std::memcpy(locked.pBits, pixels.data(), pixels.size() * 4);
        target->UnlockRect();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fixture f;
    IDirect3DDevice8* d = f.device;
    Input in(data, size);
    std::vector<IDirect3DTexture8*> textures;
    static const DWORD kFormats[] = {0x42, 0x142, 0x242, 0x342, 0x2, 0x102};
    // At most 64 operations. States, transforms and textures stay set from one to the next, so a
    // draw runs under whatever the earlier operations left behind.
    for (int op = 0; op < 64 && !in.Empty(); ++op) {
        switch (in.Byte() % 9) {
        case 0: d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(in.Byte() % 9), in.Word() % 8); break;
        case 1:
            // The stage can be 8, one past the last stage a texture is bound to below. The value
            // is either a full word or a small number from 0 to 63.
            d->SetTextureStageState(in.Byte() % 9, static_cast<D3DTEXTURESTAGESTATETYPE>(in.Byte() % 15),
                                    in.Byte() % 2 ? in.Word() : in.Byte() % 0x40);
            break;
        case 2: {
            // Sides are 1 to 16, so a texture has no zero side and takes at most 256 words of
            // input.
            const UINT w = 1 + in.Byte() % 16, h = 1 + in.Byte() % 16;
            IDirect3DTexture8* texture = nullptr;
            if (D3DXCreateTexture(d, w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture) == D3D_OK) {
                D3DLOCKED_RECT locked;
                if (texture->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
                    for (UINT i = 0; i < w * h; ++i)
                        static_cast<std::uint32_t*>(locked.pBits)[i] = in.Word();
                    texture->UnlockRect(0);
                }
                textures.push_back(texture);
                d->SetTexture(in.Byte() % 8, texture);
            }
            break;
        }
        case 3: {
            D3DMATRIX m;
            for (auto& row : m.m)
                for (float& v : row)
                    v = in.Float();
            d->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(in.Byte() % 2 ? D3DTS_PROJECTION : D3DTS_WORLD), &m);
            break;
        }
        case 4: {
            D3DXMATRIX m;
            // Width and height may be zero, infinite or NaN, so the matrix itself can hold such
            // values. The function returns its first argument, which is why it can be passed on
            // directly.
            d->SetTransform(D3DTS_PROJECTION, D3DXMatrixOrthoLH(&m, in.Float(), in.Float(), 0, 1));
            break;
        }
        case 5: {
            // Braces fix the order of the reads: x, y, width, height. Each is 0 to 69, so the
            // viewport may be empty, start beyond the 64-pixel target or reach past its edge (x 60
            // and width 60 end at 120).
            D3DVIEWPORT8 vp{in.Byte() % 70u, in.Byte() % 70u, in.Byte() % 70u, in.Byte() % 70u, 0, 1};
            d->SetViewport(&vp);
            break;
        }
        case 6: d->SetVertexShader(kFormats[in.Byte() % 6]); break;
        case 7: d->Clear(0, nullptr, D3DCLEAR_TARGET, in.Word(), 1.0f, 0); break;
        default: {
            static const D3DPRIMITIVETYPE kTypes[] = {D3DPT_TRIANGLEFAN, D3DPT_LINELIST, D3DPT_LINESTRIP};
            const D3DPRIMITIVETYPE type = kTypes[in.Byte() % 3];
            const UINT count = 1 + in.Byte() % 8;
            // Position 12 bytes, colour 4, six more floats 24: 40 in all.
            const UINT stride = 40;  // holds every format offered
            // Enough for each type: a line list needs 2 * count, a fan count + 2, a strip count +
            // 1. With count 8 there are 18 vertices and the list uses 16.
            const UINT vertices = 2 * count + 2;
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(vertices) * stride);
            for (UINT v = 0; v < vertices; ++v) {
                std::uint8_t* p = buffer.data() + static_cast<std::size_t>(v) * stride;
                for (int i = 0; i < 3; ++i) {
                    const float c = in.Float();
                    std::memcpy(p + 4 * i, &c, 4);
                }
                std::uint32_t colour = 0;
                // Sometimes the previous vertex's colour, and its x or y:
                // one-colour and axis-aligned lines.
                const int repeat = v > 0 ? in.Byte() % 4 : 0;
                // 0 takes a new colour, 1 repeats the previous colour, 2 also repeats x and 3 also
                // repeats y. The first vertex has no predecessor, so it gets 0 without using up a
                // byte.
                if (repeat == 0) {
                    colour = in.Word();
                } else {
                    std::memcpy(&colour, p - stride + 12, 4);
                    if (repeat > 1)
                        std::memcpy(p + 4 * (repeat - 2), p - stride + 4 * (repeat - 2), 4);
                }
                std::memcpy(p + 12, &colour, 4);
                for (int i = 0; i < 6; ++i) {
                    const float c = in.Float();
                    std::memcpy(p + 16 + 4 * i, &c, 4);
                }
            }
            IDirect3DSurface8* target = nullptr;
            d->GetRenderTarget(&target);
            const std::vector<std::uint32_t> before = TargetPixels(target);
            // Row bands of 1-8 rows, or the device's own choice (0); up to
            // three times over the same pixels, so scaled quads are drawn
            // from what they sampled before as well; sometimes over a clear
            // still waiting to be filled.
            const int bandRows = in.Byte() % 9;
            const int draws = 1 + in.Byte() % 3;
            const bool clear = in.Byte() % 2 != 0;
            const D3DCOLOR clearColour = clear ? in.Word() : 0;
            HRESULT hr = D3D_OK;
            auto draw = [&](bool general) {
                // Each pass must start from the same pixels, or blending would make the results
                // differ. The clear has to come after this, since restoring the pixels later would
                // overwrite it.
                SetTargetPixels(target, before);
                D3DTestGeneralPathOnly(general);
                if (clear)
                    d->Clear(0, nullptr, D3DCLEAR_TARGET, clearColour, 1.0f, 0);
                hr = d->DrawPrimitiveUP(type, count, buffer.data(), stride);
                D3DTestGeneralPathOnly(false);
                return TargetPixels(target);
            };
            D3DTestBandRows(bandRows);
            // This first draw is what the repeats and the general path are compared with, in
            // pixels and in result code, so a draw that fails must fail the same way each time.
            const std::vector<std::uint32_t> drawn = draw(false);
            const HRESULT fast = hr;
            for (int again = 1; again < draws; ++again) {
                if (draw(false) != drawn || hr != fast)
                    __builtin_trap();
            }
            // The bands go back to 0 before the general path draws, which also keeps this
            // operation's setting from reaching later draws.
            D3DTestBandRows(0);
            if (draw(true) != drawn || hr != fast)
                __builtin_trap();
            target->Release();
            break;
        }
        }
    }
    // Textures were bound to stages 0 to 7, so all eight are unbound before the textures are
    // released. The device goes last, when f is destroyed.
    for (DWORD s = 0; s < 8; ++s)
        d->SetTexture(s, nullptr);
    for (IDirect3DTexture8* texture : textures)
        texture->Release();
    return 0;
}
