// Discs from damaged media, read back as a player reads them: a video that
// breaks off inside a picture gives a title of exactly the pictures the
// program says it uses, and no picture on it is damaged; an MPEG audio file
// whose last frame is cut short goes on the disc without that frame, while
// one whose coding really changes part way fails with that reason.

#include "tests/create/pipeline/BuildTestSupport.h"

#include "assets/core/CAsset.h"
#include "assets/core/CAssetKinds.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "model/tracks/CDvdTrack.h"

#include <cstdio>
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
    /// Builds the project of one track; the end row's text on failure, else empty.
    std::string BuildOneTrack()
    {
        m_project.SetFirstPlay(m_project.GetTrackAt(0));
        EXPECT_TRUE(Build());
        const Row* end = m_owner.End();
        if (end == nullptr)
            return "<no end>";
        if (end->value == CProgressTask::OUTCOME_DONE)
            return std::string();
        return end->text.empty() ? "<failed>" : end->text;
    }
    fs::path TitleVob() const { return OutputFolder() / "VIDEO_TS" / "VTS_01_1.VOB"; }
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
        while (m_project.GetTrackCount() > 0)
            m_project.DeleteTrack(m_project.GetTrackAt(0));
        CDvdTrack* track = m_project.AddTrack(-1, nullptr);
        ASSERT_EQ(track->SetVideo(Token(row.file), TRUE), 0);
        if (row.sound) {
            ASSERT_EQ(track->SetAudio(Token(row.file), 0, 0), 0);
        }
        const int whole = WholePictures(*track);
        int code = 0;
        ASSERT_GT(whole, 0) << "the video should read as cut inside a picture";
        ASSERT_LT(whole, track->GetVideoInfo()->GetFrameCount(code));

        const std::string failure = BuildOneTrack();
        ASSERT_EQ(failure, "");
        // The first pictures of the whole file, as many as the message names.
        const std::vector<std::string> expected = PictureDigests(Media(row.whole), whole);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(whole));
        const std::vector<std::string> title = PictureDigests(TitleVob().string(), whole + 10);
        EXPECT_EQ(title.size(), expected.size()) << "the title holds the pictures the message names";
        EXPECT_TRUE(title == expected) << "the title shows other pictures";
        EXPECT_EQ(DecodeErrors(TitleVob()), "");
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
