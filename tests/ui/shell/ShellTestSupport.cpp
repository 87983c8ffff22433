/*
 * Supplies the shell tests with a project bound to the global state, scripted modal answers and a
 * real video. The video is encoded once, by SharedVideo on first use, and Video60 copies it into
 * the test's media folder, so a test can change its copy without touching the others.
 * BoundShellProject binds on construction and unbinds on destruction, so it has to outlive
 * whatever reaches the project through CGlobal.
 */
#include "tests/ui/shell/ShellTestSupport.h"

#include "tests/fixtures/TestMedia.h"

#include "model/tracks/CDvdTrack.h"

#include <filesystem>

namespace shelltest {

namespace {

// Made on first use; its folder goes with the program's static objects.
struct SharedVideo {
    SharedVideo()
    {
        folder = (std::filesystem::temp_directory_path() / "tq-shell-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place. On failure the name is cleared, so the destructor
        // has nothing to remove; file stays empty then, as it does when the encoding fails.
        if (!mkdtemp(folder.data())) {
            folder.clear();
            return;
        }
        const std::string path = folder + "/film60.mpg";
        if (fixtures::RunCommand(fixtures::FfmpegCommand(
                "-f lavfi -i color=c=navy:size=720x576:rate=25:duration=60 -c:v mpeg2video -g 12 -bf 2 -b:v 1M "
                "-maxrate 9.8M -bufsize 1835k -f vob",
                path)))
            file = path;
    }
    ~SharedVideo()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
    std::string file;
};

std::string SharedVideo60()
{
    static const SharedVideo video;
    return video.file;
}

} // namespace

BoundShellProject::BoundShellProject()
{
    CGlobal::Instance().SetDocument(&project, &document);
    CGlobal::Instance().SetListener(&listener, 0);
}

// Runs before the members are destroyed, so the global state never points at a dead project,
// document or listener.
BoundShellProject::~BoundShellProject()
{
    CGlobal::Instance().SetListener(nullptr, 0);
    CGlobal::Instance().SetDocument(nullptr, nullptr);
}

void ShellMediaTest::TearDown()
{
    EXPECT_EQ(CModalResponder::Get().Clear(), 0u) << "answers left unused";
    StyleTest::TearDown();
}

CAssetToken ShellMediaTest::Video60(const std::string& name)
{
    const std::string shared = SharedVideo60();
    EXPECT_FALSE(shared.empty());
    std::filesystem::copy_file(shared, Media(name), std::filesystem::copy_options::overwrite_existing);
    return Token(name);
}

// Uses the default name, so a second call in one test overwrites film.mpg and both tracks refer to
// the same file.
CDvdTrack* ShellMediaTest::TrackWithVideo(CDvdProject& project)
{
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    EXPECT_EQ(track->SetVideo(Video60(), FALSE), 0);
    return track;
}

void ShellMediaTest::AnswerFile(const std::string& path, DWORD filterIndex)
{
    CModalResponder::Answer answer;
    answer.kind = CModalResponder::Kind::File;
    // An empty path leaves the answer without any paths.
    if (!path.empty())
        answer.paths.push_back(CString::FromUtf8(path));
    answer.filterIndex = filterIndex;
    CModalResponder::Get().Load(answer);
}

void ShellMediaTest::AnswerBox(int button)
{
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, button);
}

CModalResponder::Seen ShellMediaTest::LastBox()
{
    return CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox);
}

} // namespace shelltest
