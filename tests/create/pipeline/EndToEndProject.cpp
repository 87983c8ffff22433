#include "tests/create/pipeline/EndToEndProject.h"

#include "core/text/LanguageCodes.h"
#include "model/import/ProjectDescription.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "tests/fixtures/TestMedia.h"

#include <cstdio>

namespace buildtest {

namespace {

const char* const kDescription = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <name>End to end</name>
  <menus>
    <menu>
      <name>Still menu</name>
      <bkgnd size="720,576">pictures/still.png</bkgnd>
      <buttons>
        <button>
          <name>Film</name>
          <pos>90,80,270,140</pos>
          <widget>shapes/button.dsh</widget>
          <visual>pictures/thumb.png</visual>
          <target type="3" index0="0"/>
        </button>
        <button>
          <name>Chapter 3</name>
          <pos>90,180,270,240</pos>
          <widget>shapes/button.dsh</widget>
          <visual>pictures/thumb.png</visual>
        </button>
        <button>
          <name>Play list</name>
          <pos>90,280,270,340</pos>
          <widget>shapes/button.dsh</widget>
          <visual>pictures/thumb.png</visual>
        </button>
        <button>
          <name>More</name>
          <pos>90,380,270,440</pos>
          <widget>shapes/button.dsh</widget>
          <visual>pictures/thumb.png</visual>
          <target type="1" index0="1"/>
        </button>
      </buttons>
    </menu>
    <menu>
      <name>Motion menu</name>
      <bkgnd size="720,576">movies/loop.mpg</bkgnd>
      <buttons>
        <button>
          <name>To chapter 3</name>
          <pos>400,100,580,160</pos>
          <widget>shapes/button.dsh</widget>
          <visual>pictures/thumb.png</visual>
          <target type="2" index0="0" index1="1"/>
        </button>
        <button>
          <name>Main</name>
          <pos>400,200,580,260</pos>
          <widget>shapes/button.dsh</widget>
          <visual>pictures/thumb.png</visual>
          <target type="1" index0="0"/>
        </button>
        <button>
          <name>Extra</name>
          <pos>400,300,580,360</pos>
          <widget>shapes/button.dsh</widget>
          <visual>pictures/thumb.png</visual>
          <target type="3" index0="1"/>
        </button>
      </buttons>
    </menu>
  </menus>
  <tracks>
    <track>
      <name>Film</name>
      <video>movies/film.m2v</video>
      <audio>movies/film.ac3</audio>
      <subpic>movies/film.srt</subpic>
      <end type="1" index0="0"/>
      <root type="1" index0="1"/>
    </track>
    <track>
      <name>Extra</name>
      <video>movies/extra.mpg</video>
      <audio>movies/extra.mpg</audio>
      <end type="1" index0="1"/>
    </track>
    <track>
      <name>Wide</name>
      <video>movies/wide.m2v</video>
      <audio>movies/wide.wav</audio>
      <end type="1" index0="0"/>
    </track>
  </tracks>
  <first type="1" index0="0"/>
  <title type="1" index0="0"/>
</dvd>
)";

const EndToEndProject::Subtitle kSubtitles[] = {{300, 1200}, {2400, 3000}, {4200, 4800}};

const char* const kShape = "[SHAPEDEF]\nname=Frame\n"
                           "[SHAPE]\nasset=button.png\n"
                           "[MASK]\nasset=button_mask.png\n";

std::string SrtTime(int ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "00:00:%02d,%03d", ms / 1000, ms % 1000);
    return text;
}

std::string SrtText()
{
    std::string text;
    int n = 0;
    for (const auto& entry : kSubtitles) {
        ++n;
        text += std::to_string(n) + "\r\n" + SrtTime(entry.startMs) + " --> " + SrtTime(entry.endMs) +
                "\r\nLine " + std::to_string(n) + "\r\n\r\n";
    }
    return text;
}

// The ffmpeg runs, started together (each is short) and all awaited.
bool MakeMedia(const fs::path& folder)
{
    const auto in = [&](const char* name) { return (folder / name).string(); };
    const std::string video = " -c:v mpeg2video -g 10 -bf 2 -b:v 4M -maxrate 9M -bufsize 1835k";
    return fixtures::RunCommandsTogether({
        fixtures::PictureCommand("color=c=navy:s=720x576", in("pictures/still.png")),
        fixtures::PictureCommand("color=c=orange:s=160x90", in("pictures/thumb.png")),
        fixtures::PictureCommand("color=c=white:s=64x32", in("shapes/button.png")),
        fixtures::PictureCommand("color=c=black:s=64x32", in("shapes/button_mask.png")),
        fixtures::FfmpegCommand("-f lavfi -i smptebars=size=720x576:rate=25:duration=3" + video + " -f vob",
                                in("movies/loop.mpg")),
        fixtures::FfmpegCommand("-f lavfi -i testsrc=size=720x576:rate=25:duration=5" + video +
                                    " -aspect 4:3 -f mpeg2video",
                                in("movies/film.m2v")),
        fixtures::FfmpegCommand("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=5 -ac 2 -c:a ac3 -b:a 192k",
                                in("movies/film.ac3")),
        fixtures::FfmpegCommand("-f lavfi -i sine=frequency=660:sample_rate=48000:duration=5 -ac 2 -c:a mp2 -b:a 192k",
                                in("movies/film-de.mp2")),
        fixtures::FfmpegCommand("-f lavfi -i smptebars=size=720x576:rate=25:duration=2 -f lavfi -i "
                                "sine=frequency=550:sample_rate=48000:duration=2" +
                                    video + " -ac 2 -c:a mp2 -b:a 192k -f vob",
                                in("movies/extra.mpg")),
        fixtures::FfmpegCommand("-f lavfi -i testsrc=size=720x576:rate=25:duration=2" + video +
                                    " -aspect 16:9 -f mpeg2video",
                                in("movies/wide.m2v")),
        // 48 kHz while the project is loaded; BuildEndToEndDisc puts the 44.1 kHz file in its place after loading.
        fixtures::FfmpegCommand("-f lavfi -i sine=frequency=500:sample_rate=48000:duration=2 -ac 2 -c:a pcm_s16le",
                                in("movies/wide.wav")),
        fixtures::FfmpegCommand("-f lavfi -i sine=frequency=500:sample_rate=44100:duration=2 -ac 2 -c:a pcm_s16le",
                                in("movies/wide-44100.wav")),
    });
}

CDvdMenuButton* Button(CDvdMenu* menu, int index)
{
    CDvdMenuButton* button = menu ? menu->GetButtonAt(index) : nullptr;
    EXPECT_NE(button, nullptr) << index;
    return button;
}

// Normal, select and action colours of the first group, every slot its own
// palette entry, full contrast; the palette's 16 colours all differ.
void SetColours(CDvdMenu* menu)
{
    COLORREF palette[CDvdColorPalette::kColors];
    for (int i = 0; i < CDvdColorPalette::kColors; ++i)
        palette[i] = RGB((i * 53 + 16) & 0xff, (i * 97 + 32) & 0xff, (255 - i * 15) & 0xff);
    menu->SetPalette(palette, false);
    for (int state = 0; state < CDvdMenu::kColorStates; ++state)
        for (int slot = 0; slot < 4; ++slot) {
            menu->SetButtonColorIndex(0, state, slot, static_cast<BYTE>(4 * state + slot + 1));
            menu->SetButtonContrast(0, state, slot, 15);
        }
}

} // namespace

int LanguageIndex(const char* code)
{
    for (int i = 1; i < LANGUAGE_COUNT; ++i)
        if (CString(LanguageCodes[i]).ToUtf8() == code)
            return i;
    return 0;
}

void EndToEndTest::BuildEndToEndDisc()
{
    const fs::path folder = m_root / "media";
    for (const char* sub : {"pictures", "shapes", "movies"})
        fs::create_directories(folder / sub);
    ASSERT_TRUE(MakeMedia(folder));
    ASSERT_TRUE(fixtures::WriteTextFile((folder / "movies/film.srt").string(), SrtText()));
    ASSERT_TRUE(fixtures::WriteTextFile((folder / "shapes/button.dsh").string(), kShape));
    ASSERT_TRUE(fixtures::WriteTextFile((folder / "disc.xml").string(), kDescription));
    ASSERT_TRUE(LoadProjectDescription(m_project, U((folder / "disc.xml").string())));
    ASSERT_EQ(m_project.GetMenuCount(), 2);
    ASSERT_EQ(m_project.GetTrackCount(), 3);

    EndToEndProject& d = m_disc;
    d.still = m_project.GetMenuAt(0);
    d.motion = m_project.GetMenuAt(1);
    for (int t = 0; t < 3; ++t)
        d.tracks[t] = m_project.GetTrackAt(t);
    d.subtitles.assign(std::begin(kSubtitles), std::end(kSubtitles));
    ASSERT_EQ(d.still->GetButtonCount(), 4);
    ASSERT_EQ(d.motion->GetButtonCount(), 3);
    ASSERT_TRUE(d.still->IsStill());
    // What the description cannot say. The motion menu's length:
    d.motion->SetDuration(3.0);
    ASSERT_FALSE(d.motion->IsStill());

    // Track 1: chapters at 2 s (ending in the motion menu) and 4 s, MPEG
    // audio in slot 1, languages.
    CDvdTrack* film = d.tracks[0];
    ASSERT_EQ(film->GetMarkCount(), 1);
    POSITION first = film->GetFirstMarkPosition();
    d.chapters[0] = film->GetNextMark(first);
    const int rate = static_cast<int>(film->GetFrameRate() + 0.5);
    ASSERT_EQ(rate, 25);
    d.chapters[1] = film->AddMark(0, 2 * rate, u"Chapter 2");
    d.chapters[2] = film->AddMark(0, 4 * rate, u"Chapter 3");
    ASSERT_NE(d.chapters[1], nullptr);
    ASSERT_NE(d.chapters[2], nullptr);
    d.chapters[1]->SetTarget(d.motion);
    ASSERT_EQ(film->SetAudio(Token("movies/film-de.mp2"), 0, 1), 0);
    film->SetAudioLanguage(0, LanguageIndex("en"));
    film->SetAudioLanguage(1, LanguageIndex("de"));
    film->SetSubpicLanguage(0, LanguageIndex("en"));
    ASSERT_EQ(film->GetSubpicCount(), 3);

    // Track 3: letterbox only. The model takes WAVE audio only at 48 or
    // 96 kHz; a file changed on disk after it was added reaches the build at
    // 44.1 kHz, which the build converts.
    CDvdTrack* wide = d.tracks[2];
    ASSERT_EQ(wide->IsVideoWide(), 1);
    wide->SetWideDisplayModes(TRUE, FALSE);
    int source = -1;
    ASSERT_FALSE(wide->GetAudio(source, 0).IsEmpty());
    fs::rename(folder / "movies/wide-44100.wav", folder / "movies/wide.wav");
    CAssetManager::Instance().Purge(false, true);

    // The play list [track 3, track 2], ending in the still menu.
    d.playList = m_project.AddPlayList(-1, nullptr);
    ASSERT_NE(d.playList, nullptr);
    d.playList->InsertAt(d.tracks[2], -1);
    d.playList->InsertAt(d.tracks[1], -1);
    d.playList->SetTarget(d.still);

    // Still-menu buttons: track 1 with audio slot 1 and subtitles shown,
    // chapter 3, the play list.
    CDvdMenuButton* filmButton = Button(d.still, EndToEndProject::kStillFilm);
    ASSERT_NE(filmButton, nullptr);
    filmButton->SetAudioStream(1);
    filmButton->SetSubpicStream(0, TRUE);
    Button(d.still, EndToEndProject::kStillChapter3)->SetTarget(d.chapters[2]);
    Button(d.still, EndToEndProject::kStillPlayList)->SetTarget(d.playList);
    SetColours(d.still);
    SetColours(d.motion);
    // Outline highlights, drawn with the program's shape picture, so that each
    // button's subpicture holds pixels of its own beside the background.
    InstallShapePicture();
    for (CDvdMenu* menu : {d.still, d.motion})
        for (int b = 0; b < menu->GetButtonCount(); ++b)
            menu->GetButtonAt(b)->SetHiliteMode(CDvdMenuButton::HILITE_OUTLINE);

    ASSERT_TRUE(Build());
    const Row* end = m_owner.End();
    ASSERT_NE(end, nullptr);
    ASSERT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;
    for (const std::string& line : m_owner.Lines(1))
        ASSERT_EQ(line.find("Warning"), std::string::npos) << line;
    ASSERT_TRUE(fs::is_regular_file(VideoTs() / "VIDEO_TS.IFO"));
}

} // namespace buildtest
