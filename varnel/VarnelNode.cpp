/*
 * Links model objects into doubly linked lists and searches, splices, cuts, sorts and deletes
 * them. No list object exists: each operation starts at a node and follows the links, so the
 * owner's head pointer is not updated here. After an operation that changes which node comes
 * first, the owner must set its head again, for example with GetFirst.
 */
#include "varnel/VarnelNode.h"

#include <cstddef>
#include <new>
#include <vector>

int VarnelNode::FindId(VarnelId id) const
{
    for (const VarnelNode* p = this; p; p = p->GetNext())
        if (p->GetId() == id)
            return 0;
    return -1;
}

VarnelNode* VarnelNode::GetFirst()
{
    VarnelNode* p = this;
    while (p->m_prev)
        p = p->m_prev;
    return p;
}

VarnelNode* VarnelNode::GetLast()
{
    VarnelNode* p = this;
    while (p->m_next)
        p = p->m_next;
    return p;
}

// The chain must be passed by its first node, since its old backward link is overwritten. With
// A-B, inserting X-Y after A gives A-X-Y-B and returns Y.
VarnelNode* VarnelNode::Insert(VarnelNode* chain, bool after)
{
    if (!chain)
        return nullptr;
    VarnelNode* last = chain->GetLast();
    if (after) {
        // The old next link has to be handed to the inserted chain before m_next is overwritten
        // below.
        last->m_next = m_next;
        if (m_next)
            m_next->m_prev = last;
        m_next = chain;
        chain->m_prev = this;
    } else {
        chain->m_prev = m_prev;
        if (m_prev)
            m_prev->m_next = chain;
        m_prev = last;
        last->m_next = this;
    }
    return last;
}

VarnelNode* VarnelNode::Append(VarnelNode* node)
{
    VarnelNode* last = GetLast();
    if (node) {
        last->m_next = node;
        node->m_prev = last;
    }
    return last;
}

int VarnelNode::Count() const
{
    int n = 0;
    for (const VarnelNode* p = this; p; p = p->m_next)
        ++n;
    return n;
}

int VarnelNode::Index() const
{
    int n = 0;
    for (const VarnelNode* p = m_prev; p; p = p->m_prev)
        ++n;
    return n;
}

// Ids are compared rather than subtracted, because the difference of two pointer-wide values may
// not fit an int.
int VarnelNode::Compare(const VarnelNode* other) const
{
    if (!other)
        return 0;
    const VarnelId a = GetId();
    const VarnelId b = other->GetId();
    return a > b ? 1 : (a < b ? -1 : 0);
}

void VarnelNode::Unlink()
{
    if (m_prev)
        m_prev->m_next = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
    m_prev = m_next = nullptr;
}

void VarnelNode::Remove()
{
    Unlink();
    delete this;
}

VarnelNode* VarnelNode::DeleteChain(VarnelNode* node)
{
    if (!node)
        return nullptr;
    VarnelNode* p = node->GetFirst();
    while (p) {
        // The next node is read before the delete, as the links die with the node.
        VarnelNode* next = p->m_next;
        p->m_prev = p->m_next = nullptr;
        delete p;
        p = next;
    }
    return nullptr;
}

// Counting starts at 0 for this node: in A-B-C, A->SplitAt(1) returns B and leaves A alone, while
// SplitAt(3) returns null.
VarnelNode* VarnelNode::SplitAt(int n)
{
    if (n < 0)
        return nullptr;
    VarnelNode* p = this;
    for (int i = 0; i < n && p; ++i)
        p = p->m_next;
    if (!p)
        return nullptr;
    if (p->m_prev) {
        p->m_prev->m_next = nullptr;
        p->m_prev = nullptr;
    }
    return p;
}

VarnelNode* VarnelNode::DetachNext()
{
    VarnelNode* next = m_next;
    if (next) {
        next->m_prev = nullptr;
        m_next = nullptr;
    }
    return next;
}

void VarnelNode::SortFrom(bool ascending)
{
    // Insertion from the back: each node goes in front of the first node of the sorted
    // rest that it does not exceed, so equal keys keep their order. Done with a vector
    // rather than by recursion so a long chain cannot exhaust the stack.
    std::vector<VarnelNode*> nodes;
    for (VarnelNode* p = this; p; p = p->m_next)
        nodes.push_back(p);
    if (nodes.size() < 2)
        return;
    VarnelNode* before = m_prev;
    // The condition also decrements, so the first i is size - 2; the last node alone is the
    // initial sorted rest.
    for (std::size_t i = nodes.size() - 1; i-- > 0;) {
        VarnelNode* node = nodes[i];
        std::size_t j = i + 1;
        for (; j < nodes.size(); ++j) {
            int c = node->Compare(nodes[j]);
            // Negating the result keeps 0 as 0, so descending order is stable too.
            if (!ascending)
                c = -c;
            if (c <= 0)
                break;
        }
        // Moves the smaller neighbours one place forward to free slot j - 1. For ids 3, 1, 2
        // ascending, node 3 passes both others and the result is 1, 2, 3.
        for (std::size_t k = i; k + 1 < j; ++k)
            nodes[k] = nodes[k + 1];
        nodes[j - 1] = node;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // Nodes in front of the sorted part stay attached, and this node may no longer be the
        // first of its part.
        nodes[i]->m_prev = i ? nodes[i - 1] : before;
        nodes[i]->m_next = i + 1 < nodes.size() ? nodes[i + 1] : nullptr;
    }
    if (before)
        before->m_next = nodes.front();
}

VarnelNode* VarnelNode::NewRef(const void* target)
{
    return new (std::nothrow) VarnelNode(reinterpret_cast<VarnelId>(target));
}
