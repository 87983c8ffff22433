#pragma once
// A chapter mark: a frame position in its track (in the track's frame
// rate) where the disc starts a chapter. It is a jump target of its own, so
// a chapter can jump elsewhere when it ends. The track owns its marks and
// keeps them ordered by frame; a locked mark (the start mark at frame 0)
// neither moves nor goes without force.

#include "core/state/CDvdKindTag.h"
#include "model/objects/CDvdTgtProjObj.h"

class CDvdTrack;

class CDvdTrackMark : public CDvdTgtProjObj {
    DECLARE_SERIAL(CDvdTrackMark)
public:
    static constexpr int kKind = 6;
    /// Chapter caption with the chapter number, and the one without.
    static constexpr UINT kChapterText = 70;
    static constexpr UINT kChapterNoNumberText = 71;

    /// Type 0, no track (the archive fills both).
    CDvdTrackMark();
    CDvdTrackMark(int type, CDvdTrack* track);
    ~CDvdTrackMark() override;

    /// The CDvdTgtProjObj record, type, frame and the owning track as a
    /// reference. The lock is not stored: a loaded mark is unlocked. The
    /// track named in a file is read past; the track that lists the mark
    /// becomes its owner (SetTrack).
    void Serialize(CArchive& ar) override;
    /// A copy that keeps the track.
    CDvdProjObj* Clone() const override { return Clone(nullptr); }
    /// A copy with track as owner (the same track when null): target part,
    /// type, frame and lock.
    CDvdTrackMark* Clone(CDvdTrack* track) const;
    /// The track's name; past the first mark, ":" and the mark's own name or
    /// its chapter caption. Without a track, the caption (text 71).
    CString GetDisplayName() const override;

    int GetType() const { return m_nType; }
    int GetFrame() const { return m_nFrame; }
    /// Nothing while the mark is locked.
    void SetFrame(int frame);
    bool IsLocked() const { return m_bLocked != 0; }
    void SetLocked(BOOL locked) { m_bLocked = locked ? TRUE : FALSE; }
    CDvdTrack* GetTrack() const { return m_pTrack; }
    /// The owning track; not registered (the track owns the mark).
    void SetTrack(CDvdTrack* track) { m_pTrack = track; }

    /// Position in the track's list; -1 without a track or when unlisted.
    int GetIndex() const;
    CDvdTrackMark* GetNextMark() const;
    CDvdTrackMark* GetPrevMark() const;
    /// Makes the mark its track's current mark, or clears the track's
    /// current mark; nothing without a track.
    void SetCurrent(BOOL current);
    /// Text 70 with index + 1; text 71 without a track or when unlisted.
    CString GetChapterCaption() const;

    CDvdKindTag* GetKindTag() { return &m_kindTag; }

private:
    CDvdKindTag m_kindTag{kKind, this}; // first: it dies last of the mark's own parts
    int m_nType = 0;
    CDvdTrack* m_pTrack = nullptr; // owner, not registered
    int m_nFrame = 0;
    BOOL m_bLocked = FALSE;
};
