/*
 * Drives the audio decoder through its C-style function table and checks the PCM it gives, then
 * checks the frame header parsers by themselves. The decoding tests make short streams, cut them
 * into chunks of several sizes and feed them to PacedCaller, which sends the control codes in
 * order and gathers the output in pcm. The result must not depend on the chunk size, apart from a
 * tail that very small chunks leave undelivered. Damaged input may be refused but must not stall
 * the caller or overrun its buffer.
 */
#include "platform/mpeg/audiodec/MpegAudioDecoder.h"

#include "platform/mpeg/audiodec/MpegAudioFrames.h"

#include "MpegMediaFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The decoder asks for its allocator by name. Any name other than these two gets null, so it has
// to work with malloc and free alone.
void* Lookup(const char* name) {
    if (std::strcmp(name, "malloc") == 0) return reinterpret_cast<void*>(&std::malloc);
    if (std::strcmp(name, "free") == 0) return reinterpret_cast<void*>(&std::free);
    return nullptr;
}

// The caller's side, step by step as the program drives the decoder: a
// 4096-byte output buffer per call, pushes only while input is left.
class PacedCaller {
public:
    // A decoder that refuses INIT is closed at once, which leaves the pointer null; IsOpen
    // therefore covers both a failed creation and a failed INIT.
    PacedCaller() : m_decoder(MpegAudioDecoderCreate(Lookup, 0, 0)) {
        if (m_decoder != nullptr && m_decoder->control(m_decoder, 0, MPEGAUDIO_CONTROL_INIT, nullptr, 0) != 0) Close();
    }
    ~PacedCaller() { Close(); }
    // A copy would finish and free the same decoder a second time, and the decoder would go on
    // writing to the first object's m_pair.
    PacedCaller(const PacedCaller&) = delete;
    PacedCaller& operator=(const PacedCaller&) = delete;

    bool IsOpen() const { return m_decoder != nullptr; }

    // Returns length when all input was taken and -1 on failure. State 0 has not been started,
    // state 1 feeds input until the decoder is ready, and state 2 delivers PCM. A length of zero
    // or less comes back unchanged.
    int Decode(const uint8_t* bytes, int length) {
        uint8_t buffer[4096];
        // SET_OUTPUT is sent once, with the address of m_pair, while the buffer lives on the stack
        // of each call. The pointer and the capacity must therefore be renewed here before any
        // push in state 2.
        m_pair.data = buffer;
        m_pair.size = sizeof buffer;
        if (m_state == 0) {
            m_decoder->control(m_decoder, 0, MPEGAUDIO_CONTROL_START, nullptr, 0);
            m_state = 1;
        }
        int done = 0;
        if (m_state != 2) {
            if (length <= 0) return length;
            done = static_cast<int>(m_decoder->push(m_decoder, bytes, static_cast<uint32_t>(length)));
            if (done == 0) return -1;
            // The decoder fills in a pointer to its ready flag, so the size passed is that of the
            // pointer, not of the int.
            int* ready = nullptr;
            if (m_decoder->control(m_decoder, 0, MPEGAUDIO_CONTROL_GET_READY, &ready, sizeof ready) != 0) return -1;
            // All input was absorbed without the decoder becoming ready, so there is no output to
            // set up and the next call pushes again in state 1. If only part was taken, or the
            // flag is set, output begins and the loop below pushes the rest.
            if (done == length && *ready == 0) return length;
            m_state = 2;
            if (m_decoder->control(m_decoder, 0, MPEGAUDIO_CONTROL_BEGIN_OUTPUT, nullptr, 0) != 0 ||
                m_decoder->control(m_decoder, 0, MPEGAUDIO_CONTROL_SET_OUTPUT, &m_pair, sizeof m_pair) != 0)
                return -1;
        }
        // One push can fill at most 4096 bytes, but a stereo frame of 1152 samples makes 1152 * 2
        // * 2 = 4608. A push may thus take part of the input, and the rest is offered again.
        while (done < length) {
            const auto consumed = static_cast<int>(
                m_decoder->push(m_decoder, bytes + done, static_cast<uint32_t>(length - done)));
            EXPECT_LE(m_pair.size, 4096);
            // After a push, size holds the bytes written by that push, from the start of the
            // buffer. They must be copied out before the next push overwrites them.
            pcm.insert(pcm.end(), buffer, buffer + m_pair.size);
            ++pushes;
            // Without progress the loop would never end. The check comes after the copy, so output
            // delivered by such a push is kept.
            if (consumed == 0) return -1;
            done += consumed;
        }
        return length;
    }

    void Close() {
        // The constructor may have closed the decoder already, and the destructor calls this
        // again; the null test makes the second call do nothing.
        if (m_decoder == nullptr) return;
        m_decoder->finish(m_decoder, 0);
        m_decoder->free(m_decoder);
        m_decoder = nullptr;
    }

    std::vector<uint8_t> pcm;
    int pushes = 0;

private:
    MpegAudioDecoderObject* m_decoder;
    MpegAudioOutputBuffer m_pair;
    int m_state = 0;
};

// Hops from header to header by frame length and stops at the first four bytes that do not parse,
// so a leading tag would give 0. A last frame cut short still counts if its header is there.
// samplesPerFrame is left untouched when no header is found.
int CountFrames(const std::vector<uint8_t>& bytes, int* samplesPerFrame) {
    int frames = 0;
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
        tq::mpeg::MpegAudioFrameHeader header;
        if (!tq::mpeg::ParseMpegAudioFrameHeader(&bytes[at], &header)) break;
        *samplesPerFrame = header.samplesPerFrame;
        ++frames;
        at += static_cast<std::size_t>(header.frameLength);
    }
    return frames;
}

TEST(MpegAudioDecoderTest, PacedOutputKeepsEverySample) {
    struct Row {
        const char* name;
        const char* arguments;
        int channels;
        int frames;
    };
    // One second at 48 kHz is 48000 / 1152 = 41.7 frames, hence 42 with the last one filled up. A
    // count of 0 leaves the number open, and just the lower bound of the test applies.
    const Row rows[] = {
        {"stereo.mp2", "-f lavfi -i sine=f=440:r=48000:d=1 -ac 2 -c:a mp2 -b:a 192k -f mp2", 2, 42},
        {"mono24k.mp3",
         "-f lavfi -i sine=f=440:r=24000:d=1 -ac 1 -c:a libmp3lame -b:a 32k -write_xing 0 -id3v2_version 0 -f mp3", 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = mpegtest::MakeMedia(row.name, row.arguments);
        ASSERT_FALSE(path.empty());
        const std::vector<uint8_t> stream = mpegtest::ReadBytes(path);
        int samplesPerFrame = 0;
        const int frames = CountFrames(stream, &samplesPerFrame);
        if (row.frames > 0) {
            ASSERT_EQ(frames, row.frames);
        }
        ASSERT_GT(frames, 10);
        // Two bytes per sample and channel: the stereo row gives 42 * 1152 * 2 * 2 = 193536 bytes.
        const std::size_t expectedBytes = static_cast<std::size_t>(frames) * samplesPerFrame * row.channels * 2;

        std::vector<uint8_t> reference;
        // Any call that completes a frame with a few bytes to spare is exact;
        // a caller feeding single bytes gets the last frame's rest only with
        // a further call.
        for (const int chunk : {7, 575, 576, 2048, 100000}) {
            SCOPED_TRACE("chunk " + std::to_string(chunk));
            PacedCaller caller;
            ASSERT_TRUE(caller.IsOpen());
            for (std::size_t at = 0; at < stream.size(); at += static_cast<std::size_t>(chunk)) {
                const int length = static_cast<int>(std::min<std::size_t>(chunk, stream.size() - at));
                ASSERT_EQ(caller.Decode(stream.data() + at, length), length);
            }
            EXPECT_EQ(caller.pcm.size(), expectedBytes);
            // The run with 7-byte chunks supplies the reference, and the larger chunks must
            // reproduce it byte for byte.
            if (reference.empty())
                reference = caller.pcm;
            else
                EXPECT_TRUE(caller.pcm == reference);
        }
        // A 440 Hz tone: not silence, and alike on both channels.
        int peak = 0;
        const std::size_t step = static_cast<std::size_t>(row.channels) * 2;
        for (std::size_t i = 0; i + step <= reference.size(); i += step) {
            // Samples are little-endian 16-bit. The first and last channel of each group are
            // compared; in the mono row the step is 2, so both reads hit the same sample and the
            // comparison holds trivially.
            const auto first = static_cast<int16_t>(reference[i] | reference[i + 1] << 8);
            const auto last = static_cast<int16_t>(reference[i + step - 2] | reference[i + step - 1] << 8);
            ASSERT_NEAR(first, last, 4);  // joint stereo may differ by rounding
            peak = std::max(peak, std::abs(static_cast<int>(first)));
        }
        EXPECT_GT(peak, 1000);
    }
}

TEST(MpegAudioDecoderTest, Ac3DecodesLikeTheFfmpegTool) {
    struct Row {
        const char* name;
        const char* arguments;
        int channels;
    };
    const Row rows[] = {
        {"stereo.ac3", "-f lavfi -i sine=f=1000:r=48000:d=1 -ac 2 -c:a ac3 -b:a 192k -f ac3", 2},
        {"surround.ac3", "-f lavfi -i sine=f=1000:r=44100:d=1 -af 'pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0' "
                         "-c:a ac3 -b:a 384k -f ac3", 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = mpegtest::MakeMedia(row.name, row.arguments);
        ASSERT_FALSE(path.empty());
        // The ffmpeg tool decodes the same AC-3 file to raw 16-bit samples, which serve as the
        // expected bytes.
        const std::string pcmName = std::string(row.name) + ".s16";
        const std::string pcmPath = mpegtest::MakeMedia(pcmName, "-i '" + path + "' -f s16le -c:a pcm_s16le");
        ASSERT_FALSE(pcmPath.empty());
        const std::vector<uint8_t> expected = mpegtest::ReadBytes(pcmPath);
        ASSERT_FALSE(expected.empty());
        const std::vector<uint8_t> stream = mpegtest::ReadBytes(path);
        for (const int chunk : {5, 700, 4096, 100000}) {
            SCOPED_TRACE("chunk " + std::to_string(chunk));
            PacedCaller caller;
            ASSERT_TRUE(caller.IsOpen());
            for (std::size_t at = 0; at < stream.size(); at += static_cast<std::size_t>(chunk)) {
                const int length = static_cast<int>(std::min<std::size_t>(chunk, stream.size() - at));
                ASSERT_EQ(caller.Decode(stream.data() + at, length), length);
            }
            if (chunk == 5) {
                // Single small pushes leave the last frame's rest for a further call.
                ASSERT_LE(caller.pcm.size(), expected.size());
                // The three-iterator form of std::equal reads as many expected bytes as there are
                // decoded ones, so the size assertion before it must stay fatal.
                EXPECT_TRUE(std::equal(caller.pcm.begin(), caller.pcm.end(), expected.begin()));
            } else {
                EXPECT_TRUE(caller.pcm == expected) << caller.pcm.size() << " vs " << expected.size();
                EXPECT_EQ(caller.pcm.size() % (static_cast<std::size_t>(row.channels) * 2), 0u);
            }
        }
    }
}

TEST(MpegAudioDecoderTest, GarbageAndDamagedFramesNeverStallOrOverrun) {
    // A fixed seed makes the same damage on each run. The low bits of such a generator repeat
    // after short periods, so next() drops the lowest eight.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<uint8_t> garbage(10000);
    for (uint8_t& b : garbage) b = static_cast<uint8_t>(next());
    // Sync-like bytes everywhere, and a frame header whose frame never completes.
    for (std::size_t i = 0; i + 1 < garbage.size(); i += 97) garbage[i] = 0xFF;
    // This header announces a 576-byte frame, as the table of frame lengths below shows, but
    // stands 8 bytes before the end of the data.
    const uint8_t header[] = {0xFF, 0xFD, 0xA4, 0x00};
    std::memcpy(&garbage[garbage.size() - 8], header, sizeof header);

    std::vector<uint8_t> damaged = mpegtest::ReadBytes(mpegtest::MakeMedia(
        "stereo.mp2", "-f lavfi -i sine=f=440:r=48000:d=1 -ac 2 -c:a mp2 -b:a 192k -f mp2"));
    ASSERT_FALSE(damaged.empty());
    // Setting the lowest bit keeps the mask from being zero, so each XOR really changes the byte
    // it hits.
    for (int i = 0; i < 200; ++i) damaged[next() % damaged.size()] ^= static_cast<uint8_t>(next() | 1);

    for (const auto* bytes : {&garbage, &damaged}) {
        PacedCaller caller;
        ASSERT_TRUE(caller.IsOpen());
        for (std::size_t at = 0; at < bytes->size(); at += 500) {
            const int length = static_cast<int>(std::min<std::size_t>(500, bytes->size() - at));
            // A result of -1 does not end the loop: the decoder must also bear further input after
            // a failure.
            const int result = caller.Decode(bytes->data() + at, length);
            EXPECT_TRUE(result == length || result == -1);
        }
        EXPECT_EQ(caller.pcm.size() % 4, 0u);
    }
}

TEST(MpegAudioDecoderTest, CreationNeedsTheAllocator) {
    EXPECT_EQ(MpegAudioDecoderCreate(nullptr, 0, 0), nullptr);
    // A lookup function that finds nothing must fail creation just as a missing one does.
    EXPECT_EQ(MpegAudioDecoderCreate([](const char*) -> void* { return nullptr; }, 0, 0), nullptr);
    MpegAudioDecoderObject* decoder = MpegAudioDecoderCreate(Lookup, 0, 0);
    ASSERT_NE(decoder, nullptr);
    // Nonzero means refusal, for an unknown control code as well as for a missing output buffer. A
    // push of nothing reports 0 bytes consumed.
    EXPECT_NE(decoder->control(decoder, 0, 0x12345, nullptr, 0), 0);
    EXPECT_NE(decoder->control(decoder, 0, MPEGAUDIO_CONTROL_SET_OUTPUT, nullptr, 0), 0);
    EXPECT_EQ(decoder->push(decoder, nullptr, 0), 0u);
    decoder->free(decoder);
}

TEST(MpegAudioDecoderTest, FrameLengthsOfEveryVersion) {
    struct Row {
        const char* name;
        uint8_t bytes[4];
        int length;
        int samples;
    };
    // The length is samples / 8 * bit rate / sample rate, rounded down, plus any padding. The
    // first row gives 144 * 192000 / 48000 = 576; the padded one gives 144 * 128000 / 44100 = 417,
    // plus 1. Layer III of MPEG-2 and 2.5 has 576 samples, so its factor is 72: 72 * 64000 / 24000
    // = 192.
    const Row rows[] = {
        {"MPEG-1 Layer II 192k 48k", {0xFF, 0xFD, 0xA4, 0x00}, 576, 1152},
        {"MPEG-1 Layer II 128k 44.1k padded", {0xFF, 0xFD, 0x82, 0x00}, 418, 1152},
        {"MPEG-1 Layer I 384k 48k", {0xFF, 0xFF, 0xC4, 0x00}, 384, 384},
        {"MPEG-2 Layer III 64k 24k", {0xFF, 0xF3, 0x84, 0x00}, 192, 576},
        {"MPEG-2.5 Layer III 32k 8k", {0xFF, 0xE3, 0x48, 0x00}, 288, 576},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tq::mpeg::MpegAudioFrameHeader header;
        ASSERT_TRUE(tq::mpeg::ParseMpegAudioFrameHeader(row.bytes, &header));
        EXPECT_EQ(header.frameLength, row.length);
        EXPECT_EQ(header.samplesPerFrame, row.samples);
    }
    // Bit-rate index 0 means free format: the header states no rate, so no frame length can be
    // worked out from it.
    const uint8_t freeFormat[] = {0xFF, 0xFD, 0x04, 0x00};
    // The two version bits after the sync are 01 here, the reserved value.
    const uint8_t reservedVersion[] = {0xFF, 0xED, 0xA4, 0x00};
    tq::mpeg::MpegAudioFrameHeader header;
    EXPECT_FALSE(tq::mpeg::ParseMpegAudioFrameHeader(freeFormat, &header));
    EXPECT_FALSE(tq::mpeg::ParseMpegAudioFrameHeader(reservedVersion, &header));
}

// The seventh byte of an AC-3 frame for every coding mode, with and without the
// low-frequency channel. The fields between the mode and the LFE flag hold 01 and
// the bits after the flag are ones, so a flag read at a fixed place, or the
// dialogue level of mono read as the flag, gives a wrong count.
TEST(MpegAudioDecoderTest, Ac3ChannelsFollowTheCodingModeAndItsLfeFlag) {
    struct Row {
        const char* name;
        uint8_t modeByte;
        int mode;
        bool lfe;
        int channels;
        bool surroundEncoded;
    };
    // The top three bits are the coding mode, followed by the two-bit fields that mode has and
    // then the LFE flag. 0x4F is 010 01 1 11: mode 2, one field, flag set, so 2 + 1 = 3 channels.
    // 0x2F is 001 0 1111: mono has no such field, so the flag is the fourth bit and is clear. 0x53
    // holds 10 in the surround field, the one value that counts as encoded.
    const Row rows[] = {
        {"1+1", 0x0F, 0, false, 2, false},
        {"1+1 with LFE", 0x1F, 0, true, 3, false},
        {"1/0", 0x2F, 1, false, 1, false},
        {"1/0 with LFE", 0x3F, 1, true, 2, false},
        {"2/0 marked not encoded", 0x4B, 2, false, 2, false},
        {"2/0 with LFE", 0x4F, 2, true, 3, false},
        {"2/0 marked surround-encoded", 0x53, 2, false, 2, true},
        {"2/0 surround mode not given", 0x43, 2, false, 2, false},
        {"3/0", 0x6B, 3, false, 3, false},
        {"3/0 with LFE", 0x6F, 3, true, 4, false},
        {"2/1", 0x8B, 4, false, 3, false},
        {"2/1 with LFE", 0x8F, 4, true, 4, false},
        {"3/1", 0xAA, 5, false, 4, false},
        {"3/1 with LFE", 0xAB, 5, true, 5, false},
        {"2/2", 0xCB, 6, false, 4, false},
        {"2/2 with LFE", 0xCF, 6, true, 5, false},
        {"3/2", 0xEA, 7, false, 5, false},
        {"3/2 with LFE", 0xEB, 7, true, 6, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // 48 kHz, 448 kbit/s, bit-stream id 8.
        const uint8_t frame[7] = {0x0B, 0x77, 0x00, 0x00, 0x1E, 0x40, row.modeByte};
        const tq::mpeg::Ac3ChannelMode mode = tq::mpeg::ReadAc3ChannelMode(frame);
        EXPECT_EQ(mode.codingMode, row.mode);
        EXPECT_EQ(mode.lfe, row.lfe);
        EXPECT_EQ(mode.channels, row.channels);
        EXPECT_EQ(mode.surroundEncoded, row.surroundEncoded);
        // The full header parser must arrive at the same channel count, LFE included, from the
        // same seven bytes.
        tq::mpeg::MpegAudioFrameHeader header;
        ASSERT_TRUE(tq::mpeg::ParseAc3FrameHeader(frame, &header));
        EXPECT_EQ(header.channels, row.channels);
    }
}

}  // namespace
