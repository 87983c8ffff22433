#pragma once
// Shared pieces of the inspector tests: a listener that records what it
// hears and the properties host in a test frame over a bound project (the
// document and the message pump are the editor tests').

#include "ControlsTestSupport.h"
#include "tests/ui/editors/EditorsTestSupport.h"

#include "core/state/CGlobal.h"
#include "core/state/CUndoHistory.h"
#include "model/objects/CDvdProject.h"
#include "platform/win/CModalResponder.h"
#include "ui/inspector/CWndInspector.h"
#include "ui/inspector/CWndProperties.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace insptest {

using editorstest::CountingDocument;
using editorstest::Pump;

/// Records the hints every listener but the sender hears.
struct Recorder : CProjectListener {
    std::vector<std::pair<UINT, LPARAM>> heard;
    void OnProjectChange(CProjectListener*, UINT hint, LPARAM parameter) override { heard.push_back({hint, parameter}); }
};

/// The first pane of the host's list of a kind.
template <class Pane>
Pane* HostPane()
{
    for (CWndInspector* pane : CWndProperties::Panes())
        if (auto* found = dynamic_cast<Pane*>(pane))
            return found;
    return nullptr;
}

/// A project bound to the application state, the host (slot 2) in a test
/// frame and a recording listener (slot 1).
struct HostFixture : ::testing::Test {
    TestParent frame;
    CDvdProject project;
    CountingDocument document;
    Recorder recorder;
    CWndProperties host;

    void SetUp() override
    {
        CGlobal::Instance().SetDocument(&project, &document);
        ASSERT_TRUE(frame.Make(320, 560));
        frame.SetWindowText(u"Properties");
        ASSERT_TRUE(host.Create(&frame, RECT{0, 0, 300, 540}, WS_CHILD | WS_VISIBLE));
        CGlobal::Instance().SetListener(&host, 2);
        CGlobal::Instance().SetListener(&recorder, 1);
    }
    void TearDown() override
    {
        CModalResponder::Get().Clear();
        CGlobal::Instance().SetListener(nullptr, 1);
        CGlobal::Instance().SetListener(nullptr, 2);
        CGlobal::Instance().SetCurrentObject(nullptr);
        host.DestroyWindow();
        CGlobal::Instance().SetDocument(nullptr, nullptr);
    }
    /// Makes tag current (the host hears ChangeHint::REFRESH) and forgets what was heard.
    void MakeCurrent(CDvdKindTag* tag)
    {
        CGlobal::Instance().SetCurrentObject(tag);
        Pump();
        Forget();
    }
    void Forget()
    {
        recorder.heard.clear();
        document.modified = 0;
    }
    int UndoCount() { return project.GetUndoHistory().GetUndoCount(); }
    std::vector<std::pair<UINT, LPARAM>> Heard()
    {
        Pump();
        return recorder.heard;
    }
};

}  // namespace insptest
