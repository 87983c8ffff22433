/*
 * Keeps one subpicture item of a track: its frame span, its text or picture, its colours and its
 * place in one of the track's streams. Subtitle entries are converted to frames at the track's
 * rate, and the item is then appended or inserted only where it overlaps no neighbour. Neighbours
 * are found by searching the list that m_pTrack and m_nStream lead to, so both must match the list
 * that holds the item. Pictures come from the asset manager and their thumbnails are shared
 * between items, while text is drawn onto a whole frame on request.
 */
#include "model/tracks/CDvdTrackSubpic.h"

#include "assets/core/CAssetManager.h"
#include "assets/filters/CFilterResizeFit.h"
#include "core/md5/MD5.h"
#include "core/state/CGlobal.h"
#include "core/text/DvdErr.h"
#include "model/objects/CProjLoadScope.h"
#include "model/import/CSubtitleEntry.h"
#include "model/objects/ProjArchive.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/gdi/CDC.h"
#include "platform/imaging/PLDIBSection.h"
#include "platform/imaging/PLTextException.h"
#include "platform/mfc/CArchive.h"

#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

IMPLEMENT_SERIAL(CDvdTrackSubpic, CObject, 0)

namespace {

// Palette index and contrast of each colour entry of a new item: a
// transparent background and three opaque colours.
constexpr BYTE kDefaultIndexes[CDvdColor::kSlots] = {3, 2, 9, 8};
constexpr BYTE kDefaultContrasts[CDvdColor::kSlots] = {0, 15, 15, 15};

// The thumbnails items hold, by what each is made from: the asset and its
// token, and the background the picture is fitted on. A project read again
// (every undo and redo) finds the copies of the project it replaces, which
// lives until the read is done; an entry goes with the last item holding it.
class CThumbnailShelf {
public:
    using Key = std::tuple<const CAsset*, std::u16string, COLORREF>;

    // Gives null for an unknown key and also for an entry whose last holder has just gone. lock()
    // tests and takes a share in one step, so the picture cannot die in between.
    std::shared_ptr<const PLDIBSection> Find(const Key& key)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_held.find(key);
        return found == m_held.end() ? nullptr : found->second.lock();
    }

    /// Files a thumbnail just made; the copy handed back forgets its entry when it dies.
    std::shared_ptr<const PLDIBSection> Keep(const Key& key, std::unique_ptr<PLDIBSection> made)
    {
        // Built before m_lock is taken: should the shared pointer's constructor throw, it runs the
        // deleter, and Forget takes that same lock.
        std::shared_ptr<const PLDIBSection> held(made.release(), [this, key](const PLDIBSection* dying) {
            Forget(key);
            delete dying;
        });
        // Declared after held, so it is released first. If the map insertion throws, held's
        // deleter can then take the lock without blocking on itself.
        std::lock_guard<std::mutex> guard(m_lock);
        // Stored as a weak pointer, so the entry alone does not keep the picture alive.
        m_held[key] = held;
        return held;
    }

private:
    void Forget(const Key& key)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // When the deleter runs, the use count is already 0, so a weak pointer to the dying copy
        // reads as expired while one to a newer copy does not.
        const auto found = m_held.find(key);
        // A later copy under the same key may have taken the entry.
        if (found != m_held.end() && found->second.expired())
            m_held.erase(found);
    }

    std::mutex m_lock; // guards m_held
    std::map<Key, std::weak_ptr<const PLDIBSection>> m_held;
};

// Never destroyed: items of projects that outlive the others at exit still hand their copies back.
CThumbnailShelf& Shelf()
{
    static auto* shelf = new CThumbnailShelf;
    return *shelf;
}

int ClampToInt(long long value)
{
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

void Report(int* out, long long value)
{
    if (out)
        *out = ClampToInt(value);
}

/// Adds 0.5 and cuts toward zero; false when the result leaves 32 bits.
bool RoundFrames(double value, long long& out)
{
    // 2.5 gives 3 and 2.4 gives 2, but -1.2 gives 0, since -0.7 is cut toward zero. NaN fails the
    // range test below.
    const double rounded = std::trunc(value + 0.5);
    if (!(rounded >= INT_MIN && rounded <= INT_MAX))
        return false;
    out = static_cast<long long>(rounded);
    return true;
}

} // namespace

CDvdTrackSubpic::CDvdTrackSubpic() : CDvdTrackSubpic(nullptr) {}

CDvdTrackSubpic::CDvdTrackSubpic(CDvdTrack* track) : m_pTrack(track)
{
    // Reset fetches the palette through m_pTrack, so the track has to be set before this call.
    Reset();
}

CDvdTrackSubpic::~CDvdTrackSubpic()
{
    // Counterpart of Started in Serialize: an item deleted while a project is being read must not
    // stay known to the load scope.
    if (CProjLoadScope* scope = CProjLoadScope::Active())
        scope->Forget(this);
}

// Puts everything back to the state of a new item except the track. The stream number goes to -1
// too, so a listed item must be taken out of its list beforehand or attached again afterwards.
void CDvdTrackSubpic::Reset()
{
    m_nStart = 0;
    m_nLength = 0;
    m_bForced = FALSE;
    m_nSecondStart = 0;
    m_nSecondLength = 0;
    m_bSelected = FALSE;
    m_thumbnail.reset();
    // -1 means that no position was chosen; GetPosition puts the default in its place.
    m_nPictureX = m_nPictureY = -1;
    m_nTextX = m_nTextY = -1;
    m_nStream = -1;
    m_nMode = MODE_TEXT;
    for (int slot = 0; slot < CDvdColor::kSlots; ++slot) {
        m_color.SetColorIndex(slot, kDefaultIndexes[slot]);
        m_color.SetContrast(slot, kDefaultContrasts[slot]);
    }
    m_color.SetColorPalette(m_pTrack ? m_pTrack->GetPaletteObject() : nullptr);
    m_text.Reset();
    m_picture.Empty();
}

// The copy carries the source's stream number but is in no list yet. Selection and thumbnail are
// not copied.
CDvdTrackSubpic* CDvdTrackSubpic::Clone(CDvdTrack* track) const
{
    auto* copy = new CDvdTrackSubpic(track ? track : m_pTrack);
    copy->m_nMode = m_nMode;
    copy->m_text.Assign(m_text);
    copy->m_nStart = m_nStart;
    copy->m_nLength = m_nLength;
    copy->m_picture = m_picture;
    copy->m_nPictureX = m_nPictureX;
    copy->m_nPictureY = m_nPictureY;
    copy->m_nTextX = m_nTextX;
    copy->m_nTextY = m_nTextY;
    copy->m_bForced = m_bForced;
    copy->m_nSecondStart = m_nSecondStart;
    copy->m_nSecondLength = m_nSecondLength;
    copy->m_nStream = m_nStream;
    copy->m_color.Assign(m_color);
    // The colours must refer to the palette of the copy's own track, which can differ from the
    // source's.
    copy->m_color.SetColorPalette(copy->m_pTrack ? copy->m_pTrack->GetPaletteObject() : nullptr);
    return copy;
}

void CDvdTrackSubpic::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nStart;                               // first frame
        ar << m_nLength;                              // frames shown
        ar << m_nMode;                                // 1 text, 0 picture
        ar << m_nTextX << m_nTextY;                   // text position
        ar << m_nPictureX << m_nPictureY;             // picture position
        ar << m_bForced;                              // forced
        ar << m_nSecondStart << m_nSecondLength;      // second span
        ar << static_cast<const CObject*>(m_pTrack);  // owning track
        ar << m_nStream;                              // stream number
        m_color.Serialize(ar);                        // four colour entries
        m_text.Serialize(ar);                         // styled text
        m_picture.Serialize(ar);                      // picture file
        return;
    }
    // Done before the first field is read, so the scope knows the item even if a later read
    // throws.
    if (CProjLoadScope* scope = CProjLoadScope::Active())
        scope->Started(this);
    ar >> m_nStart;
    ar >> m_nLength;
    ar >> m_nMode;
    ar >> m_nTextX >> m_nTextY;
    ar >> m_nPictureX >> m_nPictureY;
    ar >> m_bForced;
    ar >> m_nSecondStart >> m_nSecondLength;
    // The list that reads the item decides its track and stream (AttachTo).
    ProjArchive::ReadProjRef<CDvdTrack>(ar);
    int stream = -1;
    ar >> stream;
    m_color.Serialize(ar);
    m_color.SetColorPalette(m_pTrack ? m_pTrack->GetPaletteObject() : nullptr);
    m_text.Serialize(ar);
    m_picture.Serialize(ar);
    m_bSelected = FALSE;
    m_thumbnail.reset();
    // Called for the thumbnail, which is fitted on colour 0, so the colours must have been read by
    // now. The result is ignored: if the asset cannot be loaded, the item keeps its picture token
    // and has no thumbnail.
    if (!m_picture.IsEmpty())
        SetImage(m_picture);
}

void CDvdTrackSubpic::AddToDigest(MD5& digest) const
{
    digest.AddBool(m_nMode != 0);
    digest.AddInt(m_nStart);
    digest.AddInt(m_nLength);
    digest.AddBool(m_bForced != 0);
    digest.AddInt(m_nSecondStart);
    digest.AddInt(m_nSecondLength);
    m_color.AddToDigest(digest);
    // Only the content in use counts. Editing the text of an item in picture mode leaves its
    // digest as it was.
    if (m_nMode != MODE_PICTURE) {
        m_text.AddToDigest(digest);
        digest.AddInt(m_nTextX);
        digest.AddInt(m_nTextY);
    } else {
        // The path goes in, not the pixels, so a file changed in place gives the same digest.
        digest.AddString(m_picture.GetPath());
        digest.AddInt(m_nPictureX);
        digest.AddInt(m_nPictureY);
    }
}

// ---- Time --------------------------------------------------------------------

void CDvdTrackSubpic::SetTimeSpan(int start, int length)
{
    // No neighbour is checked here; SetTimeRange is the method that refuses overlaps.
    m_nStart = start;
    m_nLength = length;
}

int CDvdTrackSubpic::SetTimeRange(int start, int length)
{
    // The check applies only to an item that is really in its stream's list. A fresh clone has a
    // stream number but is unlisted, so its times are set freely.
    if (m_nStream >= 0) {
        CPtrList* list = GetStreamList();
        if (list && list->Find(this)) {
            // Added in 64 bits so that a large start plus length cannot overflow. Touching spans
            // are allowed: if the previous item's GetEnd() is 100, a start of 100 passes, while 99
            // returns 0 and changes nothing.
            const long long end = static_cast<long long>(start) + length;
            const CDvdTrackSubpic* prev = GetPrev();
            const CDvdTrackSubpic* next = GetNext();
            if ((prev && start < prev->GetEnd()) || (next && next->GetStart() < end))
                return 0;
        }
    }
    m_nStart = start;
    m_nLength = length;
    return 1;
}

bool CDvdTrackSubpic::ConvertSubtitleTimes(double rate, double start, double end, int kind, double listRate,
                                           int& startFrame, int& length)
{
    // Cleared first, so a failed conversion leaves zeros and not old values.
    startFrame = 0;
    length = 0;
    const double delay = GetSubDelaySetting();
    // A kind that counts frames needs the list's rate: 0 or below fails the
    // entry instead of dividing by it.
    if (kind != TIME_SECONDS && !(listRate > 0.0))
        return false;
    if (!(rate > 0.0))
        return false;
    long long first = 0;
    long long frames = 0;
    // Rates less than 0.01 apart count as equal, so frame numbers pass through unscaled: 29.97 and
    // 29.976 match, 23.976 and 24 do not.
    const bool sameRate = rate - listRate > -0.01 && rate - listRate < 0.01;
    if (kind == TIME_SECONDS) {
        // A negative end means that none was given, and the delay setting in seconds serves as the
        // length. At 25 frames per second, 10.0 to 12.5 seconds gives start 250 and length 63, as
        // 62.5 rounds up.
        const double span = end < 0 ? delay : end - start;
        if (!RoundFrames(start * rate, first) || !RoundFrames(span * rate, frames))
            return false;
    } else if (kind == TIME_FRAMES) {
        // The delay is turned into frames of the list, so that span has one unit in both cases.
        // Frame 240 of a list at 24 becomes frame 250 on a track at 25.
        const double span = end < 0 ? delay * listRate : end - start;
        const bool ok = sameRate ? RoundFrames(start, first) && RoundFrames(span, frames)
                                 : RoundFrames(start / listRate * rate, first) &&
                                       RoundFrames(span / listRate * rate, frames);
        if (!ok)
            return false;
    } else {
        // Seconds whose two decimals carry a frame number at the list's rate.
        const auto seconds = [](double t) { return std::trunc(t); };
        // Rounding to whole hundredths comes first because a value such as 12.07 has no exact
        // binary form; it becomes 1207, and the remainder gives frame 7.
        const auto frameOf = [](double t, long long& f) {
            long long hundredths = 0;
            if (!RoundFrames(t * 100, hundredths))
                return false;
            f = hundredths % 100;
            return true;
        };
        long long f1 = 0;
        if (!frameOf(start, f1))
            return false;
        // With both rates at 25, 12.07 means 12 * 25 + 7 = 307. With the list at 25 and the track
        // at 30 it is 30 * (12 + 7 / 25) = 368.4, so 368.
        if (sameRate) {
            if (!RoundFrames(listRate * seconds(start), first))
                return false;
            first += f1;
        } else if (!RoundFrames(rate * (seconds(start) + f1 / listRate), first)) {
            return false;
        }
        if (end >= 0) {
            long long f2 = 0;
            long long last = 0;
            if (!frameOf(end, f2))
                return false;
            if (sameRate) {
                if (!RoundFrames(listRate * seconds(end), last))
                    return false;
                last += f2;
            } else if (!RoundFrames(rate * (seconds(end) + f2 / listRate), last)) {
                return false;
            }
            // Subtracting two rounded frames makes the item end exactly on the converted end
            // frame.
            frames = last - first;
        } else if (!RoundFrames(delay * rate, frames)) {
            return false;
        }
    }
    // Adding the frame part can push first past 32 bits after RoundFrames has checked it. An end
    // at or before the start is refused here too, as its length is not positive.
    if (first < INT_MIN || first > INT_MAX || frames > INT_MAX || frames <= 0)
        return false;
    startFrame = static_cast<int>(first);
    length = static_cast<int>(frames);
    return true;
}

bool CDvdTrackSubpic::ConvertSubtitleTimes(double rate, double start, double end, CTextList& list, int& startFrame,
                                           int& length)
{
    return ConvertSubtitleTimes(rate, start, end, list.GetKind(), list.GetFrameRate(), startFrame, length);
}

// Fills the item from one subtitle entry. After a 0 the item may be partly filled, so it should
// not be placed in a stream.
int CDvdTrackSubpic::FillFromEntry(CTextList& list, const CSubtitleEntry& entry)
{
    if (!m_pTrack)
        return 0;
    const double rate = m_pTrack->GetFrameRate();
    // Gives defaults to whatever the entry leaves out. As this clears the stream number, the item
    // is to be placed afterwards, through AppendToStream or InsertIntoStream.
    Reset();
    double start = 0.0;
    double end = 0.0;
    entry.GetTimes(start, end);
    if (!ConvertSubtitleTimes(rate, start, end, list, m_nStart, m_nLength))
        return 0;
    // Must be set before SetPosition below, which chooses the text or picture coordinates by the
    // mode.
    m_nMode = entry.IsImage() ? MODE_PICTURE : MODE_TEXT;
    if (entry.IsImage()) {
        if (SetImage(entry.GetImageToken()) != 0)
            return 0;
    } else {
        m_text.SetText(entry.GetText());
        DWORD mask = 0;
        const CDvdText* style = entry.GetTextStyle(&mask);
        if (style && mask) {
            if (mask & CSubtitleEntry::STYLE_FACE)
                m_text.SetFaceName(style->GetFaceName());
            if (mask & CSubtitleEntry::STYLE_SIZE)
                m_text.SetSize(style->GetSize());
            // Each group of style bits comes from the entry as its mask says.
            UINT bits = 0;
            if (mask & CSubtitleEntry::STYLE_EMPHASIS)
                bits |= 0x0E;
            if (mask & CSubtitleEntry::STYLE_HALIGN)
                bits |= CDvdText::STYLE_HMASK;
            if (mask & CSubtitleEntry::STYLE_VALIGN)
                bits |= CDvdText::STYLE_VMASK;
            if (mask & CSubtitleEntry::STYLE_FLAG1)
                bits |= 0x01;
            // Bits in the mask come from the entry and the others stay: text style 0x11, entry
            // style 0x06 and mask 0x0E give 0x17.
            if (bits)
                m_text.SetStyle((m_text.GetStyle() & ~bits) | (style->GetStyle() & bits));
        }
    }
    for (int slot = 0; slot < CDvdColor::kSlots; ++slot) {
        // A negative value means that the entry does not give this colour part, so the one from
        // Reset stays.
        if (entry.GetColorIndex(slot) >= 0)
            m_color.SetColorIndex(slot, static_cast<BYTE>(entry.GetColorIndex(slot)));
        if (entry.GetContrast(slot) >= 0)
            m_color.SetContrast(slot, static_cast<BYTE>(entry.GetContrast(slot)));
        if (entry.GetRGB(slot) >= 0)
            m_color.SetRGB(slot, static_cast<COLORREF>(entry.GetRGB(slot)));
    }
    RECT rect{};
    if (entry.GetRect(rect))
        SetPosition(rect.left, rect.top);
    if (entry.GetForced() != CSubtitleEntry::kNotGiven)
        m_bForced = entry.GetForced() == 1 ? TRUE : FALSE;
    double secondStart = 0.0;
    double secondEnd = 0.0;
    // The second interval is optional, but one that is given and cannot be converted fails the
    // whole entry.
    if (entry.GetSecondInterval(secondStart, secondEnd) &&
        !ConvertSubtitleTimes(rate, secondStart, secondEnd, list, m_nSecondStart, m_nSecondLength))
        return 0;
    return 1;
}

double CDvdTrackSubpic::GetSubDelaySetting()
{
    return CGlobal::Instance().GetSettingDouble(CGlobal::SETTING_SUBDELAY);
}

// ---- Contents -------------------------------------------------------------------

bool CDvdTrackSubpic::IsPalFrame() const
{
    // The track's video decides where there is a track; the global setting is asked only without
    // one.
    return m_pTrack ? m_pTrack->IsVideoPAL() == 1 : CDvdTrack::GetIsPalSetting() != 0;
}

void CDvdTrackSubpic::GetPosition(int& x, int& y) const
{
    x = m_nMode == MODE_PICTURE ? m_nPictureX : m_nTextX;
    y = m_nMode == MODE_PICTURE ? m_nPictureY : m_nTextY;
    // Defaults are applied to the result and not stored, so an unset y of -1 follows the track: 3
    // for a PAL frame, 2 otherwise.
    if (x < 0)
        x = 0;
    if (y < 0)
        y = IsPalFrame() ? 3 : 2;
}

void CDvdTrackSubpic::SetPosition(int x, int y)
{
    if (m_nMode == MODE_PICTURE) {
        m_nPictureX = x;
        m_nPictureY = y;
    } else {
        m_nTextX = x;
        m_nTextY = y;
    }
}

CImageSource* CDvdTrackSubpic::GetPictureSource(int& status) const
{
    if (m_picture.IsEmpty()) {
        status = ASSET_EMPTY;
        return nullptr;
    }
    CAsset* asset = CAssetManager::Instance().GetAsset(m_picture);
    if (!asset) {
        status = ASSET_CANNOT_LOAD;
        return nullptr;
    }
    auto* source = dynamic_cast<CImageSource*>(asset->GetInterface(ASSET_CAP_IMAGE));
    status = source ? 0 : ASSET_INCOMPAT_TYPE;
    return source;
}

// Takes the token only after its asset proves to offer images, so a failed call keeps the old
// picture and thumbnail. The mode is not touched; callers set it themselves.
int CDvdTrackSubpic::SetImage(const CAssetToken& token)
{
    CAsset* asset = token.IsEmpty() ? nullptr : CAssetManager::Instance().GetAsset(token);
    if (!asset)
        return ASSET_CANNOT_LOAD;
    auto* source = dynamic_cast<CImageSource*>(asset->GetInterface(ASSET_CAP_IMAGE));
    if (!source)
        return ASSET_INCOMPAT_TYPE;
    m_picture = token;
    const COLORREF background = m_color.GetRGB(0);
    // The background belongs to the key because it is painted into the thumbnail: the same picture
    // on another colour 0 needs its own copy.
    const CThumbnailShelf::Key key{asset, std::u16string(token.GetPath().View()), background};
    m_thumbnail = Shelf().Find(key);
    if (m_thumbnail)
        return 0;
    auto made = std::make_unique<PLDIBSection>();
    try {
        const CFilterResizeFit fit(kThumbWidth, kThumbHeight, background);
        // Failing to make the thumbnail is no error. The picture is set already, m_thumbnail stays
        // null and the method still returns 0.
        if (source->GetImage(*made, &fit) == 0)
            m_thumbnail = Shelf().Keep(key, std::move(made));
    } catch (const PLTextException&) {
    }
    return 0;
}

void CDvdTrackSubpic::ClearImage()
{
    m_picture.Empty();
    m_thumbnail.reset();
}

// ---- Track and stream --------------------------------------------------------------

CPtrList* CDvdTrackSubpic::GetStreamList() const
{
    return m_pTrack ? m_pTrack->GetSubpicList(m_nStream) : nullptr;
}

CDvdTrackSubpic* CDvdTrackSubpic::GetNext() const
{
    CPtrList* list = GetStreamList();
    // The item does not remember its position, so each call searches the list from the start;
    // walking a long stream this way is slow.
    POSITION pos = list ? list->Find(const_cast<CDvdTrackSubpic*>(this)) : nullptr;
    if (!pos)
        return nullptr;
    list->GetNext(pos);
    return pos ? static_cast<CDvdTrackSubpic*>(list->GetAt(pos)) : nullptr;
}

CDvdTrackSubpic* CDvdTrackSubpic::GetPrev() const
{
    CPtrList* list = GetStreamList();
    POSITION pos = list ? list->Find(const_cast<CDvdTrackSubpic*>(this)) : nullptr;
    if (!pos)
        return nullptr;
    list->GetPrev(pos);
    return pos ? static_cast<CDvdTrackSubpic*>(list->GetAt(pos)) : nullptr;
}

int CDvdTrackSubpic::AppendToStream(int stream, int* freeStart, int* freeLength)
{
    CPtrList* list = m_pTrack ? m_pTrack->GetSubpicList(stream) : nullptr;
    if (!list)
        return 0;
    if (!list->IsEmpty()) {
        const auto* last = static_cast<const CDvdTrackSubpic*>(list->GetTail());
        // With the last item ending at 100, an item from 90 to 130 is refused and reports free
        // start 100 and length 30. An item from 50 to 80 reports length -20, so callers must
        // expect values of 0 or below.
        if (m_nStart < last->GetEnd()) {
            Report(freeStart, last->GetEnd());
            Report(freeLength, GetEnd() - last->GetEnd());
            return 0;
        }
    }
    m_nStream = stream;
    list->AddTail(this);
    return 1;
}

int CDvdTrackSubpic::InsertIntoStream(int stream, int* freeStart, int* freeLength)
{
    CPtrList* list = m_pTrack ? m_pTrack->GetSubpicList(stream) : nullptr;
    if (!list)
        return 0;
    if (list->IsEmpty()) {
        m_nStream = stream;
        list->AddTail(this);
        return 1;
    }
    const long long end = GetEnd();
    // Places are compared by the middle of each span, so an item that overlaps a neighbour
    // slightly still lands on the right side of it, and the free part can be reported.
    const long long middle = (m_nStart + end) / 2;
    const CDvdTrackSubpic* previous = nullptr;
    POSITION at = nullptr;
    const CDvdTrackSubpic* next = nullptr;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        const POSITION here = pos;
        const auto* item = static_cast<const CDvdTrackSubpic*>(list->GetNext(pos));
        const long long itemMiddle = (item->GetStart() + item->GetEnd()) / 2;
        // With equal middles, the span that ends later, which is the longer one, goes after the
        // other.
        if (itemMiddle > middle || (itemMiddle == middle && item->GetEnd() > end)) {
            at = here;
            next = item;
            break;
        }
        previous = item;
    }
    if (!next) {
        // previous cannot be null here: the list is not empty, and the loop passed every item
        // without finding a next one.
        if (m_nStart >= previous->GetEnd()) {
            m_nStream = stream;
            list->AddTail(this);
            return 1;
        }
        Report(freeStart, previous->GetEnd());
        Report(freeLength, end - previous->GetEnd());
        return 0;
    }
    // The free gap ends at the item's own end or at the next start, whichever comes first. Between
    // 0-100 and 200-300, an item from 90 to 190 is refused with free start 100 and length 90.
    const long long limit = std::min<long long>(end, next->GetStart());
    if (previous && m_nStart < previous->GetEnd()) {
        Report(freeStart, previous->GetEnd());
        Report(freeLength, limit - previous->GetEnd());
        return 0;
    }
    // Only the end collides in this case: between the same neighbours, an item from 150 to 220
    // reports free start 150 and length 50.
    if (end > next->GetStart()) {
        Report(freeStart, m_nStart);
        Report(freeLength, static_cast<long long>(next->GetStart()) - m_nStart);
        return 0;
    }
    m_nStream = stream;
    list->InsertBefore(at, this);
    return 1;
}

void CDvdTrackSubpic::RemoveAndDelete()
{
    // The list must drop its pointer before the object is deleted. The item has to come from new,
    // and callers must not use it afterwards.
    if (CPtrList* list = GetStreamList()) {
        if (POSITION pos = list->Find(this))
            list->RemoveAt(pos);
    }
    delete this;
}

// Sets the item's links only; adding it to the stream's list is left to the caller.
void CDvdTrackSubpic::AttachTo(CDvdTrack* track, int stream)
{
    m_pTrack = track;
    m_nStream = stream;
    m_color.SetColorPalette(track ? track->GetPaletteObject() : nullptr);
}

// ---- Still image ---------------------------------------------------------------------

int CDvdTrackSubpic::GetSize(int& width, int& height)
{
    // Text is drawn onto a whole frame, so its size is that of the frame and not of the words.
    if (m_nMode != MODE_PICTURE) {
        width = kFrameWidth;
        height = IsPalFrame() ? kFrameHeightPal : kFrameHeightNtsc;
        return 0;
    }
    int status = 0;
    CImageSource* source = GetPictureSource(status);
    if (!source) {
        width = height = 0;
        return ASSET_EMPTY;
    }
    return source->GetSize(width, height);
}

int CDvdTrackSubpic::GetImage(PLBmp& dst, const PLFilter* filter)
{
    if (m_nMode == MODE_PICTURE) {
        int status = 0;
        CImageSource* source = GetPictureSource(status);
        return source ? source->GetImage(dst, filter) : status;
    }
    try {
        if (!filter) {
            DrawText(dst);
            return 0;
        }
        // The filter needs a finished source picture, so the text is first drawn at frame size and
        // dst receives the filtered copy.
        PLDIBSection drawing;
        DrawText(drawing);
        dst.CreateFilteredCopy(drawing, *filter);
    } catch (const PLTextException&) {
        return IMAGE_LIB_ERR;
    }
    return 0;
}

void CDvdTrackSubpic::DrawText(PLBmp& bitmap) const
{
    const int width = kFrameWidth;
    const int height = IsPalFrame() ? kFrameHeightPal : kFrameHeightNtsc;
    // A bitmap that already fits is reused; its old content does not matter, as the background
    // fill covers each pixel.
    if (bitmap.GetWidth() != width || bitmap.GetHeight() != height || bitmap.GetBitsPerPixel() != 32)
        bitmap.Create(width, height, 32);
    // The key colour is a COLORREF (red lowest); the pixel keeps blue lowest.
    const COLORREF key = m_color.GetRGB(0);
    // For key 0x00112233 this gives red 0x33, green 0x22 and blue 0x11.
    const PLPixel32 background(static_cast<PLBYTE>(key & 0xFF), static_cast<PLBYTE>((key >> 8) & 0xFF),
                               static_cast<PLBYTE>((key >> 16) & 0xFF), 0);
    PLPixel32** lines = bitmap.GetLineArray32();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            lines[y][x] = background;
    }
    {
        CDC dc;
        // The row step is measured as the distance between the first two rows, which covers
        // padding and also rows stored bottom up, where it is negative.
        dc.CreateOnBits(bitmap.GetLineArray()[0], width, height,
                        bitmap.GetLineArray()[height > 1 ? 1 : 0] - bitmap.GetLineArray()[0]);
        RECT rect{};
        m_text.CalcRect(&rect, FALSE);
        // Centres the text: a rectangle from 0 to 200 in a frame 720 wide gets dx 260 and ends up
        // at 260 to 460. The item's stored text position plays no part here.
        const int dx = (rect.left + width - rect.right) / 2;
        const int dy = (rect.top + height - rect.bottom) / 2;
        rect.left += dx;
        rect.right += dx;
        rect.top += dy;
        rect.bottom += dy;
        // Colours are set on a copy, so the item's own text stays unchanged in this const method.
        CDvdText text(m_text);
        text.SetColor(m_color.GetRGB(3));
        if (text.GetOutlineWidth() > 0)
            text.SetOutlineColor(m_color.GetRGB(1));
        text.Draw(&dc, &rect, FALSE);
        dc.DeleteDC();
    }
    // The background was laid with alpha 0 and GDI text output does not supply alpha, so the whole
    // frame is made opaque last.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            lines[y][x].a = 0xFF;
    }
}
