// Times what indexing an MPEG file does (the input layer's full index, then the audio
// stream scan over the whole file) on a program stream of about 1 GB, against
// `ffprobe -count_frames` and against reading the file once (`cat` to /dev/null), in
// turns (read, ours, ffprobe) over several runs; prints min/median/max of each, of ours
// against the read and against ffprobe, with the peak resident memory of each (ours runs
// in a child process of its own). Goal: ours at most half of ffprobe's time (it indexes
// without decoding).
//
//   bench_assets_mpeg_index [size in MB, default 1024] [work folder, default /tmp/tq-bench-assets]
//                           [warm|cold, default warm] [stereo|mono, default stereo] [runs, default 3]
//
// warm: every contender starts with the file read once into the page cache; cold: with its
// pages dropped (posix_fadvise), so every contender reads from the disk.
//
// The file is made once from a ten-second DVD program stream encoded by the ffmpeg tool,
// repeated until the size is reached, and kept for later runs. Its AC-3 and MP2 tracks are
// stereo; `mono` makes the earlier stream instead, whose MP2 track is one channel at
// 384 kb/s, a rate Layer II allows only for two: the audio scan finds no valid frame header
// in it and searches its whole payload for sync words.

#include "bench/BenchSupport.h"

#include "assets/mpeg/CMpgAudioInfo.h"
#include "assets/mpeg/MpegIndexPass.h"
#include "platform/mpeg/input/MpegInput.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool MakeStream(const fs::path& folder, const fs::path& big, std::uintmax_t bytes, bool stereo)
{
    std::error_code error;
    if (fs::exists(big, error) && fs::file_size(big, error) >= bytes)
        return true;
    fs::create_directories(folder, error);
    const fs::path piece = folder / (stereo ? "piece_stereo.vob" : "piece.vob");
    const std::string command =
        std::string("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=s=720x576:r=25:d=10 "
                    "-f lavfi -i sine=r=48000:d=10 -f lavfi -i sine=r=48000:d=10 -map 0:v -map 1:a -map 2:a "
                    "-c:v mpeg2video -g 12 -bf 2 -b:v 8M -maxrate 9.8M -bufsize 1835008 -c:a:0 ac3 -c:a:1 mp2 ") +
        (stereo ? "-ac 2 " : "") + "-f dvd '" + piece.string() + "'";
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

void PrepareCache(const fs::path& file, bool warm)
{
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    if (warm) {
        std::vector<char> buf(1 << 20);
        while (read(fd, buf.data(), buf.size()) > 0) {
        }
    } else {
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    }
    close(fd);
}

// Our indexing, in a process of its own (this program run again with --ours), so its peak
// memory is its own: index and audio scan; prints five figures on stdout.
int IndexHere(const char* path)
{
    // As the asset's indexing job does it: the audio scan reads the index's bytes where
    // the index reads the file in one pass of its own; the second figure says which way
    // it went (0 one pass, -1 the audio scan read the file again after the index).
    const auto indexStart = bench::Clock::now();
    MpegStreamRecord* record = MpegInCreate(0, 0);
    record->quickOpen = 0;
    record->fileName = path;
    CMpgAudioInfoList streams;
    int scanned = 0;
    bool sideBySide = false;
    const int opened = IndexWithAudioScan(record, CString(path), &streams, nullptr, &scanned, &sideBySide);
    const double totalSeconds = bench::Seconds(indexStart);
    const int pictures = record->pictureCount;
    MpegInClose(record);
    MpegInFree(record);
    std::printf("%f %f %d %zu %d\n", totalSeconds, sideBySide ? 0.0 : -1.0, pictures, streams.size(),
                opened != 0 ? opened : scanned);
    return opened == 0 && scanned == 0 ? 0 : 1;
}

bench::Child RunOurs(const fs::path& big, const fs::path& folder, double stages[2], int figures[3])
{
    const std::string out = (folder / "ours.out").string();
    const bench::Child r = bench::RunProgram({"/proc/self/exe", "--ours", big.string()}, out);
    figures[2] = -1;
    if (std::FILE* f = std::fopen(out.c_str(), "r")) {
        if (std::fscanf(f, "%lf %lf %d %d %d", &stages[0], &stages[1], &figures[0], &figures[1], &figures[2]) != 5)
            figures[2] = -1;
        std::fclose(f);
    }
    return r;
}

std::string FirstLine(const std::string& path)
{
    std::string line;
    std::ifstream in(path);
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--ours")
        return IndexHere(argv[2]);
    const std::uintmax_t megabytes = argc > 1 ? std::max<std::uintmax_t>(1, std::strtoull(argv[1], nullptr, 10)) : 1024;
    const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::path("/tmp/tq-bench-assets");
    const bool warm = argc <= 3 || std::string(argv[3]) != "cold";
    const bool stereo = argc <= 4 || std::string(argv[4]) != "mono";
    const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 3;
    bench::RequireTools({"ffmpeg", "ffprobe", "cat"});
    const fs::path big = folder / ("stream_" + std::to_string(megabytes) + (stereo ? "mb_stereo.vob" : "mb.vob"));
    // Made in a child process, so this one stays small: a program started from it counts
    // this process's memory into its own peak until it replaces its image.
    const bench::Child maker = bench::RunInChild([&] { return MakeStream(folder, big, megabytes << 20, stereo) ? 0 : 1; });
    if (!maker.Ok())
        bench::ReferenceCannotRun("ffmpeg could not make %s", big.c_str());
    std::printf("file: %s (%ju bytes, %s audio), page cache %s before every contender, %d turns\n", big.c_str(),
                static_cast<std::uintmax_t>(fs::file_size(big)), stereo ? "stereo" : "mono", warm ? "warm" : "cold",
                runs);

    const std::string probeOut = (folder / "ffprobe.out").string();
    std::vector<double> reads, ourWalls, ourWork, probes, readPeak, ourPeak, probePeak;
    std::string onePass;
    int pictures = 0, audioStreams = 0;
    std::string frames;
    for (int run = 0; run < runs; ++run) {
        PrepareCache(big, warm);
        const bench::Child read = bench::RunProgram({"cat", big.string()});
        if (!read.Ok())
            bench::ReferenceCannotRun("%s", read.Words("cat").c_str());
        PrepareCache(big, warm);
        double stages[2] = {};
        int figures[3] = {};
        const bench::Child ours = RunOurs(big, folder, stages, figures);
        if (!ours.Ok() || figures[2] != 0)
            bench::OursFailed("%s (index status %d)", ours.Words("the indexing child").c_str(), figures[2]);
        if (figures[0] <= 0 || figures[1] < 1)
            bench::OursFailed("%d pictures and %d audio streams indexed", figures[0], figures[1]);
        PrepareCache(big, warm);
        const bench::Child probe =
            bench::RunProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                               "stream=nb_read_frames", "-of", "default=nw=1:nk=1", big.string()},
                              probeOut);
        if (!probe.Ok())
            bench::ReferenceCannotRun("%s", probe.Words("ffprobe").c_str());
        frames = FirstLine(probeOut);
        if (frames.empty() || std::atoi(frames.c_str()) <= 0)
            bench::ReferenceCannotRun("ffprobe counted no frames (it printed \"%s\")", frames.c_str());
        reads.push_back(read.wall);
        ourWalls.push_back(ours.wall);
        ourWork.push_back(stages[0]);
        probes.push_back(probe.wall);
        readPeak.push_back(read.peakKb / 1024.0);
        ourPeak.push_back(ours.peakKb / 1024.0);
        probePeak.push_back(probe.peakKb / 1024.0);
        onePass = stages[1] == 0.0 ? "one pass" : "two passes";
        pictures = figures[0];
        audioStreams = figures[1];
    }
    std::printf("ours: %d pictures, %d audio streams, %s; ffprobe -count_frames: %s frames\n", pictures, audioStreams,
                onePass.c_str(), frames.c_str());
    bench::PrintSpread("read (cat) (s)", reads, "s");
    // The process figure includes starting a program linked to the whole asset layer; the
    // work itself is the index and audio scan inside it.
    bench::PrintSpread("ours, whole process (s)", ourWalls, "s");
    bench::PrintSpread("ours, index and audio scan (s)", ourWork, "s");
    bench::PrintSpread("ffprobe (s)", probes, "s");
    bench::PrintSpread("ours / read", bench::Ratios(ourWalls, reads), "", 2);
    bench::PrintSpread("ours / ffprobe", bench::Ratios(ourWalls, probes), "", 2);
    bench::PrintSpread("peak, read (MB)", readPeak, "MB", 1);
    bench::PrintSpread("peak, ours (MB)", ourPeak, "MB", 1);
    bench::PrintSpread("peak, ffprobe (MB)", probePeak, "MB", 1);
    bench::Goals goals;
    goals.AtMost("ours / ffprobe, median", bench::Median(bench::Ratios(ourWalls, probes)), 0.5);
    return goals.End();
}
