#include "platform/registry/CRegStore.h"
#include "platform/registry/RegStoreTesting.h"

#include "tests/platform/registry/RegTestHome.h"

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char16_t kSettings[] = u"Software\\Mirolan\\Thornquaile\\Settings";
constexpr char16_t kRecent[] = u"Software\\Mirolan\\Thornquaile\\Recent";
constexpr char16_t kOther[] = u"Software\\Mirolan\\Other";

class CRegStoreFaultTest : public RegTestHome {
protected:
    std::string StoreFile() const { return m_config + "/mirolan.hkcu"; }

    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_config, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("mirolan.hkcu.tmp-"))
                names.push_back(name);
        }
        return names;
    }
};

// Every value of the store, by key path and value name.
using Snapshot = std::map<std::u16string, std::map<std::u16string, std::pair<DWORD, std::vector<BYTE>>>>;

void Collect(CRegStore& store, const std::u16string& path, Snapshot* snapshot)
{
    std::vector<CRegValueInfo> values;
    if (!path.empty() && store.EnumValues(path.c_str(), &values) == ERROR_SUCCESS) {
        for (const CRegValueInfo& v : values)
            (*snapshot)[path][v.name] = {v.type, v.data};
    }
    std::vector<std::u16string> keys;
    if (store.EnumKeys(path.c_str(), &keys) != ERROR_SUCCESS)
        return;
    for (const std::u16string& key : keys)
        Collect(store, path.empty() ? key : path + u'\\' + key, snapshot);
}

Snapshot Read()
{
    CRegStore store;  // has only the file to go by
    Snapshot snapshot;
    Collect(store, u"", &snapshot);
    return snapshot;
}

// Writes its report records to the parent: {writer, n} after the n-th value
// was stored, {writer, -1} when it stopped before a rename.
int g_reportFd = -1;
int g_writer = -1;

void Report(int n)
{
    const int record[2] = {g_writer, n};
    // Eight bytes to a pipe arrive whole, whoever else writes.
    if (::write(g_reportFd, record, sizeof record) != sizeof record)
        ::_exit(3);
}

// Stops the writer on its fourth write, with the temporary file complete and
// not yet renamed, until the parent kills it.
void StopBeforeRename(const std::string&)
{
    static int writes = 0;
    if (++writes < 4)
        return;
    Report(-1);
    while (true)
        ::pause();
}

std::u16string ValueName(int writer, int n)
{
    return u"w" + std::u16string(1, char16_t(u'0' + writer)) + u"-" + std::u16string(1, char16_t(u'A' + n));
}

[[noreturn]] void RunWriter(int writer, int reportFd, int writes, bool stop)
{
    g_reportFd = reportFd;
    g_writer = writer;
    if (stop)
        regstore::SetBeforeRenameHook(&StopBeforeRename);
    CRegStore store;
    for (int n = 0; n < writes; ++n) {
        const std::u16string name = ValueName(writer, n);
        if (store.SetString(kSettings, name.c_str(), name.c_str()) == ERROR_SUCCESS)
            Report(n);
        store.SetString(kSettings, u"Shared", name.c_str());
    }
    ::_exit(0);
}

}  // namespace

// Damage that reaches a store file: the first byte of a key line overwritten,
// garbage in the middle of any line, the file cut at any byte. Whatever is
// read is a value that was written, in the key it was written to and whole;
// the first write afterwards keeps the damaged original as ".bad-1".
TEST_F(CRegStoreFaultTest, DamagedStoresNeverMoveOrShortenValues)
{
    {
        CRegStore store;
        const BYTE layout[] = {1, 2, 3, 4, 5, 6, 7, 8};
        const BYTE other[] = {0xAA, 0xBB, 0xCC};
        ASSERT_EQ(store.SetString(kSettings, u"IsPAL", u"1"), ERROR_SUCCESS);
        ASSERT_EQ(store.SetBinary(kSettings, u"Layout", layout, sizeof layout), ERROR_SUCCESS);
        ASSERT_EQ(store.SetDword(kSettings, u"Count", 7), ERROR_SUCCESS);
        ASSERT_EQ(store.SetString(kRecent, u"IsPAL", u"0"), ERROR_SUCCESS);
        ASSERT_EQ(store.SetBinary(kRecent, u"Layout", layout, 2), ERROR_SUCCESS);
        ASSERT_EQ(store.SetBinary(kOther, u"Layout", other, sizeof other), ERROR_SUCCESS);
    }
    const std::string good = ReadFile(StoreFile());
    const Snapshot original = Read();
    ASSERT_EQ(original.size(), 3u);

    struct Row {
        std::string name;
        std::string text;
    };
    std::vector<Row> rows;
    std::vector<std::size_t> lineStarts;
    for (std::size_t at = 0; at < good.size(); at = good.find('\n', at) + 1)
        lineStarts.push_back(at);
    for (std::size_t start : lineStarts) {
        if (good[start] == '[') {
            for (char c : {'X', '#', '"', '\n', ' ', '\0', '\xFF', ']'}) {
                std::string text = good;
                text[start] = c;
                rows.push_back({"key line at " + std::to_string(start) + " starts with " + std::to_string(int(c)), text});
            }
        }
        const std::size_t end = good.find('\n', start);
        std::string text = good;
        text.replace(start + (end - start) / 2, 3, "\xFE\x01#");
        rows.push_back({"garbage inside the line at " + std::to_string(start), text});
    }
    for (std::size_t length = 0; length < good.size(); ++length)
        rows.push_back({"cut after " + std::to_string(length) + " bytes", good.substr(0, length)});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(StoreFile() + ".bad-1");
        WriteFile(StoreFile(), row.text);
        for (const auto& [path, values] : Read()) {
            const auto key = original.find(path);
            ASSERT_NE(key, original.end()) << "no key is made up";
            for (const auto& [name, value] : values) {
                const auto kept = key->second.find(name);
                ASSERT_NE(kept, key->second.end()) << "a value landed in another key";
                EXPECT_EQ(value, kept->second) << "a value is read only whole";
            }
        }
        CRegStore store;
        ASSERT_EQ(store.SetString(u"Software\\Mirolan\\Probe", u"x", u"1"), ERROR_SUCCESS);
        EXPECT_EQ(ReadFile(StoreFile() + ".bad-1"), row.text) << "the damaged original is kept";
    }
}

// Files written before the closing check line existed still read in full,
// and are not taken for damaged.
TEST_F(CRegStoreFaultTest, StoresWithoutTheCheckLineStillRead)
{
    WriteFile(StoreFile(),
              "TQ-HKCU 1\n"
              "# written by hand\n"
              "[Software\\Mirolan\\Thornquaile\\Settings]\n"
              "\"Layout\"=hex(3):0102\n"
              "\n"
              "\"IsPAL\"=sz:\"1\"\n");
    CRegStore store;
    std::vector<BYTE> layout;
    ASSERT_EQ(store.GetBinary(kSettings, u"Layout", &layout), ERROR_SUCCESS);
    EXPECT_EQ(layout, (std::vector<BYTE>{1, 2}));
    ASSERT_EQ(store.SetString(kSettings, u"IsPAL", u"0"), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(StoreFile() + ".bad-1"));
    EXPECT_TRUE(ReadFile(StoreFile()).starts_with("TQ-HKCU 2\n")) << "rewritten with the check line";
}

// Several processes write one store at once; some are killed with SIGKILL,
// two of them between creating the temporary file and renaming it. The next
// write removes every temporary file of a dead process (also one whose pid a
// live process now has), is not stopped by a file already holding the name it
// would use, and every value a writer was told was stored is there.
TEST_F(CRegStoreFaultTest, KilledWritersLeaveNothingBehind)
{
    constexpr int kWriters = 6;
    constexpr int kWrites = 12;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::filesystem::create_directories(m_config);
    pid_t pids[kWriters];
    for (int w = 0; w < kWriters; ++w) {
        pids[w] = ::fork();
        ASSERT_GE(pids[w], 0);
        if (pids[w] == 0) {
            ::close(pipeFds[0]);
            RunWriter(w, pipeFds[1], kWrites, w < 2);
        }
    }
    ::close(pipeFds[1]);
    // Writers 0 and 1 stop before a rename, writers 2 and 3 are killed
    // wherever they are after their third value, 4 and 5 finish.
    std::set<std::pair<int, int>> stored;
    int record[2];
    while (::read(pipeFds[0], record, sizeof record) == sizeof record) {
        const int writer = record[0];
        if (record[1] >= 0)
            stored.emplace(writer, record[1]);
        if ((writer < 2 && record[1] == -1) || (writer >= 2 && writer < 4 && record[1] == 2))
            ::kill(pids[writer], SIGKILL);
    }
    ::close(pipeFds[0]);
    for (int w = 0; w < kWriters; ++w) {
        int status = 0;
        ASSERT_EQ(::waitpid(pids[w], &status, 0), pids[w]);
        if (w < 4)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer " << w;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << w;
    }
    EXPECT_GE(TempFiles().size(), 2u) << "the stopped writers left their temporary files";

    const std::string next = regstore::NextTempName(StoreFile());
    const std::string mine = next.substr(0, next.rfind('-') + 1);  // "<file>.tmp-<pid>-<start>-"
    WriteFile(next, "planted");
    // This process's pid with another start time: a dead process whose pid is now ours.
    WriteFile(StoreFile() + ".tmp-" + std::to_string(::getpid()) + "-1-1", "stale");
    // The older naming, with a pid no process can have.
    WriteFile(StoreFile() + ".tmp-2147483647-5", "stale");

    CRegStore store;
    ASSERT_EQ(store.SetString(kSettings, u"Parent", u"1"), ERROR_SUCCESS);
    for (const std::string& name : TempFiles())
        EXPECT_TRUE((m_config + '/' + name).starts_with(mine)) << name << " was left";
    EXPECT_EQ(ReadFile(next), "planted") << "a live process's file is not touched";
    EXPECT_FALSE(std::filesystem::exists(StoreFile() + ".bad-1")) << "no write left a damaged store";

    const Snapshot after = Read();
    const auto& values = after.at(kSettings);
    for (const auto& [writer, n] : stored) {
        SCOPED_TRACE(writer * 100 + n);
        const std::u16string name = ValueName(writer, n);
        ASSERT_TRUE(values.count(name));
        const std::vector<BYTE>& data = values.at(name).second;
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data.data()), data.size() / 2 - 1), name);
    }
    for (int w = 4; w < kWriters; ++w)
        EXPECT_TRUE(stored.count({w, kWrites - 1})) << "writer " << w << " stored all it wrote";
    EXPECT_TRUE(values.count(u"Parent"));
}
