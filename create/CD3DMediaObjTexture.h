#pragma once
// A texture source whose pixels are one frame of an MPEG video, chosen from
// the clock's current frame.
//
// With a clock, Load starts a decoder thread of the texture's own: it parks
// on the clock client's tick and the quit event, and on every tick decodes
// the frame the clock's new frame maps to, uploads it and acknowledges, so a
// clock that waits for its clients returns only once the texture shows the
// new frame. Under such a clock (the off-screen renderer's) the thread also
// decodes ahead, while the owner draws, the frames of the next clock frames
// into textures of their own (as many as kAheadSlots): the clock's thread
// then takes a frame decoded ahead itself, exchanging it with the shown
// texture (waiting if it is being decoded), without a tick or a wait for the
// thread, which goes on with the frames after it. Without a clock the
// texture shows one frame and has no thread.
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
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class CD3DClock;
class CEvent;
class CMpegVideo;

class CD3DMediaObjTexture : public CD3DTextureSource {
public:
    /// Frames decoded ahead under a clock that waits for its clients.
    static constexpr int kAheadSlots = 2;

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
    /// Shows video frame `frame` until the clock's frame maps to another one:
    /// a still at a frame the clock's own steps pass over. The decode or
    /// fill result (a frame that does not decode leaves the picture).
    int ShowFrame(int frame);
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
    /// A texture for a frame decoded ahead: the frame it holds (-1 for
    /// none), and whether the thread is decoding into it now.
    struct AheadSlot {
        IDirect3DTexture8* texture = nullptr;
        int frame = -1;
        bool filling = false;
    };

    void ThreadProc();
    /// On the clock's thread while the clock waits: shows the frame of the
    /// clock's frame from a slot (waiting while it is being decoded) and
    /// lets the thread decode the frames after it; false when no slot holds
    /// it (the tick then has the thread decode it).
    bool TakeAhead();
    /// While the clock waits: its frame, count and loop, from which the
    /// thread decodes ahead.
    void RecordPlan();
    /// With the decode lock held: the slot holding or receiving frame, or null.
    AheadSlot* SlotOf(int frame);
    /// With the decode lock held: marks a slot no frame of the plan needs as
    /// being filled with the first frame of the plan not decoded yet; null
    /// when every frame of the plan is there or no slot is free.
    AheadSlot* NextFill(int& frame);
    /// On the thread: decodes the next frame of the plan into its slot;
    /// false when there was nothing to decode.
    bool FillAhead();
    /// Decodes frame into texture (straight, or through a bitmap of the
    /// thread's own); true when it holds the frame.
    bool DecodeInto(IDirect3DTexture8* texture, int frame);
    void ReleaseAheadTextures();
    /// With the decode lock held: shows frame from a slot that holds it, or
    /// decodes and uploads it; the decode or fill result.
    int ShowLocked(int frame);

    CD3DClock* m_pClock;
    CMpegVideo* m_pVideo = nullptr;
    CCriticalSection m_rangeLock;  // guards clock, range and rate
    int m_start = 0;
    int m_length = 1;
    int m_loopOffset = 0;
    double m_rate = 0.0;  // video frames per clock frame
    int m_lastFrame = -1;   // the frame last asked for (guarded by the decode lock)
    int m_shownFrame = -1;  // the frame the shown texture holds; -1 when its decode failed

    // Guards the shown frame, the slots and the plan. Frames decode into a
    // slot marked as being filled outside it.
    std::mutex m_decodeLock;
    std::condition_variable m_filled;  // a slot's decode ended
    PLDIBSection m_ahead;     // the last frame Update decoded
    int m_aheadFrame = -1;    // its number; -1 for none
    PLDIBSection m_fillBitmap;  // the thread's: frames decoded ahead that do not fill their texture go through it
    // Under a waiting clock: textures of frames decoded ahead.
    AheadSlot m_slots[kAheadSlots];
    bool m_hasSlots = false;
    // The clock frame last shown, the clock's count and loop: the thread
    // decodes the frames of the next kAheadSlots clock frames. -1: no plan.
    int m_planFrame = -1;
    int m_planCount = 0;
    bool m_planLoop = false;
    int m_failedAhead = -1;  // a frame ahead that did not decode: not tried again for this plan

    std::thread m_thread;
    std::unique_ptr<CEvent> m_quit;     // manual reset
    std::unique_ptr<CEvent> m_started;  // manual reset
    std::unique_ptr<CEvent> m_ended;    // manual reset: the thread left
    std::unique_ptr<CEvent> m_room;     // auto reset: a frame was taken, a slot may be free
    std::atomic<int> m_running{0};
};
