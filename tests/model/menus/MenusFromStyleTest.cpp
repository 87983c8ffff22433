// Menus made from a style without a word to the user: what the caller is
// told instead of a box, and what stays in the project then. The paging and
// linking themselves are checked through the shell's command
// (tests/ui/shell/MenusFromStyleTest.cpp).

#include "tests/model/styles/StyleTestSupport.h"

#include "model/menus/MenusFromStyle.h"

#include "core/text/DvdErr.h"
#include "model/menus/CDvdMenu.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"

#include "tests/fixtures/TestMedia.h"

using namespace styletest;

namespace {

constexpr const char* kHead = "[MENUDEF]\nname=Menu\nwidth=720\nheight=540\n[ICON]\nasset=icon.png\n";
// Two target buttons a page and a Next button.
constexpr const char* kTwoAPage = "[BUTTONS]\nnum=3\n[BUTTON1]\nposx=10\nposy=10\nwidth=40\nheight=20\n"
                                  "[BUTTON2]\nposx=100\nposy=10\nwidth=40\nheight=20\n"
                                  "[BUTTON3]\nposx=200\nposy=300\nwidth=40\nheight=20\nrole=next\n";
constexpr const char* kPagesOnly = "[BUTTONS]\nnum=1\n[BUTTON1]\nposx=10\nposy=10\nwidth=40\nheight=20\nrole=next\n";

class MakeMenusFromStyleTest : public StyleTest {
protected:
    void SetUp() override
    {
        StyleTest::SetUp();
        Png("templates/icon.png");
        CGlobal::Instance().SetDocument(&project, &document);
    }
    void TearDown() override
    {
        CGlobal::Instance().SetDocument(nullptr, nullptr);
        StyleTest::TearDown();
    }
    /// A definition file per name: the asset manager keeps what it read.
    void LoadStyle(CStyleMenu& style, const std::string& body, const std::string& name)
    {
        Write("templates/" + name, kHead + body);
        ASSERT_EQ(style.Load(CAssetToken(u"\\templates\\" + CString::FromUtf8(name))), 0);
    }
    std::vector<CDvdTgtProjObj*> Marks(int count)
    {
        CDvdTrack* track = project.AddTrack(-1, nullptr);
        std::vector<CDvdTgtProjObj*> marks;
        for (int i = 0; i < count; ++i)
            marks.push_back(track->AddMark(0, 10 * i, nullptr));
        return marks;
    }

    CDvdProject project;
    menutest::CountingDocument document;
};

} // namespace

TEST_F(MakeMenusFromStyleTest, WithoutPagesTheStatusSaysWhy)
{
    struct Case {
        const char* name;
        const char* file;
        const char* body;
        int targets;
        MenusFromStyleStatus status;
        int code;
    };
    const Case cases[] = {
        {"no target button", "pages.dmn", kPagesOnly, 3, MenusFromStyleStatus::StyleFailed, ASSET_TMPL_BAD},
        {"no targets", "two.dmn", kTwoAPage, 0, MenusFromStyleStatus::Made, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project.Reset();
        CStyleMenu style;
        LoadStyle(style, c.body, c.file);
        const MenusFromStyleResult result = MakeMenusFromStyle(project, style, Marks(c.targets), {});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.code, c.code);
        EXPECT_TRUE(result.menus.empty());
        EXPECT_EQ(project.GetMenuCount(), 0);
    }
}

TEST_F(MakeMenusFromStyleTest, AudioLeftOutIsToldBeforeAnyMenuIsMade)
{
    ASSERT_TRUE(fixtures::RunCommandsTogether(
        {fixtures::FfmpegCommand("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:a mp2 -b:a 192k -f mp2",
                                 Media("a.mp2")),
         fixtures::FfmpegCommand("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:a ac3 -b:a 192k -f ac3",
                                 Media("b.ac3"))}));
    CDvdMenu* other = project.AddMenu(-1, nullptr);
    ASSERT_EQ(other->SetAudio(Token("a.mp2")), 0);
    CStyleMenu style;
    LoadStyle(style, kTwoAPage, "two.dmn");
    style.SetAudio(Token("b.ac3"));
    const std::vector<CDvdTgtProjObj*> marks = Marks(3);

    std::vector<int> menusWhenTold;
    const MenusFromStyleResult result = MakeMenusFromStyle(
        project, style, marks, {}, [&](int, const CAssetToken&) { menusWhenTold.push_back(project.GetMenuCount()); });
    EXPECT_EQ(menusWhenTold, std::vector<int>{1});
    EXPECT_EQ(result.status, MenusFromStyleStatus::Made);
    ASSERT_EQ(result.menus.size(), 2u);
    for (CDvdMenu* menu : result.menus)
        EXPECT_TRUE(menu->GetAudio().IsEmpty());
    // The style the caller holds keeps its audio for the next use.
    EXPECT_FALSE(style.GetAudio().IsEmpty());
}
