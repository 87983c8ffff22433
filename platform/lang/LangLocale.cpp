/*
 * Turns the user's locale into an ordered list of three-letter language names to try. The
 * environment supplies the locale text, a fixed table maps its language and region to names, and
 * the search order puts the most specific name first with fixed fallbacks behind it. Nothing is
 * cached, so each call works from its argument or the current environment.
 */
#include "platform/lang/LangLocale.h"

#include <algorithm>
#include <cstdlib>

namespace {

struct LangEntry {
    std::string_view language;  // ISO 639-1
    std::string_view region;    // ISO 3166; empty: the language's primary name
    std::string_view name;
};

// Each language's primary name is the one used for its default region; the
// primary entry comes first in each group.
constexpr LangEntry kLanguages[] = {
    {"en", "", "ENU"}, {"en", "US", "ENU"}, {"en", "GB", "ENG"}, {"en", "AU", "ENA"},
    {"en", "CA", "ENC"}, {"en", "NZ", "ENZ"}, {"en", "IE", "ENI"}, {"en", "ZA", "ENS"},
    {"de", "", "DEU"}, {"de", "DE", "DEU"}, {"de", "AT", "DEA"}, {"de", "CH", "DES"},
    {"de", "LU", "DEL"}, {"de", "LI", "DEC"},
    {"fr", "", "FRA"}, {"fr", "FR", "FRA"}, {"fr", "BE", "FRB"}, {"fr", "CA", "FRC"},
    {"fr", "CH", "FRS"}, {"fr", "LU", "FRL"},
    {"es", "", "ESP"}, {"es", "ES", "ESN"}, {"es", "MX", "ESM"}, {"es", "AR", "ESS"},
    {"it", "", "ITA"}, {"it", "IT", "ITA"}, {"it", "CH", "ITS"},
    {"nl", "", "NLD"}, {"nl", "NL", "NLD"}, {"nl", "BE", "NLB"},
    {"pt", "", "PTB"}, {"pt", "BR", "PTB"}, {"pt", "PT", "PTG"},
    {"ja", "", "JPN"}, {"ja", "JP", "JPN"},
    {"zh", "", "CHT"}, {"zh", "TW", "CHT"}, {"zh", "CN", "CHS"}, {"zh", "HK", "ZHH"},
    {"zh", "SG", "ZHI"}, {"zh", "MO", "ZHM"},
    {"sv", "", "SVE"}, {"sv", "SE", "SVE"}, {"sv", "FI", "SVF"},
    {"da", "", "DAN"}, {"nb", "", "NOR"}, {"no", "", "NOR"}, {"nn", "", "NON"},
    {"fi", "", "FIN"}, {"pl", "", "PLK"}, {"cs", "", "CSY"}, {"ru", "", "RUS"},
    {"hu", "", "HUN"}, {"ko", "", "KOR"}, {"el", "", "ELL"}, {"tr", "", "TRK"},
};

} // namespace

// "de_AT.UTF-8" is cut to "de_AT" and gives full DEA and primary DEU. A region not in the table
// leaves full empty, and an unknown language such as "C" leaves both empty. Matching is
// case-sensitive.
LangNames LangNamesFromLocale(std::string_view locale)
{
    // language[_REGION][.codeset][@modifier]
    locale = locale.substr(0, locale.find_first_of(".@"));
    const std::size_t sep = locale.find('_');
    const std::string_view language = locale.substr(0, sep);
    const std::string_view region =
        sep == std::string_view::npos ? std::string_view() : locale.substr(sep + 1);

    LangNames names;
    // The scan does not stop at the first match, because the primary and the regional name sit in
    // different entries.
    for (const LangEntry& e : kLanguages) {
        if (e.language != language) {
            continue;
        }
        if (e.region.empty()) {
            names.primary = e.name;
        } else if (!region.empty() && e.region == region) {
            names.full = e.name;
        }
    }
    return names;
}

std::vector<std::string> LangSearchOrder(std::string_view locale)
{
    const LangNames names = LangNamesFromLocale(locale);
    std::vector<std::string> order;
    // Duplicates keep their first place: "en_US" gives ENU, LOC, while "zh_CN" gives CHS, CHT,
    // LOC, ENU. The list is never empty, as LOC and ENU do not depend on the locale.
    for (const std::string& name : {names.full, names.primary, std::string("LOC"), std::string("ENU")}) {
        if (!name.empty() && std::find(order.begin(), order.end(), name) == order.end()) {
            order.push_back(name);
        }
    }
    return order;
}

std::string LangUserLocale()
{
    // The order follows POSIX precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG. A
    // variable set to an empty value counts as unset, and with none left the empty result leads to
    // the fixed fallbacks.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) {
            return value;
        }
    }
    return {};
}
