// Times the scan and the VOB copy of a generated title stream against a plain copy of
// the same bytes, in turns (copy, scan, VOB copy); prints min/median/max of each and of
// each turn's ratios. Goals: the scan at most 1.0 and the VOB copy at most 1.5 times the
// plain copy, in the median.
// Usage: bench_varnel_vob [megabytes (512)] [folder (/tmp)] [turns (3)]
#include "varnel/VarnelError.h"
#include "varnel/VarnelVob.h"
#include "varnel/VarnelVobFile.h"

#include "tests/fixtures/DvdStreamFixture.h"
#include "bench/varnel/VarnelBenchUtil.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using varnelbench::Clock;
using varnelbench::PlainCopy;
using varnelbench::Seconds;

// VOBUs of 0.5 s with 230 packs each, about 7.5 Mbit/s like a real title.
bool WriteTitle(const std::string& path, std::uint64_t megabytes)
{
    using namespace dvdfixture;
    constexpr std::uint32_t packsPerVobu = 230;
    const std::uint64_t vobus = megabytes * 1024 * 1024 / PACK / packsPerVobu + 1;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::vector<Pack> body;
    body.push_back(PesPack(0xE0, SequenceHeader(Video{}), 27000));
    for (std::uint32_t i = 2; i < packsPerVobu; ++i)
        body.push_back(PesPack(0xE0, std::vector<std::uint8_t>(2000, 0x11), -1));
    bool ok = true;
    for (std::uint64_t v = 0; v < vobus && ok; ++v) {
        const auto lbn = static_cast<std::uint32_t>(v * packsPerVobu);
        const auto ptm = static_cast<std::uint32_t>(27000 + v * 45000);
        const Pack nav = NavPack(lbn, ptm, ptm + 45000, Bcd(v * 0.5, false));
        ok = std::fwrite(nav.data(), 1, PACK, f) == PACK;
        for (const Pack& p : body)
            ok = ok && std::fwrite(p.data(), 1, PACK, f) == PACK;
    }
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    const std::uint64_t megabytes = argc > 1 ? std::max<std::uint64_t>(1, std::strtoull(argv[1], nullptr, 10)) : 512;
    const std::string folder = std::string(argc > 2 ? argv[2] : "/tmp") + "/varnel-bench";
    const int turns = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    std::filesystem::create_directories(folder);
    const std::string source = folder + "/title.vob";
    if (!WriteTitle(source, megabytes))
        bench::OursFailed("cannot write %s", source.c_str());

    // The first turn also pays for the write-back of the freshly generated source.
    std::vector<double> copies, scans, writes;
    VarnelVob vob(source);
    for (int turn = 0; turn < turns; ++turn) {
        auto start = Clock::now();
        if (!PlainCopy(source, folder + "/copy.vob"))
            bench::ReferenceCannotRun("the plain copy of %s failed", source.c_str());
        copies.push_back(Seconds(start));
        std::filesystem::remove(folder + "/copy.vob");

        start = Clock::now();
        int rc = vob.Scan(0, nullptr);
        scans.push_back(Seconds(start));

        VarnelVobFile out;
        start = Clock::now();
        if (!rc)
            rc = out.Open(folder + "/VIDEO_TS", false, 1);
        if (!rc)
            rc = vob.WriteVob(out, nullptr, nullptr, nullptr);
        if (!rc)
            rc = out.Close();
        writes.push_back(Seconds(start));
        std::filesystem::remove_all(folder + "/VIDEO_TS");
        std::string name;
        if (rc)
            bench::OursFailed("the scan or VOB copy ended with %s", VarnelErrorName(rc, name).c_str());
    }
    std::filesystem::remove_all(folder);

    std::printf("%llu MB, %u packs, %d turns\n", static_cast<unsigned long long>(megabytes), vob.GetSectorCount(),
                turns);
    bench::PrintSpread("plain copy (s)", copies, "s");
    bench::PrintSpread("scan (s)", scans, "s");
    bench::PrintSpread("VOB copy (s)", writes, "s");
    bench::PrintSpread("scan / plain copy", bench::Ratios(scans, copies), "", 2);
    bench::PrintSpread("VOB copy / plain copy", bench::Ratios(writes, copies), "", 2);
    bench::Goals goals;
    goals.AtMost("scan / plain copy, median", bench::Median(bench::Ratios(scans, copies)), 1.0);
    goals.AtMost("VOB copy / plain copy, median", bench::Median(bench::Ratios(writes, copies)), 1.5);
    return goals.End();
}
