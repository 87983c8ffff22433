// Gives buttons of a saved project arrows set by hand and jumps to other
// buttons, as a user sets them in the properties, and writes the project
// back. The fixture of the sessions that move linked buttons about.
// Usage: project_links_writer <project file> <link>...
// where a link is three words: <menu>.<button> up|down|left|right|jump
// <menu>.<button>, menus and buttons by their index from 0. An arrow turns
// the button's automatic navigation off.

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "tests/ui/editors/ProjectFileSupport.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

CDvdMenuButton* ButtonOf(const CDvdProject& project, const char* place)
{
    int menu = -1;
    int button = -1;
    if (std::sscanf(place, "%d.%d", &menu, &button) != 2)
        return nullptr;
    const CDvdMenu* found = project.GetMenuAt(menu);
    return found ? found->GetButtonAt(button) : nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || (argc - 2) % 3 != 0)
        return 2;
    QCoreApplication app(argc, argv);
    RegisterModelClasses();
    CDvdProject project;
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (!session::ReadProject(project, path)) {
        std::fprintf(stderr, "cannot read the project\n");
        return 1;
    }
    const char* const directions[CDvdMenuButton::DIR_COUNT] = {"up", "down", "left", "right"};
    for (int i = 2; i + 2 < argc; i += 3) {
        CDvdMenuButton* from = ButtonOf(project, argv[i]);
        CDvdMenuButton* to = ButtonOf(project, argv[i + 2]);
        if (!from || !to) {
            std::fprintf(stderr, "no button %s or %s\n", argv[i], argv[i + 2]);
            return 1;
        }
        if (std::strcmp(argv[i + 1], "jump") == 0) {
            from->SetTarget(to->GetTargetProxy());
            continue;
        }
        int direction = 0;
        while (direction < CDvdMenuButton::DIR_COUNT && std::strcmp(argv[i + 1], directions[direction]) != 0)
            ++direction;
        if (direction == CDvdMenuButton::DIR_COUNT) {
            std::fprintf(stderr, "no direction %s\n", argv[i + 1]);
            return 1;
        }
        from->SetAutoNavigation(FALSE);
        from->SetNeighbour(direction, to);
    }
    if (!session::SaveProject(project, path)) {
        std::fprintf(stderr, "cannot write the project\n");
        return 1;
    }
    return 0;
}
