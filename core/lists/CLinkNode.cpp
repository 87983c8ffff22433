/*
 * Links nodes into a doubly linked chain through their own two pointers, so any node can stand for
 * the chain it belongs to. Insertion, removal and sorting rewrite the pointers directly, while
 * counting, searching and indexing go through the virtual GetNext, GetPrev and GetTag and so
 * follow a derived class's overrides. Both directions must agree after every change, and both ends
 * must be null, because the walks stop only there.
 */
#include "core/lists/CLinkNode.h"

#include <cstddef>
#include <vector>

CLinkNode::CLinkNode(int tag) : m_tag(tag) {}

CLinkNode::~CLinkNode() = default;

int CLinkNode::GetTag() const { return m_tag; }

void CLinkNode::SetTag(int tag) { m_tag = tag; }

int CLinkNode::FindTag(int tag) const
{
    for (const CLinkNode* node = this; node != nullptr; node = node->GetNext()) {
        if (node->GetTag() == tag)
            return 0;
    }
    return -1;
}

CLinkNode* CLinkNode::GetPrev() const { return m_prev; }

CLinkNode* CLinkNode::GetNext() const { return m_next; }

CLinkNode* CLinkNode::GetFirst()
{
    CLinkNode* node = this;
    while (node->m_prev != nullptr)
        node = node->m_prev;
    return node;
}

CLinkNode* CLinkNode::GetLast()
{
    CLinkNode* node = this;
    while (node->m_next != nullptr)
        node = node->m_next;
    return node;
}

CLinkNode* CLinkNode::Insert(CLinkNode* chain, bool after)
{
    if (chain == nullptr)
        return nullptr;
    // Linking a chain into itself would make a cycle that every walk loops on forever.
    for (const CLinkNode* node = chain; node != nullptr; node = node->m_next) {
        if (node == this)
            return nullptr;
    }
    // The nodes before the cut stay behind as a chain of their own, with a null end.
    if (chain->m_prev != nullptr) {
        chain->m_prev->m_next = nullptr;
        chain->m_prev = nullptr;
    }
    // The end must be found before linking; afterwards the walk would run on into this node's old
    // successors.
    CLinkNode* last = chain->GetLast();
    if (after) {
        // Inserting B-C after A in A-D gives A-B-C-D: D is saved here, then joined behind C.
        CLinkNode* next = m_next;
        m_next = chain;
        chain->m_prev = this;
        last->m_next = next;
        if (next != nullptr)
            next->m_prev = last;
    } else {
        CLinkNode* prev = m_prev;
        m_prev = last;
        last->m_next = this;
        chain->m_prev = prev;
        if (prev != nullptr)
            prev->m_next = chain;
    }
    return last;
}

CLinkNode* CLinkNode::Append(CLinkNode* node)
{
    CLinkNode* last = GetLast();
    // Insert refuses a chain that already holds this last node; the return value here is the same
    // in either case.
    if (node != nullptr)
        last->Insert(node, true);
    return last;
}

void CLinkNode::Unlink()
{
    if (m_prev != nullptr)
        m_prev->m_next = m_next;
    if (m_next != nullptr)
        m_next->m_prev = m_prev;
    // Cleared links make this a chain of one, ready to be linked elsewhere or deleted.
    m_prev = nullptr;
    m_next = nullptr;
}

void CLinkNode::LinkBefore(CLinkNode* node)
{
    // This node must be unlinked already, since its old links are overwritten without telling its
    // former neighbours.
    m_prev = node->m_prev;
    m_next = node;
    if (node->m_prev != nullptr)
        node->m_prev->m_next = this;
    node->m_prev = this;
}

void CLinkNode::LinkAfter(CLinkNode* node)
{
    m_next = node->m_next;
    m_prev = node;
    if (node->m_next != nullptr)
        node->m_next->m_prev = this;
    node->m_next = this;
}

void CLinkNode::Remove()
{
    // The base destructor leaves neighbours alone, so they are joined first.
    Unlink();
    delete this;
}

int CLinkNode::Count() const
{
    int count = 0;
    for (const CLinkNode* node = this; node != nullptr; node = node->GetNext())
        ++count;
    return count;
}

bool CLinkNode::Contains(const CLinkNode* node) const
{
    for (const CLinkNode* walk = GetNext(); walk != nullptr; walk = walk->GetNext()) {
        if (walk == node)
            return true;
    }
    return false;
}

int CLinkNode::GetIndex() const
{
    int index = 0;
    for (const CLinkNode* node = GetPrev(); node != nullptr; node = node->GetPrev())
        ++index;
    return index;
}

CLinkNode* CLinkNode::GetAt(int index)
{
    CLinkNode* node = GetFirst();
    for (int i = 0; i < index && node != nullptr; ++i)
        node = node->GetNext();
    return node;
}

int CLinkNode::Compare(const CLinkNode* other) const
{
    if (other == nullptr)
        return 0;
    // As unsigned values negative tags rank highest: -1 becomes 4294967295 and compares above 5.
    const unsigned mine = static_cast<unsigned>(GetTag());
    const unsigned theirs = static_cast<unsigned>(other->GetTag());
    return mine > theirs ? 1 : (mine < theirs ? -1 : 0);
}

void CLinkNode::DeleteChain()
{
    CLinkNode* node = GetFirst();
    while (node != nullptr) {
        // The successor is saved because the node is gone after the delete.
        CLinkNode* next = node->m_next;
        node->m_prev = nullptr;
        node->m_next = nullptr;
        delete node;
        node = next;
    }
}

void CLinkNode::Sort(bool ascending)
{
    // Each node, from the second last back to this one, is moved into the already sorted
    // nodes behind it: the order a recursive sort of the tail gives, without a stack frame
    // per node, so long chains cannot overflow the stack.
    std::vector<CLinkNode*> nodes;
    for (CLinkNode* node = this; node != nullptr; node = node->m_next)
        nodes.push_back(node);
    // With three nodes the body sees i = 2, then 1, placing nodes[1] and then nodes[0]; a single
    // node skips the loop.
    for (std::size_t i = nodes.size(); i-- > 1;) {
        CLinkNode* node = nodes[i - 1];
        // Taken before Unlink, which clears m_next.
        CLinkNode* walk = node->m_next;
        node->Unlink();
        CLinkNode* last = nullptr;
        for (; walk != nullptr; walk = walk->m_next) {
            const int order = node->Compare(walk);
            // Stopping at an equal node keeps the node that came first in front. Ascending, tags
            // 3, 1, 2 leave 1 before 2, then move 3 past both to give 1, 2, 3.
            if (ascending ? order <= 0 : order >= 0)
                break;
            last = walk;
        }
        // When the walk runs off the end, last is set, because at least one sorted node lies
        // behind each moved one.
        if (walk != nullptr)
            node->LinkBefore(walk);
        else
            node->LinkAfter(last);
    }
}
