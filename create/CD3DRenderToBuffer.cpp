/*
 * Renders scenes into a lockable off-screen surface and copies the pixels out frame by frame. Open
 * creates what is missing of Direct3D object, device and surface; AddScene ties device and clock
 * to the view; ReadFrame steps the clock, renders, locks and copies. m_pending links the calls: it
 * says that the clock already stands on a frame not yet delivered, so the next read must not step.
 */
#include "create/CD3DRenderToBuffer.h"

#include "core/text/DvdErr.h"
#include "platform/d3d8/D3DX8.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kSourceName = ".\\create\\D3DRenderToBuffer";

// Failures are logged only: the renderer runs on the build's worker thread.
HRESULT Trace(DWORD line, HRESULT hr, LPCWSTR message)
{
    return DXTraceW(kSourceName, line, hr, message, FALSE);
}

}  // namespace

CD3DRenderToBuffer::CD3DRenderToBuffer() = default;

CD3DRenderToBuffer::~CD3DRenderToBuffer()
{
    // View and clock are members and outlive this body, by which time the device is released, so
    // the view has to give it up here.
    m_view.SetDevice(nullptr, nullptr);
    m_view.ReleaseScenes(TRUE);
    if (m_pSurface)
        m_pSurface->Release();
    if (m_pDevice)
        m_pDevice->Release();
    if (m_pD3D)
        m_pD3D->Release();
}

int CD3DRenderToBuffer::Open(SIZE size, double fps, int frameCount, D3DCOLOR clearColour, SIZE projection)
{
    int result = 0;
    // Objects that exist are kept, so a second Open reuses them and a retry after a failure goes
    // on from the missing one.
    if (!m_pD3D) {
        m_pD3D = Direct3DCreate8(D3D_SDK_VERSION);
        if (!m_pD3D)
            result = D3D_INIT_ERR;
    }
    if (result == 0 && !m_pDevice) {
        D3DDISPLAYMODE mode;
        HRESULT hr = m_pD3D->GetAdapterDisplayMode(0, &mode);
        if (FAILED(hr)) {
            Trace(240, hr, u"Can't get Adapter Mode");
            result = D3D_CANNOT_CREATE_DEVICE;
        } else {
            D3DPRESENT_PARAMETERS pp;
            // A 1 x 1 back buffer is enough because drawing goes to the separate surface that
            // CreateSurface makes the render target.
            pp.BackBufferWidth = 1;
            pp.BackBufferHeight = 1;
            pp.BackBufferFormat = mode.Format;
            pp.BackBufferCount = 1;
            pp.MultiSampleType = D3DMULTISAMPLE_NONE;
            pp.SwapEffect = D3DSWAPEFFECT_COPY;
            pp.hDeviceWindow = nullptr;
            pp.Windowed = TRUE;
            pp.EnableAutoDepthStencil = FALSE;
            hr = m_pD3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                      &m_pDevice);
            if (FAILED(hr)) {
                m_pDevice = nullptr;
                Trace(257, hr, u"Can't create device");
                result = D3D_CANNOT_CREATE_DEVICE;
            }
        }
    }
    if (result == 0 && m_pDevice && !(m_pSurface && m_width == size.cx && m_height == size.cy))
        result = CreateSurface(size.cx, size.cy);
    m_projWidth = projection.cx;
    m_projHeight = projection.cy;
    m_clock.SetFps(fps);
    m_clock.SetFrameCount(frameCount);
    m_clearColour = clearColour;
    return result;
}

int CD3DRenderToBuffer::CreateSurface(int width, int height)
{
    if (m_pSurface) {
        m_pSurface->Release();
        m_pSurface = nullptr;
    }
    // The size stays 0 until the surface is the render target. If setting the target fails,
    // m_pSurface remains but no longer matches a non-zero size, so the next Open creates it again.
    m_width = m_height = 0;
    HRESULT hr = m_pDevice->CreateRenderTarget(static_cast<UINT>(std::max(width, 0)),
                                               static_cast<UINT>(std::max(height, 0)), D3DFMT_A8R8G8B8,
                                               D3DMULTISAMPLE_NONE, TRUE, &m_pSurface);
    if (FAILED(hr)) {
        m_pSurface = nullptr;
        Trace(315, hr, u"Can't create surface");
        return D3D_CANNOT_CREATE_SURFACE;
    }
    hr = m_pDevice->SetRenderTarget(m_pSurface, nullptr);
    if (FAILED(hr)) {
        Trace(312, hr, u"Can't set render target");
        return D3D_CANNOT_SET_RENDERTARGET;
    }
    D3DSURFACE_DESC desc;
    m_pSurface->GetDesc(&desc);
    m_width = static_cast<int>(desc.Width);
    m_height = static_cast<int>(desc.Height);
    D3DVIEWPORT8 viewport;
    viewport.X = 0;
    viewport.Y = 0;
    viewport.Width = desc.Width;
    viewport.Height = desc.Height;
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    m_pDevice->SetViewport(&viewport);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    m_pDevice->SetTransform(D3DTS_WORLD, &identity);
    m_pDevice->SetTransform(D3DTS_VIEW, &identity);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Premultiplied blending: the texture stages deliver colour already
    // multiplied by alpha.
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Red at alpha 128 arrives as (128, 0, 0); over white this gives 128 + 255 x 127 / 255 = 255
    // for red and 127 for green and blue.
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    return 0;
}

int CD3DRenderToBuffer::AddScene(CD3DScene* scene)
{
    int result = m_view.SetDevice(m_pDevice, &m_clock);
    if (result == 0) {
        result = m_view.AddScene(scene);
        if (result == 0) {
            result = m_clock.Seek(0, TRUE);
            m_pending = 1;
            if (result == 0)
                return 0;
        }
    }
    // Every failed step above ends here. The scene is reset and the view unbound, and the first
    // error is returned; the result of the Seek below is dropped so as not to hide it.
    scene->Reset(TRUE, TRUE);
    m_view.SetDevice(nullptr, nullptr);
    m_clock.Seek(0, TRUE);
    m_pending = 0;
    return result;
}

int CD3DRenderToBuffer::GetFrameCount()
{
    return m_clock.GetFrameCount();
}

int CD3DRenderToBuffer::ReadFrame(std::uint8_t* buffer, int width, int height, int stride, int x, int y)
{
    m_failure = 0;
    if (!m_pending) {
        const int stepped = m_clock.Step();
        if (stepped == END_OF_STREAM)
            return kEndOfFrames;
        if (stepped != 0)
            return Failed(stepped);
        // Set as soon as the clock has moved, so a failure further down can't make the next read
        // step over this frame.
        m_pending = 1;
    }
    // With a 0 in either direction the projection is left alone here. A size of 1024 x 768 shows a
    // scene of 1024 x 576 in the middle three quarters of the height.
    if (m_projWidth > 0 && m_projHeight > 0 && m_pDevice) {
        D3DXMATRIX projection;
        D3DXMatrixOrthoLH(&projection, static_cast<float>(m_projWidth), static_cast<float>(m_projHeight), 0, 1);
        m_pDevice->SetTransform(D3DTS_PROJECTION, &projection);
    }
    if (!m_pSurface)
        return Failed(D3D_RENDER_FAIL);
    if (const int rendered = m_view.Render(FALSE, m_clearColour); rendered != 0) {
        // A scene that could not draw (a texture, a picture): its own code.
        Trace(188, E_FAIL, u"Could not render the frame");
        return Failed(rendered);
    }
    D3DLOCKED_RECT locked;
    const HRESULT hr = m_pSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) {
        Trace(188, hr, u"Could not lock D3D Surface");
        return Failed(D3D_CANNOT_GET_LOCK);
    }
    // Offsets at or beyond the frame or the buffer copy nothing.
    std::uint8_t* dst = buffer;
    const std::uint8_t* src = static_cast<const std::uint8_t*>(locked.pBits);
    // Wide integers keep the sums below from overflowing with extreme offsets.
    long long dstWidth = width, srcWidth = m_width, dstHeight = height, srcHeight = m_height;
    // With x = -10 and a 720 pixel wide buffer, writing starts 40 bytes in and 710 pixels of room
    // remain; with x = 10 the same is taken off the surface side.
    if (x < 0) {
        dst += 4LL * -static_cast<long long>(x);
        dstWidth += x;
    } else {
        src += 4LL * x;
        srcWidth -= x;
    }
    if (y < 0) {
        dst += static_cast<long long>(-static_cast<long long>(y)) * stride;
        dstHeight += y;
    } else {
        src += static_cast<long long>(y) * locked.Pitch;
        srcHeight -= y;
    }
    // The smaller remainder bounds the copy on both sides. It may be negative, which as a size_t
    // would be huge, hence the test before the loop; a negative row count just skips the loop.
    const long long rowBytes = 4 * std::min(dstWidth, srcWidth);
    const long long rows = std::min(dstHeight, srcHeight);
    if (buffer && rowBytes > 0) {
        for (long long row = 0; row < rows; ++row) {
            std::memcpy(dst, src, static_cast<std::size_t>(rowBytes));
            dst += stride;
            src += locked.Pitch;
        }
    }
    if (FAILED(m_pSurface->UnlockRect()))
        return Failed(D3D_CANNOT_UNLOCK);
    // The frame counts as delivered only now, even when buffer is null and nothing was copied.
    m_pending = 0;
    return 0;
}

int CD3DRenderToBuffer::Seek(int frame)
{
    m_failure = 0;
    if (const int sought = m_clock.Seek(frame, TRUE); sought != 0)
        return Failed(sought);
    // The clock already stands on the wanted frame, so the next ReadFrame renders it without
    // stepping.
    m_pending = 1;
    return 0;
}

int CD3DRenderToBuffer::Failed(int code)
{
    m_failure = code;
    return kFrameFailed;
}
