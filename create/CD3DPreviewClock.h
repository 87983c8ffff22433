#pragma once
// The preview clock of the menu canvas and the track preview: a timer clock
// that also plays, seeks and follows an audio graph, so pictures keep pace
// with the sound. While the graph plays, each step takes the frame the
// audio position lies in; past the audio's end (or without audio) it
// advances one frame per tick.

#include "create/CD3DClock.h"

class CDShowAudioGraph;

class CD3DPreviewClock : public CD3DTimerClock {
public:
    explicit CD3DPreviewClock(int loop = 0) : CD3DTimerClock(loop) {}
    ~CD3DPreviewClock() override;

    /// Moves the clock and the graph's position to frame (the graph stops at
    /// the end of a clip that does not loop).
    int Seek(int frame, int wait) override;
    /// Follows the graph's position.
    int Step() override;
    /// Also sets the frame duration to ms in 100-ns units.
    int SetInterval(int ms) override;
    /// Runs the graph (when its duration can be read), then the timer.
    int Start() override;
    /// Stops the graph, then the timer.
    int Stop() override;

    /// The graph to play and follow (not owned), or none; reads its duration.
    void SetAudio(CDShowAudioGraph* graph);
    CDShowAudioGraph* GetAudio() const { return m_pAudio; }
    LONGLONG GetFrameDuration() const { return m_frameDuration; }

private:
    LONGLONG m_frameDuration = 0;  // 100-ns units
    LONGLONG m_audioDuration = 0;  // 100-ns units
    CDShowAudioGraph* m_pAudio = nullptr;
};
