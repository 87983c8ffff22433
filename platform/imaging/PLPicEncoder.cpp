/*
 * Turns a bitmap into the bytes of a BMP or JPEG file and returns them or writes them to disk. The
 * base class checks the bitmap, calls the virtual Encode and maps a failed allocation to
 * PLTextException; a file is written only after the whole picture has been encoded in memory. The
 * BMP encoder lays out headers and rows by hand. The JPEG encoder drives libjpeg, whose errors
 * come back through longjmp and become an exception once the library state is released.
 */
#include "platform/imaging/PLPicEncoder.h"

#include "platform/fileio/WholeFile.h"
#include "platform/imaging/PLBmp.h"
#include "platform/imaging/PLTextException.h"

#include <jpeglib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

void PutLE16(std::vector<PLBYTE>& out, unsigned v)
{
    out.push_back(PLBYTE(v));
    out.push_back(PLBYTE(v >> 8));
}

// Shifting puts the low byte first whatever the byte order of the host: 54 comes out as 36 00 00
// 00 in hex.
void PutLE32(std::vector<PLBYTE>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(PLBYTE(v >> (8 * i)));
}

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

void CheckBitmap(const PLBmp* bmp)
{
    if (bmp == nullptr || bmp->IsEmpty())
        throw PLTextException(PL_ERRBAD_PARAMETER, "No picture to write");
}

} // namespace

PLPicEncoder::~PLPicEncoder() = default;

std::vector<PLBYTE> PLPicEncoder::MakeMemoryFromBmp(const PLBmp& bmp)
{
    CheckBitmap(&bmp);
    try {
        return Encode(bmp);
    } catch (const std::bad_alloc&) {
        throw PLTextException(PL_ERRNO_MEMORY, "Out of memory while encoding");
    }
}

void PLPicEncoder::MakeFileFromBmp(const char* path, PLBmp* bmp)
{
    // Checked before the pointer is dereferenced, so a bad bitmap is reported ahead of a missing
    // path.
    CheckBitmap(bmp);
    const std::vector<PLBYTE> bytes = MakeMemoryFromBmp(*bmp);
    if (path == nullptr)
        throw PLTextException(PL_ERRACCESS_DENIED, "Cannot create a file without a name");
    // Replaced in one step: a failed write keeps the file that was there.
    const int error = fileio::WriteWholeFile(path, bytes.data(), bytes.size());
    if (error == 0)
        return;
    // The disk refused the bytes, or the file could not be made at all.
    const bool writing = error == ENOSPC || error == EFBIG || error == EDQUOT || error == EIO;
    throw PLTextException(writing ? PL_ERRWRITE_FAILED : PL_ERRACCESS_DENIED,
                          std::string(writing ? "Cannot write " : "Cannot create ") + path + ": " + std::strerror(error));
}

std::vector<PLBYTE> PLBmpEncoder::Encode(const PLBmp& bmp)
{
    const bool alpha = bmp.HasAlpha();
    const std::uint32_t bitCount = alpha ? 32 : 24;
    const std::uint32_t width = static_cast<std::uint32_t>(bmp.GetWidth());
    const std::uint32_t height = static_cast<std::uint32_t>(bmp.GetHeight());
    // Rounds a row up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 gives
    // 3 words, so the row takes 12 bytes, 9 of them pixels.
    const std::uint32_t rowBytes = (width * bitCount + 31) / 32 * 4;
    const std::uint32_t imageSize = rowBytes * height;
    const std::uint32_t offBits = kFileHeaderSize + kInfoHeaderSize;
    std::vector<PLBYTE> out;
    out.reserve(offBits + imageSize);
    out.push_back('B');                  // file type
    out.push_back('M');
    PutLE32(out, offBits + imageSize);   // file size
    PutLE32(out, 0);                     // reserved
    PutLE32(out, offBits);               // pixel offset
    PutLE32(out, kInfoHeaderSize);       // info header size
    PutLE32(out, width);                 // width
    PutLE32(out, height);                // height, positive: bottom line first
    PutLE16(out, 1);                     // planes
    PutLE16(out, bitCount);              // bits per pixel
    PutLE32(out, 0);                     // compression: none
    PutLE32(out, imageSize);             // image size
    PutLE32(out, 3780);                  // 96 dpi as pixels per metre, x
    PutLE32(out, 3780);                  // and y
    PutLE32(out, 0);                     // colours used
    PutLE32(out, 0);                     // important colours
    PLBYTE const* const* lines = bmp.GetLineArray();
    // The positive height in the header promises the bottom line first, so the lines are walked
    // from last to first.
    for (int y = bmp.GetHeight() - 1; y >= 0; --y) {
        const PLBYTE* src = lines[y];
        const std::size_t start = out.size();
        for (std::uint32_t x = 0; x < width; ++x) {
            out.push_back(src[4 * x]);     // blue
            out.push_back(src[4 * x + 1]); // green
            out.push_back(src[4 * x + 2]); // red
            if (alpha)
                out.push_back(src[4 * x + 3]);
        }
        out.resize(start + rowBytes, 0); // rows pad to four bytes
    }
    return out;
}

void PLJPEGEncoder::SetQuality(int quality)
{
    m_quality = std::clamp(quality, 0, 100);
}

namespace {

// The library knows only mgr. It must stay the first member, because the error handler casts a
// pointer to it back to the whole struct.
struct JpegWriteError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default handler ends the process. The
// jump turns the error into a false answer from JpegCompress.
void JpegWriteErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegWriteError*>(cinfo->err)->jump, 1);
}

// All library calls of one encode; answers false after a library error.
bool JpegCompress(jpeg_compress_struct* cinfo, JpegWriteError* err, const PLBmp& bmp, int quality,
                  unsigned char** buffer, unsigned long* size)
{
    // A library error lands here, so this frame must still be active while the calls below run.
    // They create no object with a destructor, since longjmp would not run it.
    if (setjmp(err->jump))
        return false;
    jpeg_mem_dest(cinfo, buffer, size);
    cinfo->image_width = static_cast<JDIMENSION>(bmp.GetWidth());
    cinfo->image_height = static_cast<JDIMENSION>(bmp.GetHeight());
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_BGRX; // the alpha byte is not stored
    // The defaults are derived from in_color_space, so it must be set before this call. The
    // quality follows, because the defaults would overwrite it.
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    PLBYTE* const* lines = bmp.GetLineArray();
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(lines[cinfo->next_scanline]);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

} // namespace

std::vector<PLBYTE> PLJPEGEncoder::Encode(const PLBmp& bmp)
{
    jpeg_compress_struct cinfo{};
    JpegWriteError err{};
    // The error manager has to be attached before jpeg_create_compress, which may already report
    // through it.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegWriteErrorExit;
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = JpegCompress(&cinfo, &err, bmp, m_quality, &buffer, &size);
    jpeg_destroy_compress(&cinfo);
    std::vector<PLBYTE> out;
    if (ok && buffer != nullptr)
        out.assign(buffer, buffer + size);
    std::free(buffer);
    if (!ok)
        throw PLTextException(PL_ERRINTERNAL, "JPEG encoding failed");
    return out;
}
