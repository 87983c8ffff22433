/*
 * Makes small MPEG test files with ffmpeg, each kind once per run, and puts them on tracks for the
 * time line tests. TrackWith gets the shared file from SharedVideo, copies it under the test's own
 * media name and sets it on a new track of the project that SetUp binds, so it works only between
 * SetUp and TearDown. The owner window logs the messages its controls send, while ProbeKeyFrames
 * and SamePicture give tests results to compare the controls against.
 */
#include "tests/ui/editors/TimeLineTestSupport.h"

#include "tests/fixtures/TestMedia.h"

#include "model/tracks/CDvdTrack.h"
#include "platform/imaging/PLDIBSection.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace timelinetest {

namespace {

// Made on first use; the folder goes when the program ends.
struct VideoFolder {
    VideoFolder()
    {
        // mkdtemp replaces the X's in place, so the path must be a writable string. If it fails,
        // the empty folder makes SharedVideo return an empty path.
        folder = (std::filesystem::temp_directory_path() / "tq-timeline-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            folder.clear();
    }
    ~VideoFolder()
    {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
    std::map<std::string, std::string> made;
};

VideoFolder& Folder()
{
    static VideoFolder folder;
    return folder;
}

} // namespace

std::string SharedVideo(const std::string& kind)
{
    VideoFolder& videos = Folder();
    if (videos.folder.empty())
        return {};
    auto found = videos.made.find(kind);
    if (found != videos.made.end())
        return found->second;
    std::string arguments;
    std::string extension = ".mpg";
    const std::string encode = " -c:v mpeg2video -bf 2 -b:v 600k -maxrate 9.8M -bufsize 1835k -f vob";
    // "gop" has 1000 pictures with key frames at most 12 apart, plus forced ones at 5.2 s and
    // 13.56 s, which are frames 130 and 339 at 25 a second. "single" has 250 pictures, fewer than
    // its group length of 1000, so only the first is a key frame. An unlisted kind, such as
    // "short", gets the plain 30 second video.
    if (kind == "gop")
        arguments = "-f lavfi -i testsrc=size=352x288:rate=25:duration=40 -g 12 -force_key_frames 5.2,13.56" + encode;
    else if (kind == "single")
        arguments = "-f lavfi -i testsrc=size=352x288:rate=25:duration=10 -g 1000 -sc_threshold 1000000000" + encode;
    else if (kind == "wide")
        arguments = "-f lavfi -i testsrc=size=720x576:rate=25:duration=2 -aspect 16:9 -g 12" + encode;
    else if (kind == "ntsc")
        arguments = "-f lavfi -i testsrc=size=720x480:rate=30000/1001:duration=2 -aspect 4:3 -g 15" + encode;
    else if (kind == "ac3" || kind == "mp2")
        arguments = "-f lavfi -i sine=frequency=440:duration=20:sample_rate=48000 -ac 2 -c:a " + kind;
    else
        arguments = "-f lavfi -i testsrc=size=352x288:rate=25:duration=30 -g 12" + encode;
    if (kind == "ac3" || kind == "mp2")
        extension = "." + kind;
    const std::string path = videos.folder + "/" + kind + extension;
    if (!fixtures::RunCommand(fixtures::FfmpegCommand(arguments, path)))
        return {};
    // Only a successful encode is remembered; after a failure the next call tries again.
    videos.made[kind] = path;
    return path;
}

std::vector<int> ProbeKeyFrames(const std::string& path)
{
    // Every picture decoded in display order; the intra-coded ones are the
    // key frames (time stamps are missing on some pictures of a program
    // stream, so the position counts, not the time).
    const std::string command = "ffprobe -v error -select_streams v:0 -show_entries frame=pict_type -of csv=p=0 '" +
        path + "'";
    std::vector<int> frames;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return frames;
    int index = 0;
    char line[256];
    while (fgets(line, sizeof line, pipe.get())) {
        const char type = line[0];
        if ((type != 'I' && type != 'P' && type != 'B') || (line[1] != ',' && line[1] != '\n'))
            continue;
        if (type == 'I')
            frames.push_back(index);
        ++index;
    }
    return frames;
}

LRESULT RecordingOwner::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages in the recorded range end here with the preset answer, which lets a test refuse a
    // request by setting it to 0.
    if (message >= kFirstRecorded && message <= kLastRecorded) {
        seen.push_back({message, wParam, lParam});
        return answer;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

int RecordingOwner::Count(UINT message) const
{
    int n = 0;
    for (const Seen& s : seen)
        n += s.message == message ? 1 : 0;
    return n;
}

// Searches from the newest entry back. The result points into the log, so read it before the log
// changes.
const RecordingOwner::Seen* RecordingOwner::Last(UINT message) const
{
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
        if (it->message == message)
            return &*it;
    }
    return nullptr;
}

void TimeLineTest::SetUp()
{
    ShellMediaTest::SetUp();
    bound = new shelltest::BoundShellProject;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1000, 400}, nullptr, 0));
}

void TimeLineTest::TearDown()
{
    // The window goes before the project, the reverse of SetUp.
    owner.DestroyWindow();
    delete bound;
    bound = nullptr;
    ShellMediaTest::TearDown();
}

CAssetToken TimeLineTest::MediaCopy(const std::string& kind, const std::string& name)
{
    const std::string shared = SharedVideo(kind);
    EXPECT_FALSE(shared.empty()) << kind;
    std::filesystem::copy_file(shared, Media(name), std::filesystem::copy_options::overwrite_existing);
    return Token(name);
}

CDvdTrack* TimeLineTest::TrackWith(const std::string& kind, const std::string& name)
{
    const std::string shared = SharedVideo(kind);
    EXPECT_FALSE(shared.empty()) << kind;
    std::filesystem::copy_file(shared, Media(name), std::filesystem::copy_options::overwrite_existing);
    CDvdTrack* track = bound->project.AddTrack(-1, nullptr);
    // The one-key-frame video breaks the GOP rule, which the user may override.
    int code = track->SetVideo(Token(name), FALSE);
    // Only an overridable error is tried again with the override; any other code fails the test,
    // though the track is still returned.
    if (CDvdTrack::IsOverridableVideoError(code))
        code = track->SetVideo(Token(name), TRUE);
    EXPECT_EQ(code, 0);
    return track;
}

bool SamePicture(const PLDIBSection& a, const PLDIBSection& b)
{
    // Sizes must match first, since the row compare below uses a's width and height for both
    // pictures, at 4 bytes a pixel.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (int y = 0; y < a.GetHeight(); ++y) {
        if (std::memcmp(a.GetLineArray()[y], b.GetLineArray()[y], std::size_t(a.GetWidth()) * 4) != 0)
            return false;
    }
    return true;
}

} // namespace timelinetest
