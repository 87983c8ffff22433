/*
 * Turns scanned sources into the binary tables of the information files and puts those tables on
 * disc. The table writers walk a chain of VOBs and append big-endian fields to a caller's buffer,
 * while the attribute builder fills a raw block from one source. A finished buffer then goes
 * through VarnelIfoFile, which is opened, written and closed in that order. Results are status
 * codes with 0 for success, and failures of the file operations also note the path for the error
 * message.
 */
#include "varnel/VarnelIfoTables.h"

#include "varnel/VarnelCell.h"
#include "varnel/VarnelConvert.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelSectorBuffer.h"
#include "varnel/VarnelVob.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Two spaces stand for "no language"; VarnelMenuDomain starts all its entries that way.
bool IsBlank(const char* code)
{
    return code[0] == ' ' && code[1] == ' ';
}

// Bits 3-0 of the video byte: aspect and the display forms the player may choose.
int DisplayBits(int aspect, int mode, std::uint8_t& bits)
{
    // Aspect code 3 is treated as 16:9. Mode 0 follows the source, mode 1 demands aspect 2, and
    // the remaining modes demand aspect 3. The bits are set even when the mode does not fit, so
    // the caller has to check the status before using them.
    const bool wide = aspect == 3;
    switch (mode) {
    case 0:
        bits = wide ? 0x0C : 0x03;
        return VARNEL_OK;
    case 1:
        bits = 0x03;
        return aspect == 2 ? VARNEL_OK : VARNEL_DVD_ASPRATIO_INCONSIST;
    case 3:
        bits = 0x0E; // letterbox only
        break;
    case 4:
        bits = 0x0D; // pan-scan only
        break;
    default:
        bits = 0x0C;
        break;
    }
    return wide ? VARNEL_OK : VARNEL_DVD_ASPRATIO_INCONSIST;
}

std::uint8_t AudioCoding(int id)
{
    switch (VarnelAudioKind(id)) {
    case 3:
        return 0x40;
    case 1:
        return 0x80;
    case 4:
        return 0xC0;
    default:
        return 0x00; // AC-3
    }
}

} // namespace

int VarnelWriteCellAddressTable(const VarnelVob* first, VarnelSectorBuffer* buffer)
{
    if (!buffer)
        return VARNEL_NULL_PTR;
    // The header in front needs the VOB count and the end address, so the entries are collected
    // here first. A failure while collecting them leaves the caller's buffer untouched.
    VarnelSectorBuffer entries;
    std::uint32_t sources = 0;
    int rc = VARNEL_OK;
    for (const VarnelNode* node = first; node; node = node->GetNext(), ++sources) {
        const auto* vob = static_cast<const VarnelVob*>(node);
        // Cell ids count the used cells only, as the navigation packs do.
        std::uint32_t cellId = 0;
        for (const VarnelNode* c = vob->GetCells(); c; c = c->GetNext()) {
            const auto* cell = static_cast<const VarnelCell*>(c);
            if (!cell->IsUsed())
                continue;
            rc |= entries.PutBigEndian(sources + 1, 2);   // VOB id
            rc |= entries.PutBigEndian(++cellId, 1);      // cell id
            rc |= entries.PutFill(0, 1);
            rc |= entries.PutBigEndian(cell->m_firstVobuStart, 4); // first sector
            rc |= entries.PutBigEndian(cell->m_lastVobuEnd, 4);    // last sector
        }
        if (rc)
            return rc;
    }
    rc |= buffer->PutBigEndian(sources, 2); // number of VOBs
    rc |= buffer->PutFill(0, 2);
    // The end address is the offset of the table's last byte, counted from its own start: two used
    // cells give 8 + 2 * 12 - 1 = 31.
    rc |= buffer->PutBigEndian(static_cast<std::uint32_t>(VARNEL_TABLE_HEADER_SIZE + entries.GetLength() - 1), 4);
    rc |= buffer->PutBytes(entries.GetData(), entries.GetLength());
    return rc;
}

int VarnelWriteVobuAddressMap(const VarnelVob* first, VarnelSectorBuffer* buffer)
{
    if (!buffer)
        return VARNEL_NULL_PTR;
    // The buffer may already hold other tables, so the end address must be relative to this point.
    // An offset also stays valid if the data moves while the buffer grows.
    const size_t start = buffer->GetLength();
    if (int rc = buffer->PutFill(0, 4)) // end address, stored last
        return rc;
    for (const VarnelNode* node = first; node; node = node->GetNext())
        if (int rc = static_cast<const VarnelVob*>(node)->WriteVobuAddresses(*buffer))
            return rc;
    // The length field counts itself: if the sources append 12 bytes, the stored value is 4 + 12 -
    // 1 = 15.
    VarnelStoreBigEndian(buffer->GetData() + start, static_cast<std::uint32_t>(buffer->GetLength() - start - 1), 4);
    return VARNEL_OK;
}

int VarnelBuildAttributes(const VarnelVob* source, std::uint8_t* block, int subpictureEntries, int displayMode,
                          const char (*audioLang)[3], const char (*subpictureLang)[3])
{
    if (!source || !block)
        return VARNEL_NULL_PTR;
    // Clears the full 512 bytes for menus as well, so the caller's block must be that large.
    // Fields not set below rely on this zero.
    std::memset(block, 0, VARNEL_ATTRIBUTE_SIZE);
    std::uint8_t display = 0;
    if (int rc = DisplayBits(source->GetAspect(), displayMode, display))
        return rc;
    std::uint8_t video = source->IsMpeg2() ? 0x40 : 0x00;
    if (source->GetVideoStandard() != 2)
        video |= 0x10; // 625/50
    block[0] = static_cast<std::uint8_t>(video | display);
    const int width = source->GetWidth();
    const int height = source->GetHeight();
    // The resolution code stays 0 for other widths. At width 352 the height decides between
    // full-height video (0x10) and the smaller format (0x18).
    if (width == 704)
        block[1] = 0x08;
    else if (width == 352)
        block[1] = (height == 480 || height == 576) ? 0x10 : 0x18;

    // The menu part of an information file has room for one audio and one subpicture
    // description; the bytes after each are reserved and must stay zero, so a menu block
    // describes the first stream of each kind only.
    const bool menu = subpictureEntries == VARNEL_MENU_SUBPICTURE_ENTRIES;
    int audioCount = source->GetAudioCount(nullptr);
    if (menu && audioCount > 1)
        audioCount = 1;
    block[3] = static_cast<std::uint8_t>(audioCount); // number of audio streams
    for (int i = 0; i < audioCount && i < VarnelVob::MAX_AUDIO; ++i) {
        const VarnelVob::AudioStream& a = source->GetAudioStream(i);
        // Audio entries are 8 bytes each and start at byte 4, so stream 1 is described from byte
        // 12 on.
        std::uint8_t* entry = block + 4 + 8 * i;
        entry[0] = AudioCoding(a.id);
        if (audioLang && !IsBlank(audioLang[i])) {
            entry[0] |= 0x04; // language code present
            VarnelNarrowLanguage(audioLang[i], entry + 2);
        }
        if (a.surround) {
            entry[0] |= 0x02;
            entry[7] = 0x08;
        }
        // The channel count is stored less one, so an unset count is taken as mono rather than
        // wrapping to 7. Quantization 1 at 96000 Hz with two channels gives 0x40 | 0x10 | 0x01 =
        // 0x51.
        const int channels = a.channels > 0 ? a.channels : 1;
        entry[1] = static_cast<std::uint8_t>(((a.quantization & 3) << 6) | (a.rate == 96000 ? 0x10 : 0) |
                                             ((channels - 1) & 7));
    }

    std::uint32_t mask = 0;
    const int subpictures = source->GetSubpictureCount(&mask);
    if (menu)
        block[85] = subpictures > 0 ? 1 : 0;
    else
        block[85] = static_cast<std::uint8_t>(subpictures); // the standard's stream count
    // Bit j of the mask tells whether subpicture stream j exists, and the limit of 32 keeps the
    // shift within the mask. A stream that is absent or has no language keeps its zeroed entry,
    // yet the streams after it stay at their own index: stream 2 is always at byte 86 + 12 = 98.
    for (int j = 0; j < (menu ? 1 : subpictureEntries) && j < 32; ++j) {
        if (!(mask & (1u << j)) || !subpictureLang || IsBlank(subpictureLang[j]))
            continue;
        std::uint8_t* entry = block + 86 + 6 * j;
        entry[0] = 0x01; // language code present
        VarnelNarrowLanguage(subpictureLang[j], entry + 2);
    }
    return VARNEL_OK;
}

std::uint32_t VarnelSumVobSectors(const VarnelVob* first)
{
    std::uint32_t sum = 0;
    for (const VarnelNode* node = first; node; node = node->GetNext())
        sum += static_cast<const VarnelVob*>(node)->GetSectorCount();
    return sum;
}

VarnelIfoFile::~VarnelIfoFile()
{
    // A close failure goes unreported here; call Close first to learn whether the last bytes
    // reached the disc.
    if (m_file)
        std::fclose(m_file);
}

int VarnelIfoFile::Failed(int code) const
{
    VarnelNoteFailedFile(m_path);
    return code;
}

int VarnelIfoFile::Open(const std::string& path)
{
    // An earlier file is closed before m_path changes, so a failure of that close is noted under
    // the old name.
    Close();
    m_path = path;
    m_file = std::fopen(path.c_str(), "wb");
    return m_file ? VARNEL_OK : Failed(VARNEL_OPEN_FILE_FAILURE);
}

int VarnelIfoFile::Write(VarnelSectorBuffer& table)
{
    const int rc = table.Flush(m_file, false);
    return rc == VARNEL_OK ? rc : Failed(rc);
}

int VarnelIfoFile::Close()
{
    if (!m_file)
        return VARNEL_OK;
    // The C library may hold data back until this point, so a full disc can first show up here.
    // The pointer is cleared on failure too, because a stream must not be used or closed again
    // after fclose.
    const int rc = std::fclose(m_file);
    m_file = nullptr;
    return rc == 0 ? VARNEL_OK : Failed(VARNEL_WRITE_FILE_FAILURE);
}

int VarnelCopyFile(const std::string& from, const std::string& to)
{
    // With an error code argument, file system errors are returned instead of thrown. The
    // destination is the path noted, whichever side caused the failure.
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        VarnelNoteFailedFile(to);
    return ec ? VARNEL_COPY_FILE_FAILURE : VARNEL_OK;
}
