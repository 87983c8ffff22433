#include "menuimage/Just1_32.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

namespace {

// A hand-over is a 4-byte big-endian length and that many bytes of UTF-8 path.
constexpr quint32 kMaxMessageBytes = 64 * 1024;

QString UserName() {
  QString name = qEnvironmentVariable("USER");
  if (name.isEmpty()) name = qEnvironmentVariable("LOGNAME");
  QString safe;
  for (QChar c : name)
    safe += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' || c == u'-' ? c : QChar(u'_');
  return safe.isEmpty() ? QStringLiteral("user") : safe;
}

}  // namespace

QString TJustOne32::GuardBase() {
  QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (dir.isEmpty() || !QDir::isAbsolutePath(dir) || !QDir(dir).exists()) dir = QDir::tempPath();
  return dir + QStringLiteral("/tamberlin-") + UserName();
}

TPreviousInstance::TPreviousInstance()
    : m_lock(std::make_unique<QLockFile>(TJustOne32::GuardBase() + QStringLiteral(".lock"))) {
  m_lock->setStaleLockTime(0);  // stale only when its owner is gone
  m_previous = !m_lock->tryLock(0);
}

bool TJustOne32::Listen(THandler handler) {
  m_handler = std::move(handler);
  const QString name = GuardBase() + QStringLiteral(".socket");
  // Only the lock holder listens, so a socket file left behind is a dead copy's.
  QLocalServer::removeServer(name);
  m_server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_server.listen(name)) return false;
  connect(&m_server, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Receive(socket); });
      Receive(socket);
    }
  });
  return true;
}

void TJustOne32::Receive(QLocalSocket* socket) {
  if (socket->property("done").toBool()) return;
  if (socket->bytesAvailable() < 4) return;
  const QByteArray head = socket->peek(4);
  const quint32 length = (quint32(uchar(head[0])) << 24) | (quint32(uchar(head[1])) << 16) |
                         (quint32(uchar(head[2])) << 8) | quint32(uchar(head[3]));
  if (length > kMaxMessageBytes) {
    socket->setProperty("done", true);
    socket->abort();
    return;
  }
  if (socket->bytesAvailable() < 4 + static_cast<qint64>(length)) return;
  socket->read(4);
  const QString path = QString::fromUtf8(socket->read(length));
  socket->setProperty("done", true);
  socket->write("1", 1);  // acknowledge, so the other copy may end
  socket->flush();
  // The handler loads the document, whose boxes run event loops of their own: the other copy
  // ends meanwhile and its socket is deleted there, under the socket's own signal that called
  // this. So the handler runs once that signal has returned, from the event loop.
  QMetaObject::invokeMethod(
      this, [this, path] {
        if (m_handler) m_handler(path);
      },
      Qt::QueuedConnection);
}

bool TJustOne32::HandOver(const QString& path, int timeout_ms) {
  const QString name = GuardBase() + QStringLiteral(".socket");
  const QByteArray body = path.toUtf8();
  if (static_cast<quint32>(body.size()) > kMaxMessageBytes) return false;
  QByteArray message(4, '\0');
  const auto length = static_cast<quint32>(body.size());
  message[0] = char(length >> 24), message[1] = char(length >> 16);
  message[2] = char(length >> 8), message[3] = char(length);
  message += body;
  QDeadlineTimer deadline(timeout_ms);
  // The first copy may still be starting: try again until the deadline.
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
      socket.write(message);
      if (socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))) &&
          socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
        return socket.read(1) == "1";
      return false;
    }
    QThread::msleep(50);
  }
  return false;
}
