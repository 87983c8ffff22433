// The scan of a stream source: pack checks, VOBU records, video and audio parameters,
// and the cell table laid onto the VOBUs.
#include "varnel/VarnelVob.h"

#include "varnel/VarnelCell.h"
#include "varnel/VarnelPackReader.h"
#include "varnel/VarnelProgress.h"

#include "platform/mpeg/audiodec/MpegAudioFrames.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

constexpr int PACK_HEADER_SIZE = 14;
// PES packet fields, from the packet's start code.
constexpr int PES_LENGTH = 4;
constexpr int PES_FLAGS2 = 7;
constexpr int PES_HEADER_LENGTH = 8;
constexpr int PES_HEADER_DATA = 9;

int Get16(const std::uint8_t* p)
{
    return p[0] << 8 | p[1];
}

bool IsStartCode(const std::uint8_t* p, std::uint8_t id)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == id;
}

// The payload of the PES packet at `q` of a pack, bounded by the pack: a length that
// runs past the pack is cut at its end, a header longer than its packet leaves nothing.
struct Payload {
    const std::uint8_t* data = nullptr;
    int length = 0;
    bool hasPts = false;
};

int PacketLength(const std::uint8_t* pack, int q)
{
    const int length = Get16(pack + q + PES_LENGTH);
    const int room = VARNEL_SECTOR_SIZE - q - 6;
    return length < room ? length : room;
}

Payload PacketPayload(const std::uint8_t* pack, int q)
{
    Payload p;
    const int length = PacketLength(pack, q);
    if (length < 3 || q + PES_HEADER_DATA > VARNEL_SECTOR_SIZE)
        return p;
    const int header = pack[q + PES_HEADER_LENGTH];
    const int size = length - header - 3;
    if (size <= 0)
        return p;
    p.data = pack + q + PES_HEADER_DATA + header;
    p.length = size;
    p.hasPts = (pack[q + PES_FLAGS2] & 0x80) != 0;
    return p;
}

// Finds sequence headers and extensions in the video elementary stream. A 14-byte
// window joins the last 7 bytes of one packet to the first 7 of the next, so a header
// split across two packets is still seen.
class VideoScanner {
public:
    explicit VideoScanner(VarnelVob& vob) : m_vob(vob) { std::memset(m_window, 0xFF, sizeof m_window); }

    int ScanPacket(const std::uint8_t* data, int length)
    {
        std::uint8_t saved[WINDOW];
        std::memcpy(saved, m_window, sizeof m_window);
        for (int pass = 0; pass < 2; ++pass) {
            const bool mpeg2 = m_vob.IsMpeg2();
            const int head = length < 7 ? length : 7;
            std::memcpy(m_window + 7, data, static_cast<size_t>(head));
            for (int i = 0; i < 7; ++i)
                if (int rc = Check(m_window + i))
                    return rc;
            std::memset(m_window, 0xFF, sizeof m_window);
            for (int i = 0; i <= length - 8; ++i)
                if (int rc = Check(data + i))
                    return rc;
            if (m_vob.IsMpeg2() == mpeg2)
                break;
            std::memcpy(m_window, saved, sizeof m_window);
        }
        if (length >= 7)
            std::memcpy(m_window, data + length - 7, 7);
        return VARNEL_OK;
    }

    int Flush()
    {
        std::memset(m_window + 7, 0xFF, 7);
        for (int i = 0; i < 3; ++i)
            if (int rc = Check(m_window + i))
                return rc;
        std::memset(m_window, 0xFF, sizeof m_window);
        return VARNEL_OK;
    }

private:
    static constexpr int WINDOW = 14;

    int Check(const std::uint8_t* b)
    {
        if (b[0] != 0 || b[1] != 0 || b[2] != 1)
            return VARNEL_OK;
        if (b[3] == 0xB3) { // sequence header
            if (int rc = m_vob.SetFrameSize(b[4] * 16 + b[5] / 16, (b[5] % 16) * 256 + b[6]))
                return rc;
            if (int rc = m_vob.SetFrameRate(b[7] % 16))
                return rc;
            return m_vob.SetAspect(b[7] / 16);
        }
        if (b[3] == 0xB5) { // extension
            m_vob.SetMpeg2();
            // A sequence display extension names the video format; a wrong one never
            // fails the scan.
            if (b[4] / 16 == 2)
                (void)m_vob.SetVideoStandard((b[4] / 2) % 8);
        }
        return VARNEL_OK;
    }

    VarnelVob& m_vob;
    std::uint8_t m_window[WINDOW];
};

// Audio and subpicture streams from the first packet carrying a time stamp.
int ScanAudio(VarnelVob& vob, const Payload& p, int mpegId)
{
    if (!p.hasPts)
        return VARNEL_OK;
    if (mpegId) {
        if (int rc = vob.AddAudioStream(mpegId))
            return rc;
        return vob.SetAudioParams(mpegId, 48000, 2, 0, 0);
    }
    if (p.length < 1)
        return VARNEL_OK;
    const std::uint8_t* d = p.data;
    const int length = p.length;
    const int s = d[0];
    if (s >= 0x20 && s <= 0x3F)
        return vob.AddSubpictureStream(s - 0x20);
    if (int rc = vob.AddAudioStream(s))
        return rc;
    switch (VarnelAudioKind(s)) {
    case 2: { // AC-3
        if (length <= 3)
            return VARNEL_OK;
        const int f = Get16(d + 2); // first access unit, counted from byte 3
        // The header runs to the mode byte at 9 + f; one that does not end inside this
        // payload is left for a later packet rather than read from the bytes after it.
        if (f == 0 || length < f + 10)
            return VARNEL_OK;
        if (d[3 + f] != 0x0B || d[4 + f] != 0x77)
            return VARNEL_AUDIO_AC3_BAD_HEADER;
        if (d[7 + f] > 0x3F)
            return VARNEL_AUDIO_AC3_NOT_48KHZ;
        // Channels as the stream declares them; the surround application mode only for a
        // stereo stream marked as matrix-encoded, never for discrete surround channels.
        const tq::mpeg::Ac3ChannelMode mode = tq::mpeg::ReadAc3ChannelMode(d + 3 + f);
        return vob.SetAudioParams(s, 48000, mode.channels, mode.surroundEncoded ? 1 : 0, 3);
    }
    case 4: { // DTS
        if (length <= 3)
            return VARNEL_OK;
        const int f = Get16(d + 2);
        if (f == 0 || length < f + 13)
            return VARNEL_OK;
        if (d[3 + f] != 0x7F || d[4 + f] != 0xFE || d[5 + f] != 0x80 || d[6 + f] != 0x01)
            return VARNEL_AUDIO_DTS_BAD_HEADER;
        const int r = d[11 + f];
        if ((r & 0x3C) != 0x34)
            return VARNEL_AUDIO_DTS_NOT_48KHZ;
        const int m = ((d[10 + f] * 4) & 0x3F) + r / 64;
        static constexpr int channelsByArrangement[16] = {1, 1, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 7, 8, 8, 0};
        return vob.SetAudioParams(s, 48000, m < 16 ? channelsByArrangement[m] : 0, 0, 3);
    }
    case 1: { // LPCM
        if (length < 6 || (d[2] == 0 && d[3] == 0))
            return VARNEL_OK;
        const int q = d[5];
        if (q > 63)
            return VARNEL_AUDIO_PCM_BAD_QUANT;
        if (q & 0x30)
            return VARNEL_AUDIO_PCM_BAD_SAMP;
        return vob.SetAudioParams(s, 48000, (q & 7) + 1, 0, q & 0xC0);
    }
    default: // MPEG audio in private stream 1 carries no parameters here
        return VARNEL_OK;
    }
}

} // namespace

bool VarnelIsPackStart(const std::uint8_t* pack)
{
    return IsStartCode(pack, 0xBA);
}

bool VarnelIsNavPack(const std::uint8_t* pack, bool* complete)
{
    const bool nav = IsStartCode(pack + 14, 0xBB);
    if (complete)
        *complete = nav && IsStartCode(pack + 38, 0xBF) && IsStartCode(pack + 1024, 0xBF);
    return nav;
}

int VarnelPesKind(const std::uint8_t* bytes)
{
    if (bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1)
        return 0;
    const int id = bytes[3];
    if (id == 0xBD || id == 0xBE || id == 0xBF)
        return id;
    if ((id >= 0xC0 && id <= 0xDF) || (id >= 0xE0 && id <= 0xEF))
        return id;
    return 0;
}

int VarnelVob::Scan(std::uint32_t startSector, VarnelProgress* progress)
{
    if (int rc = ReadPacks(progress, nullptr, nullptr))
        return rc;
    return FinishScan(startSector);
}

int VarnelVob::ScanPacks(const std::atomic<bool>* stop, std::atomic<std::uint64_t>* bytes)
{
    return ReadPacks(nullptr, stop, bytes);
}

int VarnelVob::FinishScan(std::uint32_t startSector)
{
    m_startSector = startSector;
    return BuildCellTable();
}

int VarnelVob::ReadPacks(VarnelProgress* progress, const std::atomic<bool>* stop, std::atomic<std::uint64_t>* bytes)
{
    // Packs between looks at the stop flag and the byte count of a scan that runs beside others.
    constexpr std::uint32_t CHECK_EVERY = 256;
    VarnelPackReader reader;
    if (int rc = reader.Open(m_path))
        return rc;
    // A second scan starts afresh rather than adding a second set of records.
    m_vobus = static_cast<VarnelVobu*>(VarnelNode::DeleteChain(m_vobus));
    m_lastVobu = nullptr;
    m_scanStampValid = false;
    fileio::FileStamp stamp;
    const bool stamped = reader.GetStamp(&stamp);

    VideoScanner video(*this);
    for (std::uint32_t p = 0;; ++p) {
        if ((stop || bytes) && p % CHECK_EVERY == 0 && p > 0) {
            if (bytes)
                *bytes += CHECK_EVERY * VARNEL_SECTOR_SIZE;
            if (stop && *stop)
                return VARNEL_USER_INTERRUPT;
        }
        const std::uint8_t* pack = nullptr;
        const int read = reader.Next(&pack, progress);
        if (read == VarnelPackReader::END)
            break;
        if (read)
            return read;
        bool complete = false;
        if (VarnelIsNavPack(pack, &complete) && complete) {
            if (m_lastVobu)
                if (int rc = video.Flush())
                    return rc;
            // The unit's place is where its pack was read. The pack's own number (PCI
            // NV_PCK_LBN) names the same place in a file this system wrote, and the writer
            // adds the set's start to it; a pack numbered otherwise belongs to a damaged or
            // cut file, whose sector tables would point past its end or into other units.
            if (VarnelGet32(pack + 45) != p)
                return VARNEL_MPEG_BAD_PACK;
            auto* vobu = new (std::nothrow) VarnelVobu;
            if (!vobu)
                return VARNEL_OUT_OF_MEMORY;
            vobu->m_startSector = vobu->m_lastPack = p;
            vobu->m_navPack = p;
            vobu->m_startPtm = VarnelGet32(pack + 57);                         // VOBU_S_PTM
            vobu->m_endPtm = VarnelGet32(pack + 61);                           // VOBU_E_PTM
            vobu->m_seqEndPtm = VarnelGet32(pack + 65);                        // VOBU_SE_E_PTM
            if (m_lastVobu)
                m_lastVobu->Append(vobu);
            else
                m_vobus = vobu;
            m_lastVobu = vobu;
            continue;
        }
        if (!m_lastVobu)
            continue; // packs before the first navigation pack are only checked
        m_lastVobu->m_lastPack = p;
        if (p > ANALYSIS_PACKS)
            continue;
        // A packet counts only when its start code and length field lie inside the pack.
        for (int q = PACK_HEADER_SIZE; q + 6 <= VARNEL_SECTOR_SIZE && pack[q] == 0 && pack[q + 1] == 0 && pack[q + 2] == 1;
             q += 6 + PacketLength(pack, q)) {
            const int id = pack[q + 3];
            int rc = VARNEL_OK;
            if (id == 0xBD)
                rc = ScanAudio(*this, PacketPayload(pack, q), 0);
            else if (id >= 0xC0 && id <= 0xDF)
                rc = ScanAudio(*this, PacketPayload(pack, q), id);
            else if (id >= 0xE0 && id <= 0xEF) {
                const Payload payload = PacketPayload(pack, q);
                if (payload.length > 0)
                    rc = video.ScanPacket(payload.data, payload.length);
            }
            if (rc)
                return rc;
        }
    }
    if (m_lastVobu)
        if (int rc = video.Flush())
            return rc;
    // The writer may trust these records for as long as the file stays as it was read.
    m_scanStamp = stamp;
    m_scanStampValid = stamped;
    return VARNEL_OK;
}

std::uint32_t VarnelVob::GetSectorCount() const
{
    return m_lastVobu ? m_lastVobu->m_lastPack + 1 : 0;
}

VarnelVobu* VarnelVob::FindVobu(std::int64_t ticks, int* index) const
{
    if (!m_vobus)
        return nullptr;
    const std::int64_t t = static_cast<std::int64_t>(m_vobus->m_startPtm) + ticks;
    int i = 0;
    for (VarnelVobu* v = m_vobus; v; v = v->Next(), ++i) {
        if (v->m_startPtm <= t && t < v->m_endPtm) {
            if (v->Next() && static_cast<double>(t) > (static_cast<double>(v->m_startPtm) + v->m_endPtm) / 2.0) {
                v = v->Next();
                ++i;
            }
            if (index)
                *index = i;
            return v;
        }
    }
    return nullptr;
}

int VarnelVob::BuildCellTable()
{
    if (!m_vobus)
        return VARNEL_VOB_EMPTY;
    for (VarnelVobu* v = m_vobus; v; v = v->Next())
        v->SetId(0);
    // Each VOBU opens at most one cell; the cells are in time order, so a cell whose
    // VOBU is already taken by an earlier one, or that starts after the last VOBU, gets
    // none and stays unused instead of shifting every later cell.
    for (VarnelCell* cell = m_cells; cell; cell = static_cast<VarnelCell*>(cell->GetNext())) {
        VarnelVobu* v = FindVobu(cell->GetStartTime90k(), nullptr);
        const bool free = v && v->GetId() == 0;
        if (free)
            v->SetId(reinterpret_cast<VarnelId>(cell));
        cell->SetUsed(free);
    }
    int k = 0;
    VarnelCell* current = nullptr;
    VarnelVobu* opening = nullptr;
    VarnelVobu* previous = nullptr;
    std::uint64_t duration = 0;
    auto close = [&]() {
        if (!current)
            return;
        current->m_duration = static_cast<std::uint32_t>(duration);
        current->m_firstVobuStart = opening->m_startSector + m_startSector;
        current->m_lastVobuStart = previous->m_startSector + m_startSector;
        current->m_lastVobuEnd = previous->m_lastPack + m_startSector;
    };
    for (VarnelVobu* v = m_vobus; v; v = v->Next()) {
        if (v->GetId()) {
            close();
            current = reinterpret_cast<VarnelCell*>(v->GetId());
            v->SetId(0);
            opening = v;
            duration = 0;
            if (++k > MAX_CELLS)
                return VARNEL_CELL_TOO_MANY;
        }
        v->m_cellNumber = k;
        if (current) {
            v->m_userOps = current->GetUserOps();
            if (v->m_endPtm > v->m_startPtm)
                duration += v->m_endPtm - v->m_startPtm;
        }
        previous = v;
    }
    close();
    return VARNEL_OK;
}

void VarnelVob::DropUnusedCells()
{
    VarnelCell* cell = m_cells;
    while (cell) {
        auto* next = static_cast<VarnelCell*>(cell->GetNext());
        if (!cell->IsUsed()) {
            if (cell == m_cells)
                m_cells = next;
            cell->Unlink();
            VarnelAppend(m_unusedCells, cell);
        }
        cell = next;
    }
}

int VarnelVob::WriteVobuAddresses(VarnelSectorBuffer& buffer) const
{
    int rc = VARNEL_OK;
    for (VarnelVobu* v = m_vobus; v; v = v->Next())
        rc |= buffer.PutBigEndian(m_startSector + v->m_startSector, 4);
    return rc;
}

namespace {

// Scans the sources of a VOB set side by side, a few at a time, and reports their bytes
// read as one step of `share` from the calling thread, which alone talks to the sink.
// Every scan runs to its end (or to a stop asked by the sink), so the failure of the first
// failing source in chain order is the one returned, as when they are scanned in turn.
int ScanSideBySide(const std::vector<VarnelVob*>& vobs, double share, VarnelProgress* progress, VarnelVob** failed)
{
    constexpr unsigned MAX_SCANS = 4;
    std::uint64_t total = 0;
    for (VarnelVob* vob : vobs) {
        fileio::FileStamp stamp;
        if (fileio::StampOf(vob->GetPath(), &stamp))
            total += stamp.size;
    }
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> done{0};
    std::atomic<size_t> next{0};
    std::vector<int> results(vobs.size(), VARNEL_OK);
    std::mutex lock; // guards finished
    std::condition_variable changed;
    unsigned finished = 0;
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = static_cast<unsigned>(std::min<size_t>({vobs.size(), hardware, MAX_SCANS}));
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (size_t i = next++; i < vobs.size(); i = next++)
                results[i] = vobs[i]->ScanPacks(&stop, &done);
            std::lock_guard guard(lock);
            ++finished;
            changed.notify_all();
        });
    VarnelSubProgress all(progress, share * static_cast<double>(vobs.size()));
    {
        std::unique_lock guard(lock);
        while (finished < workers) {
            changed.wait_for(guard, std::chrono::milliseconds(20));
            if (progress && total && !stop && !all.SetPos(static_cast<int>(done * 100.0 / total)))
                stop = true;
        }
    }
    for (std::thread& t : threads)
        t.join();
    if (stop)
        return VARNEL_USER_INTERRUPT;
    for (size_t i = 0; i < vobs.size(); ++i)
        if (results[i]) {
            *failed = vobs[i];
            return results[i];
        }
    std::uint32_t sector = 0;
    for (VarnelVob* vob : vobs) {
        if (int rc = vob->FinishScan(sector)) {
            *failed = vob;
            return rc;
        }
        sector += vob->GetSectorCount();
    }
    return VarnelFinishStep(all);
}

} // namespace

int VarnelScanVobSet(VarnelVob* first, double share, VarnelProgress* progress, VarnelVob** failed)
{
    VarnelVob* unused = nullptr;
    if (!failed)
        failed = &unused;
    std::vector<VarnelVob*> vobs;
    for (VarnelVob* vob : VarnelChain<VarnelVob>(first))
        vobs.push_back(vob);
    if (vobs.size() > 1)
        return ScanSideBySide(vobs, share, progress, failed);
    std::uint32_t sector = 0;
    for (VarnelVob* vob : vobs) {
        VarnelSubProgress part(progress, share);
        if (int rc = vob->Scan(sector, &part)) {
            *failed = vob;
            return rc;
        }
        if (int rc = VarnelFinishStep(part))
            return rc;
        sector += vob->GetSectorCount();
    }
    return VARNEL_OK;
}
