/*
 * Advances preview frames on a timer and keeps an optional audio graph in step with them. Start
 * and Stop act on the graph before the timer, Seek moves both, and Step turns the graph's position
 * back into a frame number. Both directions convert through m_frameDuration, so the picture
 * follows the sound only after SetInterval has succeeded.
 */
#include "create/CD3DPreviewClock.h"

#include "assets/audio/CDShowAudioGraph.h"
#include "core/text/DvdErr.h"

CD3DPreviewClock::~CD3DPreviewClock()
{
    // No tick may reach this part once it is going.
    KillTimer();
}

void CD3DPreviewClock::SetAudio(CDShowAudioGraph* graph)
{
    m_pAudio = graph;
    // Stays 0 when the duration can't be read, which makes Step count ticks instead of following
    // the graph.
    m_audioDuration = 0;
    if (graph) {
        LONGLONG duration = 0;
        if (graph->GetDuration(duration) == 0)
            m_audioDuration = duration;
    }
}

int CD3DPreviewClock::SetInterval(int ms)
{
    m_frameDuration = 0;
    const int result = CD3DTimerClock::SetInterval(ms);
    if (result == 0)
        m_frameDuration = static_cast<LONGLONG>(ms) * 10000;
    return result;
}

int CD3DPreviewClock::Start()
{
    if (m_pAudio) {
        LONGLONG duration = 0;
        if (m_pAudio->GetDuration(duration) == 0)
            m_pAudio->Run();
    }
    return CD3DTimerClock::Start();
}

int CD3DPreviewClock::Stop()
{
    if (m_pAudio)
        m_pAudio->Stop();
    return CD3DTimerClock::Stop();
}

int CD3DPreviewClock::Seek(int frame, int wait)
{
    if (GetFrameCount() < 1)
        return 0;
    const int result = ClampFrame(frame);
    PostEnd(result);
    if (m_pAudio) {
        if (result == END_OF_STREAM)
            m_pAudio->Stop();
        m_pAudio->Seek(frame * m_frameDuration);
    }
    if (!StoreFrame(frame))
        return result;
    const int notified = NotifyClients(wait);
    return result == END_OF_STREAM ? result : notified;
}

int CD3DPreviewClock::Step()
{
    int result = 0;
    {
        CSingleLock lock(&m_frameLock, TRUE);
        if (m_count < 1)
            return 0;
        int next = m_frame + 1;
        LONGLONG position = 0;
        // At 40 ms a frame lasts 400000 units, so position 1000000 gives frame 2; ticks may thus
        // repeat or skip frames.
        if (m_pAudio && m_frameDuration > 0 && m_pAudio->GetPosition(position) == 0 && position >= 0 &&
            position < m_audioDuration)
            next = static_cast<int>(position / m_frameDuration);
        bool moved = false;  // wrapped or stopped at the end
        if (next >= m_count) {
            moved = true;
            if (m_loop) {
                next = 0;
            } else {
                next = m_count - 1;
                result = END_OF_STREAM;
            }
        }
        m_frame = next;
        if (moved && m_pAudio) {
            if (result == END_OF_STREAM)
                m_pAudio->Stop();
            // Moves the sound along with the picture. A graph still running beyond the last frame
            // would otherwise yield the same too large frame on the next tick.
            m_pAudio->Seek(next * m_frameDuration);
        }
    }
    if (result == END_OF_STREAM) {
        PostEnd(result);
        return result;
    }
    return NotifyClients(m_wait);
}
