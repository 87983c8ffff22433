#pragma once

#include <QByteArray>
#include <QString>

namespace vcl {

/// Replaces a file with the bytes given, whole or not at all. The bytes go to a new file
/// beside it, reach the disk (fsync) and are renamed over it, so a failure at any point
/// (the folder, a full disk, the flush, the rename) leaves the file that was there byte for
/// byte and no new file behind. A symbolic link is followed: the file it names is replaced
/// and keeps its permission bits. False with the system's reason in *reason when given
/// ("No space left on device").
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* reason);

}  // namespace vcl
