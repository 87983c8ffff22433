#pragma once
// The area of a region handle as a Qt region, for the windowing layer (window
// shapes follow a region exactly, not only its bounding box).

#include "platform/gdi/GdiTypes.h"

#include <QRegion>

/// The region's area; empty for a null or stale handle or another kind of object.
QRegion QRegionFromHandle(HRGN region);
