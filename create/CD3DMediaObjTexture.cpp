#include "create/CD3DMediaObjTexture.h"

#include "assets/mpeg/CAssetMpeg.h"
#include "core/text/DvdErr.h"
#include "create/CD3DClock.h"

#include <chrono>
#include <cmath>
#include <utility>
#include <system_error>

namespace {

// How long the decoder thread polls for the next tick before it sleeps.
constexpr std::chrono::microseconds kPollForTick{1000};

}  // namespace

CD3DMediaObjTexture::CD3DMediaObjTexture(IDirect3DDevice8* device, CD3DClock* clock)
    : CD3DTextureSource(device), m_pClock(clock)
{
}

CD3DMediaObjTexture::~CD3DMediaObjTexture()
{
    StopThread();
    ReleaseAheadTexture();
}

void CD3DMediaObjTexture::ReleaseAheadTexture()
{
    if (m_pAheadTexture)
        m_pAheadTexture->Release();
    m_pAheadTexture = nullptr;
    m_aheadTextureFrame = -1;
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
    ReleaseAheadTexture();
    if (int r = CreateTexture(w, h))
        return r;
    if (m_pClock && m_pClock->GetWait()) {
        // A second texture for the frame ahead; without it every frame is
        // uploaded on its tick.
        IDirect3DTexture8* shown = std::exchange(m_pTexture, nullptr);
        if (CreateTexture(w, h) == 0)
            m_pAheadTexture = m_pTexture;
        else if (m_pTexture)
            m_pTexture->Release();
        m_pTexture = shown;
    }
    SetRange(start, end, loopOffset, duration_s);
    if (int r = Update())
        return r;
    ComputeTexCoords(dest, m_imageSize, m_fitMode, m_whole, m_aspect, m_zoom, m_offset);
    return GetClock() ? StartThread() : 0;
}

void CD3DMediaObjTexture::SetRange(int start, int end, int loopOffset, double duration_s)
{
    CSingleLock lock(&m_rangeLock, TRUE);
    m_start = start >= 1 ? start : 0;
    if (end > 0) {
        m_length = end - m_start;
    } else {
        int code = 0;
        if (m_pVideo && !m_pVideo->IsIndexRequested())
            m_pVideo->SetIndexRequested(true);
        m_length = m_pVideo ? m_pVideo->GetFrameCount(code) - m_start : 1;
    }
    m_loopOffset = loopOffset >= 1 ? loopOffset : 0;
    m_rate = 0.0;
    if (!m_pClock)
        return;
    // A clock without a positive frame rate (stills, thumbnails) freezes the
    // first frame instead of dividing by it.
    const double fps = m_pClock->GetFps();
    if (!(fps > 0))
        return;
    if (duration_s < 0) {
        int code = 0;
        m_rate = m_pVideo ? m_pVideo->GetPlaybackFrameRate(code) / fps : 0.0;
    } else if (fps * duration_s > 0) {
        m_rate = m_length / (fps * duration_s);
    }
    if (!std::isfinite(m_rate) || m_rate < 0)
        m_rate = 0.0;
}

double CD3DMediaObjTexture::GetRate()
{
    CSingleLock lock(&m_rangeLock, TRUE);
    return m_rate;
}

CD3DClock* CD3DMediaObjTexture::GetClock()
{
    CSingleLock lock(&m_rangeLock, TRUE);
    return m_pClock;
}

int CD3DMediaObjTexture::FrameFor(int t)
{
    CSingleLock lock(&m_rangeLock, TRUE);
    // A range shorter than one frame shows its start frame.
    const double length = m_length >= 1 ? m_length : 1;
    // Reduced modulo the length before any conversion to an integer: a very
    // short duration gives a huge rate.
    const double step = std::floor(static_cast<double>(t < 0 ? 0 : t) * m_rate + 0.5);
    const double inRange = std::fmod(step + m_loopOffset, length);
    return static_cast<int>(inRange) + m_start;
}

int CD3DMediaObjTexture::Update()
{
    int t = 0;
    {
        CSingleLock lock(&m_rangeLock, TRUE);
        if (m_pClock)
            t = m_pClock->GetFrame();
    }
    const int frame = FrameFor(t);
    std::lock_guard<std::mutex> decode(m_decodeLock);
    if (frame == m_lastFrame || !m_pVideo)
        return 0;
    // A failed frame is not retried until the frame changes.
    m_lastFrame = frame;
    if (frame == m_aheadTextureFrame) {
        // Uploaded ahead: show that texture; the other takes the next frame.
        std::swap(m_pTexture, m_pAheadTexture);
        m_aheadTextureFrame = -1;
        return 0;
    }
    if (frame != m_aheadFrame) {
        m_aheadFrame = -1;
        if (int r = m_pVideo->DecodeFrame(frame, m_ahead))
            return r;
        m_aheadFrame = frame;
    }
    return Fill(m_ahead.GetBits(), m_ahead.GetWidth(), m_ahead.GetHeight(), m_ahead.GetWidth() * 4);
}

int CD3DMediaObjTexture::NextFrame()
{
    int next = 0;
    {
        CSingleLock lock(&m_rangeLock, TRUE);
        if (!m_pClock || !m_pClock->GetWait())
            return -1;
        next = m_pClock->GetFrame() + 1;
        if (next >= m_pClock->GetFrameCount())
            next = m_pClock->GetLoop() ? 0 : -1;
    }
    return next < 0 ? -1 : FrameFor(next);
}

void CD3DMediaObjTexture::DecodeAhead(int frame)
{
    std::lock_guard<std::mutex> decode(m_decodeLock);
    if (frame < 0 || frame == m_lastFrame || !m_pVideo)
        return;
    if (m_pAheadTexture && frame != m_aheadTextureFrame && frame != m_aheadFrame && DecodeIntoAheadTexture(frame))
        return;
    if (frame != m_aheadFrame) {
        m_aheadFrame = -1;
        if (m_pVideo->DecodeFrame(frame, m_ahead) != 0)
            return;
        m_aheadFrame = frame;
    }
    if (!m_pAheadTexture || frame == m_aheadTextureFrame)
        return;
    m_aheadTextureFrame = -1;
    if (FillTexture(m_pAheadTexture, m_ahead.GetBits(), m_ahead.GetWidth(), m_ahead.GetHeight(),
                    m_ahead.GetWidth() * 4) == 0)
        m_aheadTextureFrame = frame;
}

bool CD3DMediaObjTexture::DecodeIntoAheadTexture(int frame)
{
    // A texture of exactly the picture's size, copied as it is, holds the
    // picture's bitmap byte for byte (texture row 0 is the bitmap's first
    // memory row): the picture can be decoded into it without a bitmap.
    if (m_mask || m_tint || m_texWidth != m_imageSize.cx || m_texHeight != m_imageSize.cy)
        return false;
    D3DLOCKED_RECT locked;
    // Every texel is decoded into (the pitch is checked below): no clear first. A frame that
    // fails is never shown from this texture, whatever it holds.
    if (FAILED(m_pAheadTexture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD | D3DLOCK_UNCLEARED)))
        return false;
    m_aheadTextureFrame = -1;
    const bool fits = locked.Pitch == 4 * m_texWidth;
    const bool decoded =
        fits && m_pVideo->DecodeFrameInto(frame, static_cast<BYTE*>(locked.pBits), m_texWidth, m_texHeight) == 0;
    if (FAILED(m_pAheadTexture->UnlockRect(0)) || !fits)
        return false;
    if (decoded)
        m_aheadTextureFrame = frame;
    return true;
}

int CD3DMediaObjTexture::StartThread()
{
    StopThread();
    if (!m_quit) {
        m_quit = std::make_unique<CEvent>(FALSE, TRUE);
        m_started = std::make_unique<CEvent>(FALSE, TRUE);
        m_ended = std::make_unique<CEvent>(FALSE, TRUE);
    } else {
        m_quit->ResetEvent();
        m_started->ResetEvent();
        m_ended->ResetEvent();
    }
    m_running = 0;
    try {
        m_thread = std::thread([this] { ThreadProc(); });
    } catch (const std::system_error&) {
        return THREAD_CREATION_ERR;
    }
    // The thread ends without signalling "started" when the clock hands out
    // no client; its end releases the wait as well.
    CSyncObject* events[] = {m_quit.get(), m_started.get(), m_ended.get()};
    const DWORD woke = WaitForMultipleObjects(3, events, FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0 + 1 && m_running.load())
        return 0;
    m_thread.join();
    return THREAD_CREATION_ERR;
}

void CD3DMediaObjTexture::StopThread()
{
    if (!m_quit || !m_thread.joinable())
        return;
    m_started->ResetEvent();
    m_quit->SetEvent();
    m_thread.join();
    m_quit.reset();
    m_started.reset();
    m_ended.reset();
}

void CD3DMediaObjTexture::ThreadProc()
{
    CD3DClock* clock = GetClock();
    CD3DClockClient* client = clock ? clock->AddClient() : nullptr;
    if (!client) {
        m_ended->SetEvent();
        return;
    }
    CSyncObject* events[] = {m_quit.get(), client->GetTickEvent()};
    // The clock is read only while it waits for this thread: before the
    // started event and before each acknowledge. Once released its owner may
    // go on, even destroy it.
    int ahead = NextFrame();
    m_running = 1;
    m_started->SetEvent();
    DecodeAhead(ahead);
    for (;;) {
        DWORD woke = WAIT_TIMEOUT;
        if (m_pAheadTexture) {
            // Under a waiting clock the next tick follows the owner's drawing
            // closely: polled for a moment, it spares a sleep and a wake-up.
            const auto until = std::chrono::steady_clock::now() + kPollForTick;
            while ((woke = WaitForMultipleObjects(2, events, FALSE, 0)) == WAIT_TIMEOUT &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
        if (woke == WAIT_TIMEOUT)
            woke = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0)
            break;
        if (woke != WAIT_OBJECT_0 + 1)
            continue;
        if (client->IsStopped()) {
            {
                CSingleLock lock(&m_rangeLock, TRUE);
                m_pClock = nullptr;
            }
            client->Acknowledge(1);
            break;
        }
        // A failed frame is not reported: the clock must never wait for a
        // broken texture beyond the frame.
        Update();
        ahead = NextFrame();
        client->Acknowledge(0);
        DecodeAhead(ahead);
    }
    delete client;
    m_running = 0;
    m_ended->SetEvent();
}
