#pragma once
// A node that chains itself into a doubly linked list with no separate list object.
// The chain owns its nodes: Remove and DeleteChain delete them through the virtual destructor.

class CLinkNode {
public:
    explicit CLinkNode(int tag = 0);
    virtual ~CLinkNode();

    CLinkNode(const CLinkNode&) = delete;
    CLinkNode& operator=(const CLinkNode&) = delete;
    CLinkNode(CLinkNode&&) = delete;
    CLinkNode& operator=(CLinkNode&&) = delete;

    virtual int GetTag() const;
    virtual void SetTag(int tag);
    // 0 when this node or one after it has the tag, else -1 (never an index).
    virtual int FindTag(int tag) const;
    virtual CLinkNode* GetPrev() const;
    virtual CLinkNode* GetNext() const;
    virtual CLinkNode* GetFirst();
    virtual CLinkNode* GetLast();
    // Links the chain from `chain` to its last node right after (or before) this node and
    // returns that last node; `chain` is first cut from any node before it. A chain that holds
    // this node cannot be linked into itself: the call then changes nothing and returns null.
    virtual CLinkNode* Insert(CLinkNode* chain, bool after);
    // Links `node` (with whatever follows it) after the last node of this chain; returns the
    // last node before the append.
    virtual CLinkNode* Append(CLinkNode* node);
    // Unlinks this node, joining its neighbours, and deletes it.
    virtual void Remove();
    // Nodes from this one to the end, this one included.
    virtual int Count() const;
    // True when `node` is one of the nodes after this one.
    virtual bool Contains(const CLinkNode* node) const;
    // Number of nodes before this one.
    virtual int GetIndex() const;
    // The node `index` steps after the first; null past the end; a negative index gives the first.
    virtual CLinkNode* GetAt(int index);
    // 1, 0 or -1 as this tag is above, equal to or below the other's (unsigned); 0 for null.
    virtual int Compare(const CLinkNode* other) const;

    // Deletes every node of the chain this node belongs to, this one included.
    void DeleteChain();
    // Stable insertion sort of this node and the nodes after it by Compare. The nodes before
    // this one stay; this node may move, so callers find the new first node with GetFirst.
    void Sort(bool ascending);

private:
    void Unlink();
    void LinkBefore(CLinkNode* node);
    void LinkAfter(CLinkNode* node);

    CLinkNode* m_prev = nullptr;
    CLinkNode* m_next = nullptr;
    int m_tag = 0;
};
