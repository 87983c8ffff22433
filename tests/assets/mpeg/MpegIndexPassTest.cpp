// Indexing with the audio scan beside it, on the bytes the index reads, against indexing
// and then scanning the file: the same index result and the same audio streams, also for
// files where the index reads through the demuxer and the audio scan reads the file again.

#include "assets/mpeg/CMpgAudioInfo.h"
#include "assets/mpeg/MpegIndexPass.h"
#include "platform/mpeg/input/MpegInput.h"
#include "tests/assets/mpeg/MpegTestMedia.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mpegtest::detail::MediaDir;
using mpegtest::ReadBytes;
using mpegtest::Run;
using mpegtest::Wide;
using mpegtest::WriteBytes;

// One route's results, so that two routes can be compared field by field. audio stays -1 in
// OneAfterTheOther when the open fails, because no scan runs then.
struct Outcome {
    int index = -1;
    int audio = -1;
    bool onePass = false;
    int pictures = 0;
    std::vector<std::vector<long long>> streams; // the stored fields of each entry
};

// Copies each entry's stored fields into a row of numbers. The entries are reached through
// pointers, so comparing the lists themselves would not compare the values. Rows keep the list's
// order, so the same streams found in another order count as a difference.
std::vector<std::vector<long long>> Fields(const CMpgAudioInfoList& list)
{
    std::vector<std::vector<long long>> out;
    for (const auto& info : list)
        out.push_back({info->m_format, info->m_channels, info->m_rate, info->m_kbps, info->m_bits, info->m_streamId,
                       info->m_subId, info->m_length});
    return out;
}

Outcome Together(const std::string& path)
{
    Outcome out;
    MpegStreamRecord* record = MpegInCreate(0, 0);
    record->fileName = path;
    CMpgAudioInfoList list;
    out.index = IndexWithAudioScan(record, Wide(path), &list, nullptr, &out.audio, &out.onePass);
    // Read while the record still exists: MpegInFree on the next line ends its life.
    out.pictures = record->pictureCount;
    MpegInFree(record);
    out.streams = Fields(list);
    return out;
}

Outcome OneAfterTheOther(const std::string& path)
{
    Outcome out;
    MpegStreamRecord* record = MpegInCreate(0, 0);
    out.index = MpegInOpen(record, path.c_str());
    out.pictures = record->pictureCount;
    MpegInFree(record);
    // The scan starts only after the index has finished and its record is freed, so the two share
    // nothing but the file on disk.
    CMpgAudioInfoList list;
    if (out.index == MPEGIN_OK)
        out.audio = ScanAudioStreams(Wide(path), 0, list, nullptr);
    out.streams = Fields(list);
    return out;
}

// Runs both routes on one file and compares them. onePass is what Together must report, so a
// silent change of route fails the test even when the results agree.
void ExpectAlike(const std::string& path, bool onePass)
{
    SCOPED_TRACE(path);
    const Outcome together = Together(path);
    const Outcome apart = OneAfterTheOther(path);
    EXPECT_EQ(together.index, apart.index);
    EXPECT_EQ(together.pictures, apart.pictures);
    // After a failed open the separate route has no audio result to compare with: audio is still
    // -1 and the list is empty.
    if (apart.index == MPEGIN_OK) {
        EXPECT_EQ(together.audio, apart.audio);
        EXPECT_EQ(together.streams, apart.streams);
    }
    // Without this, two empty lists would pass as alike and the comparison would prove nothing.
    EXPECT_FALSE(apart.streams.empty());
    EXPECT_EQ(together.onePass, onePass);
}

// Returns an empty path when ffmpeg fails, which callers must check. The path is put between
// single quotes for the shell, so a name must not contain one.
std::string Make(const std::string& name, const std::string& arguments)
{
    const std::string path = MediaDir().File(name);
    if (!Run("ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " '" + path + "'"))
        return {};
    return path;
}

TEST(MpegIndexPassTest, AudioScanBesideTheIndexFindsWhatAScanOfTheFileFinds)
{
    struct Case {
        const char* name;
        const char* arguments;
        bool onePass;
    };
    // The three one-pass cases are encoded with B pictures (-bf 2); the others have none or no
    // video at all. pass_ac3_mp2.vob is read again by name after the loop, so it must stay in this
    // table.
    const Case cases[] = {
        {"pass_ac3_mp2.vob",
         "-f lavfi -i testsrc=s=720x576:r=25:d=4 -f lavfi -i sine=r=48000:d=4 -f lavfi -i sine=f=880:r=48000:d=4 "
         "-map 0:v -map 1:a -map 2:a -c:v mpeg2video -g 12 -bf 2 -b:v 6M -c:a:0 ac3 -c:a:1 mp2 -f dvd",
         true},
        {"pass_lpcm.vob",
         "-f lavfi -i testsrc=s=720x480:r=30000/1001:d=3 -f lavfi -i sine=r=48000:d=3 -c:v mpeg2video -g 15 -bf 2 "
         "-c:a pcm_s16be -f dvd",
         true},
        {"pass_mpeg1.mpg",
         "-f lavfi -i testsrc=s=352x288:r=25:d=3 -f lavfi -i sine=r=44100:d=3 -c:v mpeg1video -g 12 -bf 2 -c:a mp2 "
         "-f mpeg",
         true},
        // The index reads these through the demuxer; the audio scan reads the file itself.
        {"pass_ip_only.mpg",
         "-f lavfi -i testsrc=s=352x288:r=25:d=3 -f lavfi -i sine=r=44100:d=3 -c:v mpeg1video -g 12 -bf 0 -c:a mp2 "
         "-f mpeg",
         false},
        {"pass_audio_only.mpg", "-f lavfi -i sine=r=48000:d=2 -c:a mp2 -f mpeg", false},
    };
    for (const Case& c : cases) {
        const std::string path = Make(c.name, c.arguments);
        ASSERT_FALSE(path.empty()) << c.name;
        ExpectAlike(path, c.onePass);
    }
    // Cut inside the file: the index still reads it in one pass.
    const std::vector<std::uint8_t> whole = ReadBytes(MediaDir().File("pass_ac3_mp2.vob"));
    const std::string cut = MediaDir().File("pass_cut.vob");
    // The extra 1001 bytes keep the cut off a pack start. In a file of 2048-byte packs, half the
    // size lies 0 or 1024 bytes into a pack, so the cut lies at 1001 or 2025.
    WriteBytes(cut, std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2 + 1001)));
    const Outcome together = Together(cut);
    const Outcome apart = OneAfterTheOther(cut);
    EXPECT_EQ(together.index, apart.index);
    EXPECT_EQ(together.streams, apart.streams);
}

TEST(MpegIndexPassTest, WithoutAListItIndexesOnly)
{
    const std::string path = Make("pass_plain.vob", "-f lavfi -i testsrc=s=352x288:r=25:d=2 -c:v mpeg2video -g 12 -bf 2 -f vob");
    ASSERT_FALSE(path.empty());
    MpegStreamRecord* record = MpegInCreate(0, 0);
    record->fileName = path;
    // Both outputs start at values the test does not expect, so the checks below pass only if the
    // call writes them.
    int audio = -1;
    bool onePass = true;
    EXPECT_EQ(IndexWithAudioScan(record, Wide(path), nullptr, nullptr, &audio, &onePass), MPEGIN_OK);
    EXPECT_EQ(audio, 0);
    EXPECT_FALSE(onePass);
    // Two seconds at 25 frames per second.
    EXPECT_EQ(record->pictureCount, 50);
    MpegInFree(record);
}

} // namespace
