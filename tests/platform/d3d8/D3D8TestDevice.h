/*
 * Puts a small Direct3D 8 device behind one object, whose lifetime is the device's lifetime. A
 * test draws with Quad, which converts screen positions to clip positions through X and Y, and
 * then reads the back buffer with Pixels or At; Texture makes an image the test can bind before
 * drawing. The checked calls use EXPECT_EQ, so a failure is recorded and execution goes on. The
 * width and height given at construction drive both the coordinate conversion and the readback.
 */
#pragma once
// A small device for pixel tests: a W x H back buffer, identity transforms,
// no culling, and helpers that take screen pixel coordinates.

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Testing.h"
#include "platform/d3d8/D3DX8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct TestVertex {
    float x, y, z;
    DWORD colour;
    float u, v;
};
// DrawPrimitiveUP is given this size as its stride, so padding would shift the fields: 12 bytes of
// position, 4 of colour and 8 of texture coordinates make 24.
static_assert(sizeof(TestVertex) == 24);

class D3D8TestDevice {
public:
    explicit D3D8TestDevice(UINT width = 16, UINT height = 16) : m_width(width), m_height(height)
    {
        m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp;
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        pp.BackBufferFormat = D3DFMT_A8R8G8B8;
        pp.BackBufferCount = 1;
        pp.Windowed = TRUE;
        EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &m_device),
                  D3D_OK);
        // Swapping a quad's corners reverses its winding; without culling it is drawn all the
        // same.
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // TestVertex has no normal to light, so its own colour has to be used directly.
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    }
    ~D3D8TestDevice()
    {
        // The device goes before the Direct3D object that created it, and the reset comes last,
        // when this object holds neither.
        m_device->Release();
        m_d3d->Release();
        D3DTestReset();
    }
    // A copy would release both interfaces a second time.
    D3D8TestDevice(const D3D8TestDevice&) = delete;
    D3D8TestDevice& operator=(const D3D8TestDevice&) = delete;

    IDirect3DDevice8* operator->() const { return m_device; }
    IDirect3DDevice8* Get() const { return m_device; }

    // Screen pixel coordinates to clip coordinates under identity transforms.
    float X(float sx) const { return sx * 2.0f / static_cast<float>(m_width) - 1.0f; }
    // Screen y grows downwards and clip y upwards, hence the flip. With a height of 16, Y(0) is 1,
    // Y(8) is 0 and Y(16) is -1.
    float Y(float sy) const { return 1.0f - sy * 2.0f / static_cast<float>(m_height); }

    /// A fan over screen corners (x0, y0) - (x1, y1) with texture coordinates
    /// (u0, v0) at the upper left to (u1, v1) at the lower right.
    void Quad(float x0, float y0, float x1, float y1, DWORD colour, float u0 = 0, float v0 = 0, float u1 = 1,
              float v1 = 1)
    {
        // The corners run clockwise from the upper left, so the fan's two triangles are corners 0,
        // 1, 2 and 0, 2, 3.
        const TestVertex fan[4] = {{X(x0), Y(y0), 1.0f, colour, u0, v0},
                                   {X(x1), Y(y0), 1.0f, colour, u1, v0},
                                   {X(x1), Y(y1), 1.0f, colour, u1, v1},
                                   {X(x0), Y(y1), 1.0f, colour, u0, v1}};
        // Direct3D 8 selects a fixed vertex format through this call; the value must agree with
        // the field order of TestVertex.
        m_device->SetVertexShader(0x142);
        EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(TestVertex)), D3D_OK);
    }

    std::vector<std::uint32_t> Pixels() const
    {
        IDirect3DSurface8* surface = nullptr;
        // This adds a reference to the surface, which the Release below gives back.
        m_device->GetRenderTarget(&surface);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<std::uint32_t> out(m_width * m_height);
        // Pitch is in bytes and may exceed four times the width, so source rows step by Pitch / 4
        // while the copy is packed tightly.
        for (UINT y = 0; y < m_height; ++y)
            for (UINT x = 0; x < m_width; ++x)
                out[y * m_width + x] =
                    static_cast<const std::uint32_t*>(locked.pBits)[y * (static_cast<UINT>(locked.Pitch) / 4) + x];
        surface->UnlockRect();
        surface->Release();
        return out;
    }
    // Each call copies the whole back buffer, so take Pixels once for many reads. With a width of
    // 16, At(3, 2) is element 35.
    std::uint32_t At(int x, int y) const { return Pixels()[static_cast<std::size_t>(y) * m_width + x]; }
    UINT Width() const { return m_width; }
    UINT Height() const { return m_height; }

    /// A texture of the given texels (row 0 first).
    IDirect3DTexture8* Texture(UINT w, UINT h, const std::vector<std::uint32_t>& texels) const
    {
        // The caller receives the texture's reference and must release it; texels needs at least w
        // * h entries.
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(m_device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x)
                static_cast<std::uint32_t*>(locked.pBits)[y * (static_cast<UINT>(locked.Pitch) / 4) + x] =
                    texels[y * w + x];
        texture->UnlockRect(0);
        return texture;
    }

private:
    UINT m_width;
    UINT m_height;
    IDirect3D8* m_d3d = nullptr;
    IDirect3DDevice8* m_device = nullptr;
};
