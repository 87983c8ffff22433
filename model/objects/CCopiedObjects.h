#pragma once
// What Copy and Cut leave for Paste: copies of project objects (menus, tracks,
// play lists, or items of a menu) as they were when copied.
//
// A copy points at objects outside itself (a button's jump target, a menu's
// return target, a play list's tracks). Undo and redo replace every object of
// the project with one read back from a snapshot, and the objects a copy
// pointed at die with their links; so the copies are kept as records in
// which each object outside them stands by the identity undo and redo hand
// on (CDvdProjObj::GetIdentity). Take reads fresh copies that point at the
// project's objects of those identities; an object the project no longer
// holds (deleted, not undone) is none in them, and Take says how many jump
// targets went so, and why: deleted since the copy, or of the project open
// at the copy when another has been opened since.
//
// Items copied together stay together: a copy's jump to another item of
// the copy, whose original is gone by the paste (cut, or deleted since), is
// handed to the paster to lead to the pasted copy of that item. While the
// original is there the jump keeps leading to it, as a copy's does.

#include "platform/mfc/CObject.h"
#include "platform/mfc/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CDvdProject;
class CDvdProjObj;

class CCopiedObjects : public CObject {
public:
    /// Records the copies (the objects' Clones, links among them already
    /// mapped) with the project's objects they point at, and lets them go
    /// (with no project, links outside the copies are none when taken).
    /// copiedWith names the project's objects that a copy stands for once
    /// pasted (a copied button's proxy, by the index of the button's copy);
    /// cut says the originals are being taken out of the project.
    CCopiedObjects(CDvdProject* project, std::vector<std::unique_ptr<CDvdProjObj>> copies,
                   const std::map<const CDvdProjObj*, std::size_t>& copiedWith = {}, bool cut = false);
    ~CCopiedObjects() override;
    CCopiedObjects(const CCopiedObjects&) = delete;
    CCopiedObjects& operator=(const CCopiedObjects&) = delete;

    /// True when the first copy is of the class or one derived from it:
    /// what kind of object waits. The copies themselves live only in the
    /// record, so no object counts as jumped to for a copy waiting.
    bool Holds(const CRuntimeClass* base) const;

    /// A jump of one taken button to another taken object, by their indices
    /// in Taken::objects: the paster leads it to the pasted copy of `to`.
    struct InnerJump {
        std::size_t from;
        std::size_t to;
    };
    struct Taken {
        std::vector<std::unique_ptr<CDvdProjObj>> objects; // in the order copied
        int goneTargets = 0; // jump targets named that the project no longer holds
        int otherProject = 0; // of those, the ones of a project opened over since
        std::vector<InnerJump> innerJumps; // none in objects until the paster sets them
        bool cut = false; // the originals were cut
    };
    /// Fresh copies whose links name the project's objects of the identities
    /// the copied ones named. Empty when the record cannot be read.
    Taken Take(CDvdProject* project) const;

private:
    struct Outside {
        const CRuntimeClass* rc;
        std::uint64_t identity;
        std::ptrdiff_t copy; // the copy that stands for it once pasted; -1 none
    };

    const CRuntimeClass* m_firstClass = nullptr;
    std::uint64_t m_epoch = 0; // the copied project's history epoch
    bool m_cut = false;
    std::vector<Outside> m_outside; // the project's objects, as the record maps them
    std::vector<BYTE> m_record;
};
