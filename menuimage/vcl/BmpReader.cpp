/*
 * Decodes a bitmap held in memory into a 24-bit RGB image. ReadBmp takes size, depth, compression
 * and colour masks from the header, checks them against the picture limits and the data length,
 * then reads the palette and converts the rows. Run-length data first goes through DecodeRle,
 * which yields one index per pixel; other data is read straight from the padded rows. The output
 * image is assigned only on success.
 */
#include "menuimage/vcl/ImageCodecs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vcl {
namespace {

// Windows bitmap file: a 14-byte file header, then an info header of 12 (OS/2 core) or at
// least 40 bytes, an optional colour table, and the pixel rows, bottom-up unless the height is
// negative, each padded to four bytes.
constexpr int kFileHeaderSize = 14;
constexpr int kCoreHeaderSize = 12;
constexpr int kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;

std::uint32_t Le32(const unsigned char* p) {
  // The top byte is made unsigned before shifting, as a value of 128 or more moved up by 24 bits
  // does not fit a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Spreads a masked channel over 0-255.
int Channel(std::uint32_t pixel, std::uint32_t mask) {
  // Also guards the loop below, which would never find a set bit in an empty mask.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  // The largest value the channel can hold. Mask 0x7C00 gives shift 10 and max 31, so a stored 16
  // becomes 16 * 255 / 31 = 131.
  const std::uint32_t max = mask >> shift;
  return static_cast<int>(static_cast<std::uint64_t>((pixel & mask) >> shift) * 255 / max);
}

// Expands RLE8 and RLE4 runs into one index a pixel; false on a run past the picture.
// Pixels past the end of a row are dropped until the next end of line; the column stops at the
// row's width, so long runs neither overflow it nor cost time for pixels that are never stored.
bool DecodeRle(const unsigned char* src, qint64 size, bool four, int width, int height,
               std::vector<std::uint8_t>* indexes) {
  // Pixels that the data jumps over or never reaches keep index 0.
  indexes->assign(static_cast<size_t>(width) * height, 0);
  qint64 i = 0;
  int x = 0, y = 0;
  // Stores the first `count` of pixel(k) that still fall inside the row, then moves past all.
  auto run = [&](int count, auto pixel) {
    // With width 10, x 8 and count 5, two pixels are stored and x stops at 10. Below the last row
    // nothing is stored.
    const int stored = y < height ? std::min(count, width - x) : 0;
    std::uint8_t* row = indexes->data() + static_cast<size_t>(y < height ? y : 0) * width;
    for (int k = 0; k < stored; ++k) row[x + k] = static_cast<std::uint8_t>(pixel(k));
    x = std::min(x + count, width);
  };
  while (i + 1 < size) {
    const int count = src[i], value = src[i + 1];
    i += 2;
    if (count > 0) {
      // An RLE4 run alternates the two halves of its byte, high half first: count 5 with 0x12
      // gives 1, 2, 1, 2, 1.
      run(count, [&](int k) { return four ? ((k & 1) ? value & 15 : value >> 4) : value; });
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      // A jump needs two more bytes: how far to move right and how many rows to move on.
      if (i + 1 >= size) return false;
      x = std::min(x + src[i], width);
      y += src[i + 1];
      i += 2;
    } else {
      // Literal RLE4 pixels are packed two to a byte: 5 pixels take 3 bytes, and the step at the
      // end skips 4.
      const qint64 bytes = four ? (value + 1) / 2 : value;
      if (i + bytes > size) return false;
      const unsigned char* data = src + i;
      run(value, [&](int k) {
        const int b = data[four ? k / 2 : k];
        return four ? ((k & 1) ? b & 15 : b >> 4) : b;
      });
      i += (bytes + 1) & ~1;  // absolute runs are word-aligned
    }
    // y may equal height, because an end of line after the last row leaves it there.
    if (y > height) return false;
  }
  // Data that stops without an end marker is accepted as far as it went.
  return true;
}

}  // namespace

bool ReadBmp(const QByteArray& data, QImage* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
  const qint64 size = data.size();
  if (size < kFileHeaderSize + kCoreHeaderSize || p[0] != 'B' || p[1] != 'M') return false;
  const std::uint32_t pixelOffset = Le32(p + 10);
  const std::uint32_t headerSize = Le32(p + kFileHeaderSize);
  const unsigned char* h = p + kFileHeaderSize;
  // 64 bits wide, so negating even the lowest 32-bit height cannot overflow.
  qint64 width = 0, height = 0;
  int bits = 0;
  std::uint32_t compression = kBiRgb, paletteCount = 0;
  int paletteEntry = 4;
  std::uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
  if (headerSize == kCoreHeaderSize) {
    width = Le16(h + 4);
    height = static_cast<std::int16_t>(Le16(h + 6));
    bits = Le16(h + 10);
    paletteEntry = 3;
  } else if (headerSize >= kInfoHeaderSize && size >= kFileHeaderSize + kInfoHeaderSize) {
    width = static_cast<std::int32_t>(Le32(h + 4));
    height = static_cast<std::int32_t>(Le32(h + 8));
    bits = Le16(h + 14);
    compression = Le32(h + 16);
    paletteCount = Le32(h + 32);
    if (compression == kBiBitfields) {
      // The masks start at byte 54 in either case, directly after a 40-byte header or inside a
      // longer one.
      const qint64 at = kFileHeaderSize + (headerSize > kInfoHeaderSize ? kInfoHeaderSize : headerSize);
      if (at + 12 > size) return false;
      for (int c = 0; c < 3; ++c) masks[c] = Le32(p + at + 4 * c);
    } else if (bits == 16) {
      // Without masks in the file, 16-bit pixels hold five bits per channel.
      masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    }
  } else {
    return false;
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
      width * height > kMaxPicturePixels)
    return false;
  const bool indexed = bits == 1 || bits == 4 || bits == 8;
  if (!indexed && bits != 16 && bits != 24 && bits != 32) return false;
  if (compression == kBiRle8 && bits != 8) return false;
  if (compression == kBiRle4 && bits != 4) return false;
  if (compression == kBiBitfields && bits != 16 && bits != 32) return false;
  if (compression > kBiBitfields) return false;

  QRgb palette[256] = {};
  if (indexed) {
    const std::uint32_t maxEntries = 1u << bits;
    // A count of zero, or one above what the depth can address, stands for the full table, such as
    // 256 entries at 8 bits. Indexes past a shorter table come out black.
    const std::uint32_t entries = paletteCount == 0 || paletteCount > maxEntries ? maxEntries : paletteCount;
    const qint64 at = kFileHeaderSize + headerSize +
                      (compression == kBiBitfields ? 12 : 0);
    if (at + static_cast<qint64>(entries) * paletteEntry > size) return false;
    for (std::uint32_t i = 0; i < entries; ++i) {
      const unsigned char* e = p + at + static_cast<qint64>(i) * paletteEntry;
      palette[i] = qRgb(e[2], e[1], e[0]);
    }
  }
  if (pixelOffset >= size) return false;
  const unsigned char* pixels = p + pixelOffset;
  const qint64 available = size - pixelOffset;

  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB888);
  if (image.isNull()) return false;
  const int w = static_cast<int>(width), ht = static_cast<int>(height);
  auto rowOf = [&](int fileRow) { return topDown ? fileRow : ht - 1 - fileRow; };

  if (compression == kBiRle8 || compression == kBiRle4) {
    std::vector<std::uint8_t> indexes;
    if (!DecodeRle(pixels, available, compression == kBiRle4, w, ht, &indexes)) return false;
    for (int r = 0; r < ht; ++r) {
      uchar* line = image.scanLine(rowOf(r));
      for (int x = 0; x < w; ++x) {
        const QRgb c = palette[indexes[static_cast<size_t>(r) * w + x]];
        line[3 * x] = static_cast<uchar>(qRed(c));
        line[3 * x + 1] = static_cast<uchar>(qGreen(c));
        line[3 * x + 2] = static_cast<uchar>(qBlue(c));
      }
    }
    *out = image;
    return true;
  }

  // Row length rounded up to four bytes: 5 pixels of 24 bits need 15 bytes and take 16. The test
  // below covers all rows, so the loop needs none.
  const qint64 stride = ((width * bits + 31) / 32) * 4;
  if (stride * height > available) return false;
  for (int r = 0; r < ht; ++r) {
    const unsigned char* src = pixels + stride * r;
    uchar* line = image.scanLine(rowOf(r));
    for (int x = 0; x < w; ++x) {
      int red = 0, green = 0, blue = 0;
      if (indexed) {
        const int perByte = 8 / bits;
        const int byte = src[x / perByte];
        // The leftmost pixel sits in the highest bits: at 4 bits, x 0 uses shift 4 and x 1 shift
        // 0.
        const int shift = 8 - bits * (x % perByte + 1);
        const QRgb c = palette[(byte >> shift) & ((1 << bits) - 1)];
        red = qRed(c), green = qGreen(c), blue = qBlue(c);
      } else if (bits == 24) {
        blue = src[3 * x], green = src[3 * x + 1], red = src[3 * x + 2];
      } else {
        // With the default masks the top byte of a 32-bit pixel is ignored.
        const std::uint32_t v = bits == 16 ? Le16(src + 2 * x) : Le32(src + 4 * x);
        red = Channel(v, masks[0]), green = Channel(v, masks[1]), blue = Channel(v, masks[2]);
      }
      line[3 * x] = static_cast<uchar>(red);
      line[3 * x + 1] = static_cast<uchar>(green);
      line[3 * x + 2] = static_cast<uchar>(blue);
    }
  }
  *out = image;
  return true;
}

}  // namespace vcl
