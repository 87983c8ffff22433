/*
 * Checks the text CResString builds from a string id and a set of flag bits. The fixture writes a
 * small resource file and loads it into the one shared CLangModule, then unloads it, so each test
 * starts with ids 7 and 8 present and 9 absent.
 */
#include "core/text/CResString.h"

#include "platform/lang/CLangModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

class CResStringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps test programs that run at the same time apart.
        m_dir = std::filesystem::temp_directory_path() /
                ("tq_resstring_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        const auto path = m_dir / "textsENU.res";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before LoadFile reads it.
        std::ofstream(path) << "[strings]\n"
                               "7 = Save\n"
                               "8 = \\sPadded\\s\n";
        ASSERT_TRUE(CLangModule::Get().LoadFile(path.string())) << CLangModule::Get().GetLastError();
    }
    void TearDown() override
    {
        CLangModule::Get().Unload();
        std::filesystem::remove_all(m_dir);
    }
    std::filesystem::path m_dir;
};

TEST_F(CResStringTest, Decorations)
{
    struct Row {
        const char* name;
        UINT id;
        UINT flags;
        const char16_t* expected;
    };
    // Brackets go on first, then blanks, then the suffixes. With 0x3F, Save becomes (Save), gains
    // a blank on both sides, and then takes the colon, the ellipsis and the final dot.
    const Row rows[] = {
        {"as stored", 7, 0x00, u"Save"},
        {"round brackets", 7, 0x01, u"(Save)"},
        {"square brackets", 7, 0x02, u"[Save]"},
        {"round brackets win over square", 7, 0x03, u"(Save)"},
        {"padding goes outside the brackets", 7, 0x05, u" (Save) "},
        {"padding alone", 7, 0x04, u" Save "},
        {"colon then ellipsis", 7, 0x18, u"Save:..."},
        {"every suffix in order", 7, 0x38, u"Save:...."},
        {"everything", 7, 0x3F, u" (Save) :...."},
        {"stored blanks are kept", 8, 0x01, u"( Padded )"},
        {"missing text is empty", 9, 0x00, u""},
        {"missing text is still decorated", 9, 0x09, u"():"},
        {"unknown flag bits are ignored", 7, 0x40 | 0x80, u"Save"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CResString(row.id, row.flags), CString(row.expected));
    }
}

TEST_F(CResStringTest, EmptyWithoutModule)
{
    // TearDown unloads once more after this, so Unload has to accept being called twice.
    CLangModule::Get().Unload();
    EXPECT_TRUE(CResString(7).IsEmpty());
    EXPECT_EQ(CResString(7, 0x02), CString(u"[]"));
}

} // namespace
