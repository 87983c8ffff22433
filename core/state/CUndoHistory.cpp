#include "core/state/CUndoHistory.h"

#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"

#include <atomic>
#include <exception>
#include <new>

CUndoHistory::~CUndoHistory() = default;

void CUndoHistory::Snapshot(const CString& name)
{
    if (m_suspend > 0) {
        m_owed = true;
        return;
    }
    auto snap = std::make_unique<CMemFile>(kGrowth);
    snap->SeekToBegin();
    {
        CArchive ar(snap.get(), CArchive::store, kArchiveBuffer);
        SaveOwner(ar);
        ar.Close();
    }
    m_owed = false;
    if (static_cast<int>(m_undo.size()) > kDepth)
        m_undo.pop_back();
    m_undo.push_front(Snap{std::move(snap), name});
    m_redo.clear();
}

CString CUndoHistory::GetUndoName() const
{
    return CanUndo() && !m_owed ? m_undo.front().name : CString();
}

CString CUndoHistory::GetRedoName() const
{
    return CanRedo() && !m_owed ? m_redo.front().name : CString();
}

void CUndoHistory::TakeOwedStep()
{
    if (!m_owed || m_suspend > 0)
        return;
    // A snapshot that fails costs the step, never the change itself.
    try {
        Snapshot();
    } catch (CException& e) {
        e.Delete();
    } catch (const std::exception&) {
    }
}

namespace {

std::uint64_t NextEpoch()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

}  // namespace

CUndoHistory::CUndoHistory() : m_epoch(NextEpoch()) {}

void CUndoHistory::Clear()
{
    m_undo.clear();
    m_redo.clear();
    m_owed = false;
    m_epoch = NextEpoch();
}

bool CUndoHistory::Restore(CMemFile& snapshot)
{
    try {
        snapshot.SeekToBegin();
        CArchive ar(&snapshot, CArchive::load, kArchiveBuffer);
        LoadOwnerFresh(ar);
        ar.Close();
        return true;
    } catch (CException& e) {
        e.Delete();
    } catch (const std::bad_alloc&) {
    }
    return false;
}

bool CUndoHistory::Undo()
{
    TakeOwedStep();
    if (!CanUndo())
        return false;
    // Restore first: the lists change only once the earlier state is back.
    if (!Restore(*m_undo[1].file))
        return false;
    m_redo.push_front(std::move(m_undo.front()));
    m_undo.pop_front();
    m_owed = false;
    return true;
}

bool CUndoHistory::Redo()
{
    // A change not yet recorded is newer than anything to redo: recorded,
    // it empties the redo list as any new step does.
    TakeOwedStep();
    if (!CanRedo())
        return false;
    if (!Restore(*m_redo.front().file))
        return false;
    if (static_cast<int>(m_undo.size()) > kDepth)
        m_undo.pop_back();
    m_undo.push_front(std::move(m_redo.front()));
    m_redo.pop_front();
    m_owed = false;
    return true;
}
