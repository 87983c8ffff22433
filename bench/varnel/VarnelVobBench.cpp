// Times the scan and the VOB copy of a generated title stream against a plain copy of
// the same bytes. Usage: bench_varnel_vob [megabytes (512)] [folder (/tmp)]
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
    const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 512;
    const std::string folder = std::string(argc > 2 ? argv[2] : "/tmp") + "/varnel-bench";
    std::filesystem::create_directories(folder);
    const std::string source = folder + "/title.vob";
    if (!WriteTitle(source, megabytes)) {
        std::fprintf(stderr, "cannot write %s\n", source.c_str());
        return 1;
    }

    // Three rounds, the fastest of each counting: the first round also pays for the
    // write-back of the freshly generated source.
    double copy = 1e9, scan = 1e9, write = 1e9;
    int rc = VARNEL_OK;
    VarnelVob vob(source);
    for (int round = 0; round < 3 && !rc; ++round) {
        auto start = Clock::now();
        if (!PlainCopy(source, folder + "/copy.vob"))
            return 1;
        copy = std::min(copy, Seconds(start));
        std::filesystem::remove(folder + "/copy.vob");

        start = Clock::now();
        rc = vob.Scan(0, nullptr);
        scan = std::min(scan, Seconds(start));

        VarnelVobFile out;
        start = Clock::now();
        if (!rc)
            rc = out.Open(folder + "/VIDEO_TS", false, 1);
        if (!rc)
            rc = vob.WriteVob(out, nullptr, nullptr, nullptr);
        if (!rc)
            rc = out.Close();
        write = std::min(write, Seconds(start));
        std::filesystem::remove_all(folder + "/VIDEO_TS");
    }

    std::string name;
    std::printf("%llu MB, %u packs: plain copy %.3f s, scan %.3f s (%.2fx), VOB copy %.3f s (%.2fx), status %s\n",
                static_cast<unsigned long long>(megabytes), vob.GetSectorCount(), copy, scan, scan / copy, write,
                write / copy, rc ? VarnelErrorName(rc, name).c_str() : "ok");
    std::filesystem::remove_all(folder);
    return rc ? 1 : 0;
}
