/*
 * Keeps registry-style keys and string values in one text file per maker, the second part of the
 * key path. OpenKey loads the maker's whole file into m_keys, reads and writes then work on that
 * copy, and CloseKey writes all of it back if anything changed. An empty m_key means that no key
 * is open.
 */
#include "menuimage/vcl/TRegistry.h"

#include "menuimage/vcl/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vcl {
namespace {

// Settings files are tiny; anything bigger is not ours and is ignored.
constexpr qint64 kMaxStoreBytes = 1 << 20;

QString Escape(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (c == u'\\') out += QStringLiteral("\\\\");
    else if (c == u'\r') out += QStringLiteral("\\r");
    else if (c == u'\n') out += QStringLiteral("\\n");
    else out += c;
  }
  return out;
}

// A name that starts with '[' would read back as a key line when its text ends with ']'.
QString EscapeName(const QString& name) {
  QString out = Escape(name);
  if (out.startsWith(u'[')) out.prepend(u'\\');
  return out;
}

// Each backslash takes the next character with it, so an escaped backslash followed by n gives a
// backslash and an n, not a line break. A lone backslash at the end is kept.
QString Unescape(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const QChar next = text[++i];
    out += next == u'r' ? QChar(u'\r') : next == u'n' ? QChar(u'\n') : next;
  }
  return out;
}

// Keys compare without regard to case, as the hive does.
QString Fold(const QString& s) { return s.toLower(); }

}  // namespace

TRegistry::~TRegistry() { CloseKey(); }

QString TRegistry::StorePath(const QString& maker) {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // An empty or relative XDG_CONFIG_HOME is ignored in favour of .config in the home directory.
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
  // Key names ignore case, so the file is named after the folded maker key.
  return base + u'/' + Fold(maker) + QStringLiteral(".reg");
}

bool TRegistry::OpenKey(const QString& key, bool create) {
  // Pending changes are saved first, because m_maker and m_keys are about to be replaced.
  CloseKey();
  const QStringList parts = key.split(u'\\', Qt::SkipEmptyParts);
  // For Software\Maker\App the file is maker.reg and m_key becomes software\maker\app; a path
  // without a maker is refused.
  if (parts.size() < 2 || Fold(parts[0]) != QStringLiteral("software")) return false;
  for (const QString& part : parts)
    if (part.contains(u'\r') || part.contains(u'\n') || part.contains(u']') || part.contains(u'/'))
      return false;
  if (parts[1].startsWith(u'.')) return false;
  m_maker = parts[1];
  Load();
  m_key = Fold(parts.join(u'\\'));
  if (!m_keys.contains(m_key)) {
    if (!create) {
      m_key.clear();
      return false;
    }
    m_keys.insert(m_key, TKey{parts.join(u'\\'), {}});
    // Marks the new key for saving even if no value is ever written to it.
    m_dirty = true;
  }
  return true;
}

bool TRegistry::Load() {
  m_keys.clear();
  QFile file(StorePath(m_maker));
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxStoreBytes) return false;
  const QString text = QString::fromUtf8(file.readAll());
  QString section;
  for (QStringView line : QStringView(text).split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      const QString path = line.mid(1, line.size() - 2).toString();
      section = Fold(path);
      m_keys[section].path = path;
      continue;
    }
    // Only the first equals sign splits the line, so Size=a=b gives the value a=b. Lines before
    // the first key or without a name are skipped.
    const qsizetype eq = line.indexOf(u'=');
    if (section.isEmpty() || eq <= 0) continue;
    const QString name = Unescape(line.left(eq));
    m_keys[section].values.insert(Fold(name), TValue{name, Unescape(line.mid(eq + 1))});
  }
  return true;
}

bool TRegistry::CloseKey(QString* reason) {
  bool ok = true;
  if (m_dirty && !m_maker.isEmpty()) {
    const QString path = StorePath(m_maker);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray out;
    for (auto key = m_keys.cbegin(); key != m_keys.cend(); ++key) {
      out += '[' + key->path.toUtf8() + "]\n";
      for (const TValue& value : key->values)
        out += EscapeName(value.name).toUtf8() + '=' + Escape(value.text).toUtf8() + '\n';
    }
    ok = WriteWholeFile(path, out, reason);
  }
  // Cleared even when the write failed, so the destructor does not try again; the result and
  // reason are the caller's only notice.
  m_dirty = false;
  m_key.clear();
  return ok;
}

bool TRegistry::ValueExists(const QString& name) const {
  return !m_key.isEmpty() && m_keys.value(m_key).values.contains(Fold(name));
}

// Gives an empty string for a missing value as well as for an empty one; ValueExists tells them
// apart.
QString TRegistry::ReadString(const QString& name) const {
  return m_key.isEmpty() ? QString() : m_keys.value(m_key).values.value(Fold(name)).text;
}

// Changes memory only, until CloseKey. The latest spelling of the name replaces the earlier one.
void TRegistry::WriteString(const QString& name, const QString& value) {
  if (m_key.isEmpty()) return;
  m_keys[m_key].values.insert(Fold(name), TValue{name, value});
  m_dirty = true;
}

}  // namespace vcl
