// Reads a project file with the model alone (no windows) and prints every
// menu item as "<menu> <kind> <left> <top> <right> <bottom>", one a line, in
// menu order. Kinds: button, dropzone, text, other. With "links" after the
// file it prints each button instead as "<menu> button <class>", the class
// of what it jumps to, or "<menu> button unlinked".
// Usage: menu_rects_reader <project file> [links]

#include "ProjectFileSupport.h"

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuObj.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    QCoreApplication app(argc, argv);
    RegisterModelClasses();
    CDvdProject project;
    if (!session::ReadProject(project, QString::fromLocal8Bit(argv[1])))
        return 1;
    const bool links = argc > 2 && std::strcmp(argv[2], "links") == 0;
    for (int m = 0; m < project.GetMenuCount(); ++m) {
        const CDvdMenu* menu = project.GetMenuAt(m);
        if (links) {
            for (int b = 0; b < menu->GetButtonCount(); ++b) {
                const CObject* target = menu->GetButtonAt(b)->GetTarget();
                std::printf("%d button %s\n", m, target ? target->GetRuntimeClass()->m_lpszClassName : "unlinked");
            }
            continue;
        }
        for (POSITION pos = menu->GetFirstItemPosition(); pos;) {
            const CDvdMenuObj* item = menu->GetNextItem(pos);
            const int kind = item->GetKind();
            const char* name = kind == CDvdMenuObj::KIND_BUTTON     ? "button"
                               : kind == CDvdMenuObj::KIND_DROPZONE ? "dropzone"
                               : kind == CDvdMenuObj::KIND_TEXT     ? "text"
                                                                    : "other";
            const RECT r = item->GetBounds();
            std::printf("%d %s %ld %ld %ld %ld\n", m, name, long(r.left), long(r.top), long(r.right), long(r.bottom));
        }
    }
    return 0;
}
