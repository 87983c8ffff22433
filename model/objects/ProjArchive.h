#pragma once
// How the model reads object references and owned lists from an archive:
// every reference is class-checked, every list count is bounded by the bytes
// left before anything is allocated, and the active CProjLoadScope learns of
// every object read so that nothing read is leaked or owned twice.

#include "model/objects/CDvdProjObj.h"
#include "model/objects/CProjLoadScope.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/ListBase.h"

#include <set>
#include <type_traits>

namespace ProjArchive {

/// The smallest record of an object reference: its 16-bit tag.
constexpr ULONGLONG kMinReferenceBytes = 2;

/// Reads an object reference of class T (or derived, or none); anything else
/// raises CArchiveException::badClass.
template <class T>
    requires std::is_base_of_v<CObject, T>
T* ReadProjRef(CArchive& ar)
{
    CProjLoadScope* scope = CProjLoadScope::Active();
    const std::uint64_t mark = scope ? scope->GetSequence() : 0;
    T* object = static_cast<T*>(ar.ReadObject(RUNTIME_CLASS(T)));
    // Only an object that began reading during this call is new; a
    // back-reference may name an object still being read further up.
    if (object && scope && scope->StartedAfter(object, mark))
        scope->Completed(object);
    return object;
}

/// Writes a list of objects of class T: count, then a reference per element.
template <class T, class List>
    requires std::is_base_of_v<CObject, T>
void WriteList(CArchive& ar, const List& list)
{
    ar.WriteCount(static_cast<ULONGLONG>(list.GetCount()));
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const T* element = static_cast<const T*>(list.GetNext(pos));
        ar << static_cast<const CObject*>(element);
    }
}

/// Reads a list of objects that owner owns: count, then references of class
/// T. append(T*) puts an element at the end of the owner's list; drop(T*)
/// takes it out again without deleting it. A missing element, an element of
/// another class and an element that a list owns already raise
/// CArchiveException (badIndex, badClass).
template <class T, class Append, class Drop>
    requires std::is_base_of_v<CObject, T>
void ReadOwnedList(CArchive& ar, const CObject& owner, Append append, Drop drop)
{
    const ULONGLONG count = ar.ReadCount();
    ar.CheckCount(count, kMinReferenceBytes);
    CProjLoadScope* scope = CProjLoadScope::Active();
    std::set<const T*> seen; // without a scope, duplicates within the list at least
    for (ULONGLONG i = 0; i < count; ++i) {
        T* element = ReadProjRef<T>(ar);
        if (!element)
            throw CArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        const bool fresh = scope ? scope->Adopt(element, &owner, [drop, element] { drop(element); })
                                 : seen.insert(element).second;
        if (!fresh)
            throw CArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        append(element);
    }
}

/// ReadOwnedList into a list of pointers (CPtrList or CObList) that holds
/// the elements as T*.
template <class T, class List>
    requires std::is_base_of_v<CObject, T>
void ReadOwnedList(CArchive& ar, const CObject& owner, List& list)
{
    ReadOwnedList<T>(
        ar, owner, [&list](T* element) { list.AddTail(element); },
        [&list](T* element) {
            if (POSITION pos = list.Find(element))
                list.RemoveAt(pos);
        });
}

/// Empties an owner's list of T*, deleting each element through
/// CProjLoadScope::DeleteOwned.
template <class T, class List>
    requires std::is_base_of_v<CObject, T>
void DeleteOwnedList(List& list)
{
    while (!list.IsEmpty())
        CProjLoadScope::DeleteOwned(static_cast<T*>(list.RemoveHead()));
}

} // namespace ProjArchive
