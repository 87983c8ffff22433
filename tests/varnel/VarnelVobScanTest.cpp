/*
 * Checks how scanning a VOB file turns its packs into records of VOBUs, cells and stream
 * attributes. Most tests describe a stream with the fixture types, write it to a temporary folder,
 * add cell marks by time and then call Scan, which is what gives the cells their sectors and
 * durations. Expected positions come from the Layout filled in while the stream is made, or from
 * packs put together by hand. Damaged input must end the scan with one particular status code. The
 * last test opens no file and sets the attributes directly.
 */
#include "varnel/VarnelCell.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelProgress.h"
#include "varnel/VarnelSectorBuffer.h"
#include "varnel/VarnelVob.h"

#include "tests/fixtures/DvdStreamFixture.h"
#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace dvdfixture;

namespace {

class ScanTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_dir / name; }
    std::string Write(const Stream& s, Layout* layout = nullptr)
    {
        const std::string path = Path("s" + std::to_string(m_count++) + ".vob");
        // EXPECT and not ASSERT, because a fatal gtest assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(WriteStream(path, s, layout));
        return path;
    }

    TempDir m_dir;
    // Goes into the file name, so that several streams written by one test don't overwrite each
    // other.
    int m_count = 0;
};

// With one second per unit, unit n (from 0) covers the seconds n to n + 1 and lasts 90000 ticks of
// the 90 kHz clock, which makes cell marks and durations easy to work out.
Stream ThreeVobus()
{
    Stream s;
    s.vobuSeconds = {1.0, 1.0, 1.0};
    s.audio = {Audio{}};
    return s;
}

} // namespace

TEST_F(ScanTest, CellsGetTheirSectorsDurationsAndTheStreamAttributes)
{
    Stream s = ThreeVobus();
    s.audio = {Audio{Audio::AC3, 1, {}}, Audio{Audio::LPCM, 0, {}}, Audio{Audio::MPEG, 2, {}}, Audio{Audio::DTS, 0, {}}};
    s.subpictures = {0, 3};
    Layout layout;
    VarnelVob vob(Write(s, &layout));
    // A source has a first cell from the start, so this mark at 2.0 s makes two: the first keeps
    // the units at 0 and 1 s, the second gets the last one.
    VarnelCell* second = vob.AddCell(3, 2.0);
    ASSERT_EQ(vob.Scan(100, nullptr), VARNEL_OK);

    EXPECT_EQ(vob.GetSectorCount(), layout.packs);
    int i = 0;
    for (VarnelVobu* v = vob.GetVobus(); v; v = v->Next(), ++i) {
        // Unit records count sectors from the start of their own file. The start sector 100 passed
        // to Scan shows up only in the cells and in the address table below.
        EXPECT_EQ(v->m_startSector, layout.vobuSector[i]);
        EXPECT_EQ(v->m_lastPack, layout.vobuLastPack[i]);
        EXPECT_EQ(v->m_startPtm, layout.vobuStartPtm[i]);
        EXPECT_EQ(v->m_endPtm, layout.vobuEndPtm[i]);
        EXPECT_EQ(v->m_cellNumber, i < 2 ? 1 : 2);
    }
    EXPECT_EQ(i, 3);
    VarnelCell* first = vob.GetCells();
    // Two units of 90000 ticks.
    EXPECT_EQ(first->m_duration, 180000u);
    EXPECT_EQ(first->m_firstVobuStart, 100u);
    EXPECT_EQ(first->m_lastVobuStart, 100 + layout.vobuSector[1]);
    EXPECT_EQ(first->m_lastVobuEnd, 100 + layout.vobuLastPack[1]);
    EXPECT_EQ(second->m_duration, 90000u);
    EXPECT_EQ(second->m_firstVobuStart, 100 + layout.vobuSector[2]);
    // End sectors are inclusive, hence the - 1: the last cell reaches to the last pack of the
    // file.
    EXPECT_EQ(second->m_lastVobuEnd, 100 + layout.packs - 1);

    EXPECT_TRUE(vob.IsMpeg2());
    EXPECT_EQ(vob.GetWidth(), 720);
    EXPECT_EQ(vob.GetHeight(), 576);
    EXPECT_EQ(vob.GetVideoStandard(), 1);
    EXPECT_EQ(vob.GetFrameRateCode(), 3);
    EXPECT_EQ(vob.GetAspect(), 2);
    std::uint32_t mask = 0;
    // The mask has a bit for each position in the list, not for each stream number: the numbers
    // here are 0, 0, 1 and 2, which could never set bit 3.
    ASSERT_EQ(vob.GetAudioCount(&mask), 4);
    EXPECT_EQ(mask, 0xFu);
    // In the order of their stream numbers (then as met), not as the file met them.
    const int ids[] = {0xA0, 0x88, 0x81, 0xC2};
    const int channels[] = {2, 5, 2, 2};
    const int quantization[] = {0, 3, 3, 0};
    for (int a = 0; a < 4; ++a) {
        // Sorting by number moves AC-3 1 (0x81) from first to third place. LPCM 0 (0xA0) and DTS 0
        // (0x88) share number 0 and stay in the order in which the file has them.
        EXPECT_EQ(vob.GetAudioStream(a).id, ids[a]) << a;
        EXPECT_EQ(vob.GetAudioStream(a).channels, channels[a]) << a;
        EXPECT_EQ(vob.GetAudioStream(a).quantization, quantization[a]) << a;
        EXPECT_EQ(vob.GetAudioStream(a).rate, 48000) << a;
    }
    // Turns a position in the sorted list back into the stream's own number: position 2 holds
    // 0x81, number 1, and position 3 holds 0xC2, number 2.
    EXPECT_EQ(vob.GetAudioNumber(0), 0);
    EXPECT_EQ(vob.GetAudioNumber(2), 1);
    EXPECT_EQ(vob.GetAudioNumber(3), 2);
    EXPECT_EQ(vob.GetSubpictureCount(&mask), 2);
    // Here the bits are the stream numbers: streams 0 and 3 give 1 + 8 = 9.
    EXPECT_EQ(mask, 0x9u);

    VarnelSectorBuffer addresses;
    ASSERT_EQ(vob.WriteVobuAddresses(addresses), VARNEL_OK);
    // The table starts straight away with four-byte big-endian entries, so the third unit's is at
    // offset 8. Its value includes the start sector given to Scan.
    EXPECT_EQ(Be(addresses.GetData() + 8, 4), 100 + layout.vobuSector[2]);

    // A second scan replaces the records instead of adding to them.
    ASSERT_EQ(vob.Scan(0, nullptr), VARNEL_OK);
    EXPECT_EQ(vob.GetVobus()->Count(), 3);
    // The start sector is now 0, so the 100 of the first scan must be gone from the cell that was
    // kept.
    EXPECT_EQ(second->m_firstVobuStart, layout.vobuSector[2]);
}

TEST_F(ScanTest, BadStreamsGetTheirCodes)
{
    // The change is applied to a good three-unit stream, so the status can be put down to that one
    // alteration.
    struct Row {
        const char* name;
        std::function<void(Stream&)> change;
        int status;
    };
    // Payload of an AC-3 packet: sub-stream id, frame count, then a two-byte pointer to the first
    // frame, counted from the pointer's last byte. A pointer of 1 at d[3] therefore puts the sync
    // word 0B 77 at d[4]. The sample rate is in the top two bits of d[8]: 0x0E has 00 for 48 kHz,
    // 0x4E has 01 for 44.1 kHz.
    auto ac3 = [](std::uint8_t fscod, std::uint8_t sync) {
        std::vector<std::uint8_t> d(32, 0);
        d[0] = 0x80;
        d[1] = 1;
        d[3] = 1;
        d[4] = sync;
        d[5] = 0x77;
        d[8] = fscod;
        return Audio{Audio::AC3, 0, d};
    };
    // d[5] packs the sample size into its top two bits, the rate into the next two and the
    // channels less one into the low three. 0x41 is 20 bits at 48 kHz in stereo, 0x11 is 16 bits
    // at 96 kHz in stereo, so each row breaks one rule alone.
    auto lpcm = [](std::uint8_t q) {
        std::vector<std::uint8_t> d(16, 0);
        d[0] = 0xA0;
        d[3] = 4;
        d[5] = q;
        return Audio{Audio::LPCM, 0, d};
    };
    const Row rows[] = {
        {"352x240 at 25 fps", [](Stream& s) { s.video.width = 352; s.video.height = 240; }, VARNEL_MPEG_INCONSIST_PACKS},
        {"frame-rate code 5", [](Stream& s) { s.video.frameRateCode = 5; }, VARNEL_MPEG_BADVALUE_FPS},
        {"640x480", [](Stream& s) { s.video.width = 640; s.video.height = 480; }, VARNEL_MPEG_BAD_DIMENSION},
        {"NTSC display extension on PAL is ignored", [](Stream& s) { s.video.videoFormat = 2; }, VARNEL_OK},
        {"352x288 MPEG-1", [](Stream& s) { s.video.width = 352; s.video.height = 288; s.video.mpeg2 = false; }, VARNEL_OK},
        {"AC-3 at 44.1 kHz", [&](Stream& s) { s.audio = {ac3(0x4E, 0x0B)}; }, VARNEL_AUDIO_AC3_NOT_48KHZ},
        {"AC-3 without sync word", [&](Stream& s) { s.audio = {ac3(0x0E, 0x0C)}; }, VARNEL_AUDIO_AC3_BAD_HEADER},
        {"LPCM with 20-bit samples", [&](Stream& s) { s.audio = {lpcm(0x41)}; }, VARNEL_AUDIO_PCM_BAD_QUANT},
        {"LPCM at 96 kHz", [&](Stream& s) { s.audio = {lpcm(0x11)}; }, VARNEL_AUDIO_PCM_BAD_SAMP},
        {"DTS at 44.1 kHz", [](Stream& s) {
             // The sync word 7F FE 80 01 is intact. The rate code is in the middle four bits of
             // the byte at index 12: 0x20 holds 8, which is 44.1 kHz.
             std::vector<std::uint8_t> d = {0x88, 1, 0, 1, 0x7F, 0xFE, 0x80, 0x01, 0, 0, 0, 0, 0x20, 0, 0, 0};
             s.audio = {Audio{Audio::DTS, 0, d}}; }, VARNEL_AUDIO_DTS_NOT_48KHZ},
        {"DTS without sync", [](Stream& s) {
             // Here the rate byte 0x34 holds code 13, 48 kHz, and just the last sync byte is
             // wrong, so the bad header can't be mistaken for a bad rate.
             std::vector<std::uint8_t> d = {0x88, 1, 0, 1, 0x7F, 0xFE, 0x80, 0x02, 0, 0, 0, 0, 0x34, 0, 0, 0};
             s.audio = {Audio{Audio::DTS, 0, d}}; }, VARNEL_AUDIO_DTS_BAD_HEADER},
        {"sub-stream 0x10", [](Stream& s) { s.audio = {Audio{Audio::AC3, 0, {0x10, 0, 0, 0}}}; }, VARNEL_AUDIO_UNKNOWN_TYPE},
        {"nine audio streams", [](Stream& s) {
             s.audio.clear();
             for (int n = 0; n < 8; ++n)
                 s.audio.push_back(Audio{Audio::AC3, n, {}});
             // The ninth stream is of another kind, so the limit of eight holds for all audio
             // kinds together and not for each one.
             s.audio.push_back(Audio{Audio::MPEG, 0, {}}); }, VARNEL_AUDIO_TOO_MANY},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Stream s = ThreeVobus();
        row.change(s);
        VarnelVob vob(Write(s));
        EXPECT_EQ(vob.Scan(0, nullptr), row.status);
    }
}

TEST_F(ScanTest, BrokenFilesGetTheirCodes)
{
    std::vector<Pack> packs = MakeStream(ThreeVobus());
    struct Row {
        const char* name;
        std::vector<Pack> packs;
        size_t cut; // bytes removed from the end
        int status;
    };
    std::vector<Pack> systemFirst = packs;
    // Pack 0 stays good, so the scan has already accepted a block when it meets the bad one. A
    // pack has to begin 00 00 01 BA.
    systemFirst[1][3] = 0xBB; // a block that begins 00 00 01 BB
    // Leaves out pack 0, the navigation pack, and takes the three ordinary packs after it. Without
    // a navigation pack no unit can begin, so the result is the same as for an empty file.
    std::vector<Pack> noNav(packs.begin() + 1, packs.begin() + 4);
    const Row rows[] = {
        {"block without pack start", systemFirst, 0, VARNEL_MPEG_BAD_PACK},
        {"4096 + 100 bytes", {packs[0], packs[1], Pack(100, 0)}, 0, VARNEL_MPEG_TRUNCATED},
        {"no navigation pack", noNav, 0, VARNEL_VOB_EMPTY},
        {"empty file", {}, 0, VARNEL_VOB_EMPTY},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = Path("broken" + std::to_string(n++));
        ASSERT_TRUE(WritePacks(path, row.packs));
        VarnelVob vob(path);
        EXPECT_EQ(vob.Scan(0, nullptr), row.status);
    }
    // Creating the object for a file that isn't there reports nothing; the failure comes from
    // Scan.
    VarnelVob missing(Path("missing.vob"));
    EXPECT_EQ(missing.Scan(0, nullptr), VARNEL_OPEN_FILE_FAILURE);
}

// The sector count and every unit's place come from the packs read; a navigation pack
// numbered other than where it stands is a damaged file, however it ends.
TEST_F(ScanTest, SectorsComeFromThePacksRead)
{
    Layout layout;
    const std::vector<Pack> packs = MakeStream(ThreeVobus(), &layout);
    ASSERT_EQ(layout.vobuSector.size(), 3u);
    const std::uint32_t third = layout.vobuSector[2];
    // Takes the pack by value, so the stream it comes from stays unchanged for the other rows. The
    // number goes in big-endian at bytes 45 to 48: 65535 becomes 00 00 FF FF.
    auto numbered = [](Pack pack, std::uint32_t lbn) {
        for (int i = 0; i < 4; ++i)
            pack[45 + i] = static_cast<std::uint8_t>(lbn >> (24 - 8 * i));
        return pack;
    };
    const Pack nav = NavPack(0, 0, 45000, 0);
    // Ends with the third navigation pack itself, so that the last unit has no packs after it.
    // That makes third + 1 sectors, as counting starts at 0.
    std::vector<Pack> cutAtThird(packs.begin(), packs.begin() + third + 1);
    std::vector<Pack> endingOnNav = packs;
    // A pack appended to a file of layout.packs sectors stands at exactly that index, so this
    // number is right and the scan must accept it.
    endingOnNav.push_back(numbered(nav, layout.packs));
    std::vector<Pack> secondAsFirst = packs;
    secondAsFirst[layout.vobuSector[1]] = numbered(packs[layout.vobuSector[1]], 0);
    std::vector<Pack> lastPastEnd = packs;
    // The highest valid number is layout.packs - 1, so this is the first one past the end.
    lastPastEnd[third] = numbered(packs[third], layout.packs);
    struct Row {
        const char* name;
        std::vector<Pack> packs;
        int status;
        std::uint32_t sectors;
    };
    const Row rows[] = {
        {"whole stream", packs, VARNEL_OK, layout.packs},
        {"cut right after the third navigation pack", cutAtThird, VARNEL_OK, third + 1},
        {"a navigation pack added at the end", endingOnNav, VARNEL_OK, layout.packs + 1},
        {"one navigation pack numbered 65535", {numbered(nav, 65535)}, VARNEL_MPEG_BAD_PACK, 0},
        {"one navigation pack numbered 0", {nav}, VARNEL_OK, 1},
        {"second unit numbered as the first", secondAsFirst, VARNEL_MPEG_BAD_PACK, 0},
        {"last unit numbered past the end", lastPastEnd, VARNEL_MPEG_BAD_PACK, 0},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = Path("sectors" + std::to_string(n++));
        ASSERT_TRUE(WritePacks(path, row.packs));
        VarnelVob vob(path);
        // ASSERT, because the checks below have no meaning after another status. For rows that
        // expect an error the sector count isn't looked at.
        ASSERT_EQ(vob.Scan(0, nullptr), row.status);
        if (row.status != VARNEL_OK)
            continue;
        EXPECT_EQ(vob.GetSectorCount(), row.sectors);
        for (VarnelVobu* v = vob.GetVobus(); v; v = v->Next())
            EXPECT_EQ(v->m_startSector, v->m_navPack);
    }
}

TEST_F(ScanTest, HeadersAcrossPacketsAndOversizedPackets)
{
    Video video;
    // Differs from the 720 of the fixture's usual stream, so the width checked below must come
    // from this header.
    video.width = 704;
    std::vector<std::uint8_t> header = SequenceHeader(video);
    // The header's first five bytes end one packet, the rest begins the next.
    std::vector<std::uint8_t> first(1005, 0);
    // Four of the five bytes are the start code, and the fifth has the upper eight of the twelve
    // width bits. 704 is 0x2C0, so 0x2C ends this packet and the last four bits begin the next:
    // neither packet alone gives the width.
    std::copy(header.begin(), header.begin() + 5, first.end() - 5);
    std::vector<std::uint8_t> second(header.begin() + 5, header.end());
    second.resize(500, 0);
    Pack oversized = PesPack(0xE0, std::vector<std::uint8_t>(100, 0), -1);
    // Bytes 0 to 13 are the pack header and 14 to 17 the packet's start code, so the length is at
    // 18 and 19.
    oversized[18] = 0xFF; // a length running far past the pack
    oversized[19] = 0xFF;
    const std::vector<Pack> packs = {NavPack(0, 27000, 72000, 0x40), PesPack(0xE0, first, 27000),
                                     PesPack(0xE0, second, -1), oversized};
    ASSERT_TRUE(WritePacks(Path("split.vob"), packs));
    VarnelVob vob(Path("split.vob"));
    ASSERT_EQ(vob.Scan(0, nullptr), VARNEL_OK);
    EXPECT_EQ(vob.GetWidth(), 704);
    EXPECT_EQ(vob.GetHeight(), 576);
    EXPECT_TRUE(vob.IsMpeg2());
    EXPECT_EQ(vob.GetSectorCount(), 4u);
}

// Nothing past a packet or past the pack is read: an AC-3 header whose mode byte lies
// beyond the payload gives no parameters (the padding after it is not taken for one),
// and a start code whose length field would end past the pack closes the packet walk.
TEST_F(ScanTest, PacketsAreReadOnlyWithinThemselvesAndTheirPack)
{
    // Sub-stream 0x80, one frame, first access unit at 1: the frame's sync word, CRC and
    // rate byte fit, its mode byte would be the first byte after the payload.
    const std::vector<std::uint8_t> cutHeader = {0x80, 0x01, 0x00, 0x01, 0x0B, 0x77, 0x00, 0x00, 0x00, 0x00};
    Pack startCodeAtEnd = PackHeader(0);
    startCodeAtEnd[14] = 0x00;
    startCodeAtEnd[15] = 0x00;
    startCodeAtEnd[16] = 0x01;
    startCodeAtEnd[17] = 0xE0;
    // The length counts from byte 20: 20 + 2023 = 2043. The start code there takes up 2043 to
    // 2046, and its length field would need 2047 and 2048, while the pack ends with byte 2047.
    startCodeAtEnd[18] = 2023 >> 8; // the next packet begins at 2043
    startCodeAtEnd[19] = 2023 & 0xFF;
    startCodeAtEnd[20] = 0x81;
    startCodeAtEnd[2043 + 2] = 0x01;
    startCodeAtEnd[2043 + 3] = 0xBE;
    const std::vector<Pack> packs = {NavPack(0, 27000, 72000, 0x40), PesPack(0xBD, cutHeader, 27000),
                                     startCodeAtEnd};
    ASSERT_TRUE(WritePacks(Path("edges.vob"), packs));
    VarnelVob vob(Path("edges.vob"));
    ASSERT_EQ(vob.Scan(0, nullptr), VARNEL_OK);
    ASSERT_EQ(vob.GetAudioCount(nullptr), 1);
    EXPECT_EQ(vob.GetAudioStream(0).id, 0x80);
    // The stream is still listed by its id. The rate byte was within the payload, but the rate
    // stays 0 as well: a header cut short gives either all its parameters or none.
    EXPECT_EQ(vob.GetAudioStream(0).channels, 0);
    EXPECT_EQ(vob.GetAudioStream(0).rate, 0);
    EXPECT_EQ(vob.GetSectorCount(), 3u);
}

TEST_F(ScanTest, ChapterMarksSharingAVobuDoNotShiftLaterCells)
{
    Stream s = ThreeVobus();
    Layout layout;
    VarnelVob vob(Write(s, &layout));
    // 1.2 and 1.4 s both lie in the second unit, which runs from 1.0 to 2.0 s. A unit belongs to
    // one cell, so the earlier mark takes it and the later one is left without any.
    VarnelCell* a = vob.AddCell(3, 1.2);
    VarnelCell* b = vob.AddCell(3, 1.4); // in the same VOBU as a
    VarnelCell* c = vob.AddCell(3, 2.0);
    VarnelCell* late = vob.AddCell(3, 9.0); // after the last VOBU
    ASSERT_EQ(vob.Scan(0, nullptr), VARNEL_OK);
    EXPECT_TRUE(a->IsUsed());
    EXPECT_FALSE(b->IsUsed());
    EXPECT_TRUE(c->IsUsed());
    EXPECT_FALSE(late->IsUsed());
    EXPECT_EQ(a->m_firstVobuStart, layout.vobuSector[1]);
    EXPECT_EQ(c->m_firstVobuStart, layout.vobuSector[2]);
    // One unit of one second. If b had used up a unit, c would have been pushed past the end of
    // the stream.
    EXPECT_EQ(c->m_duration, 90000u);

    vob.DropUnusedCells();
    // What remains is the cell the source started with, a and c.
    EXPECT_EQ(vob.GetCells()->Count(), 3);
    EXPECT_EQ(c->Index(), 2); // cell ids match the VOBUs' cell numbers
    EXPECT_EQ(static_cast<VarnelVobu*>(vob.GetVobus()->GetLast())->m_cellNumber, 3);
    // Dropped cells stay readable for whatever still points at them.
    EXPECT_EQ(b->GetStartTime(), 1.4);
    EXPECT_EQ(late->GetVob(), &vob);
}

TEST_F(ScanTest, TooManyCells)
{
    Stream s;
    // With the cell that is there from the start, the 255 added below make 256, one for each
    // half-second unit, so none is left unused. That is one more than a one-byte cell id counted
    // from 1 can hold.
    s.vobuSeconds.assign(256, 0.5);
    s.fillerPacks = 0;
    VarnelVob vob(Write(s));
    for (int i = 1; i < 256; ++i)
        vob.AddCell(3, i * 0.5);
    EXPECT_EQ(vob.Scan(0, nullptr), VARNEL_CELL_TOO_MANY);
}

TEST_F(ScanTest, FindVobuTakesTheSuccessorPastTheMiddle)
{
    VarnelVob vob(Write(ThreeVobus()));
    ASSERT_EQ(vob.Scan(0, nullptr), VARNEL_OK);
    struct Row {
        double seconds;
        int index; // -1: none
    };
    // In ticks, the first unit ends at 90000 and its middle is 45000. 0.5 s is exactly 45000 and
    // still gives unit 0, while 0.6 s is 54000 and gives unit 1. 2.7 s is past the middle of the
    // last unit, which has no successor, so it stays with that unit. 3.5 s is after the end of the
    // stream.
    for (const Row& row : {Row{0.0, 0}, Row{0.4, 0}, Row{0.5, 0}, Row{0.6, 1}, Row{2.7, 2}, Row{3.5, -1}}) {
        SCOPED_TRACE(row.seconds);
        // Not a value from the table, so an index that was never written makes the check fail.
        int index = -7;
        VarnelVobu* v = vob.FindVobu(static_cast<std::int64_t>(row.seconds * 90000), &index);
        EXPECT_EQ(v != nullptr, row.index >= 0);
        if (v) {
            EXPECT_EQ(index, row.index);
        }
    }
}

TEST_F(ScanTest, ProgressCanStopTheScan)
{
    struct Stopper : VarnelProgress {
        int calls = 0;
        // Allows two calls and refuses the third. The count goes up first, whatever the position,
        // and a position above 100 would stop the scan sooner and make the count below wrong.
        bool SetPos(int pos) override { return ++calls < 3 && pos <= 100; }
        double GetPos() override { return 0; }
        void Message(const std::string&) override {}
    } stopper;
    VarnelVob vob(Write(ThreeVobus()));
    EXPECT_EQ(vob.Scan(0, &stopper), VARNEL_USER_INTERRUPT);
    // After the refusal the scan must not report progress again.
    EXPECT_EQ(stopper.calls, 3);
}

TEST(VarnelVobTest, CompatibilityAndAudioTakeOver)
{
    VarnelVob first("a"), second("b"), third("c");
    for (VarnelVob* v : {&first, &second, &third}) {
        ASSERT_EQ(v->SetFrameSize(720, 576), VARNEL_OK);
        ASSERT_EQ(v->SetFrameRate(3), VARNEL_OK);
        ASSERT_EQ(v->SetAspect(2), VARNEL_OK);
    }
    ASSERT_EQ(second.AddAudioStream(0x80), VARNEL_OK);
    ASSERT_EQ(second.AddAudioStream(0x81), VARNEL_OK);
    ASSERT_EQ(second.SetAudioParams(0x81, 48000, 6, 0, 3), VARNEL_OK);
    // Not a plain comparison: first has no audio yet, so it takes over the streams of second with
    // their parameters. The check against third further down depends on this having happened.
    EXPECT_TRUE(first.IsCompatible(second));
    EXPECT_EQ(first.GetAudioCount(nullptr), 2);
    EXPECT_EQ(first.GetAudioStream(1).channels, 6);
    ASSERT_EQ(third.AddAudioStream(0xA0), VARNEL_OK);
    ASSERT_EQ(third.AddAudioStream(0x81), VARNEL_OK);
    // Size, rate and aspect agree and both have two streams, one of them 0x81. What differs is
    // 0xA0 against 0x80.
    EXPECT_FALSE(first.IsCompatible(third)); // ids differ
    EXPECT_EQ(third.AddAudioStream(0xA0), VARNEL_OK); // known already
    EXPECT_EQ(third.SetAudioParams(0x82, 48000, 2, 0, 0), VARNEL_AUDIO_INVALID_IDX);
    EXPECT_EQ(third.AddSubpictureStream(32), VARNEL_SUBPIC_INVALID_IDX);
    EXPECT_EQ(third.SetFrameSize(704, 576), VARNEL_MPEG_INCONSIST_PACKS);
    EXPECT_EQ(third.SetVideoStandard(3), VARNEL_MPEG_BADVALUE_VIDETYPE);
    // 3 is no standard at all, while 2 is a valid one that contradicts the 576 lines at 25 frames
    // per second already set.
    EXPECT_EQ(third.SetVideoStandard(2), VARNEL_MPEG_INCONSIST_PACKS);

    struct Row {
        int code, aspect;
    };
    // The scan may meet MPEG-1 aspect codes, which are folded into the MPEG-2 ones: 6 becomes 3
    // (16:9), 8 and 12 become 2 (4:3).
    for (Row row : {Row{3, 3}, Row{6, 3}, Row{8, 2}, Row{12, 2}, Row{1, 4}}) {
        VarnelVob v("e");
        v.SetAspect(row.code);
        EXPECT_EQ(v.GetAspect(), row.aspect) << row.code;
    }
    // The first four ids are the upper ends of their ranges: AC-3 up to 0x87, DTS up to 0x8F, LPCM
    // up to 0xAF and MPEG audio up to 0xDF. 0x90 falls in the gap between DTS and LPCM.
    EXPECT_EQ(VarnelAudioKind(0x87), 2);
    EXPECT_EQ(VarnelAudioKind(0x8F), 4);
    EXPECT_EQ(VarnelAudioKind(0xAF), 1);
    EXPECT_EQ(VarnelAudioKind(0xDF), 3);
    EXPECT_EQ(VarnelAudioKind(0x90), 0);
    const std::uint8_t video[] = {0, 0, 1, 0xE3}, padding[] = {0, 0, 1, 0xBE}, other[] = {0, 0, 1, 0xB9};
    EXPECT_EQ(VarnelPesKind(video), 0xE3);
    EXPECT_EQ(VarnelPesKind(padding), 0xBE);
    EXPECT_EQ(VarnelPesKind(other), 0);
}
