/*
 * Moves sets of position markers along an axis and pulls them onto nearby ones. CCanvasGuides
 * gives each canvas object three markers per axis and remembers them by object pointer; the marker
 * sets own the markers. A drag runs as BeginMove, any number of Snap steps, then EndMove:
 * BeginMove splits the markers into sorted movers and targets, and Snap changes the movers'
 * positions in place. The lists of a pass borrow marker pointers, so a marker in them has to live
 * until EndMove or RemoveAll empties them.
 */
#include "ui/editors/CCanvasGuides.h"

#include "ui/editors/CCanvasObj.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The order that the binary search in Snap relies on.
bool ByPosition(const CCanvasMarker* a, const CCanvasMarker* b)
{
    return a->position < b->position;
}

void RemoveFrom(std::vector<CCanvasMarker*>& list, CCanvasMarker* marker)
{
    // The list is searched first, so a marker that belongs to the other list, or a null one, is
    // left alone and not deleted.
    const auto it = std::find(list.begin(), list.end(), marker);
    if (it == list.end())
        return;
    list.erase(it);
    delete marker;
}

}  // namespace

// ---- CCanvasMarkerSet -----------------------------------------------------------

CCanvasMarkerSet::~CCanvasMarkerSet()
{
    RemoveAll();
}

CCanvasMarker* CCanvasMarkerSet::AddGuideMarker(int position)
{
    // Markers are allocated singly, so the returned pointer stays valid while the vector grows.
    m_guides.push_back(new CCanvasMarker{position});
    return m_guides.back();
}

CCanvasMarker* CCanvasMarkerSet::AddObjectMarker(int position)
{
    m_objects.push_back(new CCanvasMarker{position});
    return m_objects.back();
}

void CCanvasMarkerSet::RemoveGuideMarker(CCanvasMarker* marker)
{
    RemoveFrom(m_guides, marker);
}

void CCanvasMarkerSet::RemoveObjectMarker(CCanvasMarker* marker)
{
    RemoveFrom(m_objects, marker);
}

void CCanvasMarkerSet::RemoveAll()
{
    {
        // The pass lists are emptied before the markers are deleted, as they point to the same
        // markers.
        const std::lock_guard<std::recursive_mutex> lock(m_lock);
        ClearPass();
    }
    for (CCanvasMarker* marker : m_guides)
        delete marker;
    for (CCanvasMarker* marker : m_objects)
        delete marker;
    m_guides.clear();
    m_objects.clear();
}

// Takes no lock itself; its callers hold m_lock.
void CCanvasMarkerSet::ClearPass()
{
    m_targets.clear();
    m_movers.clear();
    m_snapOffsets.clear();
    m_free.clear();
    m_snapped.clear();
}

void CCanvasMarkerSet::BeginMove(const std::vector<CCanvasMarker*>& movers)
{
    const std::lock_guard<std::recursive_mutex> lock(m_lock);
    ClearPass();
    // Guides become targets without a check against the movers, since CCanvasGuides passes nothing
    // but object markers as movers.
    m_targets = m_guides;
    for (CCanvasMarker* marker : m_objects) {
        if (std::find(movers.begin(), movers.end(), marker) == movers.end())
            m_targets.push_back(marker);
    }
    std::stable_sort(m_targets.begin(), m_targets.end(), ByPosition);
    m_movers = movers;
    std::stable_sort(m_movers.begin(), m_movers.end(), ByPosition);
}

// Takes one step relative to the movers' present positions. Example: movers at 10 and 50, targets
// at 17 and 100, snap distance 4, d = 5. The first mover would reach 15 and needs +2, the second
// would reach 55 and needs -38. The smaller correction wins and is below 4, so all movers go by 7,
// to 17 and 57, and only the first counts as snapped.
int CCanvasMarkerSet::Snap(int d)
{
    const std::lock_guard<std::recursive_mutex> lock(m_lock);
    int correction = kNoCorrection;
    m_snapOffsets.clear();
    if (!m_targets.empty() && !m_movers.empty()) {
        bool first = true;
        for (const CCanvasMarker* mover : m_movers) {
            const int b = d + mover->position;
            // The first target beyond b; the one before it is the last at or below b.
            const auto above = std::upper_bound(m_targets.begin(), m_targets.end(), b,
                                                [](int value, const CCanvasMarker* t) { return value < t->position; });
            // A side without a target gets the large kNoCorrection, so the other side wins the
            // comparison.
            const int down = above == m_targets.begin() ? kNoCorrection : (*(above - 1))->position - b;
            const int up = above == m_targets.end() ? kNoCorrection : (*above)->position - b;
            // A tie goes to the target above.
            const int mine = std::abs(down) < std::abs(up) ? down : up;
            m_snapOffsets.push_back(d + mine);
            if (first || std::abs(mine) < std::abs(correction))
                correction = mine;
            first = false;
        }
    }
    // The comparison is strict, so a distance of 0 applies no correction and a gap equal to the
    // distance is not closed.
    if (std::abs(correction) < m_snapDistance)
        d += correction;
    m_free.clear();
    m_snapped.clear();
    for (std::size_t i = 0; i < m_movers.size(); ++i) {
        // All movers shift by the same offset, which keeps m_movers sorted for the next step.
        m_movers[i]->position += d;
        // A mover is on a target when the offset it needed is the one finally used. This includes
        // a mover that lands exactly on a target without any correction. Without targets there are
        // no offsets, and all movers are free.
        if (i < m_snapOffsets.size() && m_snapOffsets[i] == d)
            m_snapped.push_back(m_movers[i]);
        else
            m_free.push_back(m_movers[i]);
    }
    return d;
}

void CCanvasMarkerSet::EndMove()
{
    const std::lock_guard<std::recursive_mutex> lock(m_lock);
    ClearPass();
}

bool CCanvasMarkerSet::GetSnappedPositions(std::vector<int>& positions)
{
    const std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_snapped.empty())
        return false;
    positions.clear();
    for (const CCanvasMarker* marker : m_snapped)
        positions.push_back(marker->position);
    return true;
}

// ---- CCanvasGuides -------------------------------------------------------------------

namespace {

// Left (top), centre and right (bottom) of an extent.
void ThreePositions(int low, int high, int out[3])
{
    out[0] = low;
    out[1] = (low + high) / 2;
    out[2] = high;
}

}  // namespace

void CCanvasGuides::AddObject(CCanvasObj* object)
{
    if (!object || !m_pHorizontal || !m_pVertical)
        return;
    // Adding an object a second time replaces its markers instead of doubling them.
    RemoveObject(object);
    RECT r;
    object->GetRect(&r, 1.0);
    int xs[3];
    int ys[3];
    ThreePositions(r.left, r.right, xs);
    ThreePositions(r.top, r.bottom, ys);
    Markers& horizontal = m_horizontalMap[object];
    Markers& vertical = m_verticalMap[object];
    for (int i = 0; i < 3; ++i) {
        horizontal.push_back(m_pHorizontal->AddObjectMarker(xs[i]));
        vertical.push_back(m_pVertical->AddObjectMarker(ys[i]));
    }
}

void CCanvasGuides::RemoveObject(CCanvasObj* object)
{
    // The object serves only as a map key here and is not dereferenced.
    if (const auto it = m_horizontalMap.find(object); it != m_horizontalMap.end()) {
        for (CCanvasMarker* marker : it->second)
            m_pHorizontal->RemoveObjectMarker(marker);
        m_horizontalMap.erase(it);
    }
    if (const auto it = m_verticalMap.find(object); it != m_verticalMap.end()) {
        for (CCanvasMarker* marker : it->second)
            m_pVertical->RemoveObjectMarker(marker);
        m_verticalMap.erase(it);
    }
}

void CCanvasGuides::UpdateObject(CCanvasObj* object)
{
    const auto h = m_horizontalMap.find(object);
    const auto v = m_verticalMap.find(object);
    if (!object || h == m_horizontalMap.end() || v == m_verticalMap.end())
        return;
    RECT r;
    object->GetRect(&r, 1.0);
    int xs[3];
    int ys[3];
    ThreePositions(r.left, r.right, xs);
    ThreePositions(r.top, r.bottom, ys);
    // Positions are changed in the existing markers, in the order AddObject stored them, so
    // pointers to them stay valid.
    for (int i = 0; i < 3; ++i) {
        h->second[std::size_t(i)]->position = xs[i];
        v->second[std::size_t(i)]->position = ys[i];
    }
}

void CCanvasGuides::BeginMove(const std::vector<CCanvasObj*>& objects)
{
    Markers horizontal;
    Markers vertical;
    for (CCanvasObj* object : objects) {
        const auto h = m_horizontalMap.find(object);
        const auto v = m_verticalMap.find(object);
        // Objects that were not added have no markers and are passed over.
        if (h == m_horizontalMap.end() || v == m_verticalMap.end())
            continue;
        horizontal.insert(horizontal.end(), h->second.begin(), h->second.end());
        vertical.insert(vertical.end(), v->second.begin(), v->second.end());
    }
    if (m_pHorizontal)
        m_pHorizontal->BeginMove(horizontal);
    if (m_pVertical)
        m_pVertical->BeginMove(vertical);
}

SIZE CCanvasGuides::Snap(SIZE offset)
{
    // An axis without movement is not snapped, so a purely horizontal drag is not pulled up or
    // down. That axis keeps its snapped list from its previous step.
    if (offset.cx != 0 && m_pHorizontal)
        offset.cx = m_pHorizontal->Snap(offset.cx);
    if (offset.cy != 0 && m_pVertical)
        offset.cy = m_pVertical->Snap(offset.cy);
    return offset;
}

void CCanvasGuides::EndMove()
{
    if (m_pHorizontal)
        m_pHorizontal->EndMove();
    if (m_pVertical)
        m_pVertical->EndMove();
}

void CCanvasGuides::Clear()
{
    // The sets are not touched, so the destructor can call this even when they are already gone.
    m_horizontalMap.clear();
    m_verticalMap.clear();
}
