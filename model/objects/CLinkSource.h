#pragma once
// The other side of link registration: the targets an object points at, one
// entry per registered pointer field. A holder changes a registered field
// always as Unlink(old), store, Link(new).

#include <vector>

class CLinkTarget;

class CLinkSource {
public:
    CLinkSource() = default;
    /// Withdraws every registration: each target forgets this holder.
    virtual ~CLinkSource();
    CLinkSource(const CLinkSource&) = delete;
    CLinkSource& operator=(const CLinkSource&) = delete;

    /// A target dies: every occurrence leaves the own list, then the holder
    /// clears its fields through OnLinkTargetDeleted.
    virtual void OnTargetDying(CLinkTarget* target);
    /// Registers one field's target; nothing for null or when CanLink refuses.
    void Link(CLinkTarget* target);
    /// Withdraws one registration; nothing for null or an unlisted target.
    void Unlink(CLinkTarget* target);
    virtual bool CanLink(const CLinkTarget* target) const = 0;
    /// Clears every field of the holder that points at the dying target.
    virtual void OnLinkTargetDeleted(CLinkTarget* target) = 0;

    int GetLinkCount() const { return static_cast<int>(m_targets.size()); }
    /// How often the target is registered by this holder.
    int CountLinks(const CLinkTarget* target) const;

private:
    std::vector<CLinkTarget*> m_targets;
};

/// A link source embedded in an object that makes both decisions itself:
/// the owner offers CanLink(const CLinkTarget*) and
/// OnLinkTargetDeleted(CLinkTarget*).
template <class Owner>
class CLinkSourceOf final : public CLinkSource {
public:
    explicit CLinkSourceOf(Owner& owner) : m_owner(owner) {}
    bool CanLink(const CLinkTarget* target) const override { return m_owner.CanLink(target); }
    void OnLinkTargetDeleted(CLinkTarget* target) override { m_owner.OnLinkTargetDeleted(target); }

private:
    Owner& m_owner;
};
