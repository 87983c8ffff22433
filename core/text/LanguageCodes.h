#pragma once
// The fixed table of stream languages: two-letter codes and English names.
// A language is stored everywhere else as an index into these arrays.

#include "platform/mfc/WinTypes.h"

/// Entries in LanguageCodes and LanguageNames (indexes 0 to 136).
inline constexpr int LANGUAGE_COUNT = 137;

/// Two-letter language codes; index 0 is "--", meaning no language.
extern const LPCTSTR LanguageCodes[LANGUAGE_COUNT];

/// English language names matching LanguageCodes; index 0 is empty.
extern const LPCTSTR LanguageNames[LANGUAGE_COUNT];
