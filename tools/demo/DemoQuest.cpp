/*
 * Builds a small but complete quest in memory: an overworld, a dungeon and a cave, with their
 * palettes, items, doors and DMaps. The overworld is first worked out as one continuous landscape
 * and then cut into screens, while dungeon rooms are painted from a table and the cave from a rule
 * on cell positions. Both builders turn tiles into cells through one shared combo bank and take
 * overlay screens from one shared pool, so that no overlay number is given out twice. The tile and
 * combo banks are copied into the quest last, because the builders keep asking for combos until
 * they end.
 */
#include "tools/demo/DemoQuest.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tools/demo/DemoPalettes.h"
#include "tools/demo/DemoTiles.h"

namespace cartolux::demo {

namespace {

using builder::MapScreenWriter;
using builder::QuestBuilder;

// Cells are numbered row by row: cell i lies in row i / 16 and column i % 16, which makes 176
// cells to a screen.
constexpr int kColumns = 16, kRows = 11, kCells = kColumns * kRows;

// Combo 0 stands for nothing drawn here, so a default Cell is an empty one. isEmpty relies on this
// and ignores the cset.
struct Cell {
    std::uint16_t combo = 0;
    std::uint8_t cset = 0;
};
using ScreenCells = std::array<Cell, kCells>;

void writeCells(MapScreenWriter screen, const ScreenCells& cells) {
    for (int i = 0; i < kCells; ++i)
        screen.cell(i, cells[static_cast<std::size_t>(i)].combo,
                    cells[static_cast<std::size_t>(i)].cset);
}

bool isEmpty(const ScreenCells& cells) {
    for (const Cell& c : cells)
        if (c.combo != 0) return false;
    return true;
}

// Overlay layers refer to whole screens; the screens that no grid shows
// (128 to 135 of each map) hold them.
class OverlayPool {
  public:
    // Writes `cells` as a valid overlay screen and gives its reference.
    std::pair<std::uint8_t, std::uint8_t> add(QuestBuilder& quest, const ScreenCells& cells) {
        // Each map gives eight overlay screens before the next map is used. The eleventh overlay
        // (next_ is 10) goes to map 1, screen 130. The number of overlays must therefore stay
        // within eight times the quest's map count.
        const int map = next_ / 8, screen = 128 + next_ % 8;
        ++next_;
        MapScreenWriter writer = quest.screen(map, screen);
        writer.valid();
        writeCells(writer, cells);
        // The map in a layer reference counts from one, while quest.screen counts from zero, so
        // map 1, screen 130 is returned as {2, 130}.
        return {static_cast<std::uint8_t>(map + 1), static_cast<std::uint8_t>(screen)};
    }

  private:
    // Slots used so far, over all maps. Overworld and dungeon must share one pool, since a second
    // one would start at 0 again and overwrite the first one's screens.
    int next_ = 0;
};

// Chooses the tile of a blended material and the mirroring that turns its
// top and left strips to the sides where the other material lies.
Cell blendCell(const BlendTiles& tiles, ComboBank& combos, std::uint8_t cellCset,
               std::uint8_t fullFlip, bool north, bool south, bool west, bool east, bool northWest,
               bool northEast, bool southWest, bool southEast) {
    // A tile painted for the top or left serves the other sides too, so the flip bits decide which
    // side the foreign material appears on.
    auto cell = [&](std::uint16_t tile, std::uint8_t flipBits) {
        return Cell{combos.get(tile, flipBits), cellCset};
    };
    // The order of the tests matters. Two missing neighbouring sides need a corner tile, so these
    // come before the single edges, which would otherwise match first. A missing diagonal shows
    // only when all four sides continue, and if several are missing the first one tested wins.
    if (!north && !west) return cell(tiles.outerCorner, flip::kNone);
    if (!north && !east) return cell(tiles.outerCorner, flip::kHorizontal);
    if (!south && !west) return cell(tiles.outerCorner, flip::kVertical);
    if (!south && !east) return cell(tiles.outerCorner, flip::kBoth);
    // Material missing on both opposite sides would also end here and show only one border.
    // Landscape::smooth removes such thin cells beforehand.
    if (!north) return cell(tiles.edgeTop, flip::kNone);
    if (!south) return cell(tiles.edgeTop, flip::kVertical);
    if (!west) return cell(tiles.edgeLeft, flip::kNone);
    if (!east) return cell(tiles.edgeLeft, flip::kHorizontal);
    if (!northWest) return cell(tiles.innerCorner, flip::kNone);
    if (!northEast) return cell(tiles.innerCorner, flip::kHorizontal);
    if (!southWest) return cell(tiles.innerCorner, flip::kVertical);
    if (!southEast) return cell(tiles.innerCorner, flip::kBoth);
    return cell(tiles.full, fullFlip);
}

// ---------------------------------------------------------------- overworld

enum class Ground : std::uint8_t { Grass, Dirt, Water, Rock, Cave };
// Decor only shows on grass. Reserved marks the cell under a big tree's crown: it is drawn as
// plain grass but keeps other decor and items away.
enum class Decor : std::uint8_t {
    None,
    Flowers,
    Tree,
    TurningTree,
    BigTree,
    Bush,
    Boulder,
    Reserved
};

// The overworld as one landscape of cells across its block of screens.
class Landscape {
  public:
    static constexpr int kWidth = kColumns * kOverworldColumns, kHeight = kRows * kOverworldRows;

    Landscape()
        : ground_(kWidth * kHeight, Ground::Grass),
          decor_(kWidth * kHeight, Decor::None),
          canopy_(kWidth * kHeight, false),
          bridge_(kWidth * kHeight, false) {
        // Each step reads what the earlier ones left. Water leaves existing rock alone, and the
        // cave is cut once both are known. Rock and water are smoothed before the paths, because
        // pave decides between dirt and bridge by the final water. Forests and scattered decor
        // come last, since they keep to free grass and look for nearby paths.
        raiseMountains();
        fillWater();
        cutCaveEntrance();
        smooth(Ground::Rock);
        smooth(Ground::Water);
        layPaths();
        smooth(Ground::Dirt);
        plantForests();
        scatter();
    }

    static bool inside(int x, int y) { return x >= 0 && y >= 0 && x < kWidth && y < kHeight; }
    Ground ground(int x, int y) const { return ground_[index(x, y)]; }
    Decor decor(int x, int y) const { return decor_[index(x, y)]; }
    bool canopy(int x, int y) const { return canopy_[index(x, y)]; }
    bool bridge(int x, int y) const { return bridge_[index(x, y)]; }

    // Whether (x, y) continues the material of kind `g` for blending; past the
    // landscape's edge every material goes on.
    bool continues(int x, int y, Ground g) const {
        // Without this, borders would be drawn along the outer rim of the landscape, and smooth
        // would eat away material that touches it.
        if (!inside(x, y)) return true;
        const Ground here = ground(x, y);
        switch (g) {
            case Ground::Dirt:
                // A bridge cell keeps Water as its ground, so it must be named here for the path
                // to run up to the bridge without a border.
                return here == Ground::Dirt || bridge(x, y);
            case Ground::Rock:
                // The cave mouth sits in the rock face. Counting it as rock keeps the neighbouring
                // rock from drawing an edge around it.
                return here == Ground::Rock || here == Ground::Cave;
            default:
                return here == g;
        }
    }

    // The free grass cell nearest to (x, y), for placing an item.
    std::pair<int, int> freeGrassNear(int x, int y) const {
        // Tries growing squares around the start, so the distance is the larger of the column and
        // row differences. Inner cells are looked at again in each larger square, but they were
        // already refused. Among equally near cells the topmost wins, then the leftmost. If
        // nothing is free within 7 cells, the start itself is returned, whatever lies there.
        for (int r = 0; r < 8; ++r)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int cx = x + dx, cy = y + dy;
                    if (inside(cx, cy) && ground(cx, cy) == Ground::Grass &&
                        decor(cx, cy) == Decor::None && !canopy(cx, cy))
                        return {cx, cy};
                }
        return {x, y};
    }

    // In screens, row 17 is row 6 of the second screen row (11 + 6), column 57 is column 9 of the
    // fourth screen (48 + 9) and column 23 is column 7 of the second (16 + 7). Each path is two
    // cells wide because smooth(Ground::Dirt) turns single-width dirt back into grass.
    static constexpr int kPathRow = 17;      // the east-west path: this row and the next
    static constexpr int kCaveColumn = 57;   // the path to the cave: this column and the next
    static constexpr int kSouthColumn = 23;  // the path to the south: this column and the next

  private:
    // Row by row, with no range check: callers test inside first or loop only over valid cells.
    static std::size_t index(int x, int y) {
        return static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
    }
    void setGround(int x, int y, Ground g) { ground_[index(x, y)] = g; }
    void setDecor(int x, int y, Decor d) { decor_[index(x, y)] = d; }

    // Lower limit of the northern mountains in column x. The two waves keep it between 0.2 and
    // 6.2, so row 0 is mountain everywhere and the range never reaches below row 6.
    static double ridge(int x) {
        return 3.2 + 1.8 * std::sin(x / 5.3) + 1.2 * std::sin(x / 2.3 + 1.0);
    }
    // Middle of the river in row y, swinging up to 5 cells to either side of 42 percent of the
    // width.
    static double riverCentre(int y) {
        return 0.42 * kWidth + 3.5 * std::sin(y / 5.5) + 1.5 * std::sin(y / 2.2 + 0.7);
    }
    // A fraction below 1 in steps of a thousandth, to compare with a probability. Callers pass a
    // different seed for each decision, so that one does not follow from another.
    static double chance(int x, int y, std::uint32_t seed) {
        return (noise(x, y, seed) % 1000) / 1000.0;
    }

    void raiseMountains() {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool range = y < ridge(x);
                // The cliff's limit moves between 1 and 4, so it covers column 0 at least and
                // column 3 at most, and only in the upper 45 percent of the rows.
                const bool westCliff = y < kHeight * 0.45 && x < 2.5 + 1.5 * std::sin(y / 2.5);
                if (range || westCliff) setGround(x, y, Ground::Rock);
            }
    }

    void fillWater() {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (ground(x, y) == Ground::Rock) continue;
                // The 0.5 measures from the cell's centre. A band 3.4 wide holds three or four
                // centres: with the river at 20.0 the columns 18 to 21 are water, at 20.5 only 19
                // to 21.
                const bool river = std::abs(x + 0.5 - riverCentre(y)) < 1.7;
                // Distances from the lake's centre, scaled so that 1 is its radius in that
                // direction: a tenth of the width across, 15 percent of the height up and down.
                const double dx = (x + 0.5 - 0.14 * kWidth) / (0.10 * kWidth);
                const double dy = (y + 0.5 - 0.76 * kHeight) / (0.15 * kHeight);
                // An ellipse whose limit varies from 0.85 to 1.15 three times around, which gives
                // the shore three soft bulges instead of an even outline.
                const bool lake =
                    dx * dx + dy * dy < 1.0 + 0.15 * std::sin(3.0 * std::atan2(dy, dx));
                if (river || lake) setGround(x, y, Ground::Water);
            }
    }

    // The path to the cave climbs into the mountains; the cave opens where it ends.
    void cutCaveEntrance() {
        // Climbs from the main path until either column meets rock just above.
        int top = kPathRow;
        while (top > 1 && ground(kCaveColumn, top - 1) != Ground::Rock &&
               ground(kCaveColumn + 1, top - 1) != Ground::Rock)
            --top;
        // Goes one row further so that the path bites into the rock, but stops at row 2 to leave
        // the mouth in row 1 with rock above it. With rock in rows 0 to 2, the climb stops at 3
        // and top becomes 2: rows 2 to 16 turn to grass, and the mouth lies in row 1.
        top = std::max(top - 1, 2);
        for (int y = top; y < kPathRow; ++y) {
            setGround(kCaveColumn, y, Ground::Grass);
            setGround(kCaveColumn + 1, y, Ground::Grass);
        }
        // Fills both columns above the path with rock, so that the mouth is set into a closed face
        // even where the ridge is low.
        for (int y = 0; y < top; ++y) {
            setGround(kCaveColumn, y, Ground::Rock);
            setGround(kCaveColumn + 1, y, Ground::Rock);
        }
        setGround(kCaveColumn, top - 1, Ground::Cave);
        caveTop_ = top;
    }

    // Removes cells of `g` that are only one cell across, which no blend tile shows.
    void smooth(Ground g) {
        // Removing a cell can leave its neighbour thin, so passes repeat until one changes
        // nothing. They end because each change takes away a cell of `g`. Grass must not be
        // passed: a thin grass cell would be set to grass again and the passes would never stop.
        for (bool changed = true; changed;) {
            changed = false;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    if (ground(x, y) != g) continue;
                    const bool thinUpDown = !continues(x, y - 1, g) && !continues(x, y + 1, g);
                    const bool thinAcross = !continues(x - 1, y, g) && !continues(x + 1, y, g);
                    if (thinUpDown || thinAcross) {
                        setGround(x, y, Ground::Grass);
                        changed = true;
                    }
                }
        }
    }

    // Water keeps its ground and only gains a bridge, so the shore blends on beneath it. Rock, the
    // cave mouth and cells already paved stay as they are.
    void pave(int x, int y) {
        if (!inside(x, y)) return;
        if (ground(x, y) == Ground::Water)
            bridge_[index(x, y)] = true;
        else if (ground(x, y) == Ground::Grass)
            setGround(x, y, Ground::Dirt);
    }

    void layPaths() {
        for (int x = 0; x < kWidth; ++x) {
            pave(x, kPathRow);
            pave(x, kPathRow + 1);
        }
        // Starts at caveTop_, directly below the mouth, so cutCaveEntrance must have run. The
        // range stops above the main path's rows, which are already paved, as the southern path
        // starts below them.
        for (int y = caveTop_; y < kPathRow; ++y) {
            pave(kCaveColumn, y);
            pave(kCaveColumn + 1, y);
        }
        for (int y = kPathRow + 2; y < kHeight; ++y) {
            pave(kSouthColumn, y);
            pave(kSouthColumn + 1, y);
        }
    }

    // Tests inside first, so callers may pass cells past the edge. Reserved cells and those under
    // a crown do not count as free.
    bool isFreeGrass(int x, int y) const {
        return inside(x, y) && ground(x, y) == Ground::Grass && decor(x, y) == Decor::None &&
               !canopy(x, y);
    }
    // Covers the cell itself and its eight neighbours, with bridges counted as path.
    bool nextToPath(int x, int y) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (inside(x + dx, y + dy) &&
                    (ground(x + dx, y + dy) == Ground::Dirt || bridge(x + dx, y + dy)))
                    return true;
        return false;
    }
    // Two areas: the south-east below the main path, and the north-east between the foot of the
    // mountains and the path. The northern one leaves out columns 55 to 59, so that the way to the
    // cave stays open.
    bool inForest(int x, int y) const {
        const bool south = x >= 0.55 * kWidth && y >= kPathRow + 3;
        const bool north = x >= 0.6 * kWidth && x <= 0.95 * kWidth && y >= ridge(x) + 2 &&
                           y <= kPathRow - 2 && std::abs(x - kCaveColumn) > 2;
        return south || north;
    }

    void plantForests() {
        // Big trees on a loose grid, each with its crown's top on the cell above.
        for (int gy = 1; gy < kHeight; gy += 3)
            for (int gx = 0; gx < kWidth; gx += 3) {
                // Shifts each tree by 0 or 1 cell from its grid point. With a grid of 3, trunks
                // from different grid rows stay at least two rows apart, so a crown cannot land on
                // the trunk above it.
                const int x = gx + static_cast<int>(noise(gx, gy, 31) % 2),
                          y = gy + static_cast<int>(noise(gx, gy, 32) % 2);
                // Big trees are placed before the single ones because they need two free cells,
                // one above the other. x may lie one past the right edge here; isFreeGrass refuses
                // that before anything is read.
                if (!inForest(x, y) || !isFreeGrass(x, y) || !isFreeGrass(x, y - 1) ||
                    nextToPath(x, y) || chance(x, y, 33) < 0.35)
                    continue;
                setDecor(x, y, Decor::BigTree);
                setDecor(x, y - 1, Decor::Reserved);
                canopy_[index(x, y - 1)] = true;
            }
        // Turning trees stand only in the last but one column of screens, as a passage to the last
        // column, which buildOverworld gives the autumn palette.
        const int turningFrom = kColumns * (kOverworldColumns - 2),
                  autumnFrom = kColumns * (kOverworldColumns - 1);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (!inForest(x, y) || !isFreeGrass(x, y) || nextToPath(x, y) ||
                    chance(x, y, 34) > 0.45)
                    continue;
                const bool turning = x >= turningFrom && x < autumnFrom && chance(x, y, 35) < 0.4;
                setDecor(x, y, turning ? Decor::TurningTree : Decor::Tree);
            }
    }

    void scatter() {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (!isFreeGrass(x, y)) continue;
                // One roll decides between all kinds of decor, so the ranges are consecutive. A
                // roll of 0.07 gives a boulder near the rocks and a bush elsewhere, or nothing
                // when that cell is next to a path. Above 0.085 the grass stays bare.
                const double c = chance(x, y, 41);
                const bool nearRocks = y < ridge(x) + 4 || x < 5;
                if (nearRocks && c < 0.08)
                    setDecor(x, y, Decor::Boulder);
                else if (c < 0.06)
                    setDecor(x, y, Decor::Flowers);
                else if (c < 0.085 && !nextToPath(x, y))
                    setDecor(x, y, Decor::Bush);
            }
    }

    std::vector<Ground> ground_;
    std::vector<Decor> decor_;
    // canopy_ marks the cell above a big tree's trunk, where the crown is drawn on an overlay.
    // bridge_ marks water that carries a path.
    std::vector<bool> canopy_, bridge_;
    // First row of the path below the cave mouth; set by cutCaveEntrance and read by layPaths.
    int caveTop_ = 0;
};

// Turns the landscape into cells, one method for each layer. It only holds references, so the
// landscape, combo bank and tiles must outlive it.
class OverworldCells {
  public:
    OverworldCells(const Landscape& land, ComboBank& combos, const DemoTiles& tiles)
        : land_(land), combos_(combos), tiles_(tiles) {}

    Cell ground(int x, int y) const {
        switch (land_.ground(x, y)) {
            case Ground::Dirt:
                return blend(x, y, Ground::Dirt, tiles_.path, cset::kGround);
            case Ground::Water:
                return blend(x, y, Ground::Water, tiles_.shore, cset::kWater);
            case Ground::Rock:
                return blend(x, y, Ground::Rock, tiles_.rockFace, cset::kRock);
            case Ground::Cave:
                return {combos_.get(tiles_.caveMouth), cset::kRock};
            case Ground::Grass:
                break;
        }
        switch (land_.decor(x, y)) {
            case Decor::Flowers:
                return {combos_.get(tiles_.flowers), cset::kGround};
            case Decor::Tree:
                return {combos_.get(tiles_.tree), cset::kWood};
            // Its crown's top quarters shifted from cset 4 by 6 to the autumn leaves of cset 10.
            case Decor::TurningTree:
                // In 0x36 the high digit picks the top quarters and the low digit is the shift, so
                // the crown uses cset 4 + 6 = 10 while the trunk below keeps cset 4.
                return {combos_.get(tiles_.tree, flip::kNone, 0x36), cset::kWood};
            case Decor::BigTree:
                return {combos_.get(tiles_.bigTreeTrunk), cset::kWood};
            case Decor::Bush:
                return {combos_.get(tiles_.bush, (x + y) % 2 ? flip::kHorizontal : flip::kNone),
                        cset::kWood};
            case Decor::Boulder:
                return {combos_.get(tiles_.boulder, x % 2 ? flip::kHorizontal : flip::kNone),
                        cset::kRock};
            case Decor::None:
            case Decor::Reserved:
                break;
        }
        // The flip bits run 0, 3, 2, 1 along a row and likewise down a column, so neighbouring
        // grass cells are never mirrored the same way.
        return {combos_.get(tiles_.grass, static_cast<std::uint8_t>((x * 7 + y * 3) % 4)),
                cset::kGround};
    }

    Cell canopy(int x, int y) const {
        return land_.canopy(x, y) ? Cell{combos_.get(tiles_.bigTreeCanopy), cset::kWood} : Cell{};
    }

    // The path's two rows cross the river: the northern row shows the rail
    // at its top, the southern row the same tile mirrored.
    Cell bridge(int x, int y) const {
        // The empty cell matters: buildOverworld spends an overlay screen only if some cell on it
        // has a combo.
        if (!land_.bridge(x, y)) return {};
        const bool south = y == Landscape::kPathRow + 1;
        return {combos_.get(tiles_.bridge, south ? flip::kVertical : flip::kNone), cset::kWood};
    }

  private:
    Cell blend(int x, int y, Ground g, const BlendTiles& tiles, std::uint8_t cellCset) const {
        auto same = [&](int dx, int dy) { return land_.continues(x + dx, y + dy, g); };
        // Cells inside the material are mirrored at random so that no grid shows.
        const auto fullFlip =
            static_cast<std::uint8_t>(g == Ground::Rock ? noise(x, y, 61) % 4 : 0);
        // Sides first (north, south, west, east), then the diagonals. All eight are bools, so a
        // swapped pair would compile and merely show wrong borders.
        return blendCell(tiles, combos_, cellCset, fullFlip, same(0, -1), same(0, 1), same(-1, 0),
                         same(1, 0), same(-1, -1), same(1, -1), same(-1, 1), same(1, 1));
    }

    const Landscape& land_;
    ComboBank& combos_;
    const DemoTiles& tiles_;
};

// Item numbers of the demo quest.
namespace items {
constexpr std::uint8_t kKey = 1, kHeart = 2, kSword = 3, kGreenGem = 4, kBlueGem = 5, kMap = 6,
                       kBigHeart = 7, kPurpleGem = 8;
}

// The three gems share one tile and differ only in cset and mirroring.
void writeItems(QuestBuilder& quest, const DemoTiles& t) {
    quest.item(items::kKey).tile(t.key).cset(cset::kGold);
    quest.item(items::kHeart).tile(t.heart).cset(cset::kRed);
    quest.item(items::kSword).tile(t.sword).cset(cset::kSteel);
    quest.item(items::kGreenGem).tile(t.gem).cset(cset::kGreen);
    // Mirrored left to right (flag bit 2): its highlight sits on the right.
    quest.item(items::kBlueGem).tile(t.gem).flags(4).cset(cset::kBlue);
    quest.item(items::kMap).tile(t.scroll).cset(cset::kParchment);
    quest.item(items::kBigHeart).tile(t.bigHeart).cset(cset::kRed);
    // Turned by half a turn (bits 2 and 3).
    quest.item(items::kPurpleGem).tile(t.gem).flags(12).cset(14);
}

void buildOverworld(QuestBuilder& quest, ComboBank& combos, const DemoTiles& tiles,
                    OverlayPool& overlays) {
    const Landscape land;
    const OverworldCells cells(land, combos, tiles);

    struct PlacedItem {
        int screenRow, screenColumn, cellX, cellY;
        std::uint8_t item;
    };
    // Screen row and column, then the wished cell within that screen. The cell is only a start for
    // freeGrassNear, so changing the terrain may move the item.
    const PlacedItem placed[] = {{0, 1, 8, 7, items::kHeart},
                                 {1, 0, 10, 3, items::kKey},
                                 {2, 3, 6, 6, items::kBlueGem},
                                 {1, 4, 4, 8, items::kGreenGem},
                                 {0, 3, 12, 8, items::kPurpleGem}};

    for (int row = 0; row < kOverworldRows; ++row)
        for (int column = 0; column < kOverworldColumns; ++column) {
            ScreenCells layer0{}, layer1{}, layer3{};
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kColumns; ++c) {
                    // Position in the whole landscape: screen row 1, column 3, cell row 6, column
                    // 9 gives x = 57, y = 17, where the cave path meets the main one. Blending on
                    // these coordinates lets borders run on across screens.
                    const int x = column * kColumns + c, y = row * kRows + r;
                    const auto i = static_cast<std::size_t>(r * kColumns + c);
                    layer0[i] = cells.ground(x, y);
                    layer1[i] = cells.canopy(x, y);
                    layer3[i] = cells.bridge(x, y);
                }
            // Screens are numbered 16 to a row, so the grid's eight rows end at 127 and the
            // overlay screens begin at 128.
            MapScreenWriter screen = quest.screen(map::kOverworld, 16 * row + column);
            screen.valid();
            // The easternmost screens are in autumn when each screen is drawn in its own palette.
            screen.color(column == kOverworldColumns - 1 ? palette::kAutumn : palette::kOverworld);
            writeCells(screen, layer0);
            // Empty layers are left unset, which saves slots of the limited overlay pool.
            if (!isEmpty(layer1)) {
                const auto [m, s] = overlays.add(quest, layer1);
                screen.layer(1, m, s);
            }
            if (!isEmpty(layer3)) {
                const auto [m, s] = overlays.add(quest, layer3);
                screen.layer(3, m, s);
            }
            for (const PlacedItem& p : placed) {
                if (p.screenRow != row || p.screenColumn != column) continue;
                const auto [x, y] =
                    land.freeGrassNear(column * kColumns + p.cellX, row * kRows + p.cellY);
                // Item positions count 16 to a cell from the screen's corner. The found cell has
                // to lie on this same screen: its last column gives 240 and its last row 160,
                // which still fit a byte.
                screen.item(p.item).itemPosition(
                    static_cast<std::uint8_t>(16 * (x - column * kColumns)),
                    static_cast<std::uint8_t>(16 * (y - row * kRows)));
            }
        }
}

// ------------------------------------------------------------------ dungeon

enum class RoomStyle { Entrance, Hall, Plain, Blocks, Stairs, Throne };

class RoomPainter {
  public:
    RoomPainter(ComboBank& combos, const DemoTiles& tiles) : combos_(combos), t_(tiles) {}

    // Two cells of wall on every side with a lit ledge towards the floor,
    // a chequered floor inside, and the style's furniture.
    ScreenCells room(RoomStyle style) const {
        // Walls and floor come first and furniture replaces single floor cells. Furniture must
        // keep off the corners at rows 2 and 8, columns 2 and 13, where the shared brazier overlay
        // is drawn.
        ScreenCells cells{};
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) cells[index(r, c)] = wallOrFloor(r, c);
        auto put = [&](int r, int c, std::uint16_t tile) {
            cells[index(r, c)] = {combos_.get(tile), cset::kRock};
        };
        switch (style) {
            case RoomStyle::Entrance:
                for (int c : {4, 11}) put(5, c, t_.block);
                break;
            case RoomStyle::Hall:
                for (int r : {4, 6})
                    for (int c : {4, 5, 10, 11}) put(r, c, t_.block);
                break;
            case RoomStyle::Blocks:
                // Row 3 takes columns 4, 6, 8 and 10, row 7 takes 5, 7, 9 and 11, so the two rows
                // of blocks are staggered.
                for (int c = 4; c <= 11; c += 2) put(3, c, t_.block);
                for (int c = 5; c <= 11; c += 2) put(7, c, t_.block);
                break;
            case RoomStyle::Stairs:
                for (int r : {4, 5}) {
                    const std::uint16_t tile = r == 4 ? t_.stairsTop : t_.stairsBottom;
                    // Only the left half of the stairs is painted; the right half is its mirror
                    // image. Columns 7 and 8 are the middle of the room.
                    cells[index(r, 7)] = {combos_.get(tile), cset::kRock};
                    cells[index(r, 8)] = {combos_.get(tile, flip::kHorizontal), cset::kRock};
                }
                break;
            case RoomStyle::Throne:
                for (int r = 3; r <= 7; r += 2) {
                    put(r, 4, t_.block);
                    put(r, 11, t_.block);
                }
                break;
            case RoomStyle::Plain:
                break;
        }
        return cells;
    }

    // Braziers in the floor's corners, an overlay shared by every room.
    ScreenCells braziers() const {
        ScreenCells cells{};
        for (int r : {2, 8})
            for (int c : {2, 13}) cells[index(r, c)] = {combos_.get(t_.brazier), cset::kRock};
        return cells;
    }

    // A cave: rough rock walls around a bare floor across two screens; the
    // braziers' cells stay floor.
    ScreenCells caveScreen(int screenColumn) const {
        ScreenCells cells{};
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                // x runs from 0 to 31 over both screens. Edges are tested with x, so no wall
                // stands where the two screens meet.
                const int x = screenColumn * kColumns + c;
                const bool edge = r < 2 || r > 8 || x < 2 || x > 29;
                const bool doorway = screenColumn == 0 && r > 8 && (c == 7 || c == 8);
                const bool nearEdge = r == 2 || r == 8 || x == 2 || x == 29;
                // Tested with c rather than x, because the same brazier overlay lies on each
                // screen. This also keeps x = 13 and x = 18, near the middle of the cave, free of
                // lumps.
                const bool brazierCell = (r == 2 || r == 8) && (c == 2 || c == 13);
                // Roughens the wall by turning some cells of the floor's outermost ring into rock.
                // The four cells above the doorway are left out, so the entrance cannot be
                // blocked.
                const bool lump = nearEdge && !brazierCell &&
                                  !(doorway || (screenColumn == 0 && r == 8 && c >= 6 && c <= 9)) &&
                                  noise(x, r, 51) % 3 == 0;
                const bool wallCell = (edge && !doorway) || lump;
                cells[index(r, c)] =
                    wallCell ? Cell{combos_.get(t_.caveWall,
                                                static_cast<std::uint8_t>(noise(x, r, 52) % 4)),
                                    cset::kGround}
                             : Cell{combos_.get(t_.caveFloor,
                                                static_cast<std::uint8_t>(noise(x, r, 53) % 4)),
                                    cset::kWater};
            }
        return cells;
    }

  private:
    static std::size_t index(int r, int c) { return static_cast<std::size_t>(r * kColumns + c); }

    Cell wallOrFloor(int r, int c) const {
        const bool outer = r == 0 || r == 10 || c == 0 || c == 15;
        if (outer) return {combos_.get(t_.brick), cset::kGround};
        const bool top = r == 1, bottom = r == 9, left = c == 1, right = c == 14;
        // Only the top and left rims are painted, and the bottom and right ones are mirrored. The
        // corner at row 9, column 14 gets both flips.
        const std::uint8_t vertical = bottom ? flip::kVertical : flip::kNone;
        const std::uint8_t horizontal = right ? flip::kHorizontal : flip::kNone;
        if ((top || bottom) && (left || right))
            return {combos_.get(t_.rimCorner, static_cast<std::uint8_t>(vertical | horizontal)),
                    cset::kGround};
        if (top || bottom) return {combos_.get(t_.rimTop, vertical), cset::kGround};
        if (left || right) return {combos_.get(t_.rimLeft, horizontal), cset::kGround};
        // Top-left and bottom-right quarters shifted by -8: cset 3 gives 11,
        // the warm stone, so the slabs chequer.
        return {combos_.get(t_.floor, flip::kNone, 0x98), cset::kWater};
    }

    ComboBank& combos_;
    const DemoTiles& t_;
};

// Door values: what a side of a dungeon room shows.
namespace doorValue {
constexpr std::uint8_t kNone = 0, kBombed = 1, kOpen = 2, kLocked = 4, kArch = 6, kSeal = 8,
                       kShutter = 10, kLockedToo = 14;
}

// Fills one door combo set. Sides are numbered 0 top, 1 bottom, 2 left and 3 right, as in
// Room::doors. `singleFlag` is the only difference between the quest's two sets: 0 draws the seals
// opaque, 1 with colour 0 transparent.
void writeDoorComboSet(builder::DoorComboSetWriter set, ComboBank& combos, const DemoTiles& t,
                       std::uint8_t singleFlag) {
    auto plain = [&](int entry, const DoorTiles& d, std::uint8_t cellCset) {
        for (int i = 0; i < 4; ++i) {
            // Mirroring a door of several cells needs both the flip of each tile and a swap of
            // their places. The 2 by 2 top door takes its tiles in the order 2, 3, 0, 1 for the
            // bottom.
            const auto mirroredRow = static_cast<std::size_t>((1 - i / 2) * 2 + i % 2);
            set.cell(0, entry, i, combos.get(d.top[static_cast<std::size_t>(i)]), cellCset);
            set.cell(1, entry, i, combos.get(d.top[mirroredRow], flip::kVertical), cellCset);
        }
        for (int i = 0; i < 6; ++i) {
            // The side doors are two columns by three rows, so tiles swap within each row: 1, 0,
            // 3, 2, 5, 4.
            const auto mirroredColumn = static_cast<std::size_t>((i / 2) * 2 + (1 - i % 2));
            set.cell(2, entry, i, combos.get(d.left[static_cast<std::size_t>(i)]), cellCset);
            set.cell(3, entry, i, combos.get(d.left[mirroredColumn], flip::kHorizontal), cellCset);
        }
    };
    // Door type entries as the door values choose them: 1 for value 2, 2 for
    // values 4 and 14, 3 for value 10, 5 for value 1, 8 for value 6.
    plain(1, t.openDoor, cset::kWood);
    plain(2, t.lockedDoor, cset::kWood);
    plain(3, t.shutterDoor, cset::kWood);
    plain(5, t.bombedDoor, cset::kGround);
    plain(8, t.archDoor, cset::kWood);
    // The steps of the arch lie in a single row or column along the wall, so flipping the tiles is
    // enough and their order stays.
    for (int i = 0; i < 2; ++i) {
        set.extra(0, i, combos.get(t.archSteps.top[static_cast<std::size_t>(i)]), cset::kWood);
        set.extra(1, i, combos.get(t.archSteps.top[static_cast<std::size_t>(i)], flip::kVertical),
                  cset::kWood);
    }
    for (int i = 0; i < 3; ++i) {
        set.extra(2, i, combos.get(t.archSteps.left[static_cast<std::size_t>(i)]), cset::kWood);
        set.extra(3, i,
                  combos.get(t.archSteps.left[static_cast<std::size_t>(i)], flip::kHorizontal),
                  cset::kWood);
    }
    set.single(0, combos.get(t.doorSeal), cset::kWood);
    set.single(1, combos.get(t.doorSeal, flip::kVertical), cset::kWood);
    set.single(2, combos.get(t.doorSeal), cset::kWood);
    set.single(3, combos.get(t.doorSeal, flip::kHorizontal), cset::kWood);
    set.singleFlag(singleFlag);
}

// One dungeon screen. Item 0 means that the room has none, and itemX and itemY are then unused.
struct Room {
    int row, column;
    RoomStyle style;
    std::array<std::uint8_t, 4> doors;  // top, bottom, left, right
    std::uint8_t doorComboSet;          // 0: seals opaque, 1: seals with transparent colour 0
    std::uint8_t item;
    std::uint8_t itemX, itemY;
    bool inDMap;  // marked in the DMap's screenBits
};

void buildDungeon(QuestBuilder& quest, ComboBank& combos, const DemoTiles& tiles,
                  OverlayPool& overlays) {
    using namespace doorValue;
    const RoomPainter painter(combos, tiles);
    // Added to the pool once; the rooms and both cave screens refer to this one overlay.
    const auto braziers = overlays.add(quest, painter.braziers());

    // Rooms that touch repeat the door value on their common side, such as kLocked on the left of
    // room (2, 7) and on the right of (2, 6). Change both together, since nothing checks that they
    // agree.
    const Room rooms[] = {
        {3, 7, RoomStyle::Entrance, {kOpen, kOpen, kNone, kNone}, 0, 0, 0, 0, true},
        {2, 7, RoomStyle::Hall, {kArch, kOpen, kLocked, kShutter}, 0, items::kHeart, 120, 64, true},
        {2, 6, RoomStyle::Plain, {kOpen, kNone, kNone, kLocked}, 0, items::kKey, 96, 80, true},
        {2,
         8,
         RoomStyle::Blocks,
         {kBombed, kNone, kShutter, kNone},
         0,
         items::kBlueGem,
         136,
         80,
         true},
        {1,
         7,
         RoomStyle::Stairs,
         {kSeal, kArch, kBombed, kLockedToo},
         0,
         items::kMap,
         184,
         112,
         true},
        {1,
         6,
         RoomStyle::Blocks,
         {kNone, kOpen, kNone, kBombed},
         0,
         items::kGreenGem,
         120,
         80,
         true},
        {1,
         8,
         RoomStyle::Plain,
         {kNone, kBombed, kLockedToo, kNone},
         0,
         items::kKey,
         152,
         96,
         true},
        {0, 7, RoomStyle::Throne, {kNone, kSeal, kNone, kNone}, 1, items::kBigHeart, 120, 72, true},
        // A room inside the DMap's window that the DMap leaves out, and one
        // outside its window: both exist but are not proposed.
        {3, 5, RoomStyle::Stairs, {kNone, kNone, kNone, kNone}, 1, 0, 0, 0, false},
        {3, 13, RoomStyle::Plain, {kOpen, kOpen, kOpen, kOpen}, 0, 0, 0, 0, false},
    };

    builder::DMapWriter dmap = quest.dmap(dmap::kDungeon);
    for (const Room& room : rooms) {
        MapScreenWriter screen = quest.screen(map::kDungeon, 16 * room.row + room.column);
        screen.valid().color(palette::kDungeon).doorComboSet(room.doorComboSet);
        writeCells(screen, painter.room(room.style));
        for (int side = 0; side < 4; ++side)
            screen.door(side, room.doors[static_cast<std::size_t>(side)]);
        screen.layer(2, braziers.first, braziers.second);
        if (room.item != 0) screen.item(room.item).itemPosition(room.itemX, room.itemY);
        // The DMap shows a window eight columns wide that starts at kDungeonXOffset, so room
        // columns are counted from there.
        const int windowColumn = room.column - kDungeonXOffset;
        if (room.inDMap && windowColumn >= 0 && windowColumn < 8) {
            // Several rooms share a row's byte, so the bits set so far are read back and extended.
            // The window's leftmost column is the highest bit: from a clear byte, rooms in window
            // columns 2, 3 and 4 build up 0x38.
            const std::uint8_t bits =
                quest.dmaps[static_cast<std::size_t>(204 * dmap::kDungeon + 8 + room.row)];
            dmap.screenBits(room.row, static_cast<std::uint8_t>(bits | (0x80 >> windowColumn)));
        }
    }

    writeDoorComboSet(quest.doorComboSet(0), combos, tiles, 0);
    writeDoorComboSet(quest.doorComboSet(1), combos, tiles, 1);

    // The cave shares the braziers.
    for (int column = 0; column < 2; ++column) {
        MapScreenWriter screen = quest.screen(map::kCave, column);
        screen.valid().color(palette::kCave);
        writeCells(screen, painter.caveScreen(column));
        screen.layer(2, braziers.first, braziers.second);
    }
    quest.screen(map::kCave, 0).item(items::kSword).itemPosition(120, 72);
    quest.screen(map::kCave, 1).item(items::kPurpleGem).itemPosition(104, 64);
}

void writeDMaps(QuestBuilder& quest) {
    quest.dmap(dmap::kOverworld)
        .map(map::kOverworld)
        .level(0)
        .color(palette::kOverworld)
        .type(1)
        .name("Greenvale");
    quest.dmap(dmap::kDungeon)
        .map(map::kDungeon)
        .level(1)
        .xOffset(kDungeonXOffset)
        .color(palette::kDungeon)
        .type(0)
        .name("Stone Keep");
    // 0xC0 sets the two highest bits of row 0, which are the cave's two screens, columns 0 and 1.
    quest.dmap(dmap::kCave)
        .map(map::kCave)
        .level(2)
        .xOffset(0)
        .color(palette::kCave)
        .type(2)
        .screenBits(0, 0xC0)
        .name("Ember Grotto");
    // Shows the same map as the first DMap under the autumn palette, so changes to the overworld
    // appear in both.
    quest.dmap(dmap::kAutumnOverworld)
        .map(map::kOverworld)
        .level(0)
        .color(palette::kAutumn)
        .type(1)
        .name("Greenvale in autumn");
}

}  // namespace

builder::QuestBuilder makeDemoQuest() {
    QuestBuilder quest;
    quest.mapCount(3).doorComboSetCount(2);
    // Bytes that the reader does not interpret, filled as a real export would
    // have them, so that every section lies where its counts put it.
    builder::RecordWriter(quest.header, 0).text(0, 32, "Cartolux demo quest");
    quest.leadRecordCount(3);
    // The cast keeps the low byte, so the pattern wraps: byte 36 is 253 and byte 37 is 4.
    for (std::size_t i = 0; i < quest.leadRecords.size(); ++i)
        quest.leadRecords[i] = static_cast<std::uint8_t>(i * 7 + 1);
    writeDemoPalettes(quest);

    TileBank tiles;
    const DemoTiles t = paintDemoTiles(tiles);
    ComboBank combos;
    OverlayPool overlays;

    writeDMaps(quest);
    writeItems(quest, t);
    buildOverworld(quest, combos, t, overlays);
    buildDungeon(quest, combos, t, overlays);

    // Must follow both builders, which call combos.get up to their last steps; a combo asked for
    // after this would be used by cells but absent from the quest.
    tiles.writeTo(quest);
    combos.writeTo(quest);
    return quest;
}

}  // namespace cartolux::demo
