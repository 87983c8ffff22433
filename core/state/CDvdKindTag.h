#pragma once
// The kind of a selectable project object, embedded in every such object.
// The application state holds its current object through this part, so the
// part's destructor can move the current object away from a dying object.

class CObject;

/// Object kinds: 0 the project, 1 menu, 2 drop zone, 3 menu button, 4 menu
/// text, 5 track, 6 chapter mark, 7 play list, 8 track subpicture, 9 menu
/// background.
///
/// The tag also records the object it is embedded in, so that whoever holds
/// the current object can get back to it; the owning class sets it when it
/// builds its tag, and users check the object's class before using it.
class CDvdKindTag {
public:
    explicit CDvdKindTag(int kind, CObject* owner = nullptr) : m_kind(kind), m_owner(owner) {}
    // A copy keeps its own identity and owner; only the kind is taken over.
    CDvdKindTag(const CDvdKindTag& other) : m_kind(other.m_kind) {}
    CDvdKindTag& operator=(const CDvdKindTag& other)
    {
        m_kind = other.m_kind;
        return *this;
    }
    /// Tells the application state that this object dies (CGlobal::ReplaceCurrentObject).
    virtual ~CDvdKindTag();

    int GetKind() const { return m_kind; }
    /// The object the tag is embedded in; null when its class named none.
    CObject* GetOwner() const { return m_owner; }
    /// 1 for items of a menu (kinds 2, 3, 4), 5 for parts of a track (6, 8),
    /// 0 for every other kind.
    int GetParentKind() const;

private:
    int m_kind;
    CObject* m_owner = nullptr;  // the embedding object, not owned
};
