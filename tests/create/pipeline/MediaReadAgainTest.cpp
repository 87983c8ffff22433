// Files read again from disk as the windows ask about them: a project object
// is made from one of them when a file it draws or times from is one, and
// nothing else is.

#include "tests/create/pipeline/ChangedMediaProject.h"

#include "assets/core/CAssetManager.h"
#include "create/pipeline/CMediaFilesReadAgain.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"

#include <vector>

using namespace buildtest;

namespace {

TEST_F(ChangedMediaTest, AFileReadAgainNamesOnlyWhatIsMadeFromIt)
{
    fs::copy_file(Media("movies/tone.wav"), Media("spare/tone-again.wav"));
    CDvdMenu* still = m_project.GetMenuAt(0);
    CDvdMenu* moving = m_project.GetMenuAt(1);
    CDvdTrack* track = m_project.GetTrackAt(0);
    CDvdTrackMark* mark = track->AddMark(0, 25, u"");
    CDvdPlayList* list = m_project.AddPlayList(-1, nullptr);
    ASSERT_TRUE(still && moving && track && mark && list && still->GetButtonAt(0));
    list->InsertAt(track, -1);
    // The objects asked about, in this order.
    const std::vector<const CObject*> objects = {still,          still->GetButtonAt(0), still->GetBackground(),
                                                 moving,         track,                 mark,
                                                 list,           &m_project};
    struct Row {
        const char* name;
        const char* spare;
        const char* target;
        std::vector<bool> madeFrom;
    };
    const Row rows[] = {
        {"the still menu's button picture", "btn-new.bmp", "pictures/btn.bmp", {1, 1, 0, 0, 0, 0, 0, 0}},
        {"the still menu's background", "bg-new.bmp", "pictures/bg.bmp", {1, 0, 1, 0, 0, 0, 0, 0}},
        {"the moving menu's sound", "snd-long.ac3", "movies/snd.ac3", {0, 0, 0, 1, 0, 0, 0, 0}},
        {"the track's sound", "tone-again.wav", "movies/tone.wav", {0, 0, 0, 0, 1, 1, 1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(Replace(row.spare, row.target));
        std::vector<CAsset*> readAgain;
        ASSERT_EQ(CAssetManager::Instance().ReadChangedAssets(&readAgain), 1);
        const CMediaFilesReadAgain files(readAgain);
        std::vector<bool> answers;
        for (const CObject* object : objects)
            answers.push_back(files.MadeFromOne(object));
        EXPECT_EQ(answers, row.madeFrom);
    }
    // Nothing read again names nothing.
    const CMediaFilesReadAgain none(std::vector<CAsset*>{});
    for (const CObject* object : objects)
        EXPECT_FALSE(none.MadeFromOne(object));
}

} // namespace
