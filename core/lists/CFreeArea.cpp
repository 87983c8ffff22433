/*
 * Keeps the free part of a rectangle as a list of overlapping rectangles, each as large as it can
 * be, so that a caller can pick one whole. Subtract clips the rectangle to the bounds, records it
 * as used, and replaces each free rectangle it touches by the strips left around it. GetBestFree
 * then scores what remains without changing it.
 */
#include "core/lists/CFreeArea.h"

#include <algorithm>
#include <vector>

namespace {

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

bool Equal(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Intersection of two rectangles; the empty rectangle (all 0) when they do not overlap.
RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return IsEmpty(r) ? RECT{} : r;
}

// Bounding box of two rectangles; an empty one does not count.
RECT Union(const RECT& a, const RECT& b)
{
    if (IsEmpty(a))
        return IsEmpty(b) ? RECT{} : b;
    if (IsEmpty(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// True when another strip of the same side holds `strip`; an equal strip does not count,
// so two equal strips are both kept instead of dropping each other.
bool HeldByOther(const RECT& strip, const std::vector<RECT>& side)
{
    for (const RECT& other : side) {
        // A union equal to the other strip means that this strip lies wholly inside it.
        if (!Equal(other, strip) && Equal(Union(strip, other), other))
            return true;
    }
    return false;
}

} // namespace

CFreeArea::CFreeArea(const RECT& bounds) : m_bounds(bounds)
{
    m_free.AddTail(bounds);
}

CFreeArea::CFreeArea(int width, int height, int x, int y)
    : CFreeArea(RECT{x, y, x + width, y + height})
{
}

void CFreeArea::Subtract(const RECT& rect)
{
    const RECT q = Intersect(rect, m_bounds);
    if (IsEmpty(q))
        return;
    m_used.AddTail(q);

    std::vector<RECT> left, right, top, bottom;
    // The index advances only past kept rectangles, because a removal moves the next one into the
    // same place.
    for (int i = 0; i < m_free.GetCount();) {
        const RECT f = m_free.GetAt(i);
        if (IsEmpty(Intersect(f, q))) {
            ++i;
            continue;
        }
        m_free.RemoveAt(i);
        // Each strip keeps the full extent of the old rectangle along its side, so strips overlap
        // at the corners. Taking (40,40,60,60) from (0,0,100,100) leaves left (0,0,40,100), right
        // (60,0,100,100), top (0,0,100,40) and bottom (0,60,100,100).
        if (f.left < q.left)
            left.push_back(RECT{f.left, f.top, q.left, f.bottom});
        if (f.right > q.right)
            right.push_back(RECT{q.right, f.top, f.right, f.bottom});
        if (f.top < q.top)
            top.push_back(RECT{f.left, f.top, f.right, q.top});
        if (f.bottom > q.bottom)
            bottom.push_back(RECT{f.left, q.bottom, f.right, f.bottom});
    }
    for (const std::vector<RECT>* side : {&left, &right, &top, &bottom}) {
        for (const RECT& strip : *side) {
            if (!HeldByOther(strip, *side))
                m_free.AddTail(strip);
        }
    }
}

RECT CFreeArea::GetBestFree(double ratio) const
{
    RECT best{};
    double bestScore = 0.0;
    for (const RECT& f : m_free) {
        // Converting before subtracting keeps a very wide rectangle from overflowing the integer
        // type.
        const double w = static_cast<double>(f.right) - f.left;
        const double h = static_cast<double>(f.bottom) - f.top;
        double score = ratio * h;
        if (!(score < w))
            score = w / ratio;
        // The strict comparison keeps the earliest rectangle in the list when scores tie.
        if (score > bestScore) {
            bestScore = score;
            best = f;
        }
    }
    return best;
}
