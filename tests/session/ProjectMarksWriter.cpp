// Gives a track of a saved project chapter marks at the frames named, as an
// older version that left marks between key frames saved them, and writes
// the project back (whole, under a temporary name, then renamed). The
// fixture of the sessions that check that looking at a track moves none of
// its marks.
// Usage: project_marks_writer <project file> <track index> <frame>...

#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "model/tracks/CDvdTrack.h"
#include "tests/ui/editors/ProjectFileSupport.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    QCoreApplication app(argc, argv);
    RegisterModelClasses();
    CDvdProject project;
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (!session::ReadProject(project, path)) {
        std::fprintf(stderr, "cannot read the project\n");
        return 1;
    }
    const int index = std::atoi(argv[2]);
    CDvdTrack* track = index >= 0 && index < project.GetTrackCount() ? project.GetTrackAt(index) : nullptr;
    if (!track) {
        std::fprintf(stderr, "no track %d\n", index);
        return 1;
    }
    track->RemoveAllMarks(FALSE);
    for (int i = 3; i < argc; ++i) {
        if (!track->AddMark(0, std::atoi(argv[i]), nullptr)) {
            std::fprintf(stderr, "the track takes no mark at %s\n", argv[i]);
            return 1;
        }
    }
    if (!session::SaveProject(project, path)) {
        std::fprintf(stderr, "cannot write the project\n");
        return 1;
    }
    return 0;
}
