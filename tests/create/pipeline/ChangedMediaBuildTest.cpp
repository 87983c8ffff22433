// Media files replaced on disk while the project is open, or while it is
// built: the cache never gives back a product made from the old files. After a restart
// (the project's objects made afresh, the same cache), and after Clear cache
// and build in the same session, the disc is byte for byte a clean build's.
// A file moved away while the project is open is named before the build and
// is built as a fresh start builds it. A file that changes while the build
// reads it fails the build, naming it, and the last disc stays.

#include "tests/create/pipeline/ChangedMediaProject.h"

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CMenuVisual.h"
#include "model/objects/ProjectFile.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

#include <cstdio>
#include <regex>
#include <utility>
#include <vector>

using namespace buildtest;

namespace {

using Replacements = std::vector<std::pair<std::string, std::string>>; // spare, target

class ChangedMediaBuildTest : public ChangedMediaTest {
protected:
    enum class Then { Restart, ClearCache };

    /// Builds, replaces the files with the project open and builds again,
    /// then goes on as `then` says and builds; that disc must be a clean
    /// build's of the same files, and so must the open project's build where
    /// `openToo` says so.
    void ExpectCleanDiscAfter(const Replacements& replacements, Times times, Then then, bool openToo = false)
    {
        ASSERT_NO_FATAL_FAILURE(BuildDone());
        const auto first = DiscDigests();
        for (const auto& [spare, target] : replacements)
            ASSERT_NO_FATAL_FAILURE(Replace(spare, target, times));
        ASSERT_NO_FATAL_FAILURE(BuildDone());
        const auto open = DiscDigests();
        const std::string openSaid = Said();
        if (then == Then::Restart) {
            ASSERT_NO_FATAL_FAILURE(StartAfresh());
        } else {
            ASSERT_TRUE(m_task.ClearCache()) << S(m_task.GetMessageText());
        }
        ASSERT_NO_FATAL_FAILURE(BuildDone());
        const auto built = DiscDigests();
        const std::string said = Said();
        const auto clean = CleanBuild();
        ASSERT_FALSE(clean.empty());
        EXPECT_NE(clean, first) << "the replacements change the disc";
        EXPECT_EQ(built, clean) << said;
        if (openToo) {
            EXPECT_EQ(open, clean) << "the open project's build\n" << openSaid;
        }
    }

    /// The build failed naming the file of media/<target> as changed while
    /// the disc was being built.
    void ExpectChangedFile(const std::string& target) const
    {
        const Row* end = m_owner.End();
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->value, CProgressTask::OUTCOME_FAILED) << "the build said done\n" << Said();
        const std::string named = "the file " + Media(target) + " changed while the disc was being built";
        EXPECT_NE(end->text.find(named), std::string::npos) << end->text;
    }

    /// The length lsdvd gives the title of the output's disc, in seconds;
    /// -1 without one.
    double TitleSeconds(int title) const
    {
        const std::string lsdvd = Capture("lsdvd '" + OutputFolder().string() + "' 2>/dev/null");
        char number[8];
        std::snprintf(number, sizeof number, "%02d", title);
        const std::regex length("Title: " + std::string(number) + R"(, Length: (\d+):(\d+):([\d.]+))");
        std::smatch found;
        if (!std::regex_search(lsdvd, found, length))
            return -1;
        return std::stoi(found[1]) * 3600 + std::stoi(found[2]) * 60 + std::stod(found[3]);
    }
};

} // namespace

TEST_F(ChangedMediaBuildTest, AfterARestartPicturesReplacedWhileOpenAreEncodedAgain)
{
    ExpectCleanDiscAfter({{"bg-new.bmp", "pictures/bg.bmp"}, {"btn-new.bmp", "pictures/btn.bmp"}}, Times::New,
                         Then::Restart);
}

TEST_F(ChangedMediaBuildTest, APictureReplacedWithinOneSecondByOneOfTheSameSizeIsNoticed)
{
    ExpectCleanDiscAfter({{"bg-new.bmp", "pictures/bg.bmp"}}, Times::SameSecond, Then::Restart);
}

TEST_F(ChangedMediaBuildTest, AfterARestartAMenuWhoseSoundGotLongerIsMadeAgain)
{
    ExpectCleanDiscAfter({{"snd-long.ac3", "movies/snd.ac3"}}, Times::New, Then::Restart);
}

TEST_F(ChangedMediaBuildTest, ClearCacheAndBuildInTheSameSessionGivesACleanDisc)
{
    ExpectCleanDiscAfter({{"snd-long.ac3", "movies/snd.ac3"}}, Times::New, Then::ClearCache);
}

TEST_F(ChangedMediaBuildTest, PicturesReplacedDuringTheBuildAreNotStoredForTheNewFiles)
{
    // The pictures change while the track is multiplexed, before the menus
    // are made from what was read of them: that build names the first of
    // them and makes no disc, and a restart's build must not find the old
    // pictures again.
    bool replaced = false;
    m_owner.onMessage = [&](const Row& row) {
        if (!replaced && row.text.rfind("Multiplexing T", 0) == 0) {
            replaced = true;
            Replace("bg-new.bmp", "pictures/bg.bmp");
            Replace("btn-new.bmp", "pictures/btn.bmp");
        }
    };
    ASSERT_TRUE(Build());
    m_owner.onMessage = nullptr;
    ASSERT_TRUE(replaced) << Said();
    ASSERT_NO_FATAL_FAILURE(ExpectChangedFile("pictures/bg.bmp"));
    EXPECT_FALSE(fs::exists(VideoTs()));
    ASSERT_NO_FATAL_FAILURE(StartAfresh());
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    const auto built = DiscDigests();
    const std::string said = Said();
    EXPECT_EQ(built, CleanBuild()) << said;
}

// A file overwritten in place while the build reads it, as an exporter
// writing over the file the project uses does: what was made of it may hold
// part of each version, so the build fails naming the file, and the last
// disc stays as it was, its title the whole video. Each file is replaced as
// the row named begins, everything being made again (the cache cleared).
TEST_F(ChangedMediaBuildTest, AFileOverwrittenWhileTheBuildReadsItFailsTheBuildAndKeepsTheLastDisc)
{
    const struct {
        const char* name;
        const char* row; // the row at whose start the file is overwritten
        const char* spare;
        const char* target;
    } rows[] = {
        {"the track's video as it is multiplexed", "Multiplexing T", "clip-short.m2v", "movies/clip.m2v"},
        {"a menu's background video as it is encoded", "Encoding the picture of A", "loop-new.mpg", "movies/loop.mpg"},
        {"a menu's sound as it is multiplexed", "Multiplexing A", "snd-long.ac3", "movies/snd.ac3"},
    };
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    const auto last = DiscDigests();
    EXPECT_NEAR(TitleSeconds(1), 2.0, 0.1);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path original = m_root / "original";
        fs::copy_file(Media(row.target), original, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(m_task.ClearCache()) << S(m_task.GetMessageText());
        bool replaced = false;
        m_owner.onMessage = [&](const Row& message) {
            if (!replaced && message.text == row.row) {
                replaced = true;
                Replace(row.spare, row.target);
            }
        };
        ASSERT_TRUE(Build());
        m_owner.onMessage = nullptr;
        ASSERT_TRUE(replaced) << Said();
        ASSERT_NO_FATAL_FAILURE(ExpectChangedFile(row.target));
        EXPECT_EQ(DiscDigests(), last) << "the last disc stays";
        EXPECT_NEAR(TitleSeconds(1), 2.0, 0.1);
        fs::copy_file(original, Media(row.target), fs::copy_options::overwrite_existing);
    }
}

// A sound replaced by another of the same size whose modification time was
// set back to the old one's to the nanosecond (cp -p, touch -r, rsync -t, an
// archive unpacked): the open project reads it again, and neither its build
// nor a restart's finds the track made of the old sound in the cache.
TEST_F(ChangedMediaBuildTest, ASoundReplacedKeepingItsSizeAndTimeIsBuiltAgain)
{
    ExpectCleanDiscAfter({{"tone-new.wav", "movies/tone.wav"}}, Times::Restored, Then::Restart, true);
}

// A still background moved away while the project is open, once its picture
// was read (the menu editor showed it): the check before the build names it
// with its menu, as a fresh start names it when the project opens, and the
// disc is the one a fresh start of the same project file builds, never one
// made from the picture memory still holds.
TEST_F(ChangedMediaBuildTest, ABackgroundMovedAwayWhileOpenIsNamedAndNotBuiltFromMemory)
{
    CMemFile saved;
    {
        CArchive ar(&saved, CArchive::store);
        SerializeProjectFile(ar, m_project);
        ar.Close();
    }
    CDvdMenu* menu = m_project.GetMenuAt(0);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(CAssetManager::Instance().GetAsset(menu->GetBackground()->GetVisual()->GetToken()), nullptr);
    fs::rename(Media("pictures/bg.bmp"), Media("spare/moved.bmp"));
    const std::string named = Media("pictures/bg.bmp") + " of the menu M does not exist.";

    ASSERT_NO_FATAL_FAILURE(BuildDone());
    const auto open = DiscDigests();
    const std::string said = Said();
    EXPECT_NE(said.find(named), std::string::npos) << said;

    // A fresh start: the project file read by a new run, an empty cache.
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    m_project.Reset();
    CAssetManager::Instance().Purge(true, true);
    CGlobal::Instance().SetDocument(&m_project, nullptr);
    saved.SeekToBegin();
    {
        CArchive ar(&saved, CArchive::load);
        LoadProjectFile(ar, m_project);
    }
    CStringList videos;
    CStringList others;
    m_project.FindMissingMedia(videos, others);
    ASSERT_EQ(others.GetCount(), 1);
    EXPECT_EQ(S(others.GetHead()), named) << "what a fresh start says when the project opens";
    std::error_code ec;
    fs::remove_all(CacheFolder(), ec);
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    EXPECT_NE(Said().find(named), std::string::npos) << Said();
    EXPECT_EQ(open, DiscDigests()) << said;
}
