#pragma once
// CTrackBuildStep: the first step of a build. For every track of the project
// copy it delivers "Track%d.vob" in the cache folder: the file of an earlier
// build when the track did not change, else the track's video and audio
// elementary streams (extracted from MPEG files or converted where the disc
// needs it, each reused from the encode cache while its source is unchanged),
// its subtitles rendered into subpicture streams "Track%d-%d.sup", and the
// multiplex of all of them.
//
// Codes: 105 stopped, 201 a subtitle file cannot be made, 600 a stream the
// cache should name is missing, 601 the multiplexer or the subtitle writer
// failed, 602 an audio stream of another format (before any work); the asset
// manager's, the audio source's and the converter's codes. Every failure's
// text names the track, and the file with what became of it (missing,
// unreadable, the disk full) where a file failed. A subtitle that cannot be
// drawn fails nothing: it is left out and its row names it (track, stream,
// time and the drawing's code). Nor does one that codes larger than a unit or
// a row of a subpicture may: it is coded again more simply (its in-between
// shades in its other colours, a text in shorter lines, then drawn without
// its outline, its letters in their own colour) until it fits, or else left
// out, and named either way. Shorter lines that show fewer words than the
// TV-safe area's full width are the last way, and their job-list line says
// how many words are shown. Each such name keeps a line of its own in the
// job list.

#include "create/pipeline/CBuildStep.h"

#include <memory>
#include <set>
#include <vector>

class CAssetToken;
class CD3DRenderToBuffer;
class CDvdTrack;
class CDvdTrackSubpic;
class VarnelSubpicture;
class VarnelSupWriter;

/// The name the cache keeps the track's audio stream `stream` from the file
/// `path` (of `token`) by.
CString TrackAudioKey(CDvdTrack& track, const CAssetToken& token, const CString& path, int stream);

class CTrackBuildStep : public CBuildStep {
public:
    explicit CTrackBuildStep(CBuildTask* job) : CBuildStep(job) {}

    int Run(CDvdProject& project, const CString& cacheFolder, CBuildPathMap& map, CEncodeCache& cache) override;

private:
    int PrepareStreams(CDvdTrack& track, const CString& cacheFolder, CEncodeCache& cache);
    int MakeSubtitles(CDvdTrack& track, int n, const CString& cacheFolder, CBuildPathMap& subtitles);
    int RenderSubtitles(CDvdTrack& track, const std::vector<int>& streams, const std::vector<CString>& files);
    struct SubtitleFrame;
    /// Draws the renderer's frame `start` into the frame's bitmap: 0 or the
    /// drawing's code (a scene's own where it failed).
    static int DrawSubtitle(CD3DRenderToBuffer& renderer, int start, SubtitleFrame& frame);
    /// The subtitle drawn in the frame as a unit in its colours; with
    /// mergeShades no pixel takes the value of colour 2. Null without memory.
    static std::unique_ptr<VarnelSubpicture> MakeUnit(const CDvdTrackSubpic& subpic, SubtitleFrame& frame,
                                                      bool mergeShades);
    /// Writes the subtitle drawn in the frame (of the track's stream, from
    /// 0) as a unit; one that codes too large is coded more simply or left
    /// out, and named. 0, or the writer's failure.
    int WriteSubtitleUnit(VarnelSupWriter& writer, CDvdTrack& track, int stream, const CDvdTrackSubpic& subpic,
                          SubtitleFrame& frame);
    /// A text subtitle drawn again more simply: its text laid out as
    /// `layout`, with or without its outline; narrower when the lines are
    /// shorter than the TV-safe area's width; letters counts what it shows.
    struct TextCoding {
        CString layout;
        bool outline = true;
        bool narrower = false;
        int letters = 0;
    };
    /// The ways a text subtitle that codes too large is drawn again, in the
    /// order they are tried: those that show every letter the full width
    /// shows first (shorter lines, then without outline at the full width
    /// and in shorter lines), then the shorter lines that show fewer.
    static std::vector<TextCoding> TextCodings(const CDvdTrackSubpic& subpic, SIZE area);
    /// Draws the subtitle alone, as the coding says, into the frame: 0 or
    /// the drawing's code.
    static int DrawTextCoding(CDvdTrack& track, const CDvdTrackSubpic& subpic, const TextCoding& coding,
                              SubtitleFrame& frame);
    /// Writes a unit of no visible pixel at frame `start` (the writer's code):
    /// what a stream holds when all of its subtitles were left out.
    static int WriteInvisibleUnit(VarnelSupWriter& writer, const SubtitleFrame& frame, int start);
    int Multiplex(CDvdTrack& track, int n, const CString& cacheFolder, CEncodeCache& cache, CBuildPathMap& map,
                  const CBuildPathMap& subtitles);

    std::set<CString> m_used; // the cache's paths and those made for the current track
};
