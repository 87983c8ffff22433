/*
 * Supplies the default in-place run for filters by way of a temporary bitmap.
 */
#include "platform/imaging/PLFilter.h"

#include "platform/imaging/PLBmp.h"

#include <utility>

PLFilter::~PLFilter() = default;

void PLFilter::ApplyInPlace(PLBmp* bmp) const
{
    if (bmp == nullptr)
        return;
    PLBmp result;
    // The result replaces *bmp only after Apply has returned, so when a filter throws, the
    // assignment never happens.
    Apply(bmp, &result);
    *bmp = std::move(result);
}
