// Media files replaced on disk while the project is open, or while it is
// built: the cache never gives back a product made from the old files. After a restart
// (the project's objects made afresh, the same cache), and after Clear cache
// and build in the same session, the disc is byte for byte a clean build's.

#include "tests/create/pipeline/ChangedMediaProject.h"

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
    /// build's of the same files.
    void ExpectCleanDiscAfter(const Replacements& replacements, bool sameSecond, Then then)
    {
        ASSERT_NO_FATAL_FAILURE(BuildDone());
        const auto first = DiscDigests();
        for (const auto& [spare, target] : replacements)
            ASSERT_NO_FATAL_FAILURE(Replace(spare, target, sameSecond));
        ASSERT_NO_FATAL_FAILURE(BuildDone()); // the open project's build, whatever it gives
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
    }
};

} // namespace

TEST_F(ChangedMediaBuildTest, AfterARestartPicturesReplacedWhileOpenAreEncodedAgain)
{
    ExpectCleanDiscAfter({{"bg-new.bmp", "pictures/bg.bmp"}, {"btn-new.bmp", "pictures/btn.bmp"}}, false,
                         Then::Restart);
}

TEST_F(ChangedMediaBuildTest, APictureReplacedWithinOneSecondByOneOfTheSameSizeIsNoticed)
{
    ExpectCleanDiscAfter({{"bg-new.bmp", "pictures/bg.bmp"}}, true, Then::Restart);
}

TEST_F(ChangedMediaBuildTest, AfterARestartAMenuWhoseSoundGotLongerIsMadeAgain)
{
    ExpectCleanDiscAfter({{"snd-long.ac3", "movies/snd.ac3"}}, false, Then::Restart);
}

TEST_F(ChangedMediaBuildTest, ClearCacheAndBuildInTheSameSessionGivesACleanDisc)
{
    ExpectCleanDiscAfter({{"snd-long.ac3", "movies/snd.ac3"}}, false, Then::ClearCache);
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
