// Reads a saved project with the model alone (no windows) and prints what
// the session scripts check, one fact a line:
//   track <index> name <name> end <end target's name, - for none>
//   track <index> still <seconds> marks <frame>/<still> ...
//   mark <track index> <index> name <name, when the mark has one>
//   subtitle <track index> <stream> <index> <start frame> <length> text <text>
//   menu <index> name <name> contrast <group 0 states 0..2 of entry 3> scale <background scale>
//   menu <index> duration <seconds> still <seconds> guides <x ...> | <y ...>
//   text <menu index> <text>
//   button <menu index> <index> offset <x> <y> target <kind> <target's name>
//   caption <menu index> <button index> <the button's text, when it has one>
// where a kind is the target's class (CDvdTrackMark for a chapter), "none"
// with the name "-" when the button leads nowhere; and the media files each
// object uses, by their names:
//   media track <index> video <file>
//   media track <index> audio <slot> <file> <stream of the file>
//   media menu <index> background <file> | overlay <file> | audio <file>
//   media menu <index> item <index> button|zone <file>
// and the play lists and the disc's first play (a kind as a button's):
//   playlist <index> name <name>
//   first <kind> <target's name>
// Usage: project_facts_reader <project file>

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/menus/CDvdMenuObj.h"
#include "model/menus/CDvdMenuText.h"
#include "model/menus/CMenuVisual.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "tests/ui/editors/ProjectFileSupport.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace {

QString Utf8(const CString& text)
{
    return QString::fromStdU16String(text.Str());
}

// The file a token names, without its folder.
QString FileOf(const CAssetToken& token)
{
    const QString path = Utf8(token.GetPath());
    return path.mid(std::max(path.lastIndexOf('\\'), path.lastIndexOf('/')) + 1);
}

void PrintMedia(const char* owner, int index, const char* what, const CAssetToken& token)
{
    if (!token.IsEmpty())
        std::printf("media %s %d %s %s\n", owner, index, what, qPrintable(FileOf(token)));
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
    int markIndex = 0;
    for (POSITION pos = track->GetFirstMarkPosition(); pos; ++markIndex) {
        const CDvdTrackMark* mark = track->GetNextMark(pos);
        if (*mark->GetName())
            std::printf("mark %d %d name %s\n", index, markIndex, qPrintable(Utf8(mark->GetName())));
    }
    for (int stream = 0; stream < CDvdTrack::kSubpicStreams; ++stream) {
        int at = 0;
        for (POSITION pos = track->GetSubpicList(stream)->GetHeadPosition(); pos; ++at) {
            const auto* subtitle = static_cast<const CDvdTrackSubpic*>(track->GetSubpicList(stream)->GetNext(pos));
            std::printf("subtitle %d %d %d %d %d text %s\n", index, stream, at, subtitle->GetStart(),
                        subtitle->GetLength(), qPrintable(Utf8(subtitle->GetText().GetText())));
        }
    }
    PrintMedia("track", index, "video", track->GetVideo());
    for (int slot = 0; slot < CDvdTrack::kAudioSlots; ++slot) {
        int stream = 0;
        const CAssetToken audio = track->GetAudio(stream, slot);
        if (!audio.IsEmpty())
            std::printf("media track %d audio %d %s %d\n", index, slot, qPrintable(FileOf(audio)), stream);
    }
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
    PrintMedia("menu", index, "background", menu->GetBackground()->GetVisual()->GetToken());
    if (const CMenuVisual* overlay = menu->GetBackground()->GetOverlay())
        PrintMedia("menu", index, "overlay", overlay->GetToken());
    PrintMedia("menu", index, "audio", menu->GetAudio());
    int button = 0;
    int itemIndex = 0;
    for (POSITION pos = menu->GetFirstItemPosition(); pos; ++itemIndex) {
        CDvdMenuObj* item = menu->GetNextItem(pos);
        if (CMenuItemVisualHost* host = item->GetVisualHost(); host && !host->GetVisual()->GetToken().IsEmpty()) {
            const bool zone = dynamic_cast<const CDvdMenuDropZone*>(item) != nullptr;
            std::printf("media menu %d item %d %s %s\n", index, itemIndex, zone ? "zone" : "button",
                        qPrintable(FileOf(host->GetVisual()->GetToken())));
        }
        if (const auto* text = dynamic_cast<const CDvdMenuText*>(item)) {
            std::printf("text %d %s\n", index, qPrintable(Utf8(text->GetText().GetText())));
        } else if (const auto* shown = dynamic_cast<const CDvdMenuButton*>(item)) {
            const CDvdTgtProjObj* target = shown->GetTarget();
            std::printf("button %d %d offset %ld %ld target %s %s\n", index, button++, long(shown->GetTextOffset().x),
                        long(shown->GetTextOffset().y), target ? target->GetRuntimeClass()->m_lpszClassName : "none",
                        qPrintable(TargetName(target)));
            if (const CString& caption = shown->GetText().GetText(); !caption.IsEmpty())
                std::printf("caption %d %d %s\n", index, button - 1, qPrintable(Utf8(caption)));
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
    for (int p = 0; p < project.GetPlayListCount(); ++p)
        std::printf("playlist %d name %s\n", p, qPrintable(Utf8(project.GetPlayListAt(p)->GetName())));
    const CDvdTgtProjObj* first = project.GetFirstPlay();
    std::printf("first %s %s\n", first ? first->GetRuntimeClass()->m_lpszClassName : "none",
                qPrintable(TargetName(first)));
    return 0;
}
