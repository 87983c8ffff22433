#pragma once

#include <QImage>
#include <QString>

/// Loads a thumbnail source by its extension (compared in lower case): bmp, gif, jpg/jpeg, png.
/// Gives a 24-bit picture; false for any other extension or any failure, leaving *bitmap as it was.
bool LoadImageFile(const QString& path, QImage* bitmap);

/// Saves a picture as a baseline JPEG at quality 100; the file is replaced only once the whole
/// image is written. False on any failure.
bool SaveJpeg(const QString& path, const QImage& bitmap);
