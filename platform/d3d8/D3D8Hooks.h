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

/// Receives finished frames. Present calls it on the device's thread; the
/// image is a copy the presenter may keep (Format_ARGB32_Premultiplied).
class ID3DPresenter {
public:
    virtual ~ID3DPresenter() = default;
    /// window: the device window of the presentation parameters, or the
    /// focus window when that is none (either may be null).
    virtual void PresentFrame(HWND window, const QImage& frame) = 0;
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
