// The project's disc-size estimate and its checks before a build.
#include "model/objects/CDvdProject.h"

#include "assets/core/CAssetManager.h"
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
#include "varnel/VarnelEstimate.h"

#include <cmath>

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
constexpr UINT kMixedStandardsText = 415;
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
/// made whole by adding 0.5 and cutting.
double Sectors(double duration, int rate)
{
    const double bytes = duration * static_cast<double>(VarnelEstimateMuxSize(static_cast<std::uint32_t>(rate)));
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

} // namespace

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
        if (duration > 0.0)
            sectors += Sectors(duration, track->GetByteRate());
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

    bool anyPal = false;
    bool anyOther = false;
    for (POSITION pos = m_tracks.GetHeadPosition(); pos;) {
        auto* track = static_cast<CDvdTrack*>(m_tracks.GetNext(pos));
        const CString name = track->GetName();
        if (track->GetVideo().IsEmpty()) {
            fail(Named(kNoVideoText, name));
            result = 0;
        } else if (track->IsVideoPAL()) {
            anyPal = true;
        } else {
            anyOther = true;
        }
        if (!track->GetLinkTarget()->HasReferences())
            warn(Named(kUnreachedText, name));
        if (!track->GetTarget())
            warn(Named(kNoEndText, name));
        if (track->GetMarkCount() > CDvdTrack::kMaxMarks)
            warn(Named(kTooManyMarksText, name));
        for (int stream = 0; stream < CDvdTrack::kSubpicStreams; ++stream) {
            CPtrList& list = *track->GetSubpicList(stream);
            for (POSITION m = track->GetFirstMarkPosition(); m;) {
                const CDvdTrackMark* mark = track->GetNextMark(m);
                if (CutAtMark(list, mark->GetFrame()))
                    warn(Named(kSubpicCrossesText, mark->GetDisplayName()));
            }
        }
    }
    if (anyPal && anyOther)
        warn(CResString(kMixedStandardsText));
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
