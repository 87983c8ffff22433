#pragma once
// Snapping on the canvas. Each axis has a CCanvasMarkerSet: guide markers
// (placed on the ruler or read from the menu) and object markers (three per
// canvas object: left, centre and right on the horizontal axis, top, middle
// and bottom on the vertical, plus the canvas's fixed lines). While the
// selection moves, its markers (the movers) are pulled onto the nearest
// other marker (a target) when it lies closer than the snap distance, and
// the movers that ended on a target are kept so the canvas can draw lines
// through them. CCanvasGuides ties a canvas model's objects to their markers
// in the two sets.
//
// Positions are document units (zoom 1.0). A snap distance of 0 (the
// default) switches snapping off.

#include "platform/mfc/WinTypes.h"

#include <map>
#include <mutex>
#include <vector>

class CCanvasObj;

struct CCanvasMarker {
    int position = 0;
};

class CCanvasMarkerSet {
public:
    /// The correction reported when there is nothing to snap to.
    static constexpr int kNoCorrection = 0xFFFF;

    CCanvasMarkerSet() = default;
    ~CCanvasMarkerSet();
    CCanvasMarkerSet(const CCanvasMarkerSet&) = delete;
    CCanvasMarkerSet& operator=(const CCanvasMarkerSet&) = delete;

    void SetSnapDistance(int distance) { m_snapDistance = distance; }
    int GetSnapDistance() const { return m_snapDistance; }
    const std::vector<CCanvasMarker*>& GetGuideMarkers() const { return m_guides; }
    const std::vector<CCanvasMarker*>& GetObjectMarkers() const { return m_objects; }
    CCanvasMarker* AddGuideMarker(int position);
    CCanvasMarker* AddObjectMarker(int position);
    /// Deletes the marker when that list holds it; otherwise nothing.
    void RemoveGuideMarker(CCanvasMarker* marker);
    void RemoveObjectMarker(CCanvasMarker* marker);
    /// Ends any snapping pass and deletes every marker.
    void RemoveAll();

    /// Starts a pass: the movers are the listed markers, the targets every
    /// other marker.
    void BeginMove(const std::vector<CCanvasMarker*>& movers);
    /// Moves the movers by d, pulled onto the nearest target when it is
    /// closer than the snap distance; returns the offset used.
    int Snap(int d);
    void EndMove();
    /// The positions of the movers that lie on a target after the last step;
    /// false (and positions untouched) when there is none.
    bool GetSnappedPositions(std::vector<int>& positions);

private:
    void ClearPass();

    int m_snapDistance = 0;
    std::vector<CCanvasMarker*> m_guides;   // owned
    std::vector<CCanvasMarker*> m_objects;  // owned
    // The snapping pass: guarded by m_lock (re-entrant, for nested calls on
    // the user-interface thread).
    std::recursive_mutex m_lock;
    std::vector<CCanvasMarker*> m_targets;  // sorted by position
    std::vector<CCanvasMarker*> m_movers;   // sorted by position
    std::vector<int> m_snapOffsets;         // per mover: the offset that puts it on its nearest target
    std::vector<CCanvasMarker*> m_free;
    std::vector<CCanvasMarker*> m_snapped;
};

class CCanvasGuides {
public:
    /// Neither set is owned.
    CCanvasGuides(CCanvasMarkerSet* horizontal, CCanvasMarkerSet* vertical)
        : m_pHorizontal(horizontal), m_pVertical(vertical)
    {
    }
    virtual ~CCanvasGuides() { Clear(); }
    CCanvasGuides(const CCanvasGuides&) = delete;
    CCanvasGuides& operator=(const CCanvasGuides&) = delete;

    CCanvasMarkerSet* GetHorizontal() const { return m_pHorizontal; }
    CCanvasMarkerSet* GetVertical() const { return m_pVertical; }

    void AddObject(CCanvasObj* object);
    void RemoveObject(CCanvasObj* object);
    void UpdateObject(CCanvasObj* object);
    void BeginMove(const std::vector<CCanvasObj*>& objects);
    /// Each non-zero component snapped on its axis.
    SIZE Snap(SIZE offset);
    void EndMove();
    /// Forgets the objects (their markers stay in the sets).
    void Clear();

private:
    using Markers = std::vector<CCanvasMarker*>;  // left/top, centre, right/bottom
    CCanvasMarkerSet* m_pHorizontal;
    CCanvasMarkerSet* m_pVertical;
    std::map<CCanvasObj*, Markers> m_horizontalMap;
    std::map<CCanvasObj*, Markers> m_verticalMap;
};
