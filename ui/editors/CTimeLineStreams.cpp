/*
 * Fills the video, audio and subtitle rows of the timeline from the shown track and carries edits
 * made on them back into it. Reload drops a row's items and builds them again from the track,
 * placed by frame numbers that the shared scale turns into pixels. A file given to a row is
 * checked first, then a track is ensured, then the track is asked to take the stream; a refusal
 * undoes a track made just for that file, and success is announced. Subtitle items point at the
 * track's own subtitle objects, so a drag or double-click has to keep item and object in step, and
 * RefreshItems reconciles them after changes made elsewhere.
 */
#include "ui/editors/CTimeLineStreams.h"

#include "assets/core/CAssetManager.h"
#include "assets/filters/CFilterResizeStretch.h"
#include "assets/loaders/CAssetTextList.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "model/import/CSubtitleReader.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "platform/imaging/PLTextException.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinUser.h"
#include "ui/controls/CMsgBoxHook.h"
#include "ui/editors/CTimeLineScale.h"
#include "ui/shell/MessageHelpers.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr int kThumbMargin = 4;
// Thumbnails are 4:3. The width and the margin on both sides add up to 64, the number the video
// item's inset and the narrow-item test in the subpicture item rest on.
constexpr int kThumbWidth = 56;
constexpr int kThumbHeight = 42;
constexpr COLORREF kSubpicTop = 0xAFF0C9;

// Finds the last separator of either kind. For "C:\v\a.mpg" cut ends at 4 and Mid(5) gives
// "a.mpg"; without a separator cut stays -1, so Mid(0) returns the whole path.
CString FileNameOf(const CAssetToken& token)
{
    const CString& path = token.GetPath();
    int cut = -1;
    for (int i = 0; i < path.GetLength(); ++i) {
        if (path[i] == u'\\' || path[i] == u'/')
            cut = i;
    }
    return path.Mid(cut + 1);
}

// Wraps the bitmap's own pixel memory in a source DC instead of copying it, so the bitmap must
// outlive the call. An empty bitmap or a DC that cannot be made draws nothing.
void CopyBitmap(CDC* dc, PLBmp& bitmap, int x, int y, int width, int height)
{
    PLBYTE** lines = bitmap.GetLineArray();
    if (!lines || bitmap.GetWidth() < 1 || bitmap.GetHeight() < 1)
        return;
    CDC source;
    // The distance between the first two row pointers also gives the direction of the rows: it is
    // negative when the rows are stored bottom-up. A bitmap of one row has no second pointer to
    // measure from, hence the byte count there.
    const std::ptrdiff_t stride = bitmap.GetHeight() > 1 ? lines[1] - lines[0] : bitmap.GetBytesPerLine();
    if (!source.CreateOnBits(lines[0], bitmap.GetWidth(), bitmap.GetHeight(), stride))
        return;
    // Equal sizes are copied one to one; the stretch is for targets of another size, such as a
    // subtitle item too narrow for its whole thumbnail.
    if (width == bitmap.GetWidth() && height == bitmap.GetHeight())
        dc->BitBlt(x, y, width, height, &source, 0, 0, SRCCOPY);
    else
        dc->StretchBlt(x, y, width, height, &source, 0, 0, bitmap.GetWidth(), bitmap.GetHeight(), SRCCOPY);
}

} // namespace

// ---- Items ------------------------------------------------------------------------------------------------------

CTimeLineVideoItem::CTimeLineVideoItem(CTimeLineBar* bar, int start, int end, LPCTSTR label)
    : CTimeLineItem(bar, start, end, label)
{
    // Room for the start mark's thumbnail left of the label: 4 pixels of margin, 56 of picture, 4
    // of margin.
    m_inset = 64;
}

// Gathers the thumbnails before drawing anything, because the label's right limit depends on them,
// then draws the base with the label and lays the thumbnails over it. It relies on the markers
// being sorted by frame: the first one beyond the item's end stops the search.
void CTimeLineVideoItem::Draw(CDC* dc, const std::vector<CTimeLineMarker*>& markers)
{
    const CRect client = m_bar->ClientArea();
    CTimeLineScale* scale = m_bar->GetScale();
    std::vector<std::pair<int, PLDIBSection*>> thumbnails;
    for (CTimeLineMarker* marker : markers) {
        if (marker->GetFrame() < m_start)
            continue;
        if (marker->GetFrame() > m_end)
            break;
        const int x = scale->FramesToPixels(marker->GetFrame()) - m_bar->GetOffset();
        if (x < client.left || x >= client.right)
            continue;
        // A marker without a picture is left out of the list, so it neither draws nor shortens the
        // label.
        if (PLDIBSection* thumbnail = marker->GetThumbnail(kThumbWidth, kThumbHeight))
            thumbnails.emplace_back(x + kThumbMargin, thumbnail);
    }
    // The label ends before the first thumbnail that would cover it; the
    // start's thumbnail lies in the inset left of it.
    const int labelLeft = ContentRect().left - m_bar->GetOffset() + m_inset;
    // INT_MAX means no limit. With the item starting at window pixel 0 the label starts at 64: the
    // start's thumbnail spans 4 to 60 and does not limit it, while a mark at pixel 100 has its
    // thumbnail at 104, which ends at 160 and so sets the limit to 104.
    int labelEnd = INT_MAX;
    for (const auto& [left, thumbnail] : thumbnails) {
        if (left + kThumbWidth > labelLeft) {
            labelEnd = left;
            break;
        }
    }
    DrawBase(dc, m_label, labelEnd);
    for (const auto& [left, thumbnail] : thumbnails)
        CopyBitmap(dc, *thumbnail, left, 3, kThumbWidth, kThumbHeight);
}

CTimeLineSubpicItem::CTimeLineSubpicItem(CTimeLineBar* bar, int start, int end, LPCTSTR label)
    : CTimeLineItem(bar, start, end, label)
{
    m_top = kSubpicTop;
    m_bottom = 0xFFFFFF;
}

CTimeLineSubpicItem::~CTimeLineSubpicItem() = default;

// Once an item has its subtitle, the selection is kept in the subtitle object and the item is only
// a view of it. The item's own flag serves while a drag is still creating it and no subtitle
// exists yet.
void CTimeLineSubpicItem::SetSelected(BOOL selected)
{
    if (m_subpic)
        m_subpic->SetSelected(selected);
    else
        CTimeLineItem::SetSelected(selected);
}

BOOL CTimeLineSubpicItem::IsSelected() const
{
    return m_subpic ? m_subpic->IsSelected() : CTimeLineItem::IsSelected();
}

// Snapshots the state that lives in the subtitle object rather than in the item. RefreshItems
// compares against it to see whether the row needs repainting, so it has to be taken again
// whenever the item is brought up to date.
void CTimeLineSubpicItem::Remember()
{
    if (!m_subpic)
        return;
    m_seenSelected = m_subpic->IsSelected();
    m_seenMode = m_subpic->GetMode();
}

// Text subtitles, and an item still being dragged out, are drawn as a plain labelled item. Other
// modes get an unlabelled base with a scaled picture on it, kept between paints.
void CTimeLineSubpicItem::Draw(CDC* dc, const std::vector<CTimeLineMarker*>& markers)
{
    if (!m_subpic || m_subpic->GetMode() == CDvdTrackSubpic::MODE_TEXT) {
        CTimeLineItem::Draw(dc, markers);
        return;
    }
    DrawBase(dc, CString());
    // The image token is the key of the kept thumbnail: another image makes it stale. After a
    // failed attempt m_thumbnail is null, so the next paint tries again even though the token
    // matches.
    if (!(m_thumbnailToken == m_subpic->GetImageToken()) || !m_thumbnail) {
        m_thumbnail.reset();
        m_thumbnailToken = m_subpic->GetImageToken();
        if (const PLDIBSection* picture = m_subpic->GetThumbnail()) {
            // Built aside and moved into the member only when the filter has succeeded; an
            // exception leaves the member null and the item shows just its base.
            auto made = std::make_unique<PLDIBSection>();
            try {
                PLDIBSection copy;
                copy.CreateCopy(*picture);
                CFilterResizeStretch(kThumbWidth, kThumbHeight).Apply(&copy, made.get());
                m_thumbnail = std::move(made);
            } catch (const PLTextException&) {
            }
        }
    }
    if (!m_thumbnail)
        return;
    RECT r = ContentRect();
    r.left -= m_bar->GetOffset();
    r.right -= m_bar->GetOffset();
    const int width = r.right - r.left;
    // From 64 pixels on the thumbnail has its full width. Below that it is squeezed between the
    // margins with its height kept: an item 30 pixels wide shows it 22 wide. At 8 pixels or less
    // nothing is left to draw on.
    if (width >= kThumbWidth + 2 * kThumbMargin)
        CopyBitmap(dc, *m_thumbnail, r.left + kThumbMargin, 3, kThumbWidth, kThumbHeight);
    else if (width > 2 * kThumbMargin)
        CopyBitmap(dc, *m_thumbnail, r.left + kThumbMargin, 3, width - 2 * kThumbMargin, kThumbHeight);
}

// ---- Video ------------------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTimeLineVideo, CTimeLineBar)

CTimeLineVideo::CTimeLineVideo()
{
    // No resize or move flag, unlike the subtitle row: the item's span follows from the stream.
    m_flags = 0;
    m_fileTypes = u"mpg;mpeg;m2v;m1v;mpv;vob";
    m_description = CResString(kBrowseText);
    m_hint.Format(CResString(kEmptyRowText), LPCTSTR(m_fileTypes));
}

// Tells the generic timeline code which bar, head and item classes make up this kind of row. The
// function-local static is built on the first call and lives until the program ends, so the
// returned reference stays valid.
const CTimeLineBarFactory& CTimeLineVideo::Factory()
{
    static const CTimeLineBarFactory factory{
        []() -> CTimeLineBar* { return new CTimeLineVideo; },
        []() -> CTimeLineBarHead* { return new CTimeLineVideoHead; },
        [](CTimeLineBar* bar, int start, int end, LPCTSTR label) -> CTimeLineItem* {
            return new CTimeLineVideoItem(bar, start, end, label);
        },
    };
    return factory;
}

// Shows the video as one item from frame 0 to its frame count. Without a track, a video or a
// positive count the row stays empty with length 0.
void CTimeLineVideo::Reload(BOOL repaint)
{
    DeleteItems();
    m_length = 0;
    CMpegVideo* video = m_pTrack ? m_pTrack->GetVideoInfo() : nullptr;
    int code = 0;
    if (video && video->GetFrameCount(code) > 0) {
        if (!video->IsIndexRequested())
            video->SetIndexRequested(true);
        // The count is read again after the index request, so the length is the one the video
        // reports from then on rather than the one tested above.
        m_length = video->GetFrameCount(code);
        CString label;
        label.Format(u"%s (%s %s)", LPCTSTR(FileNameOf(m_pTrack->GetVideo())), video->IsMpeg2() ? u"MPEG2" : u"MPEG1",
                     video->IsPal() ? u"PAL" : u"NTSC");
        AddItem(0, m_length, label);
    }
    if (repaint)
        Repaint();
}

// The chapter marks go with the video: they are frames of it, snapped to its key frames.
void CTimeLineVideo::ClearStream(CTimeLineItem*)
{
    if (!m_pTrack)
        return;
    m_pTrack->ClearVideo();
    m_pTrack->RemoveAllMarks(FALSE);
}

// The checks stand before EnsureTrack so that a file refused by them leaves no empty track behind.
// Each of them ends with its own message and changes nothing.
void CTimeLineVideo::AcceptFile(const CAssetToken& token)
{
    {
        // A file that gives no video says why, naming it: a stream taken or
        // dropped with nothing said looks like a program that did nothing.
        CAssetManager& assets = CAssetManager::Instance();
        // The pin covers this block, and the asset and video pointers are used only inside it;
        // after SetVideo the asset is looked up anew.
        CAssetPinHolder pin;
        CAsset* asset = assets.GetAsset(token, &pin);
        if (!asset) {
            ShowMediaLoadError(assets.GetLastError(), assets.ExpectedPath(token));
            return;
        }
        auto* video = dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO));
        if (!video) {
            ShowMediaLoadError(ASSET_INCOMPAT_TYPE, assets.ExpectedPath(token));
            return;
        }
        if (!video->HasVideo()) {
            ShowVideoCompatError(MPEG_COMPLIANT_VID_NOVID, FileNameOf(token));
            return;
        }
        if (video->IsWhollyDamaged()) {
            ShowMediaLoadError(ASSET_INVALID, assets.ExpectedPath(token));
            return;
        }
    }
    // Tells whether EnsureTrack had to make a track. It stays 0 for a track that was already
    // there, which lets the failure path undo only a new one and the notification tell the two
    // cases apart.
    int created = 0;
    if (!EnsureTrack(created))
        return;
    // The first attempt is strict. When its error is one that may be overridden, the user is told
    // and the second attempt forces the file in; its result replaces the first code, so only a
    // failure of the second then counts. Other errors go straight to the refusal below.
    int code = m_pTrack->SetVideo(token, FALSE);
    if (code != 0 && CDvdTrack::IsOverridableVideoError(code)) {
        ShowVideoCompatErrorFor(code, token);
        code = m_pTrack->SetVideo(token, TRUE);
    }
    if (code != 0) {
        DeleteCreatedTrack(created);
        ShowVideoCompatErrorFor(code, token);
        return;
    }
    NotifyTrackChanged(created);
    // The track has indexed the video: a file cut off inside its last
    // pictures is known now, and taken as far as it goes.
    CAssetManager& assets = CAssetManager::Instance();
    CAssetPinHolder pin;
    CAsset* asset = assets.GetAsset(token, &pin);
    if (auto* video = asset ? dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO)) : nullptr)
        ShowVideoDamage(*video, assets.ExpectedPath(token));
}

// ---- Audio ------------------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTimeLineAudio, CTimeLineBar)

CTimeLineAudio::CTimeLineAudio()
{
    m_flags = 0;
    m_fileTypes = u"ac3;wav;mp2;mpa;m2a";
    m_description = CResString(kBrowseText);
    m_hint.Format(CResString(kEmptyRowText), LPCTSTR(m_fileTypes));
}

const CTimeLineBarFactory& CTimeLineAudio::Factory()
{
    static const CTimeLineBarFactory factory{
        []() -> CTimeLineBar* { return new CTimeLineAudio; },
        []() -> CTimeLineBarHead* { return new CTimeLineAudioHead; },
        [](CTimeLineBar* bar, int start, int end, LPCTSTR label) { return new CTimeLineItem(bar, start, end, label); },
    };
    return factory;
}

// Places the stream where it sounds against the picture, converting seconds to frames with the
// scale's rate. The row is left empty when there is no stream or its length cannot be told.
void CTimeLineAudio::Reload(BOOL repaint)
{
    DeleteItems();
    m_length = 0;
    int source = 0;
    CAudioInfo* info = m_pTrack ? m_pTrack->GetAudioInfo(source, m_stream) : nullptr;
    if (info && info->GetStreamCount() >= 1) {
        // The sound may come from a file that also holds video; such a file needs its index
        // requested here too, as the video row does for its own.
        if (auto* video = dynamic_cast<CMpegVideo*>(info->GetAsset() ? info->GetAsset()->GetInterface(ASSET_CAP_MPEG_VIDEO)
                                                                      : nullptr);
            video && !video->IsIndexRequested())
            video->SetIndexRequested(true);
        // An unknown length or a rate of 0 or less gives no item (never a
        // division by it). The sound of a video whose picture changes part
        // way ends with its used part, as on the disc.
        if (double seconds = 0.0; m_pTrack->GetAudioSeconds(m_stream, seconds)) {
            // Drawn where the disc plays it: a sound of the video's own file
            // from its start against the picture, what comes before the
            // picture left out.
            const double start = static_cast<double>(m_pTrack->GetAudioStartTicks(m_stream)) / 90000.0;
            const double end = start + seconds;
            // A negative start is cut to frame 0, but the end is still counted from the true
            // start: -0.5 s with 10 s of sound ends at 9.5 s, frame 238. The clamp comes before
            // the cast because converting a double outside int's range is undefined.
            const int first = int(std::clamp(std::trunc(m_scale->GetFrameRate() * std::max(start, 0.0) + 0.5), 0.0,
                                             double(INT_MAX)));
            m_length = int(std::clamp(std::trunc(m_scale->GetFrameRate() * end + 0.5), 0.0, double(INT_MAX)));
            const int type = info->GetType(source);
            COLORREF top = 0x08D2FF;
            const char16_t* name = u"";
            // A format matches only when all bits of its constant are set, and the first match
            // wins. A type that matches none keeps the default colour and an empty name.
            if ((type & AUDIO_MPEG) == AUDIO_MPEG) {
                top = 0xFBAFDC;
                name = u"MPA";
            } else if ((type & AUDIO_LPCM) == AUDIO_LPCM) {
                top = 0xFFA7A8;
                name = u"PCM";
            } else if ((type & AUDIO_AC3) == AUDIO_AC3) {
                top = 0xFEB58E;
                name = u"AC3";
            }
            int ignored = 0;
            CString label;
            label.Format(u"%s (Audio %s)", LPCTSTR(FileNameOf(m_pTrack->GetAudio(ignored, m_stream))), name);
            // A sound that ends at or before its first visible frame gets no item, so the colours
            // are set only when there is one.
            if (CTimeLineItem* item = m_length > first ? AddItem(first, m_length, label) : nullptr) {
                item->m_top = top;
                item->m_bottom = 0xFFFFFF;
            }
        }
    }
    if (repaint)
        Repaint();
}

// The track's streams move first, because the reloads read them back from it. The rows between
// both places are then reloaded, lower number first: moving stream 3 to 1 reloads rows 1 to 3.
BOOL CTimeLineAudio::MoveStream(int to)
{
    if (!m_pTrack || !m_pTrack->MoveAudioStream(m_stream, to))
        return FALSE;
    NotifyContainer(m_reloadRows, WPARAM(std::min(m_stream, to)), LPARAM(std::max(m_stream, to)));
    // One change of the track: its streams moved.
    if (CWnd* owner = GetOwner(); owner && m_messages.trackChanged)
        owner->SendMessage(m_messages.trackChanged, WPARAM(TrackIndex()), reinterpret_cast<LPARAM>(this));
    return TRUE;
}

void CTimeLineAudio::ClearStream(CTimeLineItem*)
{
    if (m_pTrack)
        m_pTrack->ClearAudio(m_stream);
}

void CTimeLineAudio::AcceptFile(const CAssetToken& token)
{
    {
        CAssetPinHolder pin;
        CAsset* asset = CAssetManager::Instance().GetAsset(token, &pin);
        auto* info = asset ? dynamic_cast<CAudioInfo*>(asset->GetInterface(ASSET_CAP_AUDIO_INFO)) : nullptr;
        // A picture, a video without sound, a file that cannot be read:
        // refused naming the file and why, as every refusal of a file is.
        if (!info || info->GetStreamCount() < 1) {
            ShowNoSoundError(token);
            return;
        }
    }
    int created = 0;
    if (!EnsureTrack(created))
        return;
    // There is no forced second attempt as for video: a nonzero code is final, and a track made
    // for this file is removed before the message appears.
    const int code = m_pTrack->SetAudio(token, 0, m_stream);
    if (code != 0) {
        DeleteCreatedTrack(created);
        ShowAudioCompatErrorFor(code, token);
        return;
    }
    NotifyTrackChanged(created);
}

// ---- Subpictures ------------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTimeLineSubpic, CTimeLineBar)

CTimeLineSubpic::CTimeLineSubpic()
{
    // Subtitles are the one kind of row here whose items the user can resize and move.
    m_flags = FLAG_RESIZE | FLAG_MOVE | FLAG_KEEP_SELECTION;
    m_fileTypes = u"sub;srt;sst;son;txt";
    m_description = CResString(kBrowseText);
    m_hint.Format(CResString(kEmptyRowText), LPCTSTR(m_fileTypes));
}

const CTimeLineBarFactory& CTimeLineSubpic::Factory()
{
    static const CTimeLineBarFactory factory{
        []() -> CTimeLineBar* { return new CTimeLineSubpic; },
        []() -> CTimeLineBarHead* { return new CTimeLineSubpicHead; },
        [](CTimeLineBar* bar, int start, int end, LPCTSTR label) -> CTimeLineItem* {
            return new CTimeLineSubpicItem(bar, start, end, label);
        },
    };
    return factory;
}

// The subtitle is attached and its state remembered before the item joins the chain, so the row
// never holds a half-filled item. The cast relies on this row's factory making CTimeLineSubpicItem
// objects.
CTimeLineItem* CTimeLineSubpic::AddSubtitleItem(CDvdTrackSubpic* subpic)
{
    // The end is a long long and may exceed what an item can hold, so it is capped at INT_MAX.
    const long long end = subpic->GetEnd();
    CTimeLineItem* item = GetFactory().createItem(this, subpic->GetStart(), int(std::min<long long>(end, INT_MAX)),
                                                  subpic->GetText().GetText());
    item->m_subpic = subpic;
    static_cast<CTimeLineSubpicItem*>(item)->Remember();
    InsertItem(item);
    return item;
}

void CTimeLineSubpic::Reload(BOOL repaint)
{
    DeleteItems();
    m_length = 0;
    if (CPtrList* list = m_pTrack ? m_pTrack->GetSubpicList(m_stream) : nullptr) {
        for (POSITION pos = list->GetHeadPosition(); pos;)
            AddSubtitleItem(static_cast<CDvdTrackSubpic*>(list->GetNext(pos)));
    }
    if (repaint)
        Repaint();
}

// Brings the items in line with the track's list without rebuilding them, which keeps the
// untouched ones. The first pass drops items whose subtitle is gone and updates the rest; the
// second adds items for subtitles that have none.
void CTimeLineSubpic::RefreshItems()
{
    CPtrList* list = m_pTrack ? m_pTrack->GetSubpicList(m_stream) : nullptr;
    // Looks the pointer up by value and does not follow it, so the test also works for a subtitle
    // that has been deleted elsewhere. The subtitle may be read only once it has been found in the
    // list.
    auto listed = [list](CDvdTrackSubpic* subpic) { return list && subpic && list->Find(subpic) != nullptr; };
    bool changed = false;
    for (CTimeLineItem* item = m_first; item;) {
        // Taken before the item can be removed, since the removed one can no longer lead on
        // through the chain.
        CTimeLineItem* next = item->Next();
        if (!listed(item->m_subpic)) {
            RemoveItem(item);
            changed = true;
        } else {
            auto* own = static_cast<CTimeLineSubpicItem*>(item);
            CDvdTrackSubpic* subpic = item->m_subpic;
            const CString text = subpic->GetText().GetText();
            if (!(text == item->m_label)) {
                item->m_label = text;
                changed = true;
            }
            // These differences need no copying into the item, only a repaint: Draw reads the
            // selection and mode from the subtitle and renews the thumbnail when the token
            // differs.
            if (!(own->m_thumbnailToken == subpic->GetImageToken()) || own->m_seenSelected != subpic->IsSelected()
                || own->m_seenMode != subpic->GetMode())
                changed = true;
            const int end = int(std::min<long long>(subpic->GetEnd(), INT_MAX));
            if (item->m_start != subpic->GetStart() || item->m_end != end) {
                // Called before the new span is written, as OnMouseMove also does.
                ItemsChanged();
                item->m_start = subpic->GetStart();
                item->m_end = end;
                changed = true;
            }
            own->Remember();
        }
        item = next;
    }
    bool added = false;
    if (list) {
        for (POSITION pos = list->GetHeadPosition(); pos;) {
            auto* subpic = static_cast<CDvdTrackSubpic*>(list->GetNext(pos));
            bool found = false;
            for (CTimeLineItem* item = m_first; item && !found; item = item->Next())
                found = item->m_subpic == subpic;
            if (!found) {
                AddSubtitleItem(subpic);
                added = true;
            }
        }
    }
    // Only added subtitles are announced to the owner; removals and changed texts or spans just
    // repaint the row.
    if (added)
        Notify(m_messages.trackChanged, WPARAM(TrackIndex()), reinterpret_cast<LPARAM>(this));
    if (changed || added)
        Repaint();
}

// As in the audio row, the track is changed first, then the rows from the lower to the higher
// stream number are reloaded and the owner is told once.
BOOL CTimeLineSubpic::MoveStream(int to)
{
    if (!m_pTrack || !m_pTrack->MoveSubpicStream(m_stream, to))
        return FALSE;
    NotifyContainer(m_reloadRows, WPARAM(std::min(m_stream, to)), LPARAM(std::max(m_stream, to)));
    // One change of the track: its streams moved.
    if (CWnd* owner = GetOwner(); owner && m_messages.trackChanged)
        owner->SendMessage(m_messages.trackChanged, WPARAM(TrackIndex()), reinterpret_cast<LPARAM>(this));
    return TRUE;
}

// With an item, deletes that one subtitle; without one, empties the whole stream.
void CTimeLineSubpic::ClearStream(CTimeLineItem* item)
{
    if (!m_pTrack)
        return;
    if (item) {
        if (item->m_subpic)
            item->m_subpic->RemoveAndDelete();
        // The subtitle has just been deleted, so the item must not keep pointing at it; Draw and
        // the selection methods fall back to the plain item on null.
        item->m_subpic = nullptr;
    } else {
        m_pTrack->ClearSubpicStream(m_stream);
    }
}

void CTimeLineSubpic::AcceptFile(const CAssetToken& token)
{
    // A file that gives no subtitle says why, naming it, as the video row
    // does; the track stays as it was.
    CAssetManager& assets = CAssetManager::Instance();
    // Lives to the end of the method, so the list stays pinned while the question is open and
    // while the import runs.
    CAssetPinHolder pin;
    CAsset* asset = assets.GetAsset(token, &pin);
    // A file of a subtitle kind that no reader takes (its content is no
    // subtitle list) gives no subtitle either.
    if (!asset && assets.GetLastError() == FILE_WRONG_TYPE) {
        ShowNoSubtitlesError(assets.ExpectedPath(token));
        return;
    }
    if (!asset) {
        ShowMediaLoadError(assets.GetLastError(), assets.ExpectedPath(token));
        return;
    }
    auto* list = dynamic_cast<CTextList*>(asset->GetInterface(ASSET_CAP_TEXT_LIST));
    if (!list) {
        ShowMediaLoadError(ASSET_INCOMPAT_TYPE, assets.ExpectedPath(token));
        return;
    }
    if (list->GetCount() < 1) {
        ShowNoSubtitlesError(assets.ExpectedPath(token), &token);
        return;
    }
    int created = 0;
    if (!EnsureTrack(created))
        return;
    // Such a list counts in frames, so its rate has to be settled before the import turns it into
    // times on the track.
    if (TextListNeedsFrameRate(*list)) {
        const bool pal = m_pTrack->GetFrameRate() == 25.0;
        CString text;
        text.Format(CResString(kFrameRateQuestion), pal ? u"PAL" : u"NTSC");
        const bool no = AppMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDNO;
        // Yes keeps the track's own rate, No takes the other one. PAL with Yes is true != false,
        // giving 25; PAL with No and NTSC with Yes compare equal, giving 30000/1001; NTSC with No
        // gives 25.
        list->SetFrameRate(pal != no ? 25.0 : 30000.0 / 1001.0);
    }
    int noRoom = 0;
    int code = 0;
    {
        // The inner block ends the wait cursor before a message box can appear.
        CWaitCursor wait;
        code = m_pTrack->ImportSubtitles(token, m_stream, &noRoom);
    }
    if (code != 0) {
        DeleteCreatedTrack(created);
        ShowMediaLoadError(code, assets.ExpectedPath(token));
        return;
    }
    ShowSubtitlesLeftOut(token, noRoom);
    NotifyTrackChanged(created);
}

// Makes a selected subtitle in the stream's text style and hands it to the stream, which owns it
// on success. The callers must have ensured a track first, and get null when the stream refuses
// it. The span is given as start and length, not start and end.
CDvdTrackSubpic* CTimeLineSubpic::NewSubtitle(int start, int end)
{
    auto* subpic = new CDvdTrackSubpic(m_pTrack);
    subpic->SetTimeSpan(start, end - start);
    m_pTrack->GetSubpicTextStyle(m_stream, subpic->GetText());
    subpic->SetSelected(TRUE);
    if (!subpic->InsertIntoStream(m_stream, nullptr, nullptr)) {
        // Refused: it never belonged to the stream, so it goes here.
        delete subpic;
        return nullptr;
    }
    return subpic;
}

// The base class sees the press first. Only when it started no drag and focused no item, so the
// press hit empty space, does a creating drag begin; a press on a subtitle makes it the current
// object instead.
void CTimeLineSubpic::OnLButtonDown(UINT flags, CPoint point)
{
    m_newSubtitle = nullptr;
    CTimeLineBar::OnLButtonDown(flags, point);
    if (m_dragMode == DRAG_NONE && !m_focus) {
        m_dragMode = DRAG_CREATE;
        m_dragStart = point.x;
        // The item is not made until the pointer moves, so a mere click leaves nothing in the row.
        m_creating = nullptr;
        BeginCapture();
    } else if (m_focus && m_focus->m_subpic) {
        CGlobal::Instance().SetCurrentObject(m_focus->m_subpic->GetKindTag());
    }
}

// While creating, the first movement adds a provisional item without a subtitle and later ones
// resize it; OnLButtonUp turns it into a real one. Other drags belong to the base class.
void CTimeLineSubpic::OnMouseMove(UINT flags, CPoint point)
{
    if (!(m_dragMode & DRAG_CREATE)) {
        CTimeLineBar::OnMouseMove(flags, point);
        return;
    }
    m_lastX = point.x;
    // Applies only until the item exists; after that, a pointer back at the press position still
    // has to be handled.
    if (point.x == m_dragStart && !m_creating)
        return;
    m_dragMode |= DRAG_MOVED;
    // The smaller x always gives the start, so dragging to the left works as well. Adding m_offset
    // turns window pixels into content pixels.
    const int a = m_scale->PixelsToFrames(std::min(int(point.x), m_dragStart) + m_offset);
    const int b = m_scale->PixelsToFrames(std::max(int(point.x), m_dragStart) + m_offset);
    if (!m_creating) {
        m_creating = AddItem(std::max(a, 0), b, u"");
        // If no item could be added, the next movement tries again.
        if (!m_creating)
            return;
        for (CTimeLineItem* item = m_first; item; item = item->Next())
            item->SetSelected(item == m_creating);
        m_focus = m_creating;
        CopyChain();
        m_cursorKind = 2;
    } else {
        // Grows from the press towards the pointer, never into a neighbour.
        int start = std::max(a, 0);
        int end = b;
        if (CTimeLineItem* prev = m_creating->Prev())
            start = std::max(start, prev->m_end);
        if (CTimeLineItem* next = m_creating->Next())
            end = std::min(end, next->m_start);
        // Pressed at frame 150 between items ending at 100 and starting at 200, a pointer at frame
        // 80 gives the span 100 to 150. A span under one frame is not taken over: the item keeps
        // its last valid one.
        if (end - start >= 1) {
            ItemsChanged();
            m_creating->m_start = start;
            m_creating->m_end = end;
        }
    }
    Repaint();
    SetStatusText();
}

// A creating drag is first turned into a real subtitle, then finished by the base class as an
// ordinary move. After that the spans are written back to the track and the owner gets a single
// message for the whole drag.
void CTimeLineSubpic::OnLButtonUp(UINT flags, CPoint point)
{
    int created = 0;
    if (m_dragMode & DRAG_CREATE) {
        CTimeLineItem* item = m_creating;
        m_creating = nullptr;
        if (item) {
            CDvdTrackSubpic* subpic = nullptr;
            const bool positive = item->m_end - item->m_start >= 1;
            // The track is ensured only now, so an abandoned drag creates none. If the subtitle is
            // refused, a track made for it is deleted again.
            if (positive && EnsureTrack(created)) {
                subpic = NewSubtitle(item->m_start, item->m_end);
                if (!subpic)
                    DeleteCreatedTrack(created);
            }
            if (subpic) {
                item->m_subpic = subpic;
                item->m_label = subpic->GetText().GetText();
                static_cast<CTimeLineSubpicItem*>(item)->Remember();
                m_newSubtitle = subpic;
            } else {
                // Without a subtitle behind it the provisional item must not stay in the row.
                RemoveItem(item);
                created = 0;
            }
        }
        // Clears the create bit while keeping whether the pointer moved, then poses as a move for
        // the base handler. When no subtitle came of it the moved bit goes too, so the release
        // ends like a click and the write-back below is skipped.
        m_dragMode &= DRAG_MOVED;
        m_dragMode |= DRAG_MOVE;
        if (!item || !m_newSubtitle)
            m_dragMode &= ~DRAG_MOVED;
        m_createCreated = created;
    } else {
        m_createCreated = 0;
    }
    // Read before the base call, which ends the drag and may reset the mode.
    const bool moved = (m_dragMode & DRAG_MOVED) != 0;
    CTimeLineBar::OnLButtonUp(flags, point);
    if (!moved || !m_pTrack)
        return;
    // Writes back each item that has a subtitle, not just the dragged one, so the track matches
    // the row as the drag left it.
    for (CTimeLineItem* item = m_first; item; item = item->Next()) {
        if (item->m_subpic)
            item->m_subpic->SetTimeSpan(item->m_start, item->m_end - item->m_start);
    }
    Notify(m_createCreated ? m_messages.trackCreated : m_messages.itemsChanged, WPARAM(TrackIndex()),
           reinterpret_cast<LPARAM>(this));
    if (m_newSubtitle)
        CGlobal::Instance().SetCurrentObject(m_newSubtitle->GetKindTag());
    m_newSubtitle = nullptr;
}

// On an item, selects it alone. On empty space, adds a subtitle of the default length at the
// pointer, shifted or shortened to fit the gap between its neighbours.
void CTimeLineSubpic::OnLButtonDblClk(UINT, CPoint point)
{
    if (CTimeLineItem* hit = HitItem(point.x, point.y)) {
        for (CTimeLineItem* item = m_first; item; item = item->Next())
            item->SetSelected(item == hit);
        m_focus = hit;
        Repaint();
        return;
    }
    int start = m_scale->PixelsToFrames(point.x + m_offset);
    int gapStart = 0;
    CTimeLineItem* next = nullptr;
    // Finds the gap around the clicked frame: gapStart is the end of the last item that ends at or
    // before it, next the first item that starts at or after it.
    for (CTimeLineItem* item = m_first; item; item = item->Next()) {
        if (item->m_end <= start)
            gapStart = item->m_end;
        else if (!next && item->m_start >= start)
            next = item;
    }
    const int d = int(std::trunc(m_scale->GetFrameRate() * CDvdTrackSubpic::GetSubDelaySetting() + 0.5));
    int end = start + d;
    // With d = 100, a click at frame 500 and a next item at 560, the span 500 to 600 would
    // overlap, so it becomes 460 to 560. If the previous item ends at 480, the start is then
    // raised to 480 and 80 frames remain.
    if (next && next->m_start < start + d) {
        start = next->m_start - d;
        end = next->m_start;
    }
    start = std::max(start, gapStart);
    // No room for even one frame. Leaving here, before EnsureTrack, also avoids making a track for
    // nothing.
    if (end - start < 1)
        return;
    int created = 0;
    if (!EnsureTrack(created))
        return;
    CDvdTrackSubpic* subpic = NewSubtitle(start, end);
    if (!subpic) {
        DeleteCreatedTrack(created);
        return;
    }
    CTimeLineItem* item = AddSubtitleItem(subpic);
    // The new item needs no selecting: NewSubtitle has already selected the subtitle its state is
    // read from.
    for (CTimeLineItem* other = m_first; other; other = other->Next()) {
        if (other != item)
            other->SetSelected(FALSE);
    }
    m_focus = item;
    Repaint();
    Notify(created ? m_messages.trackCreated : m_messages.itemsChanged, WPARAM(TrackIndex()),
           reinterpret_cast<LPARAM>(this));
    CGlobal::Instance().SetCurrentObject(subpic->GetKindTag());
}

// ---- Heads ------------------------------------------------------------------------------------------------------

BOOL CTimeLineVideoHead::IsStreamEmpty()
{
    // A missing track counts as an empty stream, here and in the other two heads.
    return !m_pTrack || m_pTrack->GetVideo().IsEmpty();
}

int CTimeLineAudioHead::GetLanguage()
{
    // Without a track the language index reads as 0, and SetLanguage ignores what it is given. The
    // head's row number serves as the stream number.
    return m_pTrack ? m_pTrack->GetAudioLanguage(m_row) : 0;
}

void CTimeLineAudioHead::SetLanguage(int index)
{
    if (m_pTrack)
        m_pTrack->SetAudioLanguage(m_row, index);
}

BOOL CTimeLineAudioHead::IsStreamEmpty()
{
    // Filled by GetAudio but not needed here; only whether the stream has a file matters.
    int source = 0;
    return !m_pTrack || m_pTrack->GetAudio(source, m_row).IsEmpty();
}

int CTimeLineSubpicHead::GetLanguage()
{
    return m_pTrack ? m_pTrack->GetSubpicLanguage(m_row) : 0;
}

void CTimeLineSubpicHead::SetLanguage(int index)
{
    if (m_pTrack)
        m_pTrack->SetSubpicLanguage(m_row, index);
}

BOOL CTimeLineSubpicHead::IsStreamEmpty()
{
    // A stream whose list does not exist is as empty as one whose list holds nothing.
    const CPtrList* list = m_pTrack ? m_pTrack->GetSubpicList(m_row) : nullptr;
    return !list || list->IsEmpty();
}
