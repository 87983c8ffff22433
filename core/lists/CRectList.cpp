#include "core/lists/CRectList.h"

#include "platform/mfc/CArchive.h"

void CRectList::RemoveAt(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_rects.size())
        m_rects.erase(m_rects.begin() + index);
}

void CRectList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(m_rects.size());
        for (const RECT& r : m_rects)
            ar << r.left << r.top << r.right << r.bottom;
        return;
    }
    const ULONGLONG count = ar.ReadCount();
    // Each rectangle is read before it is kept, so a count larger than the data ends in the
    // archive's end-of-file exception without a large allocation.
    std::vector<RECT> loaded;
    for (ULONGLONG i = 0; i < count; ++i) {
        RECT r;
        ar >> r.left >> r.top >> r.right >> r.bottom;
        loaded.push_back(r);
    }
    m_rects = std::move(loaded);
}
