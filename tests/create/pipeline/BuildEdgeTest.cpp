// The build task's edge cases as one table of recorded rows, outcome and
// message, and the clearing of the encode cache.

#include "tests/create/pipeline/BuildTestSupport.h"
#include "tests/fixtures/SampleDescription.h"

#include "assets/core/CAsset.h"
#include "assets/core/CAssetKinds.h"
#include "assets/loaders/CAudioInfo.h"
#include "core/text/CResString.h"
#include "create/pipeline/CBuildStep.h"
#include "create/pipeline/CEncodeCache.h"
#include "model/import/ProjectDescription.h"
#include "model/tracks/CDvdTrack.h"

#include <fstream>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace buildtest;

namespace {

// An audio file of a coding the disc does not know (a DTS-like format word),
// which the asset checks let through.
class OddAudioAsset : public CAsset {
public:
    // Answers with fixed values and never opens the file, so what a test writes into the file has
    // no effect on the result. The figures fit together: 48000 samples at 48000 a second make one
    // second of two-channel sound.
    class Info : public CAudioInfo {
    public:
        // Keeps a reference to the asset, not a copy. The asset holds this object as a member, so
        // the reference is good for as long as the object exists.
        explicit Info(CAsset& asset) : m_asset(asset) {}
        CAsset* GetAsset() const override { return &m_asset; }
        int CheckDvdAudio(int) override { return 0; }
        int CheckLayer2At44100(int) override { return 330; }
        int GetStreamCount() override { return 1; }
        int GetChannels(int) override { return 2; }
        int GetType(int) override { return 0x8800; }
        std::int64_t GetSampleCount(int) override { return 48000; }
        int GetSampleRate(int) override { return 48000; }
        double GetBitRate(int) override { return 768.0; }
        int GetBitsPerSample(int) override { return 0; }
        // Sets both ids in one statement: the stream has neither an id nor a sub-id.
        void GetStreamIds(int, int& id, int& subId) override { id = subId = -1; }

    private:
        CAsset& m_asset;
    };

    OddAudioAsset(CAssetManager& manager, const CAssetToken& token) : CAsset(manager, token), m_info(*this) {}
    // Hands out the address of the member, so the asset still owns it and the caller must not
    // delete it. Any other capability is left to the base class.
    CAssetInterface* GetInterface(DWORD id) override
    {
        return id == ASSET_CAP_AUDIO_INFO ? &m_info : CAsset::GetInterface(id);
    }
    // Reports success without reading anything, so even a file of plain text loads as audio.
    int Load() override { return 0; }
    void Unload() override {}

private:
    Info m_info;
};

CAsset* MakeOddAudio(CAssetManager& manager, const CAssetToken& token, const CString&)
{
    return new OddAudioAsset(manager, token);
}

// Gives a string resource in the form the recorded rows use, so that expected and recorded text
// can be compared directly.
std::string Text(UINT id)
{
    return S(CResString(id));
}

using BuildEdgeTest = BuildTest;

} // namespace

TEST_F(BuildEdgeTest, OutcomesMessagesAndRowsOfTheEdgeCases)
{
    // Before the audio kind: ".m2a" files of this test are of the odd coding.
    RegisterAssetKind({50, u"m2a", MakeOddAudio, nullptr});
    // One row of the table. `prepare` runs after the project is reset and before the build,
    // `check` after it. `message` is a function, so the expected text is worked out when it is
    // compared and can depend on the project as `prepare` left it.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        int outcome;
        std::function<std::string()> message;
        std::function<void()> check;
    };
    const fs::path output = OutputFolder();
    const fs::path cacheMap = CacheFolder() / "cache.map";
    const Case cases[] = {
        {"a stop before the check: cancelled, no folder",
         [&] {
             // Stops at whichever message arrives first. No sample is loaded, so the project has
             // no tracks and would fail the check: the cancelled outcome shows that the stop wins
             // over those errors.
             m_owner.onMessage = [&](const Row&) { m_task.Stop(0); };
         },
         CProgressTask::OUTCOME_CANCELLED, [] { return std::string("USER_INTERRUPTED"); },
         [&] {
             EXPECT_FALSE(fs::exists(output));
             ASSERT_FALSE(m_owner.rows.empty());
             // The first row must be the check's heading, which shows that the stop came while
             // that step was being announced.
             EXPECT_EQ(m_owner.rows.front().text, Text(CBuildTask::kVerifyHeadingText));
         }},
        // A stop seen as a track's or a menu's heading row begins gives the
        // same message as a stop anywhere else.
        {"a stop at the first track's heading: cancelled, USER_INTERRUPTED",
         [&] {
             LoadSample();
             m_owner.onMessage = [&](const Row& row) {
                 // Matches both the kind of message and the heading's text, so other rows that
                 // mention the track do not trigger the stop.
                 if (row.message == CProgressTask::WM_TASK_BEGINSTEP && row.text == "Building Film")
                     m_task.Stop(0);
             };
         },
         CProgressTask::OUTCOME_CANCELLED, [] { return std::string("USER_INTERRUPTED"); },
         [&] { EXPECT_FALSE(fs::exists(CacheFolder() / "Track1.vob")); }},
        {"a stop at the second menu's heading: cancelled, USER_INTERRUPTED",
         [&] {
             LoadSample();
             m_owner.onMessage = [&](const Row& row) {
                 if (row.message == CProgressTask::WM_TASK_BEGINSTEP && row.text == "Building Second menu")
                     m_task.Stop(0);
             };
         },
         CProgressTask::OUTCOME_CANCELLED, [] { return std::string("USER_INTERRUPTED"); },
         [&] { EXPECT_FALSE(fs::exists(CacheFolder() / "Menu2.vob")); }},
        {"a project that does not validate: errors before warnings, no folder",
         [&] {
             m_project.Reset(); // no tracks (an error) and no first play (a warning)
         },
         CProgressTask::OUTCOME_FAILED, [] { return Text(CBuildTask::kVerifyFailedText); },
         [&] {
             EXPECT_FALSE(fs::exists(output));
             const std::vector<std::string> lines = m_owner.Lines(1);
             ASSERT_GE(lines.size(), 2u);
             bool warned = false;
             for (const std::string& line : lines) {
                 // `rfind` with position 0 tests for a prefix: a line counts as a warning when it
                 // begins with resource text 397.
                 const bool warning = line.rfind(Text(397), 0) == 0;
                 EXPECT_FALSE(warned && !warning) << "an error after a warning: " << line;
                 // Stays true once set, so a single error after a warning is caught. For error,
                 // warning, error, the third line finds `warned` true and `warning` false, and the
                 // check above fails.
                 warned = warned || warning;
             }
             // Without this the loop would also pass on a list of errors alone, where the order
             // proves nothing.
             EXPECT_TRUE(warned);
         }},
        {"an output folder that cannot be made: failed with 379, no cache map",
         [&] {
             LoadSample();
             // The parent must exist or the file below could not be created. That file then holds
             // the output folder's name, so no folder can be made there; the loop removes it
             // before the next case.
             fs::create_directories(output.parent_path());
             std::ofstream(output.string()) << "a file in the way";
         },
         CProgressTask::OUTCOME_FAILED,
         [&] {
             CString folder;
             CGlobal::Instance().GetProjectFolder(0, folder);
             CString text;
             text.Format(CResString(CBuildTask::kFolderText), folder.GetString());
             return S(text);
         },
         [&] { EXPECT_FALSE(fs::exists(cacheMap)); }},
        {"a track failing with 602: no menus, the map keeps the first track",
         [&] {
             LoadSample();
             std::ofstream(Media("odd.m2a")) << "not really audio";
             // Index 1 is the second track, so the first one is built before the failure. That is
             // why the check expects Track1.vob but not Track2.vob.
             ASSERT_EQ(m_project.GetTrackAt(1)->SetAudio(Token("odd.m2a"), 0, 1), 0);
         },
         CProgressTask::OUTCOME_FAILED,
         [&] {
             return "Track \"Extra\": the audio of " + Media("odd.m2a") +
                    " is in a coding the disc cannot hold (MUX_BAD_AUDIO_TYPE)";
         },
         [&] {
             EXPECT_TRUE(fs::exists(CacheFolder() / "Track1.vob"));
             EXPECT_FALSE(fs::exists(CacheFolder() / "Track2.vob"));
             EXPECT_FALSE(fs::exists(CacheFolder() / "Menu1.vob"));
             // The sample's media are written anew for each case: the check
             // may say the video was read again, but no work follows.
             const std::string readAgain = S(CResString(CBuildTask::kReadAgainText));
             // The part of the message after its "%s", the two characters of the placeholder
             // skipped. A line can then be recognised by its ending, whatever file name was filled
             // in.
             const std::string readAgainTail = readAgain.substr(readAgain.find("%s") + 2);
             for (const std::string& line : m_owner.Lines(0))
                 EXPECT_TRUE(line.find("extra.mpg") == std::string::npos || line.ends_with(readAgainTail))
                     << "work after the failed check: " << line;
             // A new cache object on the same folder shows the map as the build left it on disk,
             // not the task's own state.
             CEncodeCache cache(U(CacheFolder().string()));
             int vobs = 0;
             POSITION pos = cache.GetMap().GetStartPosition();
             while (pos) {
                 CString key, value;
                 cache.GetMap().GetNextAssoc(pos, key, value);
                 // Adds one for each key that begins with '0'. The total must come to 1, for the
                 // one track that was finished.
                 vobs += key[0] == u'0';
                 // A value must name an existing file unless its key begins with 'h', so the
                 // failed build may not leave entries that point to missing files.
                 EXPECT_TRUE(fs::exists(S(value)) || key[0] == u'h') << S(key);
             }
             EXPECT_EQ(vobs, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler of the case before would otherwise still be set and could stop this build.
        m_owner.onMessage = nullptr;
        m_project.Reset();
        std::error_code ec;
        // Must come before `prepare`, which may put a file of its own at this path. The error code
        // form does not throw when there is nothing to remove.
        fs::remove_all(output, ec);
        c.prepare();
        // True here says that the build ran, not that it succeeded: failed and cancelled cases
        // pass this line too. The outcome is read from the end row below.
        ASSERT_TRUE(Build());
        m_owner.onMessage = nullptr;
        const Row* end = m_owner.End();
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->value, c.outcome);
        EXPECT_EQ(end->text, c.message());
        EXPECT_EQ(S(m_task.GetMessageText()), c.message());
        c.check();
    }
}

TEST_F(BuildEdgeTest, ClearingTheCacheDeletesFilesAndReportsAMapThatStays)
{
    const fs::path cache = CacheFolder();
    fs::create_directories(cache / "sub");
    std::ofstream((cache / "Track1.vob").string()) << "vob";
    std::ofstream((cache / "cache.map").string()) << "map";
    EXPECT_TRUE(m_task.ClearCache());
    EXPECT_FALSE(fs::exists(cache / "Track1.vob"));
    EXPECT_FALSE(fs::exists(cache / "cache.map"));
    EXPECT_TRUE(fs::exists(cache / "sub")) << "folders are skipped";

    // A map that cannot be deleted (a folder of that name: the tests run as root).
    std::ofstream((cache / "Menu1.vob").string()) << "vob";
    // A folder in the map's place makes its deletion fail while Menu1.vob can still be deleted, so
    // one call shows both the failure report and the clearing of the rest.
    fs::create_directories(cache / "cache.map");
    EXPECT_FALSE(m_task.ClearCache());
    EXPECT_EQ(S(m_task.GetMessageText()), Text(CBuildTask::kClearCacheText));
    EXPECT_FALSE(fs::exists(cache / "Menu1.vob")) << "the other files go anyway";
}

TEST_F(BuildEdgeTest, ClearingTheCacheDuringABuildDeletesNothing)
{
    LoadSample();
    // Starts as true, and `files` as 0, so the checks below fail if the heading never arrives and
    // the handler never tries to clear.
    bool cleared = true;
    std::size_t files = 0;
    m_owner.onMessage = [&](const Row& row) {
        if (row.message == CProgressTask::WM_TASK_BEGINSTEP && row.text.find("Main menu") != std::string::npos) {
            // Counted before the attempt: a number above 0 proves there were files that a clearing
            // could have deleted.
            files = Stamps(CacheFolder()).size();
            cleared = m_task.ClearCache();
        }
    };
    ASSERT_TRUE(Build());
    m_owner.onMessage = nullptr;
    EXPECT_FALSE(cleared);
    EXPECT_EQ(S(m_task.GetMessageText()), Text(CBuildTask::kClearCacheText));
    EXPECT_GT(files, 0u);
    EXPECT_TRUE(fs::is_regular_file(CacheFolder() / "Track1.vob")) << "nothing was deleted";
    ASSERT_NE(m_owner.End(), nullptr);
    // The refused clearing must not disturb the build, which still runs to its normal end.
    EXPECT_EQ(m_owner.End()->value, CProgressTask::OUTCOME_DONE);

    // Without a bound project nothing starts.
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    EXPECT_FALSE(m_task.Start(m_owner));
    EXPECT_FALSE(m_task.IsRunning());
}

TEST(FileHasDataTest, OnlyAReadableFileWithDataCounts)
{
    // A writable array, not a pointer to a literal, because mkdtemp writes the name it chose over
    // the X's.
    char pattern[] = "/tmp/tq-filehasdata-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder(pattern);
    // mkdtemp gives access to the owner alone. The child below runs as another user and must be
    // able to enter the folder, or "locked.vob" would be refused because of the folder and not
    // because of its own mode.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    std::ofstream((folder / "data.vob").string()) << "vob";
    // Opened and closed without a write, which leaves a file of zero bytes.
    std::ofstream((folder / "empty.vob").string());
    std::ofstream((folder / "locked.vob").string()) << "vob";
    // Set after the text is written. Write permission alone remains, so the file has data but its
    // mode lets nobody read it.
    fs::permissions(folder / "locked.vob", fs::perms::owner_write);
    fs::create_directories(folder / "folder.vob");
    const auto has = [&](const char* name) { return CBuildStep::FileHasData(U((folder / name).string())); };
    EXPECT_TRUE(has("data.vob"));
    EXPECT_FALSE(has("empty.vob"));
    EXPECT_FALSE(has("missing.vob"));
    EXPECT_FALSE(has("folder.vob"));

    // A file with data that cannot be opened for reading. Root opens any
    // file, so the check runs in a child that has given up root.
    if (geteuid() != 0) {
        EXPECT_FALSE(has("locked.vob"));
    } else {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child leaves through the system call itself: the thread
            // checker's end would take a thread the parent has finished and
            // not joined yet (an earlier test's index job) for one leaked here.
            const auto leave = [](int code) { syscall(SYS_exit_group, code); };
            // The group goes first: once the user id is given up, the process no longer has the
            // right to change its group.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                leave(2);
            // The answer travels back as the exit code, since the child's memory is its own and a
            // failed expectation there would not reach the parent.
            leave(has("locked.vob") ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The exit code below has a meaning only if the child exited by itself and was not ended
        // by a signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: taken as a hit; 2: could not give up root";
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}
