#pragma once
// Fixtures of the timeline tests: PAL MPEG-2 videos made once per run by
// ffmpeg (key frames every 12 pictures plus some forced at odd times, or a
// single key frame), their key frames as ffprobe lists them, a bound project
// and an owner window that records what the timeline windows tell it.

#include "tests/ui/shell/ShellTestSupport.h"

#include "platform/msg/CWnd.h"
#include "ui/editors/CProjObjHeaderBar.h"

#include <map>
#include <string>
#include <vector>

class PLDIBSection;

namespace timelinetest {

/// The shared copy of a generated video; empty when ffmpeg failed.
///   "gop"    40 s 352x288 25 fps, GOP 12, key frames forced at 5.2 s and 13.56 s
///   "single" 10 s 352x288 25 fps, one key frame
///   "short"  30 s 352x288 25 fps, GOP 12
///   "wide"   2 s 720x576 25 fps 16:9;  "ntsc" 2 s 720x480 29.97 fps 4:3
///   "ac3", "mp2" 20 s of a 440 Hz tone, 48 kHz stereo
std::string SharedVideo(const std::string& kind);
/// The key frames of a video file (display order), read by ffprobe.
std::vector<int> ProbeKeyFrames(const std::string& path);

/// The same size and the same pixels.
bool SamePicture(const PLDIBSection& a, const PLDIBSection& b);

/// Records the owner messages from the first editor message up to
/// kLastRecorded (sent and posted) and answers the view query with `compact`.
class RecordingOwner : public CWnd {
public:
    static constexpr UINT kFirstRecorded = CProjObjSource::WM_OBJ_SELECTED;
    static constexpr UINT kLastRecorded = WM_USER + 30;
    struct Seen {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Seen> seen;
    LRESULT answer = 1;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int Count(UINT message) const;
    const Seen* Last(UINT message) const;
    void Clear() { seen.clear(); }
};

class TimeLineTest : public shelltest::ShellMediaTest {
protected:
    void SetUp() override;
    void TearDown() override;
    /// A copy of a shared media file in the media folder, as a token.
    CAssetToken MediaCopy(const std::string& kind, const std::string& name);
    /// A track of the bound project with a copy of the video kind.
    CDvdTrack* TrackWith(const std::string& kind, const std::string& name = "film.mpg");

    shelltest::BoundShellProject* bound = nullptr;
    RecordingOwner owner;
};

} // namespace timelinetest
