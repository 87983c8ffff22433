#pragma once

#include <QMap>
#include <QString>

namespace vcl {

/// A small file-backed stand-in for the current user's registry hive. Keys keep their
/// backslash paths ("Software\Wendholt\Tamber Lin Solo"); values are text. Each maker key
/// ("Software\<maker>") lives in one file, "<maker in lower case>.reg" under $XDG_CONFIG_HOME
/// (default ~/.config), rewritten whole by CloseKey: a failure keeps the file as it was.
class TRegistry {
 public:
  TRegistry() = default;
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  /// Opens a key below "Software\<maker>"; false when the path names no maker or, without
  /// create, when the key does not exist.
  bool OpenKey(const QString& key, bool create);
  /// Writes pending changes; false when the file could not be written, with the system's
  /// reason in *reason when given.
  bool CloseKey(QString* reason = nullptr);

  bool ValueExists(const QString& name) const;
  QString ReadString(const QString& name) const;  // empty when missing
  void WriteString(const QString& name, const QString& value);

  /// The file that holds a maker key's tree.
  static QString StorePath(const QString& maker);

 private:
  struct TValue {
    QString name;  // as first written; lookups fold case
    QString text;
  };
  using TValues = QMap<QString, TValue>;  // folded name -> value
  struct TKey {
    QString path;  // as first written
    TValues values;
  };
  bool Load();

  QString m_maker;
  QString m_key;
  QMap<QString, TKey> m_keys;  // the whole file: folded key path -> key
  bool m_dirty = false;
};

}  // namespace vcl
