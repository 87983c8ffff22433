// Scans fuzzed bytes as a DVD program-stream file with a few cells laid on it, then asks
// the scanned source everything the IFO writers ask of it, and writes it into a VOB file
// twice: copied between the navigation packs the scan found, and (with the file's time
// changed, so the scan's records are not trusted) pack by pack. Both must give the same bytes.
#include "fuzz/FuzzScratch.h"
#include "varnel/VarnelCell.h"
#include "varnel/VarnelSectorBuffer.h"
#include "varnel/VarnelVob.h"
#include "varnel/VarnelVobFile.h"

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

const std::string& TempPath()
{
    static const std::string path = fuzzscratch::File("fuzz_vob_scan", "input.vob", true);
    return path;
}

// The VOB file written into `name` below the temporary folder: its bytes, or "" on a failure.
std::string WriteCopy(VarnelVob& vob, const std::string& name)
{
    const std::string folder = TempPath() + ".out/" + name;
    VarnelVobFile out(64);
    if (out.Open(folder, false, 1) != 0)
        return "";
    const int written = vob.WriteVob(out, nullptr, nullptr, nullptr);
    if (out.Close() != 0 || written != 0)
        return "!" + std::to_string(written);
    std::string all;
    for (int n = 1; n <= VarnelVobFile::MAX_TITLE_FILES; ++n) {
        std::ifstream in(folder + "/VTS_01_" + std::to_string(n) + ".VOB", std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (4u << 20))
        return 0;
    std::FILE* out = std::fopen(TempPath().c_str(), "wb");
    if (out == nullptr)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    VarnelVob vob(TempPath());
    vob.AddCell(VarnelCell::FLAG_PROGRAM, 0.4);
    vob.AddCell(VarnelCell::FLAG_CHAPTER, 0.45);
    vob.AddCell(VarnelCell::FLAG_PROGRAM, 1.0);
    if (vob.Scan(100, nullptr) != 0)
        return 0;
    vob.DropUnusedCells();
    const std::uint32_t sectors = vob.GetSectorCount();
    if (sectors * std::uint64_t{2048} > size)
        __builtin_trap();
    // Cell ends come from pack positions, so they stay inside the file; cell starts are
    // the stream's own sector numbers and are not compared with them.
    for (VarnelCell* cell = vob.GetCells(); cell; cell = static_cast<VarnelCell*>(cell->GetNext()))
        if (cell->m_lastVobuEnd >= 100 + sectors)
            __builtin_trap();
    int index = 0;
    vob.FindVobu(90000, &index);
    vob.FindVobu(-1, &index);
    VarnelSectorBuffer map;
    vob.WriteVobuAddresses(map);
    std::uint32_t mask = 0;
    vob.GetAudioCount(&mask);
    vob.GetSubpictureCount(&mask);
    vob.GetAspect();

    const std::string copied = WriteCopy(vob, "copied");
    std::error_code ec;
    std::filesystem::last_write_time(TempPath(), std::filesystem::last_write_time(TempPath(), ec) +
                                                     std::chrono::seconds(2), ec);
    const std::string packed = WriteCopy(vob, "packed");
    std::filesystem::remove_all(TempPath() + ".out", ec);
    if (copied != packed)
        __builtin_trap();
    return 0;
}
