// The DVD program-stream multiplexer: schedules packs of the elementary
// streams against the decoder buffer model and writes them with a navigation
// pack opening every VOBU.

#include "platform/mpeg/mux/MpegMux.h"

#include "platform/mpeg/mux/MuxHoldPlan.h"
#include "platform/mpeg/mux/MuxInputs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace tq::mpeg;
using namespace tq::mpeg::mux;

namespace {

constexpr int PACK = 2048;
// BuildPack: a unit would arrive after the decoder takes it.
constexpr int PACK_LATE = -1;
// The plan's record of a navigation pack (else the stream's index).
constexpr std::uint8_t TRACE_NAV = 0xFF;
constexpr int PACK_HEADER = 14;
constexpr std::int64_t MUX_RATE_UNITS = 25200; // 50 bytes/s each: 10.08 Mbit/s
constexpr std::int64_t BYTES_PER_SECOND = MUX_RATE_UNITS * 50;
// One pack at the mux rate, in 27 MHz ticks, rounded up so packs never run faster.
constexpr std::int64_t PACK_TICKS = (PACK * kTicksPerSecond + BYTES_PER_SECOND - 1) / BYTES_PER_SECOND;
constexpr std::int64_t AUDIO_VOBU_TICKS = kTicksPerSecond / 2;
// No pack arrives more than 1 s before its unit is decoded. A low-rate video
// would otherwise run as far ahead as its buffer allows, several seconds, and
// a player starting at a cell boundary would find the cell's video without
// the audio of the same time.
constexpr std::int64_t EARLIEST_TICKS = kTicksPerSecond;

// Decoder buffers, as the system header states them.
constexpr std::int64_t VIDEO_BUFFER = 232 * 1024;
constexpr std::int64_t AUDIO_BUFFER = 4 * 1024;
constexpr std::int64_t SUBPICTURE_BUFFER = 58 * 1024;
constexpr std::int64_t PRIVATE_BUFFER = 58 * 1024;

// Navigation pack fields, from the pack's first byte.
constexpr int PCI_NV_PCK_LBN = 45;
constexpr int PCI_VOBU_S_PTM = 57;
constexpr int PCI_VOBU_E_PTM = 61;
constexpr int PCI_VOBU_SE_E_PTM = 65;
constexpr int PCI_E_ELTM = 69;
constexpr int DSI_NV_PCK_SCR = 1031;
constexpr int DSI_NV_PCK_LBN = 1035;
constexpr int DSI_VOBU_EA = 1039;
constexpr int DSI_VOBU_1STREF_EA = 1043;
constexpr int DSI_VOBU_VOB_IDN = 1055;
constexpr int DSI_VOBU_C_IDN = 1058;
constexpr int DSI_C_ELTM = 1059;
constexpr int DSI_VOB_V_S_PTM = 1075;

void Put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

void PutPackHeader(std::uint8_t* p, std::int64_t scr, int stuffing)
{
    const std::uint64_t base = static_cast<std::uint64_t>(scr / 300);
    const std::uint64_t ext = static_cast<std::uint64_t>(scr % 300);
    p[0] = 0, p[1] = 0, p[2] = 1, p[3] = 0xBA;
    // '01', SCR base 32..30, marker, 29..15, marker, 14..0, marker, extension, marker.
    p[4] = static_cast<std::uint8_t>(0x44 | ((base >> 30) & 7) << 3 | ((base >> 28) & 3));
    p[5] = static_cast<std::uint8_t>(base >> 20);
    p[6] = static_cast<std::uint8_t>(((base >> 15) & 0x1F) << 3 | 0x04 | ((base >> 13) & 3));
    p[7] = static_cast<std::uint8_t>(base >> 5);
    p[8] = static_cast<std::uint8_t>((base & 0x1F) << 3 | 0x04 | ((ext >> 7) & 3));
    p[9] = static_cast<std::uint8_t>((ext & 0x7F) << 1 | 1);
    // Mux rate in 50 bytes/s, two markers; reserved bits and the stuffing length.
    const std::uint32_t rate = static_cast<std::uint32_t>(MUX_RATE_UNITS) << 2 | 3;
    p[10] = static_cast<std::uint8_t>(rate >> 16);
    p[11] = static_cast<std::uint8_t>(rate >> 8);
    p[12] = static_cast<std::uint8_t>(rate);
    p[13] = static_cast<std::uint8_t>(0xF8 | stuffing);
    for (int i = 0; i < stuffing; ++i)
        p[14 + i] = 0xFF;
}

// A 33-bit time stamp in 90 kHz with its 4-bit prefix and markers.
void PutStamp(std::uint8_t* p, int prefix, std::int64_t ticks27)
{
    const std::uint64_t ts = static_cast<std::uint64_t>(ticks27 / 300) & 0x1FFFFFFFFull;
    p[0] = static_cast<std::uint8_t>(prefix << 4 | ((ts >> 30) & 7) << 1 | 1);
    p[1] = static_cast<std::uint8_t>(ts >> 22);
    p[2] = static_cast<std::uint8_t>(((ts >> 15) & 0x7F) << 1 | 1);
    p[3] = static_cast<std::uint8_t>(ts >> 7);
    p[4] = static_cast<std::uint8_t>((ts & 0x7F) << 1 | 1);
}

// The system header of a navigation pack: rate bound 25200, one audio bound,
// fixed locks, one video bound, and the buffer bounds of all video (232 KB), all
// MPEG audio (4 KB), private stream 1 (58 KB) and private stream 2 (2 KB).
constexpr std::uint8_t SYSTEM_HEADER[24] = {0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x04, 0xE1, 0xFF,
                                            0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02};

std::uint32_t TimeCode(std::int64_t ticks, bool pal)
{
    // Hours, minutes, seconds and frames as two BCD digits each; the frame byte's
    // top bits give the rate (01: 25 frames/s, 11: 30).
    const int fps = pal ? 25 : 30;
    const std::int64_t frames = ticks * fps / kTicksPerSecond;
    const auto bcd = [](std::int64_t v) { return static_cast<std::uint32_t>((v / 10 % 10) << 4 | v % 10); };
    const std::int64_t seconds = frames / fps;
    return bcd(std::min<std::int64_t>(seconds / 3600, 99)) << 24 | bcd(seconds / 60 % 60) << 16 | bcd(seconds % 60) << 8 |
           bcd(frames % fps) | (pal ? 0x40u : 0xC0u);
}

enum class Role { Video, Audio, Subpicture };

struct Track {
    std::unique_ptr<InputStream> input;
    Role role = Role::Video;
    int id = 0;    // stream id
    int subId = 0; // private stream 1 sub-stream id, or -1
    std::int64_t buffer = 0;
    std::int64_t sent = 0;    // next byte to send, in the stream's byte order
    std::size_t next = 0;     // unit holding the next byte
    std::size_t removed = 0;  // units the decoder has taken out of its buffer
    std::size_t completed = 0; // units whose last byte has arrived
    int table = -1;           // the output stream's offset table for this stream
    int firstPackInVobu = -1;
    std::int64_t lastUnitSector = -1; // subpictures: where the latest unit began (in the file)
    std::size_t gop = 0; // video: the GOP holding the next byte
    bool waitedForRoom = false; // subtitles: the unit `next` found no room in its buffers once

    bool Done() const { return sent >= input->totalBytes; }
    StreamCursor Cursor() const { return {sent, next, removed, completed, gop, waitedForRoom}; }
    void SetCursor(const StreamCursor& c)
    {
        sent = c.sent, next = c.next, removed = c.removed, completed = c.completed, gop = c.gop;
        waitedForRoom = c.waitedForRoom;
    }
    AccessUnit Unit(std::size_t i) const { return input->units[i]; }
    std::int64_t UnitEnd(std::size_t i) const { return Unit(i).pos + Unit(i).size; }
    // When the decoder takes unit i out of its buffer.
    std::int64_t Removal(std::size_t i) const { return role == Role::Video ? Unit(i).dts : Unit(i).pts; }
    std::int64_t Occupancy() const
    {
        const std::int64_t removedEnd = removed == 0 ? input->units.front().pos : UnitEnd(removed - 1);
        return sent - removedEnd;
    }
    VideoGop Gop()
    {
        while (gop + 1 < input->gops.size() && input->gops[gop].end <= sent)
            ++gop;
        return input->gops[gop];
    }
    // Where the packet starting at the next byte must end at the latest: a GOP's
    // last packet ends with it (the next GOP opens a VOBU), a subpicture unit's too.
    std::int64_t Limit()
    {
        if (role == Role::Video)
            return Gop().end;
        if (role == Role::Subpicture)
            return UnitEnd(next);
        return input->totalBytes;
    }
    void Remove(std::int64_t now)
    {
        while (removed < completed && Removal(removed) <= now)
            ++removed;
    }
};

struct Vobu {
    std::vector<std::uint8_t> packs;
    bool video = false;
    std::int64_t startPts = 0;
    std::int64_t endPts = 0;
    std::int64_t scr = 0;
    bool sequenceEnd = false;
    int referenceEnd[3] = {0, 0, 0};
    int PackCount() const { return static_cast<int>(packs.size() / PACK); }
};

} // namespace

struct MpegMux {
    MpegServices services;
    MuxSettings settings;
    MpegOutputStream* out = nullptr;
    std::vector<Track> tracks; // the video first once the run starts
    std::string error;
    bool complete = false; // the run made the whole stream

    // Run state.
    Vobu vobu;
    bool inVobu = false;
    std::int64_t fileSectors = 0;
    std::int64_t fileBytes = 0;
    std::int64_t firstVobuPts = -1;
    std::int64_t videoStart = 0;
    bool pal = true;
    std::int64_t lastAudioEnd = 0;
    std::uint32_t packsWritten = 0;
    std::int64_t vobuGop = -1; // the GOP the open VOBU was opened for
    std::int64_t fileVideoEnd = 0; // end of the last picture in the current file
    std::int64_t now = 0;           // the next pack's SCR
    std::int64_t sentBytes = 0;     // of all streams, for the progress
    std::uint32_t packs = 0;
    std::int64_t totalBytes = 0;
    std::int64_t shift = 0;         // the first picture's presentation time
    MpegMuxLateUnit late;           // PACK_LATE: what held the late unit up
    SubtitleStall stall;            // the latest GOP whose VOBU waited for a subtitle unit without room
    // Planning: packs are scheduled but not made, and the subtitle units that
    // cannot be held for their VOBU are found (see MuxHoldPlan).
    bool planning = false;
    MuxHoldPlan holds;
    std::vector<Track*> held; // Schedule: the tracks whose unit is held at this pack
    std::int64_t privateAudioBuffers = 0; // the buffers of the audio streams in private stream 1
    // The stream of every pack the plan scheduled (TRACE_NAV: a VOBU's first);
    // the multiplex checks that it schedules the same.
    std::vector<std::uint8_t> planTrace;
    bool followsPlan = false;
    MpegMuxRunFacts facts;
    std::vector<MpegMuxEarlyUnit> early; // units sent before the VOBU that shows them
    int progressBase = 0, progressSpan = 100;

    int Fail(const char* format, const std::string& detail = std::string(), double number = 0)
    {
        if (services.error != nullptr)
            services.error(format, detail.c_str(), number);
        return MPEGMUX_ERROR;
    }

    Track* Video() { return tracks.empty() || tracks.front().role != Role::Video ? nullptr : &tracks.front(); }

    int Aux(int id, void* data = nullptr, int size = 0, int value = 0)
    {
        return out->auxiliary(out, value, id, data, size);
    }

    // A subtitle unit goes no earlier than the VOBU whose pictures show its
    // start: a player that starts at a cell (a chapter jump, a time search)
    // reads from the cell's first VOBU on and would never meet a unit sent
    // with the cell before. True while the VOBU a pack would now go into (the
    // open one, else the next GOP's) ends at or before the unit's start.
    // Menu highlights are untimed and are never held.
    bool BeforeItsVobu(const Track& track)
    {
        Track* video = Video();
        if (track.role != Role::Subpicture || !track.input->timed || video == nullptr || video->Done())
            return false;
        const std::int64_t end = inVobu ? vobu.endPts : video->Gop().endPts;
        return (!inVobu || vobu.video) && end <= track.Unit(track.next).pts;
    }
    // A unit the plan marked early goes as soon as the rate allows.
    bool WaitsForItsVobu(const Track& track)
    {
        return BeforeItsVobu(track) && !holds.IsEarly(static_cast<std::size_t>(&track - tracks.data()), track.next);
    }
    // Whether the decoder buffers have room for the next pack of `track`,
    // `privateOccupancy` the bytes in the buffer private stream 1 shares.
    bool HasRoom(Track& track, std::int64_t privateOccupancy) const;
    // The video opens no VOBU while a timed subtitle unit shown before the
    // open one ends is not wholly sent: a player starting at the new VOBU (a
    // chapter's cell) would show that unit as stale, and one leaving after
    // the open VOBU would never show it. The subtitle track owed (the first
    // of them), or null.
    Track* VobuOwesSubtitle()
    {
        if (!inVobu || !vobu.video)
            return nullptr;
        for (Track& track : tracks)
            if (track.role == Role::Subpicture && track.input->timed && !track.Done() &&
                track.Unit(track.next).pts < vobu.endPts)
                return &track;
        return nullptr;
    }
    // Notes the stream of the pack scheduled now: the plan keeps it, the
    // multiplex compares it with the plan's.
    void Trace(std::uint8_t stream)
    {
        if (planning) {
            planTrace.push_back(stream);
            ++facts.planPacks;
        } else if (followsPlan && facts.leftPlanAt < 0 && (packs >= planTrace.size() || planTrace[packs] != stream)) {
            facts.leftPlanAt = packs;
        }
    }
    void Late(const Track& track, std::size_t unit);
    bool WriteVobu(std::int64_t nextStartPts);
    void BeginVobu(std::int64_t scr, std::int64_t startPts, bool video);
    int BuildPack(Track& track, std::int64_t scr);
    int PutPacket(Track& track, std::int64_t scr, std::int64_t n, std::size_t first, bool stamp, int starting);
    void ResetSchedule();
    ScheduleState SaveSchedule() const;
    void RestoreSchedule(const ScheduleState& state);
    bool Replan();
    int Schedule();
    int Plan();
    int Run();
};

namespace {

// The number of an audio or subpicture stream among its kind (0..7, 0..31).
int StreamNumber(const Track& track)
{
    if (track.id != 0xBD)
        return track.id & 7;
    return track.role == Role::Subpicture ? track.subId & 0x1F : track.subId & 7;
}

// Header bytes of a packet of `track` after the 9 bytes every PES header has.
int ExtraHeader(const Track& track, bool stamp)
{
    int extra = stamp ? 5 : 0;
    if (track.role == Role::Video && stamp)
        extra = 10; // decoding and presentation times
    if (track.id == 0xBD) {
        extra += 1; // sub-stream id
        const InputKind kind = track.input->kind;
        if (kind == InputKind::Ac3 || kind == InputKind::Dts)
            extra += 3; // frames, first access unit pointer
        else if (kind == InputKind::Lpcm)
            extra += 6; // frames, pointer, frame number, format, dynamic range
    }
    return extra;
}

} // namespace

bool MpegMux::HasRoom(Track& track, std::int64_t privateOccupancy) const
{
    std::int64_t want = std::min<std::int64_t>(PACK - PACK_HEADER - 9 - ExtraHeader(track, false),
                                               track.Limit() - track.sent);
    if (track.role == Role::Subpicture && privateAudioBuffers > 0 && track.sent == track.Unit(track.next).pos) {
        // Beside AC-3, DTS or LPCM a subtitle unit starts once the buffers
        // take it whole (or as much of it as they hold beside full audio
        // buffers): begun earlier, it would sit on the room the audio sharing
        // the buffer needs until the unit before it is shown, and starve that
        // audio. With no audio in the buffer it goes pack by pack as room
        // comes: held back whole, units of several streams that fit the
        // buffer one after another could not enter it in time.
        want = std::min(track.Unit(track.next).size, PRIVATE_BUFFER - privateAudioBuffers);
    }
    return track.Occupancy() + want <= track.buffer &&
           (track.id != 0xBD || privateOccupancy + want <= PRIVATE_BUFFER);
}

// Says what held up unit `unit` of `track`, which arrives after its decoder
// takes it (`error` and `late`). A subtitle unit that found no room in its
// buffers is late for that room, whatever the rate; pictures of a GOP (or of
// the one after) that waited for a subtitle unit owed to the VOBU before are
// late for that unit. Otherwise the streams need more than the rate. Times
// are the track's, from its first picture.
void MpegMux::Late(const Track& track, std::size_t unit)
{
    const auto seconds = [this](std::int64_t ticks) { return static_cast<double>(ticks - shift) / kTicksPerSecond; };
    const Track* subtitle = nullptr;
    std::size_t subtitleUnit = 0;
    if (track.role == Role::Subpicture && track.waitedForRoom) {
        subtitle = &track;
        subtitleUnit = unit;
        late.reason = MPEGMUX_LATE_SUBTITLE_BUFFER;
    } else if (track.role == Role::Video && stall.gop >= 0 && stall.gop + 1 >= static_cast<std::int64_t>(track.gop)) {
        subtitle = &tracks[stall.stream];
        subtitleUnit = stall.unit;
        late.reason = MPEGMUX_LATE_SUBTITLE_VOBU;
    }
    char text[320];
    if (subtitle == nullptr) {
        late = {MPEGMUX_LATE_RATE, -1, (track.Removal(unit) - shift) / 300};
        std::snprintf(text, sizeof text, "the streams need more than the multiplex rate of 10.08 Mbit/s, at %.2f s",
                      seconds(track.Removal(unit)));
    } else {
        const std::int64_t start = subtitle->Unit(subtitleUnit).pts;
        late.stream = StreamNumber(*subtitle);
        late.time = (start - shift) / 300;
        std::snprintf(text, sizeof text,
                      late.reason == MPEGMUX_LATE_SUBTITLE_BUFFER
                          ? "the subtitle of subpicture stream 0x%02X at %.2f s cannot enter the subpicture buffer "
                            "before it is shown: the subtitles before it fill the buffer until they are shown"
                          : "the subtitle of subpicture stream 0x%02X at %.2f s cannot reach the VOBU that shows it: "
                            "it cannot enter the subpicture buffer before the subtitles before it are shown, and "
                            "the video cannot wait for it longer",
                      subtitle->subId, seconds(start));
    }
    error = text;
}

void MpegMux::BeginVobu(std::int64_t scr, std::int64_t startPts, bool video)
{
    // The pack buffer keeps its memory from VOBU to VOBU.
    std::vector<std::uint8_t> buffer = std::move(vobu.packs);
    buffer.clear();
    vobu = Vobu{};
    vobu.packs = std::move(buffer);
    vobu.video = video;
    vobu.startPts = startPts;
    vobu.scr = scr;
    inVobu = true;
    if (planning)
        return;
    vobu.packs.assign(PACK, 0);
    std::uint8_t* p = vobu.packs.data();
    PutPackHeader(p, scr, 0);
    std::memcpy(p + PACK_HEADER, SYSTEM_HEADER, sizeof SYSTEM_HEADER);
    // Presentation control information, private stream 2 sub-stream 0.
    std::uint8_t* pci = p + 38;
    pci[0] = 0, pci[1] = 0, pci[2] = 1, pci[3] = 0xBF;
    Put16(pci + 4, 980);
    pci[6] = 0x00;
    // Data search information, sub-stream 1.
    std::uint8_t* dsi = p + 1024;
    dsi[0] = 0, dsi[1] = 0, dsi[2] = 1, dsi[3] = 0xBF;
    Put16(dsi + 4, 1018);
    dsi[6] = 0x01;
    for (Track& track : tracks)
        track.firstPackInVobu = -1;
}

// Fills the navigation pack of the VOBU just gathered, writes the VOBU and
// reports it to the output stream.
bool MpegMux::WriteVobu(std::int64_t nextStartPts)
{
    if (planning) {
        inVobu = false;
        return true;
    }
    const std::int64_t size = static_cast<std::int64_t>(vobu.packs.size());
    if (settings.splitSize > 0 && fileBytes > 0 && fileBytes + size > settings.splitSize) {
        // The file being closed keeps the end of its own video; the next starts its times afresh.
        std::int32_t endTime = static_cast<std::int32_t>(fileVideoEnd / 300);
        Aux(MPEGSTREAM_END_TIME, &endTime, 4);
        firstVobuPts = -1;
        if (out->split(out) != 0) {
            error = "cannot continue the output in its next file";
            return false;
        }
        fileBytes = 0;
        fileSectors = 0;
        for (Track& track : tracks)
            track.lastUnitSector = -1;
    }
    if (!vobu.video)
        vobu.endPts = std::max(vobu.startPts, nextStartPts);
    if (firstVobuPts < 0) {
        firstVobuPts = vobu.startPts;
        videoStart = vobu.startPts;
    }
    if (vobu.video)
        fileVideoEnd = vobu.endPts;
    std::uint8_t* p = vobu.packs.data();
    const auto lbn = static_cast<std::uint32_t>(fileSectors);
    const auto ptm = [](std::int64_t ticks) { return static_cast<std::uint32_t>(ticks / 300); };
    Put32(p + PCI_NV_PCK_LBN, lbn);
    Put32(p + PCI_VOBU_S_PTM, ptm(vobu.startPts));
    Put32(p + PCI_VOBU_E_PTM, ptm(vobu.endPts));
    Put32(p + PCI_VOBU_SE_E_PTM, vobu.sequenceEnd ? ptm(vobu.endPts) : 0);
    const std::uint32_t elapsed = TimeCode(vobu.startPts - firstVobuPts, pal);
    Put32(p + PCI_E_ELTM, elapsed);
    Put32(p + DSI_NV_PCK_SCR, static_cast<std::uint32_t>(vobu.scr / 300));
    Put32(p + DSI_NV_PCK_LBN, lbn);
    Put32(p + DSI_VOBU_EA, static_cast<std::uint32_t>(vobu.PackCount() - 1));
    for (int k = 0; k < 3; ++k)
        Put32(p + DSI_VOBU_1STREF_EA + 4 * k, static_cast<std::uint32_t>(vobu.referenceEnd[k]));
    Put16(p + DSI_VOBU_VOB_IDN, 1);
    p[DSI_VOBU_C_IDN] = 1;
    Put32(p + DSI_C_ELTM, elapsed);
    Put32(p + DSI_VOB_V_S_PTM, ptm(videoStart));

    if (out->write(out, vobu.packs.data(), static_cast<int>(size)) != size) {
        error = "writing the output failed";
        return false;
    }
    std::int32_t entry[3] = {static_cast<std::int32_t>(lbn), static_cast<std::int32_t>(ptm(vobu.endPts) - ptm(vobu.startPts)),
                             vobu.video ? 1 : 0};
    Aux(MPEGSTREAM_VOBU_ADD, entry, sizeof entry);
    for (Track& track : tracks) {
        if (track.table < 0)
            continue;
        std::int32_t value[2] = {track.table, 0};
        if (track.role == Role::Audio) {
            value[1] = track.firstPackInVobu > 0 ? track.firstPackInVobu : 0;
            Aux(MPEGSTREAM_AUDIO_VALUE, value, sizeof value);
        } else {
            value[1] = static_cast<std::int32_t>(track.lastUnitSector >= 0 ? track.lastUnitSector : fileSectors);
            Aux(MPEGSTREAM_SUBPIC_VALUE, value, sizeof value);
        }
    }
    fileSectors += vobu.PackCount();
    fileBytes += size;
    packsWritten += static_cast<std::uint32_t>(vobu.PackCount());
    inVobu = false;
    return true;
}

// Sends one pack of `track` at `scr` (appends it to the VOBU unless
// planning); 0, MPEGMUX_ERROR, or PACK_LATE with `error` and `late` set.
int MpegMux::BuildPack(Track& track, std::int64_t scr)
{
    InputStream& input = *track.input;
    const std::int64_t a = track.sent;
    const std::int64_t limit = track.Limit();
    std::size_t first = track.next;
    while (first < input.units.size() && input.units[first].stamp < a)
        ++first;
    const int room = PACK - PACK_HEADER - 9;
    std::int64_t n = std::min<std::int64_t>(limit - a, room - ExtraHeader(track, true));
    bool stamp = first < input.units.size() && input.units[first].stamp < a + n;
    if (!stamp) {
        n = std::min<std::int64_t>(limit - a, room - ExtraHeader(track, false));
        if (first < input.units.size() && input.units[first].stamp < a + n)
            n = input.units[first].stamp - a; // the next unit starts a packet of its own
    }
    if (track.role == Role::Audio) {
        // A unit that does not follow on from the one before (its sound was
        // placed after a break of its source's clock) starts a packet of its
        // own: a player times the units after a packet's first by the ones
        // before them.
        for (std::size_t k = first + 1; k < input.units.size() && input.units[k].stamp < a + n; ++k) {
            const AccessUnit before = input.units[k - 1];
            if (input.units[k].pts != before.pts + before.duration) {
                n = input.units[k].stamp - a;
                break;
            }
        }
    }
    if (input.kind == InputKind::Lpcm)
        n -= n % input.groupBytes;
    if (n <= 0)
        return Fail("MPEG multiplexer: no room for the data of %s.", input.path);
    // Units starting in this packet.
    int starting = 0;
    for (std::size_t k = first; k < input.units.size() && input.units[k].stamp < a + n; ++k)
        ++starting;
    if (!planning) {
        if (const int put = PutPacket(track, scr, n, first, stamp, starting); put != MPEGMUX_OK)
            return put;
    }
    track.sent = a + n;
    // Every unit whose last byte is now in must arrive before the decoder takes it.
    const std::int64_t arrival = scr + PACK_TICKS;
    while (track.completed < input.units.size() && track.UnitEnd(track.completed) <= track.sent) {
        if (track.Removal(track.completed) < arrival) {
            Late(track, track.completed);
            return PACK_LATE;
        }
        ++track.completed;
    }
    while (track.next < input.units.size() && track.UnitEnd(track.next) <= track.sent) {
        ++track.next;
        track.waitedForRoom = false;
    }
    if (track.role == Role::Audio)
        lastAudioEnd = std::max(lastAudioEnd, input.units[track.next > 0 ? track.next - 1 : 0].pts +
                                                  input.units[track.next > 0 ? track.next - 1 : 0].duration);
    return MPEGMUX_OK;
}

// Writes the packet of n bytes from `track`'s next byte into a new pack of
// the VOBU; `first` is the first unit whose stamp is not behind, `starting`
// the units that start in the packet. 0 or MPEGMUX_ERROR.
int MpegMux::PutPacket(Track& track, std::int64_t scr, std::int64_t n, std::size_t first, bool stamp, int starting)
{
    InputStream& input = *track.input;
    const std::int64_t a = track.sent;
    // A B-picture is decoded when shown: its packet carries no decoding time.
    const bool bothStamps = stamp && track.role == Role::Video && input.units[first].dts != input.units[first].pts;
    const int header = 9 + ExtraHeader(track, stamp) - (stamp && track.role == Role::Video && !bothStamps ? 5 : 0);
    const int leftover = static_cast<int>(PACK - PACK_HEADER - header - n);
    const int stuffing = leftover > 0 && leftover < 6 ? leftover : 0; // too little for a padding packet

    const std::size_t at = vobu.packs.size();
    vobu.packs.resize(at + PACK, 0);
    std::uint8_t* p = vobu.packs.data() + at;
    PutPackHeader(p, scr, 0);
    std::uint8_t* pes = p + PACK_HEADER;
    pes[0] = 0, pes[1] = 0, pes[2] = 1, pes[3] = static_cast<std::uint8_t>(track.id);
    Put16(pes + 4, static_cast<std::uint32_t>(header - 6 + stuffing + n));
    pes[6] = 0x81; // MPEG-2 PES, original
    int data = 0;
    if (stamp) {
        const AccessUnit& unit = input.units[first];
        if (bothStamps) {
            pes[7] = 0xC0;
            PutStamp(pes + 9, 3, unit.pts);
            PutStamp(pes + 14, 1, unit.dts);
            data = 10;
        } else {
            pes[7] = 0x80;
            PutStamp(pes + 9, 2, unit.pts);
            data = 5;
        }
    }
    for (int i = 0; i < stuffing; ++i)
        pes[9 + data + i] = 0xFF;
    pes[8] = static_cast<std::uint8_t>(data + stuffing);
    std::uint8_t* q = pes + 9 + data + stuffing;
    if (track.id == 0xBD) {
        *q++ = static_cast<std::uint8_t>(track.subId);
        const InputKind kind = input.kind;
        if (kind == InputKind::Ac3 || kind == InputKind::Dts || kind == InputKind::Lpcm) {
            *q++ = static_cast<std::uint8_t>(starting);
            // Offset from this field's last byte to the first unit starting here.
            Put16(q, starting > 0 ? static_cast<std::uint32_t>(input.units[first].stamp - a + 1) : 0);
            q += 2;
        }
        if (kind == InputKind::Lpcm) {
            *q++ = static_cast<std::uint8_t>(static_cast<std::size_t>(starting > 0 ? first : track.next) % 20);
            const int quantisation = input.bitsPerSample == 16 ? 0 : (input.bitsPerSample == 20 ? 1 : 2);
            *q++ = static_cast<std::uint8_t>(quantisation << 6 | (input.sampleRate == 96000 ? 1 : 0) << 4 |
                                             (input.channels - 1));
            *q++ = 0x80; // no dynamic range control
        }
    }
    if (!input.Read(a, q, n))
        return Fail("MPEG multiplexer: cannot read %s.", input.path);
    q += n;
    if (leftover >= 6) {
        q[0] = 0, q[1] = 0, q[2] = 1, q[3] = 0xBE;
        Put16(q + 4, static_cast<std::uint32_t>(leftover - 6));
        std::memset(q + 6, 0xFF, static_cast<std::size_t>(leftover - 6));
    }

    const int packInVobu = static_cast<int>(at / PACK);
    if (track.firstPackInVobu < 0)
        track.firstPackInVobu = packInVobu;
    if (track.role == Role::Subpicture && starting > 0)
        track.lastUnitSector = fileSectors + packInVobu;
    if (track.role == Role::Video) {
        const VideoGop& gop = track.Gop();
        for (int k = 0; k < gop.referenceCount; ++k)
            if (gop.referenceEnds[k] > a && gop.referenceEnds[k] <= a + n)
                vobu.referenceEnd[k] = packInVobu;
        if (a + n == gop.end && gop.sequenceEnd)
            vobu.sequenceEnd = true;
    }
    return MPEGMUX_OK;
}

// Every stream from its first byte, no VOBU open, the clock at 0.
void MpegMux::ResetSchedule()
{
    for (Track& track : tracks) {
        track.SetCursor({track.input->units.front().pos, 0, 0, 0, 0, false});
        track.firstPackInVobu = -1;
        track.lastUnitSector = -1;
    }
    vobu = Vobu{};
    inVobu = false;
    vobuGop = -1;
    lastAudioEnd = 0;
    now = 0;
    sentBytes = 0;
    packs = 0;
    early.clear();
    stall = SubtitleStall{};
}

ScheduleState MpegMux::SaveSchedule() const
{
    ScheduleState state;
    state.streams.reserve(tracks.size());
    for (const Track& track : tracks)
        state.streams.push_back(track.Cursor());
    state.now = now;
    state.sentBytes = sentBytes;
    state.packs = packs;
    state.inVobu = inVobu;
    state.vobuVideo = vobu.video;
    state.vobuStartPts = vobu.startPts;
    state.vobuEndPts = vobu.endPts;
    state.vobuGop = vobuGop;
    state.lastAudioEnd = lastAudioEnd;
    state.stall = stall;
    return state;
}

void MpegMux::RestoreSchedule(const ScheduleState& state)
{
    for (std::size_t i = 0; i < tracks.size(); ++i)
        tracks[i].SetCursor(state.streams[i]);
    now = state.now;
    sentBytes = state.sentBytes;
    packs = state.packs;
    planTrace.resize(state.packs);
    inVobu = state.inVobu;
    vobu.video = state.vobuVideo;
    vobu.startPts = state.vobuStartPts;
    vobu.endPts = state.vobuEndPts;
    vobuGop = state.vobuGop;
    lastAudioEnd = state.lastAudioEnd;
    stall = state.stall;
}

// Planning only: after a failure, lets the subtitle unit held last go early
// and goes back to where it was first held. False when no hold is to blame.
bool MpegMux::Replan()
{
    if (!planning)
        return false;
    ScheduleState state;
    switch (holds.Blame(now, state)) {
    case MuxHoldPlan::Retry::None: return false;
    case MuxHoldPlan::Retry::FromStart: ResetSchedule(); planTrace.clear(); return true;
    case MuxHoldPlan::Retry::FromState: RestoreSchedule(state); return true;
    }
    return false;
}

// Sends every pack of every stream from the current state; 0, MPEGMUX_ERROR
// or MPEGMUX_STOPPED.
int MpegMux::Schedule()
{
    for (;;) {
        // The track whose next byte is needed first, among those the decoder
        // has room for and whose unit is not held.
        Track* best = nullptr;
        std::int64_t bestDeadline = 0;
        held.clear();
        std::int64_t wake = -1;
        bool left = false;
        // Private stream 1 carries AC-3, DTS, LPCM and subpictures through one buffer.
        std::int64_t privateOccupancy = 0;
        for (Track& track : tracks) {
            track.Remove(now);
            if (track.id == 0xBD)
                privateOccupancy += track.Occupancy();
        }
        for (Track& track : tracks) {
            if (track.Done())
                continue;
            left = true;
            const std::int64_t earliest = track.Removal(track.next) - EARLIEST_TICKS;
            if (now < earliest) {
                wake = wake < 0 ? earliest : std::min(wake, earliest);
                continue;
            }
            if (!HasRoom(track, privateOccupancy)) {
                // Room comes when the decoder takes a unit: of this stream, or of
                // any private stream sharing the buffer. A subtitle unit that
                // then comes late is late for want of room, not of rate.
                if (track.role == Role::Subpicture && !WaitsForItsVobu(track))
                    track.waitedForRoom = true;
                for (const Track& other : tracks)
                    if ((&other == &track || (track.id == 0xBD && other.id == 0xBD)) && other.removed < other.completed) {
                        const std::int64_t t = other.Removal(other.removed);
                        wake = wake < 0 ? t : std::min(wake, t);
                    }
                continue;
            }
            if (track.role == Role::Video && track.Gop().start == track.sent &&
                static_cast<std::int64_t>(track.gop) != vobuGop) {
                if (Track* owed = VobuOwesSubtitle()) {
                    // The subtitle goes first; while its buffers have no room
                    // for it, the video waits on it, and pictures late after
                    // this are its doing.
                    if (!HasRoom(*owed, privateOccupancy))
                        stall = {static_cast<std::int64_t>(track.gop), static_cast<std::size_t>(owed - tracks.data()),
                                 owed->next};
                    continue;
                }
            }
            const std::int64_t deadline = track.Removal(track.next);
            if (WaitsForItsVobu(track)) {
                held.push_back(&track);
                continue; // the video moving on to a later GOP frees it
            }
            if (best == nullptr || deadline < bestDeadline) {
                best = &track;
                bestDeadline = deadline;
            }
        }
        if (!left)
            return MPEGMUX_OK;
        // A hold changes the multiplex first where the held unit would have
        // gone, had it not been held: now, when it would have been chosen
        // (the earliest deadline, the first track of equal ones). Marked
        // early, the plan goes back to this state.
        for (std::size_t k = 0; planning && k < held.size(); ++k) {
            Track* track = held[k];
            const std::int64_t deadline = track->Removal(track->next);
            if (best == nullptr || deadline < bestDeadline || (deadline == bestDeadline && track < best))
                holds.NoteHold(static_cast<std::size_t>(track - tracks.data()), track->next,
                               [this] { return SaveSchedule(); });
        }
        if (best == nullptr) {
            if (wake <= now) {
                if (Replan())
                    continue;
                return Fail("MPEG multiplexer: the decoder buffers can take no more data%s.", "");
            }
            now = wake;
            continue;
        }
        // A new VOBU at every GOP, and every 0.5 s of audio once the video has ended.
        Track& videoTrack = tracks.front();
        bool open = !inVobu;
        std::int64_t startPts = best->Unit(best->next).pts;
        bool withVideo = false;
        if (best->role == Role::Video) {
            const VideoGop& gop = best->Gop();
            if (gop.start == best->sent && static_cast<std::int64_t>(best->gop) != vobuGop) {
                open = true;
                startPts = gop.startPts;
                withVideo = true;
            }
        } else if (inVobu && videoTrack.Done() && startPts >= vobu.startPts + AUDIO_VOBU_TICKS &&
                   (!vobu.video || startPts >= vobu.endPts)) {
            open = true;
        }
        if (open) {
            if (inVobu && !WriteVobu(startPts))
                return Fail("MPEG multiplexer: %s.", error);
            if (!withVideo && !videoTrack.Done() && videoTrack.Gop().start == videoTrack.sent) {
                // A GOP about to start gets its VOBU now, even when audio comes first.
                startPts = videoTrack.Gop().startPts;
                withVideo = true;
            }
            BeginVobu(now, startPts, withVideo);
            if (withVideo) {
                vobu.endPts = videoTrack.Gop().endPts;
                vobuGop = static_cast<std::int64_t>(videoTrack.gop);
            }
            Trace(TRACE_NAV);
            now += PACK_TICKS;
            ++packs;
            continue;
        }
        if (!planning && BeforeItsVobu(*best)) {
            const AccessUnit unit = best->Unit(best->next);
            if (best->sent == unit.pos) // the unit's first pack
                early.push_back({StreamNumber(*best), (unit.pts - shift) / 300});
        }
        const std::int64_t before = best->sent;
        Trace(static_cast<std::uint8_t>(best - tracks.data()));
        if (const int built = BuildPack(*best, now); built != MPEGMUX_OK) {
            if (built == PACK_LATE && Replan()) {
                late = MpegMuxLateUnit{};
                continue;
            }
            if (built == PACK_LATE)
                return Fail("MPEG multiplexer: %s.", error);
            return MPEGMUX_ERROR;
        }
        sentBytes += best->sent - before;
        now += PACK_TICKS;
        if (++packs % 256 == 0 && services.progress != nullptr) {
            const std::int64_t share = sentBytes * progressSpan / std::max<std::int64_t>(totalBytes, 1);
            if (services.progress(progressBase + static_cast<int>(share), "%u packs", packs) != 0)
                return MPEGMUX_STOPPED;
        }
    }
}

// Finds the units that go early: schedules the whole multiplex without
// writing it, replanning from a noted state at each failure a hold may have
// caused. 0, MPEGMUX_ERROR or MPEGMUX_STOPPED.
int MpegMux::Plan()
{
    planning = true;
    ResetSchedule();
    progressSpan = 50;
    const int planned = Schedule();
    facts.replays = static_cast<int>(holds.Replays());
    facts.passPacks = packs;
    planning = false;
    return planned;
}

int MpegMux::Run()
{
    Track* video = Video();
    if (video == nullptr)
        return Fail("MPEG multiplexer: no video stream%s.", "");
    if (out == nullptr)
        return Fail("MPEG multiplexer: no output%s.", "");
    pal = video->input->frameRateCode == 3;
    // The first picture is decoded once it has arrived with room to spare; at
    // least 0.3 s after the first pack, as players expect.
    const AccessUnit& firstPicture = video->input->units.front();
    const std::int64_t deliver = (firstPicture.size + 4 * PACK) * kTicksPerSecond / (BYTES_PER_SECOND * 9 / 10);
    shift = std::max<std::int64_t>(kTicksPerSecond * 3 / 10, deliver + 2 * video->input->fieldTicks);
    totalBytes = 0;
    bool timedSubtitles = false;
    std::vector<std::size_t> unitCounts;
    for (Track& track : tracks) {
        track.input->Shift(shift);
        for (std::size_t i = 0; i < track.input->units.size(); ++i)
            if (track.Unit(i).size > track.buffer)
                return Fail("MPEG multiplexer: an access unit of %s is larger than its decoder buffer.",
                            track.input->path);
        totalBytes += track.input->totalBytes;
        const bool timed = track.role == Role::Subpicture && track.input->timed;
        timedSubtitles = timedSubtitles || timed;
        unitCounts.push_back(timed ? track.input->units.size() : 0);
    }
    holds.Reset(unitCounts);
    privateAudioBuffers = 0;
    for (const Track& track : tracks)
        if (track.role == Role::Audio && track.id == 0xBD)
            privateAudioBuffers += track.buffer;
    facts = MpegMuxRunFacts{};
    late = MpegMuxLateUnit{};
    planTrace.clear();
    if (settings.holdSubtitles == 0)
        holds.MarkAllEarly();
    // With subtitles to hold, a plan first finds the units that must go
    // early; the multiplex then follows it pack for pack.
    if (timedSubtitles && settings.holdSubtitles != 0) {
        if (const int planned = Plan(); planned != MPEGMUX_OK)
            return planned;
        followsPlan = true;
        progressBase = 50;
        progressSpan = 50;
    }
    ResetSchedule();

    Aux(MPEGSTREAM_VOBU_TABLE_ON);
    // Synchronisation table k belongs to audio (subpicture) stream number k.
    bool untimed = false;
    for (const Role role : {Role::Audio, Role::Subpicture}) {
        int tables = 0;
        for (const Track& track : tracks)
            if (track.role == role)
                tables = std::max(tables, StreamNumber(track) + 1);
        for (int k = 0; k < tables; ++k) {
            const int table = Aux(role == Role::Audio ? MPEGSTREAM_AUDIO_TABLE : MPEGSTREAM_SUBPIC_TABLE);
            for (Track& track : tracks)
                if (track.role == role && StreamNumber(track) == k)
                    track.table = table;
        }
    }
    for (const Track& track : tracks)
        untimed = untimed || (track.role == Role::Subpicture && !track.input->timed);
    if (untimed)
        Aux(MPEGSTREAM_HIGHLIGHT);

    const int status = Schedule();
    followsPlan = false;
    facts.passPacks = packs;
    if (status != MPEGMUX_OK)
        return status;
    for (const Track& track : tracks)
        if (track.input->TablesFailed())
            return Fail("MPEG multiplexer: cannot read %s.", track.input->path);
    std::int64_t end = lastAudioEnd;
    if (inVobu && !WriteVobu(end))
        return Fail("MPEG multiplexer: %s.", error);
    std::int32_t endTime = static_cast<std::int32_t>(fileVideoEnd / 300);
    Aux(MPEGSTREAM_END_TIME, &endTime, 4);
    // The stream's last sector bounds the audio pointers; the stream applies one
    // limit to every file, so a split output goes without it.
    std::int32_t splits = 0;
    Aux(MPEGSTREAM_SPLIT_COUNT, &splits, 4);
    if (splits == 0)
        Aux(MPEGSTREAM_AUDIO_LIMIT, nullptr, 0, static_cast<int>(fileSectors - 1));
    if (services.progress != nullptr && services.progress(100, "%u packs", packs) != 0)
        return MPEGMUX_STOPPED;
    return MPEGMUX_OK;
}

void MpegMuxDefaultSettings(MuxSettings* settings, int profile)
{
    if (settings != nullptr)
        MuxDefaultSettings(*settings, profile);
}

MpegMux* MpegMuxCreate(MpegLookupFunction lookup, const MuxSettings* settings)
{
    MpegServices services;
    if (settings == nullptr || !services.Load(lookup))
        return nullptr;
    void* memory = services.allocate(sizeof(MpegMux));
    if (memory == nullptr)
        return nullptr;
    auto* mux = new (memory) MpegMux;
    mux->services = services;
    mux->settings = *settings;
    return mux;
}

int MpegMuxSetOutput(MpegMux* mux, int /*reserved*/, const char* path)
{
    if (mux == nullptr || path == nullptr || mux->out != nullptr)
        return MPEGMUX_ERROR;
    mux->out = MpegOpenOutputStream(path, 65536, nullptr);
    if (mux->out == nullptr)
        return mux->Fail("MPEG multiplexer: cannot create %s.", path);
    return MPEGMUX_OK;
}

std::int64_t MpegMuxFieldTicks(int frameRateCode)
{
    switch (frameRateCode) {
    case 1: case 2: return 562500; // 23.976 and 24: only with pulldown on a disc
    case 3: return 540000;
    case 4: return 450450;
    case 5: return 450000;
    case 6: return 270000;
    case 7: return 225225;
    case 8: return 225000;
    default: return 0;
    }
}

int MpegMuxAddStream(MpegMux* mux, const std::uint8_t* record, const char* path, int /*reserved*/)
{
    return MpegMuxAddTimedStream(mux, record, path, nullptr, 0);
}

int MpegMuxAddTimedStream(MpegMux* mux, const std::uint8_t* record, const char* path, const MpegMuxTimePoint* points,
                          int count)
{
    // An audio start of a day either way, in 90 kHz ticks: no source is out by more.
    constexpr std::int64_t kMaxStart = 24LL * 3600 * 90000;
    if (mux == nullptr || record == nullptr || path == nullptr || count < 0 || (count > 0 && points == nullptr))
        return MPEGMUX_ERROR;
    const std::uint32_t kind = static_cast<std::uint32_t>(record[kMuxRecordKind]) |
                               static_cast<std::uint32_t>(record[kMuxRecordKind + 1]) << 8 |
                               static_cast<std::uint32_t>(record[kMuxRecordKind + 2]) << 16 |
                               static_cast<std::uint32_t>(record[kMuxRecordKind + 3]) << 24;
    Track track;
    track.id = record[kMuxRecordId];
    track.subId = record[kMuxRecordSubId];
    InputKind input = InputKind::Video;
    bool timed = false;
    switch (kind) {
    case MPEGMUX_KIND_VIDEO:
    case MPEGMUX_KIND_STILL_VIDEO:
        if (mux->Video() != nullptr)
            return mux->Fail("MPEG multiplexer: a second video stream (%s).", path);
        track.role = Role::Video;
        track.id = 0xE0;
        track.subId = -1;
        track.buffer = VIDEO_BUFFER;
        break;
    case MPEGMUX_KIND_AUDIO:
        track.role = Role::Audio;
        track.buffer = AUDIO_BUFFER;
        if (track.id == 0xBD && track.subId >= 0x80 && track.subId <= 0x87)
            input = InputKind::Ac3;
        else if (track.id == 0xBD && track.subId >= 0x88 && track.subId <= 0x8F)
            input = InputKind::Dts;
        else if (track.id == 0xBD && track.subId >= 0xA0 && track.subId <= 0xA7)
            input = InputKind::Lpcm;
        else if (track.id >= 0xC0 && track.id <= 0xC7)
            input = InputKind::MpegAudio;
        else if (track.id == 0 && track.subId == 0) {
            if (!InputStream::ProbeAudio(path, input))
                return mux->Fail("MPEG multiplexer: %s is no audio stream the disc can carry.", path);
            // The first audio stream number no stream uses, whatever its coding.
            const int base = input == InputKind::Ac3 ? 0x80 : input == InputKind::Dts ? 0x88
                           : input == InputKind::Lpcm ? 0xA0 : 0xC0;
            for (int n = 0; n < 8; ++n) {
                const bool mpeg = input == InputKind::MpegAudio;
                const int id = mpeg ? base + n : 0xBD;
                const int sub = mpeg ? 0 : base + n;
                bool used = false;
                for (const Track& other : mux->tracks)
                    used = used || (other.role == Role::Audio && StreamNumber(other) == n);
                if (!used) {
                    track.id = id;
                    track.subId = sub;
                    break;
                }
            }
            if (track.id == 0)
                return mux->Fail("MPEG multiplexer: no free stream number for %s.", path);
        } else {
            return mux->Fail("MPEG multiplexer: no audio stream id for %s.", path);
        }
        if (input == InputKind::MpegAudio)
            track.subId = -1;
        break;
    case MPEGMUX_KIND_SUBPICTURE:
    case MPEGMUX_KIND_TIMED_SUBPICTURE:
        if (track.id != 0xBD || track.subId < 0x20 || track.subId > 0x3F)
            return mux->Fail("MPEG multiplexer: no subpicture stream id for %s.", path);
        track.role = Role::Subpicture;
        track.buffer = SUBPICTURE_BUFFER;
        input = InputKind::Subpicture;
        timed = kind == MPEGMUX_KIND_TIMED_SUBPICTURE;
        break;
    default:
        return mux->Fail("MPEG multiplexer: unknown stream kind for %s.", path);
    }
    for (const Track& other : mux->tracks)
        if (other.id == track.id && other.subId == track.subId)
            return mux->Fail("MPEG multiplexer: two streams under one id (%s).", path);
    track.input = std::make_unique<InputStream>();
    if (track.role == Role::Audio) {
        std::uint64_t start = 0;
        for (int i = 7; i >= 0; --i)
            start = start << 8 | record[kMuxRecordStart + i];
        const auto ticks = static_cast<std::int64_t>(start);
        if (ticks > kMaxStart || ticks < -kMaxStart)
            return mux->Fail("MPEG multiplexer: the start of %s lies more than a day from the picture.", path);
        // 90 kHz to the inputs' 27 MHz.
        track.input->start = ticks * 300;
        for (int i = 0; i < count; ++i) {
            const MpegMuxTimePoint& point = points[i];
            const std::int64_t before = i > 0 ? points[i - 1].offset : 0;
            if (point.offset < before)
                return mux->Fail("MPEG multiplexer: the times of %s are out of order.", path);
            if (point.ticks > kMaxStart || point.ticks < -kMaxStart)
                return mux->Fail("MPEG multiplexer: a part of %s lies more than a day from the picture.", path);
            track.input->breaks.push_back({point.offset, point.ticks * 300});
        }
    } else if (count > 0) {
        return mux->Fail("MPEG multiplexer: only audio takes times of its parts (%s).", path);
    }
    std::string error;
    if (!track.input->Load(path, input, timed, error))
        return mux->Fail("MPEG multiplexer: %s.", error);
    if (track.role == Role::Video)
        mux->tracks.insert(mux->tracks.begin(), std::move(track));
    else
        mux->tracks.push_back(std::move(track));
    return MPEGMUX_OK;
}

int MpegMuxRun(MpegMux* mux)
{
    if (mux == nullptr)
        return MPEGMUX_ERROR;
    try {
        const int result = mux->Run();
        mux->complete = result == MPEGMUX_OK;
        return result;
    } catch (const std::bad_alloc&) {
        return mux->Fail("MPEG multiplexer: out of memory%s.", "");
    }
}

int MpegMuxEnd(MpegMux* mux, int stopped)
{
    if (mux == nullptr || mux->out == nullptr)
        return MPEGMUX_OK;
    MpegOutputStream* out = mux->out;
    mux->out = nullptr;
    // An unfinished stream is ended as stopped: the output keeps no half file.
    const int status = out->done(out, stopped || !mux->complete ? 1 : 0);
    out->release(out);
    return status == 0 ? MPEGMUX_OK : MPEGMUX_ERROR;
}

int MpegMuxEarlyUnits(const MpegMux* mux, MpegMuxEarlyUnit* units, int capacity)
{
    if (mux == nullptr || !mux->complete)
        return 0;
    std::vector<MpegMuxEarlyUnit> early = mux->early;
    std::sort(early.begin(), early.end(), [](const MpegMuxEarlyUnit& a, const MpegMuxEarlyUnit& b) {
        return a.start != b.start ? a.start < b.start : a.stream < b.stream;
    });
    for (int i = 0; i < capacity && units != nullptr && i < static_cast<int>(early.size()); ++i)
        units[i] = early[static_cast<std::size_t>(i)];
    return static_cast<int>(early.size());
}

int MpegMuxGetLateUnit(const MpegMux* mux, MpegMuxLateUnit* late)
{
    if (mux == nullptr || late == nullptr)
        return MPEGMUX_ERROR;
    *late = mux->late;
    return MPEGMUX_OK;
}

int MpegMuxGetRunFacts(const MpegMux* mux, MpegMuxRunFacts* facts)
{
    if (mux == nullptr || facts == nullptr)
        return MPEGMUX_ERROR;
    *facts = mux->facts;
    return MPEGMUX_OK;
}

void MpegMuxFree(MpegMux* mux)
{
    if (mux == nullptr)
        return;
    if (mux->out != nullptr)
        MpegMuxEnd(mux, 1);
    const MpegFreeFunction release = mux->services.release;
    mux->~MpegMux();
    release(mux);
}
