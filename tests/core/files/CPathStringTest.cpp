/*
 * Covers path text handling, then the free functions for file names, sorting and folders on disk.
 * The text tests are tables of input and expected output and touch no file; they rest on the rule
 * that backslashes become forward slashes as soon as a path is built or assigned. The disk test
 * works in a temporary folder of its own and runs as a sequence: it creates a tree, places a pipe
 * and a link in it, empties it and deletes it. Each of its steps needs the state left by the one
 * before.
 */
#include "core/files/CPathString.h"

#include "platform/mfc/CException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns a fresh, empty folder named after the running test and the process; the caller has to
// remove it when done.
std::filesystem::path TempDir()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto dir = std::filesystem::temp_directory_path() /
                     (std::string("tq_path_") + info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

CString Text(const std::filesystem::path& path)
{
    return AnsiToCString(path.string());
}

} // namespace

TEST(CPathStringTest, QueriesOnNativePaths)
{
    struct Row {
        const char16_t* path;
        const char16_t* folder;
        const char16_t* name;
        const char16_t* bareName;
        const char16_t* extension;
        const char16_t* removed;
    };
    // The extension starts at the last dot of the file name, so the dot in "/my.dir/file" does not
    // count and "a.b.mpg" keeps "a.b". In "/v/.hidden" the dot comes first: the bare name is empty
    // and removing the extension leaves "/v/". A trailing dot gives an empty extension but is
    // still removed. The folder comes without its closing slash.
    const Row rows[] = {
        {u"c:\\a\\b.txt", u"c:/a", u"b.txt", u"b", u"txt", u"c:/a/b"},
        {u"/home/u/b.txt", u"/home/u", u"b.txt", u"b", u"txt", u"/home/u/b"},
        {u"file.mpg", u"", u"file.mpg", u"file", u"mpg", u"file"},
        {u"/v/name.", u"/v", u"name.", u"name", u"", u"/v/name"},
        {u"/v/.hidden", u"/v", u".hidden", u"", u"hidden", u"/v/"},
        {u"/my.dir/file", u"/my.dir", u"file", u"file", u"", u"/my.dir/file"},
        {u"/v/a.b.mpg", u"/v", u"a.b.mpg", u"a.b", u"mpg", u"/v/a.b"},
        {u"", u"", u"", u"", u"", u""},
    };
    for (const Row& row : rows) {
        const CPathString path(row.path);
        SCOPED_TRACE(path.ToUtf8());
        // No backslash is left after construction, so the queries need to look for one separator
        // only.
        EXPECT_EQ(path.Find(u'\\'), -1);
        EXPECT_EQ(path.GetFolder(), CString(row.folder));
        EXPECT_EQ(path.GetFileName(), CString(row.name));
        EXPECT_EQ(path.GetFileName(true), CString(row.bareName));
        EXPECT_EQ(path.GetExtension(), CString(row.extension));
        EXPECT_EQ(path.RemoveExtension(), CString(row.removed));
    }

    CPathString assigned;
    assigned = u"x\\y";
    EXPECT_EQ(assigned, CString(u"x/y"));
    // Assigning a CString converts as well, and the double slash at the front is kept, not merged.
    assigned = CString(u"\\\\server\\share");
    EXPECT_EQ(assigned, CString(u"//server/share"));
}

TEST(CPathStringTest, ChangesAndAppends)
{
    // A path without an extension gets one added, since the dot in the folder name is not taken
    // for its start. With several dots the last part alone is replaced, and a trailing dot is
    // reused, not doubled.
    EXPECT_EQ(CPathString(u"/my.dir/file").ChangeExtension(u"mpa"), CString(u"/my.dir/file.mpa"));
    EXPECT_EQ(CPathString(u"/v/a.b.mpg").ChangeExtension(u"mpa"), CString(u"/v/a.b.mpa"));
    EXPECT_EQ(CPathString(u"/v/name.").ChangeExtension(u"wav"), CString(u"/v/name.wav"));

    struct Row {
        const char16_t* path;
        const char16_t* element;
        const char16_t* appended;
        const char16_t* asFolder;
    };
    // The two parts are joined by exactly one slash, whichever side brought its own: "/d/" plus
    // "//x" is "/d/x". An empty base still gets the slash, so "" plus "x" turns into the absolute
    // "/x". An empty element leaves "/d/". The folder form also ends in a slash and does not
    // double one that is already there.
    const Row rows[] = {
        {u"/d/", u"x", u"/d/x", u"/d/x/"},
        {u"/d", u"x", u"/d/x", u"/d/x/"},
        {u"", u"x", u"/x", u"/x/"},
        {u"/d/", u"//x", u"/d/x", u"/d/x/"},
        {u"/d/", u"\\\\x", u"/d/x", u"/d/x/"},
        {u"/d", u"/x", u"/d/x", u"/d/x/"},
        {u"/d", u"", u"/d/", u"/d/"},
        {u"/d", u"a\\b/", u"/d/a/b/", u"/d/a/b/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.path).ToUtf8() + " + " + CString(row.element).ToUtf8());
        CPathString path(row.path);
        EXPECT_EQ(path.Append(row.element), CString(row.appended));
        CPathString folder(row.path);
        EXPECT_EQ(folder.AppendFolder(row.element), CString(row.asFolder));
    }

    EXPECT_EQ(CPathString(u"c").AddBackslash(), CString(u"c/"));
    EXPECT_EQ(CPathString(u"c/").AddBackslash(), CString(u"c/"));
    // With true the slash goes to the front. That works on an empty path and gives "/", while
    // adding one at the end of an empty path throws.
    EXPECT_EQ(CPathString(u"c").AddBackslash(true), CString(u"/c"));
    EXPECT_EQ(CPathString().AddBackslash(true), CString(u"/"));
    EXPECT_THROW(CPathString().AddBackslash(), CInvalidArgException);
    EXPECT_EQ(CPathString(u"/a/b///").TrimBackslash(), CString(u"/a/b"));
    // With true the leading slashes go and the trailing one stays.
    EXPECT_EQ(CPathString(u"//a/b/").TrimBackslash(true), CString(u"a/b/"));
}

TEST(CPathStringTest, ExtensionListsAndNames)
{
    struct Row {
        const char16_t* path;
        const char16_t* list;
        bool matches;
    };
    // Entries are compared whole and without regard to case, so "mp" and "mpeg" do not match
    // "MPG". An empty list accepts any name, and an empty entry, as in "mpg;;vob", accepts names
    // without an extension. The last row guards against a plain substring search: the extension
    // "g;v" does occur inside "mpg;v", but across a separator.
    const Row rows[] = {
        {u"A.mpg", u"MPG;vob", true},   {u"b.VOB", u"MPG;vob", true},  {u"c.mpeg", u"MPG;vob", false},
        {u"c.mp", u"MPG;vob", false},   {u"noext", u"MPG;vob", false}, {u"noext", u"mpg;;vob", true},
        {u"any.xyz", u"", true},        {u"/d.x/f", u"x", false},      {u"a.g;v", u"mpg;v", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.path).ToUtf8() + " in " + CString(row.list).ToUtf8());
        EXPECT_EQ(CPathString(row.path).HasExtension(row.list), row.matches);
    }

    struct Name {
        const char16_t* text;
        const char16_t* safe;
    };
    // Each character that is not allowed becomes one underscore, which keeps the length. Dots
    // depend on their place: in "..." the first and last are replaced and the middle one stays,
    // while the dot in "x-y_z.1" is kept.
    const Name names[] = {
        {u"a b/c:d", u"a_b_c_d"}, {u"...", u"_._"},  {u"", u""},
        {u".", u"_"},             {u"x-y_z.1", u"x-y_z.1"}, {u"\u00e9t\u00e9", u"_t_"},
    };
    for (const Name& name : names) {
        CString text(name.text);
        SanitizeFileName(text);
        EXPECT_EQ(text, CString(name.safe));
    }

    EXPECT_TRUE(IsAbsolutePath(u"/usr"));
    EXPECT_FALSE(IsAbsolutePath(u"usr/lib"));
    EXPECT_FALSE(IsAbsolutePath(u""));
    EXPECT_FALSE(IsAbsolutePath(nullptr));

    std::vector<CString> words = {u"b", u"B", u"a", u"\u00e4", u"ab"};
    SortStringArray(words, true);
    // The order follows character codes, not a language: B (0x42) comes before a (0x61), and
    // U+00E4 after the ASCII letters.
    EXPECT_EQ(words, (std::vector<CString>{u"B", u"a", u"ab", u"b", u"\u00e4"}));
    CStringArray array;
    for (const CString& word : words)
        array.Add(word);
    // The array type has its own overload; false gives descending order, the exact reverse of the
    // list above.
    SortStringArray(array, false);
    ASSERT_EQ(array.GetSize(), 5);
    EXPECT_EQ(array[0], CString(u"\u00e4"));
    EXPECT_EQ(array[4], CString(u"B"));
    SortStringArray(words, false);
    EXPECT_EQ(words, (std::vector<CString>{u"\u00e4", u"b", u"ab", u"a", u"B"}));
    std::vector<CString> none;
    // An empty list must be accepted.
    SortStringArray(none, true);
}

TEST(CPathStringTest, FoldersOnDisk)
{
    const auto dir = TempDir();
    const CPathString deep(Text(dir / "one" / "two" / "three"));
    // Three levels are missing at this point, so the parents have to be created along with the
    // last folder.
    EXPECT_TRUE(CreateFolderPath(deep));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "one" / "two" / "three"));
    EXPECT_TRUE(CreateFolderPath(deep + u"/")) << "an existing folder";

    std::ofstream(dir / "one" / "two" / "file.txt") << "x";
    EXPECT_TRUE(CPathString(Text(dir / "one" / "two" / "file.txt")).FileExists());
    EXPECT_FALSE(CPathString(Text(dir / "one" / "two")).FileExists()) << "a folder is no file";
    EXPECT_FALSE(CPathString(Text(dir / "nothing")).FileExists());
    // Opening a pipe for reading would wait for a writer that never comes.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(CPathString(Text(dir / "pipe")).FileExists());

    // A link inside the tree is removed, not followed.
    const auto outside = dir / "outside";
    std::filesystem::create_directory(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    // The target lies beside the tree "one", not in it. Following the link while emptying "one"
    // would delete keep.txt, whose survival is checked below.
    std::filesystem::create_directory_symlink(outside, dir / "one" / "link");

    EXPECT_TRUE(CPathString(Text(dir / "one")).RecreateFolder());
    // The folder itself is there again afterwards, without its former contents.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "one"));
    EXPECT_TRUE(std::filesystem::exists(outside / "keep.txt"));

    // Trailing slashes on the path do not get in the way. The second call on the same path fails
    // because the folder is gone by then.
    EXPECT_TRUE(DeleteFolderTree(Text(dir / "one") + u"//"));
    EXPECT_FALSE(std::filesystem::exists(dir / "one"));
    EXPECT_FALSE(DeleteFolderTree(Text(dir / "one")));
    EXPECT_FALSE(DeleteFolderTree(u"/")) << "the root is never deleted";
    // An empty path throws, whereas the other refused paths here just return false.
    EXPECT_THROW(DeleteFolderTree(u""), CInvalidArgException);
    EXPECT_FALSE(DeleteFolderTree(CString(u'a', kMaxPath)));
    std::filesystem::remove_all(dir);
}
