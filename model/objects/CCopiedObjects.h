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
    /// Keeps the copies (the objects' Clones, links among them already
    /// mapped), recording them with the project's objects they point at
    /// (with no project, links outside the copies are none when taken).
    CCopiedObjects(CDvdProject* project, std::vector<std::unique_ptr<CDvdProjObj>> copies);
    ~CCopiedObjects() override;
    CCopiedObjects(const CCopiedObjects&) = delete;
    CCopiedObjects& operator=(const CCopiedObjects&) = delete;

    /// The copies as taken: what kinds of objects wait, their sizes. Their
    /// links may be gone by now; paste what Take gives.
    const std::vector<std::unique_ptr<CDvdProjObj>>& GetCopies() const { return m_copies; }
    /// The first copy, or null.
    CDvdProjObj* GetFirst() const { return m_copies.empty() ? nullptr : m_copies.front().get(); }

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

    std::vector<std::unique_ptr<CDvdProjObj>> m_copies;
    std::vector<Outside> m_outside; // the project's objects, as the record maps them
    std::vector<BYTE> m_record;
};
