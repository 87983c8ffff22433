#pragma once
// The free part of a rectangle, kept as a list of possibly overlapping free rectangles that
// together cover exactly what no subtracted rectangle covers. Rectangles are half-open:
// left == right or top == bottom is empty.

#include "core/lists/CRectList.h"
#include "platform/mfc/WinTypes.h"

class CFreeArea {
public:
    explicit CFreeArea(const RECT& bounds);
    // The area of width x height whose top-left corner is (x, y).
    CFreeArea(int width, int height, int x = 0, int y = 0);

    // Removes `rect` (clipped to the bounds) from the free area.
    void Subtract(const RECT& rect);
    // The free rectangle best suited to the proportion `ratio` (height / width); the empty
    // rectangle when nothing scores above 0.
    RECT GetBestFree(double ratio) const;

    const RECT& GetBounds() const { return m_bounds; }
    const CRectList& GetUsed() const { return m_used; }
    const CRectList& GetFree() const { return m_free; }

private:
    RECT m_bounds;
    CRectList m_used{10};
    CRectList m_free{10};
};
