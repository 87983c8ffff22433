/*
 * Checks media for one disc title, stores it as tokens, and edits the parts hung on it. Setters
 * resolve the token to an asset, ask it for a capability, run the checks and store only after all
 * of them pass; getters resolve the stored token again on each call. SetVideo also starts the
 * chapters afresh, since marks and stories belong to the previous picture. Marks are kept sorted
 * by frame and are also referenced by stories, so a mark must leave the stories before it is
 * deleted. Audio and subpicture moves share one shifting routine, and the jump-slot methods route
 * a slot number to the title, its remote control or a mark.
 */
#include "model/tracks/CDvdTrack.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAudioInfo.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "model/import/CSubtitleEntry.h"
#include "model/menus/CDvdText.h"
#include "model/objects/CProjLoadScope.h"
#include "model/tracks/CDvdTrackMark.h"
#include "model/tracks/CDvdTrackStory.h"
#include "model/tracks/CDvdTrackSubpic.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

IMPLEMENT_SERIAL(CDvdTrack, CDvdTgtProjObj, 0)

namespace {

// An empty token gives null without reaching the manager, so callers need only one null test for
// an unset slot and for a file that gives no asset.
CAsset* AssetOf(const CAssetToken& token)
{
    return token.IsEmpty() ? nullptr : CAssetManager::Instance().GetAsset(token);
}

/// Moves the content of slot `from` into slot `to`; the slots between shift
/// by one towards the gap, as far as the first empty one. take(i) lifts a
/// slot's content aside (the slot becomes empty), shift(i, j) moves slot i
/// into the emptied slot j, put(i) sets the lifted content into slot i.
template <class Empty, class Take, class Shift, class Put>
int MoveSlot(int from, int to, Empty isEmpty, Take take, Shift shift, Put put)
{
    if (from == to)
        return 0;
    // The source is lifted before anything shifts, so its slot is a gap from here on. An empty
    // source is moved like any other: the target ends up empty and its old content shifts towards
    // the gap.
    take(from);
    if (!isEmpty(to)) {
        if (from < to) {
            // The scan runs back from the target, so the empty slot nearest to it takes the shift
            // and slots beyond that stay put. Moving 1 to 4 with slot 3 empty gives k = 3: only 4
            // goes to 3, and slot 2 is untouched. With no empty slot between, k stays 1 and 2, 3,
            // 4 go to 1, 2, 3.
            int k = from;
            for (int i = to - 1; i > from; --i) {
                if (isEmpty(i)) {
                    k = i;
                    break;
                }
            }
            // Ascending order matters: each slot moves into the one just emptied. Running the
            // other way would put content into slots still in use.
            for (int i = k + 1; i <= to; ++i)
                shift(i, i - 1);
        } else {
            // The mirror case. Moving 5 to 2 with slot 3 empty gives k = 3, so only 2 goes to 3;
            // with no empty slot between, 4, 3, 2 go to 5, 4, 3 in that order.
            int k = from;
            for (int i = to + 1; i < from; ++i) {
                if (isEmpty(i)) {
                    k = i;
                    break;
                }
            }
            for (int i = k - 1; i >= to; --i)
                shift(i, i + 1);
        }
    }
    put(to);
    return 1;
}

} // namespace

CString CDvdTrackRemoteCtrl::GetLinkSlotNoneText(int) const
{
    return CResString(kNoneText, RESSTR_PARENS);
}

CDvdTrack::CDvdTrack()
{
    // The one int array without an initializer in the class. -1 marks a slot without a source
    // stream, the same state that ClearAudio leaves.
    for (int& stream : m_audioStream)
        stream = -1;
}

CDvdTrack::~CDvdTrack()
{
    m_remote.Reset();
    m_video.Empty();
    for (int slot = 0; slot < kAudioSlots; ++slot)
        ClearAudio(slot);
    // Marks go before stories: DeleteMarks takes each mark out of every story, so no story still
    // refers to a deleted mark when DeleteStories destroys it.
    DeleteMarks(false);
    for (CPtrList& list : m_subpics) {
        while (!list.IsEmpty())
            CProjLoadScope::DeleteOwned(static_cast<CDvdTrackSubpic*>(list.RemoveHead()));
    }
    DeleteStories();
    m_palette.Clear();
}

// ---- Video -----------------------------------------------------------------

int CDvdTrack::SetVideo(const CAssetToken& token, BOOL skipCompliance)
{
    CAsset* asset = AssetOf(token);
    if (!asset)
        return ASSET_CANNOT_LOAD;
    auto* video = dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO));
    if (!video || !video->HasVideo())
        return ASSET_INVALID;
    if (const int status = video->SetIndexRequested(true))
        return status;
    if (!skipCompliance) {
        int code = 0;
        const int compliance = video->CheckCompliance(code);
        if (compliance)
            return compliance;
    }
    // Reached only when every check has passed; the early returns above leave the track's video,
    // marks and stories as they were.
    m_video = token;
    DeleteMarks(false);
    // The mark list was just emptied, so the limit in AddMark cannot refuse this one. Locking it
    // makes DeleteMark turn it down unless force is given.
    if (CDvdTrackMark* start = AddMark(0, 0, nullptr))
        start->SetLocked(TRUE);
    DeleteStories();
    return 0;
}

// SetVideo does not consult this itself: skipCompliance drops the whole compliance check, whatever
// its result. A caller has to test the returned code here before it repeats the call with the flag
// set.
bool CDvdTrack::IsOverridableVideoError(int code)
{
    return code == MPEG_COMPLIANT_VID_HIGHGOP || code == MPEG_COMPLIANT_VID_WRONG_VBVSIZE;
}

CMpegVideo* CDvdTrack::GetVideoInfo() const
{
    CAsset* asset = AssetOf(m_video);
    return asset ? dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO)) : nullptr;
}

double CDvdTrack::GetVideoFrameRate() const
{
    CMpegVideo* video = GetVideoInfo();
    if (!video)
        return 0.0;
    int code = 0;
    const double rate = video->GetPlaybackFrameRate(code);
    // The status in code is not looked at; any rate that is not above zero counts as unknown and
    // becomes 0.0.
    return rate > 0.0 ? rate : 0.0;
}

double CDvdTrack::GetVideoDuration() const
{
    CMpegVideo* video = GetVideoInfo();
    if (!video)
        return 0.0;
    int code = 0;
    const double rate = video->GetPlaybackFrameRate(code);
    const int frames = video->GetFrameCount(code);
    // An unknown rate adds nothing rather than dividing by zero.
    if (!(rate > 0.0) || frames <= 0)
        return 0.0;
    // The rate is a double, so the division keeps fractions: 760 frames at 25.0 give 30.4 seconds.
    return frames / rate;
}

// Gives 0 both for a video that is not PAL and for no readable video; use GetVideoSystem where the
// two must be told apart.
int CDvdTrack::IsVideoPAL() const
{
    CMpegVideo* video = GetVideoInfo();
    return video && video->IsPal() ? 1 : 0;
}

int CDvdTrack::GetVideoSystem() const
{
    CMpegVideo* video = GetVideoInfo();
    if (!video)
        return -1;
    return video->IsPal() ? 1 : 0;
}

int CDvdTrack::IsVideoWide() const
{
    CMpegVideo* video = GetVideoInfo();
    if (!video)
        return -1;
    return video->IsWide() ? 1 : 0;
}

// ---- Audio -----------------------------------------------------------------

int CDvdTrack::SetAudio(const CAssetToken& token, int sourceStream, int slot)
{
    if (!IsSlot(slot))
        return BAD_PARAM;
    CAsset* asset = AssetOf(token);
    if (!asset)
        return ASSET_CANNOT_LOAD;
    auto* info = dynamic_cast<CAudioInfo*>(asset->GetInterface(ASSET_CAP_AUDIO_INFO));
    if (!info)
        return ASSET_INVALID;
    // The stream the slot will play is the one checked.
    if (sourceStream < 0 || sourceStream >= info->GetStreamCount())
        return ASSET_INVALID;
    // A stream for which CheckLayer2At44100 returns 0 is accepted without the general check; for
    // every other stream CheckDvdAudio decides.
    if (info->CheckLayer2At44100(sourceStream) != 0) {
        if (const int status = info->CheckDvdAudio(sourceStream))
            return status;
    }
    // A file that also offers MPEG video has its index requested here, as in SetVideo. This stands
    // before the assignments so that a failure leaves the slot's old content in place.
    if (auto* video = dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO))) {
        if (const int status = video->SetIndexRequested(true))
            return status;
    }
    m_audio[slot] = token;
    m_audioStream[slot] = sourceStream;
    return 0;
}

CAssetToken CDvdTrack::GetAudio(int& sourceStream, int slot) const
{
    if (!IsSlot(slot)) {
        sourceStream = -1;
        return CAssetToken();
    }
    sourceStream = m_audioStream[slot];
    return m_audio[slot];
}

void CDvdTrack::ClearAudio(int slot)
{
    if (!IsSlot(slot))
        return;
    m_audio[slot].Empty();
    m_audioStream[slot] = -1;
    m_audioLanguage[slot] = 0;
}

CAudioInfo* CDvdTrack::GetAudioInfo(int& sourceStream, int slot) const
{
    if (!IsSlot(slot))
        return nullptr;
    CAsset* asset = AssetOf(m_audio[slot]);
    auto* info = asset ? dynamic_cast<CAudioInfo*>(asset->GetInterface(ASSET_CAP_AUDIO_INFO)) : nullptr;
    if (info)
        sourceStream = m_audioStream[slot];
    return info;
}

bool CDvdTrack::TakesUsedPartSound(const CAssetToken& token) const
{
    CMpegVideo* video = GetVideoInfo();
    CString changeAt;
    CString changes;
    // The order of the tests matters: the null test guards the calls on video, and the format
    // change is asked for only when the token is the track's own multiplexed file. The two strings
    // merely receive output that is not used here.
    return !token.IsEmpty() && token == m_video && video != nullptr && video->IsMultiplexed() &&
           video->GetFormatChange(changeAt, changes);
}

bool CDvdTrack::GetAudioSeconds(int slot, double& seconds) const
{
    int stream = -1;
    CAudioInfo* info = GetAudioInfo(stream, slot);
    if (!info)
        return false;
    const std::int64_t samples = info->GetSampleCount(stream);
    const int sampleRate = info->GetSampleRate(stream);
    if (sampleRate <= 0 || samples < 0)
        return false;
    // 480000 samples at 48000 per second give 10.0 seconds; if the title uses only 8 seconds of
    // its own file, the limit below makes that 8.0. The output is first written here, so a false
    // return leaves the caller's value alone.
    seconds = static_cast<double>(samples) / sampleRate;
    if (TakesUsedPartSound(m_audio[slot]))
        seconds = std::min(seconds, GetVideoDuration());
    return true;
}

CAudioInfo* CDvdTrack::GetOwnAudioInfo(int slot, int& stream) const
{
    stream = 0;
    CAudioInfo* info = GetAudioInfo(stream, slot);
    // The null test must come first: GetAudioInfo returns null for a slot outside the range, which
    // keeps m_audio[slot] from being indexed out of bounds.
    if (!info || m_audio[slot].IsEmpty() || !(m_audio[slot] == m_video))
        return nullptr;
    return info;
}

std::int64_t CDvdTrack::GetAudioStartTicks(int slot) const
{
    int stream = 0;
    CAudioInfo* info = GetOwnAudioInfo(slot, stream);
    return info ? info->GetStartTicks(stream) : 0;
}

bool CDvdTrack::GetAudioTimes(int slot, CSoundTimes& times) const
{
    int stream = 0;
    CAudioInfo* info = GetOwnAudioInfo(slot, stream);
    // Written in both cases, so values from an earlier call never survive in the caller's
    // structure.
    times = info ? info->GetSoundTimes(stream) : CSoundTimes();
    return info != nullptr;
}

void CDvdTrack::SetAudioLanguage(int slot, int language)
{
    if (IsSlot(slot))
        m_audioLanguage[slot] = language;
}

int CDvdTrack::GetAudioLanguage(int slot) const
{
    return IsSlot(slot) ? m_audioLanguage[slot] : 0;
}

int CDvdTrack::CountEmptyAudioSlots() const
{
    int count = 0;
    for (const CAssetToken& token : m_audio)
        count += token.IsEmpty() ? 1 : 0;
    return count;
}

int CDvdTrack::FindFreeAudioSlot() const
{
    for (int slot = 0; slot < kAudioSlots; ++slot) {
        if (m_audio[slot].IsEmpty())
            return slot;
    }
    return -1;
}

// The & 31 keeps the shift within the 32 bits of the mask, so stream 33 shares bit 1 with stream
// 1. Slots playing streams 0 and 2 of the file give 5; two slots playing the same stream set a
// single bit.
DWORD CDvdTrack::GetAudioStreamMask(const CAssetToken& token) const
{
    DWORD mask = 0;
    for (int slot = 0; slot < kAudioSlots; ++slot) {
        if (m_audio[slot] == token)
            mask |= DWORD(1) << (m_audioStream[slot] & 31);
    }
    return mask;
}

// Counts without the gaps: with slots 0, 2 and 5 in use, slot 5 has ordinal 2, while slot 3 gives
// -1 because it is empty.
int CDvdTrack::GetAudioStreamOrdinal(int slot) const
{
    if (!IsSlot(slot) || m_audio[slot].IsEmpty())
        return -1;
    int ordinal = 0;
    for (int i = 0; i < slot; ++i)
        ordinal += m_audio[i].IsEmpty() ? 0 : 1;
    return ordinal;
}

int CDvdTrack::MoveAudioStream(int from, int to)
{
    if (!IsSlot(from) || !IsSlot(to))
        return 0;
    // Token, stream and language move together without checking the file
    // again: a check that failed would lose or double a slot's content.
    CAssetToken token;
    int stream = -1;
    int language = 0;
    return MoveSlot(
        from, to, [this](int i) { return IsAudioSlotEmpty(i); },
        [&](int i) {
            token = m_audio[i];
            stream = m_audioStream[i];
            language = m_audioLanguage[i];
            // ClearAudio also resets stream and language, so all three values must be read before
            // it runs.
            ClearAudio(i);
        },
        [this](int i, int j) {
            m_audio[j] = m_audio[i];
            m_audioStream[j] = m_audioStream[i];
            m_audioLanguage[j] = m_audioLanguage[i];
            // Leaves slot i as the gap that the next shift, or the final put, fills.
            ClearAudio(i);
        },
        [&](int i) {
            m_audio[i] = token;
            m_audioStream[i] = stream;
            m_audioLanguage[i] = language;
        });
}

// ---- Subpicture streams ------------------------------------------------------

CPtrList* CDvdTrack::GetSubpicList(int stream)
{
    // IsSlot compares with kAudioSlots. It fits the subpicture arrays only because kSubpicStreams
    // is 8 as well, so the two constants cannot be changed independently.
    return IsSlot(stream) ? &m_subpics[stream] : nullptr;
}

const CPtrList* CDvdTrack::GetSubpicList(int stream) const
{
    return IsSlot(stream) ? &m_subpics[stream] : nullptr;
}

void CDvdTrack::SetSubpicLanguage(int stream, int language)
{
    if (IsSlot(stream))
        m_subpicLanguage[stream] = language;
}

int CDvdTrack::GetSubpicLanguage(int stream) const
{
    return IsSlot(stream) ? m_subpicLanguage[stream] : 0;
}

int CDvdTrack::GetSubpicStreamOrdinal(int stream) const
{
    if (!IsSlot(stream) || m_subpics[stream].IsEmpty())
        return -1;
    int ordinal = 0;
    for (int i = 0; i < stream; ++i)
        ordinal += m_subpics[i].IsEmpty() ? 0 : 1;
    return ordinal;
}

void CDvdTrack::ClearSubpicStream(int stream)
{
    if (!IsSlot(stream))
        return;
    CPtrList& list = m_subpics[stream];
    // Each item leaves the list before it is deleted, so the list never holds a pointer to a
    // destroyed item.
    while (!list.IsEmpty())
        CProjLoadScope::DeleteOwned(static_cast<CDvdTrackSubpic*>(list.RemoveHead()));
    m_subpicLanguage[stream] = 0;
    m_subtitleSource[stream] = CAssetToken();
}

CAssetToken CDvdTrack::GetSubtitleSource(int stream) const
{
    return IsSlot(stream) ? m_subtitleSource[stream] : CAssetToken();
}

namespace {

/// Puts items into an emptied stream in order, each recording its stream;
/// an item that overlaps its predecessor (only a damaged file holds such)
/// is kept all the same rather than lost.
void PutItems(CDvdTrack& track, std::vector<CDvdTrackSubpic*>& items, int stream)
{
    for (CDvdTrackSubpic* item : items) {
        // Only a refused item is added by hand; doing so for an accepted one as well would list it
        // twice and lead to a double delete.
        if (!item->AppendToStream(stream, nullptr, nullptr)) {
            track.GetSubpicList(stream)->AddTail(item);
            item->AttachTo(&track, stream);
        }
    }
    items.clear();
}

// Empties the list without deleting anything. Until PutItems files them again, the returned vector
// holds the only pointers to these items, in their old order.
std::vector<CDvdTrackSubpic*> TakeItems(CPtrList& list)
{
    std::vector<CDvdTrackSubpic*> items;
    while (!list.IsEmpty())
        items.push_back(static_cast<CDvdTrackSubpic*>(list.RemoveHead()));
    return items;
}

} // namespace

int CDvdTrack::MoveSubpicStream(int from, int to)
{
    if (!IsSlot(from) || !IsSlot(to))
        return 0;
    std::vector<CDvdTrackSubpic*> taken;
    int language = 0;
    return MoveSlot(
        from, to, [this](int i) { return m_subpics[i].IsEmpty(); },
        [&](int i) {
            taken = TakeItems(m_subpics[i]);
            language = m_subpicLanguage[i];
            m_subpicLanguage[i] = 0;
        },
        [this](int i, int j) {
            // The items are lifted out before they are appended to j, so no item is listed in two
            // streams at once.
            std::vector<CDvdTrackSubpic*> items = TakeItems(m_subpics[i]);
            PutItems(*this, items, j);
            m_subpicLanguage[j] = m_subpicLanguage[i];
            m_subpicLanguage[i] = 0;
        },
        [&](int i) {
            PutItems(*this, taken, i);
            m_subpicLanguage[i] = language;
        });
}

void CDvdTrack::GetSubpicTextStyle(int stream, CDvdText& text) const
{
    if (IsSlot(stream) && !m_subpics[stream].IsEmpty()) {
        const auto* last = static_cast<const CDvdTrackSubpic*>(m_subpics[stream].GetTail());
        text.AssignStyle(last->GetText());
        return;
    }
    text.LoadStyle(CGlobal::SETTING_SUBPTXTSTYLE);
}

int CDvdTrack::ImportSubtitles(const CAssetToken& token, int stream, int* noRoom)
{
    if (!IsSlot(stream))
        return BAD_PARAM;
    ClearSubpicStream(stream);
    CDvdText style;
    GetSubpicTextStyle(stream, style);
    // Entries belong to the asset: it stays pinned for the whole import.
    CAssetPinHolder pin;
    CAsset* asset = token.IsEmpty() ? nullptr : CAssetManager::Instance().GetAsset(token, &pin);
    if (!asset)
        return READ_FILE_ERR;
    auto* list = dynamic_cast<CTextList*>(asset->GetInterface(ASSET_CAP_TEXT_LIST));
    if (!list)
        return FILE_WRONG_TYPE;
    int withoutRoom = 0;
    const int count = list->GetCount();
    for (int i = 0; i < count; ++i) {
        CSubtitleEntry* entry = GetSubtitleEntry(*list, i);
        if (!entry)
            continue;
        std::unique_ptr<CDvdTrackSubpic> item;
        try {
            item = std::make_unique<CDvdTrackSubpic>(this);
        } catch (const std::bad_alloc&) {
            return OUT_OF_MEM;
        }
        double start = 0.0;
        double end = 0.0;
        entry->GetTimes(start, end);
        if (end < 0) {
            // A subtitle without an end lasts until the next one.
            if (const CSubtitleEntry* next = GetSubtitleEntry(*list, i + 1)) {
                double nextStart = 0.0;
                double nextEnd = 0.0;
                next->GetTimes(nextStart, nextEnd);
                // The end is written into the entry because FillFromEntry takes the entry as its
                // source. A start of 12.0 followed by an entry starting at 15.5 becomes 12.0 to
                // 15.5; the last entry has no successor and keeps its negative end.
                entry->SetTimes(start, nextStart);
            }
        }
        if (!item->FillFromEntry(*list, *entry))
            continue;
        int freeStart = 0;
        int freeLength = 0;
        // The first attempt also reports the free span. If it is refused with freeStart 250 and
        // freeLength 50, the item is cut to that span and tried once more; with freeLength 0 it is
        // counted and dropped. On each continue the unique_ptr deletes the item that found no
        // place.
        if (!item->AppendToStream(stream, &freeStart, &freeLength)) {
            if (freeLength < 1) {
                ++withoutRoom;
                continue;
            }
            item->SetTimeSpan(freeStart, freeLength);
            if (!item->AppendToStream(stream, nullptr, nullptr))
                continue;
        }
        // The stream's list owns the item now, so the unique_ptr must let go or it would delete a
        // listed item at the end of this pass.
        CDvdTrackSubpic* placed = item.release();
        placed->GetText().AssignStyle(style);
    }
    COLORREF colors[CDvdColorPalette::kColors];
    // The array starts as the track's current palette and is written back only when the list
    // reports colours of its own; false keeps the change out of the settings.
    m_palette.GetPalette(colors);
    if (list->GetColors(colors) != 0)
        m_palette.SetPalette(colors, false);
    // Written only on success; the error returns above leave the caller's counter untouched.
    if (noRoom)
        *noRoom = withoutRoom;
    // Set last. ClearSubpicStream emptied it at the start, so an import that returns an error
    // leaves the stream without a recorded source.
    m_subtitleSource[stream] = token;
    return 0;
}

int CDvdTrack::GetSubpicCount() const
{
    int count = 0;
    for (const CPtrList& list : m_subpics)
        count += static_cast<int>(list.GetCount());
    return count;
}

// ---- Chapter marks -------------------------------------------------------------

CDvdTrackMark* CDvdTrack::AddMark(int type, int frame, LPCTSTR name)
{
    // Tested before the mark is allocated, so that InsertMark below cannot refuse it for the same
    // limit and leave it without an owner.
    if (GetMarkCount() >= kMaxMarks)
        return nullptr;
    auto* mark = new CDvdTrackMark(type, this);
    // The frame has to be set before InsertMark, which chooses the place in the list by it.
    mark->SetFrame(frame);
    if (name)
        mark->SetName(name);
    InsertMark(mark, FALSE);
    return mark;
}

int CDvdTrack::InsertMark(CDvdTrackMark* mark, BOOL moving)
{
    if (!mark)
        return 0;
    // A moved mark is taken out and put back, so the count does not grow and the limit need not be
    // tested. Call this after changing a listed mark's frame to restore the order; stories keep
    // their reference, since the mark is not deleted.
    if (moving) {
        if (POSITION pos = FindMark(mark))
            m_marks.RemoveAt(pos);
    } else if (GetMarkCount() >= kMaxMarks) {
        return 0;
    }
    for (POSITION pos = m_marks.GetHeadPosition(); pos;) {
        // GetNextMark advances pos, so the place to insert before is saved first. The strict
        // comparison below puts a new mark at frame 100 into 0, 100, 200 after the existing 100
        // and before 200.
        const POSITION at = pos;
        if (GetNextMark(pos)->GetFrame() > mark->GetFrame()) {
            m_marks.InsertBefore(at, mark);
            return 1;
        }
    }
    m_marks.AddTail(mark);
    return 1;
}

int CDvdTrack::DeleteMark(CDvdTrackMark* mark, BOOL force)
{
    if (!mark || (mark->IsLocked() && !force))
        return 0;
    // The current mark is a plain pointer and would dangle once the mark is deleted.
    if (m_pCurrentMark == mark)
        m_pCurrentMark = nullptr;
    // An unlisted mark is turned down before any story is changed and before the delete, so it
    // stays with whoever holds it.
    const POSITION pos = FindMark(mark);
    if (!pos)
        return 0;
    // Stories hold their marks by plain pointer.
    for (POSITION s = m_stories.GetHeadPosition(); s;)
        GetNextStory(s)->RemoveMark(mark);
    m_marks.RemoveAt(pos);
    CProjLoadScope::DeleteOwned(mark);
    return 1;
}

void CDvdTrack::RemoveAllMarks(BOOL keepFirst)
{
    DeleteMarks(keepFirst != FALSE);
}

void CDvdTrack::DeleteMarks(bool keepFirst)
{
    m_pCurrentMark = nullptr;
    // Removing from the tail leaves the head, the mark with the lowest frame, when keepFirst is
    // set. Locks are not looked at here, unlike in DeleteMark, and the current mark is reset even
    // if it is the one kept.
    while (m_marks.GetCount() > (keepFirst ? 1 : 0)) {
        auto* mark = static_cast<CDvdTrackMark*>(m_marks.RemoveTail());
        for (POSITION s = m_stories.GetHeadPosition(); s;)
            GetNextStory(s)->RemoveMark(mark);
        CProjLoadScope::DeleteOwned(mark);
    }
}

int CDvdTrack::GetMarkIndex(const CDvdTrackMark* mark) const
{
    int index = 0;
    for (POSITION pos = m_marks.GetHeadPosition(); pos; ++index) {
        if (GetNextMark(pos) == mark)
            return index;
    }
    return -1;
}

POSITION CDvdTrack::FindMark(const CDvdTrackMark* mark) const
{
    return m_marks.Find(static_cast<void*>(const_cast<CDvdTrackMark*>(mark)));
}

// ---- Stories --------------------------------------------------------------------

void CDvdTrack::AddStory(CDvdTrackStory* story)
{
    if (story)
        m_stories.AddTail(story);
}

void CDvdTrack::DeleteStories()
{
    while (!m_stories.IsEmpty())
        CProjLoadScope::DeleteOwned(static_cast<CDvdTrackStory*>(m_stories.RemoveHead()));
}

// ---- Jump slots --------------------------------------------------------------------

CDvdTrackMark* CDvdTrack::MarkOfSlot(int slot) const
{
    if (slot < kFirstMarkSlot)
        return nullptr;
    // Slot 6 is the first mark and slot 8 the third; a number past the last mark finds no
    // position. The numbers follow the list order, so inserting, moving or deleting a mark can
    // give later marks another slot.
    const POSITION pos = m_marks.FindIndex(slot - kFirstMarkSlot);
    return pos ? GetMarkAt(pos) : nullptr;
}

int CDvdTrack::GetLinkSlotCount() const
{
    return GetMarkCount() + kFirstMarkSlot;
}

CString CDvdTrack::GetLinkSlotName(int slot) const
{
    if (slot <= 0)
        return CResString(kEndSlotText);
    if (slot < kFirstMarkSlot)
        return m_remote.GetLinkSlotName(slot);
    const CDvdTrackMark* mark = MarkOfSlot(slot);
    if (!mark)
        return CString();
    // An unnamed mark falls back to its chapter caption. A mark named Intro yields "Intro:"
    // followed by the same text that slot 0 shows.
    CString name = mark->GetName();
    if (name.IsEmpty())
        name = mark->GetChapterCaption();
    name += u":";
    name += CString(CResString(kEndSlotText));
    return name;
}

CDvdTgtProjObj* CDvdTrack::GetLinkSlotTarget(int slot) const
{
    if (slot <= 0)
        return GetTarget();
    if (slot < kFirstMarkSlot)
        return m_remote.GetKeyTarget(slot);
    const CDvdTrackMark* mark = MarkOfSlot(slot);
    return mark ? mark->GetTarget() : nullptr;
}

void CDvdTrack::SetLinkSlotTarget(int slot, CDvdTgtProjObj* target)
{
    // The split must match GetLinkSlotTarget, or a jump would be read from another place than it
    // was written to. Negative numbers count as slot 0, and a slot past the last mark is ignored.
    if (slot <= 0) {
        SetTarget(target);
        return;
    }
    if (slot < kFirstMarkSlot) {
        m_remote.SetKeyTarget(slot, target);
        return;
    }
    if (CDvdTrackMark* mark = MarkOfSlot(slot))
        mark->SetTarget(target);
}

int CDvdTrack::GetLinkSlotSource(int slot) const
{
    // A slot past the last mark also counts as the track's own, because MarkOfSlot finds nothing
    // there.
    return MarkOfSlot(slot) ? SOURCE_MARK : SOURCE_SELF;
}

CString CDvdTrack::GetLinkSlotNoneText(int slot) const
{
    // Only the remote-key slots, 1 to 5, have a text for a missing target; the end target and the
    // marks answer with an empty string.
    if (slot >= 1 && slot < kFirstMarkSlot)
        return m_remote.GetLinkSlotNoneText(slot);
    return CString();
}
