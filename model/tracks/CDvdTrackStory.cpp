#include "model/tracks/CDvdTrackStory.h"

#include "model/objects/ProjArchive.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/mfc/CArchive.h"

IMPLEMENT_SERIAL(CDvdTrackStory, CDvdTgtProjObj, 0)

CDvdTrackStory::~CDvdTrackStory()
{
    m_marks.RemoveAll();
}

void CDvdTrackStory::Serialize(CArchive& ar)
{
    CDvdTgtProjObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(m_marks.GetCount())); // mark count
        for (POSITION pos = m_marks.GetHeadPosition(); pos;)
            ar << static_cast<const CObject*>(GetNextMark(pos)); // marks in story order
        ar << static_cast<const CObject*>(m_pTrack);            // owning track
        return;
    }
    m_marks.RemoveAll();
    const ULONGLONG count = ar.ReadCount();
    ar.CheckCount(count, ProjArchive::kMinReferenceBytes);
    for (ULONGLONG i = 0; i < count; ++i)
        m_marks.AddTail(ProjArchive::ReadProjRef<CDvdTrackMark>(ar));
    // Tracks never store their stories: a story read from a file belongs to
    // no list and is swept with the read, so its track stays unset.
    ProjArchive::ReadProjRef<CDvdTrack>(ar);
}

CDvdTrackStory* CDvdTrackStory::Clone(CDvdTrack* track) const
{
    auto* copy = new CDvdTrackStory(track ? track : m_pTrack);
    for (POSITION pos = m_marks.GetHeadPosition(); pos;)
        copy->m_marks.AddTail(GetNextMark(pos));
    return copy;
}

int CDvdTrackStory::AddMark(CDvdTrackMark* mark)
{
    if (!mark || mark->GetType() != 0 || mark->GetTrack() != m_pTrack)
        return 0;
    m_marks.AddTail(mark);
    return 1;
}

void CDvdTrackStory::RemoveMark(const CDvdTrackMark* mark)
{
    for (POSITION pos = m_marks.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        if (GetNextMark(pos) == mark)
            m_marks.RemoveAt(at);
    }
}
