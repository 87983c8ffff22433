#include "create/CD3DMediaObjTexture.h"

#include "assets/mpeg/CAssetMpeg.h"
#include "core/text/DvdErr.h"
#include "create/CD3DClock.h"
#include "create/CD3DDrawHelpers.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <system_error>

CD3DMediaObjTexture::CD3DMediaObjTexture(IDirect3DDevice8* device, CD3DClock* clock)
    : CD3DTextureSource(device), m_pClock(clock)
{
}

CD3DMediaObjTexture::~CD3DMediaObjTexture()
{
    StopThread();
    ReleaseAheadTextures();
}

void CD3DMediaObjTexture::ReleaseAheadTextures()
{
    for (AheadSlot& slot : m_slots) {
        if (slot.texture)
            slot.texture->Release();
        slot = AheadSlot{};
    }
    m_hasSlots = false;
    m_planFrame = -1;
    // A new texture holds no frame yet, whatever the last one showed.
    m_lastFrame = m_shownFrame = m_aheadFrame = -1;
}

int CD3DMediaObjTexture::Load(CMpegVideo* video, int start, int end, int loopOffset, double duration_s, SIZE dest,
                              int fitMode, int mask, float zoom, POINT offset)
{
    // The thread reads what is set here and decodes into the textures replaced.
    StopThread();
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
    ReleaseAheadTextures();
    if (int r = CreateTexture(w, h))
        return r;
    if (m_pClock && m_pClock->GetWait()) {
        // Textures for the frames ahead; without them every frame is
        // uploaded on its tick.
        IDirect3DTexture8* shown = std::exchange(m_pTexture, nullptr);
        m_hasSlots = true;
        for (AheadSlot& slot : m_slots) {
            if (CreateTexture(w, h) == 0)
                slot.texture = m_pTexture;
            else if (m_pTexture)
                m_pTexture->Release();
            m_pTexture = nullptr;
            m_hasSlots = m_hasSlots && slot.texture;
        }
        if (!m_hasSlots)
            ReleaseAheadTextures();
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
    // Only the used part of the video plays (a range stored before the rest was known to be
    // unused, or given as the whole file, included): past its end the range loops over what
    // is used, and a start past it holds the last used picture, as at the end of a file.
    const int used = m_pVideo ? d3ddraw::UsedFrameCount(*m_pVideo) : -1;
    m_start = start >= 1 ? start : 0;
    // A range over a duration plays at the speed the whole range asks, cut or not.
    const int asked = end > 0 ? end - m_start : 0;
    if (used > 0)
        m_start = std::min(m_start, used - 1);
    if (end > 0)
        m_length = (used > 0 ? std::min(end, used) : end) - m_start;
    else
        m_length = m_pVideo ? used - m_start : 1;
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
        m_rate = (asked > 0 ? asked : m_length) / (fps * duration_s);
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
    return ShowLocked(frame);
}

int CD3DMediaObjTexture::ShowFrame(int frame)
{
    std::lock_guard<std::mutex> decode(m_decodeLock);
    if (!m_pVideo || frame < 0)
        return 0;
    m_lastFrame = frame;
    return frame == m_shownFrame ? 0 : ShowLocked(frame);
}

int CD3DMediaObjTexture::ShowLocked(int frame)
{
    if (AheadSlot* slot = SlotOf(frame); slot && !slot->filling) {
        // Decoded ahead: show that texture; the slot keeps the frame shown until now.
        std::swap(m_pTexture, slot->texture);
        slot->frame = std::exchange(m_shownFrame, frame);
        return 0;
    }
    m_shownFrame = -1;
    if (frame != m_aheadFrame) {
        m_aheadFrame = -1;
        if (int r = m_pVideo->DecodeFrame(frame, m_ahead))
            return r;
        m_aheadFrame = frame;
    }
    const int filled = Fill(m_ahead.GetBits(), m_ahead.GetWidth(), m_ahead.GetHeight(), m_ahead.GetWidth() * 4);
    if (filled == 0)
        m_shownFrame = frame;
    return filled;
}

void CD3DMediaObjTexture::RecordPlan()
{
    int frame = -1, count = 0;
    bool loop = false;
    {
        CSingleLock lock(&m_rangeLock, TRUE);
        if (m_pClock && m_pClock->GetWait()) {
            frame = m_pClock->GetFrame();
            count = m_pClock->GetFrameCount();
            loop = m_pClock->GetLoop() != 0;
        }
    }
    std::lock_guard<std::mutex> decode(m_decodeLock);
    if (frame != m_planFrame)
        m_failedAhead = -1;
    m_planFrame = m_hasSlots ? frame : -1;
    m_planCount = count;
    m_planLoop = loop;
}

bool CD3DMediaObjTexture::TakeAhead()
{
    int t = 0;
    {
        CSingleLock lock(&m_rangeLock, TRUE);
        if (!m_pClock)
            return false;
        t = m_pClock->GetFrame();
    }
    const int frame = FrameFor(t);
    {
        std::unique_lock<std::mutex> decode(m_decodeLock);
        if (frame != m_lastFrame) {
            AheadSlot* slot = SlotOf(frame);
            if (!slot)
                return false;
            // The thread's decode needs neither the clock's locks nor this thread.
            m_filled.wait(decode, [slot] { return !slot->filling; });
            if (slot->frame != frame)
                return false;  // it failed: the tick tries again
            std::swap(m_pTexture, slot->texture);
            slot->frame = std::exchange(m_shownFrame, frame);
            m_lastFrame = frame;
        }
    }
    RecordPlan();
    m_room->SetEvent();
    return true;
}

CD3DMediaObjTexture::AheadSlot* CD3DMediaObjTexture::SlotOf(int frame)
{
    for (AheadSlot& slot : m_slots) {
        if (slot.texture && slot.frame == frame && frame >= 0)
            return &slot;
    }
    return nullptr;
}

CD3DMediaObjTexture::AheadSlot* CD3DMediaObjTexture::NextFill(int& frame)
{
    if (m_planFrame < 0 || !m_pVideo)
        return nullptr;
    int wanted[kAheadSlots];
    int count = 0;
    for (int i = 1; i <= kAheadSlots; ++i) {
        int t = m_planFrame + i;
        if (t >= m_planCount) {
            if (!m_planLoop || m_planCount < 1)
                break;
            t %= m_planCount;
        }
        wanted[count++] = FrameFor(t);
    }
    const auto isWanted = [&](int f) { return std::find(wanted, wanted + count, f) != wanted + count; };
    for (int i = 0; i < count; ++i) {
        if (wanted[i] == m_lastFrame || wanted[i] == m_failedAhead || SlotOf(wanted[i]))
            continue;
        for (AheadSlot& slot : m_slots) {
            if (!slot.filling && !isWanted(slot.frame)) {
                slot.frame = frame = wanted[i];
                slot.filling = true;
                return &slot;
            }
        }
        return nullptr;
    }
    return nullptr;
}

bool CD3DMediaObjTexture::FillAhead()
{
    AheadSlot* slot = nullptr;
    int frame = -1;
    {
        std::lock_guard<std::mutex> decode(m_decodeLock);
        slot = NextFill(frame);
    }
    if (!slot)
        return false;
    // The slot is this thread's until it is no longer marked.
    const bool decoded = DecodeInto(slot->texture, frame);
    {
        std::lock_guard<std::mutex> decode(m_decodeLock);
        slot->filling = false;
        if (!decoded) {
            slot->frame = -1;
            m_failedAhead = frame;
        }
    }
    m_filled.notify_all();
    return true;
}

bool CD3DMediaObjTexture::DecodeInto(IDirect3DTexture8* texture, int frame)
{
    // The texture's memory was read last by the render thread on another
    // core: ordinary stores would take back every line from there first (the
    // conversion ran twice as long). A picture that fills the texture as it
    // is decodes straight into it with stores past the caches; others go
    // through the thread's own bitmap, which stays in this core's caches, and
    // are copied that way.
    const int width = m_imageSize.cx, height = m_imageSize.cy;
    if (m_mask || m_tint || width != m_texWidth || height != m_texHeight)
        return m_pVideo->DecodeFrame(frame, m_fillBitmap) == 0 &&
               FillTexture(texture, m_fillBitmap.GetBits(), m_fillBitmap.GetWidth(), m_fillBitmap.GetHeight(),
                           m_fillBitmap.GetWidth() * 4) == 0;
    D3DLOCKED_RECT locked;
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD | D3DLOCK_UNCLEARED)))
        return false;
    const bool decoded = locked.Pitch == 4 * width &&
                         m_pVideo->DecodeFrameInto(frame, static_cast<BYTE*>(locked.pBits), width, height, true) == 0;
    return SUCCEEDED(texture->UnlockRect(0)) && decoded;
}

int CD3DMediaObjTexture::StartThread()
{
    StopThread();
    if (!m_quit) {
        m_quit = std::make_unique<CEvent>(FALSE, TRUE);
        m_started = std::make_unique<CEvent>(FALSE, TRUE);
        m_ended = std::make_unique<CEvent>(FALSE, TRUE);
        m_room = std::make_unique<CEvent>(FALSE, FALSE);
    } else {
        m_quit->ResetEvent();
        m_started->ResetEvent();
        m_ended->ResetEvent();
        m_room->ResetEvent();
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
    m_room.reset();
}

void CD3DMediaObjTexture::ThreadProc()
{
    CD3DClock* clock = GetClock();
    CD3DClockClient* client = clock ? clock->AddClient() : nullptr;
    if (!client) {
        m_ended->SetEvent();
        return;
    }
    if (m_hasSlots)
        client->SetTakeFrame([this] { return TakeAhead(); });
    CSyncObject* events[] = {m_quit.get(), client->GetTickEvent(), m_room.get()};
    // The clock is read only while it waits for this thread: before the
    // started event and before each acknowledge (or on its own thread, when
    // it takes a frame). Once released its owner may go on, even destroy it.
    RecordPlan();
    m_running = 1;
    m_started->SetEvent();
    for (;;) {
        // Frames ahead are decoded one at a time, a tick or the quit event
        // looked at between them.
        DWORD woke = WaitForMultipleObjects(3, events, FALSE, 0);
        if (woke == WAIT_TIMEOUT && FillAhead())
            continue;
        if (woke == WAIT_TIMEOUT)
            woke = WaitForMultipleObjects(3, events, FALSE, INFINITE);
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
        RecordPlan();
        client->Acknowledge(0);
    }
    delete client;
    m_running = 0;
    m_ended->SetEvent();
}
