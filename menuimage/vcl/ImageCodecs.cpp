/*
 * Decodes GIF, PNG and JPEG files into RGB888 images and compresses an image to JPEG bytes in
 * memory. Each reader checks the size in the file's header before it allocates the pixels, decodes
 * into a local image and assigns *out only once decoding has succeeded, so a failed read leaves
 * the caller's image as it was. The JPEG paths are split in two: an outer function owns the image
 * or the output buffer, and a helper makes the libjpeg calls that may jump back.
 */
#include "menuimage/vcl/ImageCodecs.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace vcl {
namespace {

// Compressed pictures are read whole; nothing a thumbnail needs comes near this.
constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;

// The limits are inclusive and zero is refused: 16384 x 4096 is exactly the 67108864 pixels
// allowed, 16384 x 4097 is too many. The 64-bit parameters take libpng's unsigned sizes without
// turning them negative.
bool SizeAllowed(qint64 width, qint64 height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Null when the file cannot be opened; unique_ptr then skips FileCloser, so fclose gets no null
// pointer.
std::unique_ptr<FILE, FileCloser> OpenRead(const QString& path) {
  return std::unique_ptr<FILE, FileCloser>(std::fopen(QFile::encodeName(path).constData(), "rb"));
}

// libjpeg reports fatal errors through error_exit, which must not return: jump back instead.
struct JpegError {
  // Must stay the first member: JpegErrorExit gets a pointer to base and casts it back to
  // JpegError to reach jump.
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// The default handler prints to stderr. libjpeg carries on after a warning, so one dropped here
// does not fail the decode.
void JpegSilent(j_common_ptr) {}

jpeg_error_mgr* QuietJpegErrors(JpegError* error) {
  // Fills in all the handlers, so the two replacements have to come after it.
  jpeg_std_error(&error->base);
  error->base.error_exit = JpegErrorExit;
  error->base.output_message = JpegSilent;
  return &error->base;
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

}  // namespace

bool ReadGifFile(const QString& path, QImage* out) {
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(
      DGifOpenFileName(QFile::encodeName(path).constData(), &error));
  if (!gif || !SizeAllowed(gif->SWidth, gif->SHeight)) return false;
  // Records are read one by one, so the first picture's size is checked before its pixels are
  // allocated; only the first picture is used.
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) != GIF_OK) return false;
    if (type == TERMINATE_RECORD_TYPE) return false;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) return false;
      // Graphics control block: size 4, flags (bit 0: transparency), delay, colour index.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1)) transparent = block[4];
      // The remaining sub-blocks have to be read off before the next record can be; block turns
      // null after the last one.
      while (block) {
        if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) return false;
      }
      continue;
    }
    if (type == IMAGE_DESC_RECORD_TYPE) break;
  }
  if (DGifGetImageDesc(gif.get()) != GIF_OK) return false;
  const GifImageDesc& desc = gif->Image;
  // The picture's own colour table takes precedence over the screen's.
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!map || !SizeAllowed(desc.Width, desc.Height)) return false;
  std::vector<GifPixelType> raster(static_cast<size_t>(desc.Width) * desc.Height);
  auto readRow = [&](int row) {
    return DGifGetLine(gif.get(), raster.data() + static_cast<size_t>(row) * desc.Width, desc.Width) == GIF_OK;
  };
  if (desc.Interlace) {
    // Interlaced rows arrive in four passes: every 8th from 0, every 8th from 4, every 4th
    // from 2, every 2nd from 1.
    const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    // With 10 rows the passes deliver 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
    for (int pass = 0; pass < 4; ++pass)
      for (int row = starts[pass]; row < desc.Height; row += steps[pass])
        if (!readRow(row)) return false;
  } else {
    for (int row = 0; row < desc.Height; ++row)
      if (!readRow(row)) return false;
  }

  // The picture is drawn onto a white 24-bit bitmap of the screen size; transparent pixels
  // leave the bitmap showing.
  QImage image(gif->SWidth, gif->SHeight, QImage::Format_RGB888);
  if (image.isNull()) return false;
  image.fill(Qt::white);
  for (int row = 0; row < desc.Height; ++row) {
    // The picture can lie partly outside the screen, so its rows and columns are shifted by its
    // offset and clipped one by one.
    const int y = desc.Top + row;
    if (y < 0 || y >= image.height()) continue;
    uchar* line = image.scanLine(y);
    const GifPixelType* src = raster.data() + static_cast<size_t>(row) * desc.Width;
    for (int c = 0; c < desc.Width; ++c) {
      const int x = desc.Left + c;
      const int index = src[c];
      // Without a transparent colour the variable is still -1, which no index from 0 to 255
      // equals. An index beyond the colour table leaves the pixel white.
      if (x < 0 || x >= image.width() || index == transparent || index >= map->ColorCount) continue;
      line[3 * x] = map->Colors[index].Red;
      line[3 * x + 1] = map->Colors[index].Green;
      line[3 * x + 2] = map->Colors[index].Blue;
    }
  }
  *out = image;
  return true;
}

bool ReadPngFile(const QString& path, QImage* out) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) return false;
  const QByteArray data = file.readAll();
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  // Fills in the size and the file's own format, so the output format can be set only afterwards.
  if (!png_image_begin_read_from_memory(&png, data.constData(), static_cast<size_t>(data.size())))
    return false;
  if (!SizeAllowed(png.width, png.height)) {
    png_image_free(&png);
    return false;
  }
  // Transparency is composed over white, as the picture would be drawn on a fresh bitmap.
  png.format = PNG_FORMAT_RGB;
  QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_RGB888);
  if (image.isNull()) {
    png_image_free(&png);
    return false;
  }
  png_color background{255, 255, 255};
  // QImage pads rows to 4 bytes, so the stride is passed: 5 pixels take 15 bytes of a 16-byte row.
  // This call releases libpng's state on success and on failure, so no png_image_free follows,
  // unlike in the early returns above.
  if (!png_image_finish_read(&png, &background, image.bits(),
                             static_cast<png_int_32>(image.bytesPerLine()), nullptr))
    return false;
  *out = image;
  return true;
}

namespace {

// The helpers keep every object that changes after setjmp in the caller's frame, so its value
// is well defined when libjpeg jumps back.
bool DecodeJpeg(FILE* file, QImage* image) {
  jpeg_decompress_struct cinfo;
  JpegError error;
  cinfo.err = QuietJpegErrors(&error);
  // Gives 0 when armed here and 1 when JpegErrorExit jumps back, which can happen in the libjpeg
  // calls below, so it has to precede the first of them.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  // Set after the header is read, which picks a default, and before decompression starts.
  // Greyscale and YCbCr files then come out as RGB; a conversion libjpeg lacks is a fatal error
  // and ends at the setjmp.
  cinfo.out_color_space = JCS_RGB;
  if (!SizeAllowed(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  *image = QImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                  QImage::Format_RGB888);
  // libjpeg writes straight into the image's rows, which hold three bytes a pixel.
  if (image->isNull() || cinfo.output_components != 3) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // jpeg_read_scanlines advances output_scanline, which ends the loop.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image->scanLine(static_cast<int>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// The null buffer and zero size tell jpeg_mem_dest to allocate the memory itself; it then belongs
// to the caller, who releases it with free.
struct JpegOutput {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

bool CompressJpeg(const QImage& image, int quality, JpegOutput* output) {
  jpeg_compress_struct cinfo;
  JpegError error;
  cinfo.err = QuietJpegErrors(&error);
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &output->buffer, &output->size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width());
  cinfo.image_height = static_cast<JDIMENSION>(image.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Chooses its settings from in_color_space, so it comes after that, and resets the quality, so
  // jpeg_set_quality comes after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uchar*>(image.constScanLine(static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

bool ReadJpegFile(const QString& path, QImage* out) {
  auto file = OpenRead(path);
  if (!file) return false;
  QImage image;
  if (!DecodeJpeg(file.get(), &image)) return false;
  *out = image;
  return true;
}

QByteArray EncodeJpeg(const QImage& source, int quality) {
  if (source.isNull()) return {};
  // CompressJpeg declares three components a pixel, so other formats are converted first.
  const QImage image = source.convertToFormat(QImage::Format_RGB888);
  JpegOutput output;
  const bool ok = CompressJpeg(image, quality, &output);
  QByteArray result;
  // QByteArray copies the bytes, so libjpeg's buffer is no longer needed afterwards.
  if (ok) result = QByteArray(reinterpret_cast<const char*>(output.buffer), static_cast<qsizetype>(output.size));
  std::free(output.buffer);
  return result;
}

}  // namespace vcl
