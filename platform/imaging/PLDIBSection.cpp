/*
 * Hands a bitmap's pixel block to a new owner together with the facts needed to read it.
 */
#include "platform/imaging/PLDIBSection.h"

#include <cstdlib>

namespace {

void FreeBlock(PLBYTE* p)
{
    std::free(p);
}

} // namespace

PLDIBBlock PLDIBSection::DetachBits()
{
    PLDIBBlock block;
    // Size and alpha flag must be copied before ReleasePixels, which turns the section into 0 x 0.
    block.width = GetWidth();
    block.height = GetHeight();
    block.bytesPerLine = GetBytesPerLine();
    block.hasAlpha = HasAlpha();
    block.bits = std::unique_ptr<PLBYTE[], void (*)(PLBYTE*)>(ReleasePixels().release(), &FreeBlock);
    return block;
}
