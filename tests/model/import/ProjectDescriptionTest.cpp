// XML project descriptions: the reading rules (standard, aspect, order of elements,
// targets, paths), the scaling of button positions, the failures that leave the project
// untouched, the node form written and read back, and a whole sample opened object by
// object.

#include "tests/fixtures/SampleDescription.h"
#include "tests/model/menus/CDvdMenuTestSupport.h"

#include "core/files/CXmlDocument.h"
#include "core/files/CXmlFile.h"
#include "model/import/CProjXmlNode.h"
#include "model/import/ProjectDescription.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CDvdMenuButtonTgt.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ProjectFile.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/mfc/CException.h"

#include <gtest/gtest.h>

namespace {

using menutest::U;

std::string Dvd(const std::string& attributes, const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<dvd " + attributes + ">\n" + body + "</dvd>\n";
}

std::string Menu(const std::string& buttons, const std::string& size = " size=\"720,576\"")
{
    return "<menu><name>M</name><bkgnd" + size + ">none.png</bkgnd><buttons>" + buttons + "</buttons></menu>";
}

std::string Button(const std::string& pos, const std::string& target = "")
{
    return "<button><pos>" + pos + "</pos>" + target + "</button>";
}

std::string Track(const std::string& inner = "")
{
    return "<track><name>T</name>" + inner + "</track>";
}

// Reads the text as a description document, without a file.
bool ReadNodes(const std::string& text, CXmlDvdNode& root)
{
    CXmlDocument document;
    if (!document.SetDocument(U(text)))
        return false;
    try {
        root.Exchange(document);
    } catch (const CArchiveException&) {
        return false;
    }
    return true;
}

Bytes ProjectBytes(CDvdProject& project)
{
    return StoreBytes([&](CArchive& ar) { SerializeProjectFile(ar, project); });
}

class ProjectDescriptionTest : public menutest::MenuAssetTest {
protected:
    bool Load(const std::string& text)
    {
        assettest::WriteText(Media("disc.xml"), text);
        return LoadProjectDescription(m_project, U(Media("disc.xml")));
    }

    CDvdProject m_project;
};

} // namespace

TEST_F(ProjectDescriptionTest, StandardAndAspectFollowTheDvdAttributes)
{
    struct Row {
        const char* attributes;
        BOOL pal;
        BOOL wide;
    };
    const Row rows[] = {
        {"type=\"PAL\" wide=\"true\"", TRUE, TRUE},
        {"type=\"Pal\"", TRUE, FALSE},
        {"type=\"pal\" wide=\"TRUE\"", TRUE, FALSE},
        {"type=\"ntsc\" wide=\"true\"", FALSE, TRUE},
        {"", FALSE, FALSE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attributes);
        ASSERT_TRUE(Load(Dvd(row.attributes, "<menus>" + Menu("") + "</menus><tracks/>")));
        CXmlDvdNode root;
        ASSERT_TRUE(ReadNodes(Dvd(row.attributes, "<menus/><tracks/>"), root));
        EXPECT_EQ(root.m_pal, row.pal);
        EXPECT_EQ(root.m_wide, row.wide);
        ASSERT_EQ(m_project.GetMenuCount(), 1);
        CDvdMenu* menu = m_project.GetMenuAt(0);
        EXPECT_EQ(menu->GetPAL(), row.pal);
        EXPECT_EQ(menu->GetDisplayMode(), row.wide ? 1 : 0);
    }
}

TEST_F(ProjectDescriptionTest, FilesLeftOutAreNamedWithWhatUsesThem)
{
    assettest::WriteText(Media("empty.png"), "");
    assettest::WriteText(Media("disc.xml"),
                         Dvd("type=\"pal\"", "<menus><menu><name>M</name><bkgnd size=\"720,576\">empty.png</bkgnd><buttons></buttons></menu></menus><tracks>" +
                                                 Track("<video>gone.mpg</video>") + "</tracks>"));
    CStringList leftOut;
    ASSERT_TRUE(LoadProjectDescription(m_project, U(Media("disc.xml")), &leftOut));
    ASSERT_EQ(leftOut.GetCount(), 2);
    // The picture of no bytes is there and damaged; the video is not there.
    const std::string background = leftOut.GetHead().ToUtf8();
    const std::string video = leftOut.GetTail().ToUtf8();
    EXPECT_NE(background.find("empty.png of the menu M is damaged"), std::string::npos) << background;
    EXPECT_NE(video.find("gone.mpg of the track T does not exist"), std::string::npos) << video;
    EXPECT_TRUE(m_project.GetMenuAt(0)->GetBackground()->GetVisual()->GetToken().IsEmpty());
}

TEST_F(ProjectDescriptionTest, ButtonPositionsScaleFromTheBackgroundSize)
{
    struct Row {
        const char* name;
        std::string size;
        std::string pos;
        RECT expected;
    };
    const Row rows[] = {
        {"720,576 on PAL 4:3", " size=\"720,576\"", "0,0,72,57", {0, 0, 76, 57}},
        {"no size", "", "10,20,110,80", {10, 20, 110, 80}},
        {"half size doubles", " size=\"384,288\"", "10,20,30,40", {20, 40, 60, 80}},
        {"huge positions held", " size=\"1,1\"", "0,0,2000000000,3", {0, 0, 1 << 20, 3 * 576}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(Load(Dvd("type=\"pal\"", "<menus>" + Menu(Button(row.pos), row.size) + "</menus><tracks/>")));
        CDvdMenuButton* button = m_project.GetMenuAt(0)->GetButtonAt(0);
        ASSERT_NE(button, nullptr);
        const RECT rect = button->GetButtonRect();
        EXPECT_EQ(rect.left, row.expected.left);
        EXPECT_EQ(rect.top, row.expected.top);
        EXPECT_EQ(rect.right, row.expected.right);
        EXPECT_EQ(rect.bottom, row.expected.bottom);
    }
}

TEST_F(ProjectDescriptionTest, TargetsOutsideTheListsAndOutOfOrderCountAsNone)
{
    const std::string threeButtons = Button("0,0,10,10") + Button("0,20,10,30") + Button("0,40,10,50");
    CXmlDvdNode root;
    ASSERT_TRUE(ReadNodes(Dvd("", "<menus>" + Menu(Button("0,0,9,9", "<target type=\"2\" index0=\"1\" index1=\"5\"/>")) +
                                       Menu(threeButtons) + "</menus><tracks>" + Track() +
                                       "</tracks><title type=\"3\" index0=\"0\"/><first type=\"1\" index0=\"1\"/>"),
                          root));
    EXPECT_EQ(root.m_menus[0]->m_buttons[0]->m_target.m_type, CXmlTargetNode::kTypeNone);
    EXPECT_EQ(root.m_menus[0]->m_buttons[0]->m_target.m_index0, -1);
    // "title" before "first": first is read, title is looked for after it and not found.
    EXPECT_EQ(root.m_first.m_type, CXmlTargetNode::kTypeMenu);
    EXPECT_EQ(root.m_first.m_index0, 1);
    EXPECT_EQ(root.m_title.m_type, CXmlTargetNode::kTypeNone);

    // Index attributes are read only where the type uses them; numbers saturate.
    ASSERT_TRUE(ReadNodes(Dvd("", "<menus/><tracks>" + Track("<end type=\"0\" index0=\"3\"/>") +
                                       "</tracks><first type=\"3\" index0=\"99999999999\"/>"),
                          root));
    EXPECT_EQ(root.m_tracks[0]->m_end.m_index0, -1);
    EXPECT_EQ(root.m_first.m_type, CXmlTargetNode::kTypeNone);
}

TEST_F(ProjectDescriptionTest, PathsResolveAgainstTheDescriptionsFolder)
{
    assettest::WriteText(Media("disc.xml"), "<dvd/>");
    CXmlFile file;
    ASSERT_TRUE(file.Load(U(Media("disc.xml"))));
    const CString folder = U(Media(""));
    EXPECT_EQ(ResolveDescriptionPath(file, u"movies/a.mpg"), folder + u"movies/a.mpg");
    EXPECT_EQ(ResolveDescriptionPath(file, u"movies\\a.mpg"), folder + u"movies/a.mpg");
    EXPECT_EQ(ResolveDescriptionPath(file, u"/data/a.mpg"), CString(u"/data/a.mpg"));
    EXPECT_EQ(ResolveDescriptionPath(file, u"C:\\work\\a.mpg"), CString(u"C:\\work\\a.mpg"));
    EXPECT_EQ(ResolveDescriptionPath(file, u""), CString(u""));
    EXPECT_EQ(ResolveDescriptionPath(file, u"."), folder + u".");
}

TEST_F(ProjectDescriptionTest, ADamagedDescriptionLeavesTheProjectUntouched)
{
    m_project.AddMenu(-1, nullptr)->SetName(u"Kept");
    const Bytes before = ProjectBytes(m_project);
    const std::string menus = "<menus>" + Menu(Button("0,0,1,1")) + "</menus>";
    struct Row {
        const char* name;
        std::string text;
    };
    const Row rows[] = {
        {"no dvd", "<disc><menus/><tracks/></disc>"},
        {"no menus", Dvd("", "<tracks/>")},
        {"no tracks", Dvd("", menus)},
        {"no bkgnd", Dvd("", "<menus><menu><buttons/></menu></menus><tracks/>")},
        {"no buttons", Dvd("", "<menus><menu><bkgnd>a.png</bkgnd></menu></menus><tracks/>")},
        {"no pos", Dvd("", "<menus>" + Menu("<button><name>b</name></button>") + "</menus><tracks/>")},
        {"target type 4", Dvd("", menus + "<tracks/><first type=\"4\"/>")},
        {"negative target type", Dvd("", menus + "<tracks/><first type=\"-1\"/>")},
        {"tracks before menus", Dvd("", "<tracks/>" + menus)},
        {"not XML", "PK\x03\x04 this is no description"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(Load(row.text));
        EXPECT_EQ(ProjectBytes(m_project), before);
    }
}

TEST_F(ProjectDescriptionTest, NodesWrittenAndReadBackAreEqual)
{
    CXmlDvdNode written;
    written.m_pal = TRUE;
    written.m_wide = TRUE;
    written.m_name = u"Disc & more";
    for (int m = 0; m < 2; ++m) {
        auto menu = std::make_unique<CXmlMenuNode>();
        menu->m_name = m == 0 ? CString(u"First") : CString();
        menu->m_background = u"/media/bg.png";
        menu->m_audio = m == 0 ? CString(u"/media/menu.ac3") : CString();
        menu->m_sizeWidth = 720;
        menu->m_sizeHeight = 576;
        for (int b = 0; b < 2; ++b) {
            auto button = std::make_unique<CXmlButtonNode>();
            button->m_name = u"Button";
            button->m_position = RECT{b, 10, 100 + b, 50};
            button->m_widget = u"/media/b.dsh";
            button->m_target.m_type = CXmlTargetNode::kTypeButton;
            button->m_target.m_index0 = 1 - m;
            button->m_target.m_index1 = b;
            menu->m_buttons.push_back(std::move(button));
        }
        written.m_menus.push_back(std::move(menu));
    }
    auto track = std::make_unique<CXmlTrackNode>();
    track->m_name = u"Film";
    track->m_video = u"/media/film.mpg";
    track->m_subtitle = u"/media/film.srt";
    track->m_end.m_type = CXmlTargetNode::kTypeMenu;
    track->m_end.m_index0 = 0;
    written.m_tracks.push_back(std::move(track));
    written.m_first.m_type = CXmlTargetNode::kTypeTrack;
    written.m_first.m_index0 = 0;

    const std::string path = Media("written.xml");
    {
        CXmlFile file(CXmlFile::ModeWrite);
        ASSERT_TRUE(file.Load(U(path)));
        written.Exchange(file);
        ASSERT_TRUE(file.Close());
    }
    CXmlFile file;
    ASSERT_TRUE(file.Load(U(path)));
    CXmlDvdNode read;
    ASSERT_NO_THROW(read.Exchange(file));
    EXPECT_EQ(read.m_pal, written.m_pal);
    EXPECT_EQ(read.m_wide, written.m_wide);
    EXPECT_EQ(read.m_name, written.m_name);
    ASSERT_EQ(read.m_menus.size(), 2u);
    for (std::size_t m = 0; m < 2; ++m) {
        const CXmlMenuNode& a = *written.m_menus[m];
        const CXmlMenuNode& b = *read.m_menus[m];
        EXPECT_EQ(b.m_name, a.m_name);
        EXPECT_EQ(b.m_background, a.m_background);
        EXPECT_EQ(b.m_audio, a.m_audio);
        EXPECT_EQ(b.m_sizeWidth, a.m_sizeWidth);
        EXPECT_EQ(b.m_sizeHeight, a.m_sizeHeight);
        ASSERT_EQ(b.m_buttons.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(b.m_buttons[i]->m_name, a.m_buttons[i]->m_name);
            EXPECT_EQ(b.m_buttons[i]->m_position.left, a.m_buttons[i]->m_position.left);
            EXPECT_EQ(b.m_buttons[i]->m_position.right, a.m_buttons[i]->m_position.right);
            EXPECT_EQ(b.m_buttons[i]->m_widget, a.m_buttons[i]->m_widget);
            EXPECT_EQ(b.m_buttons[i]->m_visual, a.m_buttons[i]->m_visual);
            EXPECT_EQ(b.m_buttons[i]->m_target, a.m_buttons[i]->m_target);
        }
    }
    ASSERT_EQ(read.m_tracks.size(), 1u);
    EXPECT_EQ(read.m_tracks[0]->m_name, u"Film");
    EXPECT_EQ(read.m_tracks[0]->m_video, written.m_tracks[0]->m_video);
    EXPECT_EQ(read.m_tracks[0]->m_subtitle, written.m_tracks[0]->m_subtitle);
    EXPECT_EQ(read.m_tracks[0]->m_end, written.m_tracks[0]->m_end);
    EXPECT_EQ(read.m_tracks[0]->m_root, written.m_tracks[0]->m_root);
    EXPECT_EQ(read.m_first, written.m_first);
    EXPECT_EQ(read.m_title, written.m_title);
}

TEST_F(ProjectDescriptionTest, TheSampleOpensObjectByObject)
{
    fixtures::SampleDescription sample;
    ASSERT_TRUE(fixtures::MakeSampleDescription(Media("sample"), sample));
    ASSERT_TRUE(LoadProjectDescription(m_project, U(sample.path)));

    ASSERT_EQ(m_project.GetMenuCount(), 2);
    ASSERT_EQ(m_project.GetTrackCount(), 2);
    CDvdMenu* menus[2] = {m_project.GetMenuAt(0), m_project.GetMenuAt(1)};
    CDvdTrack* tracks[2] = {m_project.GetTrackAt(0), m_project.GetTrackAt(1)};
    EXPECT_EQ(CString(menus[0]->GetName()), CString(u"Main menu"));
    EXPECT_EQ(CString(menus[1]->GetName()), CString(u"Second menu"));
    EXPECT_EQ(CString(tracks[0]->GetName()), CString(u"Film"));
    EXPECT_EQ(CString(tracks[1]->GetName()), CString(u"Extra"));
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        EXPECT_TRUE(menus[m]->GetPAL());
        EXPECT_EQ(menus[m]->GetDisplayMode(), 0);
        EXPECT_EQ(menus[m]->GetCanvasWidth(), 768);
        EXPECT_EQ(menus[m]->GetCanvasHeight(), 576);
        EXPECT_FALSE(menus[m]->GetBackground()->GetVisual()->IsEmpty());
        ASSERT_EQ(menus[m]->GetButtonCount(), sample.menuButtons[m]);
        for (int b = 0; b < sample.menuButtons[m]; ++b) {
            CDvdMenuButton* button = menus[m]->GetButtonAt(b);
            EXPECT_FALSE(button->GetVisual()->IsEmpty());
            EXPECT_NE(button->GetWidget(), nullptr);
        }
    }
    // 90,100,270,160 in 720x576 on a 768x576 canvas.
    const RECT first = menus[0]->GetButtonAt(0)->GetButtonRect();
    EXPECT_EQ(first.left, 96);
    EXPECT_EQ(first.top, 100);
    EXPECT_EQ(first.right, 288);
    EXPECT_EQ(first.bottom, 160);

    EXPECT_EQ(menus[0]->GetButtonAt(0)->GetTarget(), tracks[0]);
    EXPECT_EQ(menus[0]->GetButtonAt(1)->GetTarget(), menus[1]);
    EXPECT_EQ(menus[0]->GetButtonAt(2)->GetTarget(), tracks[1]);
    EXPECT_EQ(menus[1]->GetButtonAt(0)->GetTarget(), menus[0]->GetButtonAt(0)->GetTargetProxy());
    EXPECT_EQ(menus[1]->GetButtonAt(1)->GetTarget(), menus[0]);

    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(tracks[t]->GetVideo().IsEmpty());
        ASSERT_EQ(tracks[t]->GetMarkCount(), 1);
        POSITION pos = tracks[t]->GetFirstMarkPosition();
        EXPECT_TRUE(tracks[t]->GetNextMark(pos)->IsLocked());
        int stream = -1;
        EXPECT_FALSE(tracks[t]->GetAudio(stream, 0).IsEmpty());
    }
    ASSERT_NE(tracks[0]->GetSubpicList(0), nullptr);
    EXPECT_EQ(tracks[0]->GetSubpicList(0)->GetCount(), sample.subtitles);
    EXPECT_EQ(tracks[1]->GetSubpicCount(), 0);
    EXPECT_EQ(tracks[0]->GetTarget(), menus[0]);
    EXPECT_EQ(tracks[1]->GetTarget(), menus[1]->GetButtonAt(1)->GetTargetProxy());
    EXPECT_EQ(tracks[0]->GetRemoteCtrl().GetKeyTarget(1), menus[1]);
    EXPECT_EQ(tracks[1]->GetRemoteCtrl().GetKeyTarget(1), menus[0]);
    EXPECT_EQ(m_project.GetFirstPlay(), tracks[0]);
    EXPECT_EQ(m_project.GetRemoteCtrl().GetKeyTarget(0), menus[0]);
    EXPECT_EQ(m_project.GetRemoteCtrl().GetKeyTarget(1), menus[0]);

    CStringList warnings;
    CStringList errors;
    EXPECT_EQ(m_project.Validate(warnings, errors), 1);
    EXPECT_TRUE(errors.IsEmpty());

    const Bytes saved = ProjectBytes(m_project);
    CDvdProject reloaded;
    LoadBytes(saved, [&](CArchive& ar) { LoadProjectFile(ar, reloaded); });
    const Bytes again = ProjectBytes(reloaded);
    EXPECT_TRUE(again == saved) << "written again: " << again.size() << " bytes, read: " << saved.size();
}
