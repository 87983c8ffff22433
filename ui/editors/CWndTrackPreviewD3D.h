#pragma once
// CWndTrackPreviewD3D: the picture at the top of the track editor. It plays
// the current track's video with one subpicture stream over it and one audio
// slot heard with it, through a view with a video and a subtitle scene and a
// preview clock that follows the audio graph. Its device is sized to the
// video's square-pixel frame, kept while the video stays the same (only the
// scene's track changes), and reset at a paint after it was lost. It posts
// its owner its play-state message (the track editor's
// TrackEditorMsg::WM_PLAY_STATE; 1 playing, 0 stopped) so the editor's timer
// can follow the clock.

#include "assets/audio/CDShowAudioGraph.h"
#include "assets/core/CAssetToken.h"
#include "create/CD3DPreviewClock.h"
#include "create/CD3DTrackScenes.h"
#include "create/CD3DView.h"
#include "platform/win/WinMsgMap.h"
#include "ui/editors/CWndProjObjPopup.h"

class CDvdTrack;

class CWndTrackPreviewD3D : public CWnd {
    DECLARE_DYNAMIC(CWndTrackPreviewD3D)
public:
    static constexpr int ERR_NO_VIDEO = 309;
    static constexpr int ERR_NO_D3D = 800;
    static constexpr int ERR_NO_DEVICE = 801;
    static constexpr int ERR_DEVICE_LOST = 804;
    static constexpr UINT WM_CLIP_END = WM_USER + 10;
    /// The play-state message until Create is given the owner's.
    static constexpr UINT WM_PLAY_STATE = WM_USER + 100;
    static constexpr D3DCOLOR kClearColour = 0xFFAAAAAA;

    CWndTrackPreviewD3D();
    ~CWndTrackPreviewD3D() override;

    BOOL Create(const RECT& rect, DWORD style, CWnd* parent, UINT id, UINT message);
    int SetTrack(CDvdTrack* track);
    CDvdTrack* GetTrack() const { return m_pTrack; }
    int Play();
    int Pause();
    int Stop();
    BOOL IsPlaying() const { return m_playing; }
    /// Frame 0 without video.
    int GetCurrentFrame();
    void SeekTimecode(int hours, int minutes, int seconds, int frames);
    void SetSubpicStream(int stream);
    void SetAudioStream(int slot);

    IDirect3DDevice8* GetDevice() const { return m_pDevice; }
    SIZE GetBackBufferSize() const { return SIZE{m_width, m_height}; }
    CD3DPreviewClock& GetClock() { return m_clock; }
    CDShowAudioGraph& GetAudioGraph() { return m_audio; }
    CD3DVideoScene& GetVideoScene() { return m_videoScene; }
    CD3DSubtitleScene& GetSubtitleScene() { return m_subtitleScene; }
    /// Paints one frame as WM_PAINT does.
    void PaintFrame();

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnRButtonUp(UINT flags, CPoint point);
    LRESULT OnClipEnd(WPARAM wParam, LPARAM lParam);

    /// Stops the clock and reports the play state; the picture stays as it is.
    int StopClock();
    int SetupDevice(CDvdTrack* track);
    int CreateDevice(int width, int height);
    void ReleaseDevice();
    void TearDown();

    IDirect3D8* m_pD3D = nullptr;
    IDirect3DDevice8* m_pDevice = nullptr;
    CDvdTrack* m_pTrack = nullptr;
    CAssetToken m_deviceToken;
    CDShowAudioGraph m_audio;
    CWndProjObjPopup m_popup;
    CD3DView m_view;
    CD3DVideoScene m_videoScene;
    CD3DSubtitleScene m_subtitleScene;
    CD3DPreviewClock m_clock;
    BOOL m_playing = FALSE;
    double m_frameRate = 0.0;
    double m_clockRate = 0.0;
    int m_width = 0;
    int m_height = 0;
    UINT m_message = WM_PLAY_STATE;
    bool m_tornDown = false;

    DECLARE_MESSAGE_MAP()
};
