// Replays a DVD program stream against the decoder buffer model and recomputes
// every navigation pack's fields from the packs themselves.
//
//   vob_mux_checker FILE.VOB
//
// Prints one line per problem and a summary; exits 1 when anything is wrong.
// It shares no code with the multiplexer: stream boundaries come from the
// elementary streams' own headers, times from the PES headers.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int SECTOR = 2048;
constexpr double PACK_SECONDS = SECTOR / 1260000.0; // 10.08 Mbit/s

int g_problems = 0;

template <typename... Args>
void Problem(const char* format, Args... args)
{
    if (++g_problems <= 40) {
        std::printf(format, args...);
        std::printf("\n");
    }
}

std::uint32_t Be(const std::uint8_t* p, int n)
{
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

std::int64_t Stamp(const std::uint8_t* p)
{
    return (static_cast<std::int64_t>(p[0] >> 1 & 7) << 30) | (Be(p + 1, 2) >> 1) << 15 | Be(p + 3, 2) >> 1;
}

std::int64_t Scr27(const std::uint8_t* pack)
{
    const std::uint8_t* p = pack + 4;
    const std::int64_t base = (static_cast<std::int64_t>(p[0] >> 3 & 7) << 30) | static_cast<std::int64_t>(p[0] & 3) << 28 |
                              static_cast<std::int64_t>(p[1]) << 20 | static_cast<std::int64_t>(p[2] >> 3) << 15 |
                              static_cast<std::int64_t>(p[2] & 3) << 13 | static_cast<std::int64_t>(p[3]) << 5 | p[4] >> 3;
    const std::int64_t ext = (p[4] & 3) << 7 | p[5] >> 1;
    return base * 300 + ext;
}

// One elementary stream's bytes as they arrived, with the time stamps its
// packets carried.
struct Arrival {
    std::int64_t end = 0; // stream position after this packet
    double time = 0;      // when the packet's last byte is in (seconds)
};
struct StampAt {
    std::int64_t pos = 0; // stream position of the packet's first payload byte
    std::int64_t length = 0;
    std::int64_t pts = -1;
    std::int64_t dts = -1;
    std::int64_t firstUnit = -1; // private stream 1 audio: where its first unit starts
};
struct Stream {
    int key = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<Arrival> arrivals;
    std::vector<StampAt> stamps;
    std::map<std::int64_t, int> packOfPos; // first payload byte -> sector
    int lpcmFormat = -1;                   // LPCM: quantisation, rate and channels byte
};

// An access unit: bytes [begin, end) leaving the buffer at `removal` (seconds).
struct Unit {
    std::int64_t begin, end;
    double removal;
};

const StampAt* StampFor(const Stream& s, std::int64_t pos)
{
    // The packet whose payload holds pos, when it carries a time stamp for a unit starting there.
    auto it = std::upper_bound(s.stamps.begin(), s.stamps.end(), pos,
                               [](std::int64_t v, const StampAt& a) { return v < a.pos; });
    if (it == s.stamps.begin())
        return nullptr;
    --it;
    return pos < it->pos + it->length ? &*it : nullptr;
}

struct Picture {
    std::int64_t begin = 0; // headers before it included
    std::int64_t code = 0;  // picture start code
    int type = 0;
    int temporalReference = 0;
    std::int64_t pts = -1, dts = -1; // 90 kHz, from the packet when it starts the unit with a stamp
    bool gop = false;
};

std::vector<Picture> Pictures(const Stream& s)
{
    std::vector<Picture> pictures;
    std::int64_t headerStart = -1;
    bool gop = false;
    const auto& b = s.bytes;
    for (std::size_t i = 0; i + 6 < b.size(); ++i) {
        if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1)
            continue;
        const std::uint8_t code = b[i + 3];
        if (code == 0xB3 || code == 0xB8) {
            if (headerStart < 0)
                headerStart = static_cast<std::int64_t>(i);
            gop = gop || code == 0xB8 || code == 0xB3;
        } else if (code == 0x00) {
            Picture p;
            p.begin = headerStart >= 0 ? headerStart : static_cast<std::int64_t>(i);
            p.code = static_cast<std::int64_t>(i);
            p.temporalReference = b[i + 4] << 2 | b[i + 5] >> 6;
            p.type = b[i + 5] >> 3 & 7;
            p.gop = gop;
            // The stamp of a packet belongs to the first picture starting in it.
            if (const StampAt* st = StampFor(s, p.code)) {
                bool first = true;
                for (const Picture& q : pictures)
                    if (q.code >= st->pos)
                        first = false;
                if (first) {
                    p.pts = st->pts;
                    p.dts = st->dts >= 0 ? st->dts : st->pts;
                }
            }
            pictures.push_back(p);
            headerStart = -1;
            gop = false;
        }
    }
    return pictures;
}

// Replays one stream's buffer: overflow past `size`, units not complete when taken out.
void Replay(const Stream& s, const std::vector<Unit>& units, std::int64_t size, const char* name)
{
    std::size_t removed = 0;
    std::int64_t removedEnd = units.empty() ? 0 : units.front().begin;
    std::size_t a = 0;
    for (const Unit& u : units) {
        // Arrival of the unit's last byte.
        while (a < s.arrivals.size() && s.arrivals[a].end < u.end)
            ++a;
        if (a == s.arrivals.size()) {
            Problem("%s: a unit at byte %lld never arrives whole", name, static_cast<long long>(u.begin));
            return;
        }
        if (s.arrivals[a].time > u.removal + 1e-9)
            Problem("%s: underflow: unit at byte %lld arrives at %.4f s, taken at %.4f s", name,
                    static_cast<long long>(u.begin), s.arrivals[a].time, u.removal);
    }
    std::int64_t before = 0;
    for (const Arrival& arrival : s.arrivals) {
        while (removed < units.size() && units[removed].removal <= arrival.time - PACK_SECONDS + 1e-6) { // times within a microsecond are one time
            removedEnd = units[removed].end;
            ++removed;
        }
        const std::int64_t occupancy = arrival.end - removedEnd;
        if (occupancy > size)
            Problem("%s: overflow: %lld bytes in a buffer of %lld at %.4f s", name, static_cast<long long>(occupancy),
                    static_cast<long long>(size), arrival.time);
        before = arrival.end;
    }
    (void)before;
}

std::vector<Unit> AudioUnits(const Stream& s, int kind, double* frameSeconds)
{
    // kind: 0 MPEG audio, 1 AC-3, 2 LPCM (frames of 1/600 s), 3 DTS
    std::vector<Unit> units;
    const auto& b = s.bytes;
    // A file continuing a split stream may open inside a frame: start at the
    // first unit a packet points to, or at the first header another follows.
    std::int64_t pos = 0;
    if (!s.stamps.empty() && s.stamps.front().firstUnit >= 0)
        pos = s.stamps.front().firstUnit;
    else if (kind == 0)
        while (pos + 4 <= static_cast<std::int64_t>(b.size()) &&
               !(b[static_cast<std::size_t>(pos)] == 0xFF && (b[static_cast<std::size_t>(pos + 1)] & 0xE0) == 0xE0 &&
                 !s.stamps.empty() && s.stamps.front().pos <= pos))
            ++pos;
    // Times in 90 kHz ticks: a frame's time follows the last stamp by whole
    // frames exactly, so a removal at the SCR of a pack is seen at that time
    // and not a rounding error after it.
    std::int64_t lastPts = -1;
    std::int64_t duration = 0;
    while (pos + 16 <= static_cast<std::int64_t>(b.size())) {
        const std::uint8_t* p = &b[static_cast<std::size_t>(pos)];
        std::int64_t size = 0;
        if (kind == 0 && p[0] == 0xFF && (p[1] & 0xE0) == 0xE0) {
            static const int rates[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
            size = 144 * rates[p[2] >> 4] * 1000 / 48000 + (p[2] >> 1 & 1);
            duration = 1152 * 90000 / 48000;
        } else if (kind == 1 && p[0] == 0x0B && p[1] == 0x77) {
            static const int words[19] = {64, 80, 96, 112, 128, 160, 192, 224, 256, 320,
                                          384, 448, 512, 640, 768, 896, 1024, 1152, 1280};
            size = words[(p[4] & 0x3F) / 2] * 2;
            duration = 1536 * 90000 / 48000;
        } else if (kind == 3 && Be(p, 4) == 0x7FFE8001) {
            size = ((p[5] & 3) << 12 | p[6] << 4 | p[7] >> 4) + 1;
            duration = (((p[4] & 1) << 6 | p[5] >> 2) + 1) * 32 * 90000 / 48000;
        }
        if (size <= 0) {
            Problem("stream %x: no frame header at byte %lld", s.key, static_cast<long long>(pos));
            return units;
        }
        std::int64_t pts = lastPts < 0 ? -1 : lastPts + duration;
        if (const StampAt* st = StampFor(s, pos)) {
            const std::int64_t first = st->firstUnit >= 0 ? st->firstUnit : st->pos;
            if (first == pos && st->pts >= 0)
                pts = st->pts;
            else if (st->pos == pos && st->pts >= 0)
                pts = st->pts;
        }
        if (lastPts < 0 && pts < 0)
            Problem("stream %x: first frame without a time stamp", s.key);
        if (pos + size > static_cast<std::int64_t>(b.size()))
            break; // the frame goes on in the next file of a split stream
        units.push_back({pos, pos + size, static_cast<double>(pts) / 90000});
        lastPts = pts;
        pos += size;
    }
    *frameSeconds = static_cast<double>(duration) / 90000;
    return units;
}

int SectorOf(const Stream& s, std::int64_t pos)
{
    auto it = s.packOfPos.upper_bound(pos);
    return it == s.packOfPos.begin() ? -1 : std::prev(it)->second;
}

std::uint32_t TimeCode(std::int64_t ticks90, bool pal)
{
    const int fps = pal ? 25 : 30;
    const std::int64_t frames = ticks90 * fps / 90000;
    const auto bcd = [](std::int64_t v) { return static_cast<std::uint32_t>((v / 10 % 10) << 4 | v % 10); };
    const std::int64_t seconds = frames / fps;
    return bcd(seconds / 3600) << 24 | bcd(seconds / 60 % 60) << 16 | bcd(seconds % 60) << 8 | bcd(frames % fps) |
           (pal ? 0x40u : 0xC0u);
}

struct VobuFacts {
    int sector = 0, last = 0;
    bool video = false;
    std::int64_t start = 0, end = 0; // 90 kHz
};

// The search pointer of VOBU i for a window (90 kHz ticks), forwards or back.
std::uint32_t Search(const std::vector<VobuFacts>& v, int i, std::int64_t window, bool forward, bool longWindow,
                     int& target, int previousTarget)
{
    std::int64_t sum = 0;
    target = -1;
    const int n = static_cast<int>(v.size());
    for (int j = forward ? i : i - 1; forward ? j < n : j >= 0; j += forward ? 1 : -1) {
        sum += v[static_cast<std::size_t>(j)].end - v[static_cast<std::size_t>(j)].start;
        if (sum >= window) {
            target = j;
            break;
        }
    }
    const auto video = [&](int from, int to) {
        for (int j = from; j <= to; ++j)
            if (v[static_cast<std::size_t>(j)].video)
                return true;
        return false;
    };
    if (target < 0) {
        if (longWindow && previousTarget >= 0)
            return (forward ? video(previousTarget + 1, n - 1) : video(0, previousTarget - 1)) ? 0x7FFFFFFF : 0x3FFFFFFF;
        return 0x3FFFFFFF;
    }
    const int a = forward ? target : i, b = forward ? i : target;
    std::uint32_t value = (v[static_cast<std::size_t>(target)].video ? 0x80000000u : 0u) |
                          static_cast<std::uint32_t>(v[static_cast<std::size_t>(a)].sector - v[static_cast<std::size_t>(b)].sector);
    if (longWindow && (forward ? video(i + 1, target - 1) : video(target + 1, i - 1)))
        value |= 0x40000000u;
    return value;
}

void CheckNavigation(const std::vector<std::uint8_t>& file, const std::vector<int>& navs, std::map<int, Stream>& streams,
                     const std::vector<Picture>& pictures, double frameSeconds)
{
    const int sectors = static_cast<int>(file.size() / SECTOR);
    const bool pal = frameSeconds > 0.035;
    const std::int64_t frame = pal ? 3600 : 3003;
    const Stream* video = streams.count(0xE0) ? &streams[0xE0] : nullptr;
    std::vector<VobuFacts> vobus;
    for (std::size_t k = 0; k < navs.size(); ++k) {
        VobuFacts f;
        f.sector = navs[k];
        f.last = k + 1 < navs.size() ? navs[k + 1] - 1 : sectors - 1;
        const std::uint8_t* nav = &file[static_cast<std::size_t>(f.sector) * SECTOR];
        f.start = Be(nav + 57, 4);
        f.end = Be(nav + 61, 4);
        vobus.push_back(f);
    }
    // Pictures by VOBU.
    std::vector<std::vector<std::size_t>> byVobu(vobus.size());
    if (video != nullptr)
        for (std::size_t p = 0; p < pictures.size(); ++p) {
            const int sector = SectorOf(*video, pictures[p].code);
            for (std::size_t k = 0; k < vobus.size(); ++k)
                if (sector >= vobus[k].sector && sector <= vobus[k].last)
                    byVobu[k].push_back(p);
        }
    std::int64_t firstStart = -1;
    std::int64_t lastVideoEnd = 0;
    std::int64_t firstVideoStart = -1;
    for (std::size_t k = 0; k < vobus.size(); ++k) {
        VobuFacts& f = vobus[k];
        const std::uint8_t* nav = &file[static_cast<std::size_t>(f.sector) * SECTOR];
        if (Be(nav + 38, 4) != 0x1BF || nav[44] != 0 || Be(nav + 1024, 4) != 0x1BF || nav[1030] != 1)
            Problem("VOBU %zu: no PCI and DSI packets", k);
        if (Be(nav + 45, 4) != static_cast<std::uint32_t>(f.sector) || Be(nav + 1035, 4) != static_cast<std::uint32_t>(f.sector))
            Problem("VOBU %zu: NV_PCK_LBN is not %d", k, f.sector);
        if (Be(nav + 1031, 4) != static_cast<std::uint32_t>(Scr27(nav) / 300))
            Problem("VOBU %zu: NV_PCK_SCR differs from the pack's", k);
        if (Be(nav + 1039, 4) != static_cast<std::uint32_t>(f.last - f.sector))
            Problem("VOBU %zu: VOBU_EA %u, the VOBU ends %d sectors on", k, Be(nav + 1039, 4), f.last - f.sector);
        const auto& pics = byVobu[k];
        f.video = !pics.empty();
        std::uint32_t refs[3] = {0, 0, 0};
        if (f.video) {
            const Picture& anchor = pictures[pics.front()];
            if (anchor.pts < 0 || !anchor.gop)
                Problem("VOBU %zu: does not open with a GOP whose first picture has a time stamp", k);
            int maxTr = 0;
            for (std::size_t p : pics)
                maxTr = std::max(maxTr, pictures[p].temporalReference);
            const std::int64_t start = anchor.pts - anchor.temporalReference * frame;
            const std::int64_t end = anchor.pts + (maxTr - anchor.temporalReference + 1) * frame;
            if (f.start != start || f.end != end)
                Problem("VOBU %zu: VOBU_S/E_PTM %lld..%lld, the pictures show %lld..%lld", k,
                        static_cast<long long>(f.start), static_cast<long long>(f.end), static_cast<long long>(start),
                        static_cast<long long>(end));
            int found = 0;
            for (std::size_t p : pics) {
                if (pictures[p].type == 3 || found == 3)
                    continue;
                const std::int64_t endByte = p + 1 < pictures.size() ? pictures[p + 1].begin : static_cast<std::int64_t>(video->bytes.size());
                refs[found++] = static_cast<std::uint32_t>(SectorOf(*video, endByte - 1) - f.sector);
            }
            // A sequence end code in this VOBU's video.
            const std::int64_t from = pictures[pics.front()].begin;
            const std::int64_t to = pics.back() + 1 < pictures.size() ? pictures[pics.back() + 1].begin
                                                                       : static_cast<std::int64_t>(video->bytes.size());
            bool endCode = false;
            for (std::int64_t b = from; b + 4 <= to; ++b)
                endCode = endCode || Be(&video->bytes[static_cast<std::size_t>(b)], 4) == 0x1B7;
            if (Be(nav + 65, 4) != (endCode ? static_cast<std::uint32_t>(end) : 0u))
                Problem("VOBU %zu: VOBU_SE_E_PTM %u", k, Be(nav + 65, 4));
            if (firstVideoStart < 0)
                firstVideoStart = start;
            lastVideoEnd = end;
        } else if (k > 0 && f.start < vobus[k - 1].end) {
            Problem("VOBU %zu: an audio VOBU starting before the one before it ends", k);
        }
        for (int r = 0; r < 3; ++r)
            if (Be(nav + 1043 + 4 * r, 4) != refs[r])
                Problem("VOBU %zu: reference %d ends %u sectors on, the VOBU says %u", k, r + 1, refs[r], Be(nav + 1043 + 4 * r, 4));
        if (firstStart < 0)
            firstStart = f.start;
        const std::uint32_t elapsed = TimeCode(f.start - firstStart, pal);
        if (Be(nav + 69, 4) != elapsed || Be(nav + 1059, 4) != elapsed)
            Problem("VOBU %zu: elapsed time %08x / %08x, expected %08x", k, Be(nav + 69, 4), Be(nav + 1059, 4), elapsed);
    }
    const int n = static_cast<int>(vobus.size());
    static const int halfSeconds[19] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 60, 120, 240};
    for (int i = 0; i < n; ++i) {
        const VobuFacts& f = vobus[static_cast<std::size_t>(i)];
        const std::uint8_t* nav = &file[static_cast<std::size_t>(f.sector) * SECTOR];
        if (Be(nav + 1075, 4) != static_cast<std::uint32_t>(firstVideoStart) || Be(nav + 1079, 4) != static_cast<std::uint32_t>(lastVideoEnd))
            Problem("VOBU %d: VOB_V_S/E_PTM %u..%u, the pictures show %lld..%lld", i, Be(nav + 1075, 4), Be(nav + 1079, 4),
                    static_cast<long long>(firstVideoStart), static_cast<long long>(lastVideoEnd));
        const auto rel = [&](int j) { return static_cast<std::uint32_t>(std::abs(vobus[static_cast<std::size_t>(j)].sector - f.sector)); };
        const auto flag = [&](int j) { return vobus[static_cast<std::size_t>(j)].video ? 0x80000000u : 0u; };
        const std::uint32_t next = i + 1 < n ? flag(i + 1) | rel(i + 1) : 0x3FFFFFFF;
        const std::uint32_t prev = i > 0 ? flag(i - 1) | rel(i - 1) : 0x3FFFFFFF;
        const std::uint32_t nextVideo = i + 1 < n && vobus[static_cast<std::size_t>(i + 1)].video ? 0x80000000u | rel(i + 1) : 0xBFFFFFFF;
        std::uint32_t prevVideo = 0xBFFFFFFF;
        for (int j = i - 1; j >= 0; --j)
            if (vobus[static_cast<std::size_t>(j)].video) {
                prevVideo = 0x80000000u | rel(j);
                break;
            }
        if (Be(nav + 1345, 4) != next || Be(nav + 1349, 4) != prev || Be(nav + 1265, 4) != nextVideo || Be(nav + 1429, 4) != prevVideo)
            Problem("VOBU %d: next/previous pointers %08x %08x %08x %08x", i, Be(nav + 1345, 4), Be(nav + 1349, 4),
                    Be(nav + 1265, 4), Be(nav + 1429, 4));
        int forwardTarget = -1, backwardTarget = -1;
        for (int w = 0; w < 19; ++w) {
            int target = -1;
            const std::uint32_t forward = Search(vobus, i, halfSeconds[w] * 45000LL, true, w >= 15, target, forwardTarget);
            forwardTarget = target;
            const std::uint32_t backward = Search(vobus, i, halfSeconds[w] * 45000LL, false, w >= 15, target, backwardTarget);
            backwardTarget = target;
            if (Be(nav + 1269 + 4 * (18 - w), 4) != forward || Be(nav + 1353 + 4 * w, 4) != backward)
                Problem("VOBU %d: search pointers for %.1f s: %08x %08x, expected %08x %08x", i, halfSeconds[w] / 2.0,
                        Be(nav + 1269 + 4 * (18 - w), 4), Be(nav + 1353 + 4 * w, 4), forward, backward);
        }
        // Audio synchronisation: the first pack of each stream in this VOBU.
        for (const auto& [key, s] : streams) {
            int number = -1;
            if (key >= 0xC0 && key <= 0xC7)
                number = key - 0xC0;
            else if (key >= 0x180 && key < 0x190)
                number = (key - 0x180) & 7;
            else if (key >= 0x1A0 && key < 0x1A8)
                number = key - 0x1A0;
            if (number >= 0) {
                std::uint32_t expected = 0x7FFF;
                for (const auto& [pos, sector] : s.packOfPos)
                    if (sector > f.sector && sector <= f.last) {
                        expected = static_cast<std::uint32_t>(sector - f.sector);
                        break;
                    }
                if (Be(nav + 1433 + 2 * number, 2) != expected)
                    Problem("VOBU %d: audio %d sync %04x, expected %04x", i, number, Be(nav + 1433 + 2 * number, 2), expected);
            } else if (key >= 0x120 && key < 0x140) {
                // The latest subpicture unit begun by the end of this VOBU.
                std::int64_t v = f.sector;
                for (const StampAt& st : s.stamps) {
                    const int sector = SectorOf(s, st.pos);
                    if (sector <= f.last && sector >= 0)
                        v = sector;
                }
                std::uint32_t expected = 0x7FFFFFFF;
                if (v < f.sector) {
                    int j = i;
                    while (j > 0 && vobus[static_cast<std::size_t>(j)].sector > v)
                        --j;
                    expected = 0x80000000u + static_cast<std::uint32_t>(f.sector - vobus[static_cast<std::size_t>(std::min(j + 1, i))].sector);
                }
                if (Be(nav + 1449 + 4 * (key - 0x120), 4) != expected)
                    Problem("VOBU %d: subpicture %d sync %08x, expected %08x", i, key - 0x120,
                            Be(nav + 1449 + 4 * (key - 0x120), 4), expected);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vob_mux_checker FILE.VOB\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (file.empty() || file.size() % SECTOR != 0) {
        std::printf("not a whole number of sectors\n");
        return 1;
    }
    const int sectors = static_cast<int>(file.size() / SECTOR);
    std::map<int, Stream> streams; // key: id, or 0x100 + sub-stream id for private stream 1
    std::vector<int> navs;
    std::vector<std::int64_t> scrs;
    std::int64_t lastScr = -1;
    for (int i = 0; i < sectors; ++i) {
        const std::uint8_t* pack = &file[static_cast<std::size_t>(i) * SECTOR];
        if (Be(pack, 4) != 0x1BA || (pack[4] & 0xC0) != 0x40) {
            Problem("sector %d: no MPEG-2 pack header", i);
            continue;
        }
        if (Be(pack + 10, 3) >> 2 != 25200)
            Problem("sector %d: mux rate is not 25200", i);
        const std::int64_t scr = Scr27(pack);
        scrs.push_back(scr);
        // A pack takes 2048 bytes at the mux rate: the next cannot start earlier.
        if (lastScr >= 0 && scr - lastScr < static_cast<std::int64_t>(PACK_SECONDS * 27000000) - 1)
            Problem("sector %d: SCR %lld comes too soon after %lld", i, static_cast<long long>(scr),
                    static_cast<long long>(lastScr));
        lastScr = scr;
        const double arrival = scr / 27000000.0 + PACK_SECONDS;
        int at = 14 + (pack[13] & 7);
        if (Be(pack + at, 4) == 0x1BB) {
            navs.push_back(i);
            at += 6 + static_cast<int>(Be(pack + at + 4, 2));
        }
        while (at + 6 <= SECTOR && Be(pack + at, 3) == 1) {
            const int id = pack[at + 3];
            const int length = static_cast<int>(Be(pack + at + 4, 2));
            if (at + 6 + length > SECTOR) {
                Problem("sector %d: packet past the pack", i);
                break;
            }
            if (id == 0xE0 || id == 0xBD || (id >= 0xC0 && id <= 0xC7)) {
                const std::uint8_t* h = pack + at + 6;
                const int headerLength = h[2];
                std::int64_t pts = -1, dts = -1;
                if (h[1] & 0x80)
                    pts = Stamp(h + 3);
                if (h[1] & 0x40)
                    dts = Stamp(h + 8);
                const std::uint8_t* payload = h + 3 + headerLength;
                int n = length - 3 - headerLength;
                int key = id;
                std::int64_t firstUnitOffset = -1;
                if (id == 0xBD) {
                    key = 0x100 + payload[0];
                    int skip = 1;
                    if ((payload[0] & 0xF8) == 0x80 || (payload[0] & 0xF8) == 0x88 || (payload[0] & 0xF8) == 0xA0) {
                        const int pointer = static_cast<int>(Be(payload + 2, 2));
                        firstUnitOffset = payload[1] > 0 ? pointer - 1 : -1;
                        skip = (payload[0] & 0xF8) == 0xA0 ? 7 : 4;
                    }
                    payload += skip;
                    n -= skip;
                }
                Stream& s = streams[key];
                s.key = key;
                if (key >= 0x1A0 && key < 0x1A8)
                    s.lpcmFormat = payload[-2];
                const auto pos = static_cast<std::int64_t>(s.bytes.size());
                s.packOfPos[pos] = i;
                s.bytes.insert(s.bytes.end(), payload, payload + n);
                s.arrivals.push_back({static_cast<std::int64_t>(s.bytes.size()), arrival});
                if (pts >= 0 || firstUnitOffset >= 0)
                    s.stamps.push_back({pos, n, pts, dts, firstUnitOffset >= 0 ? pos + firstUnitOffset : -1});
            }
            at += 6 + length;
        }
    }

    // Buffers: each stream's units leave at their decoding times.
    double frameSeconds = 0.04;
    std::vector<Picture> pictures;
    std::map<int, double> audioFrame;
    std::vector<std::pair<double, std::int64_t>> privateEvents; // time, bytes in (+) or out (-)
    for (auto& [key, s] : streams) {
        std::vector<Unit> units;
        char name[32];
        std::snprintf(name, sizeof name, "stream %x", key);
        std::int64_t size = 4096;
        if (key == 0xE0) {
            pictures = Pictures(s);
            if (pictures.empty()) {
                Problem("no pictures");
                continue;
            }
            // The frame period from the stamps of two consecutive I/P pictures is not
            // known in general; the sequence header gives the rate.
            for (std::size_t i = 0; i + 8 < s.bytes.size(); ++i)
                if (Be(&s.bytes[i], 4) == 0x1B3) {
                    frameSeconds = (s.bytes[i + 7] & 15) == 3 ? 0.04 : 1001.0 / 30000;
                    break;
                }
            double last = -1;
            for (std::size_t k = 0; k < pictures.size(); ++k) {
                Picture& p = pictures[k];
                const double dts = p.dts >= 0 ? p.dts / 90000.0 : last + frameSeconds;
                if (k > 0 && p.dts >= 0 && std::abs(dts - (last + frameSeconds)) > 1e-4)
                    Problem("picture %zu: decoding time %.4f s is not one frame after the last", k, dts);
                last = dts;
                units.push_back({p.begin, k + 1 < pictures.size() ? pictures[k + 1].begin
                                                                   : static_cast<std::int64_t>(s.bytes.size()),
                                 dts});
            }
            size = 232 * 1024;
        } else if (key >= 0x120 && key < 0x140) {
            // Subpicture units: their size field; taken at their PTS. A split file
            // may open inside a unit: start at the first time-stamped packet.
            std::int64_t pos = s.stamps.empty() ? 0 : s.stamps.front().pos;
            while (pos + 4 <= static_cast<std::int64_t>(s.bytes.size())) {
                const std::int64_t length = Be(&s.bytes[static_cast<std::size_t>(pos)], 2);
                const StampAt* st = StampFor(s, pos);
                if (length < 4 || st == nullptr || st->pos != pos || st->pts < 0) {
                    Problem("%s: a unit at byte %lld without its own time-stamped packet", name,
                            static_cast<long long>(pos));
                    break;
                }
                if (pos + length > static_cast<std::int64_t>(s.bytes.size()))
                    break; // continued in the next file
                units.push_back({pos, pos + length, st->pts / 90000.0});
                pos += length;
            }
            size = 58 * 1024;
        } else if (key >= 0x1A0 && key < 0x1A8) {
            // LPCM: frames of 1/600 s from the first unit pointer of each packet.
            double fs = 1.0 / 600;
            // Frame length from the format byte: quantisation, rate, channels.
            const int quantisation = s.lpcmFormat >> 6 & 3;
            const int samples = (s.lpcmFormat >> 4 & 3) == 1 ? 160 : 80;
            const int channels = (s.lpcmFormat & 7) + 1;
            const std::int64_t frameBytes = samples * channels * (quantisation == 0 ? 4 : quantisation == 1 ? 5 : 6) / 2;
            std::int64_t pts = -1; // 90 kHz: 150 ticks a frame
            for (std::int64_t pos = 0; frameBytes > 0 && pos < static_cast<std::int64_t>(s.bytes.size()); pos += frameBytes) {
                pts = pts < 0 ? -1 : pts + 150;
                if (const StampAt* st = StampFor(s, pos))
                    if (st->firstUnit == pos && st->pts >= 0)
                        pts = st->pts;
                units.push_back({pos, std::min<std::int64_t>(pos + frameBytes, static_cast<std::int64_t>(s.bytes.size())),
                                 pts < 0 ? -1.0 : static_cast<double>(pts) / 90000});
            }
            audioFrame[key] = fs;
        } else {
            const int kind = key >= 0xC0 && key <= 0xC7 ? 0 : (key >= 0x180 && key < 0x188 ? 1 : 3);
            double fs = 0;
            units = AudioUnits(s, kind, &fs);
            audioFrame[key] = fs;
        }
        Replay(s, units, size, name);
        if (key >= 0x100) {
            std::int64_t previous = 0;
            for (const Arrival& a : s.arrivals) {
                privateEvents.push_back({a.time, a.end - previous});
                previous = a.end;
            }
            for (const Unit& u : units)
                privateEvents.push_back({u.removal + PACK_SECONDS, -(u.end - u.begin)});
        }
    }
    // Private stream 1 as one buffer.
    std::sort(privateEvents.begin(), privateEvents.end(), [](const auto& x, const auto& y) {
        return x.first < y.first || (x.first == y.first && x.second < y.second);
    });
    std::int64_t privateBytes = 0;
    for (const auto& [time, bytes] : privateEvents) {
        privateBytes += bytes;
        if (privateBytes > 58 * 1024)
            Problem("private stream 1: overflow: %lld bytes at %.4f s", static_cast<long long>(privateBytes), time);
    }
    CheckNavigation(file, navs, streams, pictures, frameSeconds);
    std::printf("%d sectors, %zu VOBUs, %zu streams, %zu pictures\n", sectors, navs.size(), streams.size(),
                pictures.size());
    return g_problems == 0 ? 0 : 1;
}
