#pragma once
// A texture source whose pixels are one frame of an MPEG video, chosen from
// the clock's current frame.
//
// With a clock, Load starts a decoder thread of the texture's own: it parks
// on the clock client's tick and the quit event, and on every tick decodes
// the frame the clock's new frame maps to, uploads it and acknowledges, so a
// clock that waits for its clients returns only once the texture shows the
// new frame. Under such a clock (the off-screen renderer's) the thread then
// decodes the following frame ahead, while the owner draws: it is the next
// one the clock will ask for. It uploads that frame into a second texture as
// well, and the tick that asks for it only exchanges the two. Without a clock
// the texture shows one frame and has no thread.
//
// Frame of clock frame t: ((t x rate + 0.5, truncated) + loop offset) modulo
// length + start, with rate video frames per clock frame. A clock without a
// positive frame rate freezes the first frame (rate 0); a range shorter than
// one frame shows its start frame.
//
// Every thread started is joined, by StopThread or the destructor.

#include "create/CD3DTextureSource.h"
#include "platform/imaging/PLDIBSection.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class CD3DClock;
class CEvent;
class CMpegVideo;

class CD3DMediaObjTexture : public CD3DTextureSource {
public:
    CD3DMediaObjTexture(IDirect3DDevice8* device, CD3DClock* clock);
    /// Stops the thread, then the texture-source part goes.
    ~CD3DMediaObjTexture() override;

    /// Texture of the frame size, range, first frame, coordinates for dest;
    /// with a clock the result of StartThread.
    int Load(CMpegVideo* video, int start, int end, int loopOffset, double duration_s, SIZE dest, int fitMode,
             int mask, float zoom, POINT offset);
    void SetRange(int start, int end, int loopOffset, double duration_s);
    /// Uploads the frame for the clock's current frame when it changed; the
    /// decode or fill result, 0 when nothing changed.
    int Update();
    /// 0 once the thread runs with a clock client; 107 when it cannot start
    /// or ended without one (it is joined then).
    int StartThread();
    /// Asks the thread to leave and joins it; nothing without a thread.
    void StopThread();

    /// The video frame clock frame t maps to (for tests and the thread).
    int FrameFor(int t);
    double GetRate();
    CD3DClock* GetClock();
    /// True while a decoder thread runs with a clock client.
    bool IsRunning() const { return m_running.load() != 0; }

private:
    void ThreadProc();
    /// The video frame the clock's next frame maps to under a clock that
    /// waits for its clients; -1 otherwise.
    int NextFrame();
    /// Decodes frame ahead into the spare bitmap and uploads it into the
    /// ahead texture, unless it is shown or there.
    void DecodeAhead(int frame);
    void ReleaseAheadTexture();
    /// Decodes frame straight into the ahead texture when its layout is the
    /// bitmap's; false when it is not (nothing done then).
    bool DecodeIntoAheadTexture(int frame);

    CD3DClock* m_pClock;
    CMpegVideo* m_pVideo = nullptr;
    CCriticalSection m_rangeLock;  // guards clock, range and rate
    int m_start = 0;
    int m_length = 1;
    int m_loopOffset = 0;
    double m_rate = 0.0;  // video frames per clock frame
    int m_lastFrame = -1;

    std::mutex m_decodeLock;  // orders Update and the decode ahead
    PLDIBSection m_ahead;     // the frame decoded ahead
    int m_aheadFrame = -1;    // its number; -1 for none
    // Under a waiting clock: the texture the frame ahead is uploaded into
    // while the other is drawn, and the frame it holds (-1 for none).
    IDirect3DTexture8* m_pAheadTexture = nullptr;
    int m_aheadTextureFrame = -1;

    std::thread m_thread;
    std::unique_ptr<CEvent> m_quit;     // manual reset
    std::unique_ptr<CEvent> m_started;  // manual reset
    std::unique_ptr<CEvent> m_ended;    // manual reset: the thread left
    std::atomic<int> m_running{0};
};
