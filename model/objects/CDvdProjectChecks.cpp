// The project's disc-size estimate and its checks before a build.
#include "model/objects/CDvdProject.h"

#include "assets/core/CAssetManager.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuButtonTgt.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "model/tracks/SubtitleFit.h"
#include "varnel/VarnelEstimate.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr UINT kWarningText = 397;
constexpr UINT kErrorText = 398;
constexpr UINT kNoFirstPlayText = 399;
constexpr UINT kNoTitleKeyText = 400;
constexpr UINT kNoRootKeyText = 401;
constexpr UINT kNoTracksText = 411;
constexpr UINT kMenusTooLargeText = 510;
constexpr UINT kNoVideoText = 394;
constexpr UINT kUnreachedText = 413;
constexpr UINT kNoEndText = 395;
constexpr UINT kTooManyMarksText = 393;
constexpr UINT kSubpicCrossesText = 396;
constexpr UINT kMarkPastUsedText = 796;
constexpr UINT kSubpicPastVideoText = 798;
constexpr UINT kVideoSubtitlesLeftOutText = 828;
constexpr UINT kMixedStandardsText = 415;
constexpr UINT kMenuSystemText = 881;
constexpr UINT kMixedTracksText = 882;
constexpr UINT kMixedMenusText = 883;
constexpr UINT kPalText = 181;
constexpr UINT kNtscText = 176;
constexpr UINT kButtonNoTargetText = 412;
constexpr UINT kEmptyPlayListText = 414;
constexpr UINT kTrackFileMissingText = 664;
constexpr UINT kMenuFileMissingText = 665;
/// Bytes of one DVD sector, and megabytes per sector.
constexpr double kSectorBytes = 2048.0;
constexpr double kMegabytesPerSector = 0.002048;
/// Most bytes of menus the disc's menu space takes (32767 x 32768).
constexpr double kMaxMenuBytes = 1073709056.0;

/// Sectors of duration seconds at rate bytes per second after multiplexing,
/// made whole by adding 0.5 and cutting. The `packed` part of the rate is in
/// packs already and goes in as it is.
double Sectors(double duration, int rate, int packed = 0)
{
    const auto streams = static_cast<std::uint32_t>(rate - packed);
    const double bytes = duration * (static_cast<double>(VarnelEstimateMuxSize(streams)) + packed);
    return std::trunc(bytes / kSectorBytes + 0.5);
}

CString Line(UINT prefix, const CString& message)
{
    return CString(CResString(prefix, RESSTR_COLON)) + u" " + message;
}

CString Named(UINT format, const CString& name)
{
    CString text;
    text.Format(CResString(format), static_cast<LPCTSTR>(name));
    return text;
}

/// Shortens the first subpicture of the stream whose span holds the mark so
/// that it no longer crosses it; true when one was shortened.
bool CutAtMark(CPtrList& list, int frame)
{
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        auto* item = static_cast<CDvdTrackSubpic*>(list.GetNext(pos));
        if (item->GetStart() > frame)
            return false;
        const long long start = item->GetStart();
        const long long end = item->GetEnd();
        if (frame > end)
            continue;
        if (frame == start || frame == end)
            return false;
        if ((start + end) / 2 > frame)
            item->SetTimeSpan(frame, static_cast<int>(end - frame));
        else
            item->SetTimeSpan(item->GetStart(), static_cast<int>(frame - start));
        return true;
    }
    return false;
}

bool Holds(const CStringList& lines, const CString& line)
{
    for (POSITION pos = lines.GetHeadPosition(); pos;) {
        if (lines.GetNext(pos) == line)
            return true;
    }
    return false;
}

/// Adds the line naming the token's file and its owner when the file cannot
/// be found and `seen` does not hold that line yet (a track's video that is
/// also its audio is named once).
void AddIfMissing(const CAssetToken& token, UINT format, const CString& owner, CStringList& lines,
                  const CStringList& seen)
{
    CAssetManager& assets = CAssetManager::Instance();
    CString path;
    if (token.IsEmpty() || assets.GetFilePath(token, path, CAssetManager::PATH_FILE) != NO_SUCH_FILE)
        return;
    CString line;
    line.Format(CResString(format), assets.ExpectedPath(token).GetString(), owner.GetString());
    if (!Holds(lines, line) && !Holds(seen, line))
        lines.AddTail(line);
}

/// The line for each chapter mark of the track at or past the end of the
/// pictures used of a video that breaks off inside a picture: the title ends
/// there, so the disc has no chapter for such a mark.
template <class Say>
void SayMarksPastUsedPart(CDvdTrack& track, Say say)
{
    CMpegVideo* video = track.GetVideoInfo();
    int whole = 0;
    CString seconds;
    if (video == nullptr || !video->GetWholePart(whole, seconds))
        return;
    for (POSITION pos = track.GetFirstMarkPosition(); pos;) {
        const CDvdTrackMark* mark = track.GetNextMark(pos);
        if (mark->GetFrame() < whole)
            continue;
        CString line;
        line.Format(CResString(kMarkPastUsedText), mark->GetDisplayName().GetString(), whole, seconds.GetString());
        say(line);
    }
}

/// The line for the subtitles of a stream that start at or after the end of
/// the track's video, counted as the build's subtitle step counts it: it
/// draws none of them.
template <class Say>
void SaySubtitlesPastVideo(const CDvdTrack& track, int stream, const CPtrList& list, Say say)
{
    const double fps = track.GetFrameRate();
    const double duration = track.GetVideoDuration();
    if (!(duration > 0.0) || !(fps > 0.0))
        return;
    const int total = static_cast<int>(duration * fps + 0.5);
    int count = 0;
    int first = 0;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const int start = static_cast<const CDvdTrackSubpic*>(list.GetNext(pos))->GetStart();
        if (start >= total && count++ == 0)
            first = start;
    }
    if (count == 0)
        return;
    CString end;
    end.Format(u"%.2f", total / fps);
    CString at;
    at.Format(u"%.2f", first / fps);
    CString line;
    line.Format(CResString(kSubpicPastVideoText), track.GetName(), stream + 1, end.GetString(), count,
                at.GetString());
    say(line);
}

/// The line for the subtitle streams that the track's video file carries itself (a VOB
/// taken from a disc): the build takes the picture and the chosen sound from the file,
/// never those, so the user hears of them once rather than finding the disc without them.
template <class Say>
void SaySubtitlesInVideoFile(const CDvdTrack& track, Say say)
{
    CMpegVideo* video = track.GetVideoInfo();
    const std::uint32_t streams = video ? video->GetSubpictureStreams() : 0;
    if (streams == 0)
        return;
    const CString path = CAssetManager::Instance().ExpectedPath(track.GetVideo());
    CString line;
    line.Format(CResString(kVideoSubtitlesLeftOutText), track.GetName(),
                path.Mid(path.ReverseFind(u'/') + 1).GetString(), std::popcount(streams));
    say(line);
}

CString SystemName(bool pal)
{
    return CString(CResString(pal ? kPalText : kNtscText));
}

/// "A", "B" and so on.
CString QuotedNames(const std::vector<CString>& names)
{
    CString list;
    for (const CString& name : names) {
        if (!list.IsEmpty())
            list += u", ";
        list += CString(u"\"") + name + u"\"";
    }
    return list;
}

/// The tracks of each video system, in list order; a track whose video
/// cannot be read is in neither.
struct TrackSystems {
    std::vector<CString> pal;
    std::vector<CString> ntsc;
    /// The system of the first track that has one: it wins a tie.
    int first = -1;

    explicit TrackSystems(const CPtrList& tracks)
    {
        for (POSITION pos = tracks.GetHeadPosition(); pos;) {
            const auto* track = static_cast<const CDvdTrack*>(tracks.GetNext(pos));
            const int system = track->GetVideoSystem();
            if (system < 0)
                continue;
            (system == 1 ? pal : ntsc).emplace_back(track->GetName());
            if (first < 0)
                first = system;
        }
    }
    bool Mixed() const { return !pal.empty() && !ntsc.empty(); }
    /// The system of every track, when they share one; -1 otherwise.
    int Shared() const { return Mixed() ? -1 : first; }
    /// The line naming the tracks of the smaller group (on a tie the group
    /// the first track is not in).
    CString MixLine() const
    {
        const bool namePal = pal.size() != ntsc.size() ? pal.size() < ntsc.size() : first != 1;
        CString text;
        text.Format(CResString(kMixedTracksText), SystemName(namePal).GetString(),
                    QuotedNames(namePal ? pal : ntsc).GetString(), SystemName(!namePal).GetString());
        return text;
    }
};

/// The menus whose video system is not `pal`, in list order.
std::vector<const CDvdMenu*> MenusNotOf(const CPtrList& menus, bool pal)
{
    std::vector<const CDvdMenu*> found;
    for (POSITION pos = menus.GetHeadPosition(); pos;) {
        const auto* menu = static_cast<const CDvdMenu*>(menus.GetNext(pos));
        if ((menu->GetPAL() != FALSE) != pal)
            found.push_back(menu);
    }
    return found;
}

} // namespace

CString CDvdProject::DescribeMixedSystems() const
{
    const TrackSystems tracks(m_tracks);
    if (tracks.Mixed())
        return tracks.MixLine();
    if (tracks.first < 0)
        return CString();
    const bool pal = tracks.first == 1;
    const std::vector<const CDvdMenu*> menus = MenusNotOf(m_menus, pal);
    if (menus.empty())
        return CString();
    std::vector<CString> names;
    for (const CDvdMenu* menu : menus)
        names.emplace_back(menu->GetName());
    CString text;
    text.Format(CResString(kMixedMenusText), SystemName(!pal).GetString(), QuotedNames(names).GetString(),
                SystemName(pal).GetString());
    return text;
}

void CDvdProject::FindMissingMedia(CStringList& videos, CStringList& others)
{
    videos.RemoveAll();
    others.RemoveAll();
    for (POSITION pos = m_tracks.GetHeadPosition(); pos;) {
        auto* track = static_cast<CDvdTrack*>(m_tracks.GetNext(pos));
        const CString name = track->GetName();
        AddIfMissing(track->GetVideo(), kTrackFileMissingText, name, videos, others);
        for (int slot = 0; slot < CDvdTrack::kAudioSlots; ++slot) {
            int stream = 0;
            AddIfMissing(track->GetAudio(stream, slot), kTrackFileMissingText, name, others, videos);
        }
    }
    for (POSITION pos = m_menus.GetHeadPosition(); pos;) {
        auto* menu = static_cast<CDvdMenu*>(m_menus.GetNext(pos));
        const CString name = menu->GetName();
        CDvdMenuBackgnd* background = menu->GetBackground();
        AddIfMissing(background->GetVisual()->GetToken(), kMenuFileMissingText, name, others, videos);
        if (const CMenuVisual* overlay = background->GetOverlay())
            AddIfMissing(overlay->GetToken(), kMenuFileMissingText, name, others, videos);
        AddIfMissing(menu->GetAudio(), kMenuFileMissingText, name, others, videos);
        for (POSITION item = menu->GetFirstItemPosition(); item;) {
            if (CMenuItemVisualHost* host = menu->GetNextItem(item)->GetVisualHost(); host && host != background)
                AddIfMissing(host->GetVisual()->GetToken(), kMenuFileMissingText, name, others, videos);
        }
    }
}

double CDvdProject::GetMenusSize() const
{
    double sectors = 0.0;
    for (POSITION pos = m_menus.GetHeadPosition(); pos;) {
        const auto* menu = static_cast<const CDvdMenu*>(m_menus.GetNext(pos));
        const int rate = menu->GetByteRate();
        sectors += rate != 0 ? Sectors(menu->GetDuration(), rate) : 4.0;
    }
    return sectors * kMegabytesPerSector;
}

double CDvdProject::GetEstimatedSize() const
{
    double sectors = 0.0;
    for (POSITION pos = m_tracks.GetHeadPosition(); pos;) {
        const auto* track = static_cast<const CDvdTrack*>(m_tracks.GetNext(pos));
        const double duration = track->GetVideoDuration();
        int packed = 0;
        const int rate = track->GetByteRate(&packed);
        if (duration > 0.0)
            sectors += Sectors(duration, rate, packed);
    }
    return GetMenusSize() + sectors * kMegabytesPerSector;
}

int CDvdProject::Validate(CStringList& warnings, CStringList& errors)
{
    warnings.RemoveAll();
    errors.RemoveAll();
    const auto warn = [&warnings](const CString& message) { warnings.AddTail(Line(kWarningText, message)); };
    const auto fail = [&errors](const CString& message) { errors.AddTail(Line(kErrorText, message)); };
    int result = 1;

    if (!m_pFirstPlay) {
        fail(CResString(kNoFirstPlayText));
        result = 0;
    }
    if (!m_remote.GetKeyTarget(0))
        warn(CResString(kNoTitleKeyText));
    if (!m_remote.GetKeyTarget(1))
        warn(CResString(kNoRootKeyText));
    if (m_tracks.IsEmpty()) {
        fail(CResString(kNoTracksText));
        result = 0;
    }
    const double menus = GetMenusSize();
    if (menus * 1000000 > kMaxMenuBytes) {
        CString text;
        text.Format(CResString(kMenusTooLargeText), menus * 0.001);
        warn(text);
    }

    for (POSITION pos = m_tracks.GetHeadPosition(); pos;) {
        auto* track = static_cast<CDvdTrack*>(m_tracks.GetNext(pos));
        const CString name = track->GetName();
        if (track->GetVideo().IsEmpty()) {
            fail(Named(kNoVideoText, name));
            result = 0;
        }
        if (!track->GetLinkTarget()->HasReferences())
            warn(Named(kUnreachedText, name));
        if (!track->GetTarget())
            warn(Named(kNoEndText, name));
        if (track->GetMarkCount() > CDvdTrack::kMaxMarks)
            warn(Named(kTooManyMarksText, name));
        SayMarksPastUsedPart(*track, warn);
        SaySubtitlesInVideoFile(*track, warn);
        for (int stream = 0; stream < CDvdTrack::kSubpicStreams; ++stream) {
            CPtrList& list = *track->GetSubpicList(stream);
            for (POSITION m = track->GetFirstMarkPosition(); m;) {
                const CDvdTrackMark* mark = track->GetNextMark(m);
                if (CutAtMark(list, mark->GetFrame()))
                    warn(Named(kSubpicCrossesText, mark->GetDisplayName()));
            }
            SaySubtitlesPastVideo(*track, stream, list, warn);
            SayUnfitSubtitles(*track, stream, warn);
        }
    }
    // Most players cannot play a disc that mixes video systems: the tracks
    // that differ are named, or each menu whose system is not the tracks',
    // with where to change it.
    const TrackSystems systems(m_tracks);
    if (systems.Mixed()) {
        warn(CString(CResString(kMixedStandardsText)) + u" " + systems.MixLine());
    } else if (systems.Shared() >= 0) {
        const bool pal = systems.Shared() == 1;
        for (const CDvdMenu* menu : MenusNotOf(m_menus, pal)) {
            CString text;
            text.Format(CResString(kMenuSystemText), menu->GetName(), SystemName(!pal).GetString(),
                        SystemName(pal).GetString(), SystemName(pal).GetString());
            warn(text);
        }
    }
    // A file the project names that is not where it was: the build names it
    // and its user instead of failing later on a nameless code.
    CStringList missingVideos;
    CStringList missingOthers;
    FindMissingMedia(missingVideos, missingOthers);
    for (POSITION pos = missingVideos.GetHeadPosition(); pos;) {
        fail(missingVideos.GetNext(pos));
        result = 0;
    }
    for (POSITION pos = missingOthers.GetHeadPosition(); pos;)
        warn(missingOthers.GetNext(pos));

    for (POSITION pos = m_menus.GetHeadPosition(); pos;) {
        auto* menu = static_cast<CDvdMenu*>(m_menus.GetNext(pos));
        bool reached = menu->GetLinkTarget()->HasReferences();
        for (int i = 0; i < menu->GetButtonCount() && !reached; ++i) {
            const CDvdMenuButtonTgt* proxy = menu->GetButtonAt(i)->PeekTargetProxy();
            reached = proxy && proxy->GetLinkTarget()->HasReferences();
        }
        if (!reached)
            warn(Named(kUnreachedText, menu->GetName()));
        for (int i = 0; i < menu->GetButtonCount(); ++i) {
            const CDvdMenuButton* button = menu->GetButtonAt(i);
            if (!button->GetTarget())
                warn(Named(kButtonNoTargetText, button->GetDisplayName()));
        }
    }
    for (POSITION pos = m_playLists.GetHeadPosition(); pos;) {
        auto* list = static_cast<CDvdPlayList*>(m_playLists.GetNext(pos));
        if (list->GetCount() < 1)
            warn(Named(kEmptyPlayListText, list->GetName()));
        if (!list->GetLinkTarget()->HasReferences())
            warn(Named(kUnreachedText, list->GetName()));
    }
    return result;
}
