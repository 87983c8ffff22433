/*
 * Generates input files for the multiplexer and runs it over them. The audio writers take a path
 * and a length in seconds and report success as a bool; two of them encode the same PCM from Tone,
 * while the AC-3 one has ffmpeg make its own sine. MuxDirect then takes paths of finished files,
 * so the media must be written before it is called. Its outcome comes back by value in a
 * DirectRun, which stays readable after the multiplexer is freed.
 */
#pragma once
// Media for the multiplexer tests: our own MPEG-2 video and MPEG audio, AC-3
// from the ffmpeg tool, a 16-bit WAVE file written here, and subtitle streams
// from our subpicture writer; and a run of the multiplexer through its own
// interface.

#include "platform/mpeg/mux/MpegMux.h"
#include "varnel/BufferedFileSink.h"
#include "varnel/CD3DFrameSource.h"
#include "varnel/CMuxSession.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelMpeg.h"
#include "varnel/VarnelSubpicture.h"

#include "tests/varnel/VarnelTestUtil.h"

#include <cmath>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace muxmedia {

// A moving test picture.
class MovingSource : public CD3DFrameSource {
public:
    explicit MovingSource(int frames) : m_frames(frames) {}
    int GetFrameCount() override { return m_frames; }
    // Each call counts m_read up before drawing, so the first picture is drawn with 1 and the
    // pattern differs from call to call. Once m_frames pictures are out, the buffer is left
    // untouched.
    int ReadFrame(std::uint8_t* buffer, int width, int height, int stride, int, int) override
    {
        if (m_read >= m_frames)
            return VARNEL_END_OF_STREAM;
        ++m_read;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = buffer + static_cast<std::ptrdiff_t>(y) * stride + 4 * x;
                p[0] = static_cast<std::uint8_t>(x + 3 * m_read);
                p[1] = static_cast<std::uint8_t>(y + m_read);
                // Squares of 48 pixels that slide left by 4 pixels a picture: at x = 0, y = 0 the
                // value is 40 up to m_read = 11 (44 / 48 = 0) and turns to 200 at 12 (48 / 48 =
                // 1).
                p[2] = static_cast<std::uint8_t>(((x + m_read * 4) / 48 + y / 48) % 2 ? 200 : 40);
                p[3] = 255;
            }
        return 0;
    }
    // Accepts any position but leaves m_read alone, so reading simply carries on.
    int Seek(int) override { return 0; }

private:
    int m_frames;
    int m_read = 0;
};

// Interleaved signed 16-bit samples at 48 kHz, low byte first. Channel 0 carries 330 Hz and
// channel 1 carries 440 Hz, so swapped channels can be told apart. Half a second of stereo is
// 24000 frames, or 96000 bytes.
inline std::vector<std::uint8_t> Tone(int channels, double seconds)
{
    const int frames = static_cast<int>(48000 * seconds);
    std::vector<std::uint8_t> pcm;
    pcm.reserve(static_cast<std::size_t>(frames * channels * 2));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const auto v = static_cast<std::int16_t>(6000 * std::sin(i * 2 * M_PI * (330 + 110 * c) / 48000));
            pcm.push_back(static_cast<std::uint8_t>(v & 0xFF));
            pcm.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        }
    return pcm;
}

inline bool WriteWave(const std::string& path, double seconds)
{
    const auto pcm = Tone(2, seconds);
    std::ofstream out(path, std::ios::binary);
    // Shifts the bytes out lowest first, so the header is little-endian whatever the host's byte
    // order.
    const auto le = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.put(static_cast<char>(v >> (8 * i)));
    };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte chunk header: 4 for "WAVE", 24 for the fmt chunk and
    // 8 for the data header make 36.
    le(static_cast<std::uint32_t>(36 + pcm.size()), 4);
    out.write("WAVEfmt ", 8);
    // PCM, 2 channels, 48000 Hz; 192000 bytes a second is 48000 * 4, with 4 bytes per stereo frame
    // of 16-bit samples. These must agree with what Tone produces.
    le(16, 4), le(1, 2), le(2, 2), le(48000, 4), le(192000, 4), le(4, 2), le(16, 2);
    out.write("data", 4);
    le(static_cast<std::uint32_t>(pcm.size()), 4);
    out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size()));
    return static_cast<bool>(out);
}

inline bool WriteMpegAudio(const std::string& path, double seconds)
{
    CMuxSession session;
    if (session.OpenAudioEncoder(path.c_str(), true) != VARNEL_OK)
        return false;
    const auto pcm = Tone(2, seconds);
    const bool ok = session.EncodeAudio(pcm.data(), static_cast<int>(pcm.size())) == VARNEL_OK;
    // The close call stands first in the condition so that it runs even when encoding failed.
    return session.CloseAudioEncoder() == VARNEL_OK && ok;
}

inline bool WriteAc3(const std::string& path, double seconds, int kbits = 192)
{
    int status = 0;
    RunTool("ffmpeg -v error -y -f lavfi -i sine=frequency=500:sample_rate=48000:duration=" + std::to_string(seconds) +
                " -ac 2 -c:a ac3 -b:a " + std::to_string(kbits) + "k -f ac3 " + path,
            &status);
    return status == 0;
}

/// One subtitle: a box of `width` x `height` at (x, y) shown from `start` for `duration`.
struct Subtitle {
    double start;
    double duration;
    int x, y, width, height;
};

inline bool WriteSubtitles(const std::string& path, const std::vector<Subtitle>& subtitles, bool pal = true)
{
    VarnelSupWriter writer;
    if (writer.Open(path.c_str()) != VARNEL_OK)
        return false;
    for (const Subtitle& s : subtitles) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(s.width * s.height * 4), 0);
        // Draws 8-pixel checks inside a blank 3-pixel margin; with a width of 16, only x from 3 to
        // 12 can be lit. Lit pixels get 255 in their first three bytes and the fourth stays 0.
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if ((x / 8 + y / 8) % 2 == 0 && x > 2 && y > 2 && x < s.width - 3 && y < s.height - 3)
                    std::memset(&pixels[static_cast<std::size_t>((y * s.width + x) * 4)], 255, 3);
        std::unique_ptr<VarnelSubpicture> sub(VarnelSubpicture::Create(pixels.data(), pal, s.width, s.height, 0,
                                                                       0xFFFFFF, 0x0000FF, 0xFF0000, s.x, s.y,
                                                                       s.start));
        if (!sub)
            return false;
        // A subtitle with a negative start gets no end time.
        if (s.start >= 0)
            sub->SetEndTime(s.duration);
        if (writer.WriteSubpicture(sub.get()) != VARNEL_OK)
            return false;
    }
    return writer.Close() == VARNEL_OK;
}

// One run of the multiplexer through its own interface: the video, one audio
// stream (AC-3, LPCM or MPEG audio, its coding found from the file) and timed
// subtitle streams (sub-streams 0x20 on), which wait for their VOBUs when
// `hold` is set.
struct DirectRun {
    // Starts as an error, so a run that stops before MpegMuxRun still reads as failed.
    int result = MPEGMUX_ERROR;
    std::string message;
    MpegMuxRunFacts facts;
    MpegMuxLateUnit late;
};

inline DirectRun MuxDirect(const std::string& video, const std::string& audio,
                           const std::vector<std::string>& subtitles, const std::string& vob, bool hold = true)
{
    DirectRun run;
    MpegSetOutputStreamFactory(BufferedFileSink::Create);
    MuxSettings settings;
    MpegMuxDefaultSettings(&settings, kMuxProfileDvd);
    settings.holdSubtitles = hold ? 1 : 0;
    MpegMux* mux = MpegMuxCreate(VarnelGetCallback, &settings);
    if (mux == nullptr)
        return run;
    // Builds a zeroed stream record with the two ids in front and the kind stored low byte first
    // at kMuxRecordKind.
    const auto add = [&](std::uint8_t id, std::uint8_t subId, std::uint32_t kind, const std::string& path) {
        std::uint8_t record[kMuxStreamRecordSize] = {id, subId};
        for (int i = 0; i < 4; ++i)
            record[kMuxRecordKind + i] = static_cast<std::uint8_t>(kind >> (8 * i));
        return MpegMuxAddStream(mux, record, path.c_str(), 0) == MPEGMUX_OK;
    };
    // The && chain fixes the order of output, video, audio, and skips the remaining calls after
    // the first failure.
    bool added = MpegMuxSetOutput(mux, 0, vob.c_str()) == MPEGMUX_OK && add(0, 0, MPEGMUX_KIND_VIDEO, video) &&
                 add(0, 0, MPEGMUX_KIND_AUDIO, audio);
    // Subtitle streams share id 0xBD and are told apart by sub-stream: the first is 0x20, the
    // second 0x21.
    for (std::size_t n = 0; n < subtitles.size() && added; ++n)
        added = add(0xBD, static_cast<std::uint8_t>(0x20 + n), MPEGMUX_KIND_TIMED_SUBPICTURE, subtitles[n]);
    if (added) {
        run.result = MpegMuxRun(mux);
        if (run.result != MPEGMUX_OK)
            run.message = VarnelGetLastMessage();
        // Fetched after failed runs too, and before MpegMuxFree, since both calls need the live
        // multiplexer.
        MpegMuxGetRunFacts(mux, &run.facts);
        MpegMuxGetLateUnit(mux, &run.late);
    }
    // Reached also when adding a stream failed, so every multiplexer created here is ended and
    // freed.
    MpegMuxEnd(mux, 0);
    MpegMuxFree(mux);
    return run;
}

} // namespace muxmedia
