#pragma once

#include <cstdint>

/// The id of a node: a number, or the address of another model object for reference
/// nodes and cell commands, so it is as wide as a pointer.
using VarnelId = std::uintptr_t;

/// Base of every model object of the library: a node of a doubly linked list. A list is
/// the pointer to its first node, kept by its owner, who frees it with DeleteChain.
class VarnelNode {
public:
    explicit VarnelNode(VarnelId id = 0) : m_id(id) {}
    VarnelNode(const VarnelNode&) = delete;
    VarnelNode& operator=(const VarnelNode&) = delete;
    /// Deleting a node deletes only that node; its neighbours keep their links.
    virtual ~VarnelNode() = default;

    virtual VarnelId GetId() const { return m_id; }
    virtual void SetId(VarnelId id) { m_id = id; }
    /// 0 when this node or one after it has the id, else -1.
    virtual int FindId(VarnelId id) const;
    virtual VarnelNode* GetPrev() const { return m_prev; }
    virtual VarnelNode* GetNext() const { return m_next; }
    virtual VarnelNode* GetFirst();
    virtual VarnelNode* GetLast();
    /// Splices the chain starting at `chain` after this node (or before it); returns the
    /// last node of the inserted chain.
    virtual VarnelNode* Insert(VarnelNode* chain, bool after);
    /// Links `node` (or the chain it starts) behind the last node; returns the former last.
    virtual VarnelNode* Append(VarnelNode* node);
    /// Nodes from this one to the end, this one included.
    virtual int Count() const;
    /// Nodes before this one.
    virtual int Index() const;
    /// 0 for null; else the unsigned order of the ids as 1, -1 or 0.
    virtual int Compare(const VarnelNode* other) const;

    /// Unlinks this node, joining its neighbours, and deletes it.
    void Remove();
    /// Unlinks this node, joining its neighbours, and keeps it as a lone node.
    void Unlink();
    /// Deletes the whole chain `node` belongs to; returns null.
    static VarnelNode* DeleteChain(VarnelNode* node);
    /// Cuts the chain in front of the node n steps ahead and returns that node, or
    /// returns null and changes nothing when the chain is shorter.
    VarnelNode* SplitAt(int n);
    /// Cuts the chain behind this node; returns the former next node.
    VarnelNode* DetachNext();
    /// Stable sort of this node and the nodes after it by Compare. Start from GetFirst.
    void SortFrom(bool ascending);
    /// A plain node whose id is the address of `target`, or null.
    static VarnelNode* NewRef(const void* target);

    /// The object a reference node points at.
    template <typename T>
    T* RefTarget() const { return reinterpret_cast<T*>(GetId()); }

private:
    VarnelNode* m_prev = nullptr;
    VarnelNode* m_next = nullptr;
    VarnelId m_id;
};

/// Typed walk over a chain, for `for (T* p : VarnelChain<T>(head))`.
template <typename T>
class VarnelChain {
public:
    explicit VarnelChain(VarnelNode* head) : m_head(head) {}
    class iterator {
    public:
        explicit iterator(VarnelNode* node) : m_node(node) {}
        T* operator*() const { return static_cast<T*>(m_node); }
        iterator& operator++()
        {
            m_node = m_node->GetNext();
            return *this;
        }
        bool operator!=(const iterator& other) const { return m_node != other.m_node; }

    private:
        VarnelNode* m_node;
    };
    iterator begin() const { return iterator(m_head); }
    iterator end() const { return iterator(nullptr); }

private:
    VarnelNode* m_head;
};

/// Appends `node` to the list whose first node is `head`, making it the head of an empty
/// list; returns `node` (null stays null). Not for self-sorting chains such as cells.
template <typename T>
T* VarnelAppend(T*& head, T* node)
{
    if (node) {
        if (head)
            head->Append(node);
        else
            head = node;
    }
    return node;
}
