// The track's record, copy, digest and time figures.
#include "model/tracks/CDvdTrack.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAudioInfo.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/md5/MD5.h"
#include "core/state/CGlobal.h"
#include "model/objects/ProjArchive.h"
#include "model/tracks/CDvdTrackMark.h"
#include "model/tracks/CDvdTrackStory.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "model/tracks/DefaultFrameRate.h"
#include "platform/mfc/CArchive.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>

namespace {

/// Language indexes from a file outside the table read as "no language".
int CheckedLanguage(int language)
{
    return language >= 0 && language < CDvdTrack::kLanguageCount ? language : 0;
}

/// The length of an audio slot's stream in seconds; false without audio
/// information or with an unknown count or rate (0 or below adds nothing
/// rather than dividing by zero).
bool SlotSeconds(const CDvdTrack& track, int slot, CAudioInfo*& info, int& stream, double& seconds)
{
    // info and stream are handed out too, because GetByteRate asks info for the bit rate of just
    // that stream.
    info = track.GetAudioInfo(stream, slot);
    return info != nullptr && track.GetAudioSeconds(slot, seconds);
}

} // namespace

// The archive holds bare values without names, so the reading half must take them in exactly the
// order the writing half puts them. A field added to one half needs the same place in the other.
void CDvdTrack::Serialize(CArchive& ar)
{
    CDvdTgtProjObj::Serialize(ar);
    if (ar.IsStoring()) {
        m_video.Serialize(ar);                              // video token
        ProjArchive::WriteList<CDvdTrackMark>(ar, m_marks); // chapter marks
        ar << m_bLetterbox;                                 // letterbox permitted
        ar << m_bPanScan;                                   // pan-scan permitted
        for (int slot = 0; slot < kAudioSlots; ++slot) {
            m_audio[slot].Serialize(ar);       // audio file
            ar << m_audioStream[slot];         // source stream in the file
            ar << m_audioLanguage[slot];       // language index
        }
        for (int stream = 0; stream < kSubpicStreams; ++stream) {
            ProjArchive::WriteList<CDvdTrackSubpic>(ar, m_subpics[stream]); // items by start
            ar << m_subpicLanguage[stream];                                 // language index
        }
        m_palette.Serialize(ar);
        m_remote.Serialize(ar);
        return;
    }
    m_video.Serialize(ar);
    // The first callback lists the mark and makes this track its owner; the second takes a listed
    // mark out again. The search in the second copes with a mark that is not in the list.
    ProjArchive::ReadOwnedList<CDvdTrackMark>(
        ar, *this,
        [this](CDvdTrackMark* mark) {
            m_marks.AddTail(mark);
            mark->SetTrack(this);
        },
        [this](CDvdTrackMark* mark) {
            if (POSITION pos = FindMark(mark))
                m_marks.RemoveAt(pos);
        });
    ar >> m_bLetterbox;
    ar >> m_bPanScan;
    for (int slot = 0; slot < kAudioSlots; ++slot) {
        m_audio[slot].Serialize(ar);
        ar >> m_audioStream[slot];
        ar >> m_audioLanguage[slot];
        m_audioLanguage[slot] = CheckedLanguage(m_audioLanguage[slot]);
    }
    for (int stream = 0; stream < kSubpicStreams; ++stream) {
        CPtrList& list = m_subpics[stream];
        ProjArchive::ReadOwnedList<CDvdTrackSubpic>(
            ar, *this,
            [this, &list, stream](CDvdTrackSubpic* item) {
                list.AddTail(item);
                // The item's own record skips the track and stream stored with it, so this call is
                // what gives it both, along with the track's palette.
                item->AttachTo(this, stream);
            },
            [&list](CDvdTrackSubpic* item) {
                if (POSITION pos = list.Find(item))
                    list.RemoveAt(pos);
            });
        ar >> m_subpicLanguage[stream];
        m_subpicLanguage[stream] = CheckedLanguage(m_subpicLanguage[stream]);
    }
    m_palette.Serialize(ar);
    m_remote.Serialize(ar);
}

CDvdProjObj* CDvdTrack::Clone() const
{
    // The order matters: marks are copied before stories and jumps, because both of these are
    // translated through the map of old marks to new ones.
    auto* copy = new CDvdTrack;
    CopyTargetPart(*copy);
    copy->m_bLetterbox = m_bLetterbox;
    copy->m_bPanScan = m_bPanScan;
    copy->m_video = m_video;
    for (int slot = 0; slot < kAudioSlots; ++slot) {
        copy->m_audio[slot] = m_audio[slot];
        copy->m_audioStream[slot] = m_audioStream[slot];
        copy->m_audioLanguage[slot] = m_audioLanguage[slot];
    }
    for (int stream = 0; stream < kSubpicStreams; ++stream) {
        copy->m_subpicLanguage[stream] = m_subpicLanguage[stream];
        for (POSITION pos = m_subpics[stream].GetHeadPosition(); pos;) {
            const auto* item = static_cast<const CDvdTrackSubpic*>(m_subpics[stream].GetNext(pos));
            CDvdTrackSubpic* itemCopy = item->Clone(copy);
            copy->m_subpics[stream].AddTail(itemCopy);
            // The item was cloned for the new track already; this ties its stream number to the
            // list it has just joined.
            itemCopy->AttachTo(copy, stream);
        }
    }
    // Old object -> its counterpart in the copy, for the jumps below.
    std::map<const CDvdTgtProjObj*, CDvdTgtProjObj*> counterpart{{this, copy}};
    for (POSITION pos = m_marks.GetHeadPosition(); pos;) {
        const CDvdTrackMark* mark = GetNextMark(pos);
        CDvdTrackMark* markCopy = mark->Clone(copy);
        copy->m_marks.AddTail(markCopy);
        counterpart.emplace(mark, markCopy);
    }
    for (POSITION pos = m_stories.GetHeadPosition(); pos;) {
        const CDvdTrackStory* story = GetNextStory(pos);
        auto* storyCopy = new CDvdTrackStory(copy);
        for (POSITION m = story->GetFirstMarkPosition(); m;) {
            const auto it = counterpart.find(story->GetNextMark(m));
            // A story mark that is not in this track's list has no counterpart and is left out.
            // AddMark also wants a mark of type 0 whose track is the copy, which is why the marks
            // were cloned with the copy as owner.
            if (it != counterpart.end())
                storyCopy->AddMark(static_cast<CDvdTrackMark*>(it->second));
        }
        copy->m_stories.AddTail(storyCopy);
    }
    copy->m_remote.Assign(m_remote);
    copy->m_palette.Assign(m_palette);
    // Jumps among the track's own chapters stay within the copy.
    for (int slot = 0; slot < copy->GetLinkSlotCount(); ++slot) {
        // A target outside this track is not in the map, so its slot stays as CopyTargetPart left
        // it.
        const auto it = counterpart.find(copy->GetLinkSlotTarget(slot));
        if (it != counterpart.end())
            copy->SetLinkSlotTarget(slot, it->second);
    }
    return copy;
}

// Takes in the video path, the path and source stream of each audio slot, and the subpicture items
// in list order. Chapter marks, the language indexes and the letterbox and pan-scan flags are not
// added, so a change to those alone gives the same digest.
void CDvdTrack::AddToDigest(MD5& digest) const
{
    digest.AddString(m_video.GetPath());
    for (int slot = 0; slot < kAudioSlots; ++slot) {
        digest.AddString(m_audio[slot].GetPath());
        digest.AddInt(m_audioStream[slot]);
    }
    for (const CPtrList& list : m_subpics) {
        for (POSITION pos = list.GetHeadPosition(); pos;)
            static_cast<const CDvdTrackSubpic*>(list.GetNext(pos))->AddToDigest(digest);
    }
}

// ---- Time ----------------------------------------------------------------------

double CDvdTrack::GetFrameRate() const
{
    // A rate of 0 or below means that the video gives none; the default then keeps divisions by
    // the result, as in GetDuration, away from zero.
    const double rate = GetVideoFrameRate();
    return rate > 0.0 ? rate : GetDefaultFrameRate();
}

double CDvdTrack::GetDefaultFrameRate()
{
    return GetDefaultTrackFrameRate();
}

int CDvdTrack::GetIsPalSetting()
{
    return CGlobal::Instance().GetSettingInt(CGlobal::SETTING_ISPAL);
}

// The longest part decides. With 3000 video frames at 25 frames per second the video lasts 120
// seconds; an audio slot of 125 seconds raises the result to 125.
double CDvdTrack::GetDuration() const
{
    const double rate = GetFrameRate();
    double duration = 0.0;
    if (CMpegVideo* video = GetVideoInfo()) {
        int code = 0;
        const int frames = video->GetFrameCount(code);
        if (frames > 0)
            duration = frames / rate;
    }
    for (int slot = 0; slot < kAudioSlots; ++slot) {
        CAudioInfo* info = nullptr;
        int stream = -1;
        double seconds = 0.0;
        if (SlotSeconds(*this, slot, info, stream, seconds))
            duration = std::max(duration, seconds);
    }
    for (const CPtrList& list : m_subpics) {
        if (list.IsEmpty())
            continue;
        // Only the last item is looked at, which relies on the list being kept in time order.
        const auto* last = static_cast<const CDvdTrackSubpic*>(list.GetTail());
        duration = std::max(duration, static_cast<double>(last->GetEnd()) / rate);
    }
    return duration;
}

// Estimates the bytes per second that video, sound and subpictures need together. packed, when
// given, receives the share that comes from an already multiplexed file, and 0 in the other cases.
int CDvdTrack::GetByteRate(int* packed) const
{
    if (packed)
        *packed = 0;
    // The video's own duration is the divisor, not GetDuration, so longer sound or late
    // subpictures do not thin out the rate. The negated test below refuses NaN as well as 0.
    const double duration = GetVideoDuration();
    if (!(duration > 0.0))
        return 0;
    CMpegVideo* video = GetVideoInfo();
    double videoRate = 0.0;
    bool fromFileSize = false;
    int frames = 0;
    if (video) {
        int code = 0;
        // Bits become bytes: 8,000,000 bits per second give 1,000,000.
        videoRate = std::trunc(video->GetBitRate(code) * 0.125);
        frames = video->GetFrameCount(code);
        CString path;
        if (CAssetManager::Instance().GetFilePath(m_video, path, CAssetManager::PATH_FILE) == 0) {
            std::error_code error;
            const auto size = std::filesystem::file_size(path.ToUtf8(), error);
            if (!error) {
                // The file size can only lower the stated rate. A file of 450,000,000 bytes
                // lasting 600 seconds gives 750,000 bytes per second, which replaces a stated
                // 1,000,000. If the path or size cannot be had, the stated rate stays.
                const double fileRate = std::trunc(static_cast<double>(size) / duration + 0.5);
                if (fileRate < videoRate) {
                    videoRate = fileRate;
                    fromFileSize = true;
                }
            }
        }
    }
    // A program stream's size holds every stream of the file with its packs: its sound
    // rows add nothing more, and its bytes need no multiplexing on top.
    const bool packedFile = fromFileSize && video->IsMultiplexed();
    double audioRate = 0.0;
    for (int slot = 0; slot < kAudioSlots; ++slot) {
        CAudioInfo* info = nullptr;
        int stream = -1;
        double seconds = 0.0;
        if (!SlotSeconds(*this, slot, info, stream, seconds))
            continue;
        if (packedFile && m_audio[slot] == m_video)
            continue;
        const double kbits = info->GetBitRate(stream);
        // Sound shorter than the video is spread over the whole duration: 192 kbit/s for 300 of
        // 600 seconds counts as 96 kbit/s, or 12,000 bytes per second. Longer sound counts at its
        // plain rate.
        const double rate = seconds < duration ? kbits * seconds / duration : kbits;
        audioRate += std::trunc(rate * 1000 * 0.125);
    }
    double subpicRate = 0.0;
    if (video) {
        long long count = 0;
        for (const CPtrList& list : m_subpics) {
            for (POSITION pos = list.GetHeadPosition(); pos;) {
                // Items are ordered by start, so the first one that begins at or after the end of
                // the video ends the count for this list.
                if (static_cast<const CDvdTrackSubpic*>(list.GetNext(pos))->GetStart() >= frames)
                    break;
                ++count;
            }
        }
        // Each counted item is put at a flat kSubpicBytes, whatever its real content.
        subpicRate = std::trunc(static_cast<double>(count) * kSubpicBytes / duration);
    }
    const double total = videoRate + audioRate + subpicRate;
    // Damaged or odd media must not turn the estimate negative or past 32 bits.
    if (!(total > 0.0))
        return 0;
    // The comparison is made in double because converting a value too large for int is undefined.
    const int rate = total >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(total);
    if (packed && packedFile && videoRate > 0.0)
        *packed = std::min(rate, static_cast<int>(videoRate));
    return rate;
}
