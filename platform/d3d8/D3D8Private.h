#pragma once
// Internals shared by the software device's files.

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Testing.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace d3d8_detail {

/// The largest side of a texture or surface.
constexpr UINT kMaxSide = 8192;

/// The pixels of a texture or surface, 0xAARRGGBB, row 0 first. Readers take
/// a snapshot of the published pixels; a lock works on a private copy that
/// the unlock publishes at once, so a reader never sees half a fill.
class PixelStore {
public:
    using Pixels = std::vector<std::uint32_t>;

    PixelStore(UINT width, UINT height, D3DFORMAT format, D3DRESOURCETYPE type, DWORD usage, D3DPOOL pool);

    UINT Width() const { return m_width; }
    UINT Height() const { return m_height; }
    D3DFORMAT Format() const { return m_format; }
    void Describe(D3DSURFACE_DESC* desc) const;

    std::shared_ptr<const Pixels> Snapshot() const;
    HRESULT Lock(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT Unlock();

    /// Runs f on the published pixels for the device's own drawing; the
    /// store's lock is held meanwhile (take every snapshot before).
    template <class F>
    void Modify(F f)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_pixels.use_count() > 1)
            m_pixels = std::make_shared<Pixels>(*m_pixels);
        f(*m_pixels);
    }

private:
    const UINT m_width;
    const UINT m_height;
    const D3DFORMAT m_format;
    const D3DRESOURCETYPE m_type;
    const DWORD m_usage;
    const D3DPOOL m_pool;
    mutable std::mutex m_mutex;       // guards the fields below
    std::shared_ptr<Pixels> m_pixels;  // what readers see
    std::unique_ptr<Pixels> m_staging; // the copy a lock writes into
    std::shared_ptr<Pixels> m_reading; // the pixels a read-only lock hands out
    bool m_locked = false;
    bool m_readOnly = false;
};

struct DeviceState {
    HWND window = nullptr;
    D3DPRESENT_PARAMETERS params;
    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* target = nullptr;
    D3DMATRIX world;
    D3DMATRIX view;
    D3DMATRIX projection;
    D3DVIEWPORT8 viewport;
    DWORD renderStates[D3DRS_COUNT_] = {};
    DWORD stageStates[D3D_MAX_TEXTURE_STAGES][D3DTSS_COUNT_] = {};
    IDirect3DTexture8* textures[D3D_MAX_TEXTURE_STAGES] = {};
    DWORD fvf = 0;
    bool inScene = false;
    // 0 working; 1 lost, TestCooperativeLevel not asked yet; 2 lost, may reset.
    std::atomic<int> lost{0};

    /// Every state to its default, the viewport over the render target.
    void SetDefaults();
    void ReleaseAll();
};

/// 0, or the failure a test armed for call (which it disarms).
HRESULT TakeTestFailure(D3DTestCall call);
bool TestRoundsToPow2();
void CountTextureCreated();
bool TestGeneralPathOnly();
void CountFastTriangle();

/// Draws count primitives of the device's current state into its target.
HRESULT Rasterise(DeviceState& state, D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices,
                  UINT stride);

/// The back buffer as an image for presenting.
QImage SurfaceImage(PixelStore& store);
/// Hands a frame to the registered (or headless) presenter.
void PresentToHook(HWND window, const QImage& frame);

}  // namespace d3d8_detail
