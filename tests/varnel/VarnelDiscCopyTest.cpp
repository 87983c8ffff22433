#include "varnel/VarnelButton.h"
#include "varnel/VarnelCell.h"
#include "varnel/VarnelDisc.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelProgress.h"
#include "varnel/VarnelTitleSet.h"
#include "varnel/VarnelVob.h"
#include "varnel/VarnelVobFile.h"

#include "platform/fileio/RawFile.h"

#include "tests/fixtures/DvdStreamFixture.h"
#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/resource.h>

namespace fs = std::filesystem;
using namespace dvdfixture;

namespace {

std::map<std::string, std::string> FilesOf(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().filename().string()] = bytes.str();
    }
    return files;
}

// Puts the copy mode back whatever a test does.
struct CopyModeGuard {
    explicit CopyModeGuard(fileio::CopyMode mode) { fileio::SetCopyMode(mode); }
    ~CopyModeGuard() { fileio::SetCopyMode(fileio::CopyMode::Kernel); }
};

class DiscCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Stream title;
        title.vobuSeconds = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
        title.fillerPacks = 40;
        title.audio = {Audio{}};
        m_titles = {m_dir / "t1.vob", m_dir / "t2.vob"};
        for (const std::string& path : m_titles)
            ASSERT_TRUE(WriteStream(path, title));
        Stream menu;
        menu.vobuSeconds = {0.5, 0.5};
        m_menu = m_dir / "menu.vob";
        ASSERT_TRUE(WriteStream(m_menu, menu));
    }

    // Two title VOBs in cells (the second numbered after the first), a menu with buttons.
    void Build(VarnelDisc& disc)
    {
        VarnelTitleSet* ts = disc.AddTitleSet();
        for (const std::string& path : m_titles) {
            VarnelVob* vob = ts->AddVob(path);
            vob->AddCell(VarnelCell::FLAG_PROGRAM | VarnelCell::FLAG_CHAPTER, 1.0);
            ts->AddTitle()->AddPgc(2)->AddCells(vob->GetCells(), true);
        }
        VarnelVob* menu = disc.AddMenuVob(m_menu);
        VarnelPgc* pgc = disc.GetLangUnit("en")->AddPgc(2);
        pgc->AddCells(menu->GetCells(), true);
        pgc->AddButton("a")->SetRect(10, 10, 50, 20, 0);
        pgc->AddButton("b")->SetRect(10, 40, 50, 20, 0);
    }

    // Writes the disc into `name`; with `touch` the sources change after the scan, so
    // every pack is read and checked again instead of copied.
    int WriteDisc(const std::string& name, bool touch = false)
    {
        VarnelDisc disc;
        Build(disc);
        if (int rc = disc.Prepare(nullptr))
            return rc;
        if (touch) {
            for (const std::string& path : {m_titles[0], m_titles[1], m_menu})
                fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
        }
        return disc.Write(m_dir / name, nullptr);
    }

    TempDir m_dir;
    std::vector<std::string> m_titles;
    std::string m_menu;
};

} // namespace

// The kernel copy, the read-and-write fallback (chosen, or after the kernel refuses) and
// the pack-by-pack path of a changed source all write the same disc, byte for byte.
TEST_F(DiscCopyTest, EveryCopyPathWritesTheSameDisc)
{
    ASSERT_EQ(WriteDisc("packs", true), VARNEL_OK);
    const auto expected = FilesOf(m_dir / "packs");
    ASSERT_TRUE(expected.count("VTS_01_1.VOB") && expected.count("VIDEO_TS.VOB") && expected.count("VIDEO_TS.IFO"));
    struct Row {
        const char* name;
        fileio::CopyMode mode;
    };
    for (const Row& row : {Row{"kernel", fileio::CopyMode::Kernel}, Row{"fallback", fileio::CopyMode::ReadWriteOnly},
                           Row{"kernel fails", fileio::CopyMode::KernelFails}}) {
        SCOPED_TRACE(row.name);
        CopyModeGuard mode(row.mode);
        ASSERT_EQ(WriteDisc(row.name), VARNEL_OK);
        const auto files = FilesOf(m_dir / row.name);
        ASSERT_EQ(files.size(), expected.size());
        for (const auto& [name, bytes] : expected)
            EXPECT_TRUE(files.at(name) == bytes) << name << " differs";
    }
}

// A copy that crosses the VOB file size limit splits where writing pack by pack splits.
TEST_F(DiscCopyTest, CopiedPacksSplitLikeWrittenOnes)
{
    for (bool touch : {true, false}) {
        SCOPED_TRACE(touch ? "pack by pack" : "copied");
        VarnelVob first(m_titles[0]);
        VarnelVob second(m_titles[1]);
        ASSERT_EQ(first.Scan(0, nullptr), VARNEL_OK);
        ASSERT_EQ(second.Scan(first.GetSectorCount(), nullptr), VARNEL_OK);
        if (touch) {
            for (const std::string& path : m_titles)
                fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
        }
        const std::string folder = m_dir / (touch ? "split-packs" : "split-copy");
        VarnelVobFile out(100);
        ASSERT_EQ(out.Open(folder, false, 1), VARNEL_OK);
        ASSERT_EQ(first.WriteVob(out, nullptr, nullptr, nullptr), VARNEL_OK);
        ASSERT_EQ(second.WriteVob(out, nullptr, nullptr, nullptr), VARNEL_OK);
        ASSERT_EQ(out.Close(), VARNEL_OK);
        EXPECT_EQ(out.GetVobId(), 3u);
    }
    const auto packs = FilesOf(m_dir / "split-packs");
    EXPECT_GE(packs.size(), 3u);
    EXPECT_TRUE(FilesOf(m_dir / "split-copy") == packs);
}

// A disk that fills (here a file-size limit) fails the write with the write code on every
// copy path, and leaves no video manager IFO or BUP, not even one from an earlier write.
TEST_F(DiscCopyTest, AFullDiskLeavesNoDiscThatLooksComplete)
{
    ASSERT_EQ(WriteDisc("full"), VARNEL_OK);
    ASSERT_TRUE(fs::exists(m_dir / "full/VIDEO_TS.IFO"));
    const std::uintmax_t vobSize = fs::file_size(m_dir / "full/VTS_01_1.VOB");
    for (fileio::CopyMode mode : {fileio::CopyMode::Kernel, fileio::CopyMode::ReadWriteOnly}) {
        SCOPED_TRACE(mode == fileio::CopyMode::Kernel ? "kernel" : "fallback");
        CopyModeGuard guard(mode);
        struct rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved;
        limited.rlim_cur = vobSize / 2;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        const int rc = WriteDisc("full");
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(rc, VARNEL_WRITE_FILE_FAILURE);
        EXPECT_FALSE(fs::exists(m_dir / "full/VIDEO_TS.IFO"));
        EXPECT_FALSE(fs::exists(m_dir / "full/VIDEO_TS.BUP"));
    }
}

namespace {

// Records positions; answers false from call `stopAt` on (never when negative).
class StopAt final : public VarnelProgress {
public:
    explicit StopAt(int stopAt) : m_stopAt(stopAt) {}
    bool SetPos(int pos) override
    {
        if (pos >= 0)
            m_positions.push_back(pos);
        return m_stopAt < 0 || static_cast<int>(m_positions.size()) < m_stopAt;
    }
    double GetPos() override { return m_positions.empty() ? 0 : m_positions.back(); }
    void Message(const std::string&) override {}
    std::vector<int> m_positions;

private:
    int m_stopAt;
};

} // namespace

// The title VOBs of a set are scanned side by side: the same records as one after the
// other (the disc above is the same either way), progress from the calling thread that
// only rises and reaches the end, and a stop asked at the first report ends the scan.
TEST_F(DiscCopyTest, SideBySideScansReportAndStop)
{
    VarnelDisc disc;
    Build(disc);
    StopAt progress(-1);
    ASSERT_EQ(disc.Prepare(&progress), VARNEL_OK);
    ASSERT_FALSE(progress.m_positions.empty());
    for (size_t i = 1; i < progress.m_positions.size(); ++i)
        EXPECT_LE(progress.m_positions[i - 1], progress.m_positions[i]);
    EXPECT_GE(progress.m_positions.back(), 99);
    VarnelTitleSet* ts = disc.GetFirstTitleSet();
    VarnelVob* second = static_cast<VarnelVob*>(ts->GetFirstVob()->GetNext());
    EXPECT_EQ(second->GetStartSector(), ts->GetFirstVob()->GetSectorCount());

    VarnelDisc stopped;
    Build(stopped);
    StopAt stop(1);
    EXPECT_EQ(stopped.Prepare(&stop), VARNEL_USER_INTERRUPT);
}
