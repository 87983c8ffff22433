// Media files written over while the project stays open, as a user
// re-exporting a file from another program does: each build after a change
// writes the disc a clean build of the same files writes (a fresh project
// object, no asset object of the run before, a fresh cache folder), byte for
// byte, and the job list says which files were read again.

#include "tests/create/pipeline/BuildTestSupport.h"

#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CPart.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "tests/fixtures/TestMedia.h"

#include <fstream>
#include <iterator>

using namespace buildtest;

namespace {

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The bytes of every file of a folder, by name.
std::map<std::string, std::string> Files(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        out[entry.path().filename().string()] = ReadAll(entry.path());
    return out;
}

/// The names of the files whose bytes differ, or that only one side has.
std::string Differences(const std::map<std::string, std::string>& got,
                        const std::map<std::string, std::string>& want)
{
    std::string said;
    for (const auto& [name, bytes] : want) {
        const auto it = got.find(name);
        if (it == got.end())
            said += name + " is missing; ";
        else if (it->second != bytes)
            said += name + " differs (" + std::to_string(it->second.size()) + " bytes, clean " +
                    std::to_string(bytes.size()) + "); ";
    }
    for (const auto& [name, bytes] : got)
        if (want.count(name) == 0)
            said += name + " is extra; ";
    return said;
}

class ReplacedMediaBuildTest : public BuildTest {
protected:
    /// Every version of every file, made once; Use copies one over the file
    /// the project names.
    void SetUp() override
    {
        BuildTest::SetUp();
        fs::create_directories(m_root / "versions");
        const auto in = [&](const char* name) { return (m_root / "versions" / name).string(); };
        const std::string video = " -c:v mpeg2video -g 12 -b:v 2M -aspect 4:3";
        ASSERT_TRUE(fixtures::RunCommandsTogether({
            fixtures::PictureCommand("color=c=navy:s=720x576", in("bg1.png")),
            fixtures::PictureCommand("color=c=maroon:s=640x480", in("bg2.png")),
            fixtures::PictureCommand("color=c=orange:s=160x96", in("btn1.png")),
            fixtures::PictureCommand("color=c=green:s=160x96", in("btn2.png")),
            fixtures::FfmpegCommand("-f lavfi -i smptebars=size=720x576:rate=25:duration=1" + video + " -f vob",
                                    in("loop.mpg")),
            // 94 and 188 frames of 1536 samples: 3.008 and 6.016 s.
            fixtures::FfmpegCommand("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=3.008 -ac 2 -c:a ac3 "
                                    "-b:a 192k -f ac3",
                                    in("snd1.ac3")),
            fixtures::FfmpegCommand("-f lavfi -i sine=frequency=660:sample_rate=48000:duration=6.016 -ac 2 -c:a ac3 "
                                    "-b:a 192k -f ac3",
                                    in("snd2.ac3")),
            fixtures::FfmpegCommand("-f lavfi -i testsrc=size=352x288:rate=25:duration=20 -f lavfi -i "
                                    "sine=frequency=330:sample_rate=48000:duration=20" +
                                        video + " -ac 2 -c:a mp2 -b:a 192k -f vob",
                                    in("clip1.mpg")),
            fixtures::FfmpegCommand("-f lavfi -i testsrc2=size=352x288:rate=25:duration=5 -f lavfi -i "
                                    "sine=frequency=770:sample_rate=48000:duration=5" +
                                        video + " -ac 2 -c:a mp2 -b:a 192k -f vob",
                                    in("clip2.mpg")),
            fixtures::FfmpegCommand("-f lavfi -i sine=frequency=500:sample_rate=48000:duration=5 -ac 2 -c:a pcm_s16le "
                                    "-f wav",
                                    in("tone1.wav")),
            // AC-3 data under the WAVE file's name.
            fixtures::FfmpegCommand("-f lavfi -i sine=frequency=550:sample_rate=48000:duration=5 -ac 2 -c:a ac3 "
                                    "-b:a 192k -f ac3",
                                    in("tone2.wav")),
        }));
        fs::copy_file(m_root / "versions" / "loop.mpg", Media("loop.mpg"));
    }

    /// Writes version `from` over the project's file `name` in place (the
    /// same file, as an editor saving it does).
    void Use(const std::string& name, const std::string& from)
    {
        const std::string bytes = ReadAll(m_root / "versions" / from);
        std::ofstream out(Media(name), std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.good()) << name;
    }

    /// Still menu "M" (background bg.png, a button showing btn.png that plays
    /// the track), moving menu "A" (loop.mpg under the sound snd.ac3) and the
    /// track "T" (clip.mpg's video and sound, then tone.wav; chapters at 2, 8
    /// and 15 s).
    void MakeProject()
    {
        CDvdTrack* track = m_project.AddTrack(-1, nullptr);
        track->SetName(u"T");
        ASSERT_EQ(track->SetVideo(Token("clip.mpg"), TRUE), 0);
        ASSERT_EQ(track->SetAudio(Token("clip.mpg"), 0, 0), 0);
        ASSERT_EQ(track->SetAudio(Token("tone.wav"), 0, 1), 0);
        for (int seconds : {2, 8, 15})
            ASSERT_NE(track->AddMark(0, seconds * 25, nullptr), nullptr);

        CDvdMenu* still = m_project.AddMenu(-1, nullptr);
        still->SetName(u"M");
        still->SetPAL(TRUE);
        ASSERT_EQ(still->GetBackground()->GetVisual()->SetSource(Token("bg.png")), 0);
        still->GetBackground()->OnPartChanged(CPart::kPartVisual);
        CMenuVisual picture;
        ASSERT_EQ(picture.SetSource(Token("btn.png")), 0);
        CDvdMenuButton prototype;
        prototype.SetButtonRect({96, 144, 256, 240});
        prototype.SetVisual(&picture);
        auto* button = static_cast<CDvdMenuButton*>(still->AddItem(&prototype, -1));
        ASSERT_NE(button, nullptr);
        button->SetTarget(track);

        CDvdMenu* moving = m_project.AddMenu(-1, nullptr);
        moving->SetName(u"A");
        moving->SetPAL(TRUE);
        ASSERT_EQ(moving->GetBackground()->GetVisual()->SetSource(Token("loop.mpg")), 0);
        moving->GetBackground()->OnPartChanged(CPart::kPartVisual);
        moving->SetDuration(1.0);
        ASSERT_EQ(moving->SetAudio(Token("snd.ac3")), 0);
        m_project.SetFirstPlay(still);
    }

    void BuildDone()
    {
        ASSERT_TRUE(Build());
        const Row* end = m_owner.End();
        ASSERT_NE(end, nullptr);
        ASSERT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text << "\n" << Said();
    }
    fs::path VideoTs() const { return OutputFolder() / "VIDEO_TS"; }

    /// The disc a clean build of the files as they are now writes: a fresh
    /// project object, no asset object read before, an empty output and cache
    /// folder. Nothing of it is left behind.
    std::map<std::string, std::string> CleanDisc()
    {
        std::error_code ec;
        m_project.Reset();
        CAssetManager::Instance().Purge(false, true);
        fs::remove_all(OutputFolder(), ec);
        std::map<std::string, std::string> disc;
        MakeProject();
        BuildDone();
        disc = Files(VideoTs());
        m_project.Reset();
        CAssetManager::Instance().Purge(false, true);
        fs::remove_all(OutputFolder(), ec);
        return disc;
    }

    /// The lines of the last build that say a file was read again.
    std::vector<std::string> ReadAgainLines() const
    {
        const std::string text = S(CResString(CBuildTask::kReadAgainText));
        const std::string tail = text.substr(text.find("%s") + 2);
        std::vector<std::string> lines;
        for (const std::string& line : m_owner.Lines(0))
            if (line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                lines.push_back(line.substr(0, line.size() - tail.size()));
        return lines;
    }
};

} // namespace

TEST_F(ReplacedMediaBuildTest, EachBuildOfAnOpenProjectWritesTheDiscACleanBuildOfTheSameFilesWrites)
{
    // The files of each state, the changes from one state to the next.
    struct Step {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files; // project's file, version
    };
    const std::vector<Step> steps = {
        {"the first build", {{"bg.png", "bg1.png"}, {"btn.png", "btn1.png"}, {"snd.ac3", "snd1.ac3"},
                             {"clip.mpg", "clip1.mpg"}, {"tone.wav", "tone1.wav"}}},
        {"a still background and a button's picture replaced", {{"bg.png", "bg2.png"}, {"btn.png", "btn2.png"}}},
        {"the menu's sound replaced by a longer one", {{"snd.ac3", "snd2.ac3"}}},
        {"the track's video replaced by a shorter one, chapters past its end", {{"clip.mpg", "clip2.mpg"}}},
        {"the track's WAVE file replaced by AC-3 data", {{"tone.wav", "tone2.wav"}}},
    };

    // The clean discs first, while no project is open.
    std::vector<std::map<std::string, std::string>> clean;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string("clean build after ") + step.name);
        for (const auto& [file, version] : step.files)
            ASSERT_NO_FATAL_FAILURE(Use(file, version));
        clean.push_back(CleanDisc());
        ASSERT_FALSE(clean.back().empty());
    }

    // The same states in turn under one open project.
    for (const auto& [file, version] : steps[0].files)
        ASSERT_NO_FATAL_FAILURE(Use(file, version));
    ASSERT_NO_FATAL_FAILURE(MakeProject());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].name);
        std::vector<std::string> changed;
        if (i > 0) {
            for (const auto& [file, version] : steps[i].files) {
                ASSERT_NO_FATAL_FAILURE(Use(file, version));
                changed.push_back(Media(file));
            }
        }
        ASSERT_NO_FATAL_FAILURE(BuildDone());
        EXPECT_EQ(Differences(Files(VideoTs()), clean[i]), "");
        std::sort(changed.begin(), changed.end());
        EXPECT_EQ(ReadAgainLines(), changed) << Said();
    }
}
