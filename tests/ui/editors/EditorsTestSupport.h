#pragma once
// Shared pieces of the editor tests: running what was posted, a document
// that counts how often it was marked modified, and a project's bytes as an
// undo snapshot holds them.

#include "core/state/CGlobal.h"
#include "core/state/CGlobalBinding.h"
#include "core/state/CUndoHistory.h"
#include "model/objects/CDvdProject.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"
#include "platform/msg/MsgCore.h"
#include "platform/win/CModalResponder.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <vector>

namespace editorstest {

/// Runs the posted messages and Qt events, a few rounds (reports post more).
inline void Pump()
{
    for (int i = 0; i < 3; ++i) {
        PumpPendingMessages();
        QApplication::processEvents();
    }
}

class CountingDocument : public CGlobalDocument {
public:
    int modified = 0;  // times marked modified
    BOOL flag = FALSE;  // the flag now
    void SetModifiedFlag(BOOL on) override
    {
        modified += on ? 1 : 0;
        flag = on;
    }
    BOOL IsModified() override { return flag; }
    CString GetPathName() const override { return CString(); }
};

/// The project's object graph as an undo snapshot holds it (the file's
/// header and alias tables belong to the asset manager, not to undo).
inline std::vector<BYTE> ProjectBytes(CDvdProject& project)
{
    CMemFile memory;
    {
        CArchive archive(&memory, CArchive::store);
        project.Serialize(archive);
        archive.Close();
    }
    std::vector<BYTE> bytes(std::size_t(memory.GetLength()));
    memory.SeekToBegin();
    memory.Read(bytes.data(), UINT(bytes.size()));
    return bytes;
}

/// Leaves CGlobal as a test found it: no listeners, no selection, no
/// document; and no modal answer left unused.
inline void ReleaseGlobal()
{
    for (int slot = 0; slot < CGlobal::kListenerSlots; ++slot)
        CGlobal::Instance().SetListener(nullptr, slot);
    CGlobal::Instance().ClearSelection();
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    EXPECT_EQ(CModalResponder::Get().Clear(), 0u);
}

/// Runs an edit and answers whether it left exactly one new undo state and
/// marked the document modified.
template <class Edit>
::testing::AssertionResult OneUndoStep(CUndoHistory& history, const CountingDocument& document, Edit edit)
{
    history.Clear();
    history.Snapshot();
    const int modified = document.modified;
    edit();
    if (history.GetUndoCount() != 2)
        return ::testing::AssertionFailure() << "undo states " << history.GetUndoCount();
    if (document.modified <= modified)
        return ::testing::AssertionFailure() << "document not modified";
    return ::testing::AssertionSuccess();
}

}  // namespace editorstest
