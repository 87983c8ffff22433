#pragma once
// The kind of a selectable project object, embedded in every such object.
// The application state holds its current object through this part, so the
// part's destructor can move the current object away from a dying object.

/// Object kinds: 0 the project, 1 menu, 2 drop zone, 3 menu button, 4 menu
/// text, 5 track, 6 chapter mark, 7 play list, 8 track subpicture, 9 menu
/// background.
class CDvdKindTag {
public:
    explicit CDvdKindTag(int kind) : m_kind(kind) {}
    CDvdKindTag(const CDvdKindTag& other) : m_kind(other.m_kind) {}
    // A copy keeps its own identity; only the kind is taken over.
    CDvdKindTag& operator=(const CDvdKindTag& other)
    {
        m_kind = other.m_kind;
        return *this;
    }
    /// Tells the application state that this object dies (CGlobal::ReplaceCurrentObject).
    virtual ~CDvdKindTag();

    int GetKind() const { return m_kind; }
    /// 1 for items of a menu (kinds 2, 3, 4), 5 for parts of a track (6, 8),
    /// 0 for every other kind.
    int GetParentKind() const;

private:
    int m_kind;
};
