#pragma once
// The two places where the software Direct3D device meets the windowing
// layer, which registers into them at start-up (the device itself stands on
// QtGui alone and knows no widget):
//
// - the presenter: IDirect3DDevice8::Present hands each finished back buffer,
//   with the window it belongs to, to the registered presenter. Until one is
//   registered (and after it is removed) a headless presenter keeps the last
//   frame of every window, so tests and the off-screen tools can read it.
// - the trace box: DXTraceW with its pop-up argument set calls the box hook
//   with the formatted text, but only on the interface thread (the thread of
//   the QCoreApplication instance). Worker threads (decoders, the build)
//   only write to stderr, because a box there would block a thread the
//   interface may be waiting for.

#include "platform/msg/MsgTypes.h"

#include <QImage>
#include <QPoint>

#include <vector>

/// A piece of a frame: its pixels and where its top-left pixel lies. The
/// image looks straight at the device's pixels: it is valid only during the
/// call that hands it over (copy what is kept). opaque: the frame has no
/// alpha, and every pixel's alpha byte is to be read as 0xFF.
struct D3DFramePart {
    QPoint at;
    QImage image;
    bool opaque = false;
};

/// Writes part into picture with its top-left pixel at origin + part.at,
/// replacing what is there (alpha 0xFF for an opaque part).
void D3DCopyFramePart(QImage& picture, QPoint origin, const D3DFramePart& part);

/// Receives finished frames. Present calls it on the device's thread; the
/// image is a copy the presenter may keep (Format_ARGB32_Premultiplied).
class ID3DPresenter {
public:
    virtual ~ID3DPresenter() = default;
    /// window: the device window of the presentation parameters, or the
    /// focus window when that is none (either may be null).
    virtual void PresentFrame(HWND window, const QImage& frame) = 0;
    /// Only parts of a frame of frameSize changed since the frame presented
    /// there before: patch what the window shows. False (the default) when
    /// that cannot be done (nothing kept, another size, another thread):
    /// the whole frame follows through PresentFrame.
    virtual bool PresentParts(HWND window, QSize frameSize, const std::vector<D3DFramePart>& parts)
    {
        (void)window;
        (void)frameSize;
        (void)parts;
        return false;
    }
};

/// Registers presenter (not owned; it must outlive its registration and any
/// Present running while it is replaced, so register once at start-up). Null
/// restores the headless presenter. Safe from any thread.
void D3DSetPresenter(ID3DPresenter* presenter);

/// The last frame the headless presenter kept for window (a null image when
/// none was presented there while it was the presenter).
QImage D3DHeadlessLastFrame(HWND window);
/// Forgets every frame the headless presenter kept.
void D3DHeadlessClearFrames();

/// Shows text (already formatted "file(line): message: error name") in a
/// modal box. Called only on the interface thread.
using D3DTraceBoxHook = void (*)(LPCWSTR text);
/// Registers the box hook; null removes it. Safe from any thread.
void D3DSetTraceBoxHook(D3DTraceBoxHook hook);
