/*
 * Exercises a zip reader against archives that minizip's own writer makes at run time. The fixture
 * builds one good archive, and the tests list, look up and read its entries or derive unusual
 * archives from its bytes. Results come back twice, as the return value of a call and as the
 * status from GetError, so the failure tests compare both. In these cases 208 goes with an archive
 * that is not open or cannot be opened, 209 with damaged data, 210 with an entry that is not there
 * and 109 with an unusable argument.
 */
#include "core/files/CZipArchive.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The deflate flag picks between compressed and stored data. The damage test depends on a stored
// entry, because its text can be found as it is among the archive's bytes.
struct Entry {
    std::string name;
    std::string data;
    bool deflate;
};

// Writes a zip archive with minizip's writer; the entries go in the given order.
void WriteZip(const std::filesystem::path& path, const std::vector<Entry>& entries)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    // Order is part of the contract, since the listing test expects the names back in the order
    // written. The ASSERT macros return from the function on failure, which is why it has to
    // return void.
    for (const Entry& e : entries) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      e.deflate ? Z_DEFLATED : 0, Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        // An entry without data is opened and closed without a write, which gives a valid entry of
        // size 0.
        if (!e.data.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CZipArchiveTest : public ::testing::Test {
public:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("tq_zip_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an earlier run could carry the same name; it
        // is removed first.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        // Fills m_big before the entry list copies it. The letters a to w repeat every 23 bytes,
        // so data that is shifted or cut in the wrong place no longer compares equal.
        for (int i = 0; i < 10000; ++i)
            m_big.push_back(static_cast<char>('a' + i % 23));
        // Covers a folder with mixed case, a stored entry, a large compressed one and an empty
        // one. Changing the names, count or order also changes what the listing test expects.
        m_entries = {
            {"styles/Menu.ini", "[MENUDEF]\r\nShape = a.psd\r\n", true},
            {"a.txt", "hello stored data", false},
            {"big.bin", m_big, true},
            {"empty.txt", "", false},
        };
        WriteZip(Path("good.zip"), m_entries);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path Path(const char* name) const { return m_dir / name; }
    static CString Text(const std::filesystem::path& path) { return AnsiToCString(path.string()); }

    std::filesystem::path m_dir;
    std::string m_big;
    std::vector<Entry> m_entries;
};

} // namespace

TEST_F(CZipArchiveTest, ListsAndReadsEntries)
{
    CZipArchive zip;
    ASSERT_EQ(zip.Open(Text(Path("good.zip"))), 0);
    // The stale item shows that GetFileList replaces what the container held instead of adding to
    // it; otherwise the comparison below would find five names. The CStringList overload is
    // checked the same way.
    std::vector<CString> names = {u"stale"};
    ASSERT_EQ(zip.GetFileList(names), 4);
    EXPECT_EQ(names, (std::vector<CString>{u"styles/Menu.ini", u"a.txt", u"big.bin", u"empty.txt"}));
    CStringList list;
    list.AddTail(u"stale");
    ASSERT_EQ(zip.GetFileList(list), 4);
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetHead(), CString(u"styles/Menu.ini"));
    EXPECT_EQ(list.GetTail(), CString(u"empty.txt"));

    for (const Entry& e : m_entries) {
        SCOPED_TRACE(e.name);
        const CString name = AnsiToCString(e.name);
        EXPECT_TRUE(zip.FileExists(name));
        ASSERT_EQ(zip.GetFileSize(name), static_cast<long long>(e.data.size()));
        // For empty.txt the buffer has no bytes and data() may be null. Reading it has to return 0
        // and leave the status at 0, not count as an error.
        std::vector<char> buffer(e.data.size());
        EXPECT_EQ(zip.ReadFile(name, buffer.data(), static_cast<int>(buffer.size())),
                  static_cast<int>(e.data.size()));
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), e.data);
        EXPECT_EQ(zip.GetError(), 0);
    }

    // Backslashes and other letter case find the entry stored with slashes.
    for (const char16_t* name : {u"styles\\Menu.ini", u"STYLES\\MENU.INI", u"Styles/menu.ini"}) {
        SCOPED_TRACE(CString(name).ToUtf8());
        EXPECT_TRUE(zip.FileExists(name));
        EXPECT_EQ(zip.GetFileSize(name), static_cast<long long>(m_entries[0].data.size()));
    }

    // A buffer smaller than the entry gets the entry's first bytes.
    char head[100];
    EXPECT_EQ(zip.ReadFile(u"big.bin", head, sizeof head), 100);
    EXPECT_EQ(std::string(head, sizeof head), m_big.substr(0, 100));
    EXPECT_EQ(zip.GetError(), 0);
    EXPECT_EQ(zip.Close(), 0);
    EXPECT_FALSE(zip.IsOpen());
}

TEST_F(CZipArchiveTest, FailuresKeepTheirCause)
{
    // The temporary stream closes the file at the end of the statement, so its content is complete
    // before a row opens it.
    std::ofstream(Path("plain.txt")) << "this is not an archive, just text that is long enough";
    const CString good = Text(Path("good.zip"));
    const CString plain = Text(Path("plain.txt"));
    const CString missing = Text(Path("nothing.zip"));

    // Each row runs one call on a fresh object and gives its result and GetError afterwards.
    struct Row {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the paths come
        // in as arguments instead. The pair holds the call's result first and the status second.
        std::pair<long long, int> (*run)(const CString& good, const CString& plain, const CString& missing);
        std::pair<long long, int> expected;
    };
    const Row rows[] = {
        {"missing entry: FileExists",
         [](const CString& g, const CString&, const CString&) {
             CZipArchive z(g);
             const long long r = z.FileExists(u"none.txt");
             return std::pair<long long, int>(r, z.GetError());
         },
         {0, 210}},
        {"missing entry: GetFileSize",
         [](const CString& g, const CString&, const CString&) {
             CZipArchive z(g);
             const long long r = z.GetFileSize(u"none.txt");
             return std::pair<long long, int>(r, z.GetError());
         },
         {-1, 210}},
        {"missing entry: ReadFile",
         [](const CString& g, const CString&, const CString&) {
             CZipArchive z(g);
             char b[4];
             const long long r = z.ReadFile(u"dir\\none", b, 4);
             return std::pair<long long, int>(r, z.GetError());
         },
         {-1, 210}},
        {"not a zip leaves nothing open",
         [](const CString&, const CString& p, const CString&) {
             CZipArchive z;
             const int opened = z.Open(p);
             // Packs two results into one number: the code 208 times 10 plus 0 for not open gives
             // the expected 2080, while an archive left open would give 2081.
             const long long r = opened * 10 + int(z.IsOpen());
             return std::pair<long long, int>(r, z.GetError());
         },
         {2080, 208}},
        {"missing file",
         [](const CString&, const CString&, const CString& m) {
             CZipArchive z;
             // The same missing file given to the constructor, as in a later row, leaves the
             // status at 0; Open records 208.
             const long long r = z.Open(m);
             return std::pair<long long, int>(r, z.GetError());
         },
         {208, 208}},
        {"null path",
         [](const CString&, const CString&, const CString&) {
             CZipArchive z;
             // A null path gets 109 instead of 208, so a caller can tell a bad argument from a
             // file that could not be opened.
             const long long r = z.Open(nullptr);
             return std::pair<long long, int>(r, z.GetError());
         },
         {109, 109}},
        {"constructor failure is quiet",
         [](const CString&, const CString&, const CString& m) {
             CZipArchive z(m);
             const long long r = z.IsOpen();
             return std::pair<long long, int>(r, z.GetError());
         },
         {0, 0}},
        {"FileExists on a closed archive keeps the status",
         [](const CString&, const CString&, const CString& m) {
             CZipArchive z(m);
             // FileExists answers no on a closed archive without touching the status, whereas
             // GetFileSize in the next row sets 208.
             const long long r = z.FileExists(u"a.txt");
             return std::pair<long long, int>(r, z.GetError());
         },
         {0, 0}},
        {"lookup on a closed archive",
         [](const CString&, const CString&, const CString& m) {
             CZipArchive z(m);
             const long long r = z.GetFileSize(u"a.txt");
             return std::pair<long long, int>(r, z.GetError());
         },
         {-1, 208}},
        {"list without archive",
         [](const CString&, const CString&, const CString&) {
             CZipArchive z;
             std::vector<CString> l;
             const long long r = z.GetFileList(l);
             return std::pair<long long, int>(r, z.GetError());
         },
         {-1, 208}},
        {"null entry name",
         [](const CString& g, const CString&, const CString&) {
             CZipArchive z(g);
             const long long r = z.GetFileSize(nullptr);
             return std::pair<long long, int>(r, z.GetError());
         },
         {-1, 109}},
        {"name too long for a lookup",
         [](const CString& g, const CString&, const CString&) {
             CZipArchive z(g);
             // 300 characters exceed what a lookup accepts. The answer is still "no such entry",
             // and the status 109 instead of 210 tells that no search result stands behind it.
             const long long r = z.FileExists(CString(u'x', 300));
             return std::pair<long long, int>(r, z.GetError());
         },
         {0, 109}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.run(good, plain, missing), row.expected);
    }
}

TEST_F(CZipArchiveTest, NamedPipeIsRefusedWithoutWaitingForAWriter)
{
    // Opening a pipe for reading waits for a writer that never comes.
    const auto pipe = Path("pipe.zip");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    CZipArchive zip;
    // The status is the same as for a file that is no archive. If the pipe were opened in the
    // usual blocking way, the test would hang here instead of failing.
    EXPECT_EQ(zip.Open(Text(pipe)), 208);
    EXPECT_FALSE(zip.IsOpen());
}

TEST_F(CZipArchiveTest, DamagedEntryReportsBadCrc)
{
    // Flip one byte inside the stored entry's data: it reads, but its CRC-32 no longer fits.
    std::string bytes = ReadAll(Path("good.zip"));
    const auto at = bytes.find("hello stored data");
    ASSERT_NE(at, std::string::npos);
    // The byte at offset 3 is the second l of "hello"; flipping bit 20 turns 6C into 4C, a capital
    // L. The length stays the same, so every offset recorded in the archive still fits and the
    // checksum alone disagrees.
    bytes[at + 3] ^= 0x20;
    std::ofstream(Path("damaged.zip"), std::ios::binary) << bytes;

    CZipArchive zip(Text(Path("damaged.zip")));
    ASSERT_TRUE(zip.IsOpen());
    char buffer[64];
    // 17 is the full length of "hello stored data". The whole entry has to be read before its CRC
    // can be compared, so the mismatch shows up in this call.
    EXPECT_EQ(zip.ReadFile(u"a.txt", buffer, 17), -1);
    EXPECT_EQ(zip.GetError(), 209);
    EXPECT_TRUE(zip.IsOpen()) << "a failure leaves the archive open";
    // Reading less than the whole entry cannot check the CRC and returns the bytes.
    EXPECT_EQ(zip.ReadFile(u"a.txt", buffer, 5), 5);
    // The other entries still read.
    std::vector<char> big(m_big.size());
    // The earlier failure does not block later reads from the same object.
    EXPECT_EQ(zip.ReadFile(u"big.bin", big.data(), static_cast<int>(big.size())), static_cast<int>(m_big.size()));
}

TEST_F(CZipArchiveTest, EmptyArchiveAndLongNames)
{
    // An archive without entries consists of its end record alone, so it has to open and list 0
    // names. Looking for a name in it gives 210, as in a full archive, not 208.
    WriteZip(Path("empty.zip"), {});
    CZipArchive empty(Text(Path("empty.zip")));
    ASSERT_TRUE(empty.IsOpen());
    std::vector<CString> names = {u"stale"};
    EXPECT_EQ(empty.GetFileList(names), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(empty.FileExists(u"a.txt"));
    EXPECT_EQ(empty.GetError(), 210);
    // One byte short of the end record is no archive at all.
    const std::string record = ReadAll(Path("empty.zip"));
    // Dropping the last byte leaves the record's signature in place but cuts its fixed part short,
    // so this checks that the length is verified too.
    std::ofstream(Path("short.zip"), std::ios::binary) << record.substr(0, record.size() - 1);
    EXPECT_EQ(CZipArchive().Open(Text(Path("short.zip"))), 208);

    // Names read from the archive are cut to 259 bytes; UTF-8 names come back as text.
    const std::string longName(300, 'n');
    WriteZip(Path("names.zip"), {{longName, "x", false}, {"d\xC3\xA9j\xC3\xA0.txt", "y", false}});
    CZipArchive zip(Text(Path("names.zip")));
    ASSERT_EQ(zip.GetFileList(names), 2);
    EXPECT_EQ(names[0], CString(u'n', 259));
    EXPECT_EQ(names[1], CString(u"d\u00e9j\u00e0.txt"));
    // Only the D and the extension differ in case from the stored name; the accented letters are
    // written the same way, so folding of non-ASCII letters is not tested here.
    EXPECT_TRUE(zip.FileExists(u"D\u00e9j\u00e0.TXT"));
}
