/*
 * Feeds pictures to the image readers and the JPEG writer and checks the pixels, sizes and
 * refusals that come back. Small helpers assemble BMP files in memory, so a test can set the
 * header fields, palette and row data by itself and hand the bytes straight to vcl::ReadBmp. The
 * later tests go through the disk instead: they write pictures with Qt, by hand or with the
 * convert tool into a temporary folder, then call LoadImageFile or SaveJpeg on the paths. Most
 * checks are tables of rows, with the row's name traced so that a failure says which picture
 * broke.
 */
#include "menuimage/ImageFiles.h"

#include "menuimage/vcl/ImageCodecs.h"
#include "tests/menuimage/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdint>
#include <vector>

namespace {

// Low byte first, as BMP stores its numbers, whatever the byte order of the machine.
void Put16(QByteArray& b, int v) {
  b += char(v & 0xFF);
  b += char((v >> 8) & 0xFF);
}
// A negative value comes out in two's complement, which is how a top-down height is written: -2
// gives fe ff ff ff.
void Put32(QByteArray& b, std::int64_t v) {
  for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
}

// A bitmap file with a 40-byte info header; rows are given already padded, in file order.
QByteArray Bmp(int width, int height, int bits, int compression, const QByteArray& palette,
               const QByteArray& pixels, const QByteArray& masks = {}) {
  // The pixel offset counts all that precedes the pixels: a 2 x 2 picture of 24 bits without masks
  // or palette has its pixels at 14 + 40 = 54 and, with 16 bytes of rows, a file size of 70. The
  // masks must come before the palette, straight after the info header, where a bitfields reader
  // looks for them.
  QByteArray b = "BM";
  const int offset = 14 + 40 + masks.size() + palette.size();
  Put32(b, offset + pixels.size());
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, 40);
  Put32(b, width);
  Put32(b, height);
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, compression);
  Put32(b, pixels.size());
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, palette.size() / 4);
  Put32(b, 0);
  return b + masks + palette + pixels;
}

// BMP palette entries are blue, green, red and a zero byte, the reverse of how QRgb is written.
QByteArray Palette(std::initializer_list<QRgb> colours) {
  QByteArray p;
  for (QRgb c : colours) {
    const char entry[4] = {char(qBlue(c)), char(qGreen(c)), char(qRed(c)), 0};
    p += QByteArray(entry, 4);
  }
  return p;
}

// The alpha byte is masked off because QImage::pixel gives 0xFF there for an opaque picture, while
// the colour constants have 0.
QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

const QRgb kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;

}  // namespace

// Rows are padded to four bytes, so two 24-bit pixels take 6 + 2. In the 1-bit row, 81 80 sets
// pixels 0, 7 and 8, the last from the second byte. In the 16-bit row, 00 7c is 0x7C00, the five
// red bits. The bitfields row puts red in the top byte, so a reader that ignored the masks would
// get other colours. In the RLE8 row, 04 01 is four pixels of colour 1 and 00 00 ends the line.
TEST(ImageFilesTest, BitmapsOfEveryDepthRead) {
  // Pictures are 2 x 2 (1-bit: 9 x 1): red, green on top; blue, white below.
  const QByteArray bgr24Bottom = QByteArray::fromHex("ff0000ffffff0000"  // blue, white, pad
                                                     "0000ff00ff000000");  // red, green, pad
  struct Row {
    const char* name;
    QByteArray file;
    // Only the listed points are checked, in picture coordinates with the top row as 0, whichever
    // order the file stores its rows in.
    std::vector<std::pair<QPoint, QRgb>> expect;
  } rows[] = {
      {"24-bit bottom-up", Bmp(2, 2, 24, 0, {}, bgr24Bottom),
       {{{0, 0}, kRed}, {{1, 0}, kGreen}, {{0, 1}, kBlue}, {{1, 1}, kWhite}}},
      {"24-bit top-down", Bmp(2, -2, 24, 0, {}, QByteArray::fromHex("0000ff00ff000000ff0000ffffff0000")),
       {{{0, 0}, kRed}, {{1, 0}, kGreen}, {{0, 1}, kBlue}, {{1, 1}, kWhite}}},
      {"8-bit palette", Bmp(2, 2, 8, 0, Palette({kRed, kGreen, kBlue, kWhite}), QByteArray::fromHex("02030000" "00010000")),
       {{{0, 0}, kRed}, {{1, 0}, kGreen}, {{0, 1}, kBlue}, {{1, 1}, kWhite}}},
      {"4-bit palette", Bmp(2, 2, 4, 0, Palette({kRed, kGreen, kBlue, kWhite}), QByteArray::fromHex("23000000" "01000000")),
       {{{0, 0}, kRed}, {{1, 0}, kGreen}, {{0, 1}, kBlue}, {{1, 1}, kWhite}}},
      {"1-bit across a byte", Bmp(9, 1, 1, 0, Palette({kBlack, kWhite}), QByteArray::fromHex("81800000")),
       {{{0, 0}, kWhite}, {{1, 0}, kBlack}, {{7, 0}, kWhite}, {{8, 0}, kWhite}}},
      {"16-bit 555", Bmp(2, 1, 16, 0, {}, QByteArray::fromHex("007c1f00")), {{{0, 0}, kRed}, {{1, 0}, kBlue}}},
      {"32-bit bitfields",
       Bmp(2, 1, 32, 3, {}, QByteArray::fromHex("000000ff" "0000ff00"),
           QByteArray::fromHex("000000ff" "0000ff00" "00ff0000")),
       {{{0, 0}, kRed}, {{1, 0}, kGreen}}},
      {"RLE8", Bmp(4, 2, 8, 1, Palette({kRed, kGreen}), QByteArray::fromHex("0401" "0000" "0200" "0201" "0001")),
       {{{0, 0}, kRed}, {{1, 0}, kRed}, {{2, 0}, kGreen}, {{3, 0}, kGreen}, {{0, 1}, kGreen}, {{3, 1}, kGreen}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QImage image;
    // A failed read ends the whole test, not just this row, since there would be no pixels to look
    // at.
    ASSERT_TRUE(vcl::ReadBmp(row.file, &image));
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    for (const auto& [point, colour] : row.expect) EXPECT_EQ(At(image, point.x(), point.y()), colour) << point.x() << "," << point.y();
  }
}

// 8,500,000 runs of 255 pixels add up to 2,167,500,000, just over the int limit of 2,147,483,647.
// A column that wrapped to a negative number would pass a plain "less than width" check and lead
// to a write outside the row.
TEST(ImageFilesTest, RleRunsPastTheRowEndAreDropped) {
  // Enough full runs on one row to carry a column count past the range of an int.
  constexpr int kRuns = 8'500'000;
  QByteArray runs = QByteArray::fromHex("0201" "0000");  // row 0: two of colour 1, end of line
  QByteArray full(2 * kRuns, char(0xff));
  // Each run is a pair of count and colour: the even bytes stay 255 and the odd ones become colour
  // 1.
  for (int k = 1; k < full.size(); k += 2) full[k] = 1;
  runs += full;
  // The absolute run holds four pixels of colour 0, red, so any of them landing in the row would
  // show against the green. Its length is even and needs no padding byte.
  runs += QByteArray::fromHex("0004" "00000000" "0001");  // absolute run past the row, then the end
  QImage image;
  ASSERT_TRUE(vcl::ReadBmp(Bmp(3, 2, 8, 1, Palette({kRed, kGreen}), runs), &image));
  // Bottom-up: file row 0 is the picture's last row.
  EXPECT_EQ(At(image, 0, 1), kGreen);
  EXPECT_EQ(At(image, 1, 1), kGreen);
  // The first line of the file stopped after two pixels; the third was never written and has
  // colour 0 of the palette, red.
  EXPECT_EQ(At(image, 2, 1), kRed);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(At(image, x, 0), kGreen) << x;
}

TEST(ImageFilesTest, BrokenBitmapsAreRefused) {
  // 54 bytes of headers and 16 of rows, 70 in all; several rows below spoil this one file.
  const QByteArray good = Bmp(2, 2, 24, 0, {}, QByteArray(16, '\0'));
  QByteArray badOffset = good;
  // Byte 10 is the low byte of the pixel offset, which goes from 54 to 240, past the 70 bytes of
  // the file.
  badOffset[10] = char(0xF0);
  struct Row {
    const char* name;
    QByteArray file;
  } rows[] = {
      {"empty", {}},
      {"not a bitmap", QByteArray("PK\3\4") + QByteArray(60, '\0')},
      {"truncated pixels", good.left(good.size() - 1)},
      {"header only", good.left(20)},
      {"zero width", Bmp(0, 2, 24, 0, {}, QByteArray(16, '\0'))},
      {"huge", Bmp(100000, 100000, 24, 0, {}, QByteArray(16, '\0'))},
      {"odd depth", Bmp(2, 2, 7, 0, {}, QByteArray(16, '\0'))},
      {"RLE8 on 24 bits", Bmp(2, 2, 24, 1, {}, QByteArray(16, '\0'))},
      {"pixels past the end", badOffset},
      {"palette past the end", Bmp(2, 2, 8, 0, Palette({kRed}), {}).left(58)},
      {"RLE run past the data", Bmp(4, 2, 8, 1, Palette({kRed}), QByteArray::fromHex("00ff01"))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QImage image;
    EXPECT_FALSE(vcl::ReadBmp(row.file, &image));
  }
}

TEST(ImageFilesTest, EachKindLoadsByItsExtensionInAnyCase) {
  const QString dir = TempDir();
  QImage picture(40, 20, QImage::Format_RGB888);
  picture.fill(QColor(200, 30, 60));
  QImage withAlpha(8, 8, QImage::Format_ARGB32);
  // Qt::transparent is black with zero alpha, so a loader that merely dropped the alpha would give
  // black, not the white expected below.
  withAlpha.fill(Qt::transparent);
  ASSERT_TRUE(picture.save(dir + QStringLiteral("/a.JPG"), "JPEG", 95));
  ASSERT_TRUE(picture.save(dir + QStringLiteral("/b.png"), "PNG"));
  ASSERT_TRUE(withAlpha.save(dir + QStringLiteral("/clear.PNG"), "PNG"));
  QFile bmp(dir + QStringLiteral("/c.Bmp"));
  ASSERT_TRUE(bmp.open(QIODevice::WriteOnly));
  bmp.write(Bmp(2, 2, 24, 0, {}, QByteArray::fromHex("0000ffffffff00000000ff00ff000000")));
  bmp.close();
  // Sixteen rows are enough to put rows in each of the four passes of an interlaced GIF, which
  // stores them as 0, 8, 4, 12, 2, 6 and so on.
  ASSERT_TRUE(RunTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("6x16"),
                                                  QStringLiteral("gradient:black-white"), dir + QStringLiteral("/plain.gif")}));
  ASSERT_TRUE(RunTool(QStringLiteral("convert"), {dir + QStringLiteral("/plain.gif"), QStringLiteral("-interlace"),
                                                  QStringLiteral("GIF"), dir + QStringLiteral("/laced.gif")}));
  ASSERT_TRUE(RunTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("4x4"), QStringLiteral("xc:red"),
                                                  QStringLiteral("-transparent"), QStringLiteral("red"),
                                                  dir + QStringLiteral("/clear.gif")}));
  QFile tif(dir + QStringLiteral("/d.tif"));
  ASSERT_TRUE(tif.open(QIODevice::WriteOnly));
  tif.write("II*\0");
  tif.close();
  struct Row {
    const char* file;
    bool ok;
    QSize size;
  } rows[] = {
      {"a.JPG", true, {40, 20}},     {"b.png", true, {40, 20}},   {"clear.PNG", true, {8, 8}},
      {"c.Bmp", true, {2, 2}},       {"plain.gif", true, {6, 16}}, {"laced.gif", true, {6, 16}},
      {"clear.gif", true, {4, 4}},   {"d.tif", false, {}},         {"missing.png", false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    // The 3 x 3 picture is a marker: a failed load must leave the caller's image as it was, which
    // the size check in the other branch shows.
    QImage image(3, 3, QImage::Format_RGB888);
    EXPECT_EQ(LoadImageFile(dir + u'/' + QString::fromLatin1(row.file), &image), row.ok);
    if (row.ok) {
      EXPECT_EQ(image.size(), row.size);
      EXPECT_EQ(image.format(), QImage::Format_RGB888);
    } else {
      EXPECT_EQ(image.size(), QSize(3, 3));
    }
  }
  QImage jpeg, clear, plain, laced;
  ASSERT_TRUE(LoadImageFile(dir + QStringLiteral("/a.JPG"), &jpeg));
  // JPEG is lossy, so the red of 200 is only held to within 4.
  EXPECT_NEAR(qRed(jpeg.pixel(20, 10)), 200, 4);
  ASSERT_TRUE(LoadImageFile(dir + QStringLiteral("/clear.PNG"), &clear));
  EXPECT_EQ(At(clear, 3, 3), kWhite);  // transparency shows the fresh white bitmap
  ASSERT_TRUE(LoadImageFile(dir + QStringLiteral("/clear.gif"), &clear));
  EXPECT_EQ(At(clear, 1, 1), kWhite);
  ASSERT_TRUE(LoadImageFile(dir + QStringLiteral("/plain.gif"), &plain));
  ASSERT_TRUE(LoadImageFile(dir + QStringLiteral("/laced.gif"), &laced));
  // Equal pictures mean that the interlaced rows were put back in order.
  EXPECT_EQ(plain, laced);
  // Guards the comparison above against two blank pictures, which would be equal too: the gradient
  // must get lighter downwards.
  EXPECT_LT(qRed(plain.pixel(0, 0)), qRed(plain.pixel(0, 15)));
}

TEST(ImageFilesTest, CorruptFilesWithGoodExtensionsFail) {
  const QString dir = TempDir();
  QImage picture(64, 64, QImage::Format_RGB888);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(dir + QStringLiteral("/whole.jpg"), "JPEG"));
  ASSERT_TRUE(picture.save(dir + QStringLiteral("/whole.png"), "PNG"));
  // Copies the first keep bytes of a file. Both files close when the lambda returns, so the
  // shortened copy is complete on disk before it is loaded.
  auto cut = [&](const QString& from, const QString& to, int keep) {
    QFile in(dir + u'/' + from);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QFile out(dir + u'/' + to);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(in.readAll().left(keep));
  };
  cut(QStringLiteral("whole.jpg"), QStringLiteral("head.jpg"), 40);
  // The PNG signature and the IHDR chunk take 8 + 25 = 33 bytes, so the cut file still states a
  // valid size and only fails later, at its picture data.
  cut(QStringLiteral("whole.png"), QStringLiteral("head.png"), 60);
  QFile junk(dir + QStringLiteral("/junk.gif"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("GIF89a\xff\xff\xff\xff garbage");
  junk.close();
  // A 60000 x 60000 screen with a 60000 x 60000 picture and no pixel data.
  QFile huge(dir + QStringLiteral("/huge.gif"));
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  // Numbers in a GIF are low byte first: 60 ea is 0xEA60, 60000. At three bytes a pixel such a
  // picture would need 10.8 GB, asked for by a file of a few dozen bytes.
  huge.write(QByteArray::fromHex("474946383961" "60ea60ea" "000000" "2c" "00000000" "60ea60ea" "00" "3b"));
  huge.close();
  ASSERT_TRUE(RunTool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("xc:red"),
                                                  dir + QStringLiteral("/whole.gif")}));
  cut(QStringLiteral("whole.gif"), QStringLiteral("head.gif"), 30);
  for (const char* name : {"head.jpg", "head.png", "junk.gif", "huge.gif", "head.gif"}) {
    SCOPED_TRACE(name);
    QImage image;
    EXPECT_FALSE(LoadImageFile(dir + u'/' + QString::fromLatin1(name), &image));
    // The image started out null and must still be, so no half-decoded picture reaches the caller.
    EXPECT_TRUE(image.isNull());
  }
}

TEST(ImageFilesTest, SaveJpegWritesQualityHundredOrFails) {
  const QString dir = TempDir();
  QImage picture(704, 480, QImage::Format_RGB888);
  picture.fill(QColor(0, 128, 128));
  // Passing no reason string is allowed; here it goes with a save that succeeds.
  ASSERT_TRUE(SaveJpeg(dir + QStringLiteral("/out.jpg"), picture, nullptr));
  QImage back;
  ASSERT_TRUE(LoadImageFile(dir + QStringLiteral("/out.jpg"), &back));
  EXPECT_EQ(back.size(), picture.size());
  // The pixels need not match exactly after JPEG coding, but a flat colour must come back with a
  // mean difference below 1.
  EXPECT_LT(MeanDifference(back, picture), 1.0);
  QString reason;
  EXPECT_FALSE(SaveJpeg(dir + QStringLiteral("/no/such/folder/out.jpg"), picture, &reason));
  // This is the system's own wording for a missing path, so the check depends on the platform and
  // its language.
  EXPECT_EQ(reason, QStringLiteral("No such file or directory"));
  EXPECT_FALSE(SaveJpeg(dir + QStringLiteral("/null.jpg"), QImage(), &reason));
  // The same string still holds the message of the failed save before, so this also shows that it
  // is replaced.
  EXPECT_EQ(reason, QStringLiteral("The picture could not be encoded."));
  // A picture that cannot be encoded must not leave an empty file behind.
  EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/null.jpg")));
}
