#include "platform/lang/LangLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

TEST(LangLocaleTest, SearchOrder)
{
    struct Row {
        const char* locale;
        Names order;
    };
    const Row rows[] = {
        {"de_AT.UTF-8", {"DEA", "DEU", "LOC", "ENU"}},
        {"de_DE.UTF-8", {"DEU", "LOC", "ENU"}},
        {"de_BE", {"DEU", "LOC", "ENU"}},  // unknown region: the language alone
        {"de", {"DEU", "LOC", "ENU"}},
        {"en_US.UTF-8", {"ENU", "LOC"}},
        {"en_GB.UTF-8", {"ENG", "ENU", "LOC"}},
        {"fr_CA", {"FRC", "FRA", "LOC", "ENU"}},
        {"es_ES@euro", {"ESN", "ESP", "LOC", "ENU"}},
        {"es_MX.UTF-8", {"ESM", "ESP", "LOC", "ENU"}},
        {"it_IT", {"ITA", "LOC", "ENU"}},
        {"nl_BE.UTF-8", {"NLB", "NLD", "LOC", "ENU"}},
        {"pt_PT.UTF-8", {"PTG", "PTB", "LOC", "ENU"}},
        {"pt_BR.UTF-8", {"PTB", "LOC", "ENU"}},
        {"ja_JP.eucJP", {"JPN", "LOC", "ENU"}},
        {"zh_CN.GB18030", {"CHS", "CHT", "LOC", "ENU"}},
        {"zh_TW.UTF-8", {"CHT", "LOC", "ENU"}},
        {"C", {"LOC", "ENU"}},
        {"C.UTF-8", {"LOC", "ENU"}},
        {"POSIX", {"LOC", "ENU"}},
        {"", {"LOC", "ENU"}},
        {"xx_YY.UTF-8", {"LOC", "ENU"}},
        {"DE_de", {"LOC", "ENU"}},  // codes are case-sensitive, as in locale names
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        EXPECT_EQ(LangSearchOrder(row.locale), row.order);
    }
}

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(LangLocaleTest, UserLocaleFollowsThePosixPrecedence)
{
    ScopedEnv lang("LANG", "fr_FR.UTF-8");
    {
        ScopedEnv all("LC_ALL", nullptr);
        ScopedEnv messages("LC_MESSAGES", nullptr);
        EXPECT_EQ(LangUserLocale(), "fr_FR.UTF-8");
    }
    {
        ScopedEnv all("LC_ALL", "");
        ScopedEnv messages("LC_MESSAGES", "de_AT.UTF-8");
        EXPECT_EQ(LangUserLocale(), "de_AT.UTF-8");
    }
    {
        ScopedEnv all("LC_ALL", "ja_JP.UTF-8");
        ScopedEnv messages("LC_MESSAGES", "de_AT.UTF-8");
        EXPECT_EQ(LangUserLocale(), "ja_JP.UTF-8");
    }
}

} // namespace
