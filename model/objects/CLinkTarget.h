#pragma once
// One side of link registration: the holders that point at a jump target.
// Every pointer field that refers to a jump target is registered here, so
// that the target can tell each holder when it dies and no such pointer
// ever outlives what it points at.

#include <vector>

class CLinkSource;

class CLinkTarget {
public:
    CLinkTarget() = default;
    /// Tells every holder, in list order, that this target dies
    /// (CLinkSource::OnTargetDying); each clears its fields that point here.
    virtual ~CLinkTarget();
    CLinkTarget(const CLinkTarget&) = delete;
    CLinkTarget& operator=(const CLinkTarget&) = delete;

    /// True when at least one holder points at the object.
    virtual bool HasReferences() const;
    /// Lists the holder once more: a holder is listed once per field.
    virtual void AddReference(CLinkSource* holder);
    /// Removes the first occurrence of the holder.
    virtual void RemoveReference(CLinkSource* holder);
    /// Removes every occurrence of the holder.
    virtual void RemoveAllReferences(CLinkSource* holder);

    int GetReferenceCount() const { return static_cast<int>(m_holders.size()); }
    /// How often the holder is listed.
    int CountReferences(const CLinkSource* holder) const;

private:
    std::vector<CLinkSource*> m_holders;
};
