/*
 * Recognises a picture by its leading bytes and passes the work to a reader made for that format.
 * ReadHeader picks the inner decoder, opens it on the same source and copies its size, depth and
 * alpha flag; ReadImage then lets it produce the bitmap. ReadImage relies on m_inner, so a
 * successful ReadHeader has to come first, and Close drops the inner decoder again. Formats that
 * are recognised but have no reader end in an exception before an inner decoder is made.
 */
#include "platform/imaging/PLAnyPicDecoder.h"

#include "platform/imaging/ImageLibDecoders.h"
#include "platform/imaging/PLBmp.h"
#include "platform/imaging/PLBmpDecoder.h"
#include "platform/imaging/PLPCXDecoder.h"
#include "platform/imaging/PLPNMDecoder.h"
#include "platform/imaging/PLPSDDecoder.h"
#include "platform/imaging/PLTGADecoder.h"
#include "platform/imaging/PLTextException.h"

#include <cstring>

namespace {

bool StartsWith(const PLBYTE* d, std::size_t size, const char* magic, std::size_t n)
{
    return size >= n && std::memcmp(d, magic, n) == 0;
}

// A PICT file starts with 512 unused bytes, then its size and frame, then a
// version opcode: 0x11 0x01 (version 1) or 0x00 0x11 0x02 0xFF (version 2).
bool IsPict(const PLBYTE* d, std::size_t size)
{
    // The version opcode follows 2 bytes of size and 8 of frame, so it starts at 522 and the file
    // needs at least 526 bytes.
    constexpr std::size_t kVersion = 512 + 10;
    if (size < kVersion + 4)
        return false;
    const PLBYTE* v = d + kVersion;
    return (v[0] == 0x11 && v[1] == 0x01) || (v[0] == 0x00 && v[1] == 0x11 && v[2] == 0x02 && v[3] == 0xFF);
}

bool IsMetafile(const PLBYTE* d, std::size_t size)
{
    // Placeable metafile key, a plain metafile header (kind 1 or 2, 9 words),
    // or an enhanced metafile record with its signature at byte 40.
    if (StartsWith(d, size, "\xD7\xCD\xC6\x9A", 4))
        return true;
    if (size >= 4 && (d[0] == 1 || d[0] == 2) && d[1] == 0 && d[2] == 9 && d[3] == 0)
        return true;
    return size >= 44 && d[0] == 1 && d[1] == 0 && d[2] == 0 && d[3] == 0 && std::memcmp(d + 40, " EMF", 4) == 0;
}

} // namespace

PLAnyPicDecoder::PLAnyPicDecoder() = default;
PLAnyPicDecoder::~PLAnyPicDecoder() = default;

PLPicType PLAnyPicDecoder::DetectType(const PLBYTE* d, std::size_t size)
{
    // The order of the tests matters: distinct signatures come first, and the looser checks on
    // header fields follow, so that they cannot claim a file with a clear signature.
    if (d == nullptr)
        return PLPicType::Unknown;
    if (StartsWith(d, size, "\x89PNG\r\n\x1A\n", 8))
        return PLPicType::Png;
    if (StartsWith(d, size, "\xFF\xD8\xFF", 3))
        return PLPicType::Jpeg;
    if (StartsWith(d, size, "GIF87a", 6) || StartsWith(d, size, "GIF89a", 6))
        return PLPicType::Gif;
    // The length is passed separately because these signatures contain a zero byte, where a string
    // comparison would stop.
    if (StartsWith(d, size, "II*\0", 4) || StartsWith(d, size, "MM\0*", 4) || StartsWith(d, size, "II+\0", 4) ||
        StartsWith(d, size, "MM\0+", 4))
        return PLPicType::Tiff;
    if (StartsWith(d, size, "8BPS", 4))
        return PLPicType::Psd;
    // Two letters alone match too easily, so a minimum size is asked for as well.
    if (StartsWith(d, size, "BM", 2) && size >= 26)
        return PLPicType::Bmp;
    if (StartsWith(d, size, "%!PS", 4) || StartsWith(d, size, "\xC5\xD0\xD3\xC6", 4))
        return PLPicType::Eps;
    if (IsMetafile(d, size))
        return PLPicType::Wmf;
    if (PLPNMDecoder::LooksLikePNM(d, size))
        return PLPicType::Pnm;
    if (PLPCXDecoder::LooksLikePCX(d, size))
        return PLPicType::Pcx;
    if (IsPict(d, size))
        return PLPicType::Pict;
    // Targa has no signature: it is the last guess.
    if (PLTGADecoder::LooksLikeTGA(d, size))
        return PLPicType::Tga;
    return PLPicType::Unknown;
}

void PLAnyPicDecoder::ReadHeader()
{
    m_type = DetectType(Data(), DataSize());
    // Each value of PLPicType either creates a reader or throws, so m_inner is set when the switch
    // is left.
    switch (m_type) {
    case PLPicType::Bmp: m_inner = std::make_unique<PLBmpDecoder>(); break;
    case PLPicType::Jpeg: m_inner = std::make_unique<plimaging::JpegDecoder>(); break;
    case PLPicType::Png: m_inner = std::make_unique<plimaging::PngDecoder>(); break;
    case PLPicType::Gif: m_inner = std::make_unique<plimaging::GifDecoder>(); break;
    case PLPicType::Tiff: m_inner = std::make_unique<plimaging::TiffDecoder>(); break;
    case PLPicType::Psd: m_inner = std::make_unique<PLPSDDecoder>(); break;
    case PLPicType::Pcx: m_inner = std::make_unique<PLPCXDecoder>(); break;
    case PLPicType::Pnm: m_inner = std::make_unique<PLPNMDecoder>(); break;
    case PLPicType::Tga: m_inner = std::make_unique<PLTGADecoder>(); break;
    case PLPicType::Pict:
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "PICT pictures cannot be read");
    case PLPicType::Wmf:
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "Windows metafiles cannot be read");
    case PLPicType::Eps:
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "PostScript pictures cannot be read");
    case PLPicType::Unknown:
        throw PLTextException(PL_ERRUNKNOWN_FILE_TYPE, "Unknown picture format");
    }
    // The limit has to be in place before Open, since the library-based readers allocate and
    // decode the whole picture while reading the header.
    m_inner->SetMaxPixels(GetMaxPixels());
    m_inner->Open(Source());
    SetImageInfo(m_inner->GetWidth(), m_inner->GetHeight(), m_inner->GetBitsPerPixel(), m_inner->HasAlpha());
}

void PLAnyPicDecoder::ReadImage(PLBmp& bmp)
{
    m_inner->GetImage(bmp);
    // Copied again after decoding, so that a change the inner reader made to its alpha flag along
    // with the pixels reaches the caller.
    SetHasAlphaInfo(m_inner->HasAlpha());
}

void PLAnyPicDecoder::Close()
{
    // There is no inner decoder if nothing was opened or the format was refused.
    if (m_inner)
        m_inner->Close();
    m_inner.reset();
    PLPicDecoder::Close();
}
