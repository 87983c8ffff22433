/*
 * Decodes Targa pictures in two stages that share the member fields. ReadHeader checks the header,
 * loads the colour map if the picture uses one, and records the pixel layout and the offset of the
 * pixel data. ReadImage relies on those fields, so it must run after ReadHeader: it seeks to the
 * offset, unpacks raw or run-length data and places each pixel according to the stored scan
 * direction.
 */
#include "platform/imaging/PLTGADecoder.h"

#include "platform/imaging/ByteReader.h"
#include "platform/imaging/DecodeUtil.h"

#include <string>

namespace {

constexpr std::size_t kHeaderSize = 18;

// Image types: 1 colour-mapped, 2 true colour, 3 grey; +8 run-length encoded.
bool IsMapped(int type) { return (type & 7) == 1; }
bool IsGrey(int type) { return (type & 7) == 3; }
// Holds for the types LooksLikeTGA accepts, where 9, 10 and 11 are the packed forms of 1, 2 and 3.
bool IsRle(int type) { return type >= 9; }

// A 15/16-bit value: 5 bits each of red, green and blue, alpha in the top bit.
PLPixel32 From16(unsigned v, bool useAlpha)
{
    // Repeating the top three bits at the bottom spreads 0..31 over the full 0..255: 31 gives 248
    // | 7 = 255 and 16 gives 128 | 4 = 132. A plain shift would stop at 248.
    const auto widen = [](unsigned c) { return static_cast<PLBYTE>((c << 3) | (c >> 2)); };
    return PLPixel32(widen((v >> 10) & 31), widen((v >> 5) & 31), widen(v & 31),
                     useAlpha ? ((v & 0x8000) ? 255 : 0) : 255);
}

// Serves both colour map entries and true-colour pixels. The bytes are stored blue, green, red,
// while the PLPixel32 constructor takes red first, hence the reversed indexes. Without useAlpha
// the pixel is opaque, whatever the fourth byte holds.
PLPixel32 FromEntry(const PLBYTE* p, int depth, bool useAlpha)
{
    switch (depth) {
    case 15:
    case 16: return From16(unsigned(p[0]) | (unsigned(p[1]) << 8), useAlpha && depth == 16);
    case 24: return PLPixel32(p[2], p[1], p[0], 255);
    default: return PLPixel32(p[2], p[1], p[0], useAlpha ? p[3] : 255);
    }
}

} // namespace

bool PLTGADecoder::LooksLikeTGA(const PLBYTE* d, std::size_t size)
{
    if (size < kHeaderSize)
        return false;
    const int mapType = d[1];
    const int type = d[2];
    const int mapLength = d[5] | (d[6] << 8);
    const int mapDepth = d[7];
    const int width = d[12] | (d[13] << 8);
    const int height = d[14] | (d[15] << 8);
    const int depth = d[16];
    if (mapType > 1 || width == 0 || height == 0 || (d[17] & 0xC0) != 0)
        return false;
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
        return false;
    // The depth means different things by type: for mapped pictures it is the width of an index,
    // and the colours' own depth is checked separately in mapDepth.
    if (IsMapped(type)) {
        if (mapType != 1 || mapLength == 0 || (depth != 8 && depth != 16))
            return false;
        if (mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32)
            return false;
    } else if (IsGrey(type)) {
        if (depth != 8 && depth != 16)
            return false;
    } else if (depth != 15 && depth != 16 && depth != 24 && depth != 32) {
        return false;
    }
    return true;
}

void PLTGADecoder::ReadHeader()
{
    plimaging::ByteReader in(Data(), DataSize());
    if (!LooksLikeTGA(in.Data(), in.Size()))
        throw PLTextException(PL_ERRWRONG_SIGNATURE, "Not a Targa file");
    const int idLength = in.U8();
    const int mapType = in.U8();
    m_imageType = in.U8();
    m_mapFirst = in.U16LE();
    const int mapLength = in.U16LE();
    const int mapDepth = in.U8();
    in.Skip(4); // origin
    const int width = in.U16LE();
    const int height = in.U16LE();
    m_pixelDepth = in.U8();
    const int descriptor = in.U8();
    m_alphaBits = descriptor & 15;
    m_rightToLeft = (descriptor & 0x10) != 0;
    m_topDown = (descriptor & 0x20) != 0;
    in.Skip(static_cast<std::size_t>(idLength));

    m_colorMap.clear();
    if (mapType == 1) {
        const std::size_t entry = static_cast<std::size_t>((mapDepth + 7) / 8);
        if (entry < 2 || entry > 4)
            throw PLTextException(PL_ERRFORMAT_UNKNOWN, "Damaged Targa file: colour map depth " +
                                                            std::to_string(mapDepth));
        // Read even when the picture does not use the map, because the pixel data starts after it.
        const PLBYTE* map = in.Bytes(entry * static_cast<std::size_t>(mapLength));
        if (IsMapped(m_imageType)) {
            m_colorMap.resize(static_cast<std::size_t>(mapLength));
            for (int i = 0; i < mapLength; ++i)
                m_colorMap[static_cast<std::size_t>(i)] = FromEntry(map + entry * i, mapDepth, m_alphaBits > 0);
        }
    }
    m_dataOffset = in.Pos();

    // Each stored pixel takes at least a byte; a run packet of two bytes or
    // more gives at most 128 pixels. A file too short for its size is cut off.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t bytesPerPixel = static_cast<std::size_t>((m_pixelDepth + 7) / 8);
    // This is the least a complete file can hold. For 100 x 100 packed pixels at 24 bits it is 79
    // packets of 4 bytes, 316 in all; uncompressed it is 30000.
    const std::size_t needed = IsRle(m_imageType) ? (pixels + 127) / 128 * (1 + bytesPerPixel)
                                                   : pixels * bytesPerPixel;
    const bool alpha = m_alphaBits > 0 && (m_pixelDepth == 32 || m_pixelDepth == 16);
    SetImageInfo(width, height, m_pixelDepth, alpha);
    if (needed > in.Remaining())
        plimaging::ByteReader::Truncated();
}

void PLTGADecoder::ReadImage(PLBmp& bmp)
{
    plimaging::ByteReader in(Data(), DataSize());
    in.Seek(m_dataOffset);
    const int w = GetWidth();
    const int h = GetHeight();
    const std::size_t bpp = static_cast<std::size_t>((m_pixelDepth + 7) / 8);
    const bool useAlpha = m_alphaBits > 0;

    auto decode = [&](const PLBYTE* p) -> PLPixel32 {
        if (IsMapped(m_imageType)) {
            // Stored indexes count from m_mapFirst: with a first entry of 16, index 20 reads
            // m_colorMap[4]. An index outside the loaded map gives opaque black instead of failing
            // the picture.
            const int index = (bpp == 1 ? p[0] : (p[0] | (p[1] << 8))) - m_mapFirst;
            if (index < 0 || static_cast<std::size_t>(index) >= m_colorMap.size())
                return PLPixel32(0, 0, 0, 255);
            return m_colorMap[static_cast<std::size_t>(index)];
        }
        if (IsGrey(m_imageType))
            return PLPixel32(p[0], p[0], p[0], bpp == 2 && useAlpha ? p[1] : 255);
        return FromEntry(p, m_pixelDepth, useAlpha);
    };

    PLBYTE** lines = bmp.GetLineArray();
    const std::size_t total = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::size_t n = 0;
    // Takes pixels in file order and derives the target from the running count n. In a bottom-up
    // picture 4 wide and 3 high, n = 5 is row 1, column 1 and lands on y = 3 - 1 - 1 = 1; n = 0
    // lands on y = 2.
    auto store = [&](PLPixel32 p) {
        const int row = static_cast<int>(n / static_cast<std::size_t>(w));
        const int col = static_cast<int>(n % static_cast<std::size_t>(w));
        const int y = m_topDown ? row : h - 1 - row;
        const int x = m_rightToLeft ? w - 1 - col : col;
        plimaging::PutPixel(lines[y], x, p);
        ++n;
    };
    if (!IsRle(m_imageType)) {
        while (n < total)
            store(decode(in.Bytes(bpp)));
    } else {
        // Packets may run across rows.
        while (n < total) {
            const unsigned head = in.U8();
            // The low seven bits hold the count less one, so 0x83 repeats one pixel 4 times. The
            // cap stops a last packet from running past the end of the bitmap.
            const std::size_t count = std::min<std::size_t>((head & 0x7F) + 1, total - n);
            if (head & 0x80) {
                const PLPixel32 p = decode(in.Bytes(bpp));
                for (std::size_t i = 0; i < count; ++i)
                    store(p);
            } else {
                for (std::size_t i = 0; i < count; ++i)
                    store(decode(in.Bytes(bpp)));
            }
        }
    }
    // For 32-bit pictures with alpha the answer of ResolveAlpha replaces the flag taken from the
    // header; otherwise the header's flag is passed on to the bitmap.
    if (m_pixelDepth == 32 && useAlpha)
        SetHasAlphaInfo(plimaging::ResolveAlpha(bmp));
    else
        bmp.SetHasAlpha(HasAlpha());
}
