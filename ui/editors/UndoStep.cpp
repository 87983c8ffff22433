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
    project->GetUndoHistory().Suspend();
    reports = 0;
    work();
    project->GetUndoHistory().Resume();
    if (reports > 0)
        CGlobal::Instance().SetModified(true, true);
    reports = 0;
}
