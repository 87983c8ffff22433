#include "menuimage/ImageFiles.h"

#include "menuimage/vcl/ImageCodecs.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
// Bitmaps are read whole; nothing a thumbnail needs comes near this.
constexpr qint64 kMaxBmpBytes = 512LL * 1024 * 1024;
}  // namespace

bool LoadImageFile(const QString& path, QImage* bitmap) {
  const QString ext = QFileInfo(path).suffix().toLower();
  QImage picture;
  bool ok = false;
  if (ext == QLatin1String("bmp")) {
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly) && file.size() <= kMaxBmpBytes &&
         vcl::ReadBmp(file.readAll(), &picture);
  } else if (ext == QLatin1String("gif")) {
    ok = vcl::ReadGifFile(path, &picture);
  } else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) {
    ok = vcl::ReadJpegFile(path, &picture);
  } else if (ext == QLatin1String("png")) {
    ok = vcl::ReadPngFile(path, &picture);
  }
  if (!ok || picture.isNull()) return false;
  *bitmap = picture.convertToFormat(QImage::Format_RGB888);
  return true;
}

bool SaveJpeg(const QString& path, const QImage& bitmap) {
  const QByteArray data = vcl::EncodeJpeg(bitmap, 100);
  if (data.isEmpty()) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(data) != data.size()) return false;
  return file.commit();
}
