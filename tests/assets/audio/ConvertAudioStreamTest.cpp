/*
 * Converts audio from WAVE, AC-3, MPEG audio and VOB sources with ConvertAudioStream and checks
 * the files it writes. A source is made by ffmpeg or synthesized, opened through the asset manager
 * and asked for its CAudioInfo, which is passed on with a stream number and an output kind. Kind 1
 * gives MP2 at 48 kHz, kind 3 WAVE at 96 kHz, and the other non-zero kinds tried give WAVE at 48
 * kHz. The ffmpeg tools act as an independent judge of format and length, and a measured 1 kHz
 * tone shows that the rate is right. Further tests cover refusals, a stop and undecodable input.
 */
#include "tests/assets/AssetTestSupport.h"
#include "tests/assets/audio/AudioSinkSupport.h"
#include "tests/assets/audio/AudioTestMedia.h"

#include "assets/audio/ConvertAudioStream.h"
#include "assets/loaders/CAssetAudio.h"
#include "assets/loaders/CAudioInfo.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "assets/mpeg/CMpgAudioInfo.h"

using namespace assettest;
using namespace audiotest;

namespace {

// Goes after a first input that supplies the tone. The black picture becomes input 1, which is why
// video is mapped from 1 and audio from 0. The trailing space lets the caller append the audio
// codec options.
constexpr const char* kVobVideo = "-f lavfi -i color=c=black:s=720x576:r=25:d=3 -map 1:v -map 0:a "
                                  "-c:v mpeg2video -b:v 2M -f dvd ";

// Reads four bytes with the lowest first, so 24 08 00 00 in hexadecimal gives 2084. The caller
// must make sure that at + 3 lies inside the data.
std::uint32_t LE32(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// A stand-in stating what no real asset of ours states (the WAVE reader
// refuses 8-bit files itself; no stream has an unknown rate).
class StatedStream : public CAudioInfo {
public:
    // There is no asset behind this stream, so it suits calls that are decided by the stated
    // values alone.
    CAsset* GetAsset() const override { return nullptr; }
    int CheckDvdAudio(int) override { return 330; }
    int CheckLayer2At44100(int) override { return 330; }
    int GetStreamCount() override { return 1; }
    int GetChannels(int) override { return channels; }
    int GetType(int) override { return AUDIO_MPEG_L2; }
    std::int64_t GetSampleCount(int) override { return -1; }
    int GetSampleRate(int) override { return rate; }
    double GetBitRate(int) override { return -1.0; }
    int GetBitsPerSample(int) override { return bits; }
    void GetStreamIds(int, int& id, int& subId) override { id = subId = -1; }
    int rate = 44100;
    int bits = 0;
    int channels = 2;
};

class ConvertAudioStreamTest : public AssetTest {
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        RegisterAudioAssetKind();
        RegisterMpegAssetKind();
    }
    // Opens the file and picks a stream by type. Type 0 takes stream 0; otherwise the last stream
    // of that type wins, and stream 0 is also the answer when none matches, so a caller that
    // depends on the type has to check it. The result belongs to the asset and is not deleted
    // here. It is null when the asset cannot be opened or offers no audio information.
    CAudioInfo* Info(const std::string& path, int& stream, int type = 0)
    {
        CAsset* asset = manager->GetAsset(TokenOf(path));
        EXPECT_NE(asset, nullptr) << path << " " << manager->GetLastError();
        auto* info = asset ? dynamic_cast<CAudioInfo*>(asset->GetInterface(ASSET_CAP_AUDIO_INFO)) : nullptr;
        stream = 0;
        for (int i = 0; info != nullptr && type != 0 && i < info->GetStreamCount(); ++i)
            if (info->GetType(i) == type)
                stream = i;
        return info;
    }
    // Copies generated media into the test's own folder. An empty source path means that ffmpeg
    // failed: the failure is recorded and the returned path has no new file behind it, so opening
    // it may fail as well.
    std::string Local(const std::string& made, const std::string& name)
    {
        const std::string path = Media(name);
        if (made.empty()) {
            ADD_FAILURE() << "ffmpeg could not make " << name;
            return path;
        }
        fs::copy_file(made, path, fs::copy_options::overwrite_existing);
        return path;
    }
    std::string ToneWave(const std::string& name, int rate, int channels, double seconds,
                         const std::vector<std::pair<std::string, Bytes>>& extra = {})
    {
        // The conversion drops any fraction of a frame.
        const auto frames = static_cast<std::int64_t>(rate * seconds);
        WriteBytes(Media(name), Wave(rate, channels, 16, LittleEndian(Tone(1000, rate, frames, channels, 12000)), extra));
        return Media(name);
    }
};

TEST_F(ConvertAudioStreamTest, EveryKindFromEverySourceIsReadableAtTheRightRateAndLength)
{
    struct Source {
        const char* name;
        std::string path;
        int type;
        int channels;
    };
    // The LIST body is 17 bytes long and the junk chunk 3. RIFF pads odd chunks to an even length,
    // so a reader that skips just the stated size would look for the data chunk one byte early.
    const Bytes list = {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 5, 0, 0, 0, 't', 'e', 's', 't', 0};
    const Source sources[] = {
        {"44.1 kHz stereo WAVE, LIST and odd chunk before the data",
         ToneWave("stereo.wav", 44100, 2, 3, {{"LIST", list}, {"junk", Bytes{1, 2, 3}}}), AUDIO_LPCM, 2},
        {"44.1 kHz mono WAVE", ToneWave("mono.wav", 44100, 1, 3), AUDIO_LPCM, 1},
        {"96 kHz stereo WAVE", ToneWave("wave96.wav", 96000, 2, 3), AUDIO_LPCM, 2},
        {"44.1 kHz AC-3",
         Local(MakeMedia("tone44.ac3", "-f lavfi -i sine=f=1000:r=44100:d=3 -ac 2 -c:a ac3 -b:a 192k"), "tone44.ac3"),
         AUDIO_AC3, 2},
        {"96 kHz LPCM in a VOB",
         Local(MakeMedia("lpcm96.vob", "-f lavfi -i sine=f=1000:r=96000:d=3 " + std::string(kVobVideo) +
                                           "-c:a pcm_dvd -ar 96000 -ac 2"),
               "lpcm96.vob"),
         AUDIO_LPCM, 2},
        {"32 kHz MP2",
         Local(MakeMedia("tone32.mp2", "-f lavfi -i sine=f=1000:r=32000:d=3 -ac 2 -c:a mp2 -b:a 192k -f mp2"),
               "tone32.mp2"),
         AUDIO_MPEG_L2, 2},
        // More than 16 bits are cut to 16 on the way.
        {"24-bit LPCM in a VOB",
         Local(MakeMedia("lpcm24c.vob", "-f lavfi -i sine=f=1000:r=48000:d=3 " + std::string(kVobVideo) +
                                            "-c:a pcm_dvd -sample_fmt s32 -ac 2"),
               "lpcm24.vob"),
         AUDIO_LPCM, 2},
        {"24-bit WAVE in the extensible form",
         Local(MakeMedia("tone24.wav", "-f lavfi -i sine=f=1000:r=48000:d=3 -ac 2 -c:a pcm_s24le"), "tone24.wav"),
         AUDIO_LPCM, 2},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        int stream = 0;
        CAudioInfo* info = Info(source.path, stream, source.type);
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->GetChannels(stream), source.channels);
        const int rate = info->GetSampleRate(stream);
        // The input frames as the ffmpeg tool decodes them.
        const std::int64_t frames =
            static_cast<std::int64_t>(FfmpegDecode(source.path, "s16le").size()) / (2 * source.channels);
        // The length is taken from ffmpeg's decoding, not from the stream information under test.
        // No frames means the decoding failed, and the length checks below would have no basis.
        ASSERT_GT(frames, 0);
        for (const int kind : {1, 2, 3}) {
            SCOPED_TRACE("kind " + std::to_string(kind));
            const int target = kind == 3 ? 96000 : 48000;
            const std::string out = Media("out" + std::to_string(kind) + (kind == 1 ? ".mpa" : ".wav"));
            ASSERT_EQ(ConvertAudioStream(info, stream, kind, nullptr, U(out)), 0);
            EXPECT_EQ(Output("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 '" + out +
                             "'"),
                      std::string(kind == 1 ? "mp2" : "pcm_s16le") + "," + std::to_string(target) + "," +
                          std::to_string(source.channels));
            // At this log level ffmpeg prints errors alone, and 2>&1 brings them into the captured
            // text, so an empty string means the whole file decoded without one.
            EXPECT_EQ(Output("ffmpeg -nostdin -v error -i '" + out + "' -f null - 2>&1"), "");
            std::vector<std::int16_t> samples;
            if (kind == 1) {
                samples = Samples16(FfmpegDecode(out, "s16le"));
            } else {
                const Bytes file = ReadBytes(out);
                ASSERT_GE(file.size(), 44u);
                // The size at offset 4 leaves out the first 8 bytes of the file, and the one at 40
                // counts the samples after the 44-byte header. Both are known only once the
                // conversion ends, so this also shows that the header holds the final sizes.
                EXPECT_EQ(LE32(file, 4), file.size() - 8);
                EXPECT_EQ(LE32(file, 40), file.size() - 44);
                // 132300 frames at 44100 Hz become 144000 at 48000 Hz. The exact length is checked
                // for WAVE but not for MP2, which is made of whole frames of 1152 samples.
                const std::int64_t expected = rate == target ? frames : (2 * frames * target + rate) / (2 * rate);
                EXPECT_EQ(static_cast<std::int64_t>(file.size() - 44) / (2 * source.channels), expected);
                samples = Samples16(file, 44);
            }
            // Samples left at 44100 Hz but labelled 48000 Hz would measure about 1088 Hz, far
            // outside the tolerance.
            EXPECT_NEAR(MeasureFrequency(samples, source.channels, target), 1000.0, 0.1);
        }
    }
}

TEST_F(ConvertAudioStreamTest, AStreamAtTheTargetRatePassesUntouched)
{
    const std::string wave = ToneWave("tone48.wav", 48000, 2, 1);
    int stream = 0;
    CAudioInfo* info = Info(wave, stream);
    ASSERT_NE(info, nullptr);
    const std::string out = Media("same.wav");
    ASSERT_EQ(ConvertAudioStream(info, stream, 2, nullptr, U(out)), 0);
    const Bytes source = ReadBytes(wave);
    const Bytes result = ReadBytes(out);
    // One second of 16-bit stereo is 48000 x 4 = 192000 bytes. The source is counted back from its
    // end, where its samples lie, and the result starts after its header.
    EXPECT_TRUE(Bytes(result.begin() + 44, result.end()) == Bytes(source.end() - 48000 * 4, source.end()));
    // Any other non-zero kind works as kind 2.
    const std::string other = Media("other.wav");
    ASSERT_EQ(ConvertAudioStream(info, stream, 7, nullptr, U(other)), 0);
    EXPECT_TRUE(ReadBytes(other) == result);
}

TEST_F(ConvertAudioStreamTest, UnsupportedLayoutsAreRefusedBeforeAnyFileIsTouched)
{
    const std::string surround = Local(
        MakeMedia("three.ac3", "-f lavfi -i sine=f=1000:r=48000:d=1 -af 'pan=3.0|c0=c0|c1=c0|c2=c0' -c:a ac3"),
        "three.ac3");
    const std::string wave = ToneWave("fine.wav", 44100, 2, 1);
    struct Row {
        const char* name;
        std::string path;
        int type;
        int kind;
    };
    const Row rows[] = {
        {"3.0 AC-3", surround, 0, 2},
        {"kind 0", wave, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int stream = 0;
        CAudioInfo* info = Info(row.path, stream, row.type);
        ASSERT_NE(info, nullptr);
        const std::string out = Media("refused.wav");
        EXPECT_EQ(ConvertAudioStream(info, stream, row.kind, nullptr, U(out)), 103);
        EXPECT_FALSE(fs::exists(out));
    }
    // An 8-bit WAVE file is refused by the asset itself; a stream stated at 8
    // bits, of no channels, of an unknown rate or of a rate too low to resample is refused here.
    WriteBytes(Media("eight.wav"), Wave(44100, 1, 8, Bytes(44100, 0x80)));
    EXPECT_EQ(manager->GetAsset(TokenOf(Media("eight.wav"))), nullptr);
    struct Stated {
        int rate;
        int bits;
        int channels;
    };
    for (const Stated stated :
         {Stated{44100, 8, 1}, Stated{-1, 0, 2}, Stated{0, 16, 2}, Stated{44100, 16, 0}, Stated{100, 16, 2}}) {
        StatedStream stream;
        stream.rate = stated.rate;
        stream.bits = stated.bits;
        stream.channels = stated.channels;
        EXPECT_EQ(ConvertAudioStream(&stream, 0, 2, nullptr, U(Media("refused.wav"))), 103);
    }
    // One check after the loop is enough, since a file created by any of the five calls would
    // still be there.
    EXPECT_FALSE(fs::exists(Media("refused.wav")));
}

TEST_F(ConvertAudioStreamTest, AStopEndsTheConversionWithAConsistentFile)
{
    const std::string wave = ToneWave("long.wav", 44100, 2, 2);
    int stream = 0;
    CAudioInfo* info = Info(wave, stream);
    ASSERT_NE(info, nullptr);
    RecordingTask task;
    // The stop falls within the conversion, which returns 105 and leaves its output in place.
    task.stopAt = 5;
    const std::string out = Media("stopped.wav");
    EXPECT_EQ(ConvertAudioStream(info, stream, 2, &task, U(out)), 105);
    const Bytes file = ReadBytes(out);
    ASSERT_GE(file.size(), 44u);
    // The stated data size matches the bytes really written, so a stopped file still opens as a
    // shorter WAVE.
    EXPECT_EQ(LE32(file, 40), file.size() - 44);
    // An output that cannot be created.
    EXPECT_EQ(ConvertAudioStream(info, stream, 2, nullptr, U(Media("no/such/folder/out.wav"))), 201);
    // The MP2 output reports the same code as the WAVE output when its folder does not exist.
    EXPECT_EQ(ConvertAudioStream(info, stream, 1, nullptr, U(Media("no/such/folder/out.mpa"))), 201);
}

} // namespace

namespace {

// MPEG-1 layer III frames (128 kbit/s, 44100 Hz, 417 bytes) whose side
// information states more values than a granule holds: the headers pass
// for MPEG audio, the decoder can read nothing of them.
TEST_F(ConvertAudioStreamTest, AStreamThatDecodesToNothingFails)
{
    Bytes frames;
    for (int i = 0; i < 40; ++i) {
        const std::uint8_t header[] = {0xFF, 0xFB, 0x90, 0x44};
        frames.insert(frames.end(), std::begin(header), std::end(header));
        // With the 4 header bytes this makes 417, the length that 144 x 128000 / 44100 gives
        // without padding, so the next header is found where a reader expects it.
        frames.insert(frames.end(), 413, 0xF7);
    }
    WriteBytes(Media("unreadable.mpa"), frames);
    int stream = 0;
    CAudioInfo* info = Info(Media("unreadable.mpa"), stream);
    ASSERT_NE(info, nullptr);
    // The stream is recognized from its headers, so the 202 below comes from decoding and not from
    // a refused layout, which would be 103.
    ASSERT_EQ(info->GetType(stream), AUDIO_MPEG_L3);
    for (const int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(ConvertAudioStream(info, stream, kind, nullptr, U(Media("out.any"))), 202);
    }
}

} // namespace
