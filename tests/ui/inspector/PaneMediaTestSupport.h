#pragma once
// The fixture of the pane tests that need media: the shell tests' private
// home with program and media folders and their shared 60-second PAL video,
// a bound project (a recording listener in slot 0), and the properties host
// in a test frame as the listener of slot 2.

#include "ControlsTestSupport.h"
#include "tests/ui/editors/EditorsTestSupport.h"
#include "tests/ui/shell/ShellTestSupport.h"

#include "core/state/CGlobal.h"
#include "core/state/CUndoHistory.h"
#include "platform/win/CMenu.h"
#include "ui/controls/CCtrlEdit.h"
#include "ui/inspector/CWndInspector.h"
#include "ui/inspector/CWndProperties.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace insptest {

using Heard = std::vector<std::pair<UINT, LPARAM>>;

struct StateRecorder : CCmdUI {
    BOOL enabled = -1;
    int checked = -1;
    void Enable(BOOL on) override { enabled = on; }
    void SetCheck(int check) override { checked = check; }
};

template <class Pane>
Pane* FindPane()
{
    for (CWndInspector* pane : CWndProperties::Panes())
        if (auto* found = dynamic_cast<Pane*>(pane))
            return found;
    return nullptr;
}

class PaneMediaTest : public shelltest::ShellMediaTest {
protected:
    void SetUp() override
    {
        ShellMediaTest::SetUp();
        bound = std::make_unique<shelltest::BoundShellProject>();
        ASSERT_TRUE(frame.Make(320, 600));
        ASSERT_TRUE(host.Create(&frame, RECT{0, 0, 300, 580}, WS_CHILD | WS_VISIBLE));
        CGlobal::Instance().SetListener(&host, 2);
    }
    void TearDown() override
    {
        CGlobal::Instance().SetListener(nullptr, 2);
        CGlobal::Instance().SetCurrentObject(nullptr);
        host.DestroyWindow();
        bound.reset();
        ShellMediaTest::TearDown();
    }
    CDvdProject& Project() { return bound->project; }
    /// Makes tag current (the host shows its pane), takes the document's
    /// first snapshot and forgets what was heard.
    void MakeCurrent(CDvdKindTag* tag)
    {
        CGlobal::Instance().SetCurrentObject(tag);
        editorstest::Pump();
        Project().GetUndoHistory().Clear();
        Project().GetUndoHistory().Snapshot();
        Forget();
    }
    void Forget()
    {
        editorstest::Pump();
        bound->listener.heard.clear();
        bound->document.marks = 0;
    }
    Heard Changes()
    {
        editorstest::Pump();
        return bound->listener.heard;
    }
    int UndoCount() { return Project().GetUndoHistory().GetUndoCount(); }
    /// The command's state as a tool bar asks the pane for it.
    StateRecorder State(CWnd* pane, UINT id)
    {
        StateRecorder state;
        state.m_nID = id;
        state.DoUpdate(pane, FALSE);
        return state;
    }
    static void Command(CWnd* window, UINT id) { window->SendMessage(WM_COMMAND, id, 0); }
    static void Enter(CWnd* receiver, UINT controlId)
    {
        receiver->SendMessage(CCtrlEdit::EditEnterMessage(), 13, controlId);
    }

    std::unique_ptr<shelltest::BoundShellProject> bound;
    TestParent frame;
    CWndProperties host;
};

}  // namespace insptest
