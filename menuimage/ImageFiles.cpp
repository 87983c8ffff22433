/*
 * Reads thumbnail sources and writes JPEG pictures, leaving the pixel work to the vcl codecs.
 * Loading runs from cheap checks to costly ones: folder, extension, opening, size, then the
 * decoder that the extension selects. A failed decode is followed by a second look at the header,
 * only to word the reason. The caller's image is assigned after the last check.
 */
#include "menuimage/ImageFiles.h"

#include "menuimage/vcl/ImageCodecs.h"
#include "menuimage/vcl/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {
// Bitmaps are read whole; nothing a thumbnail needs comes near this.
constexpr qint64 kMaxBmpBytes = 512LL * 1024 * 1024;
}  // namespace

bool LoadImageFile(const QString& path, QImage* bitmap, QString* why) {
  const QFileInfo info(path);
  const QString ext = info.suffix().toLower();
  auto fail = [why](const QString& text) {
    if (why) *why = text;
    return false;
  };
  // Comes before the extension test, so a folder named "a.png" is reported as a folder.
  if (info.isDir()) return fail(QStringLiteral("It is a folder, not a picture."));
  const bool known = ext == QLatin1String("bmp") || ext == QLatin1String("gif") || ext == QLatin1String("jpg") ||
                     ext == QLatin1String("jpeg") || ext == QLatin1String("png");
  if (!known) return fail(QStringLiteral("Thumbnails are read from bmp, gif, jpg and png files only."));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("It cannot be read: %1.").arg(file.errorString()));
  if (file.size() == 0) return fail(QStringLiteral("The file is empty."));
  QImage picture;
  bool ok = false;
  if (ext == QLatin1String("bmp")) {
    // The size test must stay on the left: it short-circuits, so readAll never loads a file over
    // the limit.
    ok = file.size() <= kMaxBmpBytes && vcl::ReadBmp(file.readAll(), &picture);
  } else if (ext == QLatin1String("gif")) {
    ok = vcl::ReadGifFile(path, &picture);
  } else if (ext == QLatin1String("png")) {
    ok = vcl::ReadPngFile(path, &picture);
  } else {
    ok = vcl::ReadJpegFile(path, &picture);
  }
  if (!ok || picture.isNull()) {
    // The readers refuse a picture too large for a thumbnail before its pixels are read; its
    // header tells the two kinds of failure apart.
    const QSize size = QImageReader(path).size();
    // The cast keeps the product out of 32-bit range trouble: 50000 x 50000 is 2.5 billion. An
    // unreadable header gives -1 x -1, which passes these tests and ends in the "damaged" text.
    if (size.width() > vcl::kMaxPictureSide || size.height() > vcl::kMaxPictureSide ||
        qint64(size.width()) * size.height() > vcl::kMaxPicturePixels)
      return fail(QStringLiteral("The picture is %1 x %2 pixels, more than a thumbnail source may have (%3).")
                      .arg(size.width())
                      .arg(size.height())
                      .arg(vcl::kMaxPicturePixels));
    return fail(QStringLiteral("The file is damaged or is not a %1 picture.").arg(ext.toUpper()));
  }
  *bitmap = picture.convertToFormat(QImage::Format_RGB888);
  return true;
}

bool SaveJpeg(const QString& path, const QImage& bitmap, QString* reason) {
  const QByteArray data = vcl::EncodeJpeg(bitmap, 100);
  // An empty array means the encoder failed. Returning here leaves the file at path untouched.
  if (data.isEmpty()) {
    if (reason) *reason = QStringLiteral("The picture could not be encoded.");
    return false;
  }
  return vcl::WriteWholeFile(path, data, reason);
}
