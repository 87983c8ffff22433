#pragma once
// One title of the disc: a video file, eight audio slots (each a stream of
// an audio or MPEG file), eight subpicture streams of timed subtitles and
// pictures, at most 99 chapter marks ordered by frame, stories, the title's
// own remote-control targets, a 16-colour subpicture palette and the two
// permissions for 16:9 video on 4:3 screens. It is a jump target; its end
// target says where playback goes when the title ends.
//
// Media are held as tokens only; every query asks the asset manager for the
// asset behind a token and then for a capability (CMpegVideo, CAudioInfo,
// CTextList). Slots and streams run 0..7: outside that range getters answer
// empty, setters do nothing and status calls give 109 BAD_PARAM. Every frame
// number of the track (marks, subpictures) counts in GetFrameRate.

#include "assets/core/CAssetToken.h"
#include "core/state/CDvdKindTag.h"
#include "model/menus/CDvdColorPalette.h"
#include "model/objects/CDvdRemoteCtrl.h"
#include "model/objects/CDvdTgtProjObj.h"
#include "platform/mfc/CObList.h"

class CAudioInfo;
struct CSoundTimes;
class CDvdText;
class CDvdTrackMark;
class CDvdTrackStory;
class CDvdTrackSubpic;
class CMpegVideo;
class MD5;

/// The remote control of a track: a key without a target shows "(none)".
class CDvdTrackRemoteCtrl : public CDvdRemoteCtrl {
public:
    static constexpr UINT kNoneText = 192;
    CString GetLinkSlotNoneText(int slot) const override;
};

class CDvdTrack : public CDvdTgtProjObj {
    DECLARE_SERIAL(CDvdTrack)
public:
    static constexpr int kKind = 5;
    static constexpr int kAudioSlots = 8;
    static constexpr int kSubpicStreams = 8;
    static constexpr int kMaxMarks = 99;
    /// Entries of the language table; index 0 is "no language".
    static constexpr int kLanguageCount = 137;
    /// Jump slots: 0 the end target, 1..5 remote keys 1..5, then the marks.
    static constexpr int kFirstMarkSlot = 6;
    static constexpr UINT kEndSlotText = 152;
    /// Subtitles count this many bytes each in the byte-rate estimate.
    static constexpr int kSubpicBytes = 4000;

    /// No video, empty slots (source streams -1, languages 0), no marks,
    /// letterbox 1, pan-scan 0, no own palette.
    CDvdTrack();
    ~CDvdTrack() override;

    /// The CDvdTgtProjObj record, video token, marks (list), letterbox and
    /// pan-scan, per audio slot token, source stream and language, per
    /// subpicture stream its items (list) and language, palette, remote
    /// control. Stories, the current mark and the locks are not stored.
    /// Loading appends to the lists, so only a new track is loaded; what
    /// the lists read belongs to this track, whatever track the file names.
    void Serialize(CArchive& ar) override;
    /// A deep copy; jumps that lead into the track lead into the copy.
    CDvdProjObj* Clone() const override;
    /// Video path, per audio slot path and source stream, every subpicture.
    virtual void AddToDigest(MD5& digest) const;

    // ---- Video ----------------------------------------------------------------
    /// 0; 407, 402, the indexing code, or (without skipCompliance) the
    /// compliance code (317..328, 333, 334). On success every mark and story goes and one
    /// locked mark at frame 0 remains. A failure changes nothing.
    int SetVideo(const CAssetToken& token, BOOL skipCompliance);
    /// 325 and 327: codes the user may override with skipCompliance.
    static bool IsOverridableVideoError(int code);
    CAssetToken GetVideo() const { return m_video; }
    void ClearVideo() { m_video.Empty(); }
    /// Null without video, asset or capability.
    CMpegVideo* GetVideoInfo() const;
    /// 0.0 without video.
    double GetVideoFrameRate() const;
    /// The used part's frames (CMpegVideo::GetFrameCount) over the playback rate: the title's
    /// length, which every check, count and view of the track goes by; 0.0 without video or rate.
    double GetVideoDuration() const;
    int IsVideoPAL() const;
    /// 1 PAL, 0 NTSC, -1 without a video that can be read (a missing file is
    /// of neither system).
    int GetVideoSystem() const;
    /// 1 wide, 0 not, -1 without video.
    int IsVideoWide() const;
    void GetWideDisplayModes(BOOL& letterbox, BOOL& panScan) const
    {
        letterbox = m_bLetterbox;
        panScan = m_bPanScan;
    }
    void SetWideDisplayModes(BOOL letterbox, BOOL panScan)
    {
        m_bLetterbox = letterbox;
        m_bPanScan = panScan;
    }

    // ---- Audio slots ----------------------------------------------------------
    /// 0; 109 outside 0..7, 407, 402 (also for a source stream the file
    /// lacks), the stream's DVD check code, or the indexing code. The
    /// language stays; a failure changes nothing.
    int SetAudio(const CAssetToken& token, int sourceStream, int slot);
    CAssetToken GetAudio(int& sourceStream, int slot) const;
    void ClearAudio(int slot);
    /// The slot's audio capability with its source stream; null (stream
    /// untouched) when there is none.
    CAudioInfo* GetAudioInfo(int& sourceStream, int slot) const;
    /// True when `token` is the track's own video file, a program stream whose picture
    /// changes part way: the disc carries its sound only up to that change.
    bool TakesUsedPartSound(const CAssetToken& token) const;
    /// Seconds of sound the slot gives the title: its stream's length, no longer than the
    /// video's used part where TakesUsedPartSound. False without a stream, a rate or a length.
    bool GetAudioSeconds(int slot, double& seconds) const;
    /// Where the slot's sound starts against the track's picture, in 90 kHz
    /// ticks (negative: before it, and the disc leaves out what comes before
    /// the picture): a stream of the track's own video file keeps its place
    /// in that file; any other sound starts with the picture, 0.
    std::int64_t GetAudioStartTicks(int slot) const;
    /// The same read from the whole file, with where the sound plays after
    /// each break of the file's clock (two recordings joined): true for a
    /// stream of the track's own video file; false, and a start of 0, for any
    /// other sound.
    bool GetAudioTimes(int slot, CSoundTimes& times) const;
    /// True when the slot's sound is a stream of the track's own video file.
    bool HasOwnSound(int slot) const
    {
        int stream = 0;
        return GetOwnAudioInfo(slot, stream) != nullptr;
    }
    void SetAudioLanguage(int slot, int language);
    int GetAudioLanguage(int slot) const;
    int CountEmptyAudioSlots() const;
    /// -1 when all eight are used.
    int FindFreeAudioSlot() const;
    /// Bit (source stream & 31) of every slot that plays token.
    DWORD GetAudioStreamMask(const CAssetToken& token) const;
    /// Used slots before slot; -1 for an unused or invalid slot.
    int GetAudioStreamOrdinal(int slot) const;
    /// 0 when from equals to (or either is invalid), else 1: the content
    /// moves to `to`, the slots between shift to close the gap.
    int MoveAudioStream(int from, int to);

    // ---- Subpicture streams ---------------------------------------------------
    /// Null outside 0..7.
    CPtrList* GetSubpicList(int stream);
    const CPtrList* GetSubpicList(int stream) const;
    void SetSubpicLanguage(int stream, int language);
    int GetSubpicLanguage(int stream) const;
    /// Non-empty streams before stream; -1 for an empty or invalid one.
    int GetSubpicStreamOrdinal(int stream) const;
    /// Deletes every item; language 0; the stream has no subtitle file.
    void ClearSubpicStream(int stream);
    int MoveSubpicStream(int from, int to);
    /// The style of the stream's last item, else the "SubpTxtStyle" setting.
    void GetSubpicTextStyle(int stream, CDvdText& text) const;
    /// Replaces the stream's items with the subtitles of a text list: an
    /// entry without an end lasts until the next one, an entry that overlaps
    /// the previous item starts where it ends, and an entry with no room left
    /// is counted (noRoom, when given) and skipped. A list's colours become
    /// the track's palette. 0; 109 for a bad stream, 200 without an asset,
    /// 206 for a file that is no text list, 102 when an item cannot be made.
    int ImportSubtitles(const CAssetToken& token, int stream, int* noRoom);
    /// The subtitle file the stream's items were read from by the last
    /// ImportSubtitles, while the program runs (the project file keeps the
    /// items, not the file): a file the project names, which clearing the
    /// cache leaves. Empty for none, and for a bad stream.
    CAssetToken GetSubtitleSource(int stream) const;
    /// Items of every stream together.
    int GetSubpicCount() const;

    // ---- Chapter marks --------------------------------------------------------
    /// Null at 99 marks; otherwise inserted in frame order, not current.
    CDvdTrackMark* AddMark(int type, int frame, LPCTSTR name);
    /// Inserts in frame order after equal frames; with moving the mark (which
    /// must be listed) is taken out first. 0 without moving at 99 marks.
    int InsertMark(CDvdTrackMark* mark, BOOL moving);
    /// 1 when deleted; 0 for a locked mark without force or an unlisted one.
    /// The mark leaves every story first.
    int DeleteMark(CDvdTrackMark* mark, BOOL force);
    void RemoveAllMarks(BOOL keepFirst);
    POSITION GetFirstMarkPosition() const { return m_marks.GetHeadPosition(); }
    POSITION GetMarkListTail() const { return m_marks.GetTailPosition(); }
    CDvdTrackMark* GetNextMark(POSITION& pos) const { return static_cast<CDvdTrackMark*>(m_marks.GetNext(pos)); }
    CDvdTrackMark* GetPrevMark(POSITION& pos) const { return static_cast<CDvdTrackMark*>(m_marks.GetPrev(pos)); }
    CDvdTrackMark* GetMarkAt(POSITION pos) const { return static_cast<CDvdTrackMark*>(m_marks.GetAt(pos)); }
    int GetMarkCount() const { return static_cast<int>(m_marks.GetCount()); }
    int GetMarkIndex(const CDvdTrackMark* mark) const;
    POSITION FindMark(const CDvdTrackMark* mark) const;
    void SetCurrentMark(CDvdTrackMark* mark) { m_pCurrentMark = mark; }
    CDvdTrackMark* GetCurrentMark() const { return m_pCurrentMark; }

    // ---- Stories ----------------------------------------------------------------
    /// Takes ownership of a story of this track.
    void AddStory(CDvdTrackStory* story);
    POSITION GetFirstStoryPosition() const { return m_stories.GetHeadPosition(); }
    CDvdTrackStory* GetNextStory(POSITION& pos) const
    {
        return static_cast<CDvdTrackStory*>(m_stories.GetNext(pos));
    }
    int GetStoryCount() const { return static_cast<int>(m_stories.GetCount()); }

    // ---- Time -------------------------------------------------------------------
    /// The video's playback rate, else GetDefaultFrameRate.
    double GetFrameRate() const;
    /// 25.0 when "IsPAL" is set, else 30000/1001.
    static double GetDefaultFrameRate();
    static int GetIsPalSetting();
    /// The longest of video, audio slots and subpicture streams, in seconds.
    double GetDuration() const;
    /// Estimated bytes per second of the title, within 0..INT_MAX. `packed` (may be null)
    /// gets the part of it already in packs: a program stream whose rate comes from its
    /// file's size holds its own sound and pack headers, so neither its sound nor the
    /// multiplexing is counted again on top of those bytes.
    int GetByteRate(int* packed = nullptr) const;

    // ---- Palette and remote control -------------------------------------------
    void GetPalette(COLORREF colors[CDvdColorPalette::kColors]) const { m_palette.GetPalette(colors); }
    void SetPalette(const COLORREF colors[CDvdColorPalette::kColors], bool toSettings)
    {
        m_palette.SetPalette(colors, toSettings);
    }
    CDvdColorPalette* GetPaletteObject() { return &m_palette; }
    CDvdRemoteCtrl& GetRemoteCtrl() { return m_remote; }
    const CDvdRemoteCtrl& GetRemoteCtrl() const { return m_remote; }

    // ---- Jump slots ---------------------------------------------------------------
    int GetLinkSlotCount() const override;
    CString GetLinkSlotName(int slot) const override;
    CDvdTgtProjObj* GetLinkSlotTarget(int slot) const override;
    void SetLinkSlotTarget(int slot, CDvdTgtProjObj* target) override;
    int GetLinkSlotSource(int slot) const override;
    CString GetLinkSlotNoneText(int slot) const override;

    CDvdKindTag* GetKindTag() { return &m_kindTag; }

private:
    // The slot's stream when it is one of the track's own video file.
    CAudioInfo* GetOwnAudioInfo(int slot, int& stream) const;
    static bool IsSlot(int slot) { return slot >= 0 && slot < kAudioSlots; }
    /// The mark of a jump slot, or null.
    CDvdTrackMark* MarkOfSlot(int slot) const;
    void DeleteMarks(bool keepFirst);
    void DeleteStories();
    bool IsAudioSlotEmpty(int slot) const { return m_audio[slot].IsEmpty(); }

    CDvdKindTag m_kindTag{kKind, this}; // first: it dies last of the track's own parts
    CAssetToken m_video;
    CAssetToken m_audio[kAudioSlots];
    BOOL m_bLetterbox = TRUE;
    BOOL m_bPanScan = FALSE;
    int m_audioStream[kAudioSlots];
    int m_audioLanguage[kAudioSlots] = {};
    CPtrList m_subpics[kSubpicStreams]; // of CDvdTrackSubpic, owned
    int m_subpicLanguage[kSubpicStreams] = {};
    CAssetToken m_subtitleSource[kSubpicStreams];
    CPtrList m_marks;                       // of CDvdTrackMark, owned, by frame
    CDvdTrackMark* m_pCurrentMark = nullptr; // plain pointer, one of m_marks
    CPtrList m_stories;                     // of CDvdTrackStory, owned
    CDvdTrackRemoteCtrl m_remote;
    CDvdColorPalette m_palette;
};
