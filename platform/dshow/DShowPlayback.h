#pragma once
// The playing side of a graph: one streaming thread that decodes the first
// audio stream of a file (libavformat, libavcodec), converts it with
// libswresample to 16-bit samples in mono or stereo (more channels are mixed
// down) and hands them to an output: an audio device through Qt Multimedia
// when one opens, else a null output that consumes them at the real rate.
//
// Position = seek target + samples the output consumed since Run / rate; Stop
// holds the position; Seek restarts decoding at the target, sample for
// sample; at the end of the stream the position rests at the duration.
//
// Thread-safe: the preview clock calls from the interface thread and its
// timer thread. m_lock guards every field below it; the streaming thread
// takes it only briefly, never while it waits for the output.

#include "platform/dshow/DShowClock.h"
#include "platform/mfc/WinTypes.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tq::dshow {

class AudioOutput;

class AudioPlayback {
public:
    /// `duration` in 100-ns units (0 when unknown); `rate` and `channels` of the
    /// first audio stream as the probe found them.
    AudioPlayback(std::string path, LONGLONG duration, int rate, int channels);
    ~AudioPlayback();
    AudioPlayback(const AudioPlayback&) = delete;
    AudioPlayback& operator=(const AudioPlayback&) = delete;

    void Run();
    void Stop();
    void Seek(LONGLONG position);
    LONGLONG GetPosition();
    bool IsRunning();

private:
    void StartLocked(std::unique_lock<std::mutex>& lock);
    void StopLocked(std::unique_lock<std::mutex>& lock);
    LONGLONG PositionLocked(std::unique_lock<std::mutex>& lock);
    void Stream(unsigned generation, LONGLONG target);
    // Called by the streaming thread: frames handed to the output, end of data.
    void Produced(unsigned generation, LONGLONG frames);
    void Finished(unsigned generation);

    const std::string m_path;
    const LONGLONG m_duration;
    const int m_rate;
    const int m_channels;

    std::mutex m_lock;
    std::condition_variable m_changed;      // produced frames, end of stream, stop
    bool m_running = false;
    LONGLONG m_target = 0;                   // position at Run or Seek
    unsigned m_generation = 0;               // which streaming thread is current
    LONGLONG m_produced = 0;                 // frames the output was given since the target
    bool m_finished = false;                 // the streaming thread reached the end
    int m_outputRate = 0;
    std::shared_ptr<AudioOutput> m_output;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

} // namespace tq::dshow
