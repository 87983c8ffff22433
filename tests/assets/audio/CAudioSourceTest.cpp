/*
 * Checks that an audio source delivers the right bytes for linear PCM, AC-3 and MPEG audio, for
 * plain audio files and for the video stream of a VOB, with or without a WAVE header. A test makes
 * its media with ffmpeg or byte by byte, puts it in its own media folder, gets the stream info
 * through the asset manager, opens a source on it and writes into a memory sink or a file. The
 * result is then compared with the file itself, with ffmpeg's decode or with a direct stream
 * extraction. Later tests cover the return codes for refused writes, failed opens and closes,
 * stops and a vanished file.
 */
#include "tests/assets/AssetTestSupport.h"
#include "tests/assets/audio/AudioSinkSupport.h"
#include "tests/assets/audio/AudioTestMedia.h"

#include "assets/audio/CAudioSource.h"
#include "assets/loaders/CAssetAudio.h"
#include "assets/loaders/CAudioInfo.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "assets/mpeg/CMpgAudioInfo.h"
#include "assets/mpeg/StreamScanner.h"

using namespace assettest;
using namespace audiotest;

namespace {

// Two seconds of black PAL video with a 1000 Hz tone, made stereo by "-ac 2". The trailing space
// matters, since each test appends its audio codec option directly to this string.
constexpr const char* kVobVideo =
    "-f lavfi -i color=c=black:s=720x576:r=25:d=2 -f lavfi -i sine=f=1000:r=48000:d=2 -map 0:v -map 1:a "
    "-c:v mpeg2video -b:v 2M -ac 2 -f dvd ";

std::uint32_t LE32(const Bytes& bytes, std::size_t at)
{
    // The three lower bytes fit in an int. The top byte is widened to unsigned before its shift,
    // as a value of 0x80 or more shifted by 24 would run into the sign bit of an int.
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

int LE16(const Bytes& bytes, std::size_t at)
{
    return bytes[at] | bytes[at + 1] << 8;
}

class CAudioSourceTest : public AssetTest {
protected:
    // The base SetUp comes first because it creates the media folder and the manager that the
    // helpers below use. It runs before each test, so the two registrations are repeated within
    // one process and must tolerate that.
    void SetUp() override
    {
        AssetTest::SetUp();
        RegisterAudioAssetKind();
        RegisterMpegAssetKind();
    }

    // The check is an EXPECT since ASSERT macros work only in functions returning void. A failed
    // load therefore still returns null, and callers have to test the pointer before using it.
    CAsset* Asset(const std::string& path)
    {
        CAsset* asset = manager->GetAsset(TokenOf(path));
        EXPECT_NE(asset, nullptr) << path << " " << manager->GetLastError();
        return asset;
    }
    // Null both when the asset does not load and when it offers no audio info. The pointer is
    // borrowed, and the tests never delete it.
    CAudioInfo* Info(const std::string& path)
    {
        CAsset* asset = Asset(path);
        return asset ? dynamic_cast<CAudioInfo*>(asset->GetInterface(ASSET_CAP_AUDIO_INFO)) : nullptr;
    }
    // The stream of the given type (first of it).
    static int StreamOf(CAudioInfo* info, int type)
    {
        for (int i = 0; i < info->GetStreamCount(); ++i)
            if (info->GetType(i) == type)
                return i;
        return -1;
    }
    // Copies a made file into the media folder of this test, where its token resolves.
    std::string Local(const std::string& made, const std::string& name)
    {
        const std::string path = Media(name);
        fs::copy_file(made, path, fs::copy_options::overwrite_existing);
        return path;
    }
};

TEST(MakeWaveHeaderTest, FieldsOfTheExamples)
{
    // `bits` is what the stream holds and `declared` what the header must say: samples are widened
    // to whole bytes. For 20 bits that is 3 bytes, so a stereo frame takes 6 bytes, 24 bits are
    // declared and 48000 frames make 288000 bytes.
    struct Row {
        const char* name;
        int bits;
        int align;
        int declared;
        std::uint32_t dataSize;
    };
    const Row rows[] = {
        {"16-bit stereo", 16, 4, 16, 192000},
        {"20-bit stereo declared as 24", 20, 6, 24, 288000},
        {"24-bit stereo", 24, 6, 24, 288000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int size = 0;
        const auto header = MakeWaveHeader(48000, 2, row.bits, 48000, size);
        ASSERT_EQ(size, 44);
        const Bytes h(header.get(), header.get() + size);
        EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
        // The RIFF size leaves out its own 8-byte chunk head: 44 - 8 = 36 header bytes plus the
        // data, so 192036 for the 16-bit row.
        EXPECT_EQ(LE32(h, 4), row.dataSize + 36);
        EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(LE32(h, 16), 16u);
        EXPECT_EQ(LE16(h, 20), 1);
        EXPECT_EQ(LE16(h, 22), 2);
        EXPECT_EQ(LE32(h, 24), 48000u);
        EXPECT_EQ(LE32(h, 28), 48000u * row.align);
        EXPECT_EQ(LE16(h, 32), row.align);
        EXPECT_EQ(LE16(h, 34), row.declared);
        EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 40), "data");
        EXPECT_EQ(LE32(h, 40), row.dataSize);
    }
}

TEST_F(CAudioSourceTest, LinearPcmOfAVobWithAHeaderEqualsTheFfmpegDecode)
{
    const std::string made24 = MakeMedia("lpcm24.vob", std::string(kVobVideo) + "-c:a pcm_dvd -sample_fmt s32");
    ASSERT_FALSE(made24.empty());
    const std::string made20 = InMedia("lpcm20.vob");
    // The 20-bit file is derived from the 24-bit one, so it has to be made before the table below
    // names it.
    ASSERT_TRUE(RepackLpcmAs20Bit(made24, made20, 2));
    struct Row {
        const char* name;
        std::string file;
        int bits;
        int declared;
        const char* format;
    };
    const Row rows[] = {
        {"16 bits", MakeMedia("lpcm16.vob", std::string(kVobVideo) + "-c:a pcm_dvd"), 16, 16, "s16le"},
        {"20 bits", made20, 20, 24, "s24le"},
        {"24 bits", made24, 24, 24, "s24le"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = Local(row.file, std::string("lpcm") + std::to_string(row.bits) + ".vob");
        CAudioInfo* info = Info(path);
        ASSERT_NE(info, nullptr);
        const int stream = StreamOf(info, AUDIO_LPCM);
        ASSERT_GE(stream, 0);
        EXPECT_EQ(info->GetBitsPerSample(stream), row.bits);
        CAudioSource source;
        ASSERT_EQ(source.Open(info, stream, CAudioSource::FLAG_HEADER), 0);
        MemorySink sink;
        ASSERT_EQ(source.WriteToSink(&sink, nullptr), 0);
        ASSERT_GE(sink.data.size(), 44u);
        // The 20-bit stream reports 20 bits through its info but is written in 24-bit samples,
        // which is why its row compares against s24le.
        EXPECT_EQ(LE16(sink.data, 34), row.declared);
        EXPECT_EQ(LE16(sink.data, 22), 2);
        EXPECT_EQ(LE32(sink.data, 24), 48000u);
        const Bytes expected = FfmpegDecode(path, row.format);
        ASSERT_FALSE(expected.empty());
        const Bytes samples(sink.data.begin() + 44, sink.data.end());
        EXPECT_EQ(samples.size(), expected.size());
        EXPECT_TRUE(samples == expected);
    }
}

TEST_F(CAudioSourceTest, Ac3OfAVobGetsNoHeaderAndTheExtractedBytes)
{
    const std::string path = Local(MakeMedia("ac3.vob", std::string(kVobVideo) + "-c:a ac3"), "ac3.vob");
    CAudioInfo* info = Info(path);
    ASSERT_NE(info, nullptr);
    const int stream = StreamOf(info, AUDIO_AC3);
    ASSERT_GE(stream, 0);
    CAudioSource source;
    // The header is requested on purpose: for AC-3 the flag must have no effect, leaving a header
    // size of 0 and the bare stream.
    ASSERT_EQ(source.Open(info, stream, CAudioSource::FLAG_HEADER), 0);
    EXPECT_EQ(source.GetHeaderSize(), 0);
    MemorySink sink;
    ASSERT_EQ(source.WriteToSink(&sink, nullptr), 0);
    const std::string extracted = Media("ac3.extracted");
    // 0xBD is private stream 1, which carries AC-3 in a VOB, and 0x80 is the first AC-3 substream
    // in it.
    ASSERT_EQ(ExtractStreamToFile(U(path), U(extracted), 0xBD, 0x80, nullptr), 0);
    EXPECT_TRUE(sink.data == ReadBytes(extracted));
    // An AC-3 frame starts with the sync word 0x0B77, so this shows that no packet or substream
    // header bytes precede the audio.
    EXPECT_EQ(sink.data[0], 0x0B);
}

TEST_F(CAudioSourceTest, AudioFilesAreCopiedByteForByteWithProgress)
{
    const std::vector<std::int16_t> tone = Tone(1000, 44100, 44100, 2, 8000);
    // 44100 stereo frames of 4 bytes give 176400 data bytes, 176444 with the header.
    WriteBytes(Media("tone.wav"), Wave(44100, 2, 16, LittleEndian(tone)));
    Local(MakeMedia("tone.ac3", "-f lavfi -i sine=f=1000:r=48000:d=1 -ac 2 -c:a ac3"), "tone.ac3");
    for (const char* name : {"tone.wav", "tone.ac3"}) {
        SCOPED_TRACE(name);
        CAudioInfo* info = Info(Media(name));
        ASSERT_NE(info, nullptr);
        CAudioSource source;
        ASSERT_EQ(source.Open(info, 0, 0), 0);
        MemorySink sink;
        RecordingTask task;
        ASSERT_EQ(source.WriteToSink(&sink, &task), 0);
        EXPECT_TRUE(sink.data == ReadBytes(Media(name)));
        ASSERT_GE(task.positions.size(), 2u);
        EXPECT_EQ(task.positions.front(), 0);
        EXPECT_EQ(task.positions.back(), 100);
        // Equal neighbours pass; the position may repeat but must not fall back.
        EXPECT_TRUE(std::is_sorted(task.positions.begin(), task.positions.end()));
    }
}

TEST_F(CAudioSourceTest, OpenVideoWritesTheFirstVideoStream)
{
    const std::string path = Local(MakeMedia("ac3.vob", std::string(kVobVideo) + "-c:a ac3"), "video.vob");
    CAsset* asset = Asset(path);
    ASSERT_NE(asset, nullptr);
    auto* video = dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO));
    ASSERT_NE(video, nullptr);
    CAudioSource source;
    ASSERT_EQ(source.OpenVideo(video), 0);
    MemorySink sink;
    ASSERT_EQ(source.WriteToSink(&sink, nullptr), 0);
    ASSERT_GT(sink.data.size(), 4u);
    EXPECT_EQ(Bytes(sink.data.begin(), sink.data.begin() + 4), (Bytes{0, 0, 1, 0xB3})); // sequence header
    const std::string extracted = Media("video.m2v");
    // With -1 for both ids the extraction is expected to yield the same video stream that
    // OpenVideo picks.
    ASSERT_EQ(ExtractStreamToFile(U(path), U(extracted), -1, -1, nullptr), 0);
    EXPECT_TRUE(sink.data == ReadBytes(extracted));
}

TEST_F(CAudioSourceTest, MpegAudioDecodesLikeTheFfmpegTool)
{
    const std::string path =
        Local(MakeMedia("tone.mp2", "-f lavfi -i sine=f=1000:r=48000:d=2 -ac 2 -c:a mp2 -b:a 192k -f mp2"), "tone.mp2");
    CAudioInfo* info = Info(path);
    ASSERT_NE(info, nullptr);
    const Bytes expected = FfmpegDecode(path, "s16le");
    ASSERT_FALSE(expected.empty());

    CAudioSource source;
    ASSERT_EQ(source.Open(info, 0, CAudioSource::FLAG_DECODE), 0);
    EXPECT_EQ(source.GetHeaderSize(), 0);
    MemorySink sink;
    ASSERT_EQ(source.WriteToSink(&sink, nullptr), 0);
    EXPECT_TRUE(sink.data == expected) << sink.data.size() << " vs " << expected.size();

    // With a header: a WAVE file of 16-bit samples, its sizes those written.
    ASSERT_EQ(source.Open(info, 0, CAudioSource::FLAG_DECODE | CAudioSource::FLAG_HEADER), 0);
    const std::string wave = Media("decoded.wav");
    ASSERT_EQ(source.WriteToFile(U(wave), nullptr), 0);
    const Bytes file = ReadBytes(wave);
    ASSERT_EQ(file.size(), 44 + expected.size());
    EXPECT_EQ(LE16(file, 34), 16);
    EXPECT_EQ(LE32(file, 40), expected.size());
    EXPECT_EQ(LE32(file, 4), expected.size() + 36);
    EXPECT_TRUE(Bytes(file.begin() + 44, file.end()) == expected);
    // ffprobe reads the file independently of the checks above. For PCM in a WAVE file duration_ts
    // counts frames, hence the division by 4 bytes per 16-bit stereo frame.
    EXPECT_EQ(Output("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts -of csv=p=0 '" +
                     wave + "'"),
              "pcm_s16le,48000,2," + std::to_string(expected.size() / 4));
}

TEST_F(CAudioSourceTest, RefusedWritesFailedClosesAndStops)
{
    const std::vector<std::int16_t> tone = Tone(1000, 48000, 48000, 2, 8000);
    WriteBytes(Media("tone.wav"), Wave(48000, 2, 16, LittleEndian(tone)));
    const std::string mp2 =
        Local(MakeMedia("tone.mp2", "-f lavfi -i sine=f=1000:r=48000:d=2 -ac 2 -c:a mp2 -b:a 192k -f mp2"), "tone.mp2");
    const std::string vob = Local(MakeMedia("lpcm16.vob", std::string(kVobVideo) + "-c:a pcm_dvd"), "lpcm.vob");
    // -1 turns off `refuseWrite` and `stopAt`. With `refuseWrite` 3 the sink keeps two writes and
    // refuses the third, giving 201; with `stopAt` 3 the task accepts two reports and answers stop
    // on the third, giving 105.
    struct Row {
        const char* name;
        std::string file;
        int flags;
        int refuseWrite;
        bool closeResult;
        bool openResult;
        int stopAt;
        int code;
    };
    const Row rows[] = {
        {"copy: third write refused", Media("tone.wav"), 0, 3, true, true, -1, 201},
        {"decode: third write refused", mp2, 1, 3, true, true, -1, 201},
        {"extract: third write refused", vob, 2, 3, true, true, -1, 201},
        {"copy: close fails", Media("tone.wav"), 0, -1, false, true, -1, 201},
        {"decode: close fails", mp2, 1, -1, false, true, -1, 201},
        {"open fails", Media("tone.wav"), 0, -1, true, false, -1, 201},
        {"copy: stopped", Media("tone.wav"), 0, -1, true, true, 3, 105},
        {"extract: stopped", vob, 0, -1, true, true, 1, 105},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CAudioInfo* info = Info(row.file);
        ASSERT_NE(info, nullptr);
        CAudioSource source;
        ASSERT_EQ(source.Open(info, 0, row.flags), 0);
        // A new sink and task for each row start their write and report counts at zero, which the
        // row's numbers rely on.
        MemorySink sink;
        sink.refuseWrite = row.refuseWrite;
        sink.closeResult = row.closeResult;
        sink.openResult = row.openResult;
        RecordingTask task;
        task.stopAt = row.stopAt;
        EXPECT_EQ(source.WriteToSink(&sink, &task), row.code);
    }
    // A file that has gone since the asset was made cannot be read.
    CAudioInfo* info = Info(Media("tone.wav"));
    CAudioSource source;
    ASSERT_EQ(source.Open(info, 0, 0), 0);
    // Removed only after Open has succeeded, so the 202 must come from WriteToSink. This stays
    // last because the rows above still need the file.
    fs::remove(Media("tone.wav"));
    MemorySink sink;
    EXPECT_EQ(source.WriteToSink(&sink, nullptr), 202);
}

} // namespace
