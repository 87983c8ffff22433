/*
 * Picks the fallback frame rate from the global settings.
 */
#include "model/tracks/DefaultFrameRate.h"

#include "core/state/CGlobal.h"

double GetDefaultTrackFrameRate()
{
    // Looked up on each call, never cached here.
    return CGlobal::Instance().GetSettingInt(CGlobal::SETTING_ISPAL) != 0 ? kPalFrameRate : kNtscFrameRate;
}
