/*
 * Turns the six PNM kinds, text and binary, into opaque 32-bit pixels. LooksLikePNM tests the
 * signature, and ReadHeader relies on it before parsing the size and sample maximum, then stores
 * the kind, the maximum and the offset of the first sample. ReadImage starts from those three
 * fields, so it needs a ReadHeader that succeeded. Text numbers in both header and samples go
 * through ReadNumber, while P1 samples go through ReadBit because their digits may touch.
 */
#include "platform/imaging/PLPNMDecoder.h"

#include "platform/imaging/ByteReader.h"
#include "platform/imaging/DecodeUtil.h"

#include <string>

namespace {

bool IsSpace(PLBYTE c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Skips white space and comments, then reads a decimal number. Raises on a
// missing number or one above limit.
unsigned ReadNumber(plimaging::ByteReader& in, unsigned limit)
{
    for (;;) {
        if (in.AtEnd())
            plimaging::ByteReader::Truncated();
        const PLBYTE c = in.Data()[in.Pos()];
        if (IsSpace(c)) {
            in.Skip(1);
        } else if (c == '#') {
            while (!in.AtEnd() && in.U8() != '\n') {
            }
        } else {
            break;
        }
    }
    unsigned long long v = 0;
    int digits = 0;
    // Stops in front of the first non-digit and leaves it unread, so ReadHeader can skip exactly
    // one separator afterwards.
    while (!in.AtEnd() && in.Data()[in.Pos()] >= '0' && in.Data()[in.Pos()] <= '9') {
        v = v * 10 + (in.U8() - '0');
        ++digits;
        // Testing after each digit keeps v at or below ten times limit plus 9, so the 64-bit value
        // cannot wrap however many digits follow.
        if (v > limit)
            throw PLTextException(PL_ERRFORMAT_UNKNOWN, "Number out of range in a PNM file");
    }
    if (digits == 0)
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, "Number expected in a PNM file");
    return static_cast<unsigned>(v);
}

// One sample of a P1 file: a single digit, white space optional.
unsigned ReadBit(plimaging::ByteReader& in)
{
    for (;;) {
        const PLBYTE c = in.U8();
        // Taking one byte per call makes 0110 four samples, where ReadNumber would see the single
        // number 110.
        if (c == '0' || c == '1')
            return c - '0';
        if (c == '#') {
            while (!in.AtEnd() && in.U8() != '\n') {
            }
        } else if (!IsSpace(c)) {
            throw PLTextException(PL_ERRFORMAT_UNKNOWN, "Bad sample in a PBM file");
        }
    }
}

} // namespace

bool PLPNMDecoder::LooksLikePNM(const PLBYTE* d, std::size_t size)
{
    return size >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' && (IsSpace(d[2]) || d[2] == '#');
}

void PLPNMDecoder::ReadHeader()
{
    plimaging::ByteReader in(Data(), DataSize());
    if (!LooksLikePNM(in.Data(), in.Size()))
        throw PLTextException(PL_ERRWRONG_SIGNATURE, "Not a PNM file");
    in.Skip(2);
    m_kind = in.Data()[1] - '0';
    const unsigned width = ReadNumber(in, 0x7FFFFFFF);
    const unsigned height = ReadNumber(in, 0x7FFFFFFF);
    const bool bitmap = m_kind == 1 || m_kind == 4;
    m_maxval = bitmap ? 1 : ReadNumber(in, 65535);
    if (m_maxval == 0)
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, "PNM maximum value 0");
    // Exactly one white-space byte separates a binary header from the samples.
    in.Skip(1);
    m_dataOffset = in.Pos();

    const std::size_t channels = (m_kind == 3 || m_kind == 6) ? 3 : 1;
    const std::size_t samples = static_cast<std::size_t>(width) * height * channels;
    std::size_t needed = 0;
    // Packed rows are padded to whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes.
    if (m_kind == 4)
        needed = (static_cast<std::size_t>(width) + 7) / 8 * height;
    else if (m_kind >= 5)
        needed = samples * (m_maxval > 255 ? 2 : 1);
    else
        needed = m_kind == 1 ? samples : 2 * samples - 1;
    // Comes before the length test because it rejects zero and oversized pictures, for which the
    // products above may have wrapped.
    SetImageInfo(width, height, bitmap ? 1 : static_cast<int>(channels * 8), false);
    if (needed > in.Remaining())
        plimaging::ByteReader::Truncated();
}

void PLPNMDecoder::ReadImage(PLBmp& bmp)
{
    plimaging::ByteReader in(Data(), DataSize());
    in.Seek(m_dataOffset);
    const int w = GetWidth();
    const int h = GetHeight();
    const bool wide = m_maxval > 255;
    auto sample = [&]() -> PLBYTE {
        unsigned v = 0;
        if (m_kind <= 3)
            v = ReadNumber(in, m_maxval);
        else
            v = wide ? in.U16BE() : in.U8();
        return plimaging::ScaleSample(v, m_maxval);
    };
    PLBYTE** lines = bmp.GetLineArray();
    for (int y = 0; y < h; ++y) {
        PLBYTE* dst = lines[y];
        const PLBYTE* packed = m_kind == 4 ? in.Bytes((static_cast<std::size_t>(w) + 7) / 8) : nullptr;
        for (int x = 0; x < w; ++x) {
            PLPixel32 p;
            if (m_kind == 1 || m_kind == 4) {
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
                const unsigned bit = m_kind == 1 ? ReadBit(in) : (packed[x >> 3] >> (7 - (x & 7))) & 1u;
                const PLBYTE v = bit ? 0 : 255; // 1 is black
                p = PLPixel32(v, v, v, 255);
            } else if (m_kind == 2 || m_kind == 5) {
                const PLBYTE v = sample();
                p = PLPixel32(v, v, v, 255);
            } else {
                // Separate statements fix the reading order; as constructor arguments the three
                // calls could run in any order.
                const PLBYTE r = sample();
                const PLBYTE g = sample();
                const PLBYTE b = sample();
                p = PLPixel32(r, g, b, 255);
            }
            plimaging::PutPixel(dst, x, p);
        }
    }
    bmp.SetHasAlpha(false);
}
