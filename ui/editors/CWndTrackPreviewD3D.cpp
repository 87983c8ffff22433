/*
 * Plays a track's video, one subpicture stream and one audio slot in a child window drawn with
 * Direct3D 8. SetTrack stops the clock, rebuilds the device when the video differs and then picks
 * stream 0 of both kinds. The clock advances in steps of about two video frames, so a position
 * exists both as a clock step and as a video frame, and the seek and frame methods convert between
 * the two. Painting renders the view and recovers a lost device.
 */
#include "ui/editors/CWndTrackPreviewD3D.h"

#include "assets/loaders/CAudioInfo.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/d3d8/D3DX8.h"
#include "platform/win/WinClass.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinUser.h"
#include "ui/editors/D3DPictureDevice.h"

#include <cmath>

IMPLEMENT_DYNAMIC(CWndTrackPreviewD3D, CWnd)

BEGIN_MESSAGE_MAP(CWndTrackPreviewD3D, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_RBUTTONUP()
    ON_MESSAGE(CWndTrackPreviewD3D::WM_CLIP_END, OnClipEnd)
END_MESSAGE_MAP()

namespace {

// A device was lost: the next paint of a preview resets it.
bool g_deviceLost = false;

} // namespace

CWndTrackPreviewD3D::CWndTrackPreviewD3D() = default;

// DestroyWindow runs OnDestroy while the members still exist. The direct TearDown covers an object
// whose window was never created and otherwise returns at once.
CWndTrackPreviewD3D::~CWndTrackPreviewD3D()
{
    if (m_hWnd)
        DestroyWindow();
    TearDown();
}

// The clock and the view are wired before CreateEx, so they are ready when the first window
// message arrives. The clock gets WM_CLIP_END as its end message, which the message map leads to
// OnClipEnd.
BOOL CWndTrackPreviewD3D::Create(const RECT& rect, DWORD style, CWnd* parent, UINT id, UINT message)
{
    m_message = message;
    m_clock.m_pWnd = this;
    m_clock.m_nEndMessage = int(WM_CLIP_END);
    m_clock.SetAudio(&m_audio);
    m_view.AddScene(&m_videoScene);
    m_view.AddScene(&m_subtitleScene);
    return CreateEx(0, AfxRegisterWndClass(0), u"CWndTrackPreviewD3D", style, rect, parent, id);
}

int CWndTrackPreviewD3D::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    m_popup.Create(this, WS_CHILD);
    return 0;
}

void CWndTrackPreviewD3D::OnDestroy()
{
    TearDown();
    if (m_popup.m_hWnd)
        m_popup.DestroyWindow();
    CWnd::OnDestroy();
}

// The order matters: the clock is stopped and cut off from audio and window, then the view lets go
// of the device, and only then are the device and the Direct3D object that made it released.
// m_tornDown is never set back, so this runs once per object.
void CWndTrackPreviewD3D::TearDown()
{
    if (m_tornDown)
        return;
    m_tornDown = true;
    m_clock.Stop();
    m_playing = FALSE;
    m_clock.Seek(0, 0);
    m_clock.SetAudio(nullptr);
    m_clock.m_pWnd = nullptr;
    m_width = m_height = 0;
    m_view.SetDevice(nullptr, nullptr);
    m_view.ReleaseScenes(TRUE);
    m_audio.Close();
    ReleaseDevice();
    if (m_pD3D) {
        m_pD3D->Release();
        m_pD3D = nullptr;
    }
}

void CWndTrackPreviewD3D::ReleaseDevice()
{
    if (m_pDevice) {
        m_pDevice->Release();
        m_pDevice = nullptr;
    }
}

int CWndTrackPreviewD3D::CreateDevice(int width, int height)
{
    D3DDISPLAYMODE mode;
    HRESULT hr = m_pD3D->GetAdapterDisplayMode(0, &mode);
    if (FAILED(hr)) {
        DXTraceW(".\\ui\\WndTrackPreviewD3D", __LINE__, hr, u"Can't get Adapter Mode", TRUE);
        return ERR_NO_DEVICE;
    }
    D3DPRESENT_PARAMETERS pp = PicturePresentParameters(mode, width, height, m_hWnd);
    IDirect3DDevice8* device = nullptr;
    hr = m_pD3D->CreateDevice(0, D3DDEVTYPE_HAL, m_hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device);
    if (FAILED(hr) || !device) {
        DXTraceW(".\\ui\\WndTrackPreviewD3D", __LINE__, hr, u"Can't create device", TRUE);
        return ERR_NO_DEVICE;
    }
    m_pDevice = device;
    SetUpPictureDevice(m_pDevice, width, height);
    return 0;
}

// Keeps the device when the track has the video it was built for; otherwise everything tied to the
// old device is detached before its release, and device, clock and scene are set up anew. The
// first call builds a device even for a null track. Returns 0 or the first error code met.
int CWndTrackPreviewD3D::SetupDevice(CDvdTrack* track)
{
    const CAssetToken wanted = track ? track->GetVideo() : CAssetToken();
    if (m_pDevice && wanted == m_deviceToken) {
        // The same video: device and clock stay, but the scene must show the
        // new track (the old one may be deleted later).
        if (!wanted.IsEmpty())
            m_videoScene.SetSource(track);
        return 0;
    }
    m_view.SetDevice(nullptr, nullptr);
    m_videoScene.SetSource(nullptr);
    m_subtitleScene.SetSource(nullptr, 0);
    ReleaseDevice();
    m_clock.SetFrameCount(0);
    // Without video the picture keeps its last size, or takes 768 x 576 when there was none.
    const int oldWidth = m_width > 0 ? m_width : 768;
    const int oldHeight = m_height > 0 ? m_height : 576;
    m_frameRate = m_clockRate = 0.0;
    m_width = m_height = 0;
    if (!m_pD3D)
        m_pD3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (!m_pD3D)
        return ERR_NO_D3D;
    const bool video = !wanted.IsEmpty() && track->GetVideoInfo();
    int width = oldWidth;
    int height = oldHeight;
    if (video) {
        const SIZE size = TrackDisplaySize(track);
        width = size.cx;
        height = size.cy;
    }
    if (const int code = CreateDevice(width, height))
        return code;
    m_width = width;
    m_height = height;
    if (video) {
        m_frameRate = track->GetVideoFrameRate();
        if (m_frameRate > 0) {
            // The period covers two frames in whole milliseconds. At 25 frames a second it is
            // trunc(80 + 1) = 81 ms, about 12.35 steps a second; the rate is computed back from
            // the rounded period so that both agree. A 10 second video then has trunc(123.4) = 123
            // steps.
            const int period = int(std::trunc(2000.0 / m_frameRate + 1));
            m_clockRate = 1000.0 / period;
            if (const int code = m_clock.SetInterval(period))
                return code;
            if (const int code = m_clock.SetFrameCount(int(std::trunc(track->GetVideoDuration() * m_clockRate))))
                return code;
        }
        if (const int code = m_videoScene.SetSource(track))
            return code;
    }
    if (const int code = m_view.SetDevice(m_pDevice, &m_clock))
        return code;
    m_deviceToken = wanted;
    return 0;
}

int CWndTrackPreviewD3D::SetTrack(CDvdTrack* track)
{
    CWaitCursor wait;
    StopClock();
    m_clock.Seek(0, 0);
    m_pTrack = track;
    const int code = SetupDevice(track);
    if (code == 0) {
        SetSubpicStream(0);
        SetAudioStream(0);
    }
    return code;
}

int CWndTrackPreviewD3D::Play()
{
    if (!m_pTrack || m_pTrack->GetVideo().IsEmpty() || !m_pDevice)
        return ERR_NO_VIDEO;
    if (const int code = m_clock.Start())
        return code;
    m_playing = TRUE;
    if (CWnd* owner = GetOwner())
        owner->PostMessage(m_message, 1, 0);
    return 0;
}

int CWndTrackPreviewD3D::StopClock()
{
    const int code = m_clock.Stop();
    m_playing = FALSE;
    if (CWnd* owner = GetOwner())
        owner->PostMessage(m_message, 0, 0);
    return code;
}

int CWndTrackPreviewD3D::Pause()
{
    const BOOL wasPlaying = m_playing;
    const int code = StopClock();
    // The clock may have stepped since the last tick painted: without this the
    // picture would stay a step behind the frame the time display names.
    if (wasPlaying && m_frameRate > 0 && m_clockRate > 0) {
        m_videoScene.ShowFrame(GetCurrentFrame());
        if (m_hWnd)
            Invalidate(FALSE);
    }
    return code;
}

int CWndTrackPreviewD3D::Stop()
{
    const int code = StopClock();
    // Shown at once, as a seek is: the clock's ticks, which repaint, have
    // stopped, so the last frame played would stay on screen while the time
    // display already names the start.
    SeekTimecode(0, 0, 0, 0);
    return code;
}

int CWndTrackPreviewD3D::GetCurrentFrame()
{
    if (m_frameRate <= 0 || m_clockRate <= 0)
        return 0;
    // The frame the picture shows at the clock's step (rounded to the
    // nearest video frame), so the time display names what is on screen.
    const int t = m_clock.GetFrame();
    const int shown = m_videoScene.FrameAt(t);
    // A negative answer from FrameAt falls back to arithmetic: step 27 at 25 frames and 12.35
    // steps a second gives trunc(54.67) = 54.
    return shown >= 0 ? shown : int(std::trunc(double(t) * m_frameRate / m_clockRate));
}

void CWndTrackPreviewD3D::SeekTimecode(int hours, int minutes, int seconds, int frames)
{
    if (m_frameRate > 0 && m_clockRate > 0) {
        // For 0:00:02:05 at 25 frames a second this is trunc(50 + 5 + 0.5) = 55, and the clock
        // goes to step trunc(55 * 12.35 / 25) = 27. The added half rounds fractional rates such as
        // 29.97 to the nearest frame.
        const double frame =
            std::trunc(m_frameRate * (double(hours) * 3600 + double(minutes) * 60 + seconds) + frames + 0.5);
        // The clock steps about every second frame: its frame is the nearest
        // step before this one. The seek waits until the video shows that
        // step's frame (the paint below would show the frame before the seek
        // otherwise), then the video shows this very frame.
        m_clock.Seek(int(std::trunc(frame * m_clockRate / m_frameRate)), 1);
        m_videoScene.ShowFrame(int(frame));
    } else {
        m_clock.Seek(0, 0);
    }
    if (m_hWnd)
        Invalidate(FALSE);
}

void CWndTrackPreviewD3D::SetSubpicStream(int stream)
{
    CPtrList* list = m_pTrack && stream >= 0 ? m_pTrack->GetSubpicList(stream) : nullptr;
    m_subtitleScene.SetSource(list, 0);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CWndTrackPreviewD3D::SetAudioStream(int slot)
{
    int source = 0;
    CAssetToken token = m_pTrack ? m_pTrack->GetAudio(source, slot) : CAssetToken();
    int selection = 0;
    if (!token.IsEmpty()) {
        int stream = source;
        if (CAudioInfo* info = m_pTrack->GetAudioInfo(stream, slot)) {
            int a = -1;
            int b = -1;
            info->GetStreamIds(stream, a, b);
            // The two stream ids are packed into one int, a in the low 16 bits and b above it: a =
            // 1 and b = 2 give 131073. A negative b leaves a alone, and a negative a gives 0.
            selection = a < 0 ? 0 : b < 0 ? a : a + b * 65536;
        } else {
            token = CAssetToken();
        }
    }
    if (token.IsEmpty())
        m_audio.Close();
    else
        m_audio.Open(token, selection);
    m_clock.SetAudio(&m_audio);
}

void CWndTrackPreviewD3D::PaintFrame()
{
    // The lost flag is shared by all previews. D3DERR_DEVICENOTRESET means the lost device can now
    // be reset; until then the test returns another code and the reset waits for a later paint.
    // The flag is cleared only when both the reset and handing the device to the view succeed.
    if (g_deviceLost && m_width > 0 && m_pDevice && m_pDevice->TestCooperativeLevel() == D3DERR_DEVICENOTRESET) {
        D3DDISPLAYMODE mode;
        if (FAILED(m_pD3D->GetAdapterDisplayMode(0, &mode))) {
            DXTraceW(".\\ui\\WndTrackPreviewD3D", __LINE__, E_FAIL, u"Can't get Adapter Mode", TRUE);
        } else {
            D3DPRESENT_PARAMETERS pp = PicturePresentParameters(mode, m_width, m_height, m_hWnd);
            if (SUCCEEDED(m_pDevice->Reset(&pp)) && m_view.SetDevice(m_pDevice, &m_clock) == 0)
                g_deviceLost = false;
        }
    }
    if (!m_pDevice)
        return;
    if (m_view.Render(TRUE, kClearColour) == ERR_DEVICE_LOST) {
        g_deviceLost = true;
        Invalidate(FALSE);
    }
}

void CWndTrackPreviewD3D::OnPaint()
{
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint clear the update region, without which Windows would keep sending
    // WM_PAINT; the drawing itself goes through Direct3D and not the paint DC.
    BeginPaint(&ps);
    EndPaint(&ps);
    PaintFrame();
}

void CWndTrackPreviewD3D::OnRButtonUp(UINT, CPoint point)
{
    POINT screen{point.x, point.y};
    ClientToScreen(&screen);
    if (m_pTrack)
        m_popup.ShowObjectMenu(m_pTrack, screen.x, screen.y);
}

LRESULT CWndTrackPreviewD3D::OnClipEnd(WPARAM, LPARAM)
{
    Stop();
    return 0;
}
