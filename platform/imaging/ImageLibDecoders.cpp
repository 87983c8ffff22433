/*
 * Decodes PNG, JPEG, GIF and TIFF data held in memory into 32-bit bitmaps by driving libpng,
 * libjpeg, giflib and libtiff. Each ReadHeader opens its library on Data() and DataSize(), learns
 * the size, has CreatePicture allocate m_picture, and then fills it through its line array.
 * ReadImage later moves that bitmap out, so it works once after each ReadHeader. Library failures
 * are turned into PLTextException, and a local Owner struct releases the library's state on return
 * and on throw alike.
 */
#include "platform/imaging/ImageLibDecoders.h"

#include "platform/imaging/DecodeUtil.h"
#include "platform/imaging/PLTextException.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace plimaging {

void LibDecoder::ReadImage(PLBmp& bmp)
{
    // The picture was decoded with the header and is handed over once.
    if (m_picture.IsEmpty())
        throw PLTextException(PL_ERRBAD_PARAMETER, "The picture was already taken; open the file again");
    bmp = std::move(m_picture);
}

// bpp describes the file and goes into the image info only; the bitmap has 32 bits per pixel
// regardless. SetImageInfo has to run first, because Create takes its size from GetWidth and
// GetHeight.
void LibDecoder::CreatePicture(long long width, long long height, int bpp, bool hasAlpha)
{
    SetImageInfo(width, height, bpp, hasAlpha);
    m_picture.Create(GetWidth(), GetHeight(), 32, hasAlpha);
}

// ---- PNG ------------------------------------------------------------------
// libpng reports errors by longjmp. The jump lands in the function that called
// setjmp, and no C++ object is created between the setjmp and the library
// calls, so nothing is skipped that needs destroying.

namespace {

struct PngInput {
    const PLBYTE* data;
    std::size_t size;
    std::size_t pos;
};

void PngRead(png_structp png, png_bytep out, png_size_t n)
{
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    // pos never passes size, so the subtraction cannot wrap. libpng expects exactly n bytes or an
    // error; png_error does not return, so the copy runs only when all n are there.
    if (n > in->size - in->pos)
        png_error(png, "unexpected end of file");
    std::memcpy(out, in->data + in->pos, n);
    in->pos += n;
}

void PngWarning(png_structp, png_const_charp) {}

// The error pointer is the 200-byte message array in PngDecoder::ReadHeader, and snprintf cuts
// longer texts to fit. libpng requires that this handler does not return, hence the jump.
void PngError(png_structp png, png_const_charp message)
{
    auto* text = static_cast<char*>(png_get_error_ptr(png));
    std::snprintf(text, 200, "%s", message);
    png_longjmp(png, 1);
}

// Reads the header and sets the transformations to 8-bit BGRA. Answers false
// after a library error.
bool PngReadInfo(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height, bool& alpha)
{
    // A failing library call below comes back here with a nonzero value. The target is dead once
    // this function returns, so PngReadRows has to set its own before it calls the library again.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, PLBmp::kMaxSide, PLBmp::kMaxSide);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    const int colour = png_get_color_type(png, info);
    // Transparency is either a real alpha channel or a tRNS chunk, which png_set_expand turns into
    // one. A palette picture with tRNS therefore counts as having alpha.
    alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // Adds an opaque fourth byte only where the picture has no alpha, so pixels take 4 bytes in
    // both cases, as the bitmap rows require.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Has to follow the png_set calls, as it makes libpng work out the row layout after the
    // transformations.
    png_read_update_info(png, info);
    return true;
}

bool PngReadRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    return true;
}

} // namespace

void PngDecoder::ReadHeader()
{
    char message[200] = "damaged PNG file";
    PngInput input{Data(), DataSize(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, PngError, PngWarning);
    if (png == nullptr)
        throw PLTextException(PL_ERRNO_MEMORY, "Out of memory for the PNG reader");
    png_infop info = png_create_info_struct(png);
    struct Owner {
        png_structp png;
        png_infop info;
        ~Owner() { png_destroy_read_struct(&png, &info, nullptr); }
    } owner{png, info};
    // Tested only once owner exists, so that png is freed even if the info struct could not be
    // made.
    if (info == nullptr)
        throw PLTextException(PL_ERRNO_MEMORY, "Out of memory for the PNG reader");
    png_set_read_fn(png, &input, PngRead);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool alpha = false;
    if (!PngReadInfo(png, info, width, height, alpha))
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, std::string("Damaged PNG file: ") + message);
    // CreatePicture and the vector can throw, so they stay between the two setjmp functions and
    // outside both. The row pointers lead straight into m_picture.
    CreatePicture(width, height, 32, alpha);
    std::vector<png_bytep> rows(static_cast<std::size_t>(GetHeight()));
    for (int y = 0; y < GetHeight(); ++y)
        rows[static_cast<std::size_t>(y)] = m_picture.GetLineArray()[y];
    if (!PngReadRows(png, rows.data()))
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, std::string("Damaged PNG file: ") + message);
}

// ---- JPEG -----------------------------------------------------------------

namespace {

// mgr has to stay the first member: libjpeg hands back a pointer to it, and the handlers cast that
// pointer to JpegError to reach the other fields.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

void JpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are not printed. The library pads a cut-off file with grey and
// only warns; that one warning is remembered so the file counts as truncated.
void JpegWarning(j_common_ptr cinfo, int level)
{
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegError*>(cinfo->err)->truncated = true;
}

// The longjmp target for every library call of a decode.
bool JpegReadHeader(jpeg_decompress_struct* cinfo, JpegError* err, const PLBYTE* data, std::size_t size)
{
    if (setjmp(err->jump))
        return false;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    // CMYK pictures come out as CMYK; the rest as BGRA.
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK)
        cinfo->out_color_space = JCS_CMYK;
    else
        cinfo->out_color_space = JCS_EXT_BGRA;
    return true;
}

bool JpegReadRows(jpeg_decompress_struct* cinfo, JpegError* err, PLBYTE** lines, int maxRows)
{
    if (setjmp(err->jump))
        return false;
    jpeg_start_decompress(cinfo);
    // The output size and component count are known only after the start call. Both colour spaces
    // chosen in JpegReadHeader give 4 components, and more rows than maxRows would index past the
    // line array.
    if (static_cast<int>(cinfo->output_height) > maxRows || cinfo->output_components != 4)
        return false;
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = lines[cinfo->output_scanline];
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

} // namespace

void JpegDecoder::ReadHeader()
{
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    // Own handlers go in after jpeg_std_error, which fills the whole manager with defaults and
    // would overwrite them.
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegWarning;
    // Serves failures that are not library errors: the size test in JpegReadRows returns false
    // without writing a text.
    std::strcpy(err.message, "damaged JPEG file");
    jpeg_create_decompress(&cinfo);
    struct Owner {
        jpeg_decompress_struct* cinfo;
        ~Owner() { jpeg_destroy_decompress(cinfo); }
    } owner{&cinfo};
    // Progressive pictures keep all coefficients; bound what that may use.
    cinfo.mem->max_memory_to_use = 1024L * 1024L * 1024L;

    if (!JpegReadHeader(&cinfo, &err, Data(), DataSize()))
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, std::string("Damaged JPEG file: ") + err.message);
    const bool cmyk = cinfo.out_color_space == JCS_CMYK;
    CreatePicture(cinfo.image_width, cinfo.image_height, cinfo.num_components * 8, false);
    if (!JpegReadRows(&cinfo, &err, m_picture.GetLineArray(), GetHeight()))
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, std::string("Damaged JPEG file: ") + err.message);
    // Can only be asked after the rows are read, since the library finishes a cut-off file as if
    // it were whole.
    if (err.truncated)
        throw PLTextException(PL_ERREND_OF_FILE, "Truncated JPEG file");
    PLBYTE* bits = m_picture.GetBits();
    const std::size_t n = static_cast<std::size_t>(GetWidth()) * GetHeight();
    for (std::size_t i = 0; i < n; ++i) {
        PLBYTE* p = bits + 4 * i;
        if (cmyk) {
            // Stored inverted, as the common writers do: 255 means no ink.
            const unsigned c = p[0], m = p[1], y = p[2], k = p[3];
            // Black scales each colour down: yellow 128 with black 128 gives blue 128 * 128 / 255
            // = 64, and black 0 gives 0 whatever the inks are. The four samples are copied first
            // because the result overwrites them in place.
            p[0] = static_cast<PLBYTE>(y * k / 255);
            p[1] = static_cast<PLBYTE>(m * k / 255);
            p[2] = static_cast<PLBYTE>(c * k / 255);
        }
        p[3] = 255;
    }
}

// ---- GIF ------------------------------------------------------------------

namespace {

struct GifInput {
    const PLBYTE* data;
    std::size_t size;
    std::size_t pos;
};

int GifRead(GifFileType* gif, GifByteType* out, int n)
{
    auto* in = static_cast<GifInput*>(gif->UserData);
    const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), in->size - in->pos);
    std::memcpy(out, in->data + in->pos, take);
    in->pos += take;
    return static_cast<int>(take);
}

[[noreturn]] void GifFail(int code)
{
    const char* text = GifErrorString(code);
    throw PLTextException(code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON ? PL_ERREND_OF_FILE
                                                                                            : PL_ERRFORMAT_UNKNOWN,
                          std::string("Damaged GIF file: ") + (text ? text : "unknown error"));
}

} // namespace

void GifDecoder::ReadHeader()
{
    GifInput input{Data(), DataSize(), 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, GifRead, &error);
    if (gif == nullptr)
        GifFail(error);
    struct Owner {
        GifFileType* gif;
        ~Owner() { DGifCloseFile(gif, nullptr); }
    } owner{gif};

    // The first picture of the file, on the logical screen; a graphic control
    // block before it may name a transparent colour.
    int transparent = -1;
    bool done = false;
    while (!done) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            GifFail(gif->Error);
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                GifFail(gif->Error);
            // ext[0] is the length of the block, so ext[4] is there only if that is at least 4.
            // Bit 0 of ext[1] tells whether ext[4] names a transparent colour.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4 && (ext[1] & 1))
                transparent = ext[4];
            // The remaining sub-blocks have to be read up to the null that ends them, or the next
            // record type would be read from the middle of the extension.
            while (ext != nullptr) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    GifFail(gif->Error);
            }
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR)
                GifFail(gif->Error);
            const GifImageDesc& d = gif->Image;
            const long long screenW = gif->SWidth > 0 ? gif->SWidth : d.Left + d.Width;
            const long long screenH = gif->SHeight > 0 ? gif->SHeight : d.Top + d.Height;
            // The picture may be larger than the screen, so its own size is checked before line
            // and order are sized from it.
            PLBmp::CheckSize(d.Width, d.Height, GetMaxPixels());
            CreatePicture(screenW, screenH, 8, transparent >= 0);
            const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
            // All 256 entries get a colour, so a pixel index beyond a short or absent colour map
            // still finds opaque black.
            PLPixel32 palette[256];
            for (int i = 0; i < 256; ++i)
                palette[i] = PLPixel32(0, 0, 0, 255);
            if (map != nullptr) {
                for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
                    palette[i] = PLPixel32(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255);
            }
            // Must come after the map is copied, because that loop sets alpha to 255.
            if (transparent >= 0)
                palette[transparent].a = 0;
            // The screen outside the picture is the background, or clear.
            const PLPixel32 back = transparent >= 0 ? PLPixel32(0, 0, 0, 0) : palette[gif->SBackGroundColor & 0xFF];
            for (int y = 0; y < GetHeight(); ++y) {
                for (int x = 0; x < GetWidth(); ++x)
                    PutPixel(m_picture.GetLineArray()[y], x, back);
            }
            std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(d.Width, 1)));
            // Interlaced pictures store rows in four passes.
            std::vector<int> order;
            order.reserve(static_cast<std::size_t>(std::max(d.Height, 0)));
            if (d.Interlace) {
                const int start[4] = {0, 4, 2, 1};
                const int step[4] = {8, 8, 4, 2};
                // With 10 rows the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9. Entry i of
                // order is the picture row of the stored line i.
                for (int pass = 0; pass < 4; ++pass) {
                    for (int r = start[pass]; r < d.Height; r += step[pass])
                        order.push_back(r);
                }
            } else {
                for (int r = 0; r < d.Height; ++r)
                    order.push_back(r);
            }
            for (int r : order) {
                // Lines outside the screen are read as well, because giflib delivers them only in
                // stored order; the tests below just drop their pixels.
                if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR)
                    GifFail(gif->Error);
                const long long y = static_cast<long long>(d.Top) + r;
                if (y < 0 || y >= GetHeight())
                    continue;
                for (int x = 0; x < d.Width; ++x) {
                    const long long sx = static_cast<long long>(d.Left) + x;
                    if (sx >= 0 && sx < GetWidth())
                        PutPixel(m_picture.GetLineArray()[y], static_cast<int>(sx), palette[line[static_cast<std::size_t>(x)]]);
                }
            }
            done = true;
        } else if (type == TERMINATE_RECORD_TYPE) {
            throw PLTextException(PL_ERRFORMAT_UNKNOWN, "GIF file without a picture");
        }
    }
}

// ---- TIFF -----------------------------------------------------------------

namespace {

struct TiffInput {
    const PLBYTE* data;
    std::size_t size;
    std::size_t pos;
};

tmsize_t TiffRead(thandle_t h, void* out, tmsize_t n)
{
    auto* in = static_cast<TiffInput*>(h);
    if (n < 0)
        return -1;
    const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), in->size - in->pos);
    std::memcpy(out, in->data + in->pos, take);
    in->pos += take;
    return static_cast<tmsize_t>(take);
}

tmsize_t TiffWrite(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t TiffSeek(thandle_t h, toff_t off, int whence)
{
    auto* in = static_cast<TiffInput*>(h);
    unsigned long long base = whence == SEEK_CUR ? in->pos : whence == SEEK_END ? in->size : 0;
    // A step back arrives as a huge unsigned offset and the sum wraps to the right place: position
    // 10 with offset -4 gives 6. A target before the start wraps to a value above size and is
    // refused like one past the end, with pos unchanged.
    const unsigned long long target = base + off;
    if (target > in->size)
        return static_cast<toff_t>(-1);
    in->pos = static_cast<std::size_t>(target);
    return in->pos;
}

int TiffClose(thandle_t)
{
    return 0;
}

toff_t TiffSize(thandle_t h)
{
    return static_cast<TiffInput*>(h)->size;
}

int TiffMap(thandle_t h, void** base, toff_t* size)
{
    auto* in = static_cast<TiffInput*>(h);
    *base = const_cast<PLBYTE*>(in->data);
    *size = in->size;
    return 1;
}

void TiffUnmap(thandle_t, void*, toff_t) {}

} // namespace

void TiffDecoder::ReadHeader()
{
    // The library's default handlers print to stderr; failures reach us as results.
    static std::once_flag quiet;
    // The handlers apply to the whole process, so one call is enough, even when several threads
    // open a TIFF at once.
    std::call_once(quiet, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
    TiffInput input{Data(), DataSize(), 0};
    // The m in the mode turns memory mapping off, so the library fetches its data through TiffRead
    // and TiffSeek.
    TIFF* tif = TIFFClientOpen("memory", "rm", &input, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                               TiffMap, TiffUnmap);
    if (tif == nullptr)
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, "Damaged TIFF file");
    struct Owner {
        TIFF* tif;
        ~Owner() { TIFFClose(tif); }
    } owner{tif};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t samples = 1;
    std::uint16_t bits = 1;
    std::uint16_t extra = 0;
    std::uint16_t* extraKinds = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraKinds);
    // Comes before raster is allocated, so a size over the limits throws before width * height
    // words are requested.
    CreatePicture(width, height, samples * bits, extra > 0);
    // The RGBA reader gives 0xAABBGGRR words, top row first here.
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
    char message[1024] = "";
    if (!TIFFRGBAImageOK(tif, message))
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, std::string("Unsupported TIFF file: ") + message);
    if (TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 1) == 0)
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, "Damaged TIFF file");
    for (int y = 0; y < GetHeight(); ++y) {
        PLBYTE* row = m_picture.GetLineArray()[y];
        for (int x = 0; x < GetWidth(); ++x) {
            const std::uint32_t v = raster[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
            // The RGBA reader premultiplies alpha; bitmaps keep straight colours.
            const unsigned a = extra > 0 ? TIFFGetA(v) : 255;
            // Sample 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128. Adding a / 2 rounds, min
            // holds samples above their alpha at 255, and alpha 0 is answered apart to avoid a
            // division by zero. At alpha 255 samples stay as they are.
            auto straight = [a](unsigned c) { return PLBYTE(a == 0 ? 0 : std::min(255u, (c * 255 + a / 2) / a)); };
            PutPixel(row, x, PLPixel32(straight(TIFFGetR(v)), straight(TIFFGetG(v)), straight(TIFFGetB(v)), PLBYTE(a)));
        }
    }
}

} // namespace plimaging
