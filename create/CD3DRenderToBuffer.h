#pragma once
// The off-screen renderer: scenes drawn without a window into a lockable
// render target, handed out frame by frame as 32-bit pixel rows copied into
// a caller's buffer. The disc build renders every menu picture (still and
// motion), every highlight layer and every subtitle through it, and the
// video encoder glue pulls motion-menu frames from it as a CD3DFrameSource.
//
// Calling order: Open; AddScene (the scene is built and the clock put at
// frame 0, pending); then ReadFrame repeatedly (each call renders the next
// frame: n frames give n reads, the next one -112), or Seek (k) and one
// ReadFrame. Open again with another size recreates only the surface.
//
// Used on one thread (the build's worker); video textures of the scene
// decode on their own threads, and the frame clock's wait makes ReadFrame
// render only after all of them show the frame. Nothing here shows a message
// box: failures are logged.
//
// Results of Open: 0, 800 D3D_INIT_ERR, 801 D3D_CANNOT_CREATE_DEVICE, 808
// D3D_CANNOT_CREATE_SURFACE, 809 D3D_CANNOT_SET_RENDERTARGET. Frames: 0,
// -112 after the last frame, -110 for any other failure (the frame stays
// pending and is rendered again by the next read), whose own code
// GetLastFailure gives: a scene's drawing code (805 for a texture that
// cannot be made...), 802 without a surface, 813 or 814 for the surface's
// lock, or the clock's code.

#include "create/CD3DClock.h"
#include "create/CD3DView.h"
#include "varnel/CD3DFrameSource.h"

class CD3DRenderToBuffer : public CD3DFrameSource {
public:
    static constexpr int kEndOfFrames = -112;
    static constexpr int kFrameFailed = -110;

    CD3DRenderToBuffer();
    /// The view lets go of the device first, then clock and view go, then
    /// surface, device and Direct3D object.
    ~CD3DRenderToBuffer() override;
    CD3DRenderToBuffer(const CD3DRenderToBuffer&) = delete;
    CD3DRenderToBuffer& operator=(const CD3DRenderToBuffer&) = delete;

    /// Device and a surface of size; whatever the result the projection
    /// size (0 x 0: the scenes' own), frame rate, frame count and clear
    /// colour (ARGB) are stored.
    int Open(SIZE size, double fps, int frameCount, D3DCOLOR clearColour, SIZE projection);
    /// Binds view and clock, builds the scene and positions at frame 0.
    int AddScene(CD3DScene* scene);

    int GetFrameCount() override;
    /// Renders the pending frame (stepping first when none is) and copies it
    /// from (x, y) of the surface; negative x or y start that far into the
    /// buffer instead.
    int ReadFrame(std::uint8_t* buffer, int width, int height, int stride, int x, int y) override;
    int Seek(int frame) override;
    /// The code of the last ReadFrame or Seek that answered -110; 0 after one
    /// that did not.
    int GetLastFailure() const { return m_failure; }

    CD3DFrameClock& GetClock() { return m_clock; }
    CD3DView& GetView() { return m_view; }
    IDirect3DDevice8* GetDevice() const { return m_pDevice; }
    IDirect3DSurface8* GetSurface() const { return m_pSurface; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

private:
    int CreateSurface(int width, int height);
    /// Keeps code as the last failure; answers kFrameFailed.
    int Failed(int code);

    IDirect3D8* m_pD3D = nullptr;
    IDirect3DDevice8* m_pDevice = nullptr;
    IDirect3DSurface8* m_pSurface = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_projWidth = 0;
    int m_projHeight = 0;
    D3DCOLOR m_clearColour = 0xFFFFFFFF;
    CD3DView m_view;
    CD3DFrameClock m_clock;
    int m_pending = 0;
    int m_failure = 0;
};
