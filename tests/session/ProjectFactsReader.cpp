// Reads a saved project with the model alone (no windows) and prints what
// the pending-edit session checks, one fact a line:
//   track <index> name <name> end <end target's name, - for none>
//   menu <index> name <name> contrast <group 0 states 0..2 of entry 3> scale <background scale>
//   text <menu index> <text>
//   button <menu index> target <target's name, - for none>
// Usage: project_facts_reader <project file>

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuObj.h"
#include "model/menus/CDvdMenuText.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "model/tracks/CDvdTrack.h"
#include "tests/ui/editors/ProjectFileSupport.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

namespace {

QString Utf8(const CString& text)
{
    return QString::fromStdU16String(text.Str());
}

QString TargetName(const CDvdTgtProjObj* target)
{
    return target ? Utf8(target->GetName()) : QStringLiteral("-");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    QCoreApplication app(argc, argv);
    RegisterModelClasses();
    CDvdProject project;
    if (!session::ReadProject(project, QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot read the project\n");
        return 1;
    }
    for (int t = 0; t < project.GetTrackCount(); ++t) {
        const CDvdTrack* track = project.GetTrackAt(t);
        std::printf("track %d name %s end %s\n", t, qPrintable(Utf8(track->GetName())),
                    qPrintable(TargetName(track->GetTarget())));
    }
    for (int m = 0; m < project.GetMenuCount(); ++m) {
        CDvdMenu* menu = project.GetMenuAt(m);
        std::printf("menu %d name %s contrast %d %d %d scale %.3f\n", m, qPrintable(Utf8(menu->GetName())),
                    menu->GetButtonContrast(0, 0, 3), menu->GetButtonContrast(0, 1, 3),
                    menu->GetButtonContrast(0, 2, 3), double(menu->GetBackground()->GetVisual()->GetScale()));
        for (POSITION pos = menu->GetFirstItemPosition(); pos;) {
            const CDvdMenuObj* item = menu->GetNextItem(pos);
            if (const auto* text = dynamic_cast<const CDvdMenuText*>(item))
                std::printf("text %d %s\n", m, qPrintable(Utf8(text->GetText().GetText())));
            else if (const auto* button = dynamic_cast<const CDvdMenuButton*>(item))
                std::printf("button %d target %s\n", m, qPrintable(TargetName(button->GetTarget())));
        }
    }
    return 0;
}
