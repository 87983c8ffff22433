/*
 * Lets tests draw engine objects and compare the resulting pixels. EngineDevice creates the
 * device, and its DrawOver clears, draws and reads back the frame; MemoryImage supplies pictures
 * computed by a function, and QuadScene builds a list of quads that it owns. QuadScene also
 * records its builds and can be told to fail, so tests can follow when and in what order scenes
 * are rebuilt.
 */
#pragma once
// Fixtures of the engine tests: a headless device with the engine's render
// states, a picture source made in memory, and a scene of coloured quads.

#include "assets/loaders/CAssetImage.h"
#include "create/CD3DQuad.h"
#include "create/CD3DView.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Testing.h"
#include "platform/d3d8/D3DX8.h"
#include "platform/imaging/PLDIBSection.h"
#include "platform/imaging/PLFilter.h"
#include "platform/mfc/CObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

/// A device of w x h with the states the engine's hosts set: no culling, no
/// lighting, premultiplied blending, a centred orthographic projection.
class EngineDevice {
public:
    EngineDevice(int w, int h, HWND window = nullptr) : m_w(w), m_h(h)
    {
        m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp;
        pp.BackBufferWidth = static_cast<UINT>(w);
        pp.BackBufferHeight = static_cast<UINT>(h);
        pp.BackBufferFormat = D3DFMT_A8R8G8B8;
        pp.Windowed = TRUE;
        pp.hDeviceWindow = window;
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &m_device), D3D_OK);
        SetStates();
    }
    ~EngineDevice()
    {
        // The device is released before the object that created it, and the test state is reset
        // after both are released.
        m_device->Release();
        m_d3d->Release();
        D3DTestReset();
    }
    EngineDevice(const EngineDevice&) = delete;
    EngineDevice& operator=(const EngineDevice&) = delete;

    void SetStates()
    {
        D3DXMATRIX m;
        m_device->SetTransform(D3DTS_WORLD, D3DXMatrixIdentity(&m));
        m_device->SetTransform(D3DTS_VIEW, D3DXMatrixIdentity(&m));
        // One unit equals one pixel, with the origin in the middle and y pointing up: on a 4 x 4
        // device, x and y run from -2 to 2.
        m_device->SetTransform(D3DTS_PROJECTION, D3DXMatrixOrthoLH(&m, static_cast<float>(m_w),
                                                                   static_cast<float>(m_h), 0, 1));
        m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // Colours must already be multiplied by their alpha, as the result is source + target * (1
        // - source alpha). Half-covering red 0x80800000 over 0xFF0000FF gives about 0xFF80007F.
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }

    IDirect3DDevice8* Get() const { return m_device; }
    IDirect3DDevice8* operator->() const { return m_device; }

    std::vector<std::uint32_t> Pixels() const
    {
        IDirect3DSurface8* surface = nullptr;
        // GetRenderTarget adds a reference, which the Release below gives back.
        m_device->GetRenderTarget(&surface);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const auto* bits = static_cast<const std::uint32_t*>(locked.pBits);
        // Copies one run of m_w * m_h pixels, which relies on the locked rows lying back to back.
        // The copy is taken before unlocking because the pointer is valid only until then.
        std::vector<std::uint32_t> out(bits, bits + m_w * m_h);
        surface->UnlockRect();
        surface->Release();
        return out;
    }
    // Reads the whole target back for a single pixel, so call Pixels once when checking many. On a
    // width of 8, pixel (3, 2) is element 2 * 8 + 3 = 19.
    std::uint32_t At(int x, int y) const { return Pixels()[static_cast<std::size_t>(y) * m_w + x]; }

    /// Draws one drawable over a cleared frame.
    std::vector<std::uint32_t> DrawOver(CD3DDrawable& drawable, D3DCOLOR clear = 0)
    {
        // The default clear colour has zero alpha, so the alpha left in the frame comes from the
        // drawable alone.
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
        m_device->BeginScene();
        EXPECT_EQ(drawable.Draw(), 0);
        m_device->EndScene();
        return Pixels();
    }

private:
    int m_w;
    int m_h;
    IDirect3D8* m_d3d = nullptr;
    IDirect3DDevice8* m_device = nullptr;
};

/// A picture made in memory: pixel(x, y) with y from the top, 0xAARRGGBB.
class MemoryImage : public CImageSource {
public:
    MemoryImage(int w, int h, std::function<std::uint32_t(int, int)> pixel) : m_w(w), m_h(h), m_pixel(std::move(pixel)) {}
    CAsset* GetAsset() const override { return nullptr; }
    int GetSize(int& width, int& height) override
    {
        width = m_w;
        height = m_h;
        return 0;
    }
    int GetImage(PLBmp& dst, const PLFilter* filter = nullptr) override
    {
        // The picture is computed anew on each call into a temporary section, from which dst
        // receives a filtered or plain copy.
        PLDIBSection src;
        src.Create(m_w, m_h, 32, true);
        for (int y = 0; y < m_h; ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(src.GetLineArray()[y]);
            for (int x = 0; x < m_w; ++x)
                line[x] = m_pixel(x, y);
        }
        if (filter)
            dst.CreateFilteredCopy(src, *filter);
        else
            dst.CreateCopy(src);
        return 0;
    }

private:
    int m_w;
    int m_h;
    std::function<std::uint32_t(int, int)> m_pixel;
};

inline MemoryImage Solid(int w, int h, std::uint32_t colour)
{
    // The colour is captured by value, since the function outlives this call inside the returned
    // image.
    return MemoryImage(w, h, [colour](int, int) { return colour; });
}

/// The object a test scene shows.
struct TestSource : public CObject {};

/// A scene of coloured quads over the source's w x h; counts its builds.
class QuadScene : public CD3DScene {
public:
    struct Item {
        RECT rect;
        DWORD colour;
    };
    QuadScene(int w, int h, std::vector<Item> items, int* buildLog = nullptr, int id = 0)
        : m_w(w), m_h(h), m_items(std::move(items)), m_log(buildLog), m_id(id)
    {
    }
    // Resets here because a virtual call from the base destructor would no longer reach this
    // class's Clear, and m_quads would already be gone.
    ~QuadScene() override { Reset(TRUE, TRUE); }

    int Build() override
    {
        BeginBuild();
        // Having no source is not an error: the build ends with 0 and is neither counted nor
        // logged.
        if (!GetSource())
            return 0;
        ++m_builds;
        // Appends the id as a decimal digit, so scenes sharing one log show their order: builds of
        // 1, 2 and 1 leave 121. Ids must therefore stay between 0 and 9.
        if (m_log)
            *m_log = *m_log * 10 + m_id;
        SetProjection(m_w, m_h);
        // A forced failure comes after the count and the log, so failed attempts show in both, but
        // no quads are made.
        if (m_failWith)
            return m_failWith;
        return BuildDrawables([&](CD3DDrawList& list) {
            for (const Item& item : m_items) {
                auto* quad = new CD3DQuad();
                quad->SetDevice(GetDevice());
                quad->SetClock(GetClock());
                quad->SetRect(item.rect);
                quad->SetColour(item.colour);
                // The same pointer goes into both lists, but m_quads is the one that Clear deletes
                // from.
                m_quads.push_back(quad);
                list.push_back(quad);
            }
            return 0;
        });
    }
    void Clear() override
    {
        for (CD3DQuad* quad : m_quads)
            delete quad;
        // Emptied after the deletes, so that a second Clear does not delete the quads again.
        m_quads.clear();
    }

    int m_builds = 0;
    // Any value other than 0 becomes the return value of Build.
    int m_failWith = 0;
    std::vector<CD3DQuad*> m_quads;

private:
    int m_w;
    int m_h;
    std::vector<Item> m_items;
    int* m_log;
    int m_id;
};
