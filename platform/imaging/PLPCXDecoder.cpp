/*
 * Decodes PCX files in two steps. ReadHeader checks the 128-byte header, stores the layout,
 * rejects files too short for their size and builds the palette, which may come from the header,
 * the end of the file or a built-in table. ReadImage needs that stored state: it unpacks one scan
 * line at a time, all planes one after another, and then combines the planes or looks up the
 * palette to make 32-bit pixels.
 */
#include "platform/imaging/PLPCXDecoder.h"

#include "platform/imaging/ByteReader.h"
#include "platform/imaging/DecodeUtil.h"

#include <string>
#include <vector>

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kVgaPaletteBytes = 769; // marker 0x0C and 256 RGB entries

// The standard 16-colour palette, for files whose header palette is empty.
constexpr PLBYTE kEgaPalette[16][3] = {
    {0, 0, 0},       {0, 0, 170},    {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},    {170, 170, 170}, {85, 85, 85},  {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85},   {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

[[noreturn]] void Corrupt(const std::string& why)
{
    throw PLTextException(PL_ERRFORMAT_UNKNOWN, "Damaged PCX file: " + why);
}

} // namespace

// The signature is a single byte, so version, encoding and depth are tested too. The size test
// comes first and covers the bytes read here; ReadHeader also relies on it when it subtracts the
// header size from the file size.
bool PLPCXDecoder::LooksLikePCX(const PLBYTE* d, std::size_t size)
{
    if (size < kHeaderSize || d[0] != 0x0A)
        return false;
    const int version = d[1];
    const int encoding = d[2];
    const int bits = d[3];
    return (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) &&
           encoding <= 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

void PLPCXDecoder::ReadHeader()
{
    plimaging::ByteReader in(Data(), DataSize());
    if (!LooksLikePCX(in.Data(), in.Size()))
        throw PLTextException(PL_ERRWRONG_SIGNATURE, "Not a PCX file");
    in.Skip(2);
    m_rle = in.U8() == 1;
    m_bitsPerPixel = in.U8();
    const int xMin = in.U16LE();
    const int yMin = in.U16LE();
    const int xMax = in.U16LE();
    const int yMax = in.U16LE();
    in.Skip(4); // resolution
    const PLBYTE* headerPalette = in.Bytes(48);
    in.Skip(1); // reserved
    m_planes = in.U8();
    m_bytesPerLine = in.U16LE();
    // The window limits are inclusive: 0 to 639 is 640 pixels. A maximum below the minimum by one
    // or more gives 0 or less and is refused.
    const long long width = static_cast<long long>(xMax) - xMin + 1;
    const long long height = static_cast<long long>(yMax) - yMin + 1;
    if (width <= 0 || height <= 0)
        Corrupt("window " + std::to_string(xMin) + ".." + std::to_string(xMax) + " x " +
                std::to_string(yMin) + ".." + std::to_string(yMax));

    const int b = m_bitsPerPixel;
    const int p = m_planes;
    const bool supported = (b == 1 && (p == 1 || p == 2 || p == 3 || p == 4)) || (b == 2 && p == 1) ||
                           (b == 4 && p == 1) || (b == 8 && (p == 1 || p == 3 || p == 4));
    if (!supported)
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "PCX with " + std::to_string(p) + " planes of " +
                                                              std::to_string(b) + " bits");
    // The line length comes from the file and may include padding, but it must hold a full row of
    // one plane. ReadImage indexes each plane by x without another check, so it depends on this
    // one.
    if (static_cast<long long>(m_bytesPerLine) * 8 < width * b)
        Corrupt("bytes per line " + std::to_string(m_bytesPerLine));

    SetImageInfo(width, height, b * p, b == 8 && p == 4);
    // A run of two bytes gives at most 63 bytes.
    const std::size_t decoded = static_cast<std::size_t>(m_bytesPerLine) * p * static_cast<std::size_t>(height);
    // A lower bound for the data needed: 100 decoded bytes take at least (100 + 62) / 63 = 2 runs,
    // so 4 bytes. Unpacked data needs exactly the decoded size. A trailing palette is counted in
    // body, so passing this test doesn't prove the pixel data complete.
    const std::size_t body = in.Size() - kHeaderSize;
    if (m_rle ? (decoded + 62) / 63 * 2 > body : decoded > body)
        plimaging::ByteReader::Truncated();

    m_palette.fill(PLPixel32(0, 0, 0, 255));
    if (b == 8 && p == 1) {
        // The 256-colour palette ends the file, after a 0x0C marker. Version
        // 5 files always have it (a file without it was cut off); older
        // ones without it are grey.
        const PLBYTE* end = in.Data() + in.Size();
        // The marker is 769 bytes before the end and the colours fill the last 768. The size test
        // keeps the look-back from reaching into the header.
        const bool hasVga = in.Size() >= kHeaderSize + kVgaPaletteBytes && end[-769] == 0x0C;
        if (!hasVga && in.Data()[1] == 5)
            plimaging::ByteReader::Truncated();
        for (int i = 0; i < 256; ++i) {
            m_palette[static_cast<std::size_t>(i)] =
                hasVga ? PLPixel32(end[-768 + 3 * i], end[-767 + 3 * i], end[-766 + 3 * i], 255)
                       : PLPixel32(PLBYTE(i), PLBYTE(i), PLBYTE(i), 255);
        }
    } else if (b == 1 && p == 1) {
        // One plane of one bit is black and white unless the header says otherwise.
        const bool given = headerPalette[0] != headerPalette[3] || headerPalette[1] != headerPalette[4] ||
                           headerPalette[2] != headerPalette[5];
        m_palette[0] = given ? PLPixel32(headerPalette[0], headerPalette[1], headerPalette[2], 255)
                             : PLPixel32(0, 0, 0, 255);
        m_palette[1] = given ? PLPixel32(headerPalette[3], headerPalette[4], headerPalette[5], 255)
                             : PLPixel32(255, 255, 255, 255);
    } else if (p == 1 || b == 1) {
        bool empty = true;
        for (std::size_t i = 0; i < 48; ++i)
            empty = empty && headerPalette[i] == 0;
        for (std::size_t i = 0; i < 16; ++i) {
            const PLBYTE* e = empty ? kEgaPalette[i] : headerPalette + 3 * i;
            m_palette[i] = PLPixel32(e[0], e[1], e[2], 255);
        }
    }
}

void PLPCXDecoder::ReadImage(PLBmp& bmp)
{
    plimaging::ByteReader in(Data(), DataSize());
    in.Seek(kHeaderSize);
    const int w = GetWidth();
    const int h = GetHeight();
    // One scan line is all planes in sequence, padding included. Padding must be unpacked as well
    // to keep the reader in step, though no pixel uses it.
    const std::size_t lineBytes = static_cast<std::size_t>(m_bytesPerLine) * static_cast<std::size_t>(m_planes);
    std::vector<PLBYTE> line(lineBytes);
    // A run may carry over into the next line.
    unsigned pendingCount = 0;
    PLBYTE pendingValue = 0;
    PLBYTE** lines = bmp.GetLineArray();
    for (int y = 0; y < h; ++y) {
        std::size_t n = 0;
        while (n < lineBytes) {
            if (!m_rle) {
                line[n++] = in.U8();
                continue;
            }
            if (pendingCount == 0) {
                const PLBYTE c = in.U8();
                // Two set top bits mark a run with its length in the low six bits: C5 07 gives
                // five bytes of 07. Other bytes stand for themselves, so a data byte of C0 or more
                // has to be written as a run, such as C1 FF. A length of 0 adds nothing and the
                // loop goes on to the next code.
                if ((c & 0xC0) == 0xC0) {
                    pendingCount = c & 0x3F;
                    pendingValue = in.U8();
                } else {
                    pendingCount = 1;
                    pendingValue = c;
                }
            }
            // Stops at whichever ends first, the run or the line; what is left of the run starts
            // the next line.
            while (pendingCount > 0 && n < lineBytes) {
                line[n++] = pendingValue;
                --pendingCount;
            }
        }
        PLBYTE* dst = lines[y];
        const PLBYTE* plane = line.data();
        const std::size_t bpl = static_cast<std::size_t>(m_bytesPerLine);
        for (int x = 0; x < w; ++x) {
            PLPixel32 p;
            if (m_bitsPerPixel == 8) {
                if (m_planes == 1)
                    p = m_palette[plane[x]];
                else
                    p = PLPixel32(plane[x], plane[bpl + x], plane[2 * bpl + x],
                                  m_planes == 4 ? plane[3 * bpl + x] : 255);
            } else if (m_planes == 1) {
                const int bits = m_bitsPerPixel;
                // Pixels are packed from the high bits down. With 2 bits and x = 5, bit is 10, so
                // byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
                const std::size_t bit = static_cast<std::size_t>(x) * bits;
                const int shift = 8 - bits - static_cast<int>(bit & 7);
                p = m_palette[(plane[bit >> 3] >> shift) & ((1 << bits) - 1)];
            } else {
                // Planes of one bit each form the palette index, plane 0 lowest.
                unsigned index = 0;
                // Example: at x = 9 each plane gives bit 6 of its byte 1; if it is set in planes 0
                // and 2 only, the index is 1 + 4 = 5.
                for (int k = 0; k < m_planes; ++k)
                    index |= ((plane[k * bpl + (x >> 3)] >> (7 - (x & 7))) & 1u) << k;
                p = m_palette[index];
            }
            plimaging::PutPixel(dst, x, p);
        }
    }
    // Only the four-plane form carries alpha, and its final flag is settled after all pixels are
    // in place, since ResolveAlpha works on the finished bitmap.
    if (m_bitsPerPixel == 8 && m_planes == 4)
        SetHasAlphaInfo(plimaging::ResolveAlpha(bmp));
    else
        bmp.SetHasAlpha(false);
}
