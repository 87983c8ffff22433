/*
 * Gives each build test a private world and the tools to run and inspect a build in it. SetUp
 * makes a fresh folder, points HOME and the program folder into it and makes the fixture's project
 * the current document; TearDown undoes this in an order that lets the worker finish first. In
 * between, a test fills the project, calls Build, which waits for the task while the owner window
 * collects its rows, and then reads those rows and the files in the cache and output folders.
 */
#include "tests/create/pipeline/BuildTestSupport.h"

#include "tests/fixtures/SampleDescription.h"

#include "model/import/ProjectDescription.h"
#include "model/tracks/CDvdTrack.h"

#include <array>
#include <cstdio>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace buildtest {

// Maps each file name to its inode, size and modification time in nanoseconds (2 s and 5 ns give
// 2000000005). A file replaced by an equal copy thus still differs by inode or time. A folder that
// cannot be opened gives an empty map.
std::map<std::string, Stamp> Stamps(const fs::path& folder)
{
    std::map<std::string, Stamp> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0)
            continue;
        out[entry.path().filename().string()] = {static_cast<std::uintmax_t>(st.st_ino),
                                                  static_cast<std::uintmax_t>(st.st_size),
                                                  static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL +
                                                      st.st_mtim.tv_nsec};
    }
    return out;
}

void BuildTest::SetUp()
{
    // Process id and clock together keep apart the folders of tests run one after another or in
    // parallel.
    m_root = fs::temp_directory_path() /
             ("tq-build-" + std::to_string(getpid()) + "-" +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(m_root / "media");
    fs::create_directories(m_root / "program");
    if (const char* home = std::getenv("HOME"))
        m_savedHome = home;
    setenv("HOME", m_root.c_str(), 1);
    // The XDG variables would take precedence over HOME and lead settings or output out of the
    // private folder.
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");
    CGlobal::Instance().SetProgramFolder(U((m_root / "program").string()));
    RegisterAudioAssetKind();
    RegisterMpegAssetKind();
    CAssetManager::Instance().Purge(true, true);
    CGlobal::Instance().SetDocument(&m_project, nullptr);
    ASSERT_TRUE(m_owner.CreateMessageWindow(u"job list"));
}

void BuildTest::TearDown()
{
    // The worker must be idle before the document is detached and the project emptied.
    m_task.Stop(0);
    m_task.WaitUntilIdle();
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    m_project.Reset();
    CAssetManager::Instance().Purge(true, true);
    m_owner.DestroyWindow();
    setenv("HOME", m_savedHome.c_str(), 1);
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

// Clears the old rows first, so End and Lines speak of this build alone. True means that the task
// ran to its end, not that it succeeded: a cancelled or failed build also gives true, and the
// outcome is in End.
bool BuildTest::Build(CBuildTask& task)
{
    m_owner.rows.clear();
    if (!task.Start(m_owner))
        return false;
    return ::PumpMessagesUntil([&task] { return !task.IsRunning(); }, 600000) != FALSE;
}

// Needs a track at index 0. An empty result means success, so a failure without text is returned
// as "<failed>".
std::string BuildTest::BuildOneTrack()
{
    m_project.SetFirstPlay(m_project.GetTrackAt(0));
    EXPECT_TRUE(Build());
    const Row* end = m_owner.End();
    if (end == nullptr)
        return "<no end>";
    if (end->value == CProgressTask::OUTCOME_DONE)
        return std::string();
    return end->text.empty() ? "<failed>" : end->text;
}

// The arguments pass through the shell, so callers quote what it would interpret. The -y option
// lets a test replace a media file it made earlier.
bool BuildTest::Ffmpeg(const std::string& arguments)
{
    const std::string command = "ffmpeg -nostdin -loglevel error -y " + arguments;
    return std::system(command.c_str()) == 0;
}

// Columns repeat every three pixels by X mod 3: 0 is black, 1 is red (only r is 255) and 2 is
// white. Column 4, for example, is red. The backslashes keep ffmpeg from reading the commas as
// filter separators.
bool BuildTest::ColumnsPicture(const std::string& path)
{
    return Ffmpeg("-f lavfi -i 'nullsrc=s=760x300,format=rgb24,geq=r=255*gte(mod(X\\,3)\\,1):"
                  "g=255*eq(mod(X\\,3)\\,2):b=255*eq(mod(X\\,3)\\,2)' -frames:v 1 " + path);
}

void BuildTest::InstallShapePicture() const
{
    fs::create_directories(m_root / "program" / "shapes");
    fs::copy_file(fs::path(TQ_TEST_SOURCE_DIR) / "resources" / "shapes" / "GenericBlack.bmp",
                  m_root / "program" / "shapes" / "GenericBlack.bmp", fs::copy_options::overwrite_existing);
}

void BuildTest::LoadSample()
{
    fixtures::SampleDescription sample;
    ASSERT_TRUE(fixtures::MakeSampleDescription((m_root / "media").string(), sample));
    ASSERT_TRUE(LoadProjectDescription(m_project, U(sample.path)));
    ASSERT_EQ(m_project.GetTrackCount(), 2);
    ASSERT_EQ(m_project.GetMenuCount(), 2);
}

CAssetToken BuildTest::Token(const std::string& name)
{
    CAssetToken token;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(CAssetManager::Instance().MakeToken(U(Media(name)), token), 0) << name;
    return token;
}

fs::path BuildTest::OutputFolder() const
{
    CString folder;
    CGlobal::Instance().GetProjectFolder(0, folder);
    const fs::path path(S(folder));
    // A path ending in a slash has an empty filename, so "/a/b/" becomes "/a/b"; one without the
    // slash is kept.
    return path.filename().empty() ? path.parent_path() : path;
}

fs::path BuildTest::CacheFolder() const
{
    CString folder;
    CGlobal::Instance().GetProjectFolder(1, folder);
    const fs::path path(S(folder));
    return path.filename().empty() ? path.parent_path() : path;
}

// Returns the command's standard output only; its exit status is dropped, and a pipe that cannot
// be opened gives an empty string. Lines longer than the buffer arrive in pieces and are joined.
std::string Capture(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    std::array<char, 4096> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()))
        out += buffer.data();
    return out;
}

std::map<std::string, std::string> Digests(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    std::error_code ec;
    // Feeding the file through standard input keeps its name out of the md5sum output, so equal
    // contents give equal strings.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        out[entry.path().filename().string()] = Capture("md5sum < '" + entry.path().string() + "'");
    return out;
}

} // namespace buildtest
