#pragma once
// The doubly linked list behind CObList, CPtrList and CStringList: nodes are
// reached through POSITION values that stay valid until their node is removed.

#include "platform/mfc/CException.h"
#include "platform/mfc/WinTypes.h"

#include <cstdint>
#include <utility>

struct TqPosition;
// An opaque place in a collection; null means "none" / "past the end".
using POSITION = TqPosition*;
// Handed out by maps before the first association is visited.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<std::intptr_t>(-1)))

namespace mfc_detail {

template <class T>
class ListBase {
public:
    ListBase() = default;
    ListBase(const ListBase&) = delete;
    ListBase& operator=(const ListBase&) = delete;
    ~ListBase() { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

    // On an empty list these throw CInvalidArgException.
    T& GetHead() { return NonEmpty(m_pHead)->data; }
    const T& GetHead() const { return NonEmpty(m_pHead)->data; }
    T& GetTail() { return NonEmpty(m_pTail)->data; }
    const T& GetTail() const { return NonEmpty(m_pTail)->data; }
    T RemoveHead()
    {
        Node* n = NonEmpty(m_pHead);
        T v = std::move(n->data);
        Unlink(n);
        return v;
    }
    T RemoveTail()
    {
        Node* n = NonEmpty(m_pTail);
        T v = std::move(n->data);
        Unlink(n);
        return v;
    }

    POSITION AddHead(T v) { return InsertBefore(GetHeadPosition(), std::move(v)); }
    POSITION AddTail(T v) { return InsertAfter(GetTailPosition(), std::move(v)); }
    void AddHead(const ListBase* other)
    {
        for (POSITION p = other->GetTailPosition(); p;)
            AddHead(other->GetPrev(p));
    }
    void AddTail(const ListBase* other)
    {
        for (POSITION p = other->GetHeadPosition(); p;)
            AddTail(other->GetNext(p));
    }
    void RemoveAll()
    {
        while (m_pHead)
            Unlink(m_pHead);
    }

    POSITION GetHeadPosition() const { return ToPos(m_pHead); }
    POSITION GetTailPosition() const { return ToPos(m_pTail); }
    // Returns the element at pos and moves pos on (null after the last one).
    T& GetNext(POSITION& pos)
    {
        Node* n = FromPos(pos);
        pos = ToPos(n->next);
        return n->data;
    }
    const T& GetNext(POSITION& pos) const
    {
        Node* n = FromPos(pos);
        pos = ToPos(n->next);
        return n->data;
    }
    T& GetPrev(POSITION& pos)
    {
        Node* n = FromPos(pos);
        pos = ToPos(n->prev);
        return n->data;
    }
    const T& GetPrev(POSITION& pos) const
    {
        Node* n = FromPos(pos);
        pos = ToPos(n->prev);
        return n->data;
    }
    T& GetAt(POSITION pos) { return FromPos(pos)->data; }
    const T& GetAt(POSITION pos) const { return FromPos(pos)->data; }
    void SetAt(POSITION pos, T v) { FromPos(pos)->data = std::move(v); }
    void RemoveAt(POSITION pos) { Unlink(FromPos(pos)); }

    // A null position inserts at the head (InsertBefore) or tail (InsertAfter).
    POSITION InsertBefore(POSITION pos, T v)
    {
        Node* at = pos ? FromPos(pos) : m_pHead;
        Node* n = new Node{std::move(v), at ? at->prev : m_pTail, at};
        if (!at) {
            m_pHead = m_pTail = n;
        } else {
            (at->prev ? at->prev->next : m_pHead) = n;
            at->prev = n;
        }
        ++m_nCount;
        return ToPos(n);
    }
    POSITION InsertAfter(POSITION pos, T v)
    {
        Node* at = pos ? FromPos(pos) : m_pTail;
        Node* n = new Node{std::move(v), at, at ? at->next : m_pHead};
        if (!at) {
            m_pHead = m_pTail = n;
        } else {
            (at->next ? at->next->prev : m_pTail) = n;
            at->next = n;
        }
        ++m_nCount;
        return ToPos(n);
    }

    // The first element equal to v after startAfter (from the head when
    // null), or null.
    template <class U>
    POSITION Find(const U& v, POSITION startAfter = nullptr) const
    {
        for (Node* n = startAfter ? FromPos(startAfter)->next : m_pHead; n; n = n->next) {
            if (n->data == v)
                return ToPos(n);
        }
        return nullptr;
    }
    // The position of the index-th element, or null when out of range.
    POSITION FindIndex(INT_PTR index) const
    {
        if (index < 0 || index >= m_nCount)
            return nullptr;
        Node* n = m_pHead;
        while (index-- > 0)
            n = n->next;
        return ToPos(n);
    }

private:
    struct Node {
        T data;
        Node* prev;
        Node* next;
    };

    static POSITION ToPos(Node* n) { return reinterpret_cast<POSITION>(n); }
    static Node* FromPos(POSITION p)
    {
        if (!p || p == BEFORE_START_POSITION)
            throw CInvalidArgException();
        return reinterpret_cast<Node*>(p);
    }
    static Node* NonEmpty(Node* n)
    {
        if (!n)
            throw CInvalidArgException();
        return n;
    }
    void Unlink(Node* n)
    {
        (n->prev ? n->prev->next : m_pHead) = n->next;
        (n->next ? n->next->prev : m_pTail) = n->prev;
        delete n;
        --m_nCount;
    }

    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
};

} // namespace mfc_detail
