// Discs from damaged media, read back as a player reads them: a video that
// breaks off inside a picture gives a title of exactly the pictures the
// program says it uses, and no picture on it is damaged; an MPEG audio file
// whose last frame is cut short goes on the disc without that frame, while
// one whose coding really changes part way fails with that reason.

#include "tests/create/pipeline/BuildTestSupport.h"

#include "assets/core/CAsset.h"
#include "assets/core/CAssetKinds.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CPart.h"
#include "model/menus/CVisualSource.h"
#include "model/tracks/CDvdTrack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace buildtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// Frames of the first stream of a kind ("v" or "a") ffprobe counts in a file
/// by decoding it.
int CountFrames(const fs::path& file, const char* kind)
{
    const std::string out = Capture(std::string("ffprobe -v error -count_frames -select_streams ") + kind +
                                    ":0 -show_entries stream=nb_read_frames -of csv=p=0 '" + file.string() + "'");
    int frames = -1;
    std::sscanf(out.c_str(), "%d", &frames);
    return frames;
}

/// The MPEG audio frames (24 ms) of a file that start before its first
/// picture, by the streams' start times as ffprobe reads them.
int AudioFramesBeforePicture(const std::string& file)
{
    const auto start = [&](const char* kind) {
        const std::string out = Capture(std::string("ffprobe -v error -select_streams ") + kind +
                                        ":0 -show_entries stream=start_time -of csv=p=0 '" + file + "'");
        return std::atof(out.c_str());
    };
    const double video = start("v");
    const double audio = start("a");
    return video > audio ? static_cast<int>(std::ceil((video - audio) / 0.024 - 1e-6)) : 0;
}

/// The md5 of each picture of a file's video as the ffmpeg tool decodes it,
/// in the order shown; at most `count` of them.
std::vector<std::string> PictureDigests(const std::string& file, int count)
{
    const std::string out = Capture("ffmpeg -nostdin -v error -i '" + file + "' -map 0:v:0 -vsync passthrough "
                                    "-frames:v " + std::to_string(count) + " -f framemd5 - 2>/dev/null");
    std::vector<std::string> digests;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        const std::size_t comma = line.rfind(',');
        if (!line.empty() && line[0] != '#' && comma != std::string::npos)
            digests.push_back(line.substr(comma + 1));
    }
    return digests;
}

/// What the ffmpeg tool says about damage while decoding a file's video.
std::string DecodeErrors(const fs::path& file)
{
    return Capture("ffmpeg -nostdin -v error -i '" + file.string() + "' -map 0:v:0 -f null - 2>&1");
}

/// Offsets of the first header of each picture of a video elementary stream
/// (its sequence, GOP or picture header), with the picture's coding type.
struct PictureUnit {
    std::size_t start = 0;
    int type = 0; // 1 I, 2 P, 3 B
};
std::vector<PictureUnit> PictureUnits(const Bytes& es)
{
    std::vector<PictureUnit> units;
    bool inHeaders = false;
    for (std::size_t i = 0; i + 5 < es.size(); ++i) {
        if (es[i] != 0 || es[i + 1] != 0 || es[i + 2] != 1)
            continue;
        const std::uint8_t code = es[i + 3];
        if (code != 0xB3 && code != 0xB8 && code != 0x00)
            continue;
        if (!inHeaders)
            units.push_back({i, 0});
        inHeaders = code != 0x00;
        if (code == 0x00)
            units.back().type = (es[i + 5] >> 3) & 7;
    }
    return units;
}

class CutMediaBuildTest : public BuildTest {
protected:
    /// The track's video as the program sees it: the pictures it uses.
    static int WholePictures(CDvdTrack& track)
    {
        CMpegVideo* video = track.GetVideoInfo();
        int whole = -1;
        CString seconds;
        if (video == nullptr || !video->GetWholePart(whole, seconds))
            return -1;
        return whole;
    }
    fs::path TitleVob() const { return OutputFolder() / "VIDEO_TS" / "VTS_01_1.VOB"; }
    /// The project's only track, of the file's video (and its sound); null on failure.
    CDvdTrack* OnlyTrack(const char* file, bool sound)
    {
        while (m_project.GetTrackCount() > 0)
            m_project.DeleteTrack(m_project.GetTrackAt(0));
        CDvdTrack* track = m_project.AddTrack(-1, nullptr);
        if (track->SetVideo(Token(file), TRUE) != 0 || (sound && track->SetAudio(Token(file), 0, 0) != 0))
            return nullptr;
        return track;
    }
    /// The built title shows the first `count` pictures of `file`, no more, and decodes without damage.
    void ExpectTitleShowsTheFirst(const std::string& file, int count) const
    {
        const std::vector<std::string> expected = PictureDigests(file, count);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(count));
        const std::vector<std::string> title = PictureDigests(TitleVob().string(), count + 10);
        EXPECT_EQ(title.size(), expected.size()) << "the title holds the pictures the message names";
        EXPECT_TRUE(title == expected) << "the title shows other pictures";
        EXPECT_EQ(DecodeErrors(TitleVob()), "");
    }
};

} // namespace

// Each video is cut inside a picture. The program says how many pictures it
// uses; the built title holds exactly those, and decodes without damage.
TEST_F(CutMediaBuildTest, ACutVideoGivesATitleOfThePicturesItsMessageNames)
{
    // A program stream of MPEG-2 video (GOP 15 with B pictures) and MP2
    // sound, and one whose pictures each end in a slice of noise larger than
    // a pack, as in the files users met.
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 "
                       "-frames:v 100 -t 4 -aspect 4:3 -c:v mpeg2video -b:v 4M -g 15 -bf 2 -c:a mp2 -b:a 192k "
                       "-f vob " + Media("gop15.mpg")));
    ASSERT_TRUE(Ffmpeg("-filter_complex \"testsrc=size=720x576:rate=25,format=yuv420p[pattern];"
                       "nullsrc=size=720x16:rate=25,format=yuv420p,geq=lum='random(1)*255':cb=128:cr=128[noise];"
                       "[pattern][noise]overlay=0:560\" -frames:v 150 -c:v mpeg2video -g 12 -bf 0 -b:v 4M "
                       "-maxrate 9M -bufsize 1835k -aspect 4:3 -f vob " + Media("noisy.mpg")));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25 -frames:v 60 -aspect 4:3 -c:v mpeg2video -b:v 4M "
                       "-g 12 -bf 2 -f mpeg2video " + Media("bframes.m2v")));
    const Bytes gop15 = ReadFile(Media("gop15.mpg"));
    const Bytes noisy = ReadFile(Media("noisy.mpg"));
    const Bytes elementary = ReadFile(Media("bframes.m2v"));
    // Inside a B picture and inside the P picture coded before it: with B
    // pictures the anchor after a cut B picture shows later but comes first.
    std::size_t inB = 0;
    std::size_t inP = 0;
    const std::vector<PictureUnit> units = PictureUnits(elementary);
    for (std::size_t n = units.size() / 2; n + 1 < units.size() && (inB == 0 || inP == 0); ++n) {
        const std::size_t middle = (units[n].start + units[n + 1].start) / 2;
        if (units[n].type == 3 && inB == 0 && units[n - 1].type == 3)
            inB = middle; // the second B picture of its pair
        else if (units[n].type == 2 && inP == 0)
            inP = middle;
    }
    ASSERT_NE(inB, 0u);
    ASSERT_NE(inP, 0u);
    const struct {
        const char* name;
        const char* file;
        const char* whole; // the file it was cut from
        Bytes bytes;
        bool sound;
    } rows[] = {
        {"video and sound cut at 60 % and 1000 bytes", "cut.mpg", "gop15.mpg",
         Bytes(gop15.begin(), gop15.begin() + static_cast<long>(gop15.size() * 6 / 10 + 1000)), true},
        {"noisy bottom rows, less the last 100,000 bytes", "noisy_cut.mpg", "noisy.mpg",
         Bytes(noisy.begin(), noisy.end() - 100000), false},
        {"elementary, cut inside a B picture", "cut_b.m2v", "bframes.m2v",
         Bytes(elementary.begin(), elementary.begin() + static_cast<long>(inB)), false},
        {"elementary, cut inside a P picture", "cut_p.m2v", "bframes.m2v",
         Bytes(elementary.begin(), elementary.begin() + static_cast<long>(inP)), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(Media(row.file), row.bytes);
        CDvdTrack* track = OnlyTrack(row.file, row.sound);
        ASSERT_NE(track, nullptr);
        const int whole = WholePictures(*track);
        int code = 0;
        ASSERT_GT(whole, 0) << "the video should read as cut inside a picture";
        ASSERT_LT(whole, track->GetVideoInfo()->GetFileFrameCount(code));

        const std::string failure = BuildOneTrack();
        ASSERT_EQ(failure, "");
        // The first pictures of the whole file, as many as the message names.
        ExpectTitleShowsTheFirst(Media(row.whole), whole);
        if (row.sound) {
            EXPECT_GT(CountFrames(TitleVob(), "a"), 0);
        }
    }
}

// MP2 files of 48 kHz frames, 192 kbit/s (576 bytes, 24 ms each). One cut
// inside its last frame, whose bytes hold a word that reads as a header of
// MPEG-2 audio at 24 kHz: the disc carries every frame before it. One whose
// second half is 44.1 kHz: the build fails and says so.
TEST_F(CutMediaBuildTest, MpegAudioCutInsideItsLastFrameBuildsAndAChangeOfCodingFails)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25 -frames:v 50 -aspect 4:3 -c:v mpeg2video -b:v 2M "
                       "-g 12 -f mpeg2video " + Media("two.m2v")));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -c:a mp2 -b:a 192k -f mp2 " +
                       Media("48k.mp2")));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -c:a mp2 -b:a 192k -f mp2 " +
                       Media("44k.mp2")));
    const Bytes tone = ReadFile(Media("48k.mp2"));
    constexpr std::size_t kFrame = 576;
    ASSERT_EQ(tone.size() % kFrame, 0u);
    ASSERT_EQ(tone[0], 0xFF);
    const std::size_t frames = tone.size() / kFrame;

    // Cut 200 bytes into the last frame, a false header 50 bytes into it:
    // FF F5 (MPEG-2 Layer II) 48 (80 kbit/s at 24 kHz).
    Bytes cut(tone.begin(), tone.end() - static_cast<long>(kFrame - 200));
    const std::size_t last = (frames - 1) * kFrame;
    cut[last + 50] = 0xFF;
    cut[last + 51] = 0xF5;
    cut[last + 52] = 0x48;
    cut[last + 53] = 0x00;
    WriteFile(Media("cut.mp2"), cut);

    Bytes changing(tone.begin(), tone.end());
    const Bytes other = ReadFile(Media("44k.mp2"));
    changing.insert(changing.end(), other.begin(), other.end());
    WriteFile(Media("changing.mp2"), changing);

    const struct {
        const char* name;
        const char* file;
        int frames;          // on the disc; -1: the build fails
        const char* reason;  // of the failure
    } rows[] = {
        {"cut inside its last frame", "cut.mp2", static_cast<int>(frames - 1), ""},
        {"its coding changes part way", "changing.mp2", -1, "MPEG audio must be MPEG-1 at 48 kHz"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        while (m_project.GetTrackCount() > 0)
            m_project.DeleteTrack(m_project.GetTrackAt(0));
        CDvdTrack* track = m_project.AddTrack(-1, nullptr);
        ASSERT_EQ(track->SetVideo(Token("two.m2v"), TRUE), 0);
        ASSERT_EQ(track->SetAudio(Token(row.file), 0, 0), 0);
        const std::string failure = BuildOneTrack();
        if (row.frames < 0) {
            EXPECT_NE(failure.find(row.reason), std::string::npos) << failure;
            EXPECT_NE(failure.find(row.file), std::string::npos) << failure;
            continue;
        }
        ASSERT_EQ(failure, "");
        EXPECT_EQ(CountFrames(TitleVob(), "a"), row.frames);
    }
}

// Videos made alike for a PAL DVD joined end to end, the second of another
// aspect, size or frame rate (and one whose first video was cut inside a
// picture): the program says where the picture changes and what changes, and
// the title holds the pictures before the change; the build never fails on the
// packs disagreeing.
TEST_F(CutMediaBuildTest, AVideoWhosePictureChangesGivesATitleOfThePartBeforeTheChange)
{
    const auto make = [&](const std::string& name, const std::string& source, const std::string& aspect,
                          const std::string& format) {
        return Ffmpeg("-f lavfi -i " + source + " -f lavfi -i sine=frequency=440:sample_rate=48000 -frames:v 50 -t 2 "
                      "-aspect " + aspect + " -c:v mpeg2video -b:v 4M -g 12 -bf 2 -c:a mp2 -b:a 192k " + format +
                      " " + Media(name));
    };
    ASSERT_TRUE(make("first.mpg", "testsrc=size=720x576:rate=25", "4:3", "-f vob"));
    ASSERT_TRUE(make("wide.mpg", "smptebars=size=720x576:rate=25", "16:9", "-f vob"));
    ASSERT_TRUE(make("half.mpg", "smptebars=size=352x576:rate=25", "4:3", "-f vob"));
    ASSERT_TRUE(make("ntsc.mpg", "smptebars=size=720x480:rate=30000/1001", "4:3", "-f vob"));
    ASSERT_TRUE(make("first.m2v", "testsrc=size=720x576:rate=25", "4:3", "-an -f mpeg2video"));
    ASSERT_TRUE(make("wide.m2v", "smptebars=size=720x576:rate=25", "16:9", "-an -f mpeg2video"));
    // The elementary first video cut in the middle of a picture.
    const Bytes elementary = ReadFile(Media("first.m2v"));
    const std::vector<PictureUnit> units = PictureUnits(elementary);
    ASSERT_GT(units.size(), 31u);
    const std::size_t inPicture = (units[30].start + units[31].start) / 2;

    const auto join = [&](const char* name, const Bytes& before, const char* after) {
        Bytes bytes = before;
        const Bytes second = ReadFile(Media(after));
        bytes.insert(bytes.end(), second.begin(), second.end());
        WriteFile(Media(name), bytes);
    };
    const Bytes first = ReadFile(Media("first.mpg"));
    join("aspect.mpg", first, "wide.mpg");
    join("size.mpg", first, "half.mpg");
    join("rate.mpg", first, "ntsc.mpg");
    join("cut_aspect.m2v", Bytes(elementary.begin(), elementary.begin() + static_cast<long>(inPicture)), "wide.m2v");
    const struct {
        const char* name;
        const char* file;
        const char* original; // the first video, whole
        bool sound;
        const char* at;       // the time of the change, in the message
        const char* what;
    } rows[] = {
        {"4:3 then 16:9, with its sound", "aspect.mpg", "first.mpg", true, "at 2.00 seconds",
         "its aspect goes from 4:3 to 16:9"},
        {"720x576 then 352x576", "size.mpg", "first.mpg", false, "at 2.00 seconds",
         "its picture size goes from 720x576 to 352x576"},
        {"PAL then NTSC", "rate.mpg", "first.mpg", false, "at 2.00 seconds",
         "its picture size goes from 720x576 to 720x480, its frame rate goes from 25 to 29.97"},
        {"cut inside a picture, then 16:9", "cut_aspect.m2v", "first.m2v", false, "at 1.",
         "its aspect goes from 4:3 to 16:9"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CDvdTrack* track = OnlyTrack(row.file, row.sound);
        ASSERT_NE(track, nullptr);
        const int whole = WholePictures(*track);
        ASSERT_GT(whole, 0) << "the video should read as changing part way";
        EXPECT_LE(whole, 50);

        // What the user is told, on choosing it and while the disc is built.
        const std::string said = S(track->GetVideoInfo()->DescribeUsedPart(U(Media(row.file))));
        const std::string failure = BuildOneTrack();
        EXPECT_EQ(failure.find("MPEG_INCONSIST_PACKS"), std::string::npos) << failure;
        ASSERT_EQ(failure, "");
        const std::vector<std::string> lines = m_owner.Lines(1);
        EXPECT_NE(std::find(lines.begin(), lines.end(), said), lines.end()) << said;
        EXPECT_NE(said.find(Media(row.file)), std::string::npos) << said;
        EXPECT_NE(said.find(row.at), std::string::npos) << said;
        EXPECT_NE(said.find(row.what), std::string::npos) << said;
        EXPECT_NE(said.find("Only its first " + std::to_string(whole) + " frames"), std::string::npos) << said;

        // The title shows the first video's pictures, as many as it says, and
        // has the first video's sound, whole from its picture on (the frames
        // that start before the picture are left out): none of the second's
        // plays on.
        ExpectTitleShowsTheFirst(Media(row.original), whole);
        if (row.sound) {
            EXPECT_EQ(CountFrames(TitleVob(), "a"),
                      CountFrames(Media(row.original), "a") - AudioFramesBeforePicture(Media(row.original)));
        }
    }
}

// A motion menu whose background is two videos joined end to end, a red 4:3
// one and a blue 16:9 one: the program says only the red one is used, and the
// built menu, three times as long as it, shows red throughout (the used part
// loops) and no picture of the blue one, whether the background's range is
// left to the file or stored as the whole file's pictures (an older project).
TEST_F(CutMediaBuildTest, AMotionMenuOnAJoinedVideoShowsOnlyItsUsedPart)
{
    const auto make = [&](const std::string& name, const std::string& colour, const std::string& aspect) {
        return Ffmpeg("-f lavfi -i color=c=" + colour + ":s=720x576:r=25 -frames:v 25 -aspect " + aspect +
                      " -c:v mpeg2video -b:v 2M -g 12 -bf 2 -an -f vob " + Media(name));
    };
    ASSERT_TRUE(make("red.mpg", "red", "4:3"));
    ASSERT_TRUE(make("blue.mpg", "blue", "16:9"));
    Bytes joined = ReadFile(Media("red.mpg"));
    const Bytes blue = ReadFile(Media("blue.mpg"));
    joined.insert(joined.end(), blue.begin(), blue.end());
    WriteFile(Media("joined.mpg"), joined);
    CDvdTrack* track = OnlyTrack("red.mpg", false);
    ASSERT_NE(track, nullptr);

    const struct {
        const char* name;
        LONG storedEnd; // the background's end frame; 0: the end of the file
    } rows[] = {
        {"the range left to the file", 0},
        {"the range stored as all 50 pictures", 50},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        while (m_project.GetMenuCount() > 0)
            m_project.DeleteMenu(m_project.GetMenuAt(0));
        CDvdMenu* menu = m_project.AddMenu(-1, nullptr);
        menu->SetPAL(TRUE);
        CMenuVisual* visual = menu->GetBackground()->GetVisual();
        ASSERT_EQ(visual->SetSource(Token("joined.mpg")), 0);
        auto* motion = dynamic_cast<CVisualMotion*>(visual->GetSource());
        ASSERT_NE(motion, nullptr);
        motion->m_nEndFrame = row.storedEnd;
        menu->GetBackground()->OnPartChanged(CPart::kPartVisual);
        menu->SetDuration(3.0);
        ASSERT_FALSE(menu->IsStill());
        auto* video = dynamic_cast<CMpegVideo*>(motion->GetInterface());
        ASSERT_NE(video, nullptr);
        const std::string said = S(video->DescribeUsedPart(u"joined.mpg"));
        EXPECT_NE(said.find("Only its first 25 frames"), std::string::npos) << said;

        ASSERT_EQ(BuildOneTrack(), "");
        // The middle of every picture of the menu, averaged to one pixel.
        const fs::path pixels = m_root / "menu.rgb";
        ASSERT_TRUE(Ffmpeg("-i '" + (OutputFolder() / "VIDEO_TS" / "VIDEO_TS.VOB").string() +
                           "' -map 0:v:0 -vf crop=64:64,scale=1:1:flags=area,format=rgb24 -f rawvideo '" +
                           pixels.string() + "'"));
        const Bytes rgb = ReadFile(pixels.string());
        ASSERT_GE(rgb.size(), 3u * 70) << "the menu plays three seconds";
        int red = 0;
        int bluePictures = 0;
        for (std::size_t at = 0; at + 3 <= rgb.size(); at += 3) {
            red += rgb[at] > 160 && rgb[at + 2] < 90 ? 1 : 0;
            bluePictures += rgb[at + 2] > 160 && rgb[at] < 90 ? 1 : 0;
        }
        EXPECT_EQ(bluePictures, 0) << "pictures of the unused 16:9 part in the menu";
        EXPECT_EQ(red * 3, static_cast<int>(rgb.size())) << "every picture shows the used part";
    }
}
