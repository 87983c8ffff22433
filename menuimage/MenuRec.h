#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>

/// A colour as the documents store it: 0x00BBGGRR.
using TColor = std::uint32_t;

inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlack = 0x000000;

/// One menu item: its caption and the source of its thumbnail.
struct menurec {
  QString caption;
  QString clip;    // full path of a movie or image file; empty for none
  std::int32_t frame = 0;  // movie frame; -1 for an image source
  QImage thumb;    // 24 bits a pixel; null when none
};

inline constexpr int kMenuItemCount = 9;

/// The nine items, indexed 1 to 9 (slot 0 is unused), shared by the main window, the picker and
/// the document.
using TMenuItems = std::array<menurec, kMenuItemCount + 1>;
TMenuItems& MenuItems();
