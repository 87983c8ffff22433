#include "model/objects/ModelClasses.h"

#include "model/import/SubtitleTextList.h"
#include "model/menus/CDvdColor.h"
#include "model/menus/CDvdColorPalette.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuButtonTgt.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/menus/CDvdMenuObj.h"
#include "model/menus/CDvdMenuText.h"
#include "model/menus/CDvdText.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CWidget.h"
#include "model/objects/CDvdProjObj.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/CDvdRemoteCtrl.h"
#include "model/objects/CDvdTgtProjObj.h"
#include "model/styles/CStyle.h"
#include "model/styles/CStyleDropZone.h"
#include "model/styles/CStyleMenu.h"
#include "model/styles/CStyleText.h"
#include "model/tools/CTool.h"
#include "model/tools/CToolList.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "model/tracks/CDvdTrackStory.h"
#include "model/tracks/CDvdTrackSubpic.h"

void RegisterModelClasses()
{
    // Each record's file enters its class in the table at start-up, but only
    // when the linker keeps that file. Registering every record here again
    // (a second entry of a name changes nothing) is what keeps them all, so
    // an archive can name any of these classes even in a program that never
    // mentions it otherwise.
    static const bool registered = [] {
        const CRuntimeClass* const classes[] = {
            RUNTIME_CLASS(CDvdColor),        RUNTIME_CLASS(CDvdColorPalette), RUNTIME_CLASS(CDvdMenu),
            RUNTIME_CLASS(CDvdMenuBackgnd),  RUNTIME_CLASS(CDvdMenuButton),   RUNTIME_CLASS(CDvdMenuButtonTgt),
            RUNTIME_CLASS(CDvdMenuDropZone), RUNTIME_CLASS(CDvdMenuObj),      RUNTIME_CLASS(CDvdMenuText),
            RUNTIME_CLASS(CDvdPlayList),     RUNTIME_CLASS(CDvdProjObj),      RUNTIME_CLASS(CDvdRemoteCtrl),
            RUNTIME_CLASS(CDvdTgtProjObj),   RUNTIME_CLASS(CDvdText),         RUNTIME_CLASS(CMenuVisual),
            RUNTIME_CLASS(CWidget),          RUNTIME_CLASS(CTool),
            RUNTIME_CLASS(CDvdProject),      RUNTIME_CLASS(CDvdTrack),        RUNTIME_CLASS(CDvdTrackMark),
            RUNTIME_CLASS(CDvdTrackStory),   RUNTIME_CLASS(CDvdTrackSubpic),
            RUNTIME_CLASS(CStyle),           RUNTIME_CLASS(CStyleText),       RUNTIME_CLASS(CStyleDropZone),
            RUNTIME_CLASS(CStyleButton),     RUNTIME_CLASS(CStyleMenu),
        };
        for (const CRuntimeClass* runtime : classes)
            CClassRegistrar{runtime};
        // Text-list assets read their files with the model's subtitle readers.
        RegisterSubtitleTextLists();
        CToolList::RegisterApplicationList();
        return true;
    }();
    (void)registered;
}
