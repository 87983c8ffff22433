// Arbitrary bytes as the movie a menu image takes its picture from: the clip
// reader opens it, counts its frames and shows the first; then frames in the
// middle, past the end and before the start. Failures are messages, never
// crashes or hangs.
#include "fuzz/FuzzScratch.h"
#include "menuimage/vcl/TFilterGraph.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzzscratch::File("fuzz_movie_clip", "clip.bin", true);
    if (size > (1u << 20))
        return 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    vcl::TFilterGraph graph;
    QString error;
    if (graph.RenderFile(QString::fromStdString(path), &error) != 0) {
        if (graph.Rendered() || error.isEmpty())
            __builtin_trap();
        return 0;
    }
    if (graph.FrameInView().isNull() || graph.DurationFrames() <= 0)
        __builtin_trap();
    const std::int64_t length = graph.DurationMediaTime();
    graph.SetPositions(length / 2, length);
    graph.SetPositions(length * 2, length);
    graph.SetPositions(-1, length);
    return 0;
}
