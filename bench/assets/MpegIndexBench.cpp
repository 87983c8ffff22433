// Times what indexing an MPEG file does (the input layer's full index, then the audio
// stream scan over the whole file) on a program stream of about 1 GB, against
// `ffprobe -count_frames` and against reading the file once (`cat` to /dev/null), and
// prints each as a ratio to the read, with the peak resident memory of each (ours runs in
// a child process of its own).
//
//   bench_assets_mpeg_index [size in MB, default 1024] [work folder, default /tmp/tq-bench-assets]
//                           [warm|cold, default warm] [stereo|mono, default stereo]
//
// warm: every contender starts with the file read once into the page cache; cold: with its
// pages dropped (posix_fadvise), so every contender reads from the disk.
//
// The file is made once from a ten-second DVD program stream encoded by the ffmpeg tool,
// repeated until the size is reached, and kept for later runs. Its AC-3 and MP2 tracks are
// stereo; `mono` makes the earlier stream instead, whose MP2 track is one channel at
// 384 kb/s, a rate Layer II allows only for two: the audio scan finds no valid frame header
// in it and searches its whole payload for sync words.

#include "assets/mpeg/CMpgAudioInfo.h"
#include "assets/mpeg/MpegIndexPass.h"
#include "platform/mpeg/input/MpegInput.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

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

struct Result {
    double seconds = 0;
    long peakKb = 0;
    int status = -1;
};

// Runs a program with arguments as they are (no shell), its output to `out`.
Result Spawn(std::vector<std::string> args, const char* out)
{
    Result r;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // fork and exec rather than posix_spawn: a child that shares this process's memory
    // until its exec would count this process's peak as its own.
    const int outFd = open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (outFd < 0)
        return r;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, 1);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(outFd);
    if (pid < 0)
        return r;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return r;
    r.seconds = Seconds(start);
    r.peakKb = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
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
    const auto indexStart = std::chrono::steady_clock::now();
    MpegStreamRecord* record = MpegInCreate(0, 0);
    record->quickOpen = 0;
    record->fileName = path;
    CMpgAudioInfoList streams;
    int scanned = 0;
    bool sideBySide = false;
    const int opened = IndexWithAudioScan(record, CString(path), &streams, nullptr, &scanned, &sideBySide);
    const double totalSeconds = Seconds(indexStart);
    const int pictures = record->pictureCount;
    MpegInClose(record);
    MpegInFree(record);
    std::printf("%f %f %d %zu %d\n", totalSeconds, sideBySide ? 0.0 : -1.0, pictures, streams.size(),
                opened != 0 ? opened : scanned);
    return opened == 0 && scanned == 0 ? 0 : 1;
}

Result RunOurs(const fs::path& big, const fs::path& folder, double stages[2], int figures[3])
{
    const std::string out = (folder / "ours.out").string();
    Result r = Spawn({"/proc/self/exe", "--ours", big.string()}, out.c_str());
    if (std::FILE* f = std::fopen(out.c_str(), "r")) {
        if (std::fscanf(f, "%lf %lf %d %d %d", &stages[0], &stages[1], &figures[0], &figures[1], &figures[2]) != 5)
            figures[2] = -1;
        std::fclose(f);
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--ours")
        return IndexHere(argv[2]);
    const std::uintmax_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::path("/tmp/tq-bench-assets");
    const bool warm = argc <= 3 || std::string(argv[3]) != "cold";
    const bool stereo = argc <= 4 || std::string(argv[4]) != "mono";
    const fs::path big = folder / ("stream_" + std::to_string(megabytes) + (stereo ? "mb_stereo.vob" : "mb.vob"));
    // Made in a child process, so this one stays small: a program started from it counts
    // this process's memory into its own peak until it replaces its image.
    const pid_t maker = fork();
    if (maker == 0)
        _exit(MakeStream(folder, big, megabytes << 20, stereo) ? 0 : 1);
    int made = -1;
    if (maker < 0 || waitpid(maker, &made, 0) != maker || !WIFEXITED(made) || WEXITSTATUS(made) != 0) {
        std::fprintf(stderr, "could not make %s\n", big.c_str());
        return 1;
    }
    std::printf("file: %s (%ju bytes, %s audio), page cache %s before every contender\n", big.c_str(),
                static_cast<std::uintmax_t>(fs::file_size(big)), stereo ? "stereo" : "mono", warm ? "warm" : "cold");

    PrepareCache(big, warm);
    const Result read = Spawn({"cat", big.string()}, "/dev/null");
    PrepareCache(big, warm);
    double stages[2] = {};
    int figures[3] = {};
    const Result ours = RunOurs(big, folder, stages, figures);
    PrepareCache(big, warm);
    const std::string probeOut = (folder / "ffprobe.out").string();
    const Result probe = Spawn({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                "stream=nb_read_frames", "-of", "default=nw=1:nk=1", big.string()},
                               probeOut.c_str());
    std::string frames;
    if (std::FILE* f = std::fopen(probeOut.c_str(), "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, f))
            frames = line;
        std::fclose(f);
    }
    while (!frames.empty() && (frames.back() == '\n' || frames.back() == '\r'))
        frames.pop_back();

    auto mb = [](long kb) { return static_cast<double>(kb) / 1024.0; };
    const double base = read.seconds > 0 ? read.seconds : 1.0;
    std::printf("read (cat)       %6.2f s  1.00x  peak %6.1f MB\n", read.seconds, mb(read.peakKb));
    // The process figure includes starting a program linked to the whole asset layer; the
    // work itself is the index and audio scan inside it.
    std::printf("ours             %6.2f s  %.2fx  peak %6.1f MB  (index and audio scan %.2f s = %.2fx in %s, %d "
                "pictures, %d audio streams; status %d)\n",
                ours.seconds, ours.seconds / base, mb(ours.peakKb), stages[0], stages[0] / base,
                stages[1] == 0.0 ? "one pass" : "two passes", figures[0], figures[1], figures[2]);
    if (probe.status < 0)
        std::printf("ffprobe          not run (missing)\n");
    else
        std::printf("ffprobe          %6.2f s  %.2fx  peak %6.1f MB  (-count_frames: %s frames); ours takes %.2fx its time\n",
                    probe.seconds, probe.seconds / base, mb(probe.peakKb), frames.empty() ? "?" : frames.c_str(),
                    probe.seconds > 0 ? ours.seconds / probe.seconds : 0.0);
    return ours.status == 0 ? 0 : 1;
}
