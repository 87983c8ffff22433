#pragma once
// Bookkeeping while a project graph is read from an archive.
//
// References create objects wherever they first meet them, so an object can
// be made long before the list that owns it is read, or, in a damaged file,
// never be listed at all. The scope that reads a whole graph (the project's
// Serialize, a reader of objects outside a project) keeps one of these
// alive on its thread for the duration of the read:
//   - objects that references create and no list adopts are deleted when
//     the scope ends, instead of leaking;
//   - an object is adopted by one list only;
//   - a list may adopt an object whose own record is still being read (an
//     ancestor in the nesting); if that read then fails, the archive deletes
//     the object and the scope takes it out of the list again, and an owner
//     that dies meanwhile leaves it to the archive (DeleteOwned).
//
// Object references of the model are read through ReadProjRef and lists of
// owned objects through ReadOwnedList (ProjArchive.h); owners delete their
// children through DeleteOwned. Besides project objects, owned parts that
// are plain serializable objects (a track's subpictures) take part the same
// way: they report Started when their record begins and Forget when they die. Nothing here is shared between threads: each
// thread has its own active scope.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <utility>
#include <vector>

class CObject;

class CProjLoadScope {
public:
    /// Becomes the thread's active scope; the previous one returns when this
    /// one ends.
    CProjLoadScope();
    /// Deletes every object read through the scope that no list adopted.
    ~CProjLoadScope();
    CProjLoadScope(const CProjLoadScope&) = delete;
    CProjLoadScope& operator=(const CProjLoadScope&) = delete;

    /// The thread's active scope, or null.
    static CProjLoadScope* Active();

    /// An object begins reading its record (its Serialize, when loading).
    void Started(CObject* object);
    /// A running number that grows with every Started call.
    std::uint64_t GetSequence() const { return m_sequence; }
    /// True when the object began reading after the sequence value mark: a
    /// reference read since then created it.
    bool StartedAfter(const CObject* object, std::uint64_t mark) const;
    /// The archive handed out a newly read object: its record is complete.
    void Completed(CObject* object);
    /// True while the object's record is being read.
    bool IsInProgress(const CObject* object) const;

    /// Marks the object as owned by owner's list. While its record is still
    /// being read, drop takes it out of that list should it die unfinished.
    /// False when a list owns it already, and when the object is the owner
    /// or owns it, directly or further up: ownership never runs in a circle.
    bool Adopt(CObject* object, const CObject* owner, std::function<void()> drop);
    bool IsOwned(const CObject* object) const;
    /// Objects read but not adopted so far.
    int GetLooseCount() const { return m_looseCount; }

    /// Every dying object that reports Started reports here (its destructor).
    void Forget(CObject* object);

    /// How an owner deletes a child of its list: an object whose record is
    /// still being read is left to the archive that is reading it.
    static void DeleteOwned(CObject* child);

    /// What make() answers for (tag, id), made on the first call of the read
    /// and kept until the scope ends: settings every object made by the read
    /// starts with and the file then overrides are read once, not once an
    /// object (tag: any address the caller owns).
    template <class T, class Make>
    const T& Once(const void* tag, int id, Make&& make)
    {
        std::shared_ptr<void>& held = m_once[{tag, id}];
        if (!held)
            held = std::make_shared<T>(make());
        return *static_cast<const T*>(held.get());
    }

private:
    // What the scope knows of one object. A whole project's read meets tens of
    // thousands of objects, so everything sits in one hashed record each, and
    // the children of an owner are a list threaded through their records.
    struct Record {
        const CObject* object = nullptr;
        std::uint64_t started = 0; // 0: never started
        bool completed = false;
        bool loose = false; // completed, not owned
        Record* owner = nullptr;
        Record* firstChild = nullptr;
        Record* prevSibling = nullptr;
        Record* nextSibling = nullptr;
    };

    Record& RecordOf(const CObject* object);
    Record* Find(const CObject* object);
    const Record* Find(const CObject* object) const;
    void Disown(Record& record);
    void SetLoose(Record& record, bool loose);

    struct Pending {
        CObject* child;
        const CObject* owner;
        std::function<void()> drop;
    };

    CProjLoadScope* m_previous;
    std::uint64_t m_sequence = 0;
    // Records come from an arena that goes with the scope: a read makes them
    // by the ten thousand and drops them all at once.
    std::pmr::monotonic_buffer_resource m_arena;
    std::pmr::unordered_map<const CObject*, Record> m_records{&m_arena}; // node-based: records stay put
    int m_looseCount = 0;
    std::vector<Pending> m_pending; // adopted while in progress
    std::map<std::pair<const void*, int>, std::shared_ptr<void>> m_once;
};
