#include "model/objects/ModelClasses.h"

#include "model/menus/CDvdColor.h"
#include "model/menus/CDvdColorPalette.h"
#include "model/menus/CDvdText.h"
#include "model/objects/CDvdProjObj.h"
#include "model/objects/CDvdRemoteCtrl.h"
#include "model/objects/CDvdTgtProjObj.h"
#include "model/tracks/CDvdPlayList.h"

void RegisterModelClasses()
{
    // Each record's file carries the registrar that enters it in the table;
    // naming the record here is what makes the linker keep that file.
    static const CRuntimeClass* const classes[] = {
        RUNTIME_CLASS(CDvdColor),     RUNTIME_CLASS(CDvdColorPalette), RUNTIME_CLASS(CDvdPlayList),
        RUNTIME_CLASS(CDvdProjObj),   RUNTIME_CLASS(CDvdRemoteCtrl),   RUNTIME_CLASS(CDvdTgtProjObj),
        RUNTIME_CLASS(CDvdText),
    };
    (void)classes;
}
