#include "ui/editors/UndoStep.h"

#include "core/state/CGlobal.h"
#include "core/state/CUndoHistory.h"

void RunAsOneUndoStep(int& reports, const std::function<void()>& work)
{
    CGlobalProject* project = CGlobal::Instance().GetProject();
    if (!project) {
        work();
        return;
    }
    CUndoHistory& history = project->GetUndoHistory();
    history.Suspend();
    reports = 0;
    work();
    history.Resume();
    // A change reported straight to CGlobal inside the work (a drop command
    // announcing its new item) is owed a step as the caller's reports are.
    if (reports > 0 || (history.HasOwedStep() && history.GetSuspendCount() == 0))
        CGlobal::Instance().SetModified(true, true);
    reports = 0;
}
