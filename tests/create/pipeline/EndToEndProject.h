#pragma once
// The first whole disc: a PAL project loaded from an XML description, with
// what the description cannot say added through the model, built through the
// build task into VIDEO_TS. The disc tests read it back with independent
// checkers; each test builds its own copy (a few seconds).
//
// Menus (4:3, no sound):
//   still  (menu 1, PNG background)      motion (menu 2, 3 s MPEG background)
//     button 1 -> track 1, audio slot 1,    button 1 -> still menu's button 2
//                 subtitles 1 shown         button 2 -> still menu
//     button 2 -> chapter 3 of track 1      button 3 -> track 2
//     button 3 -> play list
//     button 4 -> motion menu
// Tracks:
//   1 "Film"  5 s MPEG-2 elementary stream, AC-3 "en" in slot 0, MPEG audio
//             "de" in slot 1, subtitles "en" from SRT; chapters at 0, 2 and
//             4 s, the one at 2 s ends in the motion menu; ends in the still
//             menu; its root key leads to the motion menu.
//   2 "Extra" 2 s program stream with MPEG audio inside; ends in the motion menu.
//   3 "Wide"  2 s 16:9 elementary stream, letterbox only, 44.1 kHz WAVE
//             (which the build converts); ends in the still menu.
// Play list [track 3, track 2], ending in the still menu. First play and the
// title key (with the disc's root key) lead to the still menu. Both menus use
// the first colour group, whose normal, select and action colours differ in
// every slot, over a palette of 16 different colours; every button has an
// outline highlight.

#include "tests/create/pipeline/BuildTestSupport.h"

class CDvdMenu;
class CDvdPlayList;
class CDvdTrack;
class CDvdTrackMark;

namespace buildtest {

/// The built project's objects, for the tests to derive their expected tables.
struct EndToEndProject {
    // Button indexes (0-based) of the still menu ...
    static constexpr int kStillFilm = 0;
    static constexpr int kStillChapter3 = 1;
    static constexpr int kStillPlayList = 2;
    static constexpr int kStillMotion = 3;
    // ... and of the motion menu.
    static constexpr int kMotionStillButton2 = 0;
    static constexpr int kMotionStill = 1;
    static constexpr int kMotionExtra = 2;

    /// One SRT entry of track 1, in milliseconds.
    struct Subtitle {
        int startMs = 0;
        int endMs = 0;
    };

    CDvdMenu* still = nullptr;
    CDvdMenu* motion = nullptr;
    CDvdTrack* tracks[3] = {};
    CDvdTrackMark* chapters[3] = {}; // track 1's marks at 0, 2 and 4 s
    CDvdPlayList* playList = nullptr;
    std::vector<Subtitle> subtitles; // track 1's subtitle file, in order
};

/// A build test that makes, builds and checks the end-to-end project.
class EndToEndTest : public BuildTest {
protected:
    /// Makes the media, loads the description, completes the project in code
    /// and builds it; fails the test (fatally) unless the build ends with
    /// outcome 1 and logs no warning row. Call through ASSERT_NO_FATAL_FAILURE.
    void BuildEndToEndDisc();
    /// The written disc: <output folder>/VIDEO_TS.
    fs::path VideoTs() const { return OutputFolder() / "VIDEO_TS"; }

    EndToEndProject m_disc;
};

/// The language index of a two-letter code; 0 when it is not in the table.
int LanguageIndex(const char* code);

} // namespace buildtest
