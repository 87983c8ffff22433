/*
 * Checks a doubly linked chain whose nodes carry an integer tag and link directly to each other,
 * with no separate list object. Tests hold plain node pointers, and a pointer may stand anywhere
 * in its chain after an insert or a sort, so helpers go back to GetFirst before they walk. Nodes
 * live on the heap: Remove deletes one, DeleteChain the whole chain. CountedNode counts the
 * deletions, and the tests compare that count with the number of nodes they made.
 */
#include "core/lists/CLinkNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts deletions so ownership faults (leaks, double deletes) show up as wrong counts.
struct CountedNode : CLinkNode {
    CountedNode(int tag, int* deleted) : CLinkNode(tag), m_deleted(deleted) {}
    // Nodes are deleted through CLinkNode pointers, so the count relies on the base destructor
    // being virtual.
    ~CountedNode() override { ++*m_deleted; }
    // Borrowed from the test: the integer must outlive the nodes, because the destructor writes
    // through this pointer.
    int* m_deleted;
};

// A chain of nodes with the given tags; returns the first.
CLinkNode* MakeChain(const std::vector<int>& tags, int* deleted)
{
    // Stays null for an empty tag list, so a caller that goes on to use the chain must pass at
    // least one tag.
    CLinkNode* first = nullptr;
    for (int tag : tags) {
        auto* node = new CountedNode(tag, deleted);
        if (first == nullptr)
            first = node;
        else
            first->Append(node);
    }
    return first;
}

// Tags from the first node of the chain, walking forwards, checked against a backwards walk.
std::vector<int> Tags(CLinkNode* any)
{
    std::vector<int> forward;
    for (CLinkNode* n = any->GetFirst(); n != nullptr; n = n->GetNext())
        forward.push_back(n->GetTag());
    // Collecting from the last node and inserting at the front restores forward order, so a single
    // wrong back link makes the two vectors differ.
    std::vector<int> backward;
    for (CLinkNode* n = any->GetLast(); n != nullptr; n = n->GetPrev())
        backward.insert(backward.begin(), n->GetTag());
    EXPECT_EQ(forward, backward) << "previous and next links disagree";
    return forward;
}

} // namespace

TEST(CLinkNodeTest, NavigationAndCounts)
{
    int deleted = 0;
    CLinkNode* first = MakeChain({10, 20, 30}, &deleted);
    CLinkNode* last = first->GetLast();
    // Count runs from the node itself to the end of the chain: 1 from the last node, 3 from the
    // first.
    EXPECT_EQ(last->Count(), 1);
    EXPECT_EQ(first->Count(), 3);
    EXPECT_EQ(first->GetIndex(), 0);
    EXPECT_EQ(last->GetIndex(), 2);
    // GetAt counts from the start of the chain, whichever node it is called on. A negative index
    // gives the first node, and an index past the end gives null.
    EXPECT_EQ(last->GetAt(1)->GetTag(), 20);
    EXPECT_EQ(last->GetAt(-4), first);
    EXPECT_EQ(first->GetAt(5), nullptr);
    EXPECT_EQ(first->GetAt(3), nullptr);
    // Contains looks at followers only: neither an earlier node nor the node itself counts.
    EXPECT_TRUE(first->Contains(last));
    EXPECT_FALSE(last->Contains(first));
    EXPECT_FALSE(first->Contains(first));
    // A hit gives 0 although tag 30 sits at index 2, so the result is not the position of the
    // found node. The search does not look back either: 10 is not found from the second node.
    EXPECT_EQ(first->FindTag(30), 0);
    EXPECT_EQ(first->GetNext()->FindTag(10), -1);
    EXPECT_EQ(first->FindTag(99), -1);
    first->DeleteChain();
    EXPECT_EQ(deleted, 3);
}

TEST(CLinkNodeTest, InsertAppendRemove)
{
    int deleted = 0;
    CLinkNode* chain = MakeChain({1, 2, 3}, &deleted);
    CLinkNode* pair = MakeChain({7, 8}, &deleted);
    // True links the new nodes behind this one, false in front of it. The result is the last node
    // put in, here the one tagged 8.
    CLinkNode* last = chain->GetNext()->Insert(pair, true);
    EXPECT_EQ(last->GetTag(), 8);
    EXPECT_EQ(Tags(chain), (std::vector<int>{1, 2, 7, 8, 3}));

    CLinkNode* front = MakeChain({5, 6}, &deleted);
    chain->GetFirst()->Insert(front, false);
    EXPECT_EQ(chain->GetFirst(), front);
    EXPECT_EQ(Tags(chain), (std::vector<int>{5, 6, 1, 2, 7, 8, 3}));

    // A node cut out of the middle of another chain takes its followers along.
    CLinkNode* other = MakeChain({40, 41, 42}, &deleted);
    // Append returns the node that was last before the call, tag 3, and not the new end.
    CLinkNode* before = chain->Append(other->GetNext());
    EXPECT_EQ(before->GetTag(), 3);
    EXPECT_EQ(Tags(other), (std::vector<int>{40}));
    EXPECT_EQ(Tags(chain), (std::vector<int>{5, 6, 1, 2, 7, 8, 3, 41, 42}));

    // Linking a chain into itself is refused instead of making a cycle.
    EXPECT_EQ(chain->GetLast()->Insert(chain->GetFirst(), true), nullptr);
    // The count of 9 is 3 + 2 + 2 + 2 nodes, which shows that the refused call left the chain
    // whole.
    EXPECT_EQ(chain->GetFirst()->Count(), 9);

    // Index 3 holds tag 2. Remove deletes that node and joins its neighbours; the chain pointer
    // stays valid because it points to the node tagged 1.
    chain->GetAt(3)->Remove();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(Tags(chain), (std::vector<int>{5, 6, 1, 7, 8, 3, 41, 42}));
    // This deletes the node that front points to, so front must not be used from here on.
    chain->GetFirst()->Remove();
    EXPECT_EQ(Tags(chain), (std::vector<int>{6, 1, 7, 8, 3, 41, 42}));

    // Called on a node in the middle, yet the nodes before it go too: 2 removed, 7 here and 1 in
    // the other chain make 10.
    chain->DeleteChain();
    other->DeleteChain();
    EXPECT_EQ(deleted, 10);
}

TEST(CLinkNodeTest, SortIsStableInBothDirections)
{
    struct Row {
        const char* name;
        std::vector<int> tags;
        bool ascending;
        // Sorting starts at this node and runs to the end; nodes before it keep their places.
        int startIndex;
        std::vector<int> expected;
    };
    // Tags compare as unsigned values, so -1 is the largest one and comes last in ascending order.
    const Row rows[] = {
        {"three ascending", {3, 1, 2}, true, 0, {1, 2, 3}},
        {"three descending", {3, 1, 2}, false, 0, {3, 2, 1}},
        {"single node", {4}, true, 0, {4}},
        {"only the tail moves", {9, 3, 1, 2}, true, 1, {9, 1, 2, 3}},
        {"unsigned order", {-1, 5, 0}, true, 0, {0, 5, -1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int deleted = 0;
        CLinkNode* chain = MakeChain(row.tags, &deleted);
        chain->GetAt(row.startIndex)->Sort(row.ascending);
        EXPECT_EQ(Tags(chain), row.expected);
        chain->DeleteChain();
        EXPECT_EQ(deleted, static_cast<int>(row.tags.size()));
    }

    // Equal keys keep their order: the second field tells the nodes apart.
    struct Keyed : CLinkNode {
        Keyed(int key, int id) : CLinkNode(key), m_id(id) {}
        int m_id;
    };
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        CLinkNode* chain = new Keyed(2, 0);
        chain->Append(new Keyed(1, 1));
        chain->Append(new Keyed(2, 2));
        chain->Append(new Keyed(1, 3));
        chain->Sort(ascending);
        std::vector<int> ids;
        // After the ascending sort the node with id 0 is third, so the walk must start from
        // GetFirst. The cast below holds because the whole chain consists of Keyed nodes.
        for (CLinkNode* n = chain->GetFirst(); n != nullptr; n = n->GetNext())
            ids.push_back(static_cast<Keyed*>(n)->m_id);
        EXPECT_EQ(ids, ascending ? (std::vector<int>{1, 3, 0, 2}) : (std::vector<int>{0, 2, 1, 3}));
        chain->DeleteChain();
    }
}

TEST(CLinkNodeTest, SortOfALongChainDoesNotRecurse)
{
    constexpr int kNodes = 500000;
    int deleted = 0;
    CLinkNode* first = new CountedNode(0, &deleted);
    CLinkNode* last = first;
    // Insert returns the node just added, so the loop carries the end of the chain along and does
    // not have to search for it.
    for (int i = 1; i < kNodes; ++i)
        last = last->Insert(new CountedNode(i, &deleted), true);
    // Ordered input keeps every insertion walk at one step, so this checks depth, not time.
    first->Sort(true);
    EXPECT_EQ(first->GetFirst(), first);
    EXPECT_EQ(first->Count(), kNodes);
    EXPECT_EQ(first->GetLast(), last);
    first->DeleteChain();
    EXPECT_EQ(deleted, kNodes);
}
