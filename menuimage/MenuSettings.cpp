/*
 * Moves the per-user settings between a plain struct and text values in a registry-like store.
 * Load starts from the struct's defaults and overwrites them value by value, and Save writes the
 * same names back, so a name or text format changed in one must change in the other.
 */
#include "menuimage/MenuSettings.h"

#include "menuimage/vcl/TRegistry.h"

namespace {

// The whole trimmed text must be a number; a missing or malformed one gives 0.
int ReadInt(const vcl::TRegistry& reg, const QString& name) {
  bool ok = false;
  const int value = reg.ReadString(name).trimmed().toInt(&ok);
  return ok ? value : 0;
}

bool ReadBool(const vcl::TRegistry& reg, const QString& name, bool missing) {
  // The fallback applies only to an absent value; a present one is true only for "1" or "true" in
  // any case.
  if (!reg.ValueExists(name)) return missing;
  const QString text = reg.ReadString(name).trimmed();
  return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString Bool(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

QString TMenuSettings::KeyPath() { return QStringLiteral("Software\\Wendholt\\Tamber Lin Solo"); }

// Sections count from zero, so this picks the second part of the key path.
QString TMenuSettings::StoreFile() { return vcl::TRegistry::StorePath(KeyPath().section(u'\\', 1, 1)); }

TMenuSettings TMenuSettings::Load() {
  TMenuSettings s;
  vcl::TRegistry reg;
  if (!reg.OpenKey(KeyPath(), false)) return s;
  s.mainWidth = ReadInt(reg, QStringLiteral("MainWidth"));
  s.mainHeight = ReadInt(reg, QStringLiteral("MainHeight"));
  s.mainMaximized = ReadBool(reg, QStringLiteral("MainMaximized"), false);
  s.lastClipDir = reg.ReadString(QStringLiteral("LastClipDir"));
  s.lastSaveImageDir = reg.ReadString(QStringLiteral("LastSaveImageDir"));
  s.lastFileDir = reg.ReadString(QStringLiteral("LastFileDir"));
  s.ntsc = ReadBool(reg, QStringLiteral("NTSC"), true);
  const QString colors = reg.ReadString(QStringLiteral("CustomColors"));
  // Splitting an empty text would yield one empty entry instead of an empty list.
  if (!colors.isEmpty()) s.customColors = colors.split(QStringLiteral("\r\n"));
  return s;
}

bool TMenuSettings::Save(QString* reason) const {
  vcl::TRegistry reg;
  if (!reg.OpenKey(KeyPath(), true)) return false;
  reg.WriteString(QStringLiteral("MainWidth"), QString::number(mainWidth));
  reg.WriteString(QStringLiteral("MainHeight"), QString::number(mainHeight));
  reg.WriteString(QStringLiteral("MainMaximized"), Bool(mainMaximized));
  reg.WriteString(QStringLiteral("LastClipDir"), lastClipDir);
  reg.WriteString(QStringLiteral("LastSaveImageDir"), lastSaveImageDir);
  reg.WriteString(QStringLiteral("LastFileDir"), lastFileDir);
  reg.WriteString(QStringLiteral("NTSC"), Bool(ntsc));
  reg.WriteString(QStringLiteral("CustomColors"), customColors.join(QStringLiteral("\r\n")));
  // The result of the save is what CloseKey reports, so it must follow the writes.
  return reg.CloseKey(reason);
}
