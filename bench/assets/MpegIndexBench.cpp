// Times what indexing an MPEG file does (the input layer's full index, then the audio
// stream scan over the whole file) on a program stream of about 1 GB, and prints the ratio
// to `ffprobe -count_frames` on the same file.
//
//   bench_assets_mpeg_index [size in MB, default 1024] [work folder, default /tmp/tq-bench-assets]
//
// The file is made once from a ten-second DVD program stream encoded by the ffmpeg tool,
// repeated until the size is reached, and kept for later runs.

#include "assets/mpeg/CMpgAudioInfo.h"
#include "platform/mpeg/input/MpegInput.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool MakeStream(const fs::path& folder, const fs::path& big, std::uintmax_t bytes)
{
    std::error_code error;
    if (fs::exists(big, error) && fs::file_size(big, error) >= bytes)
        return true;
    fs::create_directories(folder, error);
    const fs::path piece = folder / "piece.vob";
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=s=720x576:r=25:d=10 "
        "-f lavfi -i sine=r=48000:d=10 -f lavfi -i sine=r=48000:d=10 -map 0:v -map 1:a -map 2:a "
        "-c:v mpeg2video -g 12 -bf 2 -b:v 8M -maxrate 9.8M -bufsize 1835008 -c:a:0 ac3 -c:a:1 mp2 "
        "-f dvd '" + piece.string() + "'";
    if (std::system(command.c_str()) != 0)
        return false;
    std::ifstream in(piece, std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.empty())
        return false;
    std::ofstream out(big, std::ios::binary | std::ios::trunc);
    for (std::uintmax_t written = 0; written < bytes; written += data.size())
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    const std::uintmax_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::path("/tmp/tq-bench-assets");
    const fs::path big = folder / ("stream_" + std::to_string(megabytes) + "mb.vob");
    if (!MakeStream(folder, big, megabytes << 20)) {
        std::fprintf(stderr, "could not make %s\n", big.c_str());
        return 1;
    }
    std::printf("file: %s (%ju bytes)\n", big.c_str(), static_cast<std::uintmax_t>(fs::file_size(big)));

    const auto start = std::chrono::steady_clock::now();
    MpegStreamRecord* record = MpegInCreate(0, 0);
    record->quickOpen = 0;
    record->fileName = big.string();
    const int opened = MpegInOpen(record, record->fileName.c_str());
    const double indexSeconds = Seconds(start);
    const int pictures = record->pictureCount;
    MpegInClose(record);
    MpegInFree(record);
    const auto audioStart = std::chrono::steady_clock::now();
    CMpgAudioInfoList streams;
    const int scanned = ScanAudioStreams(CString(big.c_str()), 0, streams, nullptr);
    const double audioSeconds = Seconds(audioStart);
    const double ours = indexSeconds + audioSeconds;
    std::printf("index: %d, %d pictures, %.2f s; audio scan: %d, %zu streams, %.2f s\n", opened, pictures,
                indexSeconds, scanned, streams.size(), audioSeconds);

    const auto probeStart = std::chrono::steady_clock::now();
    const std::string probe = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                              "stream=nb_read_frames -of default=nw=1:nk=1 '" + big.string() + "'";
    std::FILE* pipe = popen(probe.c_str(), "r");
    char line[64] = {};
    if (pipe != nullptr) {
        if (std::fgets(line, sizeof line, pipe) == nullptr)
            line[0] = '\0';
        pclose(pipe);
    }
    for (char* c = line; *c != '\0'; ++c) {
        if (*c == '\n')
            *c = '\0';
    }
    const double probeSeconds = Seconds(probeStart);
    std::printf("ffprobe -count_frames: %s frames, %.2f s\n", line[0] ? line : "?", probeSeconds);
    std::printf("ratio (indexing / ffprobe): %.2f\n", probeSeconds > 0 ? ours / probeSeconds : 0.0);
    return opened == 0 && scanned == 0 ? 0 : 1;
}
