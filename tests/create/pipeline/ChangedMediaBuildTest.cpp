// Media files replaced on disk while the project is open, or while it is
// built: the cache never gives back a product made from the old files. After a restart
// (the project's objects made afresh, the same cache), and after Clear cache
// and build in the same session, the disc is byte for byte a clean build's.
// A file moved away while the project is open is named before the build and
// is built as a fresh start builds it.

#include "tests/create/pipeline/ChangedMediaProject.h"

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CMenuVisual.h"
#include "model/objects/ProjectFile.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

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
    // are made from what was read of them: that build may show the old
    // pictures, but a restart's build must not find them again.
    bool replaced = false;
    m_owner.onMessage = [&](const Row& row) {
        if (!replaced && row.text.rfind("Multiplexing T", 0) == 0) {
            replaced = true;
            Replace("bg-new.bmp", "pictures/bg.bmp");
            Replace("btn-new.bmp", "pictures/btn.bmp");
        }
    };
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    m_owner.onMessage = nullptr;
    ASSERT_TRUE(replaced) << Said();
    const auto during = DiscDigests();
    ASSERT_NO_FATAL_FAILURE(StartAfresh());
    ASSERT_NO_FATAL_FAILURE(BuildDone());
    const auto built = DiscDigests();
    const std::string said = Said();
    const auto clean = CleanBuild();
    EXPECT_NE(during, clean) << "the build made the menu of the pictures it had read";
    EXPECT_EQ(built, clean) << said;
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
