#include "core/lists/CRectList.h"

void CRectList::RemoveAt(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_rects.size())
        m_rects.erase(m_rects.begin() + index);
}
