#pragma once
// A project whose media files are replaced on disk between builds, as a user
// re-exporting a file from another program does, and the builds to compare
// it by: a clean build (the project's objects made afresh, as after a
// restart, and an empty cache) of the files as they are.
//
// Loaded from an XML description in media/ (PAL, 4:3):
//   menu 1 "M"  still: background pictures/bg.bmp (720x576), one button whose
//               picture is pictures/btn.bmp (160x90); first play.
//   menu 2 "A"  moving: background movies/loop.mpg (1 s), sound
//               movies/snd.ac3 (0.512 s), which sets its length.
//   track 1 "T" movies/clip.m2v (2 s) with movies/tone.wav (2 s, 48 kHz).
// Replacements in media/spare/, each for the file of the same name without
// its suffix: bg-new.bmp and btn-new.bmp (other colours, the same sizes,
// byte for byte the same length), snd-long.ac3 (1.024 s), tone-new.wav
// (another pitch, byte for byte the same length), clip-short.m2v (1 s),
// loop-new.mpg (another pattern, 1 s).

#include "tests/create/pipeline/BuildTestSupport.h"

#include <map>
#include <string>

namespace buildtest {

class ChangedMediaTest : public BuildTest {
protected:
    void SetUp() override;

    /// The project's objects as after a restart: the project and every asset
    /// dropped, the description loaded again; the cache stays.
    void StartAfresh();
    /// Builds; the build must end done.
    void BuildDone();
    /// The md5 of every file of VIDEO_TS, by name.
    std::map<std::string, std::string> DiscDigests() const { return Digests(VideoTs()); }
    /// A clean build of the files as they are now: StartAfresh with the cache
    /// folder deleted, then a build; its disc's digests.
    std::map<std::string, std::string> CleanBuild();
    /// What a replacement keeps of the old file's modification time.
    enum class Times {
        New,        // the copy's own
        SameSecond, // the old second with other nanoseconds (a replacement within one second)
        Restored,   // the old time to the nanosecond (cp -p, touch -r, an unpacked archive)
    };
    /// Copies media/spare/<spare> over media/<target> in place; with times
    /// other than New the sizes must be equal.
    void Replace(const std::string& spare, const std::string& target, Times times = Times::New);

    fs::path VideoTs() const { return OutputFolder() / "VIDEO_TS"; }
    std::string Description() const { return Media("disc.xml"); }
};

} // namespace buildtest
