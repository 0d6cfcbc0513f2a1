#pragma once

// A picture in the system's own words: what to draw (the content) and how to
// store it (the output). The window builds one from its controls, the
// command line from its options; a render reads nothing else.

#include <array>
#include <bitset>
#include <optional>
#include <string>

#include "quest/QuestRecords.h"

namespace cartolux {

enum class PictureMode {
    DMap,  // the screens of a DMap's map, in the DMap's window of columns
    Map,   // the screens of a map, every column
};

// Where a picture's colours come from.
enum class PaletteSource {
    Own,    // DMap mode: the DMap's level palette; Map mode: each screen's own (16-bit)
    Main,   // the main palette alone
    Level,  // one level palette, `levelPalette`, for the whole picture
};

// The passes drawn over layer 0. Their order is fixed by the composition:
// layers 1 and 2, the doors, layers 3 to 6, the item, then the grid.
struct PicturePasses {
    std::array<bool, 6> layers{};  // overlay layers 1 to 6
    bool doors = false;  // asked for; drawn only where the door rule allows (a dungeon DMap)
    bool items = false;
    bool grid = false;  // the screen grid with the screens' numbers; the window never asks it
    bool operator==(const PicturePasses&) const = default;
};

struct PictureContent {
    PictureMode mode = PictureMode::DMap;
    // DMap mode: the DMap drawn. In both modes, the DMap that the door rule
    // and the number of grid columns read; none: no DMap (no doors).
    std::optional<int> dmap;
    int map = 1;  // Map mode: the map drawn, 1-based
    PaletteSource palette = PaletteSource::Own;
    int levelPalette = -1;  // PaletteSource::Level: the level palette's number
    // The screens drawn, by grid index 16 x row + column. In DMap mode only
    // those inside the DMap's window of columns count.
    std::bitset<kGridScreens> screens;
    PicturePasses passes;
    bool operator==(const PictureContent&) const = default;
};

// The stored forms of a picture.
enum class PictureForm { Bmp, Png };

// A picture's background where no screen is drawn: its colour, or (PNG
// only) transparent.
enum class Background { Solid, Transparent };

struct PictureOutput {
    PictureForm form = PictureForm::Bmp;
    int scale = 1;  // every pixel drawn scale x scale, kMinScale to kMaxScale
    Background background = Background::Solid;
    bool optimize = false;          // a PNG compressed with the most effort
    std::string path;               // the file the picture replaces
    bool toStandardOutput = false;  // streamed to standard output instead of `path`
};

inline constexpr int kMinScale = 1;
inline constexpr int kMaxScale = 8;

struct PictureDescription {
    PictureContent content;
    PictureOutput output;
};

}  // namespace cartolux
