#pragma once
// CAudioInfo: the audio information capability (id 0x800) that audio file assets and MPEG
// video assets offer. A stream number selects one audio stream; file assets hold one and
// ignore it.

#include "assets/core/CAsset.h"

#include <cstdint>
#include <vector>

/// A place in a stream's sound after its source's clock started again (two
/// recordings joined, a break in a recording): the first frame that starts
/// at or after `offset` bytes of the stream's payload, as it is taken out of
/// its file, plays `ticks` (90 kHz) after the first picture. `samples`: the
/// samples (per channel) of the frames before it, as its decoder gives them.
struct CSoundTimePoint {
    std::int64_t offset = 0;
    std::int64_t ticks = 0;
    std::int64_t samples = 0;
};

/// Where a stream's sound plays against the picture of its own file.
struct CSoundTimes {
    /// False when the stream's start could not be read (no time stamps); the
    /// sound then starts with the picture.
    bool found = true;
    /// 90 kHz ticks from the first picture to the stream's first sample.
    std::int64_t start = 0;
    /// After each break of the source's clock, in the order of the stream.
    std::vector<CSoundTimePoint> breaks;
};

class CAudioInfo : public CAssetInterface {
public:
    /// 0 when DVD-Video accepts the stream; 330, 331 (332 for MPEG layers I and III of a
    /// program stream), or the asset lock's code.
    virtual int CheckDvdAudio(int stream) = 0;
    /// 0 for MPEG layer II at 44100 Hz; 331 for layer II at another rate; 330 otherwise.
    virtual int CheckLayer2At44100(int stream) = 0;
    virtual int GetStreamCount() = 0;
    /// 0 when the asset cannot be had.
    virtual int GetChannels(int stream) = 0;
    /// Audio type code (AudioFormat); 0 when the asset cannot be had.
    virtual int GetType(int stream) = 0;
    /// Samples per channel; -1 when unknown.
    virtual std::int64_t GetSampleCount(int stream) = 0;
    /// Hz; -1 when unknown.
    virtual int GetSampleRate(int stream) = 0;
    /// kbit/s; -1.0 when unknown.
    virtual double GetBitRate(int stream) = 0;
    /// Bits of linear PCM; 0 for every other type.
    virtual int GetBitsPerSample(int stream) = 0;
    /// The stream's program-stream ids; both -1 for audio files.
    virtual void GetStreamIds(int stream, int& id, int& subId) = 0;
    /// Where the stream starts against the picture of its own file, as the
    /// file plays: 90 kHz ticks, negative when the sound starts first. An
    /// audio file has no picture and starts with whatever it is set beside: 0,
    /// as for a start that cannot be read.
    virtual std::int64_t GetStartTicks(int stream)
    {
        (void)stream;
        return 0;
    }
    /// The stream's start and where its sound plays after each break of its
    /// file's clock, read from the whole file: for a disc to keep each part
    /// of a joined recording in step. An audio file starts with the picture.
    virtual CSoundTimes GetSoundTimes(int stream)
    {
        (void)stream;
        return CSoundTimes();
    }
};
