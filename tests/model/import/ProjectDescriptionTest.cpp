// XML project descriptions: the reading rules (standard, aspect, order of elements,
// targets, paths), the scaling of button positions, the failures that leave the project
// untouched, the node form written and read back, and a whole sample opened object by
// object.

#include "tests/fixtures/SampleDescription.h"
#include "tests/fixtures/TestMedia.h"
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

#include <filesystem>
#include <string>
#include <vector>

namespace {

using menutest::U;

// Wraps the body in a dvd element. Both arguments go in as raw XML, so a caller passes attributes
// already quoted. The order of elements in the body matters to the reader: menus come before
// tracks, and first before title.
std::string Dvd(const std::string& attributes, const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<dvd " + attributes + ">\n" + body + "</dvd>\n";
}

// Builds one menu, always named M, whose picture none.png these tests never create; a load leaves
// such a picture out and still succeeds. The size is a piece of attribute text with its own
// leading space, so passing an empty string gives a bkgnd without any size, which is a case of its
// own in the scaling test.
std::string Menu(const std::string& buttons, const std::string& size = " size=\"720,576\"")
{
    return "<menu><name>M</name><bkgnd" + size + ">none.png</bkgnd><buttons>" + buttons + "</buttons></menu>";
}

// The position is written as "left,top,right,bottom". The target is a whole element placed after
// pos, or nothing for a button that leads nowhere.
std::string Button(const std::string& pos, const std::string& target = "")
{
    return "<button><pos>" + pos + "</pos>" + target + "</button>";
}

// The inner elements follow the name, so a test can give a track its video, audio, subpic, end or
// root without repeating the frame. The fixed name T is what the expected messages quote.
std::string Track(const std::string& inner = "")
{
    return "<track><name>T</name>" + inner + "</track>";
}

// Reads the text as a description document, without a file.
bool ReadNodes(const std::string& text, CXmlDvdNode& root)
{
    // There are two ways to fail: text that does not parse is refused by SetDocument, and a
    // description with a required part missing or a bad value makes Exchange throw. Both come back
    // as false; an exception of another type would pass through and fail the test.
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

// Gives the project in its saved form, so two states can be compared as a whole instead of field
// by field. A difference in anything that is saved shows up, which is how the tests prove that a
// failed load changed nothing.
Bytes ProjectBytes(CDvdProject& project)
{
    return StoreBytes([&](CArchive& ar) { SerializeProjectFile(ar, project); });
}

// Every test gets a new fixture and so an empty project, but the loops over rows load into the
// same project again and again. Expectations such as exactly one menu after each row therefore
// also check that a successful load replaces the earlier content instead of adding to it.
class ProjectDescriptionTest : public menutest::MenuAssetTest {
protected:
    // Each call overwrites disc.xml in the media folder, and relative paths in the description are
    // looked up beside it. The list of files left out is not asked for here; tests that check its
    // lines call LoadProjectDescription themselves.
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
    // The type is compared without regard to case, as "Pal" and "pal" both give PAL, while wide
    // counts only when it is exactly "true": "TRUE" leaves the picture at 4:3. With no attributes
    // the result is NTSC and not wide.
    const Row rows[] = {
        {"type=\"PAL\" wide=\"true\"", TRUE, TRUE},
        {"type=\"Pal\"", TRUE, FALSE},
        {"type=\"pal\" wide=\"TRUE\"", TRUE, FALSE},
        {"type=\"ntsc\" wide=\"true\"", FALSE, TRUE},
        {"", FALSE, FALSE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attributes);
        // The description needs a menu here because the standard and aspect are checked on the
        // object built from it, not just on the nodes.
        ASSERT_TRUE(Load(Dvd(row.attributes, "<menus>" + Menu("") + "</menus><tracks/>")));
        // Reading the nodes on their own as well tells a wrong reading of the attributes apart
        // from a wrong transfer of them to the menu.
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
    // A file of no bytes exists, so it must be reported as damaged, unlike the video below, for
    // which no file is written at all.
    assettest::WriteText(Media("empty.png"), "");
    assettest::WriteText(Media("disc.xml"),
                         Dvd("type=\"pal\"", "<menus><menu><name>M</name><bkgnd size=\"720,576\">empty.png</bkgnd><buttons></buttons></menu></menus><tracks>" +
                                                 Track("<video>gone.mpg</video>") + "</tracks>"));
    // Lines are added for menus before tracks, so the head is the background's and the tail the
    // video's. Leaving files out is no failure: the load still returns true.
    CStringList leftOut;
    ASSERT_TRUE(LoadProjectDescription(m_project, U(Media("disc.xml")), &leftOut));
    ASSERT_EQ(leftOut.GetCount(), 2);
    // The picture of no bytes is there and damaged; the video is not there.
    const std::string background = leftOut.GetHead().ToUtf8();
    const std::string video = leftOut.GetTail().ToUtf8();
    EXPECT_NE(background.find("empty.png of the menu M is damaged"), std::string::npos) << background;
    EXPECT_NE(video.find("gone.mpg of the track T does not exist"), std::string::npos) << video;
    // The menu keeps its background object; only the picture in it stays empty.
    EXPECT_TRUE(m_project.GetMenuAt(0)->GetBackground()->GetVisual()->GetToken().IsEmpty());
}

// Every file that a track or menu of the description names and that is not
// taken is named with what uses it and why; the object is built without it.
TEST_F(ProjectDescriptionTest, EveryFileLeftOutIsNamedWithWhy)
{
    // The ending promises a video but the content is text, so this file can be refused only by
    // looking inside it.
    assettest::WriteText(Media("notes.mpg"), "words, not a video\n");
    assettest::WriteText(Media("notes.txt"), "words, not a sound\n");
    assettest::WriteText(Media("empty.srt"), "");
    // The bytes come from a formula, so the file looks random yet is the same on every run. The
    // values start 13, 151, 38 and stay between 0 and 250, which puts zero bytes and bytes that
    // are not valid UTF-8 into what should be subtitle text.
    std::string noise(5000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919u + 13u) % 251u);
    assettest::WriteText(Media("noise.srt"), noise);
    // A folder with a video's ending: the name alone must not get it taken as a file.
    std::filesystem::create_directories(Media("folder.mpg"));
    // A video of a picture size no disc takes, an NTSC-sized film at 23.976 pictures a
    // second without pulldown, a sound of 44.1 kHz, and a video whose sound is DTS.
    ASSERT_TRUE(fixtures::RunCommandsTogether(
        {fixtures::FfmpegCommand("-f lavfi -i testsrc=size=320x240:rate=25:duration=1 -c:v mpeg2video -f vob",
                                 Media("small.mpg")),
         fixtures::FfmpegCommand("-f lavfi -i testsrc=size=720x480:rate=24000/1001:duration=1 -c:v mpeg2video -f vob",
                                 Media("film.mpg")),
         fixtures::FfmpegCommand("-f lavfi -i sine=sample_rate=44100:duration=1 -c:a ac3", Media("cd.ac3")),
         fixtures::FfmpegCommand("-f lavfi -i sine=sample_rate=24000:duration=1 -c:a mp2 -b:a 64k", Media("half.mp2")),
         fixtures::FfmpegCommand("-f lavfi -i color=c=red:size=32x32 -frames:v 1", Media("red.jpg")),
         fixtures::FfmpegCommand("-f lavfi -i testsrc=size=320x240:rate=25:duration=1 -f lavfi -i "
                                 "sine=sample_rate=48000:duration=1 -ac 2 -c:v mpeg2video -c:a dca -strict -2 -f vob",
                                 Media("dts.mpg"))}));
    // The name is 304 bytes long, above the 255 that common Linux file systems allow for one name,
    // so even asking whether the file exists fails. That must be told apart from a file that is
    // simply missing.
    const std::string longName = std::string(300, 'n') + ".mpg";
    struct Row {
        const char* name;
        std::string track;  // the track's elements (the track is named T)
        std::string menu;   // or the menu's buttons (the menu is named M)
        // Only a part of the message is given, because the real line starts with the folder of
        // this run. For the overlong path the part begins at the last "n.mpg".
        std::string line;   // what the list says
    };
    // Each row fills either track or menu, never both, and names a single unusable file. That is
    // what lets the loop expect exactly one line and choose its checks by which of the two is
    // empty.
    const Row rows[] = {
        {"a text file as the video", "<video>notes.mpg</video>", "", "notes.mpg of the track T is damaged and is left out."},
        {"a video of a size no disc takes", "<video>small.mpg</video>", "",
         "small.mpg of the track T is left out. Its picture size is not a"},
        {"a film at 23.976 without pulldown", "<video>film.mpg</video>", "",
         "film.mpg of the track T is left out. Its frame rate is not one a DVD takes: 25 pictures a second for PAL, "
         "29.97 for NTSC (film at 23.976 needs pulldown)."},
        {"a sound of 44.1 kHz", "<audio>cd.ac3</audio>", "",
         "cd.ac3 of the track T is left out. This audio cannot go on a DVD. Its sample rate is not 48 kHz."},
        {"MPEG-2 audio at 24 kHz", "<audio>half.mp2</audio>", "",
         "half.mp2 of the track T is left out. It holds MPEG-2 audio at 24000 Hz; a DVD takes MPEG audio only as MPEG-1 "
         "at 48 kHz."},
        {"a video without sound as the audio", "<audio>small.mpg</audio>", "",
         "small.mpg of the track T is left out. It holds no sound."},
        {"a video whose sound is DTS as the audio", "<audio>dts.mpg</audio>", "",
         "dts.mpg of the track T is left out. It holds DTS sound, which a disc made here does not carry."},
        {"a picture as the audio", "<audio>red.jpg</audio>", "", "red.jpg of the track T is left out. It is a picture, not sound."},
        {"a text file as the audio", "<audio>notes.txt</audio>", "",
         "notes.txt of the track T is left out. The program cannot read files of this type."},
        {"a device as the video", "<video>/dev/zero</video>", "",
         "/dev/zero of the track T is left out. It is a folder or a device, not a file."},
        {"a folder as the audio", "<audio>folder.mpg</audio>", "",
         "folder.mpg of the track T is left out. It is a folder or a device, not a file."},
        {"a folder as the video", "<video>/etc</video>", "", "/etc of the track T is left out. It is a folder or a device, not a file."},
        {"a path longer than the system allows", "<video>" + longName + "</video>", "",
         "n.mpg of the track T is left out. Its path is longer than the system allows."},
        {"a missing subtitle file", "<subpic>gone.srt</subpic>", "", "gone.srt of the track T does not exist."},
        {"an empty subtitle file", "<subpic>empty.srt</subpic>", "",
         "empty.srt of the track T is left out. No subtitle could be read from it."},
        {"a subtitle file of random bytes", "<subpic>noise.srt</subpic>", "",
         "noise.srt of the track T is left out. No subtitle could be read from it."},
        {"a missing widget file", "", "<button><pos>0,0,9,9</pos><widget>gone.dsh</widget></button>",
         "gone.dsh of the menu M does not exist."},
        {"a folder as a button's picture", "", "<button><pos>0,0,9,9</pos><visual>folder.mpg</visual></button>",
         "folder.mpg of the menu M is left out. It is a folder or a device, not a file."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The bkgnd is empty here, so the menu has no picture that could add a second line to the
        // list.
        const std::string menus =
            row.menu.empty() ? "<menus/>" : "<menus><menu><name>M</name><bkgnd/><buttons>" + row.menu + "</buttons></menu></menus>";
        const std::string tracks = row.track.empty() ? "<tracks/>" : "<tracks>" + Track(row.track) + "</tracks>";
        assettest::WriteText(Media("disc.xml"), Dvd("type=\"pal\"", menus + tracks));
        CStringList leftOut;
        ASSERT_TRUE(LoadProjectDescription(m_project, U(Media("disc.xml")), &leftOut));
        // One file gives one line: a second report of the same file, or a report about an object
        // that uses no file, would fail here.
        ASSERT_EQ(leftOut.GetCount(), 1);
        const std::string line = leftOut.GetHead().ToUtf8();
        EXPECT_NE(line.find(row.line), std::string::npos) << line;
        // All three slots are checked whichever element the row used, so a refused video must not
        // turn up as the track's sound either. The subtitle list is expected to be there and
        // empty, not null.
        if (!row.track.empty()) {
            CDvdTrack* track = m_project.GetTrackAt(0);
            int stream = -1;
            EXPECT_TRUE(track->GetVideo().IsEmpty());
            EXPECT_TRUE(track->GetAudio(stream, 0).IsEmpty());
            EXPECT_TRUE(track->GetSubpicList(0)->IsEmpty());
        } else {
            // The button itself is still built. A missing widget shows as a null pointer, while
            // the visual is an object that stays empty.
            CDvdMenuButton* button = m_project.GetMenuAt(0)->GetButtonAt(0);
            EXPECT_EQ(button->GetWidget(), nullptr);
            EXPECT_TRUE(button->GetVisual()->IsEmpty());
        }
    }
}

// What the project cannot hold is counted out, never dropped without a
// word: tracks past 99, a menu's buttons past its limit (their files unread),
// names longer than the program keeps (cut, and quoted by their start; a
// long name that stays is quoted by its start and end).
TEST_F(ProjectDescriptionTest, WhatTheProjectCannotHoldIsCountedOut)
{
    // A menu holds 36 buttons, so those with b from 36 to 39 are past the limit, and only they
    // name a widget that does not exist. If their files were looked up, extra lines about gone.dsh
    // would appear and the exact comparison below would fail.
    std::string buttons;
    for (int b = 0; b < 40; ++b)
        buttons += "<button><pos>0,0,9,9</pos>" + std::string(b < 36 ? "" : "<widget>gone.dsh</widget>") + "</button>";
    std::string tracks;
    // These 101 tracks follow the one with the long name, which makes 102 in all. With 99 kept,
    // the project ends with T98 at index 98, and T99 to T101 are the three left out.
    for (int t = 0; t < 101; ++t)
        tracks += "<track><name>T" + std::to_string(t + 1) + "</name></track>";
    // Both names are longer than the 32767 characters that are kept: 1000000 for the menu, and 4 +
    // 40000 = 40004 for the track.
    const std::string longMenuName(1000000, 'm');
    const std::string longTrackName = "Film" + std::string(40000, 'f');
    assettest::WriteText(Media("disc.xml"),
                         Dvd("type=\"pal\"", "<menus><menu><name>" + longMenuName + "</name><bkgnd/><buttons>" + buttons +
                                                 "</buttons></menu></menus><tracks><track><name>" + longTrackName +
                                                 "</name></track>" + tracks + "</tracks>"));
    CStringList leftOut;
    ASSERT_TRUE(LoadProjectDescription(m_project, U(Media("disc.xml")), &leftOut));
    std::vector<std::string> lines;
    // GetNext returns the current line and moves pos on; pos becomes null after the last one,
    // which ends the loop.
    for (POSITION pos = leftOut.GetHeadPosition(); pos;)
        lines.push_back(leftOut.GetNext(pos).ToUtf8());
    // A name being cut is quoted by its first 60 characters. The buttons line quotes the name that
    // stays, by 30 characters from each end.
    const std::string quotedMenu(60, 'm');
    const std::string kept = "32767";
    // Whole objects first, then what was cut, then buttons past each menu's limit.
    const std::vector<std::string> expected = {
        "The description names 102 tracks; a project holds at most 99: the last 3 are left out.",
        "The menu named " + quotedMenu + "... has a name of 1000000 characters in the description: only its first " + kept +
            " are kept.",
        "The track named " + longTrackName.substr(0, 60) + "... has a name of 40004 characters in the description: only its first " +
            kept + " are kept.",
        "The menu " + std::string(30, 'm') + "..." + std::string(30, 'm') +
            " has 40 buttons in the description; a menu holds at most 36: the last 4 are left out.",
    };
    // Comparing the whole list checks the order of the lines and also that nothing else was
    // reported.
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(m_project.GetMenuAt(0)->GetButtonCount(), 36);
    EXPECT_EQ(CString(m_project.GetMenuAt(0)->GetName()).GetLength(), 32767);
    EXPECT_EQ(m_project.GetTrackCount(), 99);
    EXPECT_EQ(CString(m_project.GetTrackAt(0)->GetName()), CString::FromUtf8(longTrackName.substr(0, 32767)));
    EXPECT_EQ(CString(m_project.GetTrackAt(98)->GetName()), CString(u"T98"));
}

// A jump to a menu, button or track the description does not hold leads
// nowhere, and the jumps that do are named in one line, how many and which;
// so are a subtitle file's subtitles without length, by their lines. A long
// name is quoted by its start and end, so names that differ only at their
// end read apart.
TEST_F(ProjectDescriptionTest, JumpsThatLeadNowhereAndSubtitlesWithoutLengthAreNamedOnce)
{
    // The second subtitle ends at 3 seconds but starts at 4. Its time line is the sixth line of
    // the file: number, times, text, blank, number, times. That is the 6 in the expected message.
    // The first subtitle is good, so the file as a whole is still taken.
    assettest::WriteText(Media("cues.srt"), "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:04,000 --> 00:00:03,000\nBack\n");
    assettest::WriteText(Media("back.srt"), "1\n00:00:04,000 --> 00:00:03,000\nBack\n");
    // The two track names are 80 characters long and differ only in the last one. Their first 30
    // characters are equal, so it is the quoted end, "in", the twenty x and the part number, that
    // tells them apart.
    const std::string film = "A film with a very long name that goes on and on, in " + std::string(20, 'x');
    const auto quoted = [](const std::string& name) { return name.substr(0, 30) + "..." + name.substr(name.size() - 30); };
    // Indexes count from zero: type 3 with index0 0 is the first track, which exists. The second
    // button asks for button 7 of menu 0, which has only two. Messages count from one, so this
    // button is reported as "the button 2".
    const std::string buttons = "<button><pos>0,0,9,9</pos><target type=\"3\" index0=\"0\"/></button>"
                                "<button><pos>0,20,9,29</pos><target type=\"2\" index0=\"0\" index1=\"7\"/></button>";
    assettest::WriteText(Media("disc.xml"),
                         Dvd("", "<menus><menu><name>Main</name><bkgnd/><buttons>" + buttons +
                                     "</buttons></menu></menus><tracks><track><name>" + film +
                                     " part 1</name><subpic>cues.srt</subpic><end type=\"1\" index0=\"5\"/></track><track><name>" + film +
                                     " part 2</name><subpic>back.srt</subpic><root type=\"3\" index0=\"9\"/></track></tracks>"
                                     "<first type=\"3\" index0=\"1\"/><title type=\"1\" index0=\"3\"/>"));
    CStringList leftOut;
    ASSERT_TRUE(LoadProjectDescription(m_project, U(Media("disc.xml")), &leftOut));
    std::vector<std::string> lines;
    for (POSITION pos = leftOut.GetHeadPosition(); pos;)
        lines.push_back(leftOut.GetNext(pos).ToUtf8());
    // Four jumps miss: the title key wants menu 3 and the first track's end menu 5 although there
    // is one menu, the button wants button 7, and the second track's root key wants track 9 of
    // two. The title key is named first although its element stands last in the description.
    const std::vector<std::string> expected = {
        Media("cues.srt") + ": subtitles that end before they start or last no time are left out (1, on lines 6).",
        // A file whose every subtitle has no length gives none, and says why.
        Media("back.srt") + " of the track " + quoted(film + " part 2") +
            " is left out. No subtitle could be read from it.",
        Media("back.srt") + ": subtitles that end before they start or last no time are left out (1, on lines 2).",
        "Jumps to a menu, button or track the description does not hold lead nowhere (4): "
        "the title menu key; the button 2 of the menu Main; the end of the track " +
        quoted(film + " part 1") + "; the root menu key of the track " + quoted(film + " part 2") + ".",
    };
    EXPECT_EQ(lines, expected);
    // The jumps that lead somewhere are made.
    EXPECT_EQ(m_project.GetFirstPlay(), m_project.GetTrackAt(1));
    EXPECT_EQ(m_project.GetMenuAt(0)->GetButtonAt(0)->GetTarget(), m_project.GetTrackAt(0));
    EXPECT_EQ(m_project.GetMenuAt(0)->GetButtonAt(1)->GetTarget(), nullptr);
    // Only the good subtitle of cues.srt remains.
    EXPECT_EQ(m_project.GetTrackAt(0)->GetSubpicList(0)->GetCount(), 1);
}

TEST_F(ProjectDescriptionTest, ButtonPositionsScaleFromTheBackgroundSize)
{
    struct Row {
        const char* name;
        std::string size;
        std::string pos;
        RECT expected;
    };
    // The canvas of a PAL 4:3 menu is 768 by 576, and positions are scaled from the background
    // size to it with fractions dropped: 72 * 768 / 720 = 76.8 becomes 76, while 57 stays as both
    // heights are 576. Without a size, positions are already canvas positions. In the last row
    // 2000000000 * 768 would not fit 32 bits, so the result is held at 1048576, while 3 * 576 =
    // 1728 is small enough to stay.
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
    // Three buttons give the second menu the indexes 0 to 2, so index1 5 is outside. The button
    // that asks for it is in the first menu, so its target can be judged only once the later menu
    // has been read.
    const std::string threeButtons = Button("0,0,10,10") + Button("0,20,10,30") + Button("0,40,10,50");
    CXmlDvdNode root;
    ASSERT_TRUE(ReadNodes(Dvd("", "<menus>" + Menu(Button("0,0,9,9", "<target type=\"2\" index0=\"1\" index1=\"5\"/>")) +
                                       Menu(threeButtons) + "</menus><tracks>" + Track() +
                                       "</tracks><title type=\"3\" index0=\"0\"/><first type=\"1\" index0=\"1\"/>"),
                          root));
    // A target outside the lists is not an error: the read succeeds, the type becomes none and the
    // index goes back to -1, so no stale number remains.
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
    // Type 0 leads nowhere and uses no index, so the 3 in the text is ignored and index0 keeps its
    // default of -1.
    EXPECT_EQ(root.m_tracks[0]->m_end.m_index0, -1);
    // The number is too large for an int and, held at the limit, still matches no track, so the
    // target counts as none.
    EXPECT_EQ(root.m_first.m_type, CXmlTargetNode::kTypeNone);
}

TEST_F(ProjectDescriptionTest, PathsResolveAgainstTheDescriptionsFolder)
{
    // The smallest document that parses is enough, because only the place of the loaded file
    // matters for resolving paths, not its content.
    assettest::WriteText(Media("disc.xml"), "<dvd/>");
    CXmlFile file;
    ASSERT_TRUE(file.Load(U(Media("disc.xml"))));
    const CString folder = U(Media(""));
    // Relative paths are joined to the folder, with backslashes turned into slashes. A path from
    // the root or with a drive letter is already complete and stays as written, backslashes
    // included. An empty path stays empty; joined to the folder it would look like a file that was
    // named.
    EXPECT_EQ(ResolveDescriptionPath(file, u"movies/a.mpg"), folder + u"movies/a.mpg");
    EXPECT_EQ(ResolveDescriptionPath(file, u"movies\\a.mpg"), folder + u"movies/a.mpg");
    EXPECT_EQ(ResolveDescriptionPath(file, u"/data/a.mpg"), CString(u"/data/a.mpg"));
    EXPECT_EQ(ResolveDescriptionPath(file, u"C:\\work\\a.mpg"), CString(u"C:\\work\\a.mpg"));
    EXPECT_EQ(ResolveDescriptionPath(file, u""), CString(u""));
    EXPECT_EQ(ResolveDescriptionPath(file, u"."), folder + u".");
}

TEST_F(ProjectDescriptionTest, ADamagedDescriptionLeavesTheProjectUntouched)
{
    // The project needs content of its own, or a failed load that emptied it could not be noticed.
    m_project.AddMenu(-1, nullptr)->SetName(u"Kept");
    const Bytes before = ProjectBytes(m_project);
    // This part is valid, so a row that uses it fails only for the fault its name gives.
    const std::string menus = "<menus>" + Menu(Button("0,0,1,1")) + "</menus>";
    struct Row {
        const char* name;
        std::string text;
    };
    // A missing or misplaced required element fails the whole load, and so does a target type
    // outside 0 to 3. This is stricter than a known type whose index is out of range, which merely
    // counts as no target.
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
        // The copy was taken once before the loop, so a small change left by any row would also
        // show in the rows after it.
        EXPECT_EQ(ProjectBytes(m_project), before);
    }
}

TEST_F(ProjectDescriptionTest, NodesWrittenAndReadBackAreEqual)
{
    // Exchange serves both directions; the mode of the file decides whether it writes the nodes or
    // fills them.
    CXmlDvdNode written;
    written.m_pal = TRUE;
    written.m_wide = TRUE;
    // The ampersand has a meaning of its own in XML, so the name survives only if it is escaped
    // when written and restored when read.
    written.m_name = u"Disc & more";
    for (int m = 0; m < 2; ++m) {
        auto menu = std::make_unique<CXmlMenuNode>();
        // The second menu has no name and no audio, which checks that empty strings come back
        // empty and do not shift the elements after them.
        menu->m_name = m == 0 ? CString(u"First") : CString();
        menu->m_background = u"/media/bg.png";
        menu->m_audio = m == 0 ? CString(u"/media/menu.ac3") : CString();
        menu->m_sizeWidth = 720;
        menu->m_sizeHeight = 576;
        for (int b = 0; b < 2; ++b) {
            auto button = std::make_unique<CXmlButtonNode>();
            button->m_name = u"Button";
            // The left and right edges differ from button to button, so mixed-up buttons or
            // swapped edges would be noticed.
            button->m_position = RECT{b, 10, 100 + b, 50};
            button->m_widget = u"/media/b.dsh";
            button->m_target.m_type = CXmlTargetNode::kTypeButton;
            // Each menu's buttons lead to the other menu, to the button of the same index. All
            // these targets exist; one outside the lists would be read back as none and the
            // comparison would fail.
            button->m_target.m_index0 = 1 - m;
            button->m_target.m_index1 = b;
            menu->m_buttons.push_back(std::move(button));
        }
        written.m_menus.push_back(std::move(menu));
    }
    // The root target here and the title target of the disc are left at none on purpose of the
    // comparison below: absent targets must also come back equal.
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
        // The inner scope ends the writing file before the same path is opened for reading. Close
        // is checked because a write may fail as late as that.
        CXmlFile file(CXmlFile::ModeWrite);
        ASSERT_TRUE(file.Load(U(path)));
        written.Exchange(file);
        ASSERT_TRUE(file.Close());
    }
    // Made without a mode, the file object reads. The nodes go into a fresh root, so each equal
    // value must have come from the file.
    CXmlFile file;
    ASSERT_TRUE(file.Load(U(path)));
    CXmlDvdNode read;
    ASSERT_NO_THROW(read.Exchange(file));
    EXPECT_EQ(read.m_pal, written.m_pal);
    EXPECT_EQ(read.m_wide, written.m_wide);
    EXPECT_EQ(read.m_name, written.m_name);
    // The sizes are asserted before the loops index into the lists; a mismatch stops the test
    // instead of reading past the end.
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
    // The sample also carries the numbers it was made with, such as buttons for each menu and
    // subtitles, so the checks below follow the fixture instead of repeating its counts.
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
        // The count is asserted first, so GetButtonAt is asked only for buttons that exist.
        ASSERT_EQ(menus[m]->GetButtonCount(), sample.menuButtons[m]);
        for (int b = 0; b < sample.menuButtons[m]; ++b) {
            CDvdMenuButton* button = menus[m]->GetButtonAt(b);
            EXPECT_FALSE(button->GetVisual()->IsEmpty());
            EXPECT_NE(button->GetWidget(), nullptr);
        }
    }
    // 90,100,270,160 in 720x576 on a 768x576 canvas.
    const RECT first = menus[0]->GetButtonAt(0)->GetButtonRect();
    // The widths scale by 768 / 720: 90 becomes 96 and 270 becomes 288. The heights are equal, so
    // 100 and 160 stay.
    EXPECT_EQ(first.left, 96);
    EXPECT_EQ(first.top, 100);
    EXPECT_EQ(first.right, 288);
    EXPECT_EQ(first.bottom, 160);

    // A target that is a menu or track is returned as the object itself, but one that is a button
    // is returned as that button's target proxy. Comparing with the button's own address would
    // therefore fail.
    EXPECT_EQ(menus[0]->GetButtonAt(0)->GetTarget(), tracks[0]);
    EXPECT_EQ(menus[0]->GetButtonAt(1)->GetTarget(), menus[1]);
    EXPECT_EQ(menus[0]->GetButtonAt(2)->GetTarget(), tracks[1]);
    EXPECT_EQ(menus[1]->GetButtonAt(0)->GetTarget(), menus[0]->GetButtonAt(0)->GetTargetProxy());
    EXPECT_EQ(menus[1]->GetButtonAt(1)->GetTarget(), menus[0]);

    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(tracks[t]->GetVideo().IsEmpty());
        // Each track has a single chapter mark after the load, and it is locked.
        ASSERT_EQ(tracks[t]->GetMarkCount(), 1);
        POSITION pos = tracks[t]->GetFirstMarkPosition();
        EXPECT_TRUE(tracks[t]->GetNextMark(pos)->IsLocked());
        int stream = -1;
        EXPECT_FALSE(tracks[t]->GetAudio(stream, 0).IsEmpty());
    }
    ASSERT_NE(tracks[0]->GetSubpicList(0), nullptr);
    EXPECT_EQ(tracks[0]->GetSubpicList(0)->GetCount(), sample.subtitles);
    // The second track names no subtitles, so it has no subtitle list to ask for, only a count of
    // zero.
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
    // The result of 1 goes together with an empty error list. The warnings are collected because
    // the call needs a list for them, but their text is not checked.
    EXPECT_EQ(m_project.Validate(warnings, errors), 1);
    EXPECT_TRUE(errors.IsEmpty());

    // The project is saved, loaded into a second, empty project and saved again. Equal bytes show
    // that the load lost nothing that the save writes. Comparing inside EXPECT_TRUE keeps a
    // failure message to the two sizes instead of printing the bytes.
    const Bytes saved = ProjectBytes(m_project);
    CDvdProject reloaded;
    LoadBytes(saved, [&](CArchive& ar) { LoadProjectFile(ar, reloaded); });
    const Bytes again = ProjectBytes(reloaded);
    EXPECT_TRUE(again == saved) << "written again: " << again.size() << " bytes, read: " << saved.size();
}
