#pragma once
// The bitmap the system decodes into and draws from. Its pixel block can be
// handed over to a drawing layer, which then owns it (the bitmap handle that
// outlives the bitmap object).

#include "platform/imaging/PLBmp.h"

/// A detached pixel block: bottom line first, rows of width * 4 bytes.
struct PLDIBBlock {
    std::unique_ptr<PLBYTE[], void (*)(PLBYTE*)> bits{nullptr, nullptr};
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    bool hasAlpha = false;
};

class PLDIBSection : public PLBmp {
public:
    PLDIBSection() = default;

    /// Gives the pixel block away; the section becomes 0 x 0. An empty
    /// section gives a block without bits.
    PLDIBBlock DetachBits();
};

/// A bitmap filled from pixels that belong to someone else (a drawing
/// layer's bitmap); CreateFromPixels copies them in.
class PLWinBmp : public PLBmp {
public:
    PLWinBmp() = default;
};
