/*
 * Tests the doubly linked node that the chains of this library are built from. Small chains are
 * made on the heap, changed by one operation, then read back through the forward links, with the
 * backward links checked separately. Nodes stay the same objects while they are relinked, so the
 * tests keep plain pointers to them from before the change. Each chain is freed by one DeleteChain
 * call from any of its nodes, and a split or detached part needs a call of its own.
 */
#include "varnel/VarnelNode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Adds one to a counter shared by the chain whenever a node is destroyed, so a test can see
// exactly when nodes die. Without a counter it behaves like a plain node.
struct Tracked : VarnelNode {
    explicit Tracked(VarnelId id, int* deaths = nullptr) : VarnelNode(id), m_deaths(deaths) {}
    ~Tracked() override
    {
        if (m_deaths)
            ++*m_deaths;
    }
    int* m_deaths;
};

// Returns the first node, or null for an empty list; the caller has to free the chain.
VarnelNode* MakeChain(std::initializer_list<VarnelId> ids, int* deaths = nullptr)
{
    VarnelNode* head = nullptr;
    for (VarnelId id : ids) {
        auto* n = new Tracked(id, deaths);
        if (head)
            head->Append(n);
        else
            head = n;
    }
    return head;
}

std::vector<VarnelNode*> Nodes(VarnelNode* head)
{
    std::vector<VarnelNode*> v;
    for (VarnelNode* p = head; p; p = p->GetNext())
        v.push_back(p);
    return v;
}

// Links must agree in both directions.
void ExpectConsistent(VarnelNode* head)
{
    ASSERT_EQ(head->GetPrev(), nullptr);
    for (VarnelNode* p = head; p->GetNext(); p = p->GetNext())
        ASSERT_EQ(p->GetNext()->GetPrev(), p);
}

} // namespace

TEST(VarnelNodeTest, CountsIndexesAndFinds)
{
    VarnelNode lone(7);
    EXPECT_EQ(lone.Count(), 1);
    EXPECT_EQ(lone.Index(), 0);

    VarnelNode* head = MakeChain({5, 6, 7, 8});
    auto nodes = Nodes(head);
    EXPECT_EQ(head->Count(), 4);
    EXPECT_EQ(nodes[2]->Index(), 2);
    // Count runs from the node to the end, while Index counts the nodes before it.
    EXPECT_EQ(nodes[2]->Count(), 2);
    EXPECT_EQ(nodes[3]->GetFirst(), head);
    EXPECT_EQ(head->GetLast(), nodes[3]);
    // 0 only says that the id was found; it is no distance, as 8 lies two nodes further on.
    EXPECT_EQ(nodes[1]->FindId(8), 0);
    EXPECT_EQ(nodes[2]->FindId(5), -1); // only forward from here
    EXPECT_EQ(nodes[0]->Compare(nodes[1]), -1);
    EXPECT_EQ(nodes[1]->Compare(nodes[0]), 1);
    EXPECT_EQ(nodes[1]->Compare(nullptr), 0);
    VarnelNode::DeleteChain(nodes[2]);
}

TEST(VarnelNodeTest, CompareIsUnsignedOverTheWholeId)
{
    // With all bits set this is the largest id; read as a signed number it would be -1 and sort
    // below 1.
    VarnelNode big(~VarnelId{0});
    VarnelNode small(1);
    EXPECT_EQ(big.Compare(&small), 1);
    static_assert(sizeof(VarnelId) >= sizeof(void*), "an id must hold a pointer");
    int target = 0;
    // The node keeps the address as its id and does not own the target, which is a local variable
    // here.
    VarnelNode* ref = VarnelNode::NewRef(&target);
    EXPECT_EQ(ref->RefTarget<int>(), &target);
    delete ref;
}

TEST(VarnelNodeTest, InsertsChainsBeforeAndAfter)
{
    VarnelNode* head = MakeChain({1, 4});
    VarnelNode* mid = MakeChain({2, 3});
    // With true the chain goes in after the node, and the last node put in is returned. With false
    // it goes in front, so here the chain then begins at the new node and no longer at head.
    VarnelNode* last = head->Insert(mid, true);
    EXPECT_EQ(last->GetId(), 3u);
    VarnelNode* front = MakeChain({0});
    head->Insert(front, false);
    std::vector<VarnelId> ids;
    for (VarnelNode* n : Nodes(front))
        ids.push_back(n->GetId());
    EXPECT_EQ(ids, (std::vector<VarnelId>{0, 1, 2, 3, 4}));
    ExpectConsistent(front);
    // Append returns the node that was last before the call, 4, and not the one just added.
    EXPECT_EQ(front->Append(MakeChain({9}))->GetId(), 4u);
    VarnelNode::DeleteChain(head);
}

TEST(VarnelNodeTest, SplitAtLeavesTheFirstNInPlace)
{
    struct Row {
        const char* name;
        int length;
        bool splits;
    };
    // 127 and 128 are the two sides of the limit: with exactly 127 nodes nothing is left over and
    // the result is null.
    for (const Row& row : {Row{"127 nodes", 127, false}, Row{"128 nodes", 128, true}}) {
        SCOPED_TRACE(row.name);
        VarnelNode* head = nullptr;
        for (int i = 0; i < row.length; ++i) {
            auto* n = new VarnelNode(static_cast<VarnelId>(i + 1));
            head ? (void)head->Append(n) : (void)(head = n);
        }
        VarnelNode* rest = head->SplitAt(127);
        if (row.splits) {
            ASSERT_NE(rest, nullptr);
            // Ids start at 1, so the node at index 127 carries id 128.
            EXPECT_EQ(rest->GetId(), 128u);
            EXPECT_EQ(rest->GetPrev(), nullptr);
            EXPECT_EQ(head->Count(), 127);
            VarnelNode::DeleteChain(rest);
        } else {
            EXPECT_EQ(rest, nullptr);
            EXPECT_EQ(head->Count(), 127);
        }
        VarnelNode::DeleteChain(head);
    }
}

TEST(VarnelNodeTest, DetachNextRemoveAndDeleteChain)
{
    int deaths = 0;
    VarnelNode* head = MakeChain({1, 2, 3, 4}, &deaths);
    auto nodes = Nodes(head);
    // Remove unlinks the node and deletes it, so nodes[1] must not be used after this line.
    nodes[1]->Remove();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(head->GetNext(), nodes[2]);
    EXPECT_EQ(nodes[2]->GetPrev(), head);
    VarnelNode* tail = nodes[2]->DetachNext();
    EXPECT_EQ(tail, nodes[3]);
    EXPECT_EQ(nodes[2]->GetNext(), nullptr);
    EXPECT_EQ(tail->GetPrev(), nullptr);
    EXPECT_EQ(tail->DetachNext(), nullptr);
    // The chain now holds only 1 and 3, so two more nodes die and the count goes from 1 to 3. The
    // detached 4 is untouched.
    EXPECT_EQ(VarnelNode::DeleteChain(nodes[2]), nullptr); // from any node of the chain
    EXPECT_EQ(deaths, 3);
    VarnelNode::DeleteChain(tail);
    EXPECT_EQ(deaths, 4);
}

TEST(VarnelNodeTest, SortIsStableInBothDirections)
{
    struct Row {
        const char* name;
        bool ascending;
        std::vector<VarnelId> expected;
        std::vector<int> tags; // original positions, to see stability
    };
    // The two nodes with id 1 started at positions 1 and 3 and keep that order both ways. Merely
    // reversing the ascending result would give 3 before 1.
    const Row rows[] = {
        {"ascending", true, {1, 1, 2, 3}, {1, 3, 2, 0}},
        {"descending", false, {3, 2, 1, 1}, {0, 2, 1, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VarnelNode* head = MakeChain({3, 1, 2, 1});
        auto before = Nodes(head);
        head->SortFrom(row.ascending);
        // Sorting may move another node to the front, so the new start is looked up from a node
        // known before.
        VarnelNode* first = before[0]->GetFirst();
        ExpectConsistent(first);
        std::vector<VarnelId> ids;
        std::vector<int> tags;
        for (VarnelNode* n : Nodes(first)) {
            ids.push_back(n->GetId());
            for (int i = 0; i < 4; ++i)
                if (before[i] == n)
                    tags.push_back(i);
        }
        EXPECT_EQ(ids, row.expected);
        EXPECT_EQ(tags, row.tags);
        VarnelNode::DeleteChain(first);
    }
}

TEST(VarnelNodeTest, SortFromTheMiddleKeepsThePrefix)
{
    VarnelNode* head = MakeChain({9, 3, 1, 2});
    // 9 comes before the starting node, so it keeps its place although it is the largest id.
    head->GetNext()->SortFrom(true);
    std::vector<VarnelId> ids;
    for (VarnelNode* n : Nodes(head))
        ids.push_back(n->GetId());
    EXPECT_EQ(ids, (std::vector<VarnelId>{9, 1, 2, 3}));
    ExpectConsistent(head);
    VarnelNode::DeleteChain(head);
}
