#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vcl {

// Readers of thumbnail sources. Each gives a 24-bit picture (RGB888) and false for anything it
// cannot read; none trusts the file's counts, and none allocates beyond kMaxPicturePixels.
inline constexpr qint64 kMaxPicturePixels = 64LL * 1024 * 1024;
inline constexpr int kMaxPictureSide = 32768;

bool ReadBmp(const QByteArray& data, QImage* out);
bool ReadGifFile(const QString& path, QImage* out);
bool ReadPngFile(const QString& path, QImage* out);
bool ReadJpegFile(const QString& path, QImage* out);

/// Compresses a picture as a baseline JPEG at the given quality (0-100); empty on failure.
QByteArray EncodeJpeg(const QImage& image, int quality);

}  // namespace vcl
