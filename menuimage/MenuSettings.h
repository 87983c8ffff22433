#pragma once

#include <QString>
#include <QStringList>

/// The per-user settings, kept as text values under "Software\Wendholt\Tamber Lin Solo".
struct TMenuSettings {
  int mainWidth = 0;   // 0: the window keeps its designed size
  int mainHeight = 0;
  bool mainMaximized = false;
  QString lastClipDir;
  QString lastSaveImageDir;
  QString lastFileDir;
  bool ntsc = true;
  QStringList customColors;

  static QString KeyPath();
  /// Reads the stored values; missing or unreadable ones keep their defaults.
  static TMenuSettings Load();
  /// False when the store could not be written, with why in *reason; the store's file
  /// (StoreFile) then keeps what it held.
  bool Save(QString* reason) const;
  static QString StoreFile();
};
