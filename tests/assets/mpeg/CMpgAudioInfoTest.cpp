#include "assets/mpeg/CMpgAudioDecoder.h"
#include "assets/mpeg/CMpgAudioInfo.h"
#include "assets/mpeg/StreamScanner.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"
#include "tests/assets/mpeg/MpegTestMedia.h"

#include <gtest/gtest.h>

using namespace mpegtest;

namespace {

// A frame of `length` bytes that starts with the four header bytes.
Bytes Frame(std::initializer_list<std::uint8_t> header, int length)
{
    Bytes frame(header);
    frame.resize(static_cast<std::size_t>(length), 0x55);
    return frame;
}

Bytes XingFrame(std::uint32_t flags, std::uint32_t frames)
{
    // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, stereo: 417 bytes, tag after 32 bytes of side info.
    Bytes frame = Frame({0xFF, 0xFB, 0x90, 0x00}, 36);
    frame.insert(frame.end(), {'X', 'i', 'n', 'g'});
    for (std::uint32_t v : {flags, frames})
        frame.insert(frame.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
    frame.resize(417, 0);
    return frame;
}

Bytes Id3Tag(int size, bool footer)
{
    Bytes tag = {'I', 'D', '3', 4, 0, std::uint8_t(footer ? 0x10 : 0), std::uint8_t((size >> 21) & 0x7F),
                 std::uint8_t((size >> 14) & 0x7F), std::uint8_t((size >> 7) & 0x7F), std::uint8_t(size & 0x7F)};
    tag.resize(static_cast<std::size_t>(10 + size + (footer ? 10 : 0)), 0);
    return tag;
}

std::string Probe(const std::string& file, const std::string& stream, const std::string& entry)
{
    return RunOutput("ffprobe -v error -count_packets -select_streams " + stream + " -show_entries stream=" + entry +
                     " -of default=nw=1:nk=1 '" + file + "'");
}

} // namespace

TEST(CMpgAudioDecoder, FrameHeaders)
{
    struct Row {
        const char* name;
        Bytes bytes;
        bool found;
        int position, rate, kbps, frameLength, samples;
    } rows[] = {
        {"Layer II 48 kHz 192 kbit/s", {0xFF, 0xFD, 0xA4, 0x00}, true, 0, 48000, 192, 576, 1152},
        {"Layer II 44.1 kHz 128 kbit/s padded", {0x00, 0xFF, 0xFD, 0x82, 0x00}, true, 1, 44100, 128, 418, 1152},
        {"Layer I 48 kHz 384 kbit/s", {0xFF, 0xFF, 0xC4, 0x00}, true, 0, 48000, 384, 384, 384},
        {"MPEG-2 Layer III 24 kHz 64 kbit/s", {0xFF, 0xF3, 0x84, 0x00}, true, 0, 24000, 64, 192, 576},
        {"MPEG-2.5 Layer III 8 kHz 8 kbit/s", {0xFF, 0xE3, 0x18, 0x00}, true, 0, 8000, 8, 72, 576},
        {"Layer II 32 kbit/s in stereo", {0xFF, 0xFD, 0x14, 0x00, 0, 0, 0, 0}, false, 3, 0, 0, 0, 0},
        {"Layer II 32 kbit/s single channel", {0xFF, 0xFD, 0x14, 0xC0}, true, 0, 48000, 32, 96, 1152},
        {"reserved version", {0xFF, 0xEB, 0x14, 0x00, 0, 0, 0, 0}, false, 1, 0, 0, 0, 0},
        {"reserved layer", {0xFF, 0xF9, 0x14, 0x00, 0, 0, 0, 0}, false, 2, 0, 0, 0, 0},
        {"bad bit rate", {0xFF, 0xFD, 0xF4, 0x00, 0, 0, 0, 0}, false, 2, 0, 0, 0, 0},
        {"no sync", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, false, 3, 0, 0, 0, 0},
        {"too short", {0xFF, 0xFD, 0xA4}, false, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CMpgAudioDecoder header;
        int position = -1;
        ASSERT_EQ(row.found, header.ParseHeader(row.bytes.data(), static_cast<int>(row.bytes.size()), position));
        EXPECT_EQ(row.position, position);
        if (row.found) {
            EXPECT_EQ(row.rate, header.m_rate);
            EXPECT_EQ(row.kbps, header.m_kbps);
            EXPECT_EQ(row.frameLength, header.m_frameLength);
            EXPECT_EQ(row.samples, header.GetSamplesPerFrame());
        }
    }
}

TEST(CMpgAudioDecoder, Id3SizesAndCounting)
{
    EXPECT_EQ(1010, CMpgAudioDecoder::GetId3Size(Id3Tag(1000, false).data()));
    EXPECT_EQ(1020, CMpgAudioDecoder::GetId3Size(Id3Tag(1000, true).data()));
    Bytes invalid = Id3Tag(0, false);
    invalid[6] = 0x80;
    EXPECT_EQ(0, CMpgAudioDecoder::GetId3Size(invalid.data()));

    // Two whole frames and the first 100 bytes of a third: 476 bytes are still to come.
    Bytes bytes;
    for (int i = 0; i < 3; ++i) {
        const Bytes frame = Frame({0xFF, 0xFD, 0xA4, 0x00}, 576);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    bytes.resize(2 * 576 + 100);
    CMpgAudioDecoder counter;
    int length = static_cast<int>(bytes.size());
    std::int64_t frames = 0;
    EXPECT_TRUE(counter.CountFrames(bytes.data(), length, frames));
    EXPECT_EQ(3, frames);
    EXPECT_EQ(-476, length);
}

TEST(CMpgAudioDecoder, FileSampleCounts)
{
    TempDir dir;
    auto write = [&](const std::string& name, std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        WriteBytes(dir.File(name), all);
        return Wide(dir.File(name));
    };
    Bytes layer2;
    for (int i = 0; i < 20; ++i) {
        const Bytes frame = Frame({0xFF, 0xFD, 0xA4, 0x00}, 576);
        layer2.insert(layer2.end(), frame.begin(), frame.end());
    }
    Bytes ordinary;
    for (int i = 0; i < 9; ++i) {
        const Bytes frame = Frame({0xFF, 0xFB, 0x90, 0x00}, 417);
        ordinary.insert(ordinary.end(), frame.begin(), frame.end());
    }
    struct Row {
        const char* name;
        CString path;
        std::int64_t samples;
    } rows[] = {
        {"plain Layer II", write("a.mp2", {layer2}), 20 * 1152},
        {"after an ID3 tag with footer", write("b.mp2", {Id3Tag(1000, true), layer2}), 20 * 1152},
        {"Xing total", write("c.mp3", {Id3Tag(1000, false), XingFrame(1, 1000), ordinary}), 1152000},
        {"Xing without a total counts frames", write("d.mp3", {XingFrame(0, 0), ordinary}), 10 * 1152},
        {"Xing flag with a zero total", write("e.mp3", {XingFrame(1, 0), ordinary}), 10 * 1152},
        {"no audio", write("f.mp2", {Pattern(3000, 1)}), 0},
        {"missing file", Wide(dir.File("none.mp2")), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CMpgAudioDecoder counter;
        EXPECT_EQ(row.samples, counter.GetFileSampleCount(row.path));
    }

    CMpgAudioDecoder reader;
    EXPECT_TRUE(reader.ReadFileHeader(write("g.mp2", {Id3Tag(70000, false), Pattern(10, 3), layer2})));
    EXPECT_EQ(48000, reader.m_rate);
    EXPECT_EQ(CMpgAudioDecoder::kLayer2, reader.m_layer);
    EXPECT_FALSE(reader.ReadFileHeader(write("h.mp2", {{0x00, 0x01, 0x02, 0x03, 0x04}})));
    // A header further in is taken only when the next frame's header follows
    // it; one at the very start stands alone.
    const Bytes one = Frame({0xFF, 0xFD, 0xA4, 0x00}, 576);
    EXPECT_FALSE(reader.ReadFileHeader(write("j.mp2", {Pattern(10, 3), one, Pattern(600, 5)})));
    EXPECT_TRUE(reader.ReadFileHeader(write("k.mp2", {one, Pattern(600, 5)})));
    EXPECT_FALSE(reader.ReadFileHeader(write("l.mp2", {Id3Tag(200, false), Pattern(10, 3), one})));
    // Frames inside a WAVE file are its samples.
    const Bytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    EXPECT_FALSE(reader.ReadFileHeader(write("m.mp2", {riff, layer2})));
    EXPECT_FALSE(reader.ReadFileHeader(write("i.mp2", {})));
}

TEST(CMpgAudioDecoder, Ac3Headers)
{
    struct Row {
        const char* name;
        std::uint8_t rateAndSize, modeByte;
        int rate, channels, surround, kbps, frameBytes;
    } rows[] = {
        {"48 kHz 384 kbit/s 3/2 with LFE", 0x1C, 0xE1, 48000, 6, 1, 384, 1536},
        {"44.1 kHz code 28 2/0 with LFE", 0x5C, 0x44, 44100, 3, 0, 384, 1670},
        {"44.1 kHz code 29 2/0", 0x5D, 0x40, 44100, 2, 0, 384, 1672},
        {"32 kHz 1/0 with LFE", 0x9C, 0x30, 32000, 2, 0, 384, 2304},
        {"48 kHz 2/1", 0x14, 0x80, 48000, 3, 1, 192, 768},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes frame = {0x00, 0x0B, 0x77, 0x12, 0x34, row.rateAndSize, 0x40, row.modeByte, 0x00};
        int rate = 0, channels = 0, surround = 0, kbps = 0;
        ASSERT_TRUE(CMpgAudioDecoder::ParseAc3Header(frame.data(), static_cast<int>(frame.size()), rate, channels,
                                                     surround, kbps));
        EXPECT_EQ(row.rate, rate);
        EXPECT_EQ(row.channels, channels);
        EXPECT_EQ(row.surround, surround);
        EXPECT_EQ(row.kbps, kbps);
        EXPECT_EQ(row.frameBytes, CMpgAudioDecoder::Ac3FrameSize(frame.data() + 1));
    }
    // A reserved rate is passed over; the frame after it is taken.
    const Bytes skipped = {0x0B, 0x77, 0, 0, 0xDC, 0x40, 0x40, 0x0B, 0x77, 0, 0, 0x1C, 0x40, 0x40, 0};
    int rate = 0, channels = 0, surround = 0, kbps = 0;
    EXPECT_TRUE(CMpgAudioDecoder::ParseAc3Header(skipped.data(), 15, rate, channels, surround, kbps));
    EXPECT_EQ(48000, rate);

    // Three frames of 768 bytes with the last one cut short by 68 bytes.
    Bytes stream;
    for (int i = 0; i < 3; ++i) {
        const Bytes frame = Frame({0x0B, 0x77, 0x00, 0x00}, 768);
        stream.insert(stream.end(), frame.begin(), frame.end());
        stream[stream.size() - 768 + 4] = 0x14;
    }
    stream.resize(stream.size() - 68);
    int length = static_cast<int>(stream.size());
    std::int64_t frames = 0;
    CMpgAudioDecoder::CountAc3Frames(stream.data(), length, frames);
    EXPECT_EQ(3, frames);
    EXPECT_EQ(-68, length);
}

TEST(CMpgAudioInfo, SerializesThirtySixBytes)
{
    CMpgAudioInfo info(AUDIO_MPEG_L2, 2, 48000, 192, 0, 0xC0, -1, 96768);
    info.m_length = 0x123456789LL;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        info.Serialize(ar);
    }
    EXPECT_EQ(static_cast<ULONGLONG>(CMpgAudioInfo::SIZE), file.GetLength());
    file.SeekToBegin();
    CMpgAudioInfo back;
    {
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar);
    }
    EXPECT_EQ(AUDIO_MPEG_L2, back.m_format);
    EXPECT_EQ(0xC0, back.m_streamId);
    EXPECT_EQ(-1, back.m_subId);
    EXPECT_EQ(0x123456789LL, back.m_length);
}

TEST(CAudioStreamCollector, StreamsOfAnEncodedVob)
{
    const std::string& vob = ProgramStream();
    CMpgAudioInfoList list;
    ASSERT_EQ(0, ScanAudioStreams(Wide(vob), 0, list, nullptr));
    ASSERT_EQ(3u, list.size());
    const std::int64_t ac3Frames = std::stoll(Probe(vob, "a:0", "nb_read_packets"));
    const std::int64_t mp2Frames = std::stoll(Probe(vob, "a:2", "nb_read_packets"));
    struct Row {
        const char* name;
        int format, streamId, subId, channels, rate, kbps, bits;
        std::int64_t length;
    } rows[] = {
        {"AC-3", AUDIO_AC3, 0xBD, 0x80, 2, 48000, 192, 0, ac3Frames * 1536},
        {"LPCM", AUDIO_LPCM, 0xBD, 0xA0, 2, 48000, 1536, 16, 0},
        {"MP2", AUDIO_MPEG_L2, 0xC0, -1, 2, 48000, 192, 0, mp2Frames * 1152},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto it = std::find_if(list.begin(), list.end(), [&](const auto& info) {
            return info->m_streamId == row.streamId && info->m_subId == row.subId;
        });
        ASSERT_NE(list.end(), it);
        const CMpgAudioInfo& info = **it;
        EXPECT_EQ(row.format, info.m_format);
        EXPECT_EQ(row.channels, info.m_channels);
        EXPECT_EQ(row.rate, info.m_rate);
        EXPECT_EQ(row.kbps, info.m_kbps);
        EXPECT_EQ(row.bits, info.m_bits);
        if (row.length != 0)
            EXPECT_EQ(row.length, info.m_length);
        else
            EXPECT_GE(info.m_length, 96000); // two seconds, the last block padded
        EXPECT_TRUE(info.m_carryBytes.empty());
    }
}

TEST(CAudioStreamCollector, SystemStreamQuickScanAndUnusableStreams)
{
    CMpgAudioInfoList system;
    ASSERT_EQ(0, ScanAudioStreams(Wide(SystemStream()), 0, system, nullptr));
    ASSERT_EQ(1u, system.size());
    EXPECT_EQ(AUDIO_MPEG_L2, system[0]->m_format);
    EXPECT_EQ(0xC0, system[0]->m_streamId);
    EXPECT_EQ(224, system[0]->m_kbps);

    // Four copies of the fixture one after another: the quick scan stops after 1 MiB.
    TempDir dir;
    const Bytes one = ReadBytes(ProgramStream());
    Bytes four;
    for (int i = 0; i < 4; ++i)
        four.insert(four.end(), one.begin(), one.end());
    WriteBytes(dir.File("long.vob"), four);
    CMpgAudioInfoList whole, quick;
    ASSERT_EQ(0, ScanAudioStreams(Wide(dir.File("long.vob")), 0, whole, nullptr));
    ASSERT_EQ(0, ScanAudioStreams(Wide(dir.File("long.vob")), 1048576, quick, nullptr));
    ASSERT_EQ(3u, quick.size());
    ASSERT_EQ(3u, whole.size());
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_LT(quick[i]->m_length, whole[i]->m_length);
        EXPECT_GT(quick[i]->m_length, 0);
    }

    // DTS is not collected; an AC-3 stream without a valid header is dropped at the end.
    Bytes file;
    for (int i = 0; i < 3; ++i) {
        AppendMpeg2Pack(file);
        Bytes dts = {0x88, 0x01, 0x00, 0x01};
        const Bytes body = Pattern(500, i);
        dts.insert(dts.end(), body.begin(), body.end());
        AppendMpeg2Packet(file, 0xBD, dts);
        Bytes ac3 = {0x80, 0x01, 0x00, 0x01};
        ac3.insert(ac3.end(), body.begin(), body.end());
        AppendMpeg2Packet(file, 0xBD, ac3);
    }
    WriteBytes(dir.File("odd.vob"), file);
    CMpgAudioInfoList odd;
    EXPECT_EQ(0, ScanAudioStreams(Wide(dir.File("odd.vob")), 0, odd, nullptr));
    EXPECT_TRUE(odd.empty());

    // A failed scan keeps what was gathered.
    WriteBytes(dir.File("ts.vob"), {0x47, 0x00});
    CMpgAudioInfoList failed;
    EXPECT_EQ(206, ScanAudioStreams(Wide(dir.File("ts.vob")), 0, failed, nullptr));
}
