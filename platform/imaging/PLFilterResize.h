#pragma once
// Base of the filters that scale to a new size, and the plain bilinear stretch.

#include "platform/imaging/PLFilter.h"

class PLFilterResize : public PLFilter {
public:
    PLFilterResize(int newWidth, int newHeight);

    int GetNewWidth() const { return m_newWidth; }
    int GetNewHeight() const { return m_newHeight; }
    void SetNewSize(int newWidth, int newHeight);

protected:
    int m_newWidth;
    int m_newHeight;
};

/// Stretches the source to exactly the new size with bilinear sampling.
/// An empty source or a new size below 1 x 1 raises PL_ERRBAD_PARAMETER.
class PLFilterResizeBilinear : public PLFilterResize {
public:
    using PLFilterResize::PLFilterResize;

    void Apply(PLBmp* src, PLBmp* dst) const override;
};
