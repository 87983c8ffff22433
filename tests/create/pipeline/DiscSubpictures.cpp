/*
 * Reads back the subpictures and button highlights of a written DVD and compares them with the
 * menus and subtitle entries they came from. Two routes supply the data: the external tool
 * spuunmux, run through the shell, and direct parsing of the VOB's 2048-byte packs, helped by
 * libdvdread for navigation packs and IFO tables. ForEachSpuUnit reassembles units from their
 * packets and feeds both the colour reader and the run-length decoder. The Read and Extract
 * functions append to the caller's vector and report failure through a bool and an error text. The
 * Expect functions turn that data into gtest checks, pairing menus and units purely by file order.
 */
#include "tests/create/pipeline/DiscSubpictures.h"

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/objects/CDvdProject.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#ifdef TQ_HAS_DVDREAD
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>
#endif

namespace disccheck {

namespace fs = std::filesystem;

namespace {

// "hh:mm:ss.cc" as the extractor writes times.
double Seconds(const QString& text)
{
    // "00:01:02.50" gives 62.5. Text without exactly two colons gives -1, the same value that
    // stands for a missing time.
    const QStringList parts = text.split(u':');
    if (parts.size() != 3)
        return -1;
    return parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toDouble();
}

} // namespace

// Runs the tool with scratch as its working directory, then reads the unit.xml it leaves there
// together with the pictures that file names. The shell changes directory before it resolves the
// VOB and log paths, so pass absolute ones. When a later unit fails, the units read before it stay
// in the vector.
bool ExtractUnits(const fs::path& vob, int stream, const COLORREF palette[16], const fs::path& scratch,
                  std::vector<SpuUnit>& units, std::string& error)
{
    // The result is not looked at here: if the folder is missing, the command's own cd fails and
    // the function returns false below.
    std::error_code ec;
    fs::create_directories(scratch, ec);
    {
        // One "rrggbb" line per entry: the extractor reads a palette file ending in .rgb as RGB.
        std::ofstream out(scratch / "palette.rgb");
        // Six hex digits and the terminating null need seven bytes.
        char line[8];
        for (int i = 0; i < 16; ++i) {
            // A COLORREF keeps red in its low byte, so 0x0000FF is written as "ff0000".
            std::snprintf(line, sizeof line, "%02x%02x%02x", palette[i] & 0xFF, (palette[i] >> 8) & 0xFF,
                          (palette[i] >> 16) & 0xFF);
            out << line << '\n';
        }
    }
    // The block above has closed the palette stream, so its content is flushed before the command
    // reads it.
    const fs::path log = scratch / "spuunmux.log";
    const std::string command = "cd '" + scratch.string() + "' && spuunmux -F PAL -p palette.rgb -s " +
                                std::to_string(stream) + " -o unit '" + vob.string() + "' > '" + log.string() +
                                "' 2>&1";
    // Both output streams of the tool go to the log, which becomes the error text on a non-zero
    // status.
    if (std::system(command.c_str()) != 0) {
        std::ifstream in(log);
        error = "spuunmux failed: " + std::string(std::istreambuf_iterator<char>(in), {});
        return false;
    }
    QFile file(QString::fromStdString((scratch / "unit.xml").string()));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "spuunmux wrote no unit.xml";
        return false;
    }
    QXmlStreamReader xml(&file);
    // atEnd() also turns true on a parse error, which is why hasError() is asked after the loop.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"spu")
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        SpuUnit unit;
        unit.start = a.hasAttribute("start") ? Seconds(a.value("start").toString()) : -1;
        unit.end = a.hasAttribute("end") ? Seconds(a.value("end").toString()) : -1;
        unit.forced = a.value("force") == u"yes";
        unit.x = a.value("xoffset").toInt();
        unit.y = a.value("yoffset").toInt();
        // No image attribute leaves the picture null, which callers treat as fully transparent.
        if (a.hasAttribute("image")) {
            const fs::path picture = scratch / a.value("image").toString().toStdString();
            if (!unit.picture.load(QString::fromStdString(picture.string()))) {
                error = "spuunmux's picture " + picture.string() + " does not load";
                return false;
            }
            // Gives each loaded picture the same pixel format, whatever the file used.
            unit.picture = unit.picture.convertToFormat(QImage::Format_ARGB32);
        }
        units.push_back(std::move(unit));
    }
    if (xml.hasError()) {
        error = "unit.xml: " + xml.errorString().toStdString();
        return false;
    }
    return true;
}

// Walks the file pack by pack, finds the PCI packet of each navigation pack and lets libdvdread
// decode it. A file without any highlight still succeeds and adds nothing.
bool ReadHighlights(const fs::path& vob, std::vector<NavHighlight>& highlights, std::string& error)
{
#ifdef TQ_HAS_DVDREAD
    std::ifstream in(vob, std::ios::binary);
    if (!in) {
        error = "cannot open " + vob.string();
        return false;
    }
    std::vector<unsigned char> pack(2048);
    // Requires the whole six-byte packet header inside the pack, so length() may be called after a
    // match without a further bounds check.
    const auto startCode = [&pack](std::size_t at, unsigned char id) {
        return at + 6 <= pack.size() && pack[at] == 0 && pack[at + 1] == 0 && pack[at + 2] == 1 && pack[at + 3] == id;
    };
    const auto length = [&pack](std::size_t at) { return static_cast<std::size_t>(pack[at + 4] << 8 | pack[at + 5]); };
    // A short last read fails the stream, so a trailing partial pack is ignored.
    while (in.read(reinterpret_cast<char*>(pack.data()), static_cast<std::streamsize>(pack.size()))) {
        if (!startCode(0, 0xBA))
            continue;
        // The pack header is 14 bytes plus the stuffing count in the low three bits of byte 13. A
        // system header may follow and is stepped over by its own length.
        std::size_t at = 14 + (pack[13] & 7);
        if (startCode(at, 0xBB))
            at += 6 + length(at);
        // The first private stream 2 packet of a navigation pack carries the PCI after its substream byte.
        if (!startCode(at, 0xBF) || at + 7 + 980 > pack.size() || pack[at + 6] != 0)
            continue;
        // The PCI data starts seven bytes into the packet, after the six header bytes and the
        // substream byte, which is 0 for PCI.
        pci_t pci{};
        navRead_PCI(&pci, pack.data() + at + 7);
        // Status 1 marks a new highlight. Other values mean none or a continued one, and counting
        // those would break the one-highlight-per-menu match that the checks rely on.
        if ((pci.hli.hl_gi.hli_ss & 3) != 1)
            continue;
        NavHighlight h;
        for (int set = 0; set < 3; ++set)
            for (int state = 0; state < 2; ++state)
                h.colours[set][state] = pci.hli.btn_colit.btn_coli[set][state];
        // Shared by the flat list and the groups, so both hold identical values for the same table
        // entry.
        const auto button = [](const btni_t& b) {
            return NavButton{static_cast<int>(b.x_start), static_cast<int>(b.y_start), static_cast<int>(b.x_end),
                             static_cast<int>(b.y_end), static_cast<int>(b.up), static_cast<int>(b.down),
                             static_cast<int>(b.left), static_cast<int>(b.right), static_cast<int>(b.btn_coln),
                             b.auto_action_mode == 1};
        };
        // The count sits in the low six bits and could read up to 63, while the button table has
        // 36 entries.
        for (int i = 0; i < (pci.hli.hl_gi.btn_ns & 63) && i < 36; ++i)
            h.buttons.push_back(button(pci.hli.btnit[i]));
        // Groups of 36, 18 or 12 entries each, one after another.
        h.groupCount = std::clamp(static_cast<int>(pci.hli.hl_gi.btngr_ns), 1, 3);
        // The clamp above keeps this division away from zero. With two groups the size is 18, so
        // group 1 starts at table entry 18.
        const int size = 36 / h.groupCount;
        for (int g = 0; g < h.groupCount; ++g)
            for (int i = 0; i < (pci.hli.hl_gi.btn_ns & 63) && i < size; ++i)
                h.groups[g].push_back(button(pci.hli.btnit[g * size + i]));
        highlights.push_back(std::move(h));
    }
    return true;
#else
    (void)vob;
    (void)highlights;
    error = "libdvdread is missing: the highlights cannot be read";
    return false;
#endif
}

namespace {

// Calls `each` with the bytes of every subpicture unit of `stream` in the
// VOB (from its size field on, exactly the unit's size), in file order.
template <typename F>
bool ForEachSpuUnit(const fs::path& vob, int stream, std::string& error, F each)
{
    // Collects the payload of the stream's packets in one buffer and cuts units off its front as
    // soon as they are complete. A unit may span several packs, and a unit still incomplete at the
    // end of the file is not handed over.
    std::ifstream in(vob, std::ios::binary);
    if (!in) {
        error = "cannot open " + vob.string();
        return false;
    }
    std::vector<unsigned char> pack(2048);
    std::vector<unsigned char> unit;
    // Zero means that the two-byte size field of the current unit has not arrived in full.
    std::size_t size = 0;
    while (in.read(reinterpret_cast<char*>(pack.data()), static_cast<std::streamsize>(pack.size()))) {
        std::size_t at = 14 + (pack[13] & 7);
        // Nine bytes are needed because the last of them gives the length of the optional header
        // data before the payload.
        while (at + 9 <= pack.size() && pack[at] == 0 && pack[at + 1] == 0 && pack[at + 2] == 1) {
            const std::size_t end = at + 6 + (pack[at + 4] << 8 | pack[at + 5]);
            const std::size_t payload = at + 9 + pack[at + 8];
            // 0xBD is private stream 1. Its first payload byte names the substream, where
            // subpicture stream 0 is 0x20, stream 1 is 0x21 and so on.
            if (pack[at + 3] == 0xBD && end <= pack.size() && payload < end &&
                pack[payload] == 0x20 + stream) {
                // The + 1 drops the substream byte, which is repeated in every packet and is not
                // part of the unit.
                unit.insert(unit.end(), pack.begin() + static_cast<std::ptrdiff_t>(payload) + 1,
                            pack.begin() + static_cast<std::ptrdiff_t>(end));
                // A first piece of a single byte leaves the size unknown until the next packet
                // brings the second.
                if (size == 0 && unit.size() >= 2)
                    size = static_cast<std::size_t>(unit[0] << 8 | unit[1]);
            }
            at = end;
        }
        // The minimum of 4 lets callbacks read the size and control offset fields, bytes 0 to 3,
        // without a check.
        while (size >= 4 && unit.size() >= size) {
            // A callback that returns false ends the walk and has to set the error text itself.
            if (!each(std::vector<unsigned char>(unit.begin(), unit.begin() + static_cast<std::ptrdiff_t>(size))))
                return false;
            unit.erase(unit.begin(), unit.begin() + static_cast<std::ptrdiff_t>(size));
            // Bytes left over belong to the next unit, whose size field may already be there.
            size = unit.size() >= 2 ? static_cast<std::size_t>(unit[0] << 8 | unit[1]) : 0;
        }
    }
    return true;
}

} // namespace

// Interprets just the colour and contrast commands, stepping over the others by their argument
// lengths. Each unit adds one entry, all zeros if it has no such commands, so indices stay in step
// with the units in the file.
bool ReadSpuColours(const fs::path& vob, int stream, std::vector<SpuColours>& units, std::string& error)
{
    return ForEachSpuUnit(vob, stream, error, [&units](const std::vector<unsigned char>& unit) {
        const std::size_t size = unit.size();
        // The first control sequence: delay and next offset, then commands up to 0xFF.
        SpuColours colours;
        // Bytes 2 and 3 hold the offset of the control sequence. The 4 skips its delay and
        // next-sequence fields, so an offset of 0x0100 puts the first command at 260.
        std::size_t c = static_cast<std::size_t>(unit[2] << 8 | unit[3]) + 4;
        while (c < size && unit[c] != 0xFF) {
            const int command = unit[c++];
            if ((command == 3 || command == 4) && c + 2 <= size) {
                int* out = command == 3 ? colours.colour : colours.contrast;
                // Nibbles of pixel values 3, 2, 1, 0.
                out[3] = unit[c] >> 4, out[2] = unit[c] & 15, out[1] = unit[c + 1] >> 4, out[0] = unit[c + 1] & 15;
                c += 2;
            } else if (command == 5) {
                c += 6;
            } else if (command == 6) {
                c += 4;
            } else if (command > 2) {
                // Commands 0 to 2 have no arguments and just fall through. For any other command
                // the argument length is not known here, or its arguments are cut off, so parsing
                // cannot go on.
                break;
            }
        }
        units.push_back(colours);
        return true;
    });
}

namespace {

// Each byte is widened before the shift, because a high byte of 0x80 or more would not fit a
// signed int once shifted by 24.
std::uint32_t BigEndian(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

} // namespace

// Takes the cell list from the IFO and each cell's times from the navigation packs at its first
// and last VOBU. The error text decides the result, so it must be empty on entry. Cells may
// already be added when the call returns false.
bool ReadTitleCells(const fs::path& videoTs, int titleSet, std::vector<CellSpan>& cells, std::string& error)
{
#ifdef TQ_HAS_DVDREAD
    char name[16];
    std::snprintf(name, sizeof name, "VTS_%02d_1.VOB", titleSet);
    std::ifstream vob(videoTs / name, std::ios::binary);
    // DVDOpen gets the folder that contains VIDEO_TS, not VIDEO_TS itself.
    dvd_reader_t* reader = DVDOpen(videoTs.parent_path().c_str());
    ifo_handle_t* ifo = reader ? ifoOpen(reader, titleSet) : nullptr;
    // Each step depends on the one before, so a failed open, a missing table and an empty table
    // all end as a null chain.
    const pgc_t* pgc = ifo && ifo->vts_pgcit && ifo->vts_pgcit->nr_of_pgci_srp > 0 ? ifo->vts_pgcit->pgci_srp[0].pgc
                                                                                   : nullptr;
    // A navigation pack's presentation control information: VOBU start and end at bytes 57 and 61.
    const auto ptm = [&vob](std::uint32_t sector, int offset) -> std::int64_t {
        // Offset 57 is 14 bytes of pack header, 24 of system header, 7 of packet header and
        // substream byte, and 12 into the PCI. The end time follows four bytes later.
        unsigned char bytes[4] = {};
        // The cast comes before the multiplication so that large sector numbers do not wrap at 32
        // bits.
        vob.seekg(static_cast<std::streamoff>(sector) * 2048 + offset);
        return vob.read(reinterpret_cast<char*>(bytes), 4) ? BigEndian(bytes) : -1;
    };
    for (int c = 0; pgc && pgc->cell_playback && c < pgc->nr_of_cells; ++c) {
        const cell_playback_t& cell = pgc->cell_playback[c];
        cells.push_back({cell.first_sector, cell.last_sector, ptm(cell.first_sector, 57),
                         ptm(cell.last_vobu_start_sector, 61)});
    }
    // A failed open or read leaves the stream in its fail state for the rest of the loop, so one
    // test here covers all cells. That includes a cell whose sectors lie past the end of this
    // first VOB file.
    if (!pgc)
        error = "no title program chain in title set " + std::to_string(titleSet);
    else if (!vob)
        error = "cannot read the navigation packs of " + std::string(name);
    // The chain belongs to the IFO handle and must not be used from here on. The handle is closed
    // before the reader it came from.
    if (ifo)
        ifoClose(ifo);
    if (reader)
        DVDClose(reader);
    return error.empty();
#else
    (void)videoTs;
    (void)titleSet;
    (void)cells;
    error = "libdvdread is missing: the cells cannot be read";
    return false;
#endif
}

// Lists packets without assembling units. It looks at the first packet of each pack, and the
// sector number is simply the pack's position in the file.
bool ReadSpuPackets(const fs::path& vob, std::vector<SpuPacket>& packets, std::string& error)
{
    std::ifstream in(vob, std::ios::binary);
    if (!in) {
        error = "cannot open " + vob.string();
        return false;
    }
    // The latest timestamp seen per stream, or -1 before the first one.
    std::int64_t unitStart[32];
    std::fill_n(unitStart, 32, -1);
    std::vector<unsigned char> pack(2048);
    for (std::uint32_t sector = 0; in.read(reinterpret_cast<char*>(pack.data()), 2048); ++sector) {
        // The largest index used below is 21 + 9 + 255 = 285, well inside the pack, so no bounds
        // checks are needed.
        const std::size_t at = 14 + (pack[13] & 7);
        if (pack[at] != 0 || pack[at + 1] != 0 || pack[at + 2] != 1 || pack[at + 3] != 0xBD)
            continue;
        const unsigned char sub = pack[at + 9 + pack[at + 8]];
        // 0x20 to 0x3F are the 32 subpicture streams, and the low five bits give the stream
        // number.
        if (sub < 0x20 || sub > 0x3F)
            continue;
        const unsigned char* p = &pack[at + 9];
        // Only a packet with a timestamp updates the start, so the unit's later packets inherit
        // it. The 33 bits are split 3, 8, 7, 8, 7 over five bytes with marker bits between. Bytes
        // 21 00 05 BF 21 (hex) give 65536 + 24448 + 16 = 90000, one second.
        if (pack[at + 7] & 0x80)
            unitStart[sub & 31] = static_cast<std::int64_t>((p[0] >> 1) & 7) << 30 | p[1] << 22 | (p[2] >> 1) << 15 |
                                  p[3] << 7 | p[4] >> 1;
        packets.push_back({sector, sub & 31, unitStart[sub & 31]});
    }
    return true;
}

int SpuPicture::At(int x, int y) const
{
    // A default picture has its right edge at -1, so every point counts as outside and the empty
    // pixel vector is not touched.
    if (x < x0 || x > x1 || y < y0 || y > y1)
        return 0;
    // With the area starting at (100, 50) and 10 pixels wide, point (103, 52) is index 2 * 10 + 3
    // = 23.
    return pixels[static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(Width()) + static_cast<std::size_t>(x - x0)];
}

// Without ink the extents keep their reversed start values and print as 1048576..-1.
std::string Ink::Text() const
{
    return std::to_string(count) + " pixels in " + std::to_string(x0) + ".." + std::to_string(x1) + " x " +
           std::to_string(y0) + ".." + std::to_string(y1);
}

Ink InkOf(const SpuPicture& picture)
{
    // The extents start reversed, low edges huge and high edges -1, so the first drawn pixel sets
    // all four. Test count, not the extents, to see whether anything was drawn.
    Ink ink;
    for (int y = picture.y0; y <= picture.y1; ++y)
        for (int x = picture.x0; x <= picture.x1; ++x)
            if (picture.At(x, y) != 0) {
                ink.x0 = std::min(ink.x0, x);
                ink.y0 = std::min(ink.y0, y);
                ink.x1 = std::max(ink.x1, x);
                ink.y1 = std::max(ink.y1, y);
                ++ink.count;
            }
    return ink;
}

// Takes the display area and the two field offsets from the first control sequence, then decodes
// the interlaced run-length data into one full picture. The first bad unit stops the whole read,
// while the pictures before it stay in the vector.
bool ReadSpuPictures(const fs::path& vob, int stream, std::vector<SpuPicture>& units, std::string& error)
{
    return ForEachSpuUnit(vob, stream, error, [&](const std::vector<unsigned char>& unit) {
        const std::size_t size = unit.size();
        const std::size_t control = static_cast<std::size_t>(unit[2] << 8 | unit[3]);
        SpuPicture picture;
        // Zero stands for an offset that no command has set.
        std::size_t field[2] = {0, 0};
        // The first control sequence's area and field offsets.
        for (std::size_t c = control + 4; c < size && unit[c] != 0xFF;) {
            const int command = unit[c++];
            if (command == 5 && c + 6 <= size) {
                // Two 12-bit edges share three bytes: 06 42 CF (hex) gives 0x064 = 100 on the left
                // and 0x2CF = 719 on the right.
                picture.x0 = unit[c] << 4 | unit[c + 1] >> 4;
                picture.x1 = (unit[c + 1] & 15) << 8 | unit[c + 2];
                picture.y0 = unit[c + 3] << 4 | unit[c + 4] >> 4;
                picture.y1 = (unit[c + 4] & 15) << 8 | unit[c + 5];
                c += 6;
            } else if (command == 6 && c + 4 <= size) {
                field[0] = static_cast<std::size_t>(unit[c] << 8 | unit[c + 1]);
                field[1] = static_cast<std::size_t>(unit[c + 2] << 8 | unit[c + 3]);
                c += 4;
            } else if (command == 3 || command == 4) {
                c += 2;
            } else if (command > 2) {
                break;
            }
        }
        const int width = picture.Width();
        const int height = picture.Height();
        // An offset below 4 would point into the size and control fields, so this test also
        // catches a missing offset command. A missing area shows up as a width of 0.
        if (width <= 0 || height <= 0 || field[0] < 4 || field[1] < 4) {
            error = "a unit without a display area or field offsets";
            return false;
        }
        picture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        // Each field's rows one after another: runs of 4, 8, 12 or 16 bits, a
        // run of length 0 filling the row; every row starts on a byte.
        std::size_t nibble[2] = {2 * field[0], 2 * field[1]};
        // Positions are counted in nibbles, hence twice the byte offset. Pixel data has to stop
        // where the control sequence begins.
        const std::size_t end = 2 * control;
        for (int y = 0; y < height; ++y) {
            // Even rows read from the first field and odd rows from the second. The reference
            // keeps each field's position from one of its rows to the next.
            std::size_t& at = nibble[y & 1];
            const auto next = [&]() -> int {
                if (at >= end)
                    return -1;
                // The high half of a byte comes first.
                const int n = (at & 1) ? unit[at / 2] & 15 : unit[at / 2] >> 4;
                ++at;
                return n;
            };
            for (int x = 0; x < width;) {
                int code = next();
                // A code grows by a nibble while its value is too small for its length: below 4
                // after one nibble, below 16 after two, below 64 after three. Nibble D stops at
                // once and means 3 pixels of value 1, while 1 then 6 gives 0x16, 5 pixels of value
                // 2.
                for (int limit = 4; code >= 0 && code < limit && limit <= 0x40; limit <<= 2) {
                    const int more = next();
                    code = more < 0 ? -1 : code << 4 | more;
                }
                if (code < 0) {
                    error = "a unit's pixel data runs into its control sequences";
                    return false;
                }
                // The low two bits are the pixel value and the rest is the length. A length of 0
                // remains only for the four-nibble codes 0 to 3.
                const int length = code >> 2 ? code >> 2 : width - x;
                // A run longer than the row is cut at the right edge, so it cannot spill into the
                // next row.
                std::fill_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width + x,
                            std::min(length, width - x), static_cast<std::uint8_t>(code & 3));
                x += length;
            }
            // An odd position means that half a byte is unused, and adding 1 moves to the next
            // full byte.
            at += at & 1;
        }
        units.push_back(std::move(picture));
        return true;
    });
}

namespace {

// Contrast 0 to 15 becomes alpha 0 to 255 in steps of 17. Both numbers are masked to four bits, so
// callers can pass a shifted colour word as it is.
QRgb Shown(const COLORREF palette[16], int index, int contrast)
{
    const COLORREF c = palette[index & 15];
    return qRgba(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c >> 16 & 0xFF),
                 (contrast & 15) * 17);
}

bool Same(QRgb a, QRgb b)
{
    // A transparent pixel's colour does not show.
    return qAlpha(a) == qAlpha(b) && (qAlpha(a) == 0 || (a & 0xFFFFFF) == (b & 0xFFFFFF));
}

} // namespace

// Compares three readings of the same VOB with the project: navigation highlights,
// control-sequence colours and the tool's pictures. An ASSERT failure leaves just this function,
// so a caller that must stop too has to check for fatal failures itself.
void ExpectMenuHighlights(CDvdProject& project, const fs::path& videoTs, const fs::path& scratch)
{
    const fs::path vob = videoTs / "VIDEO_TS.VOB";
    const int menus = project.GetMenuCount();
    std::vector<NavHighlight> highlights;
    std::vector<SpuColours> spus;
    std::string error;
    ASSERT_TRUE(ReadHighlights(vob, highlights, error)) << error;
    ASSERT_TRUE(ReadSpuColours(vob, 0, spus, error)) << error;
    // Equal counts are what allow index m to pick the matching entry in each list below.
    ASSERT_EQ(highlights.size(), static_cast<std::size_t>(menus));
    ASSERT_EQ(spus.size(), static_cast<std::size_t>(menus));
    for (int m = 0; m < menus; ++m) {
        SCOPED_TRACE("menu " + std::to_string(m + 1));
        CDvdMenu* menu = project.GetMenuAt(m);
        COLORREF palette[16];
        menu->GetPalette(palette);
        std::vector<SpuUnit> units;
        // The palette belongs to the menu, so the tool runs once per menu in its own folder. Each
        // run lists the units of all menus, and just the m-th is used.
        ASSERT_TRUE(ExtractUnits(vob, 0, palette, scratch / ("menu" + std::to_string(m + 1)), units, error)) << error;
        ASSERT_EQ(units.size(), static_cast<std::size_t>(menus));
        const SpuUnit& unit = units[static_cast<std::size_t>(m)];
        EXPECT_TRUE(unit.forced);
        const NavHighlight& hl = highlights[static_cast<std::size_t>(m)];
        const SpuColours& spu = spus[static_cast<std::size_t>(m)];
        // A wide menu's highlight holds a group of buttons per display type; these rows read one.
        ASSERT_EQ(menu->GetSubpicStreamCount(), 1) << "only 4:3 menus are read";
        ASSERT_EQ(hl.buttons.size(), static_cast<std::size_t>(menu->GetButtonCount()));
        const int frameHeight = menu->GetPAL() ? 576 : 480;
        const int w = menu->GetCanvasWidth();
        const int h = menu->GetCanvasHeight();
        for (int b = 0; b < menu->GetButtonCount(); ++b) {
            SCOPED_TRACE("button " + std::to_string(b + 1));
            CDvdMenuButton* button = menu->GetButtonAt(b);
            const NavButton& nav = hl.buttons[static_cast<std::size_t>(b)];
            // The canvas scaled to the frame, each edge on it.
            const RECT r = button->GetBounds();
            // On a canvas 768 wide, an edge at 384 gives 360, and the right edge at 768 gives 720,
            // which the clamp brings back to the last column, 719.
            EXPECT_EQ(nav.x0, std::clamp(static_cast<int>(720LL * r.left / w), 0, 719));
            EXPECT_EQ(nav.x1, std::clamp(static_cast<int>(720LL * r.right / w), 0, 719));
            EXPECT_EQ(nav.y0, std::clamp(static_cast<int>(1LL * frameHeight * r.top / h), 0, frameHeight - 1));
            EXPECT_EQ(nav.y1, std::clamp(static_cast<int>(1LL * frameHeight * r.bottom / h), 0, frameHeight - 1));
            int neighbours[4] = {};
            for (int d = 0; d < CDvdMenuButton::DIR_COUNT; ++d) {
                const CDvdMenuButton* n = button->GetNeighbour(d, !button->GetAutoNavigation());
                neighbours[d] = n ? n->GetIndex() + 1 : b + 1; // none: the button itself
            }
            EXPECT_EQ((std::vector<int>{nav.up, nav.down, nav.left, nav.right}),
                      (std::vector<int>(neighbours, neighbours + 4)));
            // A group outside 0 to 2 counts as group 0. The highlight stores colour sets from 1,
            // hence the + 1 below.
            const int group = button->GetColorGroup() >= 0 && button->GetColorGroup() <= 2 ? button->GetColorGroup() : 0;
            EXPECT_EQ(nav.colourSet, group + 1);
            EXPECT_EQ(nav.autoAction, button->GetAutoAction() == 1);

            // The three pictures inside the button. Pixel value p is drawn as the
            // menu's colour slot p; the normal colours are colour group 0's.
            int wrong = 0;
            int visible[3] = {};
            for (int y = nav.y0; y <= nav.y1; ++y)
                for (int x = nav.x0; x <= nav.x1; ++x) {
                    // The tool's picture covers just part of the screen, so screen points are
                    // shifted by its offset. Points outside it count as transparent.
                    const int px = x - unit.x;
                    const int py = y - unit.y;
                    const QRgb normal = !unit.picture.isNull() && unit.picture.valid(px, py)
                                            ? unit.picture.pixel(px, py)
                                            : qRgba(0, 0, 0, 0);
                    bool matched = false;
                    // Several pixel values can look the same in the normal state, for example when
                    // they are all transparent. Each value that fits is tried, and one whose three
                    // states all agree is enough.
                    for (int p = 0; p < 4 && !matched; ++p) {
                        if (!Same(normal, Shown(palette, spu.colour[p], spu.contrast[p])))
                            continue;
                        const std::uint32_t select = hl.colours[nav.colourSet - 1][0];
                        const std::uint32_t action = hl.colours[nav.colourSet - 1][1];
                        // In a colour word, value p has its palette index at bit 16 + 4p and its
                        // contrast at bit 4p. In 0xF000F000, value 3 is entry 15 at full contrast
                        // and the others are transparent.
                        const QRgb shown[3] = {normal,
                                               Shown(palette, select >> (16 + 4 * p), select >> (4 * p)),
                                               Shown(palette, action >> (16 + 4 * p), action >> (4 * p))};
                        const QRgb wanted[3] = {
                            Shown(palette, menu->GetButtonColorIndex(0, 0, p), menu->GetButtonContrast(0, 0, p)),
                            Shown(palette, menu->GetButtonColorIndex(group, 1, p), menu->GetButtonContrast(group, 1, p)),
                            Shown(palette, menu->GetButtonColorIndex(group, 2, p),
                                  menu->GetButtonContrast(group, 2, p))};
                        matched = Same(shown[0], wanted[0]) && Same(shown[1], wanted[1]) && Same(shown[2], wanted[2]);
                        // Counts visible pixels per state, because a button that is transparent
                        // throughout could match and still show nothing.
                        for (int state = 0; matched && state < 3; ++state)
                            visible[state] += qAlpha(shown[state]) > 0 ? 1 : 0;
                    }
                    wrong += matched ? 0 : 1;
                }
            EXPECT_EQ(wrong, 0) << "pixels whose states do not show their slot's colours";
            EXPECT_GT(visible[1], 0) << "the select state shows nothing";
            EXPECT_GT(visible[2], 0) << "the action state shows nothing";
        }
    }
}

// Decodes the pictures directly instead of using the tool, which lets it check each highlight
// stream of a menu against its own button group.
void ExpectHighlightPixels(CDvdProject& project, const fs::path& videoTs)
{
    const fs::path vob = videoTs / "VIDEO_TS.VOB";
    std::vector<NavHighlight> highlights;
    std::vector<SpuPicture> pictures[3];
    std::string error;
    ASSERT_TRUE(ReadHighlights(vob, highlights, error)) << error;
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(ReadSpuPictures(vob, k, pictures[k], error)) << error;
    const int menus = project.GetMenuCount();
    ASSERT_EQ(highlights.size(), static_cast<std::size_t>(menus));
    // One cursor per stream, since a menu with fewer streams adds no picture to the higher ones.
    // If menu 1 has one stream and menu 2 has two, menu 2 uses pictures[0][1] and pictures[1][0].
    std::size_t next[3] = {};
    for (int m = 0; m < menus; ++m) {
        SCOPED_TRACE("menu " + std::to_string(m + 1));
        const CDvdMenu* menu = project.GetMenuAt(m);
        const NavHighlight& hl = highlights[static_cast<std::size_t>(m)];
        const int streams = menu->GetSubpicStreamCount();
        ASSERT_EQ(hl.groupCount, streams);
        // Menus hold their streams in order: stream k is the picture of button group k.
        for (int k = 0; k < streams; ++k) {
            SCOPED_TRACE("highlight stream " + std::to_string(k));
            ASSERT_LT(next[k], pictures[k].size());
            const SpuPicture& picture = pictures[k][next[k]++];
            const std::vector<NavButton>& buttons = hl.groups[k];
            ASSERT_EQ(buttons.size(), static_cast<std::size_t>(menu->GetButtonCount()));
            for (std::size_t b = 0; b < buttons.size(); ++b) {
                const NavButton& nav = buttons[b];
                // The clamp keeps the table index valid even when a button has a colour set
                // outside 1 to 3.
                const std::uint32_t select = hl.colours[std::clamp(nav.colourSet, 1, 3) - 1][0];
                int shown = 0;
                for (int y = nav.y0; y <= nav.y1; ++y)
                    for (int x = nav.x0; x <= nav.x1; ++x) {
                        const int value = picture.At(x, y);
                        // Value 0 is background and does not count. For the rest the contrast
                        // nibble decides, so value 2 is looked up in bits 8 to 11.
                        shown += value != 0 && ((select >> (4 * value)) & 15) != 0 ? 1 : 0;
                    }
                EXPECT_GT(shown, 0) << "button " << b + 1 << " (" << nav.x0 << "," << nav.y0 << ")-(" << nav.x1 << ","
                                    << nav.y1 << ") shows nothing when selected";
            }
            int outside = 0;
            std::string first;
            for (int y = picture.y0; y <= picture.y1; ++y)
                for (int x = picture.x0; x <= picture.x1; ++x) {
                    if (picture.At(x, y) == 0)
                        continue;
                    // Button edges are inclusive, matching the loops over the rectangles above.
                    const bool under = std::any_of(buttons.begin(), buttons.end(), [x, y](const NavButton& b) {
                        return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
                    });
                    // Counts every stray pixel but records the position of the first alone, to
                    // keep the message short.
                    if (!under && outside++ == 0)
                        first = " first at (" + std::to_string(x) + "," + std::to_string(y) + ")";
                }
            EXPECT_EQ(outside, 0) << "highlight pixels outside every button," << first;
        }
    }
}

void ExpectSubtitleUnits(const fs::path& vob, int stream, const std::vector<std::pair<double, double>>& entries,
                         double frame, const fs::path& scratch)
{
    // Black, white, red and blue in COLORREF order, with the other entries black. The checks below
    // compare times alone.
    COLORREF palette[16] = {0, 0xFFFFFF, 0x0000FF, 0xFF0000};
    std::vector<SpuUnit> units;
    std::string error;
    ASSERT_TRUE(ExtractUnits(vob, stream, palette, scratch, units, error)) << error;
    ASSERT_EQ(units.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        // The extractor writes hundredths of a second; the margin only absorbs the
        // binary rounding of a time exactly one frame away.
        EXPECT_LE(std::abs(units[i].start - entries[i].first), frame + 1e-6) << units[i].start;
        // A unit listed without an end has -1 here, so it fails for an entry ending at zero or
        // later as long as the tolerance is under a second.
        EXPECT_LE(std::abs(units[i].end - entries[i].second), frame + 1e-6) << units[i].end;
    }
}

} // namespace disccheck
