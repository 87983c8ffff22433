#pragma once
// The undo history of a project: whole-project snapshots in memory files, a
// bounded undo list whose head is the current state, and a redo list.
//
// The project owns one and fills in the three owner operations. Snapshots
// hold only the project's object graph (no file header, no alias tables) and
// read back as file version 1.0.

#include "platform/mfc/CFile.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

#include <cstdint>
#include <deque>
#include <memory>

class CArchive;

class CUndoHistory {
public:
    /// Growth step of each snapshot's memory file, in bytes.
    static constexpr UINT kGrowth = 0x8000;
    /// Undoable steps kept: the undo list holds at most kDepth + 1 snapshots.
    static constexpr int kDepth = 4;
    /// Buffer size of the archives that write and read snapshots.
    static constexpr int kArchiveBuffer = 4096;

    CUndoHistory();
    virtual ~CUndoHistory();
    CUndoHistory(const CUndoHistory&) = delete;
    CUndoHistory& operator=(const CUndoHistory&) = delete;
    CUndoHistory(CUndoHistory&&) = delete;
    CUndoHistory& operator=(CUndoHistory&&) = delete;

    /// Stores the owner as the new current state and empties the redo list;
    /// the oldest snapshot goes when the list would exceed kDepth + 1. While
    /// suspended nothing is stored, but the step is owed: HasOwedStep() answers true until a snapshot is taken. Failures
    /// throw the class library's memory, file or archive exceptions, with the
    /// lists unchanged. name, when given, names the step in the Undo and
    /// Redo items ("Move Track"); an owed step has none.
    void Snapshot(const CString& name = CString());
    /// The name of the step Undo takes back: the current state's, unless a
    /// change not yet recorded is owed (Undo takes back that one). Empty for
    /// an unnamed step or when there is nothing to undo.
    CString GetUndoName() const;
    /// The name of the step Redo gives back; empty when unnamed or none.
    CString GetRedoName() const;
    /// True when a change was reported while the history was suspended (an
    /// edit or drag in progress) and no snapshot has recorded it since.
    bool HasOwedStep() const { return m_owed; }
    /// Takes the owed step now, when one is owed and the history is not
    /// suspended: an edit in progress becomes one undo step of its own.
    void TakeOwedStep();
    /// Deletes every snapshot of both lists. The history starts afresh: a new
    /// or opened project's, with an epoch of its own.
    void Clear();
    /// Unique in the process to this history since its last Clear: tells the
    /// project as opened (undo and redo keep it) from one opened after it.
    std::uint64_t GetEpoch() const { return m_epoch; }
    /// Makes the owner the state stored in snapshot. The snapshot is read
    /// into a fresh project first (LoadOwnerFresh), so a snapshot that cannot
    /// be read leaves the owner untouched; the result is false then.
    /// Notifies nobody: callers broadcast.
    bool Restore(CMemFile& snapshot);

    /// Steps back: an owed step is taken first (so the edit in progress is
    /// what goes back), then the current state moves to the redo list and the
    /// one before it is restored. False, with nothing changed, when there is
    /// no earlier state or it cannot be read.
    bool Undo();
    /// Steps forward again; false, with nothing changed, when the redo list is
    /// empty or its head cannot be read.
    bool Redo();
    bool CanUndo() const { return m_undo.size() >= 2; }
    bool CanRedo() const { return !m_redo.empty(); }
    int GetUndoCount() const { return static_cast<int>(m_undo.size()); }
    int GetRedoCount() const { return static_cast<int>(m_redo.size()); }

    /// While the counter is above 0 Snapshot does nothing. The project raises
    /// and lowers it around work that must not create undo steps.
    void Suspend() { ++m_suspend; }
    void Resume()
    {
        if (m_suspend > 0)
            --m_suspend;
    }
    int GetSuspendCount() const { return m_suspend; }

    /// Empties the owning project (the document's DeleteContents).
    void ResetProject() { ResetOwner(); }

protected:
    /// Writes the owning project into a storing archive.
    virtual void SaveOwner(CArchive& ar) = 0;
    /// Resets the owning project to an empty project.
    virtual void ResetOwner() = 0;
    /// Reads a whole project from a loading archive into a new project object
    /// and, only when the whole read succeeded, exchanges its contents with
    /// the owner's. A failed read throws and leaves the owner as it was.
    virtual void LoadOwnerFresh(CArchive& ar) = 0;

private:
    struct Snap {
        std::unique_ptr<CMemFile> file;
        CString name;  // the step that led to this state
    };

    std::deque<Snap> m_undo;  // newest first; the head is the current state
    std::deque<Snap> m_redo;  // newest first
    int m_suspend = 0;
    bool m_owed = false;
    std::uint64_t m_epoch = 0;
};
