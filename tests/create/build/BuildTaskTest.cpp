// The build task: a whole build of the sample project, a second build that
// reuses every file, and the outcomes, messages and rows of its edge cases.

#include "tests/create/build/BuildTestSupport.h"
#include "tests/fixtures/SampleDescription.h"

#include "core/text/CResString.h"
#include "model/import/ProjectDescription.h"

#include <algorithm>

using namespace buildtest;

namespace {

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string Text(UINT id)
{
    return S(CResString(id));
}

// The first words of a text, up to its first placeholder.
std::string Lead(UINT id)
{
    const std::string text = Text(id);
    return text.substr(0, text.find('%'));
}

using BuildTaskTest = BuildTest;

} // namespace

TEST_F(BuildTaskTest, TheSampleBuildsAndASecondBuildReusesEveryFile)
{
    LoadSample();
    ASSERT_TRUE(Build());
    const Row* end = m_owner.End();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;
    EXPECT_EQ(end->text, "");
    for (const char* name : {"Track1.vob", "Track2.vob", "Menu1.vob", "Menu2.vob", "Menu1.mpv", "Track1-1.sup",
                             "Menu1-1.sup", "cache.map"})
        EXPECT_TRUE(fs::is_regular_file(CacheFolder() / name)) << name;
    for (const auto& [name, stamp] : Stamps(CacheFolder()))
        EXPECT_EQ(fs::path(name).extension(), fs::path(name).extension() == ".part" ? "" : fs::path(name).extension())
            << name << " is a part file";
    const auto before = Stamps(CacheFolder());

    ASSERT_TRUE(Build());
    end = m_owner.End();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;
    // What is being done: only the check and one "unchanged" line per track and menu.
    std::vector<std::string> doing = m_owner.Lines(0);
    ASSERT_EQ(doing.size(), 5u);
    EXPECT_EQ(doing[0], Text(CBuildTask::kVerifyingText));
    for (std::size_t i = 1; i < doing.size(); ++i)
        EXPECT_NE(doing[i].find(Text(386).substr(2)), std::string::npos) << doing[i];
    for (const std::string& line : m_owner.Lines(1))
        EXPECT_TRUE(line == Text(CBuildTask::kVerifiedText) || StartsWith(line, Lead(387))) << line;
    auto after = Stamps(CacheFolder());
    after.erase("cache.map");
    auto unchanged = before;
    unchanged.erase("cache.map");
    EXPECT_EQ(after, unchanged) << "no file of the cache changed";
}
