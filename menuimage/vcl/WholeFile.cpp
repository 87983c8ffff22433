#include "menuimage/vcl/WholeFile.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {
namespace {

// The file a path names once its links are followed (at most 128, as a loop of links
// must end somewhere); a link to a file not there yet names that file.
QString LinkTarget(const QString& path) {
  QFileInfo info(path);
  for (int depth = 0; depth < 128 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
  return info.filePath();
}

bool WriteAll(int fd, const char* data, qsizetype size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

}  // namespace

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* reason) {
  const QByteArray target = QFile::encodeName(LinkTarget(path));
  // Only a regular file is replaced: a rename would put a file in place of a device or a
  // pipe (or fail over a folder).
  struct stat there {};
  if (::stat(target.constData(), &there) == 0 && !S_ISREG(there.st_mode)) {
    if (reason) *reason = QString::fromLocal8Bit(std::strerror(S_ISDIR(there.st_mode) ? EISDIR : EINVAL));
    return false;
  }
  // A name of this process's own beside the file: a rename does not cross file systems.
  static std::atomic<unsigned> counter{0};
  QByteArray temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = target + ".tmp-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(++counter);
    // 0666 less the user's umask, as any new file gets.
    fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    // The file replaced keeps who may read and write it.
    if (there.st_mode != 0 && ::fchmod(fd, there.st_mode & 07777) != 0) error = errno;
    if (!error && !WriteAll(fd, bytes.constData(), bytes.size())) error = errno;
    // A file system that cannot flush (EINVAL, EROFS) has nothing to flush.
    if (!error && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    // close() may be the first to hear of a write the disk refused.
    if (::close(fd) != 0 && !error && errno != EINTR) error = errno;
    if (!error && ::rename(temporary.constData(), target.constData()) != 0) error = errno;
    if (error) ::unlink(temporary.constData());
  }
  if (error && reason) *reason = QString::fromLocal8Bit(std::strerror(error));
  return !error;
}

}  // namespace vcl
