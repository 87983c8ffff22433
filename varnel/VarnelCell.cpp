/*
 * Holds start points in a stream source and keeps their chain in time order. A new start time,
 * Insert and Append each end in Resort, which sorts from the first node, with Compare supplying
 * the order.
 */
#include "varnel/VarnelCell.h"

#include <cmath>
#include <new>

VarnelCell* VarnelCell::Create(int flags, VarnelVob* source)
{
    return new (std::nothrow) VarnelCell(flags, source);
}

void VarnelCell::Resort()
{
    GetFirst()->SortFrom(true);
}

void VarnelCell::SetStartTime(double seconds)
{
    m_startTime = seconds;
    Resort();
}

std::int64_t VarnelCell::GetStartTime90k() const
{
    // Ten thousand hours is far beyond any disc and keeps the conversion defined.
    if (!(m_startTime > 0.0) || !std::isfinite(m_startTime))
        return 0;
    // Adding a half before the truncating cast rounds to the nearest tick: 1.00001 s gives
    // 90000.9, then 90001.4, stored as 90001.
    const double ticks = m_startTime * 90000.0 + 0.5;
    return ticks > 3.6e12 ? static_cast<std::int64_t>(3.6e12) : static_cast<std::int64_t>(ticks);
}

VarnelNode* VarnelCell::Insert(VarnelNode* chain, bool after)
{
    // The result is taken before the sort, so that node may stand elsewhere in the chain
    // afterwards.
    VarnelNode* last = VarnelNode::Insert(chain, after);
    Resort();
    return last;
}

VarnelNode* VarnelCell::Append(VarnelNode* node)
{
    VarnelNode* last = VarnelNode::Append(node);
    Resort();
    return last;
}

int VarnelCell::Compare(const VarnelNode* other) const
{
    if (!other)
        return 0;
    const double a = m_startTime;
    const double b = static_cast<const VarnelCell*>(other)->m_startTime;
    return a > b ? 1 : (a < b ? -1 : 0);
}
