// The buffered output stream of the MPEG libraries and the navigation-pack
// pointer patch it runs when it is closed.

#include "varnel/BufferedFileSink.h"

#include "varnel/VarnelError.h"
#include "varnel/VarnelSectorBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace BufferedFileSink {
namespace {

// One file of the stream and the VOBUs written into it.
struct FileRecord {
    // Index into the stream-wide VOBU arrays, which go on counting across splits; a file's VOBUs
    // are firstVobu to firstVobu + vobuCount - 1.
    int firstVobu = 0;
    int vobuCount = 0;
    std::int32_t endTime = 0;
    // The working name, because the pointer patch reopens the file before Done renames it.
    std::string name;
};

// An offset table of the synchronisation information: one value per VOBU.
struct OffsetTable {
    // Number of values handed in so far. The vector has its full MAX_VOBUS entries from the start,
    // so an entry not yet given reads as 0.
    int count = 0;
    std::vector<std::int32_t> values;
};

// Everything behind one open stream. Open creates it and hangs it on stream->state, the callbacks
// reach it through StateOf, and Done deletes it. The VOBU data gathered here while writing is used
// only when Done patches the navigation packs.
struct SinkState {
    std::FILE* file = nullptr;
    std::vector<std::pair<std::string, std::string>> written; // working name, final name of every file
    std::unique_ptr<std::uint8_t[]> buffer;
    // Bytes waiting in the buffer, between 0 and size; Flush sets it back to 0 even when the write
    // fails.
    int fill = 0;
    int size = 0;
    // Bytes taken into the current file, those still in the buffer included; Split starts it again
    // at 0.
    std::uint64_t byteCount = 0;
    int splitCounter = 0;
    std::string path;
    std::string current; // the file being written: the path, then the follow-up names
    std::string base;
    std::string extension;
    bool baseSplit = false;
    bool vobuTable = false;
    bool noPatch = false;
    // Sector number of each VOBU within its own file, as the patch multiplies it by the sector
    // size to find the pack. The three arrays share one index, and vobuCount tells how many
    // entries are filled.
    std::vector<std::uint32_t> vobuAddress;
    // In ticks of 1/90000 second, since Search counts 45000 of them as half a second.
    std::vector<std::int32_t> vobuDuration;
    // Bit 0 says that the VOBU holds video; the patch reads no other bit.
    std::vector<std::int32_t> vobuFlags;
    int vobuCount = 0;
    std::vector<FileRecord> files;
    // Highest sector a forward audio offset may reach; 0 means no limit.
    std::int32_t audioLimit = 0;
    std::vector<OffsetTable> audio;
    std::vector<OffsetTable> subpictures;
    // Index of the first VOBU of each segment, in ascending order because each entry is the VOBU
    // count at that moment. Search pointers do not cross these.
    std::vector<int> boundaries;
    bool highlight = false;
    // Stays set once a write or a close fails, so that Done reports the failure even if later
    // writes succeed.
    bool writeFailed = false;
};

// Gives null for a null stream and for one already finished, which lets the callbacks answer with
// a harmless value instead of touching freed state.
SinkState* StateOf(MpegOutputStream* stream)
{
    return stream != nullptr ? static_cast<SinkState*>(stream->state) : nullptr;
}

// The format must hold exactly one placeholder: %s when text is given, %d when text is null.
// Longer messages are cut to the line buffer.
void Say(MpegStreamMessageFunction message, const char* format, const char* text, int number)
{
    if (message == nullptr)
        return;
    char line[2300];
    if (text != nullptr)
        std::snprintf(line, sizeof line, format, text);
    else
        std::snprintf(line, sizeof line, format, number);
    message(line);
}

// A stream is written under a temporary name beside its final one and renamed
// when it is complete, so a stopped or failed run never leaves a half file that
// a later run could take for finished. Devices and other special files are
// written in place.
std::string WorkingName(const std::string& path)
{
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return path;
    return path + ".part";
}

// A file of the final name stays as it is until the new one is whole and
// takes its name: a stopped or failed run leaves it byte for byte.
std::FILE* CreateFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // The stream buffers for itself; a second buffer would only copy twice.
    if (file != nullptr)
        std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

// Writes the buffered bytes out; false on a short write.
bool Flush(SinkState& s)
{
    if (s.fill == 0)
        return true;
    // A missing file counts as zero bytes written, so buffered data without a file is a failure,
    // not a silent loss.
    const std::size_t n = s.file != nullptr ? std::fwrite(s.buffer.get(), 1, static_cast<std::size_t>(s.fill), s.file) : 0;
    const bool ok = n == static_cast<std::size_t>(s.fill);
    s.fill = 0;
    if (!ok)
        s.writeFailed = true;
    return ok;
}

constexpr std::uint32_t NO_VOBU = 0x3FFFFFFF;
constexpr std::uint32_t NO_VIDEO = 0xBFFFFFFF;
// Byte offsets within the pack. The 19 forward words of 4 bytes run from 1269 up to 1345, where
// NEXT_VOBU starts; the backward ones run from 1353 up to 1429, where PREV_VIDEO starts.
constexpr int FORWARD_POINTERS = 1269;
constexpr int BACKWARD_POINTERS = 1353;
constexpr int NEXT_VIDEO = 1265;
constexpr int NEXT_VOBU = 1345;
constexpr int PREV_VOBU = 1349;
constexpr int PREV_VIDEO = 1429;
constexpr int AUDIO_SYNC = 1433;
constexpr int SUBPICTURE_SYNC = 1449;
constexpr int HLI_E_PTM = 147;
constexpr int BTN_SL_E_PTM = 151;
constexpr int VOB_V_E_PTM = 1079;

// Search windows in half seconds, smallest first; the forward table stores them
// largest first, the backward table smallest first.
constexpr int WINDOWS = 19;
constexpr int WINDOW_HALF_SECONDS[WINDOWS] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 60, 120, 240};
// Windows of 10 s and more also say whether video lies between.
constexpr int FIRST_LONG_WINDOW = 15;

// Computes the pointers of the packs of one file. first and last bound that file's VOBUs, so no
// distance is taken between sectors of different files.
struct Patcher {
    const SinkState& s;
    int first = 0;
    int last = 0;

    bool Video(int j) const { return (s.vobuFlags[static_cast<std::size_t>(j)] & 1) != 0; }
    std::uint32_t Distance(int a, int b) const
    {
        // The mask keeps 30 bits, leaving the top two free for the video flags that callers add.
        return (s.vobuAddress[static_cast<std::size_t>(a)] - s.vobuAddress[static_cast<std::size_t>(b)]) & 0x3FFFFFFF;
    }
    bool VideoIn(int from, int to) const
    {
        for (int j = from; j <= to; ++j)
            if (Video(j))
                return true;
        return false;
    }

    // Search pointers of VOBU i within the segment [start, end], in window order.
    void Search(int i, int start, int end, bool forward, std::uint32_t out[WINDOWS]) const
    {
        int previousTarget = -1;
        for (int w = 0; w < WINDOWS; ++w) {
            const std::int64_t window = static_cast<std::int64_t>(WINDOW_HALF_SECONDS[w]) * 45000;
            std::int64_t sum = 0;
            int target = -1;
            for (int j = forward ? i : i - 1; forward ? j <= end : j >= start; j += forward ? 1 : -1) {
                // The target is the VOBU at which the summed durations reach the window. With
                // VOBUs of 36036 ticks, going forward counts VOBU i itself: 45000 is reached at
                // 72072, which gives i + 1, and 90000 at 108108, which gives i + 2. Going backward
                // starts with i - 1, so 45000 gives i - 2.
                sum += s.vobuDuration[static_cast<std::size_t>(j)];
                if (sum >= window) {
                    target = j;
                    break;
                }
            }
            const bool isLong = w >= FIRST_LONG_WINDOW;
            std::uint32_t value = NO_VOBU;
            if (target >= 0) {
                // Bit 31 says that the target itself has video; for long windows bit 30 says that
                // a VOBU strictly between i and the target has some.
                value = (Video(target) ? 0x80000000u : 0u) | (forward ? Distance(target, i) : Distance(i, target));
                if (isLong && (forward ? VideoIn(i + 1, target - 1) : VideoIn(target + 1, i - 1)))
                    value |= 0x40000000u;
            } else if (isLong && previousTarget >= 0) {
                const bool video = forward ? VideoIn(previousTarget + 1, end) : VideoIn(start, previousTarget - 1);
                value = video ? 0x7FFFFFFF : NO_VOBU;
            }
            out[w] = value;
            previousTarget = target;
        }
    }

    // Changes only the pack in memory; the caller has read it and writes it back. The segment
    // limits start and end are inclusive.
    void Fill(std::uint8_t* pack, int i, int start, int end, std::int32_t endTime) const
    {
        const auto address = [&](int j) { return s.vobuAddress[static_cast<std::size_t>(j)]; };
        if (s.highlight) {
            VarnelStoreBigEndian(pack + HLI_E_PTM, static_cast<std::uint32_t>(endTime), 4);
            VarnelStoreBigEndian(pack + BTN_SL_E_PTM, static_cast<std::uint32_t>(endTime), 4);
        }
        VarnelStoreBigEndian(pack + VOB_V_E_PTM, static_cast<std::uint32_t>(endTime), 4);
        VarnelStoreBigEndian(pack + NEXT_VIDEO, i + 1 <= end && Video(i + 1) ? 0x80000000u + Distance(i + 1, i) : NO_VIDEO, 4);

        std::uint32_t pointers[WINDOWS];
        Search(i, start, end, true, pointers);
        // The order is turned round here: window 0 goes to 1269 + 4 * 18 = 1341 and window 18 to
        // 1269. The backward loop below keeps the order, with window 0 at 1353.
        for (int w = 0; w < WINDOWS; ++w)
            VarnelStoreBigEndian(pack + FORWARD_POINTERS + 4 * (WINDOWS - 1 - w), pointers[w], 4);
        VarnelStoreBigEndian(pack + NEXT_VOBU,
                             i + 1 > end ? NO_VOBU : (Video(i + 1) ? 0x80000000u : 0u) + Distance(i + 1, i), 4);
        VarnelStoreBigEndian(pack + PREV_VOBU,
                             i - 1 < start ? NO_VOBU : (Video(i - 1) ? 0x80000000u : 0u) + Distance(i, i - 1), 4);
        Search(i, start, end, false, pointers);
        for (int w = 0; w < WINDOWS; ++w)
            VarnelStoreBigEndian(pack + BACKWARD_POINTERS + 4 * w, pointers[w], 4);
        std::uint32_t previousVideo = NO_VIDEO;
        // Looks back over VOBUs without video as far as the segment's start; finding none leaves
        // NO_VIDEO.
        for (int j = i - 1; j >= start; --j)
            if (Video(j)) {
                previousVideo = 0x80000000u + Distance(i, j);
                break;
            }
        VarnelStoreBigEndian(pack + PREV_VIDEO, previousVideo, 4);

        for (std::size_t k = 0; k < s.audio.size(); ++k) {
            const std::int32_t v = s.audio[k].values[static_cast<std::size_t>(i)];
            const bool backwards = v < 0;
            std::int64_t m = backwards ? -static_cast<std::int64_t>(v) : v;
            // A forward offset that passes the limit is shortened by one sector: address 1000 with
            // offset 50 and limit 1049 would reach 1050, so 49 is stored.
            if (s.audioLimit != 0 && !backwards && address(i) + m > static_cast<std::uint32_t>(s.audioLimit))
                m -= 1;
            // 0x7FFF stands for no usable offset: zero, which is also what an entry never given
            // reads as, or a distance too large for 15 bits.
            if (m < 1 || m > 0x7FFF)
                m = 0x7FFF;
            // The top bit holds the direction and the other 15 the distance, high byte first: -300
            // is 0x012C backwards and is stored as 0x81 0x2C.
            pack[AUDIO_SYNC + 2 * k] = static_cast<std::uint8_t>((backwards ? 0x80 : 0) | ((m >> 8) & 0x7F));
            pack[AUDIO_SYNC + 2 * k + 1] = static_cast<std::uint8_t>(m & 0xFF);
        }
        for (std::size_t k = 0; k < s.subpictures.size(); ++k) {
            const OffsetTable& table = s.subpictures[k];
            // A VOBU beyond the values given takes its own address, which is not below itself, so
            // it keeps the 0x7FFFFFFF set below.
            const std::int64_t v = i < table.count ? table.values[static_cast<std::size_t>(i)]
                                                   : static_cast<std::int64_t>(address(i));
            std::uint32_t value = 0x7FFFFFFF;
            if (v < static_cast<std::int64_t>(address(i))) {
                int j = i;
                while (j > first && static_cast<std::int64_t>(address(j)) > v)
                    --j;
                const int after = j + 1 <= i ? j + 1 : i;
                value = 0x80000000u + (address(i) - address(after));
            }
            VarnelStoreBigEndian(pack + SUBPICTURE_SYNC + 4 * static_cast<int>(k), value, 4);
        }
    }
};

// Fills the pointers of every navigation pack of one file. False when the file
// could be opened but a seek, read or write failed.
bool VobuPointerPatch(const SinkState& s, const FileRecord& record)
{
    if (record.vobuCount <= 0)
        return true;
    std::FILE* file = std::fopen(record.name.c_str(), "r+b");
    if (file == nullptr)
        return true;
    // Both ends are inclusive, hence the -1; the early return above guarantees at least one VOBU.
    Patcher patcher{s, record.firstVobu, record.firstVobu + record.vobuCount - 1};
    const std::vector<int>& bounds = s.boundaries;
    bool ok = true;
    std::uint8_t pack[VARNEL_SECTOR_SIZE];
    for (int i = patcher.first; i <= patcher.last && ok; ++i) {
        int start = patcher.first;
        int end = patcher.last;
        // Segments take effect from two boundaries on; with fewer, the whole file is one segment.
        if (bounds.size() >= 2) {
            std::size_t k = 0;
            // Finds the last boundary at or before i. With boundaries 0, 40 and 100, VOBU 50 stops
            // at k = 1 and its segment is 40 to 99. Limiting by start and end as well keeps a
            // segment that spans a split inside this file.
            while (k + 1 < bounds.size() && bounds[k + 1] <= i)
                ++k;
            if (bounds[k] <= i) {
                start = std::max(start, bounds[k]);
                if (k + 1 < bounds.size())
                    end = std::min(end, bounds[k + 1] - 1);
            } else {
                // VOBUs ahead of the first boundary form a segment of their own that ends just
                // before it.
                end = std::min(end, bounds[0] - 1);
            }
        }
        const long offset = static_cast<long>(s.vobuAddress[static_cast<std::size_t>(i)]) * VARNEL_SECTOR_SIZE;
        // The second seek goes back to the start of the pack just read, and C also requires a seek
        // between reading and writing on the same update stream.
        ok = std::fseek(file, offset, SEEK_SET) == 0 && std::fread(pack, 1, sizeof pack, file) == sizeof pack &&
             std::fseek(file, offset, SEEK_SET) == 0;
        if (!ok)
            break;
        patcher.Fill(pack, i, start, end, record.endTime);
        ok = std::fwrite(pack, 1, sizeof pack, file) == sizeof pack;
    }
    // Buffered writes may fail only at the close, so its result counts as well.
    const bool closed = std::fclose(file) == 0;
    return ok && closed;
}

// Returns the new table's index, which the caller passes back with each value, or -1 when the
// limit is reached or memory runs out; the tables already there stay as they were.
int AppendTable(std::vector<OffsetTable>& tables, std::size_t limit)
{
    if (tables.size() >= limit)
        return -1;
    try {
        OffsetTable table;
        table.values.assign(MAX_VOBUS, 0);
        tables.push_back(std::move(table));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<int>(tables.size()) - 1;
}

void AppendValue(std::vector<OffsetTable>& tables, const void* data, int size)
{
    if (data == nullptr || size < 8)
        return;
    // The data are two 32-bit integers, the table's index and then the value for the next VOBU of
    // that table. They are copied out because the pointer need not be aligned.
    std::int32_t pair[2];
    std::memcpy(pair, data, sizeof pair);
    if (pair[0] < 0 || static_cast<std::size_t>(pair[0]) >= tables.size())
        return;
    // Values are matched to VOBUs by order alone, so a table needs one value per VOBU, in the
    // order the VOBUs are added. Those past MAX_VOBUS are dropped.
    OffsetTable& table = tables[static_cast<std::size_t>(pair[0])];
    if (table.count < MAX_VOBUS)
        table.values[static_cast<std::size_t>(table.count++)] = pair[1];
}

} // namespace

void FollowUpName(char* out, int outSize, const char* base, int counter, const char* extension)
{
    // The width grows with the number: three digits up to 1000, then one more
    // for every further power of ten, ten at the most.
    int digits = 3;
    long long limit = 1000;
    while (digits < 10 && counter - 1 >= limit) {
        ++digits;
        limit *= 10;
    }
    // The number is padded with zeros, so base "clip", counter 7 and ".vob" give "clip007.vob".
    std::snprintf(out, static_cast<std::size_t>(outSize), "%s%0*d%s", base, digits, counter, extension);
}

int FreeSpace(MpegOutputStream* stream)
{
    SinkState* s = StateOf(stream);
    return s != nullptr ? s->size - s->fill : 0;
}

// Hands out room for n bytes to be filled in place; they become part of the stream only through
// Commit. The pointer holds until the next call that writes or flushes.
std::uint8_t* Reserve(MpegOutputStream* stream, int n)
{
    SinkState* s = StateOf(stream);
    // More than the buffer holds can never be reserved: null, never a place past it.
    if (s == nullptr || n < 0 || n > s->size)
        return nullptr;
    if (s->fill + n <= s->size)
        return s->buffer.get() + s->fill;
    // Once the buffer is written out, the room starts at its beginning, and n is known to fit by
    // the test above.
    if (!Flush(*s))
        return nullptr;
    return s->buffer.get();
}

int Commit(MpegOutputStream* stream, int n)
{
    SinkState* s = StateOf(stream);
    // Refuses to take in more than the buffer's room, so a caller must not commit more than it
    // reserved.
    if (s == nullptr || n < 0 || s->fill + n > s->size)
        return 0;
    s->fill += n;
    s->byteCount += static_cast<std::uint64_t>(n);
    return n;
}

int Write(MpegOutputStream* stream, const std::uint8_t* data, int n)
{
    SinkState* s = StateOf(stream);
    if (s == nullptr || n < 0 || (data == nullptr && n > 0))
        return 0;
    if (n <= s->size - s->fill) {
        // Small writes are gathered; only what does not fit goes straight out.
        std::memcpy(s->buffer.get() + s->fill, data, static_cast<std::size_t>(n));
        s->fill += n;
        s->byteCount += static_cast<std::uint64_t>(n);
        return n;
    }
    // The waiting bytes must go out first, or the large block would land ahead of them in the
    // file.
    if (!Flush(*s))
        return 0;
    const std::size_t written = s->file != nullptr ? std::fwrite(data, 1, static_cast<std::size_t>(n), s->file) : 0;
    s->byteCount += written;
    if (written != static_cast<std::size_t>(n)) {
        s->writeFailed = true;
        return 0;
    }
    return n;
}

int BufferSize(MpegOutputStream* stream)
{
    SinkState* s = StateOf(stream);
    return s != nullptr ? s->size : 0;
}

// Closes the current file and goes on in a new one with a numbered name. VOBU indices run on,
// while the byte count starts afresh.
int Split(MpegOutputStream* stream)
{
    SinkState* s = StateOf(stream);
    if (s == nullptr)
        return -1;
    Flush(*s);
    if (s->file != nullptr && std::fclose(s->file) != 0)
        s->writeFailed = true;
    s->file = nullptr;
    // Done once, from the first path, so follow-up names are built from the original name and not
    // from each other: "movie.mpg" is followed by "movie001.mpg", then "movie002.mpg".
    if (!s->baseSplit) {
        const std::size_t dot = s->path.rfind('.');
        s->base = dot == std::string::npos ? s->path : s->path.substr(0, dot);
        s->extension = dot == std::string::npos ? std::string() : s->path.substr(dot);
        s->baseSplit = true;
    }
    if (s->splitCounter < 0 || s->splitCounter == 0x7FFFFFFF)
        return -1;
    // The 16 spare bytes hold up to ten digits and the closing zero.
    std::vector<char> name(s->base.size() + s->extension.size() + 16);
    FollowUpName(name.data(), static_cast<int>(name.size()), s->base.c_str(), s->splitCounter + 1, s->extension.c_str());
    const std::string working = WorkingName(name.data());
    s->file = CreateFile(working);
    if (s->file == nullptr)
        return -1;
    s->written.emplace_back(working, name.data());
    ++s->splitCounter;
    s->byteCount = 0;
    s->current = name.data();
    // The record starts at the next VOBU to be added and has none yet; later VOBUs and end times
    // go to it, being the last in the list.
    if (s->vobuTable)
        s->files.push_back(FileRecord{s->vobuCount, 0, 0, working});
    return 0;
}

// Takes the side information and the queries that come with the data, chosen by id. Requests about
// VOBUs have no effect until the VOBU table is on, and data blocks that are null or too short are
// ignored or, for the path, answered with -1.
int Auxiliary(MpegOutputStream* stream, int value, int id, void* data, int size)
{
    SinkState* s = StateOf(stream);
    if (s == nullptr)
        return 0;
    switch (id) {
    case MPEGSTREAM_VOBU_TABLE_ON:
        // Asking a second time changes nothing, so VOBUs already gathered are kept.
        if (!s->vobuTable) {
            try {
                s->vobuAddress.assign(MAX_VOBUS, 0);
                s->vobuDuration.assign(MAX_VOBUS, 0);
                s->vobuFlags.assign(MAX_VOBUS, 0);
                s->boundaries.clear();
                s->boundaries.reserve(MAX_BOUNDARIES);
                s->files.clear();
                s->files.push_back(FileRecord{0, 0, 0, s->written.front().first});
                s->vobuTable = true;
            } catch (const std::bad_alloc&) {
                // vobuTable is set last in the block above, so running out of memory leaves the
                // table off and the stream goes on without a patch.
                s->vobuAddress.clear();
                s->vobuDuration.clear();
                s->vobuFlags.clear();
            }
        }
        return 0;
    case MPEGSTREAM_VOBU_ADD:
        // The entry is three 32-bit integers: address, duration and flags. Those past MAX_VOBUS
        // are dropped, so the arrays are never overrun.
        if (s->vobuTable && s->vobuCount < MAX_VOBUS && data != nullptr && size >= 12) {
            std::int32_t entry[3];
            std::memcpy(entry, data, sizeof entry);
            const auto i = static_cast<std::size_t>(s->vobuCount++);
            s->vobuAddress[i] = static_cast<std::uint32_t>(entry[0]);
            s->vobuDuration[i] = entry[1];
            s->vobuFlags[i] = entry[2];
            ++s->files.back().vobuCount;
        }
        return 0;
    case MPEGSTREAM_END_TIME:
        // Belongs to the file being written now, so it has to arrive before the split that ends
        // that file.
        if (s->vobuTable && data != nullptr && size >= 4)
            std::memcpy(&s->files.back().endTime, data, 4);
        return 0;
    case MPEGSTREAM_NO_PATCH:
        s->noPatch = true;
        return 0;
    case MPEGSTREAM_HIGHLIGHT:
        if (s->vobuTable)
            s->highlight = true;
        return 0;
    case MPEGSTREAM_BOUNDARY:
        // Marks the next VOBU to be added as the first of a new segment, so it has to come before
        // that VOBU.
        if (s->vobuTable && s->boundaries.size() < MAX_BOUNDARIES)
            s->boundaries.push_back(s->vobuCount);
        return 0;
    case MPEGSTREAM_AUDIO_TABLE:
        return s->vobuTable ? AppendTable(s->audio, MAX_AUDIO_TABLES) : 0;
    case MPEGSTREAM_AUDIO_VALUE:
        if (s->vobuTable)
            AppendValue(s->audio, data, size);
        return 0;
    case MPEGSTREAM_SUBPIC_TABLE:
        return s->vobuTable ? AppendTable(s->subpictures, MAX_SUBPICTURE_TABLES) : 0;
    case MPEGSTREAM_SUBPIC_VALUE:
        if (s->vobuTable)
            AppendValue(s->subpictures, data, size);
        return 0;
    case MPEGSTREAM_AUDIO_LIMIT:
        if (s->vobuTable)
            s->audioLimit = value;
        return 0;
    case MPEGSTREAM_BYTE_COUNT:
        if (data != nullptr && size >= 8) {
            // The count goes out as two 32-bit words, the low one first.
            const std::uint32_t words[2] = {static_cast<std::uint32_t>(s->byteCount),
                                            static_cast<std::uint32_t>(s->byteCount >> 32)};
            std::memcpy(data, words, sizeof words);
        }
        return 0;
    case MPEGSTREAM_SYNC:
        if (s->file != nullptr)
            std::fflush(s->file);
        return 0;
    case MPEGSTREAM_SPLIT:
        Split(stream);
        return 0;
    case MPEGSTREAM_SPLIT_COUNT:
        if (data != nullptr && size >= 4)
            std::memcpy(data, &s->splitCounter, 4);
        return 0;
    case MPEGSTREAM_PATH: {
        const std::string& name = s->current;
        // The name needs room for its closing zero, so a name as long as the buffer does not fit.
        // What is returned is the final name, not the working one.
        if (data == nullptr || size <= 0 || name.size() >= static_cast<std::size_t>(size))
            return -1;
        std::memcpy(data, name.c_str(), name.size() + 1);
        return 0;
    }
    default:
        return 0;
    }
}

// Finishes the stream in a fixed order: flush, close, patch, rename. The patch opens the files by
// their working names, so it needs them closed and not yet renamed. A failure in any of these
// steps turns the result into VARNEL_WRITE_FILE_FAILURE.
int Done(MpegOutputStream* stream, int stopped)
{
    SinkState* s = StateOf(stream);
    if (s == nullptr)
        return VARNEL_OK;
    bool ok = Flush(*s) && !s->writeFailed;
    if (s->file != nullptr && std::fclose(s->file) != 0)
        ok = false;
    s->file = nullptr;
    if (s->vobuTable && !s->noPatch && !stopped)
        for (const FileRecord& record : s->files)
            if (!VobuPointerPatch(*s, record))
                ok = false;
    // Complete files take their names; a stopped or failed stream leaves none.
    for (const auto& [working, final] : s->written) {
        std::error_code ec;
        // Devices, and paths the caller gave with a .part ending, were written under the given
        // name; they are neither renamed nor removed here.
        if (working == final)
            continue;
        if (ok && !stopped)
            std::filesystem::rename(working, final, ec);
        else
            std::filesystem::remove(working, ec);
        if (ec && ok && !stopped)
            ok = false;
    }
    delete s;
    // Marks the stream as finished, so a later Done or Free finds no state to work on.
    stream->state = nullptr;
    return ok ? VARNEL_OK : VARNEL_WRITE_FILE_FAILURE;
}

void Free(MpegOutputStream* stream)
{
    if (stream == nullptr)
        return;
    // A stream released without a finish is one whose run was stopped or
    // failed before it ended: its working files go, never under their names.
    if (stream->state != nullptr)
        Done(stream, 1);
    delete stream;
}

int Open(MpegOutputStream* stream, const char* path, int bufferSize, MpegStreamMessageFunction message)
{
    if (stream == nullptr)
        return -1;
    // The length is checked before anything is allocated or created, so a refused path leaves
    // nothing behind.
    if (path == nullptr || std::strlen(path) > MAX_PATH_BYTES) {
        Say(message, "BUFSTRM:Unable to open file %s for writing.", path != nullptr ? path : "", 0);
        return -1;
    }
    std::unique_ptr<SinkState> s(new (std::nothrow) SinkState);
    if (!s) {
        Say(message, "Unable to allocate memory for buffstream file %s.", path, 0);
        return -1;
    }
    if (bufferSize <= 0 || !(s->buffer = std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bufferSize)]))) {
        Say(message, "Unable to allocate memory for bitstream buffer=%d", nullptr, bufferSize);
        return -1;
    }
    // A caller that already writes under a temporary name renames the file
    // itself: a second suffix would only show a "<name>.part.part".
    const std::string_view name(path);
    // The name must be longer than the suffix, so a file called just ".part" is not taken for a
    // temporary one.
    const bool temporary = name.size() > 5 && name.substr(name.size() - 5) == ".part";
    const std::string working = temporary ? std::string(path) : WorkingName(path);
    // The last step that can fail: after it no path returns an error, so a failed Open leaves no
    // open file, and the state frees itself.
    s->file = CreateFile(working);
    if (s->file == nullptr) {
        Say(message, "BUFSTRM:Unable to open file %s for writing.", path, 0);
        return -1;
    }
    s->written.emplace_back(working, path);
    s->size = bufferSize;
    s->path = path;
    s->current = path;
    stream->freeSpace = FreeSpace;
    stream->reserve = Reserve;
    stream->commit = Commit;
    stream->write = Write;
    stream->bufferSize = BufferSize;
    stream->auxiliary = Auxiliary;
    stream->split = Split;
    stream->done = Done;
    stream->release = Free;
    stream->state = s.release();
    return 0;
}

// Gives a stream that is ready for use, or null; the caller owns it and ends it with Close or the
// release callback.
MpegOutputStream* Create(const char* path, int bufferSize, MpegStreamMessageFunction message)
{
    auto* stream = new (std::nothrow) MpegOutputStream;
    if (stream == nullptr)
        return nullptr;
    if (Open(stream, path, bufferSize, message) != 0) {
        delete stream;
        return nullptr;
    }
    return stream;
}

int Close(MpegOutputStream*& stream, int stopped)
{
    if (stream == nullptr)
        return VARNEL_OK;
    // Done has to run before Free, which would otherwise treat the stream as stopped and remove
    // its files. Having cleared the state, it leaves Free only the stream object to delete.
    const int status = stream->done != nullptr ? stream->done(stream, stopped) : VARNEL_OK;
    Free(stream);
    stream = nullptr;
    return status;
}

} // namespace BufferedFileSink
