#pragma once
// Which language resource file to look for: POSIX locale values mapped to
// the three-letter language names the resource files are named with
// (thornquaileENU.res, thornquaileDEU.res ...).

#include <string>
#include <string_view>
#include <vector>

/// The three-letter names for one locale value.
struct LangNames {
    std::string full;     ///< language and region, e.g. "DEA" for de_AT; empty when unknown
    std::string primary;  ///< the language alone, e.g. "DEU"; empty when unknown
};

/// Maps a locale value such as "de_AT.UTF-8" or "pt_BR@latin" to its names.
/// "C", "POSIX", an empty value and unknown languages give empty names; an
/// unknown region of a known language gives the primary name only.
LangNames LangNamesFromLocale(std::string_view locale);

/// The names to try, best first: the full name, the primary name, then "LOC"
/// (a local translation), then "ENU", the language the program ships with.
/// Names are not repeated.
std::vector<std::string> LangSearchOrder(std::string_view locale);

/// The locale that governs the user's messages: the first non-empty of
/// LC_ALL, LC_MESSAGES and LANG, as the C library decides it.
std::string LangUserLocale();
