/*
 * Writes small resource files into a temporary folder and checks what CLangModule makes of them.
 * The tests cover the search through a list of language suffixes, lookups of each kind of entry,
 * failed loads, and lookups that run while another thread replaces the content. The fixture makes
 * the folder before each test and removes it afterwards, and its Write method returns the path
 * that the tests pass to LoadFile.
 */
#include "platform/lang/CLangModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

class CLangModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's folder.
        m_dir = std::filesystem::temp_directory_path() / ("tq_lang_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        // This is a path prefix, not a folder: Write("LOC", ...) creates progLOC.res, the name
        // LoadFirst builds from the same base and suffix.
        m_base = (m_dir / "prog").string();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_base + name + ".res";
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path m_dir;
    std::string m_base;
};

// The doubled backslashes leave a literal \n in the file, which separates the fields of a document
// string. String 22 starts with one, so its first field is empty and it has five fields, 0 to 4.
const char* const kLocal = "[strings]\n"
                           "1 = Local\n"
                           "[docstrings]\n"
                           "22 = \\nProject\\nProject\\nProjects (*.tqp)\\n.tqp\n"
                           "[bitmaps]\n"
                           "5 = img/five.png\n"
                           "[icons]\n"
                           "6 = six.png\n"
                           "[dialogs]\n"
                           "11 = 100 50\n"
                           "[menu 22]\n"
                           "item 7 Seven\n"
                           "[toolbar 22]\n"
                           "bitmap bar.png\n"
                           "buttons 7 0 8\n";

// DEA has no file and DEU holds the unknown escape \q, so LOC is the first file that loads. ENU is
// valid too but comes later in the list.
TEST_F(CLangModuleTest, SearchSkipsMissingAndDamagedFiles)
{
    Write("DEU", "[strings]\n1 = broken\\q\n");
    Write("LOC", kLocal);
    Write("ENU", "[strings]\n1 = English\n");
    CLangModule module;
    ASSERT_TRUE(module.LoadFirst(m_base, {"DEA", "DEU", "LOC", "ENU"})) << module.GetLastError();
    EXPECT_EQ(module.GetFilePath(), m_base + "LOC.res");
    EXPECT_EQ(module.LoadString(1), CString(u"Local"));
}

TEST_F(CLangModuleTest, NothingFoundKeepsTheModuleEmpty)
{
    CLangModule module;
    EXPECT_FALSE(module.LoadFirst(m_base, {"DEU", "ENU"}));
    EXPECT_FALSE(module.IsLoaded());
    EXPECT_NE(module.GetLastError().find("progDEU.res"), std::string::npos) << module.GetLastError();
    EXPECT_TRUE(module.LoadString(1).IsEmpty());
    EXPECT_FALSE(module.GetMenu(22));
    EXPECT_TRUE(module.GetDocStringFields(22).empty());
    EXPECT_TRUE(module.GetBitmapPath(5).empty());
}

TEST_F(CLangModuleTest, Lookups)
{
    CLangModule module;
    ASSERT_TRUE(module.LoadFile(Write("LOC", kLocal))) << module.GetLastError();
    const std::string folder = m_dir.string() + "/";

    EXPECT_TRUE(module.HasString(1));
    EXPECT_FALSE(module.HasString(2));
    EXPECT_TRUE(module.LoadString(2).IsEmpty());

    const std::vector<CString> fields = module.GetDocStringFields(22);
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_TRUE(fields[0].IsEmpty());
    EXPECT_EQ(fields[3], CString(u"Projects (*.tqp)"));
    EXPECT_EQ(module.GetDocString(22, 4), CString(u".tqp"));
    // Only 0 to 4 exist; an index past the end or below zero gives an empty string.
    EXPECT_TRUE(module.GetDocString(22, 5).IsEmpty());
    EXPECT_TRUE(module.GetDocString(22, -1).IsEmpty());

    // Paths in the file are relative to the folder the resource file lies in.
    EXPECT_EQ(module.GetBitmapPath(5), folder + "img/five.png");
    EXPECT_EQ(module.GetIconPath(6), folder + "six.png");
    // Ids are kept apart by kind: 5 is a bitmap, so there is no icon 5.
    EXPECT_TRUE(module.GetIconPath(5).empty());
    EXPECT_EQ(module.GetToolBarBitmapPath(22), folder + "bar.png");

    const auto size = module.GetDialogSize(11);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 100);
    EXPECT_EQ(size->height, 50);
    EXPECT_FALSE(module.GetDialogSize(12));

    const auto menu = module.GetMenu(22);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items.size(), 1u);
    EXPECT_EQ(menu->items[0].text, CString(u"Seven"));
    const auto bar = module.GetToolBar(22);
    ASSERT_TRUE(bar);
    // The separator 0 stays in the list, so callers that walk the buttons have to skip it
    // themselves.
    EXPECT_EQ(bar->buttons, (std::vector<UINT>{7, 0, 8}));
}

TEST_F(CLangModuleTest, FailedReloadKeepsThePreviousContent)
{
    CLangModule module;
    ASSERT_TRUE(module.LoadFile(Write("LOC", kLocal)));
    EXPECT_FALSE(module.LoadFile(Write("DEU", "[strings]\n1 = a\n[menu 3]\npopup X\n")));
    // The popup stands on the fourth line of the text, after [strings], its entry and [menu 3],
    // and the file ends without closing it.
    EXPECT_NE(module.GetLastError().find("line 4: popup opened on line 4 has no end"), std::string::npos)
        << module.GetLastError();
    EXPECT_EQ(module.LoadString(1), CString(u"Local"));
    EXPECT_FALSE(module.LoadFile(m_base + "XYZ.res"));
    // Neither the damaged nor the missing file may change the path, so it still names the file
    // whose content is in use.
    EXPECT_EQ(module.GetFilePath(), m_base + "LOC.res");
}

// Readers on several threads while the content is replaced: each lookup sees
// one whole file or the other, never a mix or freed memory.
TEST_F(CLangModuleTest, LookupsWhileReloading)
{
    const std::string a = Write("AAA", "[strings]\n1 = first\n2 = first\n");
    const std::string b = Write("BBB", "[strings]\n1 = second\n2 = second\n");
    CLangModule module;
    ASSERT_TRUE(module.LoadFile(a));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                const CString one = module.LoadString(1);
                // An empty result counts as bad too: a reader must not catch the module between
                // its old and its new content.
                if (one != CString(u"first") && one != CString(u"second")) {
                    ++bad;
                }
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        // Starts with b, as a is already loaded, and then alternates, so each load really changes
        // the content.
        ASSERT_TRUE(module.LoadFile(i % 2 ? a : b));
    }
    // Must be set before the joins, as the readers loop until they see it.
    stop = true;
    for (std::thread& t : readers) {
        t.join();
    }
    EXPECT_EQ(bad, 0);
}

} // namespace
