/*
 * Makes, with the ffmpeg tool, the small project whose media the tests swap on disk, and supplies
 * the steps they combine. SetUp creates the media and the description once, then loads them
 * through StartAfresh, which later serves as a simulated restart. BuildDone runs a build that has
 * to succeed, and CleanBuild joins the two around an emptied cache to give the reference digests.
 * All builds share one output folder, so a disc's digests have to be taken before the next build.
 */
#include "tests/create/pipeline/ChangedMediaProject.h"

#include "model/import/ProjectDescription.h"
#include "platform/mfc/CObList.h"
#include "tests/fixtures/TestMedia.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace buildtest {

namespace {

// The media paths are relative to the media folder, where SetUp writes this text. StartAfresh
// checks for two menus and one track, so a change of those counts here has to be made there too.
const char* const kDescription = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <name>Changed media</name>
  <menus>
    <menu>
      <name>M</name>
      <bkgnd size="720,576">pictures/bg.bmp</bkgnd>
      <buttons>
        <button>
          <name>Play</name>
          <pos>90,80,250,170</pos>
          <visual>pictures/btn.bmp</visual>
          <target type="3" index0="0"/>
        </button>
      </buttons>
    </menu>
    <menu>
      <name>A</name>
      <bkgnd size="720,576">movies/loop.mpg</bkgnd>
      <audio>movies/snd.ac3</audio>
      <buttons/>
    </menu>
  </menus>
  <tracks>
    <track>
      <name>T</name>
      <video>movies/clip.m2v</video>
      <audio>movies/tone.wav</audio>
      <end type="1" index0="1"/>
    </track>
  </tracks>
  <first type="1" index0="0"/>
  <title type="1" index0="0"/>
</dvd>
)";

} // namespace

void ChangedMediaTest::SetUp()
{
    BuildTest::SetUp();
    const fs::path folder = m_root / "media";
    // The folders have to exist before the commands run, since ffmpeg does not create the folder
    // of its output.
    for (const char* sub : {"pictures", "movies", "spare"})
        fs::create_directories(folder / sub);
    const auto in = [&](const char* name) { return (folder / name).string(); };
    // Uncompressed 24-bit pictures: the length depends on the dimensions and not on the colour
    // (720 x 576 x 3 = 1,244,160 bytes of pixels for navy and darkred alike), which lets one
    // replace the other under the size check in Replace.
    const auto bmp = [&](const char* colour, const char* size, const char* name) {
        return fixtures::FfmpegCommand(std::string("-f lavfi -i color=c=") + colour + ":s=" + size +
                                           " -frames:v 1 -pix_fmt bgr24",
                                       in(name));
    };
    // The durations used are whole AC-3 frames of 1536 samples: 0.512 s at 48 kHz is 24,576
    // samples, or 16 frames, and 1.024 s is 32.
    const auto ac3 = [&](const char* seconds, const char* name) {
        return fixtures::FfmpegCommand(std::string("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=") +
                                           seconds + " -ac 2 -c:a ac3 -b:a 192k",
                                       in(name));
    };
    // Every input is a generated source, so no command waits for another's output. The two tones
    // hold 2 s x 48,000 x 4 bytes = 384,000 bytes of samples each, whatever their pitch.
    ASSERT_TRUE(fixtures::RunCommandsTogether({
        bmp("navy", "720x576", "pictures/bg.bmp"),
        bmp("darkred", "720x576", "spare/bg-new.bmp"),
        bmp("orange", "160x90", "pictures/btn.bmp"),
        bmp("green", "160x90", "spare/btn-new.bmp"),
        fixtures::FfmpegCommand("-f lavfi -i smptebars=size=720x576:rate=25:duration=1 -c:v mpeg2video -g 12 -f vob",
                                in("movies/loop.mpg")),
        ac3("0.512", "movies/snd.ac3"),
        ac3("1.024", "spare/snd-long.ac3"),
        fixtures::FfmpegCommand("-f lavfi -i testsrc=size=720x576:rate=25:duration=2 -aspect 4:3 -c:v mpeg2video "
                                "-g 10 -bf 2 -b:v 4M -maxrate 9M -bufsize 1835k -f mpeg2video",
                                in("movies/clip.m2v")),
        fixtures::FfmpegCommand("-f lavfi -i testsrc=size=720x576:rate=25:duration=1 -aspect 4:3 -c:v mpeg2video "
                                "-g 10 -bf 2 -b:v 4M -maxrate 9M -bufsize 1835k -f mpeg2video",
                                in("spare/clip-short.m2v")),
        fixtures::FfmpegCommand("-f lavfi -i testsrc=size=720x576:rate=25:duration=1 -c:v mpeg2video -g 12 -f vob",
                                in("spare/loop-new.mpg")),
        fixtures::FfmpegCommand("-f lavfi -i sine=frequency=500:sample_rate=48000:duration=2 -ac 2 -c:a pcm_s16le",
                                in("movies/tone.wav")),
        fixtures::FfmpegCommand("-f lavfi -i sine=frequency=900:sample_rate=48000:duration=2 -ac 2 -c:a pcm_s16le",
                                in("spare/tone-new.wav")),
    }));
    ASSERT_TRUE(fixtures::WriteTextFile(Description(), kDescription));
    ASSERT_NO_FATAL_FAILURE(StartAfresh());
}

void ChangedMediaTest::StartAfresh()
{
    // The application state lets go of the project before it is emptied, and is bound to it again
    // before the description is loaded.
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    m_project.Reset();
    CAssetManager::Instance().Purge(true, true);
    CGlobal::Instance().SetDocument(&m_project, nullptr);
    // Whatever the loader leaves out fails the test even when the load itself succeeds; the
    // failures are not fatal, so the whole list is printed.
    CStringList leftOut;
    ASSERT_TRUE(LoadProjectDescription(m_project, U(Description()), &leftOut));
    for (POSITION pos = leftOut.GetHeadPosition(); pos;)
        ADD_FAILURE() << S(leftOut.GetNext(pos));
    ASSERT_EQ(m_project.GetMenuCount(), 2);
    ASSERT_EQ(m_project.GetTrackCount(), 1);
}

void ChangedMediaTest::BuildDone()
{
    // A true result only means that the task started and ended; whether it made a disc is in the
    // value of the end row.
    ASSERT_TRUE(Build());
    const Row* end = m_owner.End();
    ASSERT_NE(end, nullptr);
    ASSERT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text << "\n" << Said();
}

// Returns a value, so gtest's fatal assertions cannot stand in it: a failure in either step is
// recorded for the test, but the lines after it still run. It leaves the project reloaded and its
// own disc in the output folder.
std::map<std::string, std::string> ChangedMediaTest::CleanBuild()
{
    StartAfresh();
    std::error_code ec;
    fs::remove_all(CacheFolder(), ec);
    BuildDone();
    return Digests(VideoTs());
}

void ChangedMediaTest::Replace(const std::string& spare, const std::string& target, Times times)
{
    const fs::path from = m_root / "media" / "spare" / spare;
    const fs::path to = m_root / "media" / target;
    // Read before the copy, which changes the modification time that the later steps restore or
    // shift.
    struct stat old {};
    ASSERT_EQ(::stat(to.c_str(), &old), 0) << to;
    // A kept time only tests something when the size gives no hint either, so spares of another
    // length are refused.
    if (times != Times::New) {
        ASSERT_EQ(fs::file_size(from), static_cast<std::uintmax_t>(old.st_size)) << spare;
    }
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    if (times == Times::New)
        return;
    // Half a second away, wrapped to stay within the same second: 700,000,000 becomes 200,000,000.
    // Without the remainder it would be 1,200,000,000, which utimensat rejects.
    const long nanoseconds =
        times == Times::Restored ? old.st_mtim.tv_nsec : (old.st_mtim.tv_nsec + 500000000) % 1000000000;
    // Access time first, then modification time, as utimensat expects. The inode's change time
    // cannot be set and moves to the present, so even a Restored file differs from the old one
    // there.
    const timespec stamps[2] = {old.st_atim, {old.st_mtim.tv_sec, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, to.c_str(), stamps, 0), 0);
    struct stat now {};
    ASSERT_EQ(::stat(to.c_str(), &now), 0);
    // Where nanoseconds are not stored both values read 0, and the replacement could not be told
    // by its modification time. Restored is left out because equal nanoseconds are its aim.
    if (times == Times::SameSecond && now.st_mtim.tv_nsec == old.st_mtim.tv_nsec)
        GTEST_SKIP() << "this file system keeps whole seconds only";
    ASSERT_EQ(now.st_size, old.st_size);
    ASSERT_EQ(now.st_mtim.tv_sec, old.st_mtim.tv_sec);
}

} // namespace buildtest
