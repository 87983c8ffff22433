#pragma once
// The growable array behind CDWordArray and CStringArray. Indices out of
// range throw CInvalidArgException instead of touching memory.

#include "platform/mfc/CException.h"
#include "platform/mfc/WinTypes.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace mfc_detail {

template <class T>
class ArrayBase {
public:
    ArrayBase() = default;
    ArrayBase(const ArrayBase&) = delete;
    ArrayBase& operator=(const ArrayBase&) = delete;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_data.empty(); }
    // New elements are value-initialised (0, empty string). growBy is
    // accepted for compatibility; the vector chooses its own growth.
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1)
    {
        (void)growBy;
        if (newSize < 0)
            throw CInvalidArgException();
        m_data.resize(static_cast<std::size_t>(newSize));
    }
    void RemoveAll() { m_data.clear(); }
    void FreeExtra() { m_data.shrink_to_fit(); }

    const T& GetAt(INT_PTR i) const { return m_data[Checked(i)]; }
    void SetAt(INT_PTR i, const T& v) { m_data[Checked(i)] = v; }
    T& ElementAt(INT_PTR i) { return m_data[Checked(i)]; }
    const T& ElementAt(INT_PTR i) const { return m_data[Checked(i)]; }
    T& operator[](INT_PTR i) { return ElementAt(i); }
    const T& operator[](INT_PTR i) const { return GetAt(i); }
    T* GetData() { return m_data.data(); }
    const T* GetData() const { return m_data.data(); }

    // Grows the array to reach i when needed.
    void SetAtGrow(INT_PTR i, const T& v)
    {
        if (i < 0)
            throw CInvalidArgException();
        if (i >= GetSize())
            SetSize(i + 1);
        m_data[static_cast<std::size_t>(i)] = v;
    }
    INT_PTR Add(const T& v)
    {
        m_data.push_back(v);
        return GetUpperBound();
    }
    // Returns the index of the first element appended.
    INT_PTR Append(const ArrayBase& other)
    {
        const INT_PTR at = GetSize();
        m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end());
        return at;
    }
    void Copy(const ArrayBase& other)
    {
        if (&other != this)
            m_data = other.m_data;
    }
    // Inserting past the end first grows the array up to index.
    void InsertAt(INT_PTR index, const T& v, INT_PTR count = 1)
    {
        if (index < 0 || count < 0)
            throw CInvalidArgException();
        if (index > GetSize())
            SetSize(index);
        m_data.insert(m_data.begin() + index, static_cast<std::size_t>(count), v);
    }
    void InsertAt(INT_PTR start, const ArrayBase* other)
    {
        if (start < 0 || !other)
            throw CInvalidArgException();
        if (start > GetSize())
            SetSize(start);
        const std::vector<T> copy = other->m_data; // other may be this array
        m_data.insert(m_data.begin() + start, copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR index, INT_PTR count = 1)
    {
        if (index < 0 || count < 0 || index + count > GetSize())
            throw CInvalidArgException();
        m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
    }

protected:
    std::vector<T> m_data;

private:
    std::size_t Checked(INT_PTR i) const
    {
        if (i < 0 || i >= GetSize())
            throw CInvalidArgException();
        return static_cast<std::size_t>(i);
    }
};

} // namespace mfc_detail
