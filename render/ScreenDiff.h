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

// A number a cause names, such as {"combo", 3} or {"screen", 0x26}. A
// "palette" of -1 is the main palette alone.
struct CauseField {
    std::string name;
    std::int64_t value = 0;
};
using CauseFields = std::vector<CauseField>;

// Whether a field's numbers are shown in hexadecimal, as screens, DMaps,
// palettes and items are everywhere in the program; others are decimal.
bool shownInHex(const std::string& fieldName);
// A field's value as the texts show it: "26", "main", "17".
std::string fieldText(const CauseField& field);

struct RecordCause {
    CauseKind kind = CauseKind::LayerCell;
    std::string text;          // "layer 0 cell 17: combo 3 cset 2 -> combo 5 cset 2"
    std::optional<int> layer;  // layer causes: 0 to 6
    std::optional<int> cell;   // a layer's cell: 0 to 175
    std::string side;          // doors: top, bottom, left or right
    CauseFields subject;       // the record that changed in itself: {"tile", 3}
    CauseFields before;        // the old version's values, as {"combo", 1}, {"cset", 2}
    CauseFields after;         // the new version's
    // A cause that stands for more of its kind (listedCauses): how many.
    std::size_t more = 0;
};

// The causes for a reader: of each layer's cells, and of the combos and the
// tiles, the first kListedCauses listed and the rest counted in one cause
// ("layer 0: 12 more cells changed"); the others as they are.
inline constexpr std::size_t kListedCauses = 4;
std::vector<RecordCause> listedCauses(const std::vector<RecordCause>& causes);

struct ScreenDifference {
    int screen = 0;  // grid index, 16 x row + column
    ScreenPresence presence = ScreenPresence::Both;
    // Both: the pixels whose colour differs; one version: every pixel of the screen.
    std::uint64_t pixels = 0;
    // Both only, every one of them; may be empty when nothing can be said.
    std::vector<RecordCause> causes;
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

// A picture that one version alone holds, marked: a 16-bit image of the
// version's picture as it is, each of the comparison's screens that lies at
// `places` (the old or the new places, as the version is) outlined in the
// colour of its presence. An empty image gives an empty picture.
MapImage markedOneVersion(const PictureVersion& version, const ScreenPlaces& places,
                          const PictureComparison& comparison);

// Colour of pixel (x, y), counted from the top-left, as the picture shows it.
Rgb6 colourAt(const MapImage& image, std::uint32_t x, std::uint32_t y);

}  // namespace cartolux
