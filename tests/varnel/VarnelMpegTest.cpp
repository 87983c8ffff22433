// The callback lookup, the message buffer and the audio encoder of the multiplex job.
#include "varnel/CMuxSession.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelMpeg.h"
#include "varnel/VarnelMpegCalls.h"

#include "tests/varnel/MuxTestMedia.h"
#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(VarnelMpeg, LookupAnswersExactNamesOnly)
{
    EXPECT_NE(VarnelGetCallback("malloc"), nullptr);
    EXPECT_NE(VarnelGetCallback("free"), nullptr);
    EXPECT_NE(VarnelGetCallback("err_printf"), nullptr);
    EXPECT_NE(VarnelGetCallback("prg_printf"), nullptr);
    EXPECT_EQ(VarnelGetCallback("wrn_printf"), nullptr);
    EXPECT_EQ(VarnelGetCallback("inf_printf"), nullptr);

    // The lookup returns one general function type; each pointer has to be cast back to its real
    // signature before it is called.
    auto allocate = reinterpret_cast<MpegMallocFunction>(VarnelGetCallback("malloc"));
    auto release = reinterpret_cast<MpegFreeFunction>(VarnelGetCallback("free"));
    void* memory = allocate(64);
    ASSERT_NE(memory, nullptr);
    release(memory);

    // Near misses: one character too many, a wrong capital and one character too few. A comparison
    // by prefix or without regard to case would accept some of them.
    for (const char* name : {"malloc2", "Malloc", "err_print"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        EXPECT_EQ(VarnelGetCallback(name), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("NotInitialized: ") + name + "\n");
    }
}

TEST(VarnelMpeg, ErrorTextKeepsItsFirst4095Characters)
{
    auto print = reinterpret_cast<MpegErrorPrintFunction>(VarnelGetCallback("err_printf"));
    const std::string text(5000, 'e');
    print("%s", text.c_str());
    // With the terminating zero the kept text fills 4096 bytes; the rest is dropped and the call
    // still succeeds. The next message replaces this one instead of being added to it.
    EXPECT_EQ(std::string(VarnelGetLastMessage()), text.substr(0, 4095));
    print("code %d", 16);
    EXPECT_STREQ(VarnelGetLastMessage(), "code 16");
    // Another thread has a buffer of its own.
    std::string other = "unset";
    // The join comes before the comparison, so the other thread has finished writing the string
    // when it is read.
    std::thread([&] { other = VarnelGetLastMessage(); }).join();
    EXPECT_EQ(other, "");
    CMuxSession session; // a new job starts with an empty buffer
    EXPECT_STREQ(VarnelGetLastMessage(), "");
}

// Keeps what it is told and answers false on call number stopAt, counted from 1. The default of -1
// matches no call, so it then lets the job go on.
struct Recorder : VarnelEncodeProgress {
    std::vector<int> positions;
    std::vector<std::string> texts;
    int stopAt = -1;
    bool CanContinue(int position, const char* text) override
    {
        positions.push_back(position);
        texts.push_back(text != nullptr ? text : "(null)");
        return static_cast<int>(positions.size()) != stopAt;
    }
};

TEST(VarnelMpeg, ProgressPrintAsksTheTarget)
{
    auto progress = reinterpret_cast<MpegProgressPrintFunction>(VarnelGetCallback("prg_printf"));
    // The callback's answer is the reverse of CanContinue: 0 means go on, anything else means
    // stop. Without a target there is nobody to ask, so the answer is 0.
    EXPECT_EQ(progress(5, "no target"), 0);
    Recorder recorder;
    recorder.stopAt = 2;
    VarnelSetProgressTarget(&recorder);
    // The target receives finished text: the format and its arguments are put together before
    // CanContinue is called.
    EXPECT_EQ(progress(10, "%d packs", 3), 0);
    EXPECT_NE(progress(20, "second"), 0);
    // The target is a local object, so it has to be taken out before the test ends; a later
    // progress call would otherwise reach a destroyed recorder.
    VarnelSetProgressTarget(nullptr);
    EXPECT_EQ(recorder.positions, (std::vector<int>{10, 20}));
    EXPECT_EQ(recorder.texts[0], "3 packs");
}

// Stands in for the audio encoder to watch the blocks it receives.
struct FakeAudio {
    // The encoder call is a plain function pointer without an object of its own, so the sizes go
    // into a static list that the test can read as well.
    static std::vector<int>& Blocks()
    {
        static std::vector<int> blocks;
        return blocks;
    }
    static int Encode(MpegAudioEncoder*, const std::uint8_t*, int count)
    {
        Blocks().push_back(count);
        return 0;
    }
};

TEST(CMuxSessionAudio, FeedsBlocksOfAtMost4096Bytes)
{
    TempDir dir;
    // The call table is shared by the whole program. It is copied before the encoder is replaced
    // and put back at the end, so that the tests that follow use the real encoder.
    VarnelMpegCalls saved = VarnelMpegLibrary();
    VarnelMpegLibrary().audioEncode = FakeAudio::Encode;
    CMuxSession session;
    ASSERT_EQ(session.OpenAudioEncoder((dir / "a.mpa").c_str(), true), VARNEL_OK);
    std::vector<std::uint8_t> pcm(10000);
    EXPECT_EQ(session.EncodeAudio(pcm.data(), 10000), VARNEL_OK);
    EXPECT_EQ(session.EncodeAudio(pcm.data(), 0), VARNEL_OK);
    EXPECT_EQ(session.EncodeAudio(pcm.data(), -5), VARNEL_OK);
    // 10000 = 4096 + 4096 + 1808. Zero and negative lengths succeed without reaching the encoder,
    // so they leave no block in the list.
    EXPECT_EQ(FakeAudio::Blocks(), (std::vector<int>{4096, 4096, 1808}));
    EXPECT_EQ(session.CloseAudioEncoder(), VARNEL_OK);
    VarnelMpegLibrary() = saved;
}

TEST(CMuxSessionAudio, Failures)
{
    TempDir dir;
    CMuxSession session;
    EXPECT_EQ(session.OpenAudioEncoder(nullptr, true), VARNEL_NULL_PTR);
    EXPECT_EQ(session.EncodeAudio("x", 1), VARNEL_ENC_AUDIO_NOINIT);
    // Closing with no encoder open is fine, while encoding without one is an error.
    EXPECT_EQ(session.CloseAudioEncoder(), VARNEL_OK);
    EXPECT_EQ(session.OpenAudioEncoder("/nonexistent-folder/a.mpa", true), VARNEL_OUT_OF_MEMORY);
    // The failed open leaves the session as it was, without an encoder.
    EXPECT_EQ(session.EncodeAudio("x", 1), VARNEL_ENC_AUDIO_NOINIT);
    // A disc that fills up: the encoder's last frames cannot be written.
    ASSERT_EQ(session.OpenAudioEncoder("/dev/full", true), VARNEL_OK);
    // Two stereo frames of 1152 samples * 2 channels * 2 bytes = 4608 bytes each. Coding them
    // succeeds and the lost write is reported only on closing, so a caller has to check that
    // result too.
    std::vector<std::uint8_t> pcm(4608 * 2);
    EXPECT_EQ(session.EncodeAudio(pcm.data(), static_cast<int>(pcm.size())), VARNEL_OK);
    EXPECT_EQ(session.CloseAudioEncoder(), VARNEL_WRITE_FILE_FAILURE);
}

TEST(CMuxSessionAudio, WritesLayerTwoAt48kHz)
{
    if (!HasTool("ffprobe"))
        GTEST_SKIP() << "ffprobe missing";
    struct Row {
        const char* name;
        bool stereo;
        const char* expected;
    } rows[] = {
        {"stereo", true, "codec_name=mp2\nsample_rate=48000\nchannels=2\nbit_rate=224000\n"},
        {"single", false, "codec_name=mp2\nsample_rate=48000\nchannels=1\nbit_rate=128000\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        CMuxSession session;
        const std::string path = dir / "a.mpa";
        ASSERT_EQ(session.OpenAudioEncoder(path.c_str(), row.stereo), VARNEL_OK);
        const auto pcm = muxmedia::Tone(row.stereo ? 2 : 1, 1.0);
        // Odd blocks: samples split across calls are kept for the next one.
        for (std::size_t at = 0; at < pcm.size(); at += 3001)
            ASSERT_EQ(session.EncodeAudio(pcm.data() + at, static_cast<int>(std::min<std::size_t>(3001, pcm.size() - at))),
                      VARNEL_OK);
        ASSERT_EQ(session.CloseAudioEncoder(), VARNEL_OK);
        EXPECT_EQ(RunTool("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,bit_rate -of "
                          "default=nw=1 " + path),
                  row.expected);
        // Decodes the whole file and throws the sound away. At this log level only errors are
        // printed, so empty output means that the frames could be decoded.
        EXPECT_EQ(RunTool("ffmpeg -v error -i " + path + " -f null -"), "");
        // 1 s of audio: 42 frames of 1152 samples (the last one padded).
        const auto size = std::filesystem::file_size(path);
        // 48000 / 1152 = 41.7, so 42 frames. A Layer II frame takes 144 * bit rate / sample rate
        // bytes: 144 * 224000 / 48000 = 672 for stereo and 144 * 128000 / 48000 = 384 for mono.
        EXPECT_EQ(size, (row.stereo ? 672u : 384u) * 42u);
    }
}

TEST(CMuxSessionAudio, TheFileDoesNotDependOnHowThePcmIsCut)
{
    // Whole frames are coded straight from the caller's block, a frame split
    // across calls from the held bytes: every cut gives the same file (mono
    // frames, 2304 bytes, fit one call; stereo ones, 4608 bytes, never do).
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const auto pcm = muxmedia::Tone(channels, 0.5);
        std::string first;
        // Single bytes, one byte less than a mono frame, exactly a mono frame, and the largest
        // block passed to the encoder. With 2303 the frame boundary moves by one byte on each
        // call.
        for (const std::size_t cut : {std::size_t{1}, std::size_t{2303}, std::size_t{2304}, std::size_t{4096}}) {
            SCOPED_TRACE(cut);
            TempDir dir;
            CMuxSession session;
            const std::string path = dir / "a.mpa";
            ASSERT_EQ(session.OpenAudioEncoder(path.c_str(), channels == 2), VARNEL_OK);
            for (std::size_t at = 0; at < pcm.size(); at += cut)
                ASSERT_EQ(session.EncodeAudio(pcm.data() + at, static_cast<int>(std::min(cut, pcm.size() - at))),
                          VARNEL_OK);
            // The last, incomplete frame is written on closing, so the file may be read only after
            // this.
            ASSERT_EQ(session.CloseAudioEncoder(), VARNEL_OK);
            std::ifstream file(path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            ASSERT_FALSE(bytes.empty());
            // The first cut supplies the reference and the later ones are compared with it. Each
            // channel count starts with a fresh reference.
            if (first.empty())
                first = bytes;
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files' binary
            // contents.
            EXPECT_TRUE(bytes == first);
        }
    }
}

} // namespace
