/*
 * Checks that audio files are recognised, described, and read again when they change. Wave bytes
 * are put together from chunks by hand, encoded streams come from the ffmpeg command, and both are
 * written to the fixture's media folder. Info turns a file into a token, asks the manager for its
 * asset and hands back the asset's audio interface, or the manager's error code. The later tests
 * keep asset and interface pointers while files are overwritten, purged, pinned or moved, since
 * the same object has to answer for the new contents.
 */
#include "tests/assets/AssetTestSupport.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetAudio.h"
#include "assets/loaders/CAudioInfoParsers.h"
#include "assets/mpeg/CMpgAudioInfo.h"
#include "core/text/DvdErr.h"

#include <cstdint>
#include <cstdlib>

using namespace assettest;

namespace {

// Writes the low bytes of a value, least significant first, as RIFF fields are stored. LE(0xFFFE,
// 2) gives FE then FF.
std::string LE(std::uint32_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

std::string FmtChunk(int tag, int channels, int rate, int bits)
{
    // One sample frame holds a sample for each channel, with bits rounded up to whole bytes: 2
    // channels of 16 bits make 4 bytes, so 48000 Hz gives a byte rate of 192000.
    const int align = channels * ((bits + 7) / 8);
    return "fmt " + LE(16, 4) + LE(tag, 2) + LE(channels, 2) + LE(rate, 4) + LE(rate * align, 4) + LE(align, 2) +
           LE(bits, 2);
}

std::string DataChunk(const std::string& data)
{
    return "data" + LE(static_cast<std::uint32_t>(data.size()), 4) + data + (data.size() % 2 ? "\0" : "");
}

std::string Riff(const std::string& chunks)
{
    // The RIFF size leaves out its own 8-byte header but counts the 4 bytes of "WAVE", hence the 4
    // added to the chunks.
    return "RIFF" + LE(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

// Runs through the shell, so callers put paths in single quotes. The -y option lets ffmpeg
// overwrite without asking, which would otherwise stall the test.
bool Ffmpeg(const std::string& arguments)
{
    return std::system(("ffmpeg -hide_banner -loglevel error -y " + arguments).c_str()) == 0;
}

class CAssetAudioTest : public AssetTest {
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        RegisterAudioAssetKind();
    }

    // A null result has two causes: the load failed, or the asset has no audio interface. The code
    // tells them apart, being 0 in the second case. The manager's error is read straight after the
    // failed GetAsset, before another call can replace it.
    CAudioInfo* Info(const std::string& file, int* code = nullptr)
    {
        CAsset* asset = manager->GetAsset(TokenOf(Media(file)));
        if (code != nullptr)
            *code = asset ? 0 : manager->GetLastError();
        return asset ? dynamic_cast<CAudioInfo*>(asset->GetInterface(ASSET_CAP_AUDIO_INFO)) : nullptr;
    }
};

TEST_F(CAssetAudioTest, WaveFiles)
{
    // 19200 bytes at 4 bytes a frame are 4800 samples, a tenth of a second.
    const std::string stereo48(48000 * 4 / 10, '\x01');
    // 176400 bytes are 44100 frames, one second. The bit rate is reported as 1411, cut from
    // 1411.2, and a count worked back from that figure would come to about 44106, so the sample
    // count must use the exact rate.
    const std::string stereo441(176400, '\x02');
    struct Row {
        const char* name;
        std::string file;
        int code, rate, channels, bits;
        double kbps;
        std::int64_t samples;
    } rows[] = {
        {"48 kHz 16-bit stereo", Riff(FmtChunk(1, 2, 48000, 16) + DataChunk(stereo48)), 0, 48000, 2, 16, 1536, 4800},
        {"44.1 kHz counts from the exact rate", Riff(FmtChunk(1, 2, 44100, 16) + DataChunk(stereo441)), 0, 44100, 2,
         16, 1411, 44100},
        {"data before fmt", Riff(DataChunk(stereo48) + FmtChunk(1, 2, 48000, 16)), 0, 48000, 2, 16, 1536, 4800},
        {"odd chunk with its pad byte", Riff("LIST" + LE(3, 4) + "abc" + std::string(1, '\0') +
                                             FmtChunk(1, 1, 96000, 24) + DataChunk(std::string(2880, '\0'))),
         0, 96000, 1, 24, 2304, 960},
        {"8-bit samples", Riff(FmtChunk(1, 2, 48000, 8) + DataChunk(stereo48)), FILE_WRONG_TYPE, 0, 0, 0, 0, 0},
        {"float format", Riff(FmtChunk(3, 2, 48000, 16) + DataChunk(stereo48)), FILE_WRONG_TYPE, 0, 0, 0, 0, 0},
        {"nine channels", Riff(FmtChunk(1, 9, 48000, 16) + DataChunk(stereo48)), FILE_WRONG_TYPE, 0, 0, 0, 0, 0},
        {"no data chunk", Riff(FmtChunk(1, 2, 48000, 16)), FILE_WRONG_TYPE, 0, 0, 0, 0, 0},
        {"short fmt chunk", Riff("fmt " + LE(8, 4) + std::string(8, '\x01') + DataChunk(stereo48)), FILE_WRONG_TYPE,
         0, 0, 0, 0, 0},
        {"eleven bytes", "RIFF\x04\0\0\0WAV", FILE_WRONG_TYPE, 0, 0, 0, 0, 0},
        {"one byte", "R", FILE_WRONG_TYPE, 0, 0, 0, 0, 0},
        {"empty", "", READ_FILE_ERR, 0, 0, 0, 0, 0},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = "w" + std::to_string(n++) + ".wav";
        WriteText(Media(name), row.file);
        // Starts at a value no row expects, so the comparison also shows that Info set it.
        int code = -1;
        CAudioInfo* info = Info(name, &code);
        ASSERT_EQ(row.code, code);
        // A refused file gives no interface to question, so the remaining checks apply to accepted
        // rows only.
        if (row.code != 0)
            continue;
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(AUDIO_LPCM, info->GetType(0));
        EXPECT_EQ(row.rate, info->GetSampleRate(0));
        EXPECT_EQ(row.channels, info->GetChannels(0));
        EXPECT_EQ(row.bits, info->GetBitsPerSample(0));
        EXPECT_DOUBLE_EQ(row.kbps, info->GetBitRate(0));
        EXPECT_EQ(row.samples, info->GetSampleCount(0));
        EXPECT_EQ(1, info->GetStreamCount());
        // The ids start at 0 so that the expected -1 must have been written by GetStreamIds.
        int id = 0, sub = 0;
        info->GetStreamIds(0, id, sub);
        EXPECT_EQ(-1, id);
        EXPECT_EQ(-1, sub);
    }
}

TEST_F(CAssetAudioTest, EncodedStreamsAndDvdChecks)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=r=48000:d=1 -ac 6 -c:a ac3 '" + Media("surround.ac3") + "'"));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=r=44100:d=1 -ac 2 -c:a ac3 '" + Media("cd.ac3") + "'"));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=r=48000:d=1 -ac 2 -c:a mp2 -b:a 192k -f mp2 '" + Media("dvd.mpa") + "'"));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=r=44100:d=1 -ac 1 -c:a mp2 -b:a 96k -f mp2 '" + Media("cd.m2a") + "'"));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=r=24000:d=1 -ac 2 -c:a mp2 -f mp2 '" + Media("half.mp2") + "'"));
    // MPEG-1 layer III frames made by hand: 128 kbit/s, 44.1 kHz, 417 bytes each.
    std::string layer3;
    // The header's length is passed explicitly because it ends in a zero byte, at which a plain C
    // string would stop. With 413 bytes of filling, a frame comes to 417.
    for (int i = 0; i < 5; ++i)
        layer3 += std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\0');
    WriteText(Media("song.mpa"), layer3);
    WriteText(Media("lpcm96.wav"), Riff(FmtChunk(1, 2, 96000, 16) + DataChunk(std::string(3840, '\0'))));

    // In the dvd and layer2At44100 columns 0 means the stream passes that check. The two disagree
    // on Layer II: 48 kHz passes the first and fails the second on its sample rate, and 44.1 kHz
    // does the reverse.
    struct Row {
        const char* file;
        int type, rate, channels, dvd, layer2At44100;
        double kbps;
    } rows[] = {
        {"surround.ac3", AUDIO_AC3, 48000, 6, 0, MPEG_COMPLIANT_AUD_UNSUPP, 448},
        {"cd.ac3", AUDIO_AC3, 44100, 2, MPEG_COMPLIANT_AUD_BAD_SAMPRATE, MPEG_COMPLIANT_AUD_UNSUPP, 192},
        {"dvd.mpa", AUDIO_MPEG_L2, 48000, 2, 0, MPEG_COMPLIANT_AUD_BAD_SAMPRATE, 192},
        {"cd.m2a", AUDIO_MPEG_L2, 44100, 1, MPEG_COMPLIANT_AUD_BAD_SAMPRATE, 0, 96},
        {"song.mpa", AUDIO_MPEG_L3, 44100, 2, MPEG_COMPLIANT_AUD_UNSUPP, MPEG_COMPLIANT_AUD_UNSUPP, 128},
        {"lpcm96.wav", AUDIO_LPCM, 96000, 2, 0, MPEG_COMPLIANT_AUD_UNSUPP, 3072},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        CAudioInfo* info = Info(row.file);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(row.type, info->GetType(0));
        EXPECT_EQ(row.rate, info->GetSampleRate(0));
        EXPECT_EQ(row.channels, info->GetChannels(0));
        EXPECT_DOUBLE_EQ(row.kbps, info->GetBitRate(0));
        EXPECT_EQ(row.dvd, info->CheckDvdAudio(0));
        EXPECT_EQ(row.layer2At44100, info->CheckLayer2At44100(0));
    }
    // Samples are counted on request, whole frames as the stream holds them.
    const auto frames = [](const std::string& file) {
        std::string line;
        if (FILE* pipe = popen(("ffprobe -v error -count_packets -show_entries stream=nb_read_packets "
                                "-of default=nw=1:nk=1 '" + file + "'").c_str(), "r")) {
            char buffer[64] = {};
            if (fgets(buffer, sizeof buffer, pipe))
                line = buffer;
            pclose(pipe);
        }
        return std::atoll(line.c_str());
    };
    // An AC-3 frame holds 1536 samples for each channel and an MPEG-1 Layer II or III frame 1152,
    // so the five handmade frames give 5760.
    EXPECT_EQ(frames(Media("surround.ac3")) * 1536, Info("surround.ac3")->GetSampleCount(0));
    EXPECT_EQ(frames(Media("dvd.mpa")) * 1152, Info("dvd.mpa")->GetSampleCount(0));
    EXPECT_EQ(5 * 1152, Info("song.mpa")->GetSampleCount(0));

    int code = 0;
    EXPECT_EQ(nullptr, Info("half.mp2", &code));
    EXPECT_EQ(FILE_WRONG_TYPE, code) << "MPEG-2 audio is not taken";
}

// WAVE files as audio programs write them: above 16 bits, above 48 kHz or
// with more than two channels in the extensible form (format tag 0xFFFE).
TEST_F(CAssetAudioTest, ExtensibleWaveFiles)
{
    const std::string tone = "-f lavfi -i sine=r=48000:d=1.5 ";
    ASSERT_TRUE(Ffmpeg(tone + "-ac 2 -c:a pcm_s24le '" + Media("deep.wav") + "'"));
    ASSERT_TRUE(Ffmpeg(tone + "-ac 2 -c:a pcm_s16le -ar 96000 '" + Media("high.wav") + "'"));
    ASSERT_TRUE(Ffmpeg(tone + "-ac 6 -c:a pcm_s16le '" + Media("six.wav") + "'"));
    struct Row {
        const char* file;
        int rate, channels, bits, channelBits;
    } rows[] = {
        {"deep.wav", 48000, 2, 24, 2},
        {"high.wav", 96000, 2, 16, 2},
        {"six.wav", 48000, 6, 16, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        // The format tag sits at offset 20, after 12 bytes of RIFF header and 8 of chunk header.
        // If ffmpeg wrote the plain form, the row would prove nothing about the extensible one, so
        // the test stops here.
        ASSERT_EQ(std::string(ReadText(Media(row.file)), 20, 2), LE(0xFFFE, 2)) << "not the extensible form";
        CAudioFileFacts facts;
        // Calls the parser directly as well, because the valid bits and the channel mask are
        // compared in its raw facts before the asset's interface is asked.
        ASSERT_EQ(0, ParseWaveFile(U(Media(row.file)), facts));
        EXPECT_EQ(row.bits, facts.validBits);
        // The mask has one bit for each speaker position, so the number of set bits must equal the
        // channel count.
        EXPECT_EQ(row.channelBits, __builtin_popcount(facts.channelMask));
        CAudioInfo* info = Info(row.file);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(AUDIO_LPCM, info->GetType(0));
        EXPECT_EQ(row.rate, info->GetSampleRate(0));
        EXPECT_EQ(row.channels, info->GetChannels(0));
        EXPECT_EQ(row.bits, info->GetBitsPerSample(0));
        // One and a half seconds at the row's rate: 72000 samples at 48 kHz and 144000 at 96 kHz.
        EXPECT_EQ(row.rate * 3 / 2, info->GetSampleCount(0)) << "1.5 s";
        // LPCM at 48 and 96 kHz is disc audio, whatever its channels.
        EXPECT_EQ(0, info->CheckDvdAudio(0));
    }

    // Extensible, but not PCM (float samples), or claiming more valid bits than
    // its container: not WAVE audio, and never MPEG audio either.
    const std::string floatFormat = std::string("\x03\0\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 16);
    // Differs from floatFormat in its first byte only. The length of 16 is given because the text
    // contains zero bytes.
    const std::string pcmFormat = std::string("\x01\0\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 16);
    // Builds a stereo 48 kHz format chunk of 40 bytes: the 16 basic ones, a 2-byte extension size
    // and 22 bytes of extension, made up of valid bits (2), channel mask (4) and sub-format (16).
    const auto extensible = [](int bits, int validBits, const std::string& subFormat) {
        return "fmt " + LE(40, 4) + LE(0xFFFE, 2) + LE(2, 2) + LE(48000, 4) + LE(48000 * 2 * bits / 8, 4) +
               LE(2 * bits / 8, 2) + LE(bits, 2) + LE(22, 2) + LE(validBits, 2) + LE(3, 4) + subFormat;
    };
    // Data that hold a frame header of MPEG audio: a scan of the samples would find it.
    const std::string frame = std::string("\xFF\xFD\xA4\x00", 4) + std::string(572, '\0');
    // Each frame is 4 + 572 = 576 bytes and the second follows directly, so a scanner that wants
    // another header after the first would be satisfied as well.
    const std::string samples = std::string(100, '\x11') + frame + frame;
    WriteText(Media("float.wav"), Riff(extensible(32, 32, floatFormat) + DataChunk(samples)));
    // Claims 20 valid bits in a 16-bit container, which has to be refused even though the
    // sub-format is PCM.
    WriteText(Media("valid.wav"), Riff(extensible(16, 20, pcmFormat) + DataChunk(samples)));
    WriteText(Media("pcm.wav"), Riff(extensible(16, 0, pcmFormat) + DataChunk(samples)));
    WriteText(Media("text.mp2"), "Not audio at all, only a line of text that someone renamed.\n");
    for (const char* file : {"float.wav", "valid.wav", "text.mp2"}) {
        SCOPED_TRACE(file);
        int code = 0;
        EXPECT_EQ(nullptr, Info(file, &code));
        EXPECT_EQ(FILE_WRONG_TYPE, code);
    }
    // No valid-bits figure means the container's.
    CAudioInfo* pcm = Info("pcm.wav");
    ASSERT_NE(nullptr, pcm);
    EXPECT_EQ(AUDIO_LPCM, pcm->GetType(0));
    EXPECT_EQ(16, pcm->GetBitsPerSample(0));
}

TEST_F(CAssetAudioTest, ParsersRunInTheExtensionsCyclicOrder)
{
    // A WAVE file whose data are AC-3 frames answers both the WAVE and the AC-3 parser:
    // the extension decides which goes first.
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=r=48000:d=0.2 -ac 2 -c:a ac3 '" + Media("frames.ac3") + "'"));
    const std::string wave = Riff(FmtChunk(1, 2, 48000, 16) + DataChunk(ReadText(Media("frames.ac3"))));
    WriteText(Media("both.wav"), wave);
    // The bytes are the same as in both.wav, so a different answer can come only from the
    // extension.
    WriteText(Media("both.ac3"), wave);
    EXPECT_EQ(AUDIO_LPCM, Info("both.wav")->GetType(0));
    EXPECT_EQ(AUDIO_AC3, Info("both.ac3")->GetType(0));
    // Not a WAVE file: the next parser takes it.
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=r=48000:d=0.2 -ac 2 -b:a 192k -c:a mp2 -f mp2 '" + Media("renamed.wav") + "'"));
    EXPECT_EQ(AUDIO_MPEG_L2, Info("renamed.wav")->GetType(0));
}

TEST_F(CAssetAudioTest, ZipMember)
{
    const std::string wave = Riff(FmtChunk(1, 2, 48000, 16) + DataChunk(std::string(19200, '\x03')));
    // The second member is cut off after its first four bytes. It still gets a token from AddFile,
    // because contents are judged only when GetAsset loads them.
    ASSERT_TRUE(WriteZip(Media("sounds.zip"), {{"voice/intro.wav", wave}, {"bad.wav", "RIFF"}}));
    std::vector<CAssetToken> tokens;
    ASSERT_EQ(0, manager->AddFile(U(Media("sounds.zip")), tokens));
    ASSERT_EQ(2u, tokens.size());
    CAsset* asset = manager->GetAsset(tokens[0]);
    ASSERT_NE(nullptr, asset);
    auto* info = dynamic_cast<CAudioInfo*>(asset->GetInterface(ASSET_CAP_AUDIO_INFO));
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(4800, info->GetSampleCount(0));
    CString name;
    asset->GetFileName(name);
    // The display name joins the archive's name and the member's last path part, and the folder
    // "voice/" is dropped.
    EXPECT_EQ(CString(u"sounds.zip : intro.wav"), name);
    // The path is taken as a string before the purge, so the check afterwards does not touch the
    // asset.
    const CString copy = static_cast<CAssetAudio*>(asset)->GetReadPath();
    EXPECT_FALSE(copy.IsEmpty());
    EXPECT_EQ(nullptr, manager->GetAsset(tokens[1]));
    EXPECT_EQ(FILE_WRONG_TYPE, manager->GetLastError());
    // With the second argument true the asset is let go together with its extracted file. The
    // tests that pass false there go on using their asset pointers.
    manager->Purge(false, true);
    EXPECT_FALSE(fs::exists(copy.ToUtf8())) << "the extracted copy goes with its asset";
}

TEST_F(CAssetAudioTest, AFileWrittenOverIsReadAgainAsItIsNow)
{
    // The same object answers for the file as it is now, whether the look
    // for changed files finds it or a load after the cache let it go does;
    // a zip member is extracted again from the new archive.
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=r=48000:d=0.2 -ac 2 -c:a ac3 -f ac3 '" + Media("frames.ac3") + "'"));
    const std::string stereo = Riff(FmtChunk(1, 2, 48000, 16) + DataChunk(std::string(19200, '\x01')));
    // Differs from the stereo file in channels, rate and length (8820 bytes at 2 a sample make
    // 4410), so an answer left over from the old file fails the checks.
    const std::string mono = Riff(FmtChunk(1, 1, 44100, 16) + DataChunk(std::string(8820, '\x02')));
    const std::string ac3 = ReadText(Media("frames.ac3"));
    struct Row {
        const char* name;
        bool zip;
        bool look; // ReadChangedAssets, else the cache emptied before the next use
    } rows[] = {
        {"found by the look", false, true},
        {"loaded after the cache let it go", false, false},
        {"a zip member found by the look", true, true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = Media("over" + std::to_string(n++) + (row.zip ? ".zip" : ".wav"));
        // A fatal assertion inside a lambda leaves only the lambda, so each call is wrapped in
        // ASSERT_NO_FATAL_FAILURE to end the test as well.
        const auto write = [&](const std::string& bytes) {
            if (row.zip)
                ASSERT_TRUE(WriteZip(file, {{"sound.wav", bytes}}));
            else
                WriteText(file, bytes);
        };
        ASSERT_NO_FATAL_FAILURE(write(stereo));
        const CAssetToken token = TokenOf(file);
        CAsset* asset = manager->GetAsset(token);
        ASSERT_NE(nullptr, asset);
        // The interface pointer is fetched once and used through both rewrites, so it has to stay
        // valid when the asset is read again.
        auto* info = dynamic_cast<CAudioInfo*>(asset->GetInterface(ASSET_CAP_AUDIO_INFO));
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(2, info->GetChannels(0));
        // A look right after loading must find nothing, otherwise the count of 1 below could not
        // be put down to the rewrite.
        EXPECT_EQ(0, manager->ReadChangedAssets()) << "nothing changed yet";

        ASSERT_NO_FATAL_FAILURE(write(mono));
        if (row.look) {
            std::vector<CAsset*> readAgain;
            EXPECT_EQ(1, manager->ReadChangedAssets(&readAgain));
            EXPECT_EQ(std::vector<CAsset*>{asset}, readAgain);
        } else {
            // Empties what was loaded but keeps the object, so the GetAsset below has to read the
            // file again.
            manager->Purge(false, false);
        }
        EXPECT_EQ(asset, manager->GetAsset(token)) << "the object stays";
        EXPECT_EQ(1, info->GetChannels(0));
        EXPECT_EQ(44100, info->GetSampleRate(0));
        EXPECT_EQ(4410, info->GetSampleCount(0));

        // Another kind under the same name.
        ASSERT_NO_FATAL_FAILURE(write(ac3));
        if (row.look)
            EXPECT_EQ(1, manager->ReadChangedAssets());
        else
            manager->Purge(false, false);
        // No GetAsset comes between the rewrite and this question, so after a purge the interface
        // itself has to bring about the load.
        EXPECT_EQ(AUDIO_AC3, info->GetType(0));
        EXPECT_EQ(48000, info->GetSampleRate(0));
        // Whichever way the new contents were read, the file's present state is now the known one,
        // and another look reports no change.
        EXPECT_EQ(0, manager->ReadChangedAssets());
    }
}

TEST_F(CAssetAudioTest, AChangedFileInUseWaitsAndAGoneFileIsLookedForAfresh)
{
    const std::string stereo = Riff(FmtChunk(1, 2, 48000, 16) + DataChunk(std::string(19200, '\x01')));
    const std::string mono = Riff(FmtChunk(1, 1, 48000, 16) + DataChunk(std::string(9600, '\x02')));
    WriteText(Media("pinned.wav"), stereo);
    WriteText(Media("gone.wav"), stereo);
    CAssetPinHolder pin;
    const CAssetToken goneToken = TokenOf(Media("gone.wav"));
    // The pin marks the asset as in use until it is reset. The other asset is loaded without one,
    // so the same look may act on it.
    CAsset* pinned = manager->GetAsset(TokenOf(Media("pinned.wav")), &pin);
    CAsset* gone = manager->GetAsset(goneToken);
    ASSERT_NE(nullptr, pinned);
    ASSERT_NE(nullptr, gone);
    WriteText(Media("pinned.wav"), mono);
    fs::rename(Media("gone.wav"), Media("away.wav"));
    // In use on some thread: it keeps what it read until the next look. The
    // file that is gone is let go once, as a fresh start would never have
    // read it: its token no longer leads anywhere, and nothing read of it
    // remains to show or build from.
    std::vector<CAsset*> readAgain;
    std::vector<CAsset*> goneAssets;
    // The count of 1 is the vanished file, which goes to the second list and not to the first. The
    // pinned file has changed too but is neither counted nor listed.
    EXPECT_EQ(1, manager->ReadChangedAssets(&readAgain, &goneAssets));
    EXPECT_TRUE(readAgain.empty());
    EXPECT_EQ(std::vector<CAsset*>{gone}, goneAssets);
    // Told once to whoever watches for it to come back.
    EXPECT_EQ(std::vector<CAssetToken>{goneToken}, manager->TakeGoneTokens());
    // Taking the tokens empties the list, so a second call has nothing to hand out.
    EXPECT_TRUE(manager->TakeGoneTokens().empty());
    auto* pinnedInfo = dynamic_cast<CAudioInfo*>(pinned->GetInterface(ASSET_CAP_AUDIO_INFO));
    EXPECT_EQ(2, pinnedInfo->GetChannels(0));
    EXPECT_EQ(nullptr, manager->GetAsset(goneToken));
    EXPECT_EQ(NO_SUCH_FILE, manager->GetLastError());
    CString path;
    EXPECT_EQ(NO_SUCH_FILE, manager->GetFilePath(goneToken, path, CAssetManager::PATH_FILE));
    // Once the pin is released, the next look picks up the change that was put off and the stereo
    // answer turns to mono.
    pin.reset();
    EXPECT_EQ(1, manager->ReadChangedAssets());
    EXPECT_EQ(1, pinnedInfo->GetChannels(0));
    EXPECT_EQ(0, manager->ReadChangedAssets());

    // Back in its place, another sound: found again, the same object, read
    // as it is now.
    WriteText(Media("away.wav"), mono);
    fs::rename(Media("away.wav"), Media("gone.wav"));
    // The old pointer is compared with the new result, so the object must have been kept while its
    // file was away.
    EXPECT_EQ(gone, manager->GetAsset(goneToken));
    auto* goneInfo = dynamic_cast<CAudioInfo*>(gone->GetInterface(ASSET_CAP_AUDIO_INFO));
    ASSERT_NE(nullptr, goneInfo);
    EXPECT_EQ(1, goneInfo->GetChannels(0));

    // Let go by a dialog's look at its one file, not the program's: the
    // watcher is told all the same.
    fs::rename(Media("gone.wav"), Media("away.wav"));
    // Looking at a single token reports true for a file that has gone, and the token joins the
    // list that TakeGoneTokens hands out.
    EXPECT_TRUE(manager->ReadChangedAsset(goneToken));
    EXPECT_EQ(std::vector<CAssetToken>{goneToken}, manager->TakeGoneTokens());
}

} // namespace
