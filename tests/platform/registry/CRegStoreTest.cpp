/*
 * Checks that registry-style keys and values survive being kept in text files, one file per maker
 * under Software. Several tests write through one CRegStore and read through a fresh one; others
 * race threads or start this binary again to get a real second process. That child is
 * RegStoreChild.Job, which does its half of ValuesSurviveANewProcess and answers through its exit
 * status. The damage test plants its files by hand before the store reads them.
 */
#include "platform/registry/CRegStore.h"

#include "tests/platform/registry/RegTestHome.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr char16_t kSettings[] = u"Software\\Mirolan\\Thornquaile\\Settings";

class CRegStoreTest : public RegTestHome {};

// Expects rather than asserts, because gtest's fatal asserts need a void function. A failed read
// is recorded and the caller's comparison still runs.
std::u16string GetText(CRegStore& store, LPCTSTR path, LPCTSTR name)
{
    std::u16string text;
    EXPECT_EQ(store.GetString(path, name, &text), ERROR_SUCCESS);
    return text;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    return names;
}

// Runs this test binary again, filtered to the child test below, with the
// given job; returns its exit status (0 when every expectation held).
int RunChild(const char* job)
{
    const pid_t pid = ::fork();
    // The variable is set after the fork, so the parent's environment stays as it was. If exec
    // fails, _exit leaves without running the copied parent's cleanup, and 127 reads as a failure.
    if (pid == 0) {
        ::setenv("TQ_REG_CHILD", job, 1);
        ::execl("/proc/self/exe", "child", "--gtest_filter=RegStoreChild.Job", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status; 128 keeps that from looking like success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

}  // namespace

// Names and texts that a line-based file could mangle all come back as written,
// read by a second store object that has only the file to go by.
TEST_F(CRegStoreTest, TextsAndBlobsSurviveTheFile)
{
    struct Row {
        const char* name;
        std::u16string valueName;
        std::u16string text;
    };
    // The empty text must come back as a present value, and the empty name stands for the key's
    // default value. The lone surrogate is not valid UTF-16, so a strict conversion to UTF-8 would
    // lose it.
    const Row rows[] = {
        {"plain", u"BaseDir", u"/opt/thornquaile/"},
        {"empty", u"Tip_TimeStamp", u""},
        {"default value", u"", u"default"},
        {"quotes and percent", u"Fmt \"%d\"", u"\"%s\" 100%"},
        {"line breaks", u"Multi\nLine", u"a\r\nb\tc"},
        {"backslashes", u"Path_output", u"C:\\Video\\Out\\"},
        {"non-BMP and accents", u"Café", u"\U0001F3AC Müller"},
        {"unpaired surrogate", u"Odd", std::u16string(1, char16_t(0xD800)) + u"x"},
        {"brackets", u"[Section]", u"[not a key]"},
    };
    CRegStore& store = CRegStore::Instance();
    for (const Row& row : rows)
        ASSERT_EQ(store.SetString(kSettings, row.valueName.c_str(), row.text.c_str()), ERROR_SUCCESS) << row.name;
    // Zero bytes, a newline and a quote would break a text line if written raw, and the ']' in the
    // key name is the character that closes a key line.
    const std::vector<BYTE> blob = {0, 1, 0xFF, 0, '\n', '"', 0x80};
    ASSERT_EQ(store.SetBinary(u"Software\\Mirolan\\Thornquaile\\Layout]x", u"Bar0", blob.data(), blob.size()),
              ERROR_SUCCESS);
    ASSERT_EQ(store.SetDword(kSettings, u"Count", 0xDEADBEEF), ERROR_SUCCESS);
    // A key without values has to be recorded in its own right, or fresh could not find it.
    ASSERT_EQ(store.CreateKey(u"Software\\Mirolan\\Thornquaile\\Empty"), ERROR_SUCCESS);

    CRegStore fresh;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GetText(fresh, kSettings, row.valueName.c_str()), row.text);
    }
    std::vector<BYTE> back;
    EXPECT_EQ(fresh.GetBinary(u"Software\\Mirolan\\Thornquaile\\Layout]x", u"Bar0", &back), ERROR_SUCCESS);
    EXPECT_EQ(back, blob);
    DWORD count = 0;
    EXPECT_EQ(fresh.GetDword(kSettings, u"Count", &count), ERROR_SUCCESS);
    EXPECT_EQ(count, 0xDEADBEEFu);
    EXPECT_TRUE(fresh.KeyExists(u"Software\\Mirolan\\Thornquaile\\Empty"));

    std::vector<CRegValueInfo> values;
    ASSERT_EQ(fresh.EnumValues(kSettings, &values), ERROR_SUCCESS);
    // Nine rows plus Count make ten; Bar0 sits under another key. Count was written last, so the
    // loop below can match the rows by index.
    ASSERT_EQ(values.size(), std::size(rows) + 1);
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(values[i].name, rows[i].valueName) << "values enumerate in creation order";

    // Written atomically: no temporary file is left, and the file is private.
    for (const std::string& name : FilesIn(m_config))
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    struct stat st {};
    ASSERT_EQ(::stat((m_config + "/mirolan.hkcu").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CRegStoreTest, KeysIgnoreCaseAndMakersGetTheirOwnFiles)
{
    CRegStore& store = CRegStore::Instance();
    ASSERT_EQ(store.SetString(u"Software\\Mirolan\\Thornquaile\\Settings", u"IsPAL", u"1"), ERROR_SUCCESS);
    EXPECT_EQ(GetText(store, u"SOFTWARE\\mirolan\\THORNQUAILE\\settings", u"ispal"), u"1");
    ASSERT_EQ(store.SetString(u"software\\MIROLAN\\Thornquaile\\Settings", u"ISPAL", u"0"), ERROR_SUCCESS);

    std::vector<CRegValueInfo> values;
    ASSERT_EQ(store.EnumValues(u"Software\\Mirolan\\Thornquaile\\Settings", &values), ERROR_SUCCESS);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, u"IsPAL") << "the first spelling is kept";

    // The component after Software picks the file, and a key outside Software goes to _root.hkcu.
    // The maker ".." must not act as a path: its first dot is escaped, which gives "%002e." plus
    // ".hkcu".
    ASSERT_EQ(store.SetString(u"Software\\Wendholt\\Tamber Lin Solo", u"NTSC", u"1"), ERROR_SUCCESS);
    ASSERT_EQ(store.SetString(u"Software\\..\\evil", u"x", u"1"), ERROR_SUCCESS);
    ASSERT_EQ(store.SetString(u"Environment", u"x", u"1"), ERROR_SUCCESS);
    std::vector<std::string> files = FilesIn(m_config);
    std::sort(files.begin(), files.end());
    for (const char* expected : {"_root.hkcu", "mirolan.hkcu", "wendholt.hkcu", "%002e..hkcu"})
        EXPECT_NE(std::find(files.begin(), files.end(), expected), files.end()) << expected;
    for (const std::string& name : files)
        EXPECT_EQ(name.find('/'), std::string::npos);

    std::vector<std::u16string> makers;
    // The list is put together from the makers' separate files. It comes in name order, not
    // creation order, and with the keys' own spelling instead of the file names' lower case.
    ASSERT_EQ(store.EnumKeys(u"Software", &makers), ERROR_SUCCESS);
    EXPECT_EQ(makers, (std::vector<std::u16string>{u"..", u"Mirolan", u"Wendholt"}));
    std::vector<std::u16string> top;
    ASSERT_EQ(store.EnumKeys(nullptr, &top), ERROR_SUCCESS);
    EXPECT_EQ(top, (std::vector<std::u16string>{u"Environment", u"Software"}));

    // Without the recursive flag a key with subkeys is refused; Software itself is refused even
    // with it.
    EXPECT_EQ(store.DeleteKey(u"Software\\Mirolan", false), ERROR_ACCESS_DENIED);
    EXPECT_EQ(store.DeleteKey(u"Software\\Mirolan", true), ERROR_SUCCESS);
    EXPECT_FALSE(store.KeyExists(u"Software\\Mirolan\\Thornquaile"));
    EXPECT_EQ(store.DeleteKey(u"Software", true), ERROR_ACCESS_DENIED);
    EXPECT_EQ(store.SetString(u"Software\\\\Mirolan", u"x", u""), ERROR_BAD_PATHNAME);
    EXPECT_EQ(store.SetString(std::u16string(300, u'k').c_str(), u"x", u""), ERROR_BAD_PATHNAME);
}

TEST_F(CRegStoreTest, FallsBackToHomeConfig)
{
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(CRegStore::Folder(), m_home + "/.config");
    ::setenv("XDG_CONFIG_HOME", "relative/path", 1);
    EXPECT_EQ(CRegStore::Folder(), m_home + "/.config") << "a relative XDG path is ignored";
    // Instance() may have served earlier tests from another folder, so the folder has to be looked
    // up anew and not fixed at first use.
    ASSERT_EQ(CRegStore::Instance().SetString(kSettings, u"BaseDir", u"/x/"), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::exists(m_home + "/.config/mirolan.hkcu"));
}

// Two threads of this process and a second store object (standing for another
// process, with its own cache of the file) write the same file at once; the
// lock and the re-read before each write keep every value.
TEST_F(CRegStoreTest, ConcurrentWritersLoseNothing)
{
    constexpr int kEach = 60;
    CRegStore other;
    std::atomic<int> readFailures = 0;
    auto writer = [&](CRegStore& store, const std::u16string& prefix) {
        for (int i = 0; i < kEach; ++i) {
            // Letter and digit together are unique for each i: 0 gives "aA0", 27 gives "aB1" and
            // 59 gives "aH2". The prefix keeps the writers apart.
            const std::u16string name = prefix + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'0' + i / 26);
            if (store.SetString(kSettings, name.c_str(), name.c_str()) != ERROR_SUCCESS)
                ++readFailures;
            std::u16string back;
            if (store.GetString(kSettings, name.c_str(), &back) != ERROR_SUCCESS || back != name)
                ++readFailures;
        }
    };
    // Two threads share one object, which exercises its locking within the process; the third has
    // its own object and meets them only at the file. std::ref passes the store itself, not a
    // copy.
    std::thread a(writer, std::ref(CRegStore::Instance()), u"a");
    std::thread b(writer, std::ref(CRegStore::Instance()), u"b");
    std::thread c(writer, std::ref(other), u"c");
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(readFailures, 0);
    CRegStore fresh;
    std::vector<CRegValueInfo> values;
    ASSERT_EQ(fresh.EnumValues(kSettings, &values), ERROR_SUCCESS);
    EXPECT_EQ(values.size(), std::size_t(3 * kEach));
}

// A store file with damaged lines reads as far as it can; the first write
// keeps the damaged original beside the new file.
TEST_F(CRegStoreTest, DamagedFileKeepsGoodLinesAndTheOriginal)
{
    // Two values are good. The key line with an empty component is invalid, so Orphan has no key
    // and must not fall into Settings, the key before it. Settings then opens a second time and
    // adds to the first part, and the last line stops in the middle of a hex byte.
    const std::string damaged =
        "TQ-HKCU 1\n"
        "[Software\\Mirolan\\Thornquaile\\Settings]\n"
        "\"IsPAL\"=sz:\"1\"\n"
        "\"Broken\"=sz:\"no closing quote\n"
        "\"Hex\"=hex(3):0g\n"
        "\"Dword\"=dword:123\n"
        "garbage line\n"
        "[Software\\\\Mirolan\\Bad]\n"
        "\"Orphan\"=sz:\"lost key\"\n"
        "[Software\\Mirolan\\Thornquaile\\Settings]\n"
        "\"MenuDelay\"=sz:\"30.0\"\n"
        "\"Truncated\"=hex(3):0a0";
    WriteFile(m_config + "/mirolan.hkcu", damaged);
    CRegStore& store = CRegStore::Instance();
    EXPECT_EQ(GetText(store, kSettings, u"IsPAL"), u"1");
    EXPECT_EQ(GetText(store, kSettings, u"MenuDelay"), u"30.0");
    std::vector<CRegValueInfo> values;
    ASSERT_EQ(store.EnumValues(kSettings, &values), ERROR_SUCCESS);
    EXPECT_EQ(values.size(), 2u);

    ASSERT_EQ(store.SetString(kSettings, u"IsPAL", u"0"), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(m_config + "/mirolan.hkcu.bad-1"), damaged);
    EXPECT_EQ(GetText(store, kSettings, u"MenuDelay"), u"30.0");
    ASSERT_EQ(store.SetString(kSettings, u"IsPAL", u"1"), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(m_config + "/mirolan.hkcu.bad-2")) << "kept once, not on every write";

    // Not our format at all: nothing is read, and the file is kept aside too.
    WriteFile(m_config + "/wendholt.hkcu", std::string("\x00\xFF garbage", 10));
    // The file planted above starts with a zero byte, hence its explicit length of 10. An
    // unrecognised file counts as having no keys, and the next write still goes through.
    EXPECT_FALSE(store.KeyExists(u"Software\\Wendholt\\Tamber Lin Solo"));
    ASSERT_EQ(store.SetString(u"Software\\Wendholt\\Tamber Lin Solo", u"NTSC", u"1"), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::exists(m_config + "/wendholt.hkcu.bad-1"));
}

// Values written here are read by a new process, and what that process
// writes is seen here on the next read, without restarting.
TEST_F(CRegStoreTest, ValuesSurviveANewProcess)
{
    CRegStore& store = CRegStore::Instance();
    ASSERT_EQ(store.SetString(kSettings, u"BaseDir", u"/from/parent/"), ERROR_SUCCESS);
    const BYTE blob[] = {1, 2, 3, 0, 4};
    ASSERT_EQ(store.SetBinary(kSettings, u"Layout", blob, sizeof blob), ERROR_SUCCESS);

    // Returns after the child has ended, so its writes are complete. The child adds IsPAL and
    // deletes Layout; store must notice the changed file instead of answering from what it read
    // before.
    ASSERT_EQ(RunChild("check-then-write"), 0);

    EXPECT_EQ(GetText(store, kSettings, u"IsPAL"), u"1");
    std::vector<BYTE> gone;
    EXPECT_EQ(store.GetBinary(kSettings, u"Layout", &gone), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetText(store, kSettings, u"BaseDir"), u"/from/parent/");
}

// A plain TEST, so no fixture sets up another folder: the child finds the parent's store through
// the environment it inherits. A failed expectation doesn't stop it, but makes the exit status
// nonzero, which RunChild hands back.
TEST(RegStoreChild, Job)
{
    const char* job = std::getenv("TQ_REG_CHILD");
    if (!job)
        GTEST_SKIP() << "runs only as the child of ValuesSurviveANewProcess";
    CRegStore& store = CRegStore::Instance();
    EXPECT_EQ(GetText(store, kSettings, u"BaseDir"), u"/from/parent/");
    std::vector<BYTE> blob;
    EXPECT_EQ(store.GetBinary(kSettings, u"Layout", &blob), ERROR_SUCCESS);
    EXPECT_EQ(blob, (std::vector<BYTE>{1, 2, 3, 0, 4}));
    EXPECT_EQ(store.SetString(kSettings, u"IsPAL", u"1"), ERROR_SUCCESS);
    EXPECT_EQ(store.DeleteValue(kSettings, u"Layout"), ERROR_SUCCESS);
}
