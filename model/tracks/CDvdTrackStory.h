#pragma once
// A story: an ordered selection of chapter marks of one track, itself a
// jump target. Tracks keep, copy and clear their stories, but nothing makes
// one from nothing and tracks do not store them. Its marks are plain
// pointers; the track takes a dying mark out of every story (RemoveMark).

#include "model/objects/CDvdTgtProjObj.h"
#include "platform/mfc/CObList.h"

class CDvdTrack;
class CDvdTrackMark;

class CDvdTrackStory : public CDvdTgtProjObj {
    DECLARE_SERIAL(CDvdTrackStory)
public:
    CDvdTrackStory() = default;
    explicit CDvdTrackStory(CDvdTrack* track) : m_pTrack(track) {}
    ~CDvdTrackStory() override;

    /// The CDvdTgtProjObj record, the marks as a count and references, then
    /// the owning track as a reference.
    void Serialize(CArchive& ar) override;
    CDvdProjObj* Clone() const override { return Clone(nullptr); }
    /// A fresh target part, the same marks in order, track as owner (the
    /// same one when null).
    CDvdTrackStory* Clone(CDvdTrack* track) const;

    /// 1 when appended; 0 for null, a mark of type other than 0 or of
    /// another track.
    int AddMark(CDvdTrackMark* mark);
    /// Takes every occurrence of the mark out (a dying mark).
    void RemoveMark(const CDvdTrackMark* mark);
    POSITION GetFirstMarkPosition() const { return m_marks.GetHeadPosition(); }
    CDvdTrackMark* GetNextMark(POSITION& pos) const { return static_cast<CDvdTrackMark*>(m_marks.GetNext(pos)); }
    int GetMarkCount() const { return static_cast<int>(m_marks.GetCount()); }
    CDvdTrack* GetTrack() const { return m_pTrack; }
    void SetTrack(CDvdTrack* track) { m_pTrack = track; }

private:
    CDvdTrack* m_pTrack = nullptr; // owner, not registered
    CPtrList m_marks;              // of CDvdTrackMark, not owned
};
