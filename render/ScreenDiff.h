#pragma once

// Two versions of one picture compared screen by screen: how many pixels of
// each screen differ, which screens only one version draws, and what in the
// records the screen reads differs. Screens are matched by their grid index,
// so a screen that moved within the picture (another window of columns) is
// still compared with itself.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quest/QuestExport.h"
#include "render/ImageRender.h"
#include "render/PictureDescription.h"

namespace cartolux {

enum class ScreenPresence {
    Both,     // drawn by both versions
    OnlyOld,  // drawn by the old version alone (removed, or no longer valid)
    OnlyNew,  // drawn by the new version alone (added)
};

// What a difference in the records is about.
enum class CauseKind {
    LayerCell,    // a cell's combo or cset on layer 0 or on a drawn overlay layer
    LayerSource,  // the map or screen an overlay layer is taken from
    Palette,      // the csets the screen is coloured with, or which ones
    Item,         // the screen's item, its position, its record or its tile
    Doors,        // the screen's doors or the door combo set they are drawn from
    Combo,        // a combo record that the screen uses
    Tile,         // a tile that the screen uses
};

struct RecordCause {
    CauseKind kind;
    std::string text;  // "layer 0 cell 17: combo 3 cset 2 -> combo 5 cset 2"
};

struct ScreenDifference {
    int screen = 0;  // grid index, 16 x row + column
    ScreenPresence presence = ScreenPresence::Both;
    // Both: the pixels whose colour differs; one version: every pixel of the screen.
    std::uint64_t pixels = 0;
    std::vector<RecordCause> causes;  // Both only; may be empty when nothing can be said
};

// Where a screen lies in a picture, in pixels from the top-left corner.
struct ScreenPlace {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

// Each grid screen's place in one picture; none where the picture does not
// draw it.
using ScreenPlaces = std::array<std::optional<ScreenPlace>, kGridScreens>;

// One version of a picture: its export, its content and its image (empty
// when the version has nothing to draw).
struct PictureVersion {
    const QuestExport* quest = nullptr;
    PictureContent content;
    MapImage image;
};

struct PictureComparison {
    std::vector<ScreenDifference> screens;  // the differing screens, ascending
    ScreenPlaces oldPlaces{};
    ScreenPlaces newPlaces{};
    bool differs() const { return !screens.empty(); }
};

// The places of the screens `content` draws from `quest`.
ScreenPlaces screenPlaces(const QuestExport& quest, const PictureContent& content);

// Compares two rendered versions. Pixels are compared by the colour they
// show, so two versions that store a colour under other indexes agree.
PictureComparison compareVersions(const PictureVersion& oldVersion,
                                  const PictureVersion& newVersion);

// The marks of the compared picture, in 6-bit components.
inline constexpr Rgb6 kChangedPixelMark{63, 0, 63};  // a pixel whose colour differs
inline constexpr Rgb6 kChangedOutline{63, 0, 0};     // a screen drawn by both that differs
inline constexpr Rgb6 kAddedOutline{0, 63, 0};       // a screen drawn by the new version alone
inline constexpr Rgb6 kRemovedOutline{0, 32, 63};    // a screen drawn by the old version alone
inline constexpr int kOutlinePx = 2;                 // the outline's width inside the screen

// The new picture marked, a 16-bit image (6-bit components): every pixel of
// the new picture dimmed (each component halved, rounded down) except within
// the differing screens; there, a screen drawn by both shows the new pixels
// with each pixel whose colour differs in kChangedPixelMark; a screen drawn
// by the new version alone shows its pixels as they are; and every differing
// screen whose area lies within the new picture gets an outline kOutlinePx
// wide along the inside of its edges, in the colour of its presence, drawn
// last. An empty new image gives an empty picture.
MapImage markedPicture(const PictureVersion& oldVersion, const PictureVersion& newVersion,
                       const PictureComparison& comparison);

// Colour of pixel (x, y), counted from the top-left, as the picture shows it.
Rgb6 colourAt(const MapImage& image, std::uint32_t x, std::uint32_t y);

}  // namespace cartolux
