#pragma once
// The subpictures and highlights of a written VOB as independent tools read
// them: the subpicture units through the extractor spuunmux, the button
// highlights of the navigation packs through libdvdread's packet parser.

#include "platform/mfc/WinTypes.h"

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace disccheck {

/// One subpicture unit as spuunmux lists it. Times in seconds (-1: none);
/// `picture` is null when the unit shows nothing (the extractor writes no
/// picture for a unit whose every pixel is transparent).
struct SpuUnit {
    double start = -1;
    double end = -1;
    bool forced = false;
    int x = 0;
    int y = 0;
    QImage picture;
};

/// Runs spuunmux (PAL) on subpicture stream `stream` of the VOB inside
/// `scratch`, with `palette` (16 COLORREFs) written as its RGB palette file.
bool ExtractUnits(const std::filesystem::path& vob, int stream, const COLORREF palette[16],
                  const std::filesystem::path& scratch, std::vector<SpuUnit>& units, std::string& error);

/// A button of a highlight; edges as stored, neighbours as button numbers from 1.
struct NavButton {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int up = 0;
    int down = 0;
    int left = 0;
    int right = 0;
    int colourSet = 0;
    bool autoAction = false;
};

/// The highlight a navigation pack starts: its buttons (those of the first
/// button group), the buttons of each of its one to three groups, and the
/// select (0) and action (1) colour words of the three colour sets (colours
/// e2 e1 p b in the high 16 bits, contrasts in the low 16).
struct NavHighlight {
    std::vector<NavButton> buttons;
    int groupCount = 1;
    std::vector<NavButton> groups[3];
    std::uint32_t colours[3][2] = {};
};

/// Every highlight that a navigation pack of the VOB starts anew, in file
/// order. False with `error` when libdvdread is not available or the file
/// cannot be read.
bool ReadHighlights(const std::filesystem::path& vob, std::vector<NavHighlight>& highlights, std::string& error);

/// The colour and contrast commands of a subpicture unit: palette index and
/// contrast of each pixel value 0..3.
struct SpuColours {
    int colour[4] = {};
    int contrast[4] = {};
};

/// The colours of every unit of subpicture stream `stream` in the VOB, in
/// file order, read from the units' control sequences.
bool ReadSpuColours(const std::filesystem::path& vob, int stream, std::vector<SpuColours>& units,
                    std::string& error);

/// A subpicture unit's picture as a player decodes its run-length data: the
/// display area on the screen (edges inclusive) and a pixel value 0..3 for
/// each of its pixels, rows top to bottom.
struct SpuPicture {
    int x0 = 0;
    int y0 = 0;
    int x1 = -1;
    int y1 = -1;
    std::vector<std::uint8_t> pixels;

    int Width() const { return x1 - x0 + 1; }
    int Height() const { return y1 - y0 + 1; }
    /// The value at screen point (x, y); 0 (background) outside the area.
    int At(int x, int y) const;
};

/// Where a unit draws anything (its pixels other than background): how many
/// and their extent on the screen.
struct Ink {
    int x0 = 1 << 20;
    int y0 = 1 << 20;
    int x1 = -1;
    int y1 = -1;
    int count = 0;
    std::string Text() const;
};
Ink InkOf(const SpuPicture& picture);

/// The pictures of every unit of subpicture stream `stream` in the VOB, in
/// file order. False with `error` when the file cannot be read or a unit's
/// data runs past its end.
bool ReadSpuPictures(const std::filesystem::path& vob, int stream, std::vector<SpuPicture>& units,
                     std::string& error);

/// A cell of a title set's first title program chain, as the title set's
/// IFO gives it: its sectors in the title VOBs, and its time from its first
/// VOBU's start to its last VOBU's end (90 kHz, from those VOBUs' navigation
/// packs).
struct CellSpan {
    std::uint32_t firstSector = 0;
    std::uint32_t lastSector = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

/// The cells of title set `titleSet` of the VIDEO_TS folder, through
/// libdvdread's IFO reader, with their times read from VTS_nn_1.VOB. False
/// with `error` when libdvdread is missing or the tables cannot be read.
bool ReadTitleCells(const std::filesystem::path& videoTs, int titleSet, std::vector<CellSpan>& cells,
                    std::string& error);

/// A packet of a subpicture stream: the sector that holds it, its stream
/// and the start (90 kHz) of the unit it carries a part of.
struct SpuPacket {
    std::uint32_t sector = 0;
    int stream = 0;
    std::int64_t pts = -1;
};

/// Every subpicture packet of the VOB in file order.
bool ReadSpuPackets(const std::filesystem::path& vob, std::vector<SpuPacket>& packets, std::string& error);

} // namespace disccheck

class CDvdProject;

namespace disccheck {

/// The menu rows of the extractor check on VIDEO_TS.VOB (gtest expectations):
/// one forced unit per menu; its buttons, read from the navigation packs, at
/// the rectangles the menu's canvas scales to the frame, with the neighbours
/// and colour sets the menu gives; and inside each button the three pictures
/// of the states (normal as the extractor draws it with the menu's palette,
/// select and action as the highlight table recolours the same pixels) in the
/// menu's colours of that state for the slot each pixel was drawn as. For
/// 4:3 menus (one button group).
void ExpectMenuHighlights(CDvdProject& project, const std::filesystem::path& videoTs,
                          const std::filesystem::path& scratch);

/// The highlight subpictures of every menu on VIDEO_TS.VOB as a player shows
/// them (gtest expectations), for each highlight stream k of the menu (4:3,
/// 16:9, letterbox, pan-scan) with the buttons of group k of its navigation
/// packs: inside every button's rectangle pixels of a value that the
/// button's colour set shows when the button is selected, and outside all
/// the rectangles nothing but background.
void ExpectHighlightPixels(CDvdProject& project, const std::filesystem::path& videoTs);

/// One unit per entry (start, end in seconds) in subpicture stream `stream`
/// of the VOB, each time within `frame` seconds of the entry's.
void ExpectSubtitleUnits(const std::filesystem::path& vob, int stream,
                         const std::vector<std::pair<double, double>>& entries, double frame,
                         const std::filesystem::path& scratch);

} // namespace disccheck
