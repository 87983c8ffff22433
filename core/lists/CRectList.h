#pragma once
// Rectangles kept in insertion order, with removal by index; stored in archives as a count
// and four 32-bit values per rectangle.

#include "platform/mfc/CObject.h"
#include "platform/mfc/WinTypes.h"

#include <cstddef>
#include <vector>

class CArchive;

class CRectList : public CObject {
public:
    // The block size of the original node pools; storage here grows as a vector does.
    explicit CRectList(int blockSize = 10) { (void)blockSize; }

    void AddTail(const RECT& rect) { m_rects.push_back(rect); }
    int GetCount() const { return static_cast<int>(m_rects.size()); }
    bool IsEmpty() const { return m_rects.empty(); }
    const RECT& GetAt(int index) const { return m_rects.at(static_cast<std::size_t>(index)); }
    void RemoveAt(int index);
    void RemoveAll() { m_rects.clear(); }

    // A count (the archive's count form), then left, top, right, bottom of each rectangle.
    // Loading replaces the contents; a count beyond the data throws the archive's exception
    // before anything is kept.
    void Serialize(CArchive& ar) override;

    std::vector<RECT>::const_iterator begin() const { return m_rects.begin(); }
    std::vector<RECT>::const_iterator end() const { return m_rects.end(); }

private:
    std::vector<RECT> m_rects;
};
