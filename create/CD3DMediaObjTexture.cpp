#include "create/CD3DMediaObjTexture.h"

#include "assets/mpeg/CAssetMpeg.h"
#include "create/CD3DClock.h"
#include "platform/imaging/PLDIBSection.h"

CD3DMediaObjTexture::CD3DMediaObjTexture(IDirect3DDevice8* device, CD3DClock* clock)
    : CD3DTextureSource(device), m_pClock(clock)
{
}

CD3DMediaObjTexture::~CD3DMediaObjTexture()
{
    StopThread();
}

int CD3DMediaObjTexture::Load(CMpegVideo* video, int start, int end, int loopOffset, double duration_s, SIZE dest,
                              int fitMode, int mask, float zoom, POINT offset)
{
    m_mask = mask;
    m_pVideo = video;
    int w = 0, h = 0;
    if (int r = video->GetSize(w, h))
        return r;
    m_imageSize = SIZE{w, h};
    m_aspect = video->IsWide() ? SIZE{16, 9} : SIZE{4, 3};
    m_fitMode = fitMode;
    m_zoom = zoom;
    m_offset = offset;
    m_whole = 0;
    if (int r = CreateTexture(w, h))
        return r;
    SetRange(start, end, loopOffset, duration_s);
    if (int r = Update())
        return r;
    ComputeTexCoords(dest, m_imageSize, m_fitMode, m_whole, m_aspect, m_zoom, m_offset);
    return m_pClock ? StartThread() : 0;
}

void CD3DMediaObjTexture::SetRange(int start, int end, int loopOffset, double duration_s)
{
    m_start = start >= 1 ? start : 0;
    if (end > 0) {
        m_length = end - m_start;
    } else {
        int code = 0;
        m_length = m_pVideo ? m_pVideo->GetFrameCount(code) - m_start : 1;
    }
    m_loopOffset = loopOffset >= 1 ? loopOffset : 0;
    CSingleLock lock(&m_rangeLock, TRUE);
    m_rate = 0.0;
    if (m_pClock) {
        const double fps = m_pClock->GetFps();
        int code = 0;
        if (duration_s < 0)
            m_rate = m_pVideo && fps > 0 ? m_pVideo->GetPlaybackFrameRate(code) / fps : 0.0;
        else if (fps * duration_s > 0)
            m_rate = m_length / (fps * duration_s);
    }
}

int CD3DMediaObjTexture::Update()
{
    int t = 0;
    double rate = 0.0;
    {
        CSingleLock lock(&m_rangeLock, TRUE);
        if (m_pClock)
            t = m_pClock->GetFrame();
        rate = m_rate;
    }
    // A range shorter than one frame shows its start frame.
    const int length = m_length >= 1 ? m_length : 1;
    const int frame = (static_cast<int>(t * rate + 0.5) + m_loopOffset) % length + m_start;
    if (frame == m_lastFrame || !m_pVideo)
        return 0;
    m_lastFrame = frame;
    PLDIBSection bitmap;
    if (int r = m_pVideo->DecodeFrame(frame, bitmap))
        return r;
    return Fill(bitmap.GetBits(), bitmap.GetWidth(), bitmap.GetHeight(), bitmap.GetWidth() * 4);
}

int CD3DMediaObjTexture::StartThread()
{
    return 0;
}

void CD3DMediaObjTexture::StopThread() {}
