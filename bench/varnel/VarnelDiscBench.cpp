// Times writing a whole disc (scan, VOB files, IFO and BUP files) from generated title
// VOBs against the dvdauthor program building the same disc from the same files, against
// a plain copy of the same bytes through 1 MB reads and writes, and against
// `cp --reflink=never`, in turns (plain copy, cp, ours, dvdauthor); prints min/median/max
// of each, of each turn's ratios to the plain copy and of ours / dvdauthor, with the peak
// resident memory of each (ours and the copy run in a child process of their own). Goal:
// our disc at most 1.5 times the plain copy, in the median.
// Usage: bench_varnel_disc [megabytes (4096)] [folder (/tmp)] [warm|cold (warm)] [turns (3)]
// warm: every contender starts with the sources read once into the page cache; cold: with
// the sources' pages dropped (posix_fadvise), so every contender reads from the disk.
// Needs twice the size free in the folder; 4 GB take about two minutes in all.
#include "varnel/VarnelCell.h"
#include "varnel/VarnelDisc.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelTitleSet.h"
#include "varnel/VarnelVob.h"

#include "bench/BenchSupport.h"
#include "tests/fixtures/DvdStreamFixture.h"
#include "bench/varnel/VarnelBenchUtil.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using varnelbench::Clock;
using varnelbench::PlainCopy;
using varnelbench::Seconds;
constexpr int TITLES = 4;

// VOBUs of 0.5 s with 230 packs each, about 7.5 Mbit/s like a real title, with AC-3
// audio in every VOBU so that both authoring programs see a title with sound.
bool WriteTitle(const std::string& path, std::uint64_t bytes)
{
    using namespace dvdfixture;
    constexpr std::uint32_t packsPerVobu = 230;
    const std::uint64_t vobus = bytes / PACK / packsPerVobu + 1;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    Stream one;
    one.audio = {Audio{}};
    one.vobuSeconds = {0.5};
    const std::vector<Pack> head = MakeStream(one); // nav pack, video with a sequence header, audio
    std::vector<Pack> body(head.begin() + 1, head.end());
    while (body.size() + 1 < packsPerVobu)
        body.push_back(PesPack(0xE0, std::vector<std::uint8_t>(2000, 0x11), -1));
    bool ok = true;
    for (std::uint64_t v = 0; v < vobus && ok; ++v) {
        const auto lbn = static_cast<std::uint32_t>(v * packsPerVobu);
        const auto ptm = static_cast<std::uint32_t>(27000 + v * 45000);
        const Pack nav = NavPack(lbn, ptm, ptm + 45000, Bcd(static_cast<double>(v) * 0.5, false));
        ok = std::fwrite(nav.data(), 1, PACK, f) == PACK;
        for (const Pack& p : body)
            ok = ok && std::fwrite(p.data(), 1, PACK, f) == PACK;
    }
    return std::fclose(f) == 0 && ok;
}

// Runs `work` in a child process, so its peak memory is its own; the child's exit status
// is work's result (0..255), and `extra` carries two figures back.
template <class Work>
int RunInChild(Work&& work, long* peakKb, double extra[2])
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        close(fds[0]);
        double figures[2] = {0, 0};
        const int rc = work(figures);
        const ssize_t written = write(fds[1], figures, sizeof figures);
        _exit(written == static_cast<ssize_t>(sizeof figures) ? rc & 0xFF : 254);
    }
    close(fds[1]);
    if (read(fds[0], extra, 2 * sizeof(double)) != static_cast<ssize_t>(2 * sizeof(double)))
        extra[0] = extra[1] = 0;
    close(fds[0]);
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return -1;
    *peakKb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Brings the sources into the page cache (warm) or drops them from it (cold), after the
// dirty pages of the step before are on disk.
void PrepareCache(const std::vector<std::string>& sources, bool warm)
{
    ::sync();
    std::vector<char> buf(1 << 20);
    for (const std::string& s : sources) {
        const int fd = open(s.c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        if (warm) {
            while (read(fd, buf.data(), buf.size()) > 0) {
            }
        } else {
            posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        }
        close(fd);
    }
}

int WriteOurDisc(const std::vector<std::string>& sources, const std::string& out, double& prepare)
{
    VarnelDisc disc;
    VarnelTitleSet* ts = disc.AddTitleSet();
    ts->SetAudioLanguage("en", -1);
    for (const std::string& path : sources) {
        VarnelVob* vob = ts->AddVob(path);
        VarnelLangUnit* title = ts->AddTitle();
        if (!vob || !title)
            return VARNEL_OUT_OF_MEMORY;
        for (double t = 300.0; t < 3600.0; t += 300.0) // a chapter every five minutes
            vob->AddCell(VarnelCell::FLAG_PROGRAM | VarnelCell::FLAG_CHAPTER, t);
        title->AddPgc(2)->AddCells(vob->GetCells(), true);
    }
    const auto start = Clock::now();
    if (int rc = disc.Prepare(nullptr))
        return rc;
    prepare = Seconds(start);
    return disc.Write(out + "/VIDEO_TS", nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    const std::uint64_t megabytes = argc > 1 ? std::max<std::uint64_t>(1, std::strtoull(argv[1], nullptr, 10)) : 4096;
    const std::string folder = std::string(argc > 2 ? argv[2] : "/tmp") + "/varnel-disc-bench";
    const bool warm = argc <= 3 || std::string(argv[3]) != "cold";
    const int turns = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    namespace fs = std::filesystem;
    // The folder goes into the other program's XML project as it is.
    if (folder.find_first_of("\"<>&") != std::string::npos)
        bench::ReferenceCannotRun("the folder may not contain \" < > or & for dvdauthor: %s", folder.c_str());
    bench::RequireTools({"cp", "dvdauthor"});
    // The other authoring program needs the video format.
    setenv("VIDEO_FORMAT", "PAL", 1);
    fs::remove_all(folder);
    fs::create_directories(folder + "/cp");
    std::vector<std::string> sources;
    for (int i = 0; i < TITLES; ++i) {
        sources.push_back(folder + "/title" + std::to_string(i) + ".vob");
        if (!WriteTitle(sources.back(), megabytes * 1024 * 1024 / TITLES))
            bench::OursFailed("cannot write %s", sources.back().c_str());
    }
    // The same titles, one title set, the same chapter points, for the other program.
    const std::string xml = folder + "/dvd.xml";
    {
        std::ofstream x(xml);
        x << "<dvdauthor dest=\"" << folder << "/theirs\">\n<vmgm/>\n<titleset>\n<titles>\n"
          << "<audio lang=\"en\"/>\n";
        for (const std::string& s : sources)
            x << "<pgc><vob file=\"" << s << "\" chapters=\"0,5:00,10:00,15:00,20:00,25:00,30:00,35:00,40:00,"
              << "45:00,50:00,55:00\"/></pgc>\n";
        x << "</titles>\n</titleset>\n</dvdauthor>\n";
    }

    // Every timed step starts on the same cache state with the dirty pages of the steps
    // before written out, and ends when its own are on disk: otherwise whichever step stays
    // under the kernel's dirty-page limit looks several times faster than one that reaches
    // it.
    auto timed = [&](auto&& step) {
        PrepareCache(sources, warm);
        const auto begin = Clock::now();
        step();
        ::sync();
        return Seconds(begin);
    };
    std::vector<double> copies, cps, ours, theirs, copyPeak, cpPeak, ourPeak, theirPeak, scans, writes;
    std::uintmax_t ourBytes = 0;
    for (int turn = 0; turn < turns; ++turn) {
        long peak = 0;
        double unused[2];
        int status = 0;
        copies.push_back(timed([&] {
            status = RunInChild(
                [&](double*) {
                    for (const std::string& s : sources)
                        if (!PlainCopy(s, s + ".copy"))
                            return 1;
                    return 0;
                },
                &peak, unused);
        }));
        for (const std::string& s : sources)
            fs::remove(s + ".copy");
        if (status != 0)
            bench::ReferenceCannotRun("the plain copy ended with status %d", status);
        copyPeak.push_back(peak / 1024.0);

        bench::Child cp;
        cps.push_back(timed([&] {
            std::vector<std::string> args{"cp", "--reflink=never"};
            args.insert(args.end(), sources.begin(), sources.end());
            args.push_back(folder + "/cp/");
            cp = bench::RunProgram(args, "/dev/null", {}, folder + "/cp.log");
        }));
        fs::remove_all(folder + "/cp");
        fs::create_directories(folder + "/cp");
        if (!cp.Ok())
            bench::ReferenceCannotRun("%s (its messages: %s/cp.log)", cp.Words("cp").c_str(), folder.c_str());
        cpPeak.push_back(cp.peakKb / 1024.0);

        double stages[2] = {0, 0};
        fs::create_directories(folder + "/ours");
        ours.push_back(timed([&] {
            status = RunInChild(
                [&](double* figures) {
                    const auto begin = Clock::now();
                    const int rc = WriteOurDisc(sources, folder + "/ours", figures[0]);
                    figures[1] = Seconds(begin) - figures[0];
                    return rc ? 1 : 0;
                },
                &peak, stages);
        }));
        if (status != 0)
            bench::OursFailed("writing the disc ended with status %d", status);
        ourBytes = 0;
        for (const auto& e : fs::directory_iterator(folder + "/ours/VIDEO_TS"))
            ourBytes += e.file_size();
        fs::remove_all(folder + "/ours");
        if (ourBytes < megabytes * 1024 * 1024 / 2)
            bench::OursFailed("the disc holds %ju bytes of %llu MB of titles", ourBytes,
                              static_cast<unsigned long long>(megabytes));
        ourPeak.push_back(peak / 1024.0);
        scans.push_back(stages[0]);
        writes.push_back(stages[1]);

        bench::Child other;
        theirs.push_back(timed([&] {
            other = bench::RunProgram({"dvdauthor", "-x", xml}, folder + "/dvdauthor.log", {},
                                      folder + "/dvdauthor.log");
        }));
        fs::remove_all(folder + "/theirs");
        if (!other.Ok())
            bench::ReferenceCannotRun("%s (its messages: %s/dvdauthor.log)", other.Words("dvdauthor").c_str(),
                                      folder.c_str());
        theirPeak.push_back(other.peakKb / 1024.0);
    }
    std::printf("%llu MB in %d title VOBs (disc %.0f MB), page cache %s before every step (each ends with sync), "
                "%d turns\n",
                static_cast<unsigned long long>(megabytes), TITLES, static_cast<double>(ourBytes) / 1048576.0,
                warm ? "warm" : "cold", turns);
    bench::PrintSpread("plain copy (s)", copies, "s", 2);
    bench::PrintSpread("cp --reflink=never (s)", cps, "s", 2);
    bench::PrintSpread("our disc (s)", ours, "s", 2);
    bench::PrintSpread("  of it the scan (s)", scans, "s", 2);
    bench::PrintSpread("  of it the writing (s)", writes, "s", 2);
    bench::PrintSpread("dvdauthor (s)", theirs, "s", 2);
    bench::PrintSpread("cp / plain copy", bench::Ratios(cps, copies), "", 2);
    bench::PrintSpread("our disc / plain copy", bench::Ratios(ours, copies), "", 2);
    bench::PrintSpread("dvdauthor / plain copy", bench::Ratios(theirs, copies), "", 2);
    bench::PrintSpread("our disc / dvdauthor", bench::Ratios(ours, theirs), "", 2);
    bench::PrintSpread("peak, plain copy (MB)", copyPeak, "MB", 1);
    bench::PrintSpread("peak, cp (MB)", cpPeak, "MB", 1);
    bench::PrintSpread("peak, our disc (MB)", ourPeak, "MB", 1);
    bench::PrintSpread("peak, dvdauthor (MB)", theirPeak, "MB", 1);
    for (const std::string& s : sources)
        fs::remove(s);
    fs::remove_all(folder);
    bench::Goals goals;
    goals.AtMost("our disc / plain copy, median", bench::Median(bench::Ratios(ours, copies)), 1.5);
    return goals.End();
}
