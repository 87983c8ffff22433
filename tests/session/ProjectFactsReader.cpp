// Reads a saved project with the model alone (no windows) and prints what
// the session scripts check, one fact a line:
//   track <index> name <name> end <end target's name, - for none>
//   track <index> still <seconds> marks <frame>/<still> ...
//   menu <index> name <name> contrast <group 0 states 0..2 of entry 3> scale <background scale>
//   menu <index> duration <seconds> still <seconds> guides <x ...> | <y ...>
//   text <menu index> <text>
//   button <menu index> <index> offset <x> <y> target <kind> <target's name>
// where a kind is the target's class (CDvdTrackMark for a chapter), "none"
// with the name "-" when the button leads nowhere.
// Usage: project_facts_reader <project file>

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuObj.h"
#include "model/menus/CDvdMenuText.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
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

void PrintTrack(int index, CDvdTrack* track)
{
    std::printf("track %d name %s end %s\n", index, qPrintable(Utf8(track->GetName())),
                qPrintable(TargetName(track->GetTarget())));
    std::printf("track %d still %ld marks", index, long(track->GetStillTime()));
    for (POSITION pos = track->GetFirstMarkPosition(); pos;) {
        const CDvdTrackMark* mark = track->GetNextMark(pos);
        std::printf(" %d/%ld", mark->GetFrame(), long(mark->GetStillTime()));
    }
    std::printf("\n");
}

void PrintMenu(int index, CDvdMenu* menu)
{
    std::printf("menu %d name %s contrast %d %d %d scale %.3f\n", index, qPrintable(Utf8(menu->GetName())),
                menu->GetButtonContrast(0, 0, 3), menu->GetButtonContrast(0, 1, 3), menu->GetButtonContrast(0, 2, 3),
                double(menu->GetBackground()->GetVisual()->GetScale()));
    std::printf("menu %d duration %g still %ld guides", index, menu->GetDuration(), long(menu->GetStillTime()));
    for (bool x : {true, false}) {
        const CDWordArray& guides = menu->GetGuides(x);
        for (INT_PTR i = 0; i < guides.GetSize(); ++i)
            std::printf(" %lu", static_cast<unsigned long>(guides[i]));
        if (x)
            std::printf(" |");
    }
    std::printf("\n");
    int button = 0;
    for (POSITION pos = menu->GetFirstItemPosition(); pos;) {
        const CDvdMenuObj* item = menu->GetNextItem(pos);
        if (const auto* text = dynamic_cast<const CDvdMenuText*>(item)) {
            std::printf("text %d %s\n", index, qPrintable(Utf8(text->GetText().GetText())));
        } else if (const auto* shown = dynamic_cast<const CDvdMenuButton*>(item)) {
            const CDvdTgtProjObj* target = shown->GetTarget();
            std::printf("button %d %d offset %ld %ld target %s %s\n", index, button++, long(shown->GetTextOffset().x),
                        long(shown->GetTextOffset().y), target ? target->GetRuntimeClass()->m_lpszClassName : "none",
                        qPrintable(TargetName(target)));
        }
    }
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
    for (int t = 0; t < project.GetTrackCount(); ++t)
        PrintTrack(t, project.GetTrackAt(t));
    for (int m = 0; m < project.GetMenuCount(); ++m)
        PrintMenu(m, project.GetMenuAt(m));
    return 0;
}
