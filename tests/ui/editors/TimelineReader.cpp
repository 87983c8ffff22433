// Reads a project file with the model alone (no windows) and prints, for
// each track in order, "marks" with every chapter mark's frame and "slots"
// with 1 or 0 for each audio slot holding a file, one line each.
// Usage: timeline_reader <project file>

#include "ProjectFileSupport.h"

#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"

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
    if (!session::ReadProject(project, QString::fromLocal8Bit(argv[1])))
        return 1;
    for (int t = 0; t < project.GetTrackCount(); ++t) {
        CDvdTrack* track = project.GetTrackAt(t);
        std::printf("marks");
        for (POSITION pos = track->GetFirstMarkPosition(); pos;)
            std::printf(" %d", track->GetNextMark(pos)->GetFrame());
        std::printf("\nslots");
        for (int slot = 0; slot < CDvdTrack::kAudioSlots; ++slot) {
            int source = 0;
            std::printf(" %d", track->GetAudio(source, slot).IsEmpty() ? 0 : 1);
        }
        std::printf("\n");
    }
    return 0;
}
