#pragma once
// Places a picture at an offset on a cleared canvas of a fixed size, clipped
// to it: the layered-image asset puts every layer at its place on the
// document this way. Offsets count from the canvas's top-left corner.

#include "platform/imaging/PLFilter.h"

class CFilterOffsetCopy : public PLFilter {
public:
    CFilterOffsetCopy(int width, int height, int x, int y);

    void Apply(PLBmp* src, PLBmp* dst) const override;

private:
    int m_width;
    int m_height;
    int m_x;
    int m_y;
};
