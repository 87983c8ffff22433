/*
 * Decodes bitmap files in two steps that share the member fields. ReadHeader parses the headers
 * and palette, checks sizes and stores bit count, compression, masks, row direction and pixel
 * offset. ReadImage then relies on those values and must come after it: it picks ReadRle for the
 * two run-length forms and ReadPlain for the rest. Both open their own reader over the same bytes,
 * seek to the stored offset and write into the row table of the bitmap they are given, which must
 * already have the decoded size.
 */
#include "platform/imaging/PLBmpDecoder.h"

#include "platform/imaging/ByteReader.h"
#include "platform/imaging/DecodeUtil.h"

#include <bit>
#include <string>

namespace {

// Compression values of the info header.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;

[[noreturn]] void Corrupt(const std::string& why)
{
    throw PLTextException(PL_ERRFORMAT_UNKNOWN, "Damaged bitmap file: " + why);
}

// Pulls a masked field out of a pixel value and widens it to 8 bits.
PLBYTE Field(std::uint32_t v, std::uint32_t mask)
{
    // An absent mask gives 0, and the early return also keeps max below from being 0 in the
    // division.
    if (mask == 0)
        return 0;
    // Example: mask 0x7C00 gives shift 10 and max 31, so a field value of 16 becomes (16 * 255 +
    // 15) / 31 = 132. Adding max / 2 rounds to nearest. The value holds only bits that max also
    // has, so it can't exceed max and the result stays within 255.
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    const std::uint32_t value = (v & mask) >> shift;
    // A mask may be up to 32 bits wide, so the product with 255 needs 64 bits.
    return static_cast<PLBYTE>((static_cast<std::uint64_t>(value) * 255 + max / 2) / max);
}

} // namespace

// Walks the file header and info header in file order, so each Skip and read depends on the ones
// before it. All state that the pixel readers use is set here, and the masks and compression are
// reset first because the short header has neither.
void PLBmpDecoder::ReadHeader()
{
    using plimaging::ByteReader;
    ByteReader in(Data(), DataSize());
    if (in.Size() < 2 || in.Data()[0] != 'B' || in.Data()[1] != 'M')
        throw PLTextException(PL_ERRWRONG_SIGNATURE, "Not a bitmap file");
    // Skips the signature, file size and reserved fields; the pixel offset is at byte 10 and the
    // info header starts at byte 14 with its own size.
    in.Skip(10);
    const std::uint32_t offBits = in.U32LE();
    const std::uint32_t headerSize = in.U32LE();
    long long width = 0;
    long long height = 0;
    std::uint32_t colorsUsed = 0;
    m_compression = kBiRgb;
    m_masks[0] = m_masks[1] = m_masks[2] = m_masks[3] = 0;
    if (headerSize == kCoreHeaderSize) {
        width = in.U16LE();
        height = in.U16LE();
        in.Skip(2); // planes
        m_bitCount = in.U16LE();
    } else if (headerSize >= 40 && headerSize <= 1024) {
        // The sides are signed here, unlike in the 12-byte header, because a negative height marks
        // a top-down file.
        width = static_cast<std::int32_t>(in.U32LE());
        height = static_cast<std::int32_t>(in.U32LE());
        in.Skip(2); // planes
        m_bitCount = in.U16LE();
        m_compression = in.U32LE();
        in.Skip(12); // image size, resolution
        colorsUsed = in.U32LE();
        in.Skip(4); // important colours
        // Headers of 52 bytes and more carry the masks themselves; a plain
        // 40-byte header is followed by them.
        const bool fields = m_compression == kBiBitfields || m_compression == kBiAlphaBitfields;
        const std::size_t headerEnd = kFileHeaderSize + headerSize;
        if (headerSize >= 52 || fields) {
            for (int i = 0; i < 3; ++i)
                m_masks[i] = in.U32LE();
            if (headerSize >= 56 || m_compression == kBiAlphaBitfields)
                m_masks[3] = in.U32LE();
        }
        // Longer headers have fields after the masks that are not used. The seek puts the reader
        // at the header's end, where the palette starts, however many masks were read.
        if (headerSize > 40)
            in.Seek(headerEnd);
        // Masks stored in a header whose compression is not a bit-field one don't apply. Zeroing
        // them makes ReadPlain fall back to its default layout.
        if (!fields)
            m_masks[0] = m_masks[1] = m_masks[2] = m_masks[3] = 0;
    } else {
        Corrupt("header size " + std::to_string(headerSize));
    }

    // Height is a long long, so even the smallest 32-bit value, -2147483648, can be negated
    // without overflow.
    m_topDown = height < 0;
    if (m_topDown)
        height = -height;
    switch (m_compression) {
    case kBiRgb:
        if (m_bitCount != 1 && m_bitCount != 4 && m_bitCount != 8 && m_bitCount != 16 &&
            m_bitCount != 24 && m_bitCount != 32)
            Corrupt(std::to_string(m_bitCount) + " bits per pixel");
        break;
    case kBiRle8:
    case kBiRle4:
        if (m_bitCount != (m_compression == kBiRle8 ? 8 : 4))
            Corrupt("RLE with " + std::to_string(m_bitCount) + " bits per pixel");
        break;
    case kBiBitfields:
    case kBiAlphaBitfields:
        if (m_bitCount != 16 && m_bitCount != 32)
            Corrupt("bit fields with " + std::to_string(m_bitCount) + " bits per pixel");
        break;
    default:
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED,
                              "Bitmap compression " + std::to_string(m_compression) + " is not supported");
    }

    // Palette: 4-byte entries, 3-byte ones after the old OS/2 header.
    m_palette.fill(PLPixel32(0, 0, 0, 255));
    if (m_bitCount <= 8) {
        const std::uint32_t maxColors = 1u << m_bitCount;
        // A count of 0 means the full table, such as 16 colours for 4 bits. Larger claims are cut
        // to that number, which also keeps the loop inside the 256-entry array.
        std::uint32_t count = colorsUsed == 0 ? maxColors : std::min(colorsUsed, maxColors);
        const std::size_t entry = headerSize == kCoreHeaderSize ? 3 : 4;
        // Some writers give fewer entries than they claim; read what is there.
        count = static_cast<std::uint32_t>(std::min<std::size_t>(count, in.Remaining() / entry));
        for (std::uint32_t i = 0; i < count; ++i) {
            const PLBYTE* e = in.Bytes(entry);
            // File entries are in blue, green, red order; a fourth byte, if there is one, is
            // ignored.
            m_palette[i] = PLPixel32(e[2], e[1], e[0], 255);
        }
    }
    // The pixel offset is trusted only when it lies inside the file and past
    // the headers; otherwise the pixels follow the palette.
    m_dataOffset = (offBits >= in.Pos() && offBits < in.Size()) ? offBits : in.Pos();

    SetImageInfo(width, height, m_bitCount, false);
    if (m_compression == kBiRgb || m_compression == kBiBitfields || m_compression == kBiAlphaBitfields) {
        // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) /
        // 32 = 3 words, so 12 bytes. Only uncompressed data can be measured this way; the length
        // of RLE data isn't known before decoding.
        const std::size_t rowBytes = (static_cast<std::size_t>(GetWidth()) * m_bitCount + 31) / 32 * 4;
        if (rowBytes * static_cast<std::size_t>(GetHeight()) > in.Size() - m_dataOffset)
            ByteReader::Truncated();
    }
}

void PLBmpDecoder::ReadImage(PLBmp& bmp)
{
    if (m_compression == kBiRle8 || m_compression == kBiRle4)
        ReadRle(bmp, m_compression == kBiRle4);
    else
        ReadPlain(bmp);
}

// Reads rows of fixed length in file order and turns each pixel into 32 bits through the palette,
// by byte order or through the masks.
void PLBmpDecoder::ReadPlain(PLBmp& bmp)
{
    plimaging::ByteReader in(Data(), DataSize());
    in.Seek(m_dataOffset);
    const int w = GetWidth();
    const int h = GetHeight();
    const std::size_t rowBytes = (static_cast<std::size_t>(w) * m_bitCount + 31) / 32 * 4;
    std::uint32_t masks[4] = {m_masks[0], m_masks[1], m_masks[2], m_masks[3]};
    // Without masks, 16-bit pixels are taken as 5 bits per colour with the top bit unused. The
    // other defaults matter for 32-bit bit-field files whose masks are all zero.
    if (masks[0] == 0 && masks[1] == 0 && masks[2] == 0) {
        if (m_bitCount == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else {
            masks[0] = 0x00FF0000;
            masks[1] = 0x0000FF00;
            masks[2] = 0x000000FF;
        }
    }
    const bool plain32 = m_bitCount == 32 && m_compression == kBiRgb;
    PLBYTE** lines = bmp.GetLineArray();
    for (int row = 0; row < h; ++row) {
        const PLBYTE* src = in.Bytes(rowBytes);
        // Bottom-up files store the last line first: with h = 10, file row 0 goes to lines[9].
        PLBYTE* dst = lines[m_topDown ? row : h - 1 - row];
        for (int x = 0; x < w; ++x) {
            PLPixel32 p;
            switch (m_bitCount) {
            // The leftmost pixel is in the highest bit: x = 10 reads byte 1 shifted by 5. The
            // 4-bit case likewise takes even x from the high half of the byte.
            case 1: p = m_palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: p = m_palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
            case 8: p = m_palette[src[x]]; break;
            case 24: p = PLPixel32(src[3 * x + 2], src[3 * x + 1], src[3 * x], 255); break;
            case 16: {
                const std::uint32_t v = std::uint32_t(src[2 * x]) | (std::uint32_t(src[2 * x + 1]) << 8);
                p = PLPixel32(Field(v, masks[0]), Field(v, masks[1]), Field(v, masks[2]),
                              masks[3] ? Field(v, masks[3]) : 255);
                break;
            }
            default: {
                const PLBYTE* s = src + 4 * x;
                if (plain32) {
                    p = PLPixel32(s[2], s[1], s[0], s[3]);
                } else {
                    const std::uint32_t v = std::uint32_t(s[0]) | (std::uint32_t(s[1]) << 8) |
                                            (std::uint32_t(s[2]) << 16) | (std::uint32_t(s[3]) << 24);
                    p = PLPixel32(Field(v, masks[0]), Field(v, masks[1]), Field(v, masks[2]),
                                  masks[3] ? Field(v, masks[3]) : 255);
                }
                break;
            }
            }
            plimaging::PutPixel(dst, x, p);
        }
    }
    // A plain 32-bit file keeps an alpha byte nobody may have written.
    if (plain32) {
        SetHasAlphaInfo(plimaging::ResolveAlpha(bmp));
    } else {
        bmp.SetHasAlpha(m_bitCount >= 16 && masks[3] != 0);
        SetHasAlphaInfo(bmp.HasAlpha());
    }
}

// Interprets pairs of bytes: a nonzero count repeats a value, a zero count starts an escape code.
// Decoding stops at the end-of-bitmap code or once row reaches h.
void PLBmpDecoder::ReadRle(PLBmp& bmp, bool rle4)
{
    plimaging::ByteReader in(Data(), DataSize());
    in.Seek(m_dataOffset);
    const int w = GetWidth();
    const int h = GetHeight();
    PLBYTE** lines = bmp.GetLineArray();
    // Pixels the runs skip keep the first palette colour.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            plimaging::PutPixel(lines[y], x, m_palette[0]);
    }
    int x = 0;
    int row = 0; // counted in file order
    // Pixels outside the picture are dropped, but x still advances, so position keeping doesn't
    // depend on whether something was drawn.
    auto put = [&](unsigned index) {
        if (x < w && row < h)
            plimaging::PutPixel(lines[m_topDown ? row : h - 1 - row], x, m_palette[index & 0xFF]);
        ++x;
    };
    while (row < h) {
        const unsigned count = in.U8();
        const unsigned value = in.U8();
        if (count > 0) {
            // In RLE8 the pair 03 05 draws three pixels of colour 5. In RLE4 the two halves of the
            // value alternate: 05 12 draws colours 1, 2, 1, 2, 1.
            for (unsigned i = 0; i < count && x < w; ++i)
                put(rle4 ? ((i & 1) ? (value & 0xF) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // move right and up
            // The move counts rows in file order, so it goes up in a bottom-up picture and down in
            // a top-down one.
            x += in.U8();
            row += in.U8();
        } else { // a literal run, padded to a 16-bit boundary
            // Five RLE4 pixels take (5 + 1) / 2 = 3 bytes, followed by one byte of padding. The
            // whole run is consumed even where it passes the right edge, or the next code would be
            // read from the wrong place.
            const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
            const PLBYTE* lit = in.Bytes(bytes);
            for (unsigned i = 0; i < value; ++i)
                put(rle4 ? ((i & 1) ? (lit[i / 2] & 0xF) : (lit[i / 2] >> 4)) : lit[i]);
            if (bytes & 1)
                in.Skip(1);
        }
        // Literal runs and moves can push x past the edge. Holding it at w keeps it from growing
        // without limit when many such codes come without an end of line.
        if (x > w)
            x = w;
    }
    bmp.SetHasAlpha(false);
}
