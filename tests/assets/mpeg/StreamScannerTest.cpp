/*
 * Feeds small MPEG files, mostly built byte by byte, to the stream scanner and compares the
 * returned codes and extracted payloads with what went in. MemorySink receives an extraction in
 * memory, and StopAt answers progress reports so that a stop comes at a chosen percentage.
 * MakeSmallVob and AppendStamped produce the packets, and each test writes them to a temporary
 * folder before scanning. The later tests go beyond plain extraction, to CDXA unwrapping and to
 * placing sound against pictures by time stamps. One test needs ffmpeg and ffprobe on the machine,
 * because it uses them as an outside reference.
 */
#include "assets/mpeg/CDemuxSink.h"
#include "assets/mpeg/StreamScanner.h"
#include "assets/mpeg/StreamStarts.h"
#include "core/files/CStreamSink.h"
#include "core/tasks/CProgressTask.h"
#include "core/text/DvdErr.h"
#include "tests/assets/mpeg/MpegTestMedia.h"

#include <gtest/gtest.h>

using namespace mpegtest;

namespace {

// Collects what an extraction writes.
class MemorySink : public CStreamSink {
public:
    bool Open() override { return true; }
    // The refusal check comes before the append, so bytes holds accepted data only. With failAfter
    // at 1 the first call sees writes at 0 and passes, the second sees 1 and is refused, and
    // writes ends at 2. With the default of -1 the left side of the condition is false, so writes
    // is not counted at all.
    bool Write(const void* data, int count) override
    {
        if (failAfter >= 0 && writes++ >= failAfter)
            return false;
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
        return true;
    }
    bool Close() override { return true; }

    Bytes bytes;
    int failAfter = -1; // refuse every write after this many
    int writes = 0;
};

// A progress receiver that answers "stop" from a given percentage on.
class StopAt : public CProgressTask {
public:
    explicit StopAt(int percent) : m_percent(percent) {}
    // A false answer asks the running task to stop. StopAt(50) answers true up to 49 and false
    // from 50 on, so an interrupted run proves that the progress reached that point.
    BOOL SetProgress(int position) override
    {
        last = position;
        return position < m_percent;
    }
    int last = -1;

protected:
    int Run() override { return 0; }

private:
    int m_percent;
};

// A braced list such as {0x80} becomes a Bytes of its own here, so single id bytes and whole
// payloads can be joined in one call.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Two packs: video, AC-3 with its 3 header bytes, LPCM with its 6 header bytes, and a
// subpicture packet, each twice.
struct SmallVob {
    Bytes file;
    Bytes video, ac3, lpcm, spu;
};

// Each payload goes into the file with its id and header bytes, and into the matching member
// without them. The members are therefore the exact output an extraction has to give, in file
// order. The video payload is 500 bytes in the first round and 501 in the second, so both an even
// and an odd length occur.
SmallVob MakeSmallVob()
{
    SmallVob vob;
    const Bytes ac3Header = {0x01, 0x00, 0x01};
    const Bytes lpcmHeader = {0x01, 0x00, 0x04, 0x00, 0x01, 0x80};
    for (int round = 0; round < 2; ++round) {
        const Bytes video = Pattern(500 + round, 1 + round);
        const Bytes ac3 = Pattern(300, 20 + round);
        const Bytes lpcm = Pattern(400, 40 + round);
        const Bytes spu = Pattern(50, 60 + round);
        AppendMpeg2Pack(vob.file, round); // the second pack has a stuffing byte
        AppendMpeg2Packet(vob.file, 0xE0, video);
        // Stream id 0xBD is shared by several sub-streams, and the first payload byte tells them
        // apart: 0x80 for the AC-3, 0xA0 for the LPCM and 0x20 for the subpicture. Only the two
        // audio kinds have further header bytes between that id and their data.
        AppendMpeg2Packet(vob.file, 0xBD, Concat({{0x80}, ac3Header, ac3}));
        AppendMpeg2Pack(vob.file);
        AppendMpeg2Packet(vob.file, 0xBD, Concat({{0xA0}, lpcmHeader, lpcm}));
        AppendMpeg2Packet(vob.file, 0xBD, Concat({{0x20}, spu}));
        vob.video = Concat({vob.video, video});
        vob.ac3 = Concat({vob.ac3, ac3});
        vob.lpcm = Concat({vob.lpcm, lpcm});
        vob.spu = Concat({vob.spu, spu});
    }
    // This is the program end code, which closes an MPEG program stream.
    vob.file.insert(vob.file.end(), {0x00, 0x00, 0x01, 0xB9});
    return vob;
}

} // namespace

// Every row scans the same file, so what differs between the results comes from the ids alone. An
// id of -1 picks the first video stream. A stream that is not in the file is no error: the code is
// still 0 and the output stays empty.
TEST(StreamScanner, ExtractsEachStreamOfAHandMadeVob)
{
    TempDir dir;
    const SmallVob vob = MakeSmallVob();
    const std::string path = dir.File("small.vob");
    WriteBytes(path, vob.file);
    struct Row {
        const char* name;
        int id, subId;
        Bytes expected;
    } rows[] = {
        {"first video stream", -1, -1, vob.video},
        {"video by id", 0xE0, -1, vob.video},
        {"AC-3 without its header bytes", 0xBD, 0x80, vob.ac3},
        {"LPCM without its header bytes", 0xBD, 0xA0, vob.lpcm},
        {"subpicture", 0xBD, 0x20, vob.spu},
        {"absent stream", 0xC0, -1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MemorySink out;
        EXPECT_EQ(0, ExtractStream(Wide(path), &out, row.id, row.subId, nullptr));
        EXPECT_EQ(row.expected, out.bytes);
    }
}

// The same bytes are written under two names, so only the extension can cause a difference. The
// upper-case ".VOB" also fixes that the letter case of the extension does not matter.
TEST(StreamScanner, VobExtensionSplitsSubstreamsForAnySink)
{
    TempDir dir;
    const SmallVob vob = MakeSmallVob();
    // The whole private stream: in a ".vob" the sub-stream ids and header bytes go, in
    // another file they stay part of the data.
    const std::string asVob = dir.File("a.VOB");
    const std::string asMpg = dir.File("a.mpg");
    WriteBytes(asVob, vob.file);
    WriteBytes(asMpg, vob.file);
    MemorySink fromVob;
    MemorySink fromMpg;
    ASSERT_EQ(0, ExtractStream(Wide(asVob), &fromVob, 0xBD, -1, nullptr));
    ASSERT_EQ(0, ExtractStream(Wide(asMpg), &fromMpg, 0xBD, -1, nullptr));
    // Both rounds together give 600 bytes of AC-3, 800 of LPCM and 100 of subpicture, 1500 in all.
    const std::size_t payloads = vob.ac3.size() + vob.lpcm.size() + vob.spu.size();
    EXPECT_EQ(payloads, fromVob.bytes.size());
    // Each round keeps 4 extra bytes for AC-3 (id and three header bytes), 7 for LPCM (id and six)
    // and 1 for the subpicture id. Two rounds make 24, so the total is 1524.
    EXPECT_EQ(payloads + 2 * (4 + 7 + 1), fromMpg.bytes.size());
}

// MPEG-1 packets have another header layout than the MPEG-2 ones in the tests above, and the
// scanner has to find the payload start in both. The second audio packet must be appended to the
// first although a video packet lies between them.
TEST(StreamScanner, MpegOneSystemStreamPackets)
{
    TempDir dir;
    Bytes file;
    const Bytes audio = Pattern(700, 3);
    const Bytes video = Pattern(900, 4);
    AppendMpeg1Pack(file);
    // A system header follows the pack. Its length field, 0x000C, covers the twelve bytes after
    // it, and the scanner has to step over them to reach the first packet. They contain the values
    // 0xC0 and 0xE0, which are stream ids here and not the start of packets.
    file.insert(file.end(), {0x00, 0x00, 0x01, 0xBB, 0x00, 0x0C, 0x80, 0x00, 0x01, 0x04, 0xE1, 0xFF,
                             0xE0, 0xE0, 0x2E, 0xC0, 0xC0, 0x20});
    AppendMpeg1Packet(file, 0xC0, audio);
    AppendMpeg1Packet(file, 0xE0, video);
    // A packet without time stamps ends its header with 0x0F.
    file.insert(file.end(), {0x00, 0x00, 0x01, 0xC0, 0x00, 0x04, 0x0F, 0xAA, 0xBB, 0xCC});
    const std::string path = dir.File("system.mpg");
    WriteBytes(path, file);
    MemorySink out;
    ASSERT_EQ(0, ExtractStream(Wide(path), &out, 0xC0, -1, nullptr));
    EXPECT_EQ(Concat({audio, {0xAA, 0xBB, 0xCC}}), out.bytes);
    MemorySink firstVideo;
    ASSERT_EQ(0, ExtractStream(Wide(path), &firstVideo, -1, -1, nullptr));
    EXPECT_EQ(video, firstVideo.bytes);
}

// Two kinds of trouble are kept apart here. Some input ends the scan with an error code, while a
// damaged or cut packet only loses its own bytes and the scan still answers 0. The rows ask for
// stream 0xE0 throughout.
TEST(StreamScanner, BadInputGetsItsCode)
{
    Bytes mpeg1Bad;
    AppendMpeg1Pack(mpeg1Bad);
    // The broken packet belongs to stream 0xC0, yet the scan asks for 0xE0. The error code must
    // come all the same, so packet headers are checked for streams that nobody asked for too.
    mpeg1Bad.insert(mpeg1Bad.end(), {0x00, 0x00, 0x01, 0xC0, 0x00, 0x03, 0x55, 0x01, 0x02});
    Bytes packInExtension;
    AppendMpeg2Pack(packInExtension);
    // The flags byte 0x01 announces a PES extension, and the header data length is 2. The first of
    // those two bytes, 0x40, is the extension's flag for an embedded pack header, which the
    // scanner answers with an error.
    packInExtension.insert(packInExtension.end(),
                           {0x00, 0x00, 0x01, 0xE0, 0x00, 0x08, 0x81, 0x01, 0x02, 0x40, 0x00, 0x01, 0x02, 0x03});
    Bytes headerOverrun; // header data length beyond its packet; the next packet still counts
    AppendMpeg2Pack(headerOverrun);
    // The packet is 4 bytes long but claims 0xFF, that is 255, bytes of header data. It
    // contributes nothing, and scanning has to resume at the next packet, whose payload 1, 2, 3 is
    // the whole expected output.
    headerOverrun.insert(headerOverrun.end(), {0x00, 0x00, 0x01, 0xE0, 0x00, 0x04, 0x81, 0xFF, 0xFF, 0x21});
    AppendMpeg2Packet(headerOverrun, 0xE0, {1, 2, 3});
    Bytes truncated; // ends inside a packet: what was read still arrives
    AppendMpeg2Pack(truncated);
    AppendMpeg2Packet(truncated, 0xE0, Pattern(100, 9));
    // Cutting 40 bytes from the end leaves 60 of the 100 payload bytes, while the packet's length
    // field still promises all of them.
    truncated.resize(truncated.size() - 40);

    // The transport stream row holds the pack start code 00 00 01 BA at offset 4. It must be
    // refused nevertheless, so finding that code somewhere in the file is not enough to accept it.
    struct Row {
        const char* name;
        Bytes file;
        int code;
        Bytes video;
    } rows[] = {
        {"empty", {}, READ_FILE_ERR, {}},
        {"transport stream", {0x47, 0x40, 0x00, 0x10, 0x00, 0x00, 0x01, 0xBA}, FILE_WRONG_TYPE, {}},
        {"no pack start", Pattern(5000, 1), FILE_WRONG_TYPE, {}},
        {"MPEG-1 header without marker", mpeg1Bad, MPEG_INVALID_DATA, {}},
        {"pack header in PES extension", packInExtension, MPEG_INVALID_DATA, {}},
        {"PES header longer than packet", headerOverrun, 0, {1, 2, 3}},
        {"truncated packet", truncated, 0, Bytes(Pattern(60, 9))},
    };
    TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir.File("bad.mpg");
        WriteBytes(path, row.file);
        MemorySink out;
        EXPECT_EQ(row.code, ExtractStream(Wide(path), &out, 0xE0, -1, nullptr));
        // The output is compared in the failing rows as well: a file that ends in an error code
        // must not have delivered any video bytes.
        EXPECT_EQ(row.video, out.bytes);
    }
    MemorySink out;
    // A missing file gives the same code as an empty one.
    EXPECT_EQ(READ_FILE_ERR, ExtractStream(Wide(dir.File("missing.vob")), &out, -1, -1, nullptr));
}

// Two videos joined end to end: the sound stops at the video packet whose
// sequence header gives the pictures another size, even when that header
// straddles two video packets with sound between them; a sequence header that
// repeats the first one's format changes nothing.
TEST(StreamScanner, SoundBeforeTheVideosFormatChangesIsKept)
{
    TempDir dir;
    // After the start code, width and height are 12 bits each: 2D 02 40 splits into 0x2D0 and
    // 0x240, which is 720 and 576. In the last byte the high half is the aspect code and the low
    // half the frame rate code.
    const Bytes pal = {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x02, 0x40, 0x23}; // 720x576, 4:3, 25
    const Bytes half = {0x00, 0x00, 0x01, 0xB3, 0x16, 0x02, 0x40, 0x23}; // 352x576
    const Bytes a1 = Pattern(300, 1), a2 = Pattern(200, 2), a3 = Pattern(100, 3);
    struct Row {
        const char* name;
        Bytes second; // the second sequence header
        Bytes expected;
    } rows[] = {
        {"another size", half, Concat({a1, a2})},
        {"the same format again", pal, Concat({a1, a2, a3})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes file;
        AppendMpeg2Pack(file);
        AppendMpeg2Packet(file, 0xE0, Concat({pal, Pattern(400, 4)}));
        AppendMpeg2Packet(file, 0xC0, a1);
        // The second header is cut after five bytes, so this packet ends with the start code and
        // the upper eight bits of the width. The remaining three bytes open the next video packet.
        // Until they arrive the format is not known, which is why a2 still counts as sound before
        // the change.
        AppendMpeg2Packet(file, 0xE0, Concat({Pattern(400, 5), Bytes(row.second.begin(), row.second.begin() + 5)}));
        AppendMpeg2Packet(file, 0xC0, a2);
        AppendMpeg2Packet(file, 0xE0, Concat({Bytes(row.second.begin() + 5, row.second.end()), Pattern(400, 6)}));
        AppendMpeg2Packet(file, 0xC0, a3);
        const std::string path = dir.File("joined.mpg");
        WriteBytes(path, file);
        MemorySink out;
        EXPECT_EQ(0, ExtractStreamBeforeFormatChange(Wide(path), &out, 0xC0, -1, nullptr));
        // With the other size the output is a1 and a2, 500 bytes. With the repeated format a3
        // follows and makes it 600.
        EXPECT_EQ(row.expected, out.bytes);
    }
}

// A write error has to travel from the sink back to the caller as WRITE_FILE_ERR, and it must also
// end the scan instead of being reported after the whole file was read.
TEST(StreamScanner, FailingOutputStopsTheExtraction)
{
    TempDir dir;
    Bytes file;
    for (int i = 0; i < 40; ++i) {
        AppendMpeg2Pack(file);
        AppendMpeg2Packet(file, 0xE0, Pattern(2000, i));
    }
    const std::string path = dir.File("long.mpg");
    WriteBytes(path, file);
    MemorySink out;
    out.failAfter = 1;
    EXPECT_EQ(WRITE_FILE_ERR, ExtractStream(Wide(path), &out, 0xE0, -1, nullptr));
    // Refused calls are counted too, so 2 means one accepted write, one refused write and none
    // after it.
    EXPECT_EQ(2, out.writes) << "the scan ends at the first refused block";
    // The target's folder does not exist, so here the output file cannot be created in the first
    // place. The caller sees the same code as for a refused write.
    EXPECT_EQ(WRITE_FILE_ERR, ExtractStreamToFile(Wide(path), Wide(dir.File("no/such/dir.m2v")), 0xE0, -1, nullptr));
}

TEST(StreamScanner, LimitAndStopRequest)
{
    TempDir dir;
    Bytes file;
    for (int i = 0; i < 1200; ++i) { // about 2.4 MB
        AppendMpeg2Pack(file);
        AppendMpeg2Packet(file, 0xE0, Pattern(2000, i));
    }
    const std::string path = dir.File("big.mpg");
    WriteBytes(path, file);

    // The base class gets a null output because Data is replaced and only adds up lengths.
    // Returning 0 lets the scan go on.
    class CountingSink : public CStreamExtractSink {
    public:
        CountingSink() : CStreamExtractSink(0xE0, -1, nullptr) {}
        int Data(const BYTE*, int count, int, int) override
        {
            total += count;
            return 0;
        }
        long long total = 0;
    } sink;
    EXPECT_EQ(0, ScanStream(Wide(path), 1048576, &sink, nullptr));
    // The limit of 1048576 applies to bytes of the file, while total counts payload only, so pack
    // and packet headers make up part of the difference. The upper bound allows the scan to run
    // past the limit by up to 32768 bytes.
    EXPECT_GT(sink.total, 900000);
    EXPECT_LT(sink.total, 1048576 + 32768);

    StopAt stop(50);
    CountingSink stopped;
    // With 0 in place of a limit the scan must still get to half of the file, since StopAt(50)
    // refuses nothing earlier.
    EXPECT_EQ(USER_INTERRUPTED, ScanStream(Wide(path), 0, &stopped, &stop));
    // A stop asked for at 50 percent may take effect a little later, so up to 60 percent of the
    // file size is accepted.
    EXPECT_LT(stopped.total, static_cast<long long>(file.size()) * 6 / 10);
}

// The hand-made files above share their author's reading of the format with the tests. Here an
// encoder makes the stream and another demuxer gives the reference, so a misreading common to both
// sides would show.
TEST(StreamScanner, EncodedVobMatchesAnIndependentDemuxer)
{
    TempDir dir;
    const std::string& vob = ProgramStream();
    const std::string lpcm = dir.File("lpcm.raw");
    const std::string mp2 = dir.File("audio.mp2");
    const std::string video = dir.File("video.m2v");
    ASSERT_EQ(0, ExtractStreamToFile(Wide(vob), Wide(lpcm), 0xBD, 0xA0, nullptr));
    ASSERT_EQ(0, ExtractStreamToFile(Wide(vob), Wide(mp2), 0xC0, -1, nullptr));
    ASSERT_EQ(0, ExtractStreamToFile(Wide(vob), Wide(video), -1, -1, nullptr));

    // Two seconds of 16-bit stereo at 48 kHz, with the encoder's last block padded.
    const Bytes samples = ReadBytes(lpcm);
    // Two seconds at 48000 samples, two channels and two bytes a sample make 384000 bytes. A
    // padded last block can only add to that, hence the lower bound.
    EXPECT_GE(samples.size(), 384000u);
    // One stereo sample takes four bytes. A remainder would mean that a header byte slipped in or
    // a data byte was lost.
    EXPECT_EQ(0u, samples.size() % 4);
    const std::string reference = dir.File("reference.raw");
    // The stream index in 0:a:1 counts from zero, so this is the second audio stream. The output
    // format is big-endian because LPCM samples lie in the file in that byte order and the
    // extraction does not swap them.
    ASSERT_TRUE(mpegtest::Run("ffmpeg -hide_banner -loglevel error -y -i '" + vob + "' -map 0:a:1 -f s16be '" + reference + "'"));
    EXPECT_EQ(ReadBytes(reference), samples);

    // Two seconds at 25 pictures a second give 50 decoded frames, so a picture lost at either end
    // would change the count.
    EXPECT_EQ("50", RunOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                              "stream=nb_read_frames -of default=nw=1:nk=1 '" + video + "'"));
    EXPECT_EQ("mp2", RunOutput("ffprobe -v error -show_entries stream=codec_name -of default=nw=1:nk=1 '" + mp2 + "'"));
}

TEST(StreamScanner, CdxaSectorsAreUnwrapped)
{
    TempDir dir;
    // A sector is 2352 bytes: 24 in front, 2324 of user data from offset 24 to 2347, and 4 at the
    // end. A negative fill leaves the user data zero while the bytes around it are 0xFF and 0xEE.
    // Whether a sector is empty therefore has to be judged by its user data alone.
    auto sector = [](int fill) {
        Bytes s(2352, 0);
        for (int i = 0; i < 24; ++i)
            s[static_cast<std::size_t>(i)] = 0xFF; // sync and header bytes are not user data
        if (fill >= 0) {
            for (int i = 24; i < 24 + 2324; ++i)
                s[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(fill + i);
        }
        for (int i = 2348; i < 2352; ++i)
            s[static_cast<std::size_t>(i)] = 0xEE; // error detection bytes
        return s;
    };
    // Empty sectors at both ends and one in the middle, which stays.
    const std::vector<Bytes> sectors = {sector(-1), sector(-1), sector(1), sector(-1), sector(2), sector(-1)};
    Bytes data;
    for (const Bytes& s : sectors)
        data.insert(data.end(), s.begin(), s.end());
    auto le32 = [](std::uint32_t v) {
        return Bytes{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    };
    const Bytes fmt = {'f', 'm', 't', ' ', 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The RIFF size counts what follows it: the four letters CDXA, the fmt chunk, the eight bytes
    // of the data chunk's name and size, and the data, which is 6 x 2352 = 14112 bytes.
    const Bytes file = Concat({{'R', 'I', 'F', 'F'}, le32(static_cast<std::uint32_t>(4 + fmt.size() + 8 + data.size())),
                               {'C', 'D', 'X', 'A'}, fmt, {'d', 'a', 't', 'a'},
                               le32(static_cast<std::uint32_t>(data.size())), data});
    const std::string source = dir.File("avseq01.dat");
    const std::string target = dir.File("out.mpg");
    WriteBytes(source, file);

    ASSERT_EQ(0, UnwrapCdxa(Wide(source), Wide(target), nullptr));
    Bytes expected;
    // Sectors 2 to 4 remain, 3 x 2324 = 6972 bytes. The two empty ones in front and the one at the
    // end are dropped, but the empty one at index 3 lies between filled sectors and has to stay,
    // or the data after it would move.
    for (int i = 2; i <= 4; ++i)
        expected.insert(expected.end(), sectors[i].begin() + 24, sectors[i].begin() + 24 + 2324);
    EXPECT_EQ(expected, ReadBytes(target));

    // Position 0 passes and the first report of 1 percent or more stops the work. The finished
    // target was compared above, so it may be overwritten now.
    StopAt stop(1);
    EXPECT_EQ(USER_INTERRUPTED, UnwrapCdxa(Wide(source), Wide(target), &stop));

    const std::string notCdxa = dir.File("plain.dat");
    WriteBytes(notCdxa, Concat({{'R', 'I', 'F', 'F'}, le32(4), {'W', 'A', 'V', 'E'}}));
    EXPECT_EQ(FILE_WRONG_TYPE, UnwrapCdxa(Wide(notCdxa), Wide(target), nullptr));
    const std::string noData = dir.File("nodata.dat");
    // The form type is right but no data chunk follows, which counts as a wrong file type and not
    // as a read error. A file of zero bytes, below, is a read error.
    WriteBytes(noData, Concat({{'R', 'I', 'F', 'F'}, le32(4), {'C', 'D', 'X', 'A'}, fmt}));
    EXPECT_EQ(FILE_WRONG_TYPE, UnwrapCdxa(Wide(noData), Wide(target), nullptr));
    const std::string empty = dir.File("empty.dat");
    WriteBytes(empty, {});
    EXPECT_EQ(READ_FILE_ERR, UnwrapCdxa(Wide(empty), Wide(target), nullptr));
    EXPECT_EQ(WRITE_FILE_ERR, UnwrapCdxa(Wide(source), Wide(dir.File("no/dir/out.mpg")), nullptr));
}

namespace {

// A program-stream packet of `id` whose header carries the time stamp `pts`
// (none when negative); a private stream 1 packet leads its payload with
// the sub-stream id and, for AC-3, three header bytes.
void AppendStamped(Bytes& out, int id, std::int64_t pts, const Bytes& payload, int subId = -1, std::int64_t scr = 0)
{
    Bytes body;
    if (subId >= 0) {
        body.push_back(static_cast<std::uint8_t>(subId));
        body.insert(body.end(), {0x01, 0x00, 0x01});
    }
    body.insert(body.end(), payload.begin(), payload.end());
    // A stamped header has the flag byte 0x80 (only a PTS is present) and 5 bytes of header data.
    // Without a stamp both are 0 and the header ends after three bytes.
    Bytes header = {0x81, static_cast<std::uint8_t>(pts >= 0 ? 0x80 : 0x00), static_cast<std::uint8_t>(pts >= 0 ? 5 : 0)};
    // The 33 bits are spread over five bytes as 3, 8, 7, 8 and 7 bits, with a marker bit of 1
    // closing the first, third and fifth byte. For 90000 the bytes are 21 00 05 BF 21.
    if (pts >= 0)
        header.insert(header.end(), {static_cast<std::uint8_t>(0x21 | ((pts >> 29) & 0x0E)),
                                     static_cast<std::uint8_t>(pts >> 22), static_cast<std::uint8_t>((pts >> 14) | 1),
                                     static_cast<std::uint8_t>(pts >> 7), static_cast<std::uint8_t>((pts << 1) | 1)});
    // The length covers the packet header and the body but not the six bytes of start code and
    // length field. It is written in two bytes, so both together must stay below 65536.
    const std::size_t length = header.size() + body.size();
    AppendMpeg2Pack(out, 0, scr);
    out.insert(out.end(), {0x00, 0x00, 0x01, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(length >> 8),
                           static_cast<std::uint8_t>(length)});
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), body.begin(), body.end());
}

} // namespace

// Where an audio stream starts against the picture, from the packets' time
// stamps: its first stamp, less the payload before it at the stream's rate,
// against the lowest stamp of the first pictures (coded out of the order
// shown), across the stamps' wrap at 33 bits.
TEST(StreamScanner, AudioStartsAgainstThePictureFromTheTimeStamps)
{
    constexpr std::int64_t kWrap = std::int64_t{1} << 33;
    struct Packet {
        int id;
        std::int64_t pts; // -1: none
        int bytes;
        int subId = -1;
    };
    const struct {
        const char* name;
        std::vector<Packet> packets;
        int id, subId, kbps;
        bool found;
        std::int64_t ticks;
    } rows[] = {
        {"sound 0.3 s after the picture", {{0xE0, 90000, 100}, {0xC0, 117000, 576}}, 0xC0, -1, 192, true, 27000},
        {"sound first, pictures stamped out of order",
         {{0xC0, 65800, 576}, {0xE0, 100000, 100}, {0xE0, 92800, 100}, {0xE0, 96400, 100}, {0xE0, 200000, 100}},
         0xC0, -1, 192, true, -27000},
        {"a frame of payload (24 ms at 192 kbit/s) before the first stamp",
         {{0xE0, 90000, 100}, {0xC0, -1, 576}, {0xC0, 90000 + 27000 + 2160, 576}}, 0xC0, -1, 192, true, 27000},
        {"across the wrap", {{0xE0, kWrap - 9000, 100}, {0xC0, 18000, 576}}, 0xC0, -1, 192, true, 27000},
        {"AC-3, 0.2 s before", {{0xE0, 90000, 100}, {0xBD, 72000, 200, 0x80}}, 0xBD, 0x80, 448, true, -18000},
        {"no picture", {{0xC0, 90000, 576}}, 0xC0, -1, 192, false, 0},
        {"no such stream", {{0xE0, 90000, 100}, {0xC0, 90000, 576}}, 0xC1, -1, 192, false, 0},
    };
    TempDir dir;
    const std::string path = dir.File("stamps.vob");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes file;
        for (const Packet& packet : row.packets)
            AppendStamped(file, packet.id, packet.pts, Pattern(packet.bytes, packet.id), packet.subId);
        WriteBytes(path, file);
        std::vector<CStreamStart> starts{{row.id, row.subId, row.kbps}};
        EXPECT_EQ(0, ScanStreamStarts(Wide(path), 0, starts));
        EXPECT_EQ(row.found, starts[0].found);
        EXPECT_EQ(row.ticks, starts[0].ticks);
    }
    // A file that cannot be read answers the scanner's code, and no start.
    std::vector<CStreamStart> starts{{0xC0, -1, 192}};
    EXPECT_EQ(READ_FILE_ERR, ScanStreamStarts(Wide(dir.File("none.vob")), 0, starts));
    EXPECT_FALSE(starts[0].found);
}

// Recordings joined end to end: where the packs' clock goes back, or leaps
// more than a second ahead, the sound after it is placed against the
// pictures after it, which follow the fields of the pictures before (two a
// picture at 25 a second: 1800 ticks each), whichever of the sound and the
// picture comes first in the file; a clock that runs on makes no break.
TEST(StreamScanner, TheSoundAfterABreakOfTheClockPlacesAgainstThePicturesAfterIt)
{
    // A sequence header (720 x 576, 25 a second) and `count` picture
    // headers; of none, two bytes (a packet without payload gives no time).
    const auto pictures = [](int count, bool sequence) {
        Bytes video{0xFF, 0xFF};
        if (sequence)
            video.insert(video.end(), {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x02, 0x40, 0x23, 0xFF, 0xFF});
        for (int n = 0; n < count; ++n)
            video.insert(video.end(), {0x00, 0x00, 0x01, 0x00, 0x00, 0x08, 0xFF, 0xFF});
        return video;
    };
    struct Packet {
        int id;
        std::int64_t pts;
        Bytes payload;
        std::int64_t scr;
    };
    const Bytes sound(576, 0x55);
    // A break's ticks are the length of the pictures before it plus the sound's lead or lag after
    // it, with 3600 ticks a picture. Ten pictures and sound in step give 36000. Four pictures and
    // sound 18000 early give 14400 - 18000 = -3600. In the last row the stamps jump by 100000 but
    // the pack clock moves by less than 90000, so the clock decides and not the stamps.
    const struct {
        const char* name;
        std::vector<Packet> packets;
        std::vector<std::int64_t> breaks; // ticks of each, at offset 576 x (its number + 1)
    } rows[] = {
        {"the clock goes back: a part in step after one whose sound is 0.3 s late",
         {{0xE0, 900000, pictures(10, true), 900000},
          {0xC0, 927000, sound, 900100},
          {0xE0, 1000000, pictures(0, false), 900200},
          {0xE0, 90000, pictures(5, true), 1000},
          {0xC0, 90000, sound, 1100},
          {0xE0, 190000, pictures(0, false), 1200}},
         {36000}},
        {"the clock leaps ahead, the sound first and 0.2 s early",
         {{0xE0, 90000, pictures(4, true), 1000},
          {0xC0, 90000, sound, 1100},
          {0xE0, 190000, pictures(0, false), 1200},
          {0xC0, 5000000 - 18000, sound, 3000000},
          {0xE0, 5000000, pictures(3, true), 3000100},
          {0xE0, 5100000, pictures(0, false), 3000200}},
         {14400 - 18000}},
        {"two breaks", {{0xE0, 90000, pictures(2, true), 1000}, {0xC0, 90000, sound, 1100},
                        {0xE0, 500000, pictures(3, true), 400000}, {0xC0, 500000, sound, 400100},
                        {0xE0, 90000, pictures(1, true), 2000}, {0xC0, 99000, sound, 2100}},
         {7200, 7200 + 10800 + 9000}},
        {"a clock that runs on", {{0xE0, 90000, pictures(2, true), 1000}, {0xC0, 90000, sound, 1100},
                                  {0xE0, 190000, pictures(3, false), 60000}, {0xC0, 190000, sound, 60100}},
         {}},
    };
    TempDir dir;
    const std::string path = dir.File("joined.vob");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes file;
        for (const Packet& packet : row.packets)
            AppendStamped(file, packet.id, packet.pts, packet.payload, -1, packet.scr);
        WriteBytes(path, file);
        std::vector<CStreamStart> starts{{0xC0, -1, 192}};
        ASSERT_EQ(0, ScanStreamTimes(Wide(path), starts, nullptr));
        ASSERT_TRUE(starts[0].found);
        ASSERT_EQ(starts[0].breaks.size(), row.breaks.size());
        for (std::size_t b = 0; b < row.breaks.size(); ++b) {
            // Each part before a break holds one sound packet of 576 bytes, so the breaks lie at
            // 576 and 1152 in the extracted sound.
            EXPECT_EQ(starts[0].breaks[b].offset, static_cast<std::int64_t>(576 * (b + 1)));
            EXPECT_EQ(starts[0].breaks[b].ticks, row.breaks[b]);
        }
        // A quick look reads the same start and no breaks.
        const std::int64_t start = starts[0].ticks;
        // The same vector is used again on purpose: it still carries the breaks of the full scan,
        // so finding none afterwards shows that the quick look resets them.
        ASSERT_EQ(0, ScanStreamStarts(Wide(path), 0, starts));
        EXPECT_EQ(starts[0].ticks, start);
        EXPECT_TRUE(starts[0].breaks.empty());
    }
}
