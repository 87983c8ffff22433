// Times writing a whole disc (scan, VOB files, IFO and BUP files) from generated title
// VOBs against the dvdauthor program building the same disc from the same files, and
// against a plain copy of the same bytes.
// Usage: bench_varnel_disc [megabytes (4096)] [folder (/tmp)]
// Needs twice the size free in the folder; 4 GB take about a minute and a half in all.
#include "varnel/VarnelCell.h"
#include "varnel/VarnelDisc.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelTitleSet.h"
#include "varnel/VarnelVob.h"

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
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// Runs a program with arguments as they are (no shell) and VIDEO_FORMAT=PAL, which the
// other authoring program needs; its output goes to `log`. -1 when it cannot start.
int RunProgram(std::vector<std::string> args, const std::string& log)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText{"VIDEO_FORMAT=PAL"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("VIDEO_FORMAT=", 0) != 0)
            envText.emplace_back(*e);
    std::vector<char*> env;
    for (std::string& e : envText)
        env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 4096;
    const std::string folder = std::string(argc > 2 ? argv[2] : "/tmp") + "/varnel-disc-bench";
    namespace fs = std::filesystem;
    // The folder goes into the other program's XML project as it is.
    if (folder.find_first_of("\"<>&") != std::string::npos) {
        std::fprintf(stderr, "the folder may not contain \" < > or &: %s\n", folder.c_str());
        return 2;
    }
    fs::remove_all(folder);
    fs::create_directories(folder + "/ours");
    std::vector<std::string> sources;
    for (int i = 0; i < TITLES; ++i) {
        sources.push_back(folder + "/title" + std::to_string(i) + ".vob");
        if (!WriteTitle(sources.back(), megabytes * 1024 * 1024 / TITLES)) {
            std::fprintf(stderr, "cannot write %s\n", sources.back().c_str());
            return 1;
        }
    }

    // Every timed step starts with the dirty pages of the steps before written out and
    // ends when its own are on disk: otherwise whichever step stays under the kernel's
    // dirty-page limit looks several times faster than one that reaches it. The copy
    // runs first and last; the faster run counts, and the two show how noisy the disk is.
    auto copyAll = [&]() {
        ::sync();
        const auto begin = Clock::now();
        for (const std::string& s : sources)
            if (!PlainCopy(s, s + ".copy"))
                return -1.0;
        ::sync();
        const double took = Seconds(begin);
        for (const std::string& s : sources)
            fs::remove(s + ".copy");
        return took;
    };
    const double firstCopy = copyAll();
    if (firstCopy < 0)
        return 1;

    ::sync();
    auto start = Clock::now();
    double prepare = 0;
    const int rc = WriteOurDisc(sources, folder + "/ours", prepare);
    ::sync();
    const double ours = Seconds(start);
    std::uintmax_t ourBytes = 0;
    for (const auto& e : fs::directory_iterator(folder + "/ours/VIDEO_TS"))
        ourBytes += e.file_size();
    fs::remove_all(folder + "/ours");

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
    ::sync();
    start = Clock::now();
    const int theirs = RunProgram({"dvdauthor", "-x", xml}, folder + "/dvdauthor.log");
    ::sync();
    const double other = Seconds(start);
    fs::remove_all(folder + "/theirs");
    const double lastCopy = copyAll();
    const double copy = lastCopy < 0 ? firstCopy : std::min(firstCopy, lastCopy);

    std::string name;
    std::printf("%llu MB in %d title VOBs (disc %.0f MB): plain copy %.2f s (runs %.2f and %.2f s); our disc %.2f s (%.2fx copy; scan %.2f s, "
                "write %.2f s), status %s\n",
                static_cast<unsigned long long>(megabytes), TITLES, static_cast<double>(ourBytes) / 1048576.0, copy,
                firstCopy, lastCopy, ours, ours / copy, prepare, ours - prepare, rc ? VarnelErrorName(rc, name).c_str() : "ok");
    if (theirs < 0)
        std::printf("dvdauthor: not run (missing)\n");
    else
        std::printf("dvdauthor %.2f s (exit %d; log %s): ours takes %.2fx its time\n", other, theirs,
                    (folder + "/dvdauthor.log").c_str(), ours / other);
    for (const std::string& s : sources)
        fs::remove(s);
    return rc ? 1 : 0;
}
