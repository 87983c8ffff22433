/*
 * Stores, copies and names a chapter mark, and finds its place among the marks of its track. Index
 * and neighbours are looked up in the track's list through m_pTrack on each call, so no number
 * kept in the mark can go stale when marks are added or removed. A mark without a track still
 * works: it has index -1, no neighbours and a caption without a number.
 */
#include "model/tracks/CDvdTrackMark.h"

#include "core/text/CResString.h"
#include "model/objects/ProjArchive.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/mfc/CArchive.h"

IMPLEMENT_SERIAL(CDvdTrackMark, CDvdTgtProjObj, 0)

CDvdTrackMark::CDvdTrackMark() = default;

CDvdTrackMark::CDvdTrackMark(int type, CDvdTrack* track) : m_nType(type), m_pTrack(track) {}

CDvdTrackMark::~CDvdTrackMark() = default;

void CDvdTrackMark::Serialize(CArchive& ar)
{
    CDvdTgtProjObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_nType;                                   // type
        ar << m_nFrame;                                  // frame in the track's rate
        ar << static_cast<const CObject*>(m_pTrack);     // owning track
        return;
    }
    ar >> m_nType;
    ar >> m_nFrame;
    // The track that lists the mark owns it; a track named here is only read.
    ProjArchive::ReadProjRef<CDvdTrack>(ar);
    m_bLocked = FALSE;
}

CDvdTrackMark* CDvdTrackMark::Clone(CDvdTrack* track) const
{
    // Only the object is made here. The caller has to add it to the track's list, as the track's
    // own Clone does.
    auto* copy = new CDvdTrackMark(m_nType, track ? track : m_pTrack);
    CopyTargetPart(*copy);
    copy->m_nFrame = m_nFrame;
    copy->m_bLocked = m_bLocked;
    return copy;
}

CString CDvdTrackMark::GetDisplayName() const
{
    if (!m_pTrack)
        return GetChapterCaption();
    CString name = m_pTrack->GetName();
    // An unlisted mark has index -1, not 0, so it takes the longer form below.
    if (GetIndex() == 0)
        return name;
    name += u":";
    name += m_strName.IsEmpty() ? GetChapterCaption() : m_strName;
    return name;
}

void CDvdTrackMark::SetFrame(int frame)
{
    if (!m_bLocked)
        m_nFrame = frame;
}

int CDvdTrackMark::GetIndex() const
{
    return m_pTrack ? m_pTrack->GetMarkIndex(this) : -1;
}

CDvdTrackMark* CDvdTrackMark::GetNextMark() const
{
    if (!m_pTrack)
        return nullptr;
    POSITION pos = m_pTrack->FindMark(this);
    if (!pos)
        return nullptr;
    // Steps pos past this mark; pos is null afterwards when the mark was the last one.
    m_pTrack->GetNextMark(pos);
    return pos ? m_pTrack->GetMarkAt(pos) : nullptr;
}

CDvdTrackMark* CDvdTrackMark::GetPrevMark() const
{
    if (!m_pTrack)
        return nullptr;
    POSITION pos = m_pTrack->FindMark(this);
    if (!pos)
        return nullptr;
    m_pTrack->GetPrevMark(pos);
    return pos ? m_pTrack->GetMarkAt(pos) : nullptr;
}

void CDvdTrackMark::SetCurrent(BOOL current)
{
    if (m_pTrack)
        m_pTrack->SetCurrentMark(current ? this : nullptr);
}

CString CDvdTrackMark::GetChapterCaption() const
{
    const int index = GetIndex();
    if (index < 0)
        return CResString(kChapterNoNumberText);
    CString caption;
    // Indexes count from 0 and captions from 1, so index 4 is shown as chapter 5.
    caption.Format(CResString(kChapterText), index + 1);
    return caption;
}
