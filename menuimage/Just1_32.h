#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

/// Whether another copy of the program already runs for this user: a lock file in the user's
/// runtime folder, held for the life of the object. A lock left by a dead copy is taken over.
class TPreviousInstance {
 public:
  TPreviousInstance();
  bool Exists() const { return m_previous; }

 private:
  std::unique_ptr<QLockFile> m_lock;
  bool m_previous = false;
};

/// The talk between copies over a local socket only this user may open. The first copy
/// listens; a later one hands it the document path (or nothing) and ends.
class TJustOne32 : public QObject {
 public:
  using THandler = std::function<void(const QString& path)>;

  TJustOne32() = default;
  /// Starts listening; the handler runs on the UI thread for each hand-over, from the event loop
  /// once the hand-over's socket is answered (never inside the socket's signals).
  bool Listen(THandler handler);
  /// Sends a hand-over to the running copy; false when none answered in time.
  static bool HandOver(const QString& path, int timeout_ms = 5000);

  /// "<runtime folder>/tamberlin-<user>" plus ".lock" or ".socket".
  static QString GuardBase();

 private:
  void Receive(class QLocalSocket* socket);

  QLocalServer m_server;
  THandler m_handler;
};
