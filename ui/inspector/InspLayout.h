#pragma once
// Short builders for the inspector's layout tables, so that each table reads
// row by row as the window is laid out: groups (V, H) with their insets and
// size rule, items by control id (a pixel count, nat or rest), gaps, the
// group end and the end of the table.

#include "ui/controls/CExtLayoutManager.h"

namespace insplayout {

inline DWORD Insets(int horizontal, int vertical)
{
    return (DWORD(WORD(short(vertical))) << 16) | DWORD(WORD(short(horizontal)));
}
/// A vertical group; rule is ExtLayoutEntry::kRest or kNatural.
inline ExtLayoutEntry V(WORD rule, int horizontal = 0, int vertical = 0)
{
    return {WORD(ExtLayoutEntry::kVertical | rule), 0, Insets(horizontal, vertical)};
}
inline ExtLayoutEntry H(WORD rule, int horizontal = 0, int vertical = 0)
{
    return {WORD(ExtLayoutEntry::kHorizontal | rule), 0, Insets(horizontal, vertical)};
}
/// A control of a fixed size along the group's axis; a negative size is
/// preferred but may shrink to nothing.
inline ExtLayoutEntry Px(int id, int pixels) { return {ExtLayoutEntry::kFixed, id, DWORD(pixels)}; }
inline ExtLayoutEntry Nat(int id) { return {ExtLayoutEntry::kNatural, id, 0}; }
inline ExtLayoutEntry Rest(int id) { return {ExtLayoutEntry::kRest, id, 0}; }
inline ExtLayoutEntry Gap(int pixels) { return Px(-1, pixels); }
inline ExtLayoutEntry GapRest() { return Rest(-1); }
inline ExtLayoutEntry End() { return {ExtLayoutEntry::kGroupEnd, -1, 0}; }
inline ExtLayoutEntry Stop() { return {0, -1, 0}; }

/// Styles the platform's headers do not name.
constexpr DWORD kSsCenterImage = 0x0200;
constexpr DWORD kBsFlat = 0x8000;

constexpr WORD kRest = ExtLayoutEntry::kRest;
constexpr WORD kNat = ExtLayoutEntry::kNatural;

}  // namespace insplayout

namespace insplayout {

/// Answers a size query with a minimum size (and, when given, a preferred
/// one); 1, as the layout manager expects from a window that answered.
inline LRESULT AnswerSize(LayoutRequest* request, int minWidth, int minHeight, int naturalWidth = -1,
                          int naturalHeight = -1)
{
    if (minWidth >= 0)
        request->size.minWidth = minWidth;
    if (minHeight >= 0)
        request->size.minHeight = minHeight;
    if (naturalWidth >= 0)
        request->size.naturalWidth = naturalWidth;
    if (naturalHeight >= 0)
        request->size.naturalHeight = naturalHeight;
    return 1;
}

}  // namespace insplayout
