#include "platform/lang/CLangModule.h"
#include "platform/lang/LangLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

std::string FromEnv(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::string ShippedPath()
{
    return FromEnv("TQ_SOURCE_DIR", TQ_DEFAULT_SOURCE_DIR) + "/resources/lang/thornquaileENU.res";
}

// The arguments a format text takes, one letter each: 's' a wide string,
// 'd' an integer (also a '*' width), 'f' a floating-point value. "%%" takes
// none. Returns "?" for a conversion the program never passes.
std::string ArgumentKinds(const CString& text)
{
    std::string kinds;
    const std::u16string_view s = text.View();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != u'%') {
            continue;
        }
        if (++i < s.size() && s[i] == u'%') {
            continue;
        }
        while (i < s.size() && std::u16string_view(u"-+ #0").find(s[i]) != std::u16string_view::npos) {
            ++i;
        }
        auto digitsOrStar = [&] {
            if (i < s.size() && s[i] == u'*') {
                kinds += 'd';
                ++i;
            }
            while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
                ++i;
            }
        };
        digitsOrStar();
        if (i < s.size() && s[i] == u'.') {
            ++i;
            digitsOrStar();
        }
        while (i < s.size() && (s[i] == u'l' || s[i] == u'h')) {
            ++i;
        }
        if (i >= s.size()) {
            return "?";
        }
        const char16_t conv = s[i];
        if (conv == u's') {
            kinds += 's';
        } else if (std::u16string_view(u"diuxXoc").find(conv) != std::u16string_view::npos) {
            kinds += 'd';
        } else if (std::u16string_view(u"eEfgG").find(conv) != std::u16string_view::npos) {
            kinds += 'f';
        } else {
            return "?";
        }
    }
    return kinds;
}

TEST(PlaceholderScanTest, ArgumentKindsOfFormats)
{
    const std::pair<const char16_t*, const char*> rows[] = {
        {u"plain", ""},       {u"100%% done", ""}, {u"Menu %d", "d"},  {u"%s: %02d", "sd"},
        {u"%.2f GB", "f"},    {u"%-*d", "dd"},     {u"%ld %u", "dd"},  {u"%S", "?"},
        {u"%", "?"},          {u"%q", "?"},
    };
    for (const auto& [text, kinds] : rows) {
        EXPECT_EQ(ArgumentKinds(CString(text)), kinds) << CString(text).ToUtf8();
    }
}

// Every text the program names, with the arguments the program formats it
// with; a wording change that drops, adds or swaps a placeholder fails here.
const std::map<UINT, std::string>& NamedTexts()
{
    static const std::map<UINT, std::string> texts = {
        {0xE000, ""},  {0xE001, ""},  // application title, idle message
        {0xF100, ""},  {0xF101, "s"}, {0xF102, "s"}, {0xF103, "s"}, {0xF104, "s"}, {0xF107, ""},  // documents
        {266, "d"},  // drops on menus and timeline bars
        {69, "d"},     {70, "d"},     {71, ""},      {103, ""},     {107, "d"},    {114, ""},
        {115, ""},     {116, ""},     {117, ""},     {118, ""},     {119, ""},     {144, ""},
        {152, ""},     {155, ""},     {161, "d"},    {188, ""},     {192, ""},     {210, ""},
        {222, "d"},    {239, "d"},    {250, ""},     {251, ""},     {267, "s"},    {360, ""},     {361, "d"},     {260, ""},     {265, ""},
        {269, ""},     {315, ""},     {329, "d"},    {352, ""},     {377, ""},     {393, "s"},
        {394, "s"},    {395, "s"},    {396, "s"},    {796, "sds"},  {798, "sdsds"}, {828, "ssd"}, {830, "ss"}, {397, ""},     {398, ""},     {399, ""},
        {400, ""},     {401, ""},     {411, ""},     {412, "s"},    {413, "s"},    {414, "s"},
        {415, ""},     {510, "f"},    {526, ""},     {527, ""},     {528, ""},     {529, ""},
        {530, ""},     {531, ""},     {593, ""},
        // disc build
        {120, "s"},    {121, "s"},    {123, "sdf"},  {124, "fs"},   {129, "fs"},   {125, "d"},    {126, "s"},
        {127, "s"},    {128, "s"},    {379, "s"},    {381, ""},     {386, "s"},    {387, "s"},
        {388, "s"},    {389, ""},     {390, ""},     {391, "s"},    {392, "d"},    {402, ""},
        {403, ""},     {404, ""},     {407, ""},     {604, "s"},
        // editors: the number of a linked submenu's name
        {327, "d"},
        // disc authoring
        {122, "d"},    {382, "s"},    {383, ""},     {384, ""},     {385, "ss"},
        // text editor panel, widget palette and asset explorer
        {154, ""},     {156, ""},     {157, ""},     {234, ""},     {236, ""},     {238, ""},
        {585, ""},     {586, ""},     {587, ""},
        // shell services
        {560, "s"},    {130, "s"},
        // stream conversion tool: an output that is the input; sound its DVD audio page does not take; a failed job
        {429, "s"},    {816, "dd"},   {817, "dd"},   {818, "d"},    {860, "ddd"},  {861, "s"},    {871, "d"},
        // refused values and the question before chapter marks are replaced
        {650, "d"},    {651, ""},     {652, "ss"},   {653, "ss"},   {654, "s"},    {655, ""},
        // a project file that cannot be opened
        {661, "s"},    {662, "ss"},   {663, "s"},
        // media files a project names that cannot be found
        {664, "ss"},   {665, "ss"},   {666, ""},    {667, "s"},
        {668, "ss"},   {669, "ss"},   {670, ""},
        // a video cut off inside a picture, alone and in a description
        {671, "sds"},  {672, "ssds"}, {673, "ssds"},
        // a video whose picture changes its format part way, and what changes
        {640, "sssds"}, {641, "ssssds"}, {642, "ssssds"}, {643, "ss"}, {644, "dddd"}, {645, "ss"},
        // what a description brings that is left out or cut
        {674, "sss"},  {675, "sss"},  {676, ""},     {677, ""},     {678, ""},     {679, ""},
        {680, "ddd"},  {682, "ddd"},  {683, "sddd"}, {684, "sdd"},  {685, "sdd"},  {686, "ssd"},
        {687, "d"},
        // why a file gives no sound; MPEG-2 audio's rate; audio unlike the other menus', named
        {716, ""},     {831, ""},     {717, ""},     {718, ""},     {719, "d"},    {715, "dd"},   {797, "dd"},   {727, "s"},
        // jumps of a description that lead nowhere; subtitles without a length
        {720, "ds"},   {721, "ds"},   {722, "s"},    {723, "s"},    {724, ""},     {725, ""},     {726, "sds"},  {714, "sdds"},
        {799, "sds"},  {815, "sds"},  {821, "sds"},
        // subtitles that do not fit the TV-safe area whole, hold letters no font has, or could not be drawn
        {800, "sdds"}, {801, "sdds"}, {802, "sdds"}, {820, "sdsds"}, {803, "sdsd"},
        // a video of another format: the format, or no name
        {690, "s"},    {691, ""},
        // the disc library's failures: the track or menu and the reason, a video without pictures
        {730, "ss"},   {731, "ss"},   {733, "s"},
        // a file of a track or menu that failed: what became of it
        {729, "s"},    {732, "s"},    {734, "s"},    {735, "s"},    {736, "s"},    {737, "s"},    {738, "ss"},
        {728, "s"},
        // a subtitle too detailed for a subpicture: shown more simply (how), or left out
        {822, "sdss"}, {823, ""},     {824, ""},     {825, ""},     {826, "sds"},  {827, "ddd"},
        // one video system on a disc: the menu or tracks that differ, the question before the build
        {881, "ssss"}, {882, "sss"},  {883, "sss"},  {884, "s"},
        // project tree, and the Edit menu's Undo and Redo of a named step
        {168, ""},     {185, ""},     {208, ""},     {900, "s"},    {901, "s"},    {902, ""},     {903, ""},
        {904, ""},
        // track editor
        {307, "s"},    {308, "s"},    {309, "s"},    {310, "s"},    {532, "s"},
        // inspector panes and their pages
        {57, ""}, {60, ""}, {65, ""}, {73, ""}, {87, ""}, {88, ""}, {134, ""}, {137, ""}, {138, ""}, {141, ""},
        {142, ""}, {143, ""}, {145, ""}, {153, ""}, {158, ""}, {159, ""}, {160, ""}, {162, ""}, {165, ""},
        {170, ""}, {171, ""}, {175, ""}, {176, ""}, {178, ""}, {179, ""}, {180, ""}, {181, ""}, {186, ""},
        {189, ""}, {190, ""}, {194, ""}, {197, ""}, {200, ""}, {204, ""}, {205, ""}, {206, ""}, {207, ""},
        {211, ""}, {213, ""}, {217, ""}, {218, ""}, {219, ""}, {220, ""}, {221, ""}, {231, ""}, {261, ""},
        {264, ""}, {271, ""}, {272, ""}, {273, ""}, {274, ""}, {275, ""}, {276, ""}, {277, ""}, {278, ""},
        {279, ""}, {280, ""}, {281, ""}, {282, ""}, {283, ""}, {284, ""}, {285, ""}, {286, ""}, {287, ""},
        {288, ""}, {289, ""}, {290, ""}, {291, ""}, {292, ""}, {293, ""}, {294, ""}, {295, ""}, {296, ""},
        {314, ""}, {583, ""},
        // disc, drop-zone, button and menu panes and their pages
        {53, "s"}, {54, ""}, {133, ""}, {135, ""}, {139, ""}, {146, ""}, {147, ""}, {148, ""}, {164, ""},
        {167, ""}, {169, ""}, {191, ""}, {209, ""}, {212, ""}, {216, ""}, {229, ""}, {253, ""}, {254, ""},
        {255, ""}, {316, ""}, {317, ""}, {318, ""}, {319, ""}, {320, ""}, {321, ""}, {322, ""}, {354, ""},
        {355, ""}, {356, ""}, {357, ""}, {416, ""}, {417, ""}, {418, ""}, {419, ""}, {420, ""}, {502, ""},
        {514, ""}, {578, ""}, {579, ""}, {580, ""}, {581, ""}, {582, ""}, {588, ""}, {597, ""},
        // the project wizard and the chapter-menu style dialog
        {557, "d"},
        {540, ""}, {541, ""}, {542, ""}, {543, ""}, {544, ""}, {545, ""}, {546, ""}, {547, ""}, {549, ""}, {550, ""},
        {551, ""}, {552, ""}, {553, ""}, {554, ""}, {555, ""}, {556, ""}, {558, ""}, {559, ""}, {561, ""}, {562, ""},
        {563, ""}, {564, ""}, {565, ""}, {566, ""}, {567, ""}, {568, ""}, {569, ""}, {570, ""}, {571, ""}, {572, ""},
        {573, ""}, {574, ""}, {575, ""}, {598, ""}, {599, ""},
    };
    return texts;
}

class ShippedResourceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_module.LoadFile(ShippedPath())) << m_module.GetLastError(); }
    CLangModule m_module;
};

TEST_F(ShippedResourceTest, EveryNamedTextExistsWithItsPlaceholders)
{
    for (const auto& [id, kinds] : NamedTexts()) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(m_module.HasString(id));
        const CString text = m_module.LoadString(id);
        EXPECT_FALSE(text.IsEmpty());
        EXPECT_EQ(ArgumentKinds(text), kinds) << text.ToUtf8();
    }
    EXPECT_EQ(m_module.LoadString(0xE000), CString(u"Thornquaile"));
}

TEST_F(ShippedResourceTest, NoOtherTextHasPlaceholders)
{
    // Scan every id a string table can hold; texts outside the table above
    // are shown as they are and must not carry a stray '%'.
    for (UINT id = 0; id <= LANG_MAX_ID; ++id) {
        if (NamedTexts().count(id) == 0 && m_module.HasString(id)) {
            SCOPED_TRACE(id);
            EXPECT_EQ(ArgumentKinds(m_module.LoadString(id)), "");
        }
    }
}

TEST_F(ShippedResourceTest, ProjectDocumentString)
{
    const std::vector<CString> fields = m_module.GetDocStringFields(22);
    ASSERT_EQ(fields.size(), 7u);
    // The frame shows "<document> - Thornquaile".
    EXPECT_EQ(fields[0], CString(u"Thornquaile"));
    // A new project's title is then the untitled text, the name the project
    // tree shows for it (a document name here titled it otherwise).
    EXPECT_TRUE(fields[1].IsEmpty());
    EXPECT_EQ(m_module.LoadString(0xF107), m_module.LoadString(210));
    EXPECT_NE(fields[3].Find(u"*.tqp"), -1);
    EXPECT_EQ(fields[4], CString(u".tqp"));
    EXPECT_FALSE(fields[5].IsEmpty());
    EXPECT_EQ(fields[5].Find(u' '), -1);  // a type id is one word
}

TEST(ShippedResourceCopyTest, BuildPutsItBesideThePrograms)
{
    const std::string copy = FromEnv("TQ_BIN_DIR", TQ_DEFAULT_BIN_DIR) + "/thornquaileENU.res";
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(std::filesystem::exists(copy)) << copy;
    EXPECT_EQ(read(copy), read(ShippedPath()));

    // A German user with no German file beside the program gets English.
    const std::string bin = FromEnv("TQ_BIN_DIR", TQ_DEFAULT_BIN_DIR);
    CLangModule module;
    ASSERT_TRUE(module.LoadFirst(bin + "/thornquaile", LangSearchOrder("de_DE.UTF-8")));
    EXPECT_EQ(module.GetFilePath(), copy);
}

} // namespace
