#pragma once
// One timed item of a track's subpicture stream: a subtitle text or a
// picture, shown from a start frame for a number of frames (in the track's
// frame rate), in four subpicture colours (palette index, contrast and a key
// colour each), at a position in the frame, possibly forced. The track owns
// the items and keeps each stream ordered by start and free of overlaps; the
// placement operations here refuse an overlap and report the free span.
//
// The item is also a still-image source: it draws its text (or gives its
// picture) at frame size in its four key colours, from which the disc build
// recovers the colour entry of every pixel.

#include "assets/core/CAssetToken.h"
#include "assets/loaders/CAssetImage.h"
#include "core/state/CDvdKindTag.h"
#include "model/menus/CDvdColor.h"
#include "model/menus/CDvdText.h"
#include "platform/mfc/CObList.h"
#include "platform/mfc/CObject.h"

#include <memory>

class CDvdTrack;
class CSubtitleEntry;
class CTextList;
class PLDIBSection;
class MD5;

class CDvdTrackSubpic : public CObject, public CImageSource {
    DECLARE_SERIAL(CDvdTrackSubpic)
public:
    static constexpr int kKind = 8;
    enum Mode : int { MODE_PICTURE = 0, MODE_TEXT = 1 };
    /// Size of the picture's thumbnail.
    static constexpr int kThumbWidth = 128;
    static constexpr int kThumbHeight = 96;
    /// Frame sizes of the text drawing.
    static constexpr int kFrameWidth = 720;
    static constexpr int kFrameHeightPal = 576;
    static constexpr int kFrameHeightNtsc = 480;
    /// Time kinds of subtitle lists: seconds, frames at the list's rate, and
    /// seconds whose two decimals carry a frame number.
    enum TimeKind : int { TIME_SECONDS = 0, TIME_FRAMES = 1, TIME_SECONDS_FRAMES = 2 };

    /// No track (the archive and the track's list fill it in).
    CDvdTrackSubpic();
    explicit CDvdTrackSubpic(CDvdTrack* track);
    ~CDvdTrackSubpic() override;
    CDvdTrackSubpic(const CDvdTrackSubpic&) = delete;
    CDvdTrackSubpic& operator=(const CDvdTrackSubpic&) = delete;

    /// Start, length, mode, text position, picture position, forced, the
    /// second span, the owning track (reference), the stream, colours, text
    /// and picture token. A loaded item takes its track and stream from the
    /// list that reads it (AttachTo), not from the file; a stored picture
    /// gets its thumbnail back.
    void Serialize(CArchive& ar) override;
    /// Mode, start, length, forced, second span, colours, then the text and
    /// its position or the picture's path and its position.
    virtual void AddToDigest(MD5& digest) const;

    /// Everything but the track back to a new item's values; key colours stay.
    void Reset();
    /// A copy with track as owner (the same one when null): mode, text,
    /// times, picture, positions, forced, second span, stream, colours (bound
    /// to its own track's palette); no thumbnail, not selected.
    CDvdTrackSubpic* Clone(CDvdTrack* track) const;

    // ---- Time ---------------------------------------------------------------
    void GetTimeSpan(int& start, int& length) const
    {
        start = m_nStart;
        length = m_nLength;
    }
    int GetStart() const { return m_nStart; }
    int GetLength() const { return m_nLength; }
    /// The first frame after the item, in 64 bits so damaged values cannot overflow.
    long long GetEnd() const { return static_cast<long long>(m_nStart) + m_nLength; }
    /// No overlap check.
    void SetTimeSpan(int start, int length);
    /// 1 when stored; 0 when the item is in a stream and the range would
    /// begin before the previous item's end or end after the next one's start.
    int SetTimeRange(int start, int length);
    void GetSecondSpan(int& start, int& length) const
    {
        start = m_nSecondStart;
        length = m_nSecondLength;
    }
    void SetSecondSpan(int start, int length)
    {
        m_nSecondStart = start;
        m_nSecondLength = length;
    }

    // ---- Contents -------------------------------------------------------------
    int GetMode() const { return m_nMode; }
    void SetMode(int mode) { m_nMode = mode; }
    CDvdText& GetText() { return m_text; }
    const CDvdText& GetText() const { return m_text; }
    CDvdColor& GetColor() { return m_color; }
    const CDvdColor& GetColor() const { return m_color; }
    /// The position of the item's mode; a value below 0 gives its default:
    /// x 0, y 3 on a PAL track and 2 otherwise ("IsPAL" without a track).
    void GetPosition(int& x, int& y) const;
    void SetPosition(int x, int y);
    BOOL GetForced() const { return m_bForced; }
    void SetForced(BOOL forced) { m_bForced = forced ? TRUE : FALSE; }
    BOOL IsSelected() const { return m_bSelected; }
    void SetSelected(BOOL selected) { m_bSelected = selected ? TRUE : FALSE; }
    CAssetToken GetImageToken() const { return m_picture; }
    /// 407 without an asset, 406 when it is no still image; else the token
    /// is stored, the thumbnail made and 0 answered. The mode stays.
    int SetImage(const CAssetToken& token);
    void ClearImage();
    /// The picture's 128 x 96 copy, or null. Items showing the same picture
    /// on the same background share one copy, so a project read again (an
    /// undo, a redo) takes the copies the project it replaces still holds.
    const PLDIBSection* GetThumbnail() const { return m_thumbnail.get(); }

    // ---- Track and stream ---------------------------------------------------
    CDvdTrack* GetTrack() const { return m_pTrack; }
    int GetStream() const { return m_nStream; }
    /// The owning track's list of the item's stream; null without a track or
    /// outside 0..7.
    CPtrList* GetStreamList() const;
    CDvdTrackSubpic* GetNext() const;
    CDvdTrackSubpic* GetPrev() const;
    /// 1 when appended to stream; 0 when the item starts before the last
    /// item's end, with the free span reported (either out may be null).
    int AppendToStream(int stream, int* freeStart, int* freeLength);
    /// 1 when inserted in order; 0 with the free span when it would overlap.
    int InsertIntoStream(int stream, int* freeStart, int* freeLength);
    /// Takes the item out of its stream list (when there) and deletes it.
    void RemoveAndDelete();
    /// The track and stream of the list that holds a loaded or copied item;
    /// the colours bind to that track's palette.
    void AttachTo(CDvdTrack* track, int stream);

    // ---- Subtitle times -------------------------------------------------------
    /// Converts an entry's start and end (end < 0: none) of a list of time
    /// kind `kind` and frame rate listRate into a start frame and a length at
    /// the track's rate. False when the length is not positive, when a kind
    /// that counts frames comes with a list rate of 0 or below, and when a
    /// result does not fit in 32 bits.
    static bool ConvertSubtitleTimes(double rate, double start, double end, int kind, double listRate,
                                     int& startFrame, int& length);
    /// The same with the list's time kind and frame rate.
    static bool ConvertSubtitleTimes(double rate, double start, double end, CTextList& list, int& startFrame,
                                     int& length);
    /// Fills the item from a subtitle entry of list: times at the track's
    /// rate, text (with the style parts the entry gives) or picture, colours,
    /// position, forced flag, second span. 1 when filled; 0 without a track
    /// and when a time conversion or the picture fails.
    int FillFromEntry(CTextList& list, const CSubtitleEntry& entry);
    /// The "SubDelay" setting: seconds given to a subtitle without an end.
    static double GetSubDelaySetting();

    // ---- Still image ----------------------------------------------------------
    CAsset* GetAsset() const override { return nullptr; }
    /// Text mode: the frame size and 0. Picture mode: the picture's size, or
    /// 403 with 0 x 0 when there is none.
    int GetSize(int& width, int& height) override;
    /// Text mode: the text centred in the frame in the key colours (entry 0
    /// background, 3 text, 1 outline), every alpha 0xFF. Picture mode: the
    /// picture's own drawing, or 403, 407, 406.
    int GetImage(PLBmp& dst, const PLFilter* filter = nullptr) override;

    CDvdKindTag* GetKindTag() { return &m_kindTag; }

private:
    bool IsPalFrame() const;
    CImageSource* GetPictureSource(int& status) const;
    void DrawText(PLBmp& bitmap) const;

    CDvdKindTag m_kindTag{kKind, this};
    int m_nMode = MODE_TEXT;
    int m_nStart = 0;
    int m_nLength = 0;
    CDvdText m_text;
    CAssetToken m_picture;
    int m_nPictureX = -1;
    int m_nPictureY = -1;
    int m_nTextX = -1;
    int m_nTextY = -1;
    BOOL m_bForced = FALSE;
    int m_nSecondStart = 0;
    int m_nSecondLength = 0;
    CDvdTrack* m_pTrack = nullptr; // owner, not registered
    BOOL m_bSelected = FALSE;
    int m_nStream = -1;
    CDvdColor m_color;
    std::shared_ptr<const PLDIBSection> m_thumbnail;
};
