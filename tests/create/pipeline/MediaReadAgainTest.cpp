// Files read again from disk as the windows ask about them: a project object
// is made from one of them when a file it draws or times from is one, and
// nothing else is. The build's own look for changed files tells the windows
// so too, never to show everything again, and a picture gone meanwhile is
// let go as a fresh start leaves it.

#include "tests/create/pipeline/ChangedMediaProject.h"

#include "assets/core/CAssetManager.h"
#include "create/pipeline/CMediaFilesReadAgain.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CMenuVisual.h"
#include "model/objects/ProjectFile.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"

#include <string>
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

// Every change the windows hear while the build starts, with the answers of
// a files-read-again hint for the objects asked about.
class HeardChanges : public CProjectListener {
public:
    explicit HeardChanges(std::vector<const CObject*> asked) : m_asked(std::move(asked))
    {
        for (m_slot = 0; m_slot < CGlobal::kListenerSlots && CGlobal::Instance().GetListener(m_slot); ++m_slot) {
        }
        CGlobal::Instance().SetListener(this, m_slot);
    }
    ~HeardChanges() override { CGlobal::Instance().SetListener(nullptr, m_slot); }

    void OnProjectChange(CProjectListener*, UINT hint, LPARAM parameter) override
    {
        hints.push_back(hint);
        if (hint != ChangeHint::MEDIA_READ_AGAIN)
            return;
        std::vector<bool> answers;
        for (const CObject* object : m_asked)
            answers.push_back(CMediaReadAgain::FromParameter(parameter)->MadeFromOne(object));
        madeFrom.push_back(answers);
    }

    std::vector<UINT> hints;
    std::vector<std::vector<bool>> madeFrom;

private:
    std::vector<const CObject*> m_asked;
    int m_slot = 0;
};

std::string Saved(CDvdProject& project)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    SerializeProjectFile(ar, project);
    ar.Close();
    const auto length = static_cast<std::size_t>(file.GetLength());
    BYTE* bytes = file.Detach();
    std::string saved(reinterpret_cast<const char*>(bytes), length);
    free(bytes);
    return saved;
}

TEST_F(ChangedMediaTest, TheBuildTellsTheWindowsOnlyWhichFilesItReadAgainOrFoundGone)
{
    CDvdMenu* still = m_project.GetMenuAt(0);
    CDvdTrack* track = m_project.GetTrackAt(0);
    ASSERT_TRUE(still && track && still->GetButtonAt(0));
    CMenuVisual* picture = still->GetButtonAt(0)->GetVisual();
    ASSERT_NE(picture->GetSource(), nullptr);
    HeardChanges heard({still, still->GetButtonAt(0), still->GetBackground(), track});

    // The track's sound written again: the track is named, nothing else.
    ASSERT_NO_FATAL_FAILURE(Replace("tone-new.wav", "movies/tone.wav"));
    Build();
    EXPECT_EQ(heard.hints, std::vector<UINT>{ChangeHint::MEDIA_READ_AGAIN}) << Said();
    EXPECT_EQ(heard.madeFrom, (std::vector<std::vector<bool>>{{0, 0, 0, 1}}));

    // The button's picture moved away: the menu and the button are named,
    // and the button holds what a fresh start's holds (no picture; the file
    // as it was read is what a save writes).
    const std::string before = Saved(m_project);
    heard.hints.clear();
    heard.madeFrom.clear();
    fs::rename(Media("pictures/btn.bmp"), Media("spare/moved.bmp"));
    Build();
    EXPECT_EQ(heard.hints, std::vector<UINT>{ChangeHint::MEDIA_READ_AGAIN}) << Said();
    EXPECT_EQ(heard.madeFrom, (std::vector<std::vector<bool>>{{1, 1, 0, 0}}));
    EXPECT_EQ(picture->GetSource(), nullptr);
    EXPECT_EQ(Saved(m_project), before);
}

} // namespace
