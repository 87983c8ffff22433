#pragma once

#include <QImage>
#include <QString>

/// Loads a thumbnail source by its extension (compared in lower case): bmp, gif, jpg/jpeg, png.
/// Gives a 24-bit picture; false for any other extension or any failure, leaving *bitmap as it was
/// and saying why in *why (a sentence: a folder, an empty file, a picture too large, damaged).
bool LoadImageFile(const QString& path, QImage* bitmap, QString* why = nullptr);

/// Saves a picture as a baseline JPEG at quality 100; the file is replaced only once the whole
/// image is on the disk, so a failure keeps the file that was there. False on any failure,
/// with why in *reason.
bool SaveJpeg(const QString& path, const QImage& bitmap, QString* reason);
