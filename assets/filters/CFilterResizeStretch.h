#pragma once
// Scales a picture to an exact size on black: previews, timeline and
// inspector pictures, video frames.

#include "platform/imaging/PLFilterResize.h"

class CFilterResizeStretch : public PLFilterResize {
public:
    CFilterResizeStretch(int width, int height);

    /// A source of zero width or height raises PLTextException.
    void Apply(PLBmp* src, PLBmp* dst) const override;
};
