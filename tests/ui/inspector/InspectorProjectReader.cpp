// Reads a saved project with the model alone (no windows) and prints what
// the inspector showcase edited: the second subtitle's length in frames and
// the first track's prohibited user operations.
// Usage: inspector_project_reader <project file>

#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "model/objects/ProjectFile.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    QCoreApplication app(argc, argv);
    RegisterModelClasses();
    CDvdProject project;
    try {
        CFile file(CString(QString::fromLocal8Bit(argv[1]).toStdU16String().c_str()), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        LoadProjectFile(ar, project);
    } catch (CException& e) {
        std::fprintf(stderr, "cannot read the project: %s\n", e.what());
        e.Delete();
        return 1;
    }
    CDvdTrack* track = project.GetTrackAt(0);
    const CPtrList* stream = track ? track->GetSubpicList(0) : nullptr;
    POSITION pos = stream ? stream->FindIndex(1) : nullptr;
    if (!pos)
        return 1;
    const auto* item = static_cast<const CDvdTrackSubpic*>(stream->GetAt(pos));
    std::printf("length %d\nmask 0x%lx\n", item->GetLength(), static_cast<unsigned long>(track->GetProhibitedOps()));
    return 0;
}
