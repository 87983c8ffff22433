/*
 * Checks how CGlobal turns folder and file kinds into paths, and what it leaves in the caller's
 * variable when it cannot. A path starts from the program folder set in SetUp, from the home
 * folder or the XDG settings, or from an override kept in the registry store. File paths and
 * project folders are built on top of those folders, so moving a folder moves what lies in it. Two
 * further tests read the same store: one splits a registry path into key and value name, the other
 * looks for a sibling program.
 */
#include "StateTestSupport.h"

#include "core/state/CRegStringValue.h"
#include "platform/lang/CLangModule.h"
#include "platform/registry/CRegStore.h"

#include <fstream>
#include <sys/stat.h>

namespace {

// A path that does not exist makes stat fail and one that names a plain file fails S_ISDIR, so
// both answer false. Links are followed, so a link to a folder counts as one.
bool IsFolder(const CString& path)
{
    struct stat info;
    return stat(path.ToUtf8().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class CGlobalFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set without a final separator. GetFolder has to add it, which is why the expected paths
        // below append the slash themselves.
        program = CString::FromUtf8(home.Root()) + u"/program";
        global.SetProgramFolder(program);
    }

    // Declared before global, so the temporary home exists before CGlobal is built and is removed
    // after CGlobal is gone.
    TempHome home;
    CGlobal global;
    CString program;
};

TEST_F(CGlobalFoldersTest, DefaultFoldersAreNamedAndCreated)
{
    const CString root = CString::FromUtf8(home.Root());
    const CString data = root + u"/.local/share/Mirolan/Thornquaile/";
    struct Row {
        int kind;
        CString expected;
    };
    // Kinds 0 to 5 lie under the program folder, 6 to 8 under the per-user data folder, and 9
    // under the documents folder, here Documents because no user-dirs file names another.
    const Row rows[] = {
        {0, program + u"/"},
        {1, program + u"/shapes/"},
        {2, program + u"/buttons/"},
        {3, program + u"/dropzones/"},
        {4, program + u"/templates/"},
        {5, program + u"/users/"},
        {6, data},
        {7, data + u"cache/"},
        {8, data + u"temp/"},
        {9, root + u"/Documents/Thornquaile/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        CString path;
        EXPECT_TRUE(global.GetFolder(row.kind, path, true));
        EXPECT_EQ(path, row.expected);
        // Naming is not enough: GetFolder must also have made the folder, including missing
        // parents such as .local/share.
        EXPECT_TRUE(IsFolder(path));
    }
    // A kind on either side of the range 0 to 9 fails and empties the caller's path, so the old
    // text must be gone.
    CString path(u"unchanged");
    EXPECT_FALSE(global.GetFolder(10, path, true));
    EXPECT_TRUE(path.IsEmpty());
    path = u"unchanged";
    EXPECT_FALSE(global.GetFolder(-1, path, true));
    EXPECT_TRUE(path.IsEmpty());
}

TEST_F(CGlobalFoldersTest, XdgFoldersAreFollowed)
{
    const std::string root = home.Root();
    setenv("XDG_DATA_HOME", (root + "/xdgdata").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/xdgconfig").c_str(), 1);
    // An ofstream does not create parent folders. Without this step the file would silently not be
    // written and the documents folder would fall back to its default.
    std::filesystem::create_directories(root + "/xdgconfig");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before GetFolder reads it. $HOME is written literally and must be expanded by the reader:
    // $HOME/Papers becomes the root followed by /Papers.
    std::ofstream(root + "/xdgconfig/user-dirs.dirs")
        << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    CString path;
    EXPECT_TRUE(global.GetFolder(CGlobal::FOLDER_CACHE, path, true));
    EXPECT_EQ(path, CString::FromUtf8(root) + u"/xdgdata/Mirolan/Thornquaile/cache/");
    EXPECT_TRUE(global.GetFolder(CGlobal::FOLDER_OUTPUT, path, true));
    EXPECT_EQ(path, CString::FromUtf8(root) + u"/Papers/Thornquaile/");

    // A relative XDG_DATA_HOME is ignored, as the base-directory rules say.
    setenv("XDG_DATA_HOME", "relative", 1);
    // The same CGlobal answered with the xdgdata folder a moment ago, so the environment must be
    // looked up on every call and not remembered.
    EXPECT_TRUE(global.GetFolder(CGlobal::FOLDER_DATA, path, true));
    EXPECT_EQ(path, CString::FromUtf8(root) + u"/.local/share/Mirolan/Thornquaile/");
}

TEST_F(CGlobalFoldersTest, OverridesApplyToKindsSixToNineExactlyAsStored)
{
    const CString root = CString::FromUtf8(home.Root());
    const CString cache = root + u"/mycache";  // no trailing separator
    global.SetFolderPath(CGlobal::FOLDER_CACHE, cache);
    global.SetFolderPath(CGlobal::FOLDER_OUTPUT, root + u"/out/");
    // Shapes is kind 1, below the range that honours overrides. Storing a path for it is accepted
    // but must not change the answer, as the check further down shows.
    global.SetFolderPath(CGlobal::FOLDER_SHAPES, root + u"/ignored/");
    std::u16string stored;
    // Reads the value straight from the store, which fixes its key and name and shows that the
    // path was written without an added separator.
    ASSERT_EQ(CRegStore::Instance().GetString(u"Software\\Mirolan\\Thornquaile\\Settings",
                                              u"Path_cache", &stored),
              ERROR_SUCCESS);
    EXPECT_EQ(stored, cache.Str());

    CString path;
    EXPECT_TRUE(global.GetFolder(CGlobal::FOLDER_CACHE, path, true));
    // Unlike the default paths, an override comes back without a final slash, so a caller cannot
    // count on one being there.
    EXPECT_EQ(path, cache);
    EXPECT_TRUE(IsFolder(cache));
    EXPECT_TRUE(global.GetFolder(CGlobal::FOLDER_OUTPUT, path, true));
    EXPECT_EQ(path, root + u"/out/");
    EXPECT_TRUE(global.GetFolder(CGlobal::FOLDER_SHAPES, path, true));
    EXPECT_EQ(path, program + u"/shapes/");

    // Without the override flag the store is not consulted.
    EXPECT_TRUE(global.GetFolder(CGlobal::FOLDER_CACHE, path, false));
    EXPECT_EQ(path, root + u"/.local/share/Mirolan/Thornquaile/cache/");

    // A folder that cannot be created answers false with its path filled in.
    std::ofstream(home.Root() + "/plain") << "x";
    // The parent is a plain file, so no folder can be made beneath it, whatever the permissions of
    // the user running the test.
    global.SetFolderPath(CGlobal::FOLDER_TEMP, root + u"/plain/tmp/");
    EXPECT_FALSE(global.GetFolder(CGlobal::FOLDER_TEMP, path, true));
    EXPECT_EQ(path, root + u"/plain/tmp/");
}

TEST_F(CGlobalFoldersTest, WithoutAHomeFolderDataFoldersCannotBeNamed)
{
    // Removed after SetUp, which needed only the program folder. The data and documents folders
    // are both derived from HOME here.
    unsetenv("HOME");
    CString path(u"before");
    EXPECT_FALSE(global.GetFolder(CGlobal::FOLDER_DATA, path, true));
    // The path keeps its old text, whereas an unknown kind empties it. The two failures can be
    // told apart this way.
    EXPECT_EQ(path, u"before");
    EXPECT_FALSE(global.GetFolder(CGlobal::FOLDER_OUTPUT, path, true));
    EXPECT_FALSE(global.GetFilePath(CGlobal::FILE_TOOLS, path));
    EXPECT_EQ(path, u"before");
}

TEST_F(CGlobalFoldersTest, ProgramFilesAndDataFiles)
{
    const CString data = CString::FromUtf8(home.Root()) + u"/.local/share/Mirolan/Thornquaile/";
    struct Row {
        int kind;
        CString expected;
    };
    // Kinds 0 to 2 are per-user files in the data folder; 3 to 5 are read from beside the program.
    const Row rows[] = {
        {0, data + u"fav.cfg"},           {1, data + u"tools.cfg"},
        {2, data + u"vididx.cfg"},        {3, program + u"/Tips.txt"},
        {4, program + u"/Thorneq.chm"},   {5, program + u"/AC3.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        CString path;
        EXPECT_TRUE(global.GetFilePath(row.kind, path));
        EXPECT_EQ(path, row.expected);
    }
    CString path(u"unchanged");
    // An unknown file kind leaves the path alone, which differs from GetFolder with an unknown
    // folder kind.
    EXPECT_FALSE(global.GetFilePath(6, path));
    EXPECT_EQ(path, u"unchanged");

    // An override without its final separator still gives a file inside it.
    const CString moved = CString::FromUtf8(home.Root()) + u"/moved";
    global.SetFolderPath(CGlobal::FOLDER_DATA, moved);
    EXPECT_TRUE(global.GetFilePath(CGlobal::FILE_TOOLS, path));
    // The separator is put in when joining. Plain concatenation would have given /movedtools.cfg,
    // a file next to the folder.
    EXPECT_EQ(path, moved + u"/tools.cfg");
}

TEST_F(CGlobalFoldersTest, ProjectFoldersAreNamedAfterTheSanitisedTitle)
{
    const CString output = CString::FromUtf8(home.Root()) + u"/Documents/Thornquaile/";
    // The name for an unsaved project comes from the language file, so without it the last row
    // could not pass. Stopping here reports the loader's own error.
    ASSERT_TRUE(CLangModule::Get().LoadFile(TQ_TEST_SOURCE_DIR "/resources/lang/thornquaileENU.res"))
        << CLangModule::Get().GetLastError();
    TestDocument document;
    TestProject project;
    global.SetDocument(&project, &document);
    struct Row {
        const char16_t* path;
        const char16_t* folder;
    };
    // The folder name is the file name without its last extension, with one underscore for each
    // character that is not kept. In "My Disc (1)" the blank and both brackets are replaced,
    // giving My_Disc__1_. From ".hidden..tqp" the extension goes first, leaving ".hidden." and so
    // _hidden_.
    const Row rows[] = {
        {u"/projects/My Disc (1).tqp", u"My_Disc__1_/"},
        {u"/projects/.hidden..tqp", u"_hidden_/"},
        {u"/projects/plain", u"plain/"},
        {u"/projects/caf\u00E9.tqp", u"caf_/"},
        {u"", u"Untitled/"},  // never saved: text 210
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.path).ToUtf8());
        document.path = row.path;
        CString path;
        EXPECT_TRUE(global.GetProjectFolder(0, path));
        EXPECT_EQ(path, output + row.folder);
        EXPECT_TRUE(global.GetProjectFolder(1, path));
        EXPECT_EQ(path, output + row.folder + u"_cache/");
        // GetProjectFolder only works out the name; unlike GetFolder it must not create the cache
        // folder.
        EXPECT_FALSE(IsFolder(path));
    }
    // The document and project are locals that die before the fixture's CGlobal, so they are
    // unbound first.
    global.SetDocument(nullptr, nullptr);
}

TEST_F(CGlobalFoldersTest, RegStringValueSplitsItsPath)
{
    CRegStore& store = CRegStore::Instance();
    store.SetString(u"Software\\Maker", u"Value", u"three parts");
    store.SetString(u"", u"Top", u"at the root");
    struct Row {
        const char16_t* path;
        const char16_t* key;
        const char16_t* name;
        const char16_t* text;
    };
    // The last backslash separates key from value name and leading backslashes are dropped. A path
    // with no backslash names a value under the empty key. A missing value and a missing key both
    // give the default.
    const Row rows[] = {
        {u"Software\\Maker\\Value", u"Software\\Maker", u"Value", u"three parts"},
        {u"\\\\Software\\Maker\\Value", u"Software\\Maker", u"Value", u"three parts"},
        {u"Top", u"", u"Top", u"at the root"},
        {u"Software\\Maker\\Missing", u"Software\\Maker", u"Missing", u"default"},
        {u"Software\\Nothing\\Value", u"Software\\Nothing", u"Value", u"default"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.path).ToUtf8());
        CRegStringValue value(row.path, u"default");
        EXPECT_EQ(value.GetKeyPath(), row.key);
        EXPECT_EQ(value.GetValueName(), row.name);
        EXPECT_EQ(value.Get(), row.text);
    }

    // The text is kept after a successful read unless always-read is set.
    CRegStringValue cached(u"Software\\Maker\\Value", u"", false);
    CRegStringValue fresh(u"Software\\Maker\\Value", u"", true);
    // Neither object has been asked for its text yet. For the first to answer with the old text
    // below, it must have read the store while being constructed.
    store.SetString(u"Software\\Maker", u"Value", u"changed");
    EXPECT_EQ(cached.Get(), u"three parts");
    EXPECT_EQ(fresh.Get(), u"changed");
    // Read goes to the store even when the text is being kept, so it is the way to refresh such a
    // value.
    EXPECT_EQ(cached.Read(), u"changed");
}

TEST_F(CGlobalFoldersTest, SiblingProgramIsFoundOnlyWhenItsFileExists)
{
    CString path(u"untouched");
    // No BaseDir is stored yet, so there is no folder to look in and the caller's path stays as it
    // was.
    EXPECT_FALSE(global.FindSiblingProgram(&path));
    EXPECT_EQ(path, u"untouched");

    const std::string folder = home.Root() + "/sibling";
    std::filesystem::create_directories(folder);
    CRegStore::Instance().SetString(u"Software\\Mirolan\\Quillowmarsh\\Settings", u"BaseDir",
                                    CString::FromUtf8(folder));
    // The folder now exists and is registered, but the program file is not in it, so the answer is
    // still no.
    EXPECT_FALSE(global.FindSiblingProgram(&path));
    EXPECT_EQ(path, u"untouched");

    std::ofstream(folder + "/Quillowmarsh") << "program";
    // A null pointer is allowed and asks just whether the program is there.
    EXPECT_TRUE(global.FindSiblingProgram(nullptr));
    EXPECT_TRUE(global.FindSiblingProgram(&path));
    EXPECT_EQ(path, CString::FromUtf8(folder) + u"/Quillowmarsh");
}

}  // namespace
