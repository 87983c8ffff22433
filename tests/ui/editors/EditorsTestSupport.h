#pragma once
// Shared pieces of the editor tests: running what was posted, and a document
// that counts how often it was marked modified.

#include "core/state/CGlobalBinding.h"
#include "platform/msg/MsgCore.h"

#include <QApplication>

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
    int modified = 0;
    void SetModifiedFlag(BOOL on) override { modified += on ? 1 : 0; }
    CString GetPathName() const override { return CString(); }
};

}  // namespace editorstest
