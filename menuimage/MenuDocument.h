#pragma once

#include "menuimage/MenuDraw.h"
#include "menuimage/MenuRec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

/// Everything a menu document records: the look of the image and, per item, the caption and the
/// source of its thumbnail (the thumbnails themselves are taken again from their sources).
struct TMenuDocument {
  TMenuLook look;
  std::array<QString, kMenuItemCount + 1> caption;  // 1-9
  std::array<QString, kMenuItemCount + 1> clip;
  std::array<std::int32_t, kMenuItemCount + 1> frame{};
};

/// Outcomes of reading and writing a document.
enum TDocumentStatus {
  docOk = 0,
  docInvalidFormat = 1,  // wrong id or version, or not a menu document at all
  docConvertError = 2,   // a number that does not read as one
  docLineBreak = 3,      // a value that would split its line
};

/// Reads a decimal integer, or a hexadecimal one after "$" or "0x", as the run time does:
/// leading blanks allowed, nothing after the digits, 32-bit range (hexadecimal wraps).
bool StrToInt32(const QString& text, std::int32_t* value);

/// The run time's message for a text that is not an integer.
QString ConvertErrorText(const QString& text);

/// 8-bit text: UTF-8 when it is valid UTF-8, else Windows-1252 (files from Windows).
QString DecodeAnsi(const QByteArray& bytes);

/// Writes the document as CR LF lines in the fixed key order. A value that holds a line break
/// would split the file, so it is refused (docLineBreak, *error names the field).
int WriteDocument(const TMenuDocument& doc, QByteArray* out, QString* error);

/// Reads a document. docInvalidFormat: wrong id or version; docConvertError: *error holds the
/// run time's message. Item counts outside 0-9 are clamped. On failure *doc is untouched.
int ReadDocument(const QByteArray& bytes, TMenuDocument* doc, QString* error);
