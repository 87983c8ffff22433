#pragma once
// How a text subtitle fits the TV-safe area of its track's picture. Many
// subtitle files carry long unbroken lines and leave the breaking to the
// player, so a line wider than the area is broken where Unicode line breaking
// allows: at blanks, and between the letters of scripts written without them
// (Chinese, Japanese); line breaks the text holds stay. A word wider than the
// area is broken where it reaches the area's edge; lines below the area's foot
// are left out; a text of which not one letter or one line fits is left out
// whole, and the build writes no unit for it. The track preview and the disc
// build draw what FitSubtitleText gives (CD3DSubtitleDrawable), and the check
// before the build names every subtitle not drawn whole, or holding letters
// that no installed font can draw (SayUnfitSubtitles). Menu texts are never
// broken.
//
// Sizes are in the track's display pixels (square pixels: PAL 768 x 576,
// NTSC 720 x 540, wide 1024 and 854), the scene's coordinates.

#include "platform/gdi/GdiTypes.h"
#include "platform/mfc/CString.h"

#include <functional>

class CDvdText;
class CDvdTrack;
class CDvdTrackSubpic;

/// The display size of a track's video (the "IsPAL" setting and 4:3 without one).
SIZE TrackDisplaySize(const CDvdTrack* track);
/// The TV-safe rectangle of a frame centred on the origin (y up): each
/// coordinate times the "TVSafe" percentage / 100.
RECT TvSafeRect(const RECT& frame);
/// The size of the TV-safe rectangle of the track's display.
SIZE TrackSafeSize(const CDvdTrack* track);

struct SubtitleFit {
    /// What keeps a text from showing whole; flags.
    static constexpr UINT FIT_WHOLE = 0;
    static constexpr UINT FIT_WORD_BROKEN = 1; ///< a word wider than the area is broken at its edge
    static constexpr UINT FIT_LINES_CUT = 2;   ///< lines below the area's foot are left out
    static constexpr UINT FIT_LEFT_OUT = 4;    ///< not one letter or line fits: nothing is drawn

    /// The text to draw: the subtitle's own when it fits as it is, else its
    /// lines broken and cut, separated by CR LF; empty when left out.
    CString text;
    UINT shortfall = FIT_WHOLE;
};

/// Lays text out inside an area of area.cx x area.cy pixels, measured as
/// CDvdText::CalcRect measures it without smoothing (an outlined line with
/// every pixel of its letters and outline); CalcRect of the result fits the
/// area unless it is left out.
SubtitleFit FitSubtitleText(const CDvdText& text, SIZE area);

/// Whether a subtitle is a text of which nothing fits its track's TV-safe
/// area: the check names it as left out, and the build leaves it out.
bool IsSubtitleLeftOut(const CDvdTrackSubpic& subtitle);

/// Takes out of the track every subtitle the check before the build names as
/// left out: the texts of which nothing fits (IsSubtitleLeftOut) and those
/// that start after the video ends. The build does so on its own copy of the
/// project, so that none reaches the disc as a blank unit, and a stream left
/// without a subtitle is left off the disc as an empty one is.
void RemoveLeftOutSubtitles(CDvdTrack& track);

/// Says one line for each kind of shortfall among the text subtitles of the
/// track's stream (0-based), naming the track, the stream as the track
/// editor's row does ("Subtitles 2"), how many and at what times; and one
/// line for those whose drawn lines hold letters no installed font has,
/// naming the letters by their code points.
void SayUnfitSubtitles(const CDvdTrack& track, int stream, const std::function<void(const CString&)>& say);
