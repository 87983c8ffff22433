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
// targets went so.

#include "platform/mfc/CObject.h"
#include "platform/mfc/WinTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDvdProject;
class CDvdProjObj;

class CCopiedObjects : public CObject {
public:
    /// Records the copies (the objects' Clones, links among them already
    /// mapped) with the project's objects they point at, and lets them go
    /// (with no project, links outside the copies are none when taken).
    CCopiedObjects(CDvdProject* project, std::vector<std::unique_ptr<CDvdProjObj>> copies);
    ~CCopiedObjects() override;
    CCopiedObjects(const CCopiedObjects&) = delete;
    CCopiedObjects& operator=(const CCopiedObjects&) = delete;

    /// True when the first copy is of the class or one derived from it:
    /// what kind of object waits. The copies themselves live only in the
    /// record, so no object counts as jumped to for a copy waiting.
    bool Holds(const CRuntimeClass* base) const;

    struct Taken {
        std::vector<std::unique_ptr<CDvdProjObj>> objects; // in the order copied
        int goneTargets = 0; // jump targets named that the project no longer holds
    };
    /// Fresh copies whose links name the project's objects of the identities
    /// the copied ones named. Empty when the record cannot be read.
    Taken Take(CDvdProject* project) const;

private:
    struct Outside {
        const CRuntimeClass* rc;
        std::uint64_t identity;
    };

    const CRuntimeClass* m_firstClass = nullptr;
    std::vector<Outside> m_outside; // the project's objects, as the record maps them
    std::vector<BYTE> m_record;
};
