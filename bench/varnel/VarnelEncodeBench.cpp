// Motion-menu encoding speed: 1500 frames of 720x576 from memory through
// VarnelEncodeFrames, beside the ffmpeg tool encoding the same frames from a
// raw pipe with the same settings and its default (automatic) thread count, as
// ours. Prints both times and ours / ffmpeg's in frames per second (the goal is
// 0.9 or more).
//
//   bench_varnel_encode [frames]

#include "bench/varnel/VarnelBenchUtil.h"

#include "varnel/CD3DFrameSource.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelMpeg.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace varnelbench;

namespace {

constexpr int WIDTH = 720, HEIGHT = 576, STRIDE = WIDTH * 4;
constexpr int DISTINCT = 50; // frames in memory, served in turn

std::vector<std::vector<std::uint8_t>> MakeFrames()
{
    std::vector<std::vector<std::uint8_t>> frames(DISTINCT, std::vector<std::uint8_t>(STRIDE * HEIGHT));
    for (int f = 0; f < DISTINCT; ++f)
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) {
                std::uint8_t* p = &frames[static_cast<std::size_t>(f)][static_cast<std::size_t>(y * STRIDE + 4 * x)];
                p[0] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + 4 * f) / 37.0));
                p[1] = static_cast<std::uint8_t>(128 + 100 * std::cos((y - 3 * f) / 29.0));
                p[2] = static_cast<std::uint8_t>((x / 60 + y / 60 + f / 10) % 2 ? 210 : 50);
                p[3] = 255;
            }
    return frames;
}

class MemorySource : public CD3DFrameSource {
public:
    MemorySource(const std::vector<std::vector<std::uint8_t>>& frames, int count) : m_frames(frames), m_count(count) {}
    int GetFrameCount() override { return m_count; }
    int ReadFrame(std::uint8_t* buffer, int, int height, int stride, int, int) override
    {
        if (m_next >= m_count)
            return VARNEL_END_OF_STREAM;
        const auto& frame = m_frames[static_cast<std::size_t>(m_next++ % DISTINCT)];
        for (int y = 0; y < height; ++y)
            std::memcpy(buffer + static_cast<std::ptrdiff_t>(y) * stride, &frame[static_cast<std::size_t>(y * STRIDE)], STRIDE);
        return 0;
    }
    int Seek(int) override { return 0; }

private:
    const std::vector<std::vector<std::uint8_t>>& m_frames;
    int m_count;
    int m_next = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1500;
    const TempFolder folder("varnel-encode-bench");
    if (folder.Path().empty()) {
        std::fprintf(stderr, "no temporary folder could be made\n");
        return 1;
    }
    const std::string& dir = folder.Path();
    const auto frames = MakeFrames();

    auto start = Clock::now();
    MemorySource source(frames, count);
    const int rc = VarnelEncodeFrames(&source, true, false, (dir + "/ours.m2v").c_str(), nullptr);
    const double ours = Seconds(start);
    if (rc != 0) {
        std::fprintf(stderr, "our encoding failed: %d %s\n", rc, VarnelGetLastMessage());
        return 1;
    }

    // The same frames, the same settings: 8 Mbit/s, peaks of 9.8, closed GOPs of 15
    // with two B-pictures, the display extension, BT.601.
    start = Clock::now();
    std::FILE* pipe = popen(("ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s 720x576 -r 25 -i - -c:v mpeg2video "
                             "-b:v 8M -maxrate 9800k -bufsize 1835008 -g 15 -bf 2 -flags +cgop -sc_threshold 1000000000 "
                             "-mpv_flags +strict_gop -seq_disp_ext always -video_format pal -aspect 4:3 "
                             "-pix_fmt yuv420p -f mpeg2video " + ShellWord(dir + "/ffmpeg.m2v"))
                                .c_str(),
                            "w");
    bool ok = pipe != nullptr;
    for (int i = 0; ok && i < count; ++i)
        ok = std::fwrite(frames[static_cast<std::size_t>(i % DISTINCT)].data(), 1, STRIDE * HEIGHT, pipe) ==
             static_cast<std::size_t>(STRIDE * HEIGHT);
    ok = pipe != nullptr && pclose(pipe) == 0 && ok;
    const double theirs = Seconds(start);
    if (!ok) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    std::printf("%d frames: ours %.2f s (%.0f frames/s, %.1f MB), ffmpeg %.2f s (%.0f frames/s, %.1f MB), "
                "ours / ffmpeg = %.2f\n",
                count, ours, count / ours, std::filesystem::file_size(dir + "/ours.m2v") / 1e6, theirs, count / theirs,
                std::filesystem::file_size(dir + "/ffmpeg.m2v") / 1e6, theirs / ours);
    return 0;
}
