#pragma once
// Conversion between CString and QString for code that already uses Qt. Both
// hold UTF-16, so the units are copied as they are, surrogates included.

#include "platform/mfc/CString.h"

#include <QString>

inline QString ToQString(const CString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.View().data()), s.GetLength());
}

inline CString FromQString(const QString& s)
{
    return CString(reinterpret_cast<const char16_t*>(s.constData()), static_cast<int>(s.size()));
}
