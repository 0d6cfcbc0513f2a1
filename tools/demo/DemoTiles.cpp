/*
 * Draws the demo quest's graphics in code and collects them as numbered 16 x 16 tiles, with a
 * second bank for the combos that refer to them. paintDemoTiles runs the overworld, dungeon, door
 * and item painters in turn; they share one TileBank and store the number of each added tile in
 * DemoTiles. A painter gives PixelCanvas::paint a function from a pixel's position to a colour
 * index, where -1 leaves the pixel as it was, so later layers go over earlier ones. Pictures
 * larger than a tile are drawn whole and then cut up. The banks' writeTo methods hand the finished
 * lists to a QuestBuilder, so they belong after the last add or get.
 */
#include "tools/demo/DemoTiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/demo/DemoPalettes.h"

namespace cartolux::demo {

// Tile 0 is a canvas nobody has painted on, so the first tile that add stores gets number 1.
TileBank::TileBank() { tiles_.emplace_back(16, 16); }

// Copies the 16 x 16 window whose top left pixel is (x, y) and returns the new tile's number,
// which is its index in tiles_. The canvas may be changed or reused afterwards. Equal pictures are
// not merged, and the number has to fit in 16 bits.
std::uint16_t TileBank::add(const PixelCanvas& canvas, int x, int y) {
    PixelCanvas tile(16, 16);
    tile.paint([&](int tx, int ty) { return int{canvas.at(x + tx, y + ty)}; });
    tiles_.push_back(tile);
    return static_cast<std::uint16_t>(tiles_.size() - 1);
}

// The count is taken from the list as it stands now, so tiles added after this call are missing
// from the quest. Tile numbers are list indices, which is why the numbers handed out by add stay
// valid here.
void TileBank::writeTo(builder::QuestBuilder& quest) const {
    quest.tileCount(static_cast<std::uint16_t>(tiles_.size()));
    for (std::size_t n = 0; n < tiles_.size(); ++n) {
        builder::TileWriter writer = quest.tile(static_cast<int>(n));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) writer.pixel(x, y, tiles_[n].at(x, y));
    }
}

// Claims combo 0 for tile 0 with the default flip and cset flags, before any caller can ask for
// another combo.
ComboBank::ComboBank() { get(0); }

// Returns one number per distinct combination of tile, flip bits and cset flags: a repeated
// request finds its earlier number in index_, a new one is appended. combos_ and index_ must grow
// together, since the stored number is the position in combos_.
std::uint16_t ComboBank::get(std::uint16_t tile, std::uint8_t flipBits, std::uint8_t csetFlags) {
    const auto key = std::make_tuple(tile, flipBits, csetFlags);
    const auto found = index_.find(key);
    if (found != index_.end()) return found->second;
    const auto number = static_cast<std::uint16_t>(combos_.size());
    combos_.push_back({tile, flipBits, csetFlags});
    index_.emplace(key, number);
    return number;
}

void ComboBank::writeTo(builder::QuestBuilder& quest) const {
    quest.comboCount(static_cast<std::uint16_t>(combos_.size()));
    for (std::size_t n = 0; n < combos_.size(); ++n)
        quest.combo(static_cast<int>(n))
            .tile(combos_[n].tile)
            .flip(combos_[n].flip)
            .csetFlags(combos_[n].csetFlags);
}

namespace {

// Each surface has its own seed so that the speckles of two materials do not fall on the same
// pixels. Changing a seed redraws every tile that uses it.
constexpr std::uint32_t kGrassSeed = 11, kDirtSeed = 12, kSandSeed = 13, kWaterSeed = 14,
                        kRockSeed = 15, kLeafSeed = 16, kStoneSeed = 17;

// Measures from the pixel's centre, hence the 0.5. With a centre of 8, columns 7 and 8 are both
// half a pixel away, so shapes come out symmetrical in a 16-pixel tile.
double distance(double x, double y, double cx, double cy) {
    return std::hypot(x + 0.5 - cx, y + 0.5 - cy);
}

// Three shades of one surface, darkest first.
struct Shades {
    std::uint8_t dark, mid, light;
};

// Of the 64 possible values, 4 give the dark shade, 3 the light one and the other 57 the middle
// one.
int speckled(int x, int y, std::uint32_t seed, Shades s) {
    const std::uint32_t n = noise(x, y, seed) % 64;
    if (n < 4) return s.dark;
    if (n < 7) return s.light;
    return s.mid;
}

// Grass with small tufts: a light blade tip above a dark root.
int grassAt(int x, int y, Shades s) {
    // The same noise is asked twice, here for this pixel and next for the one above, so a dark
    // root lands right below its light tip. Where both hit, the tip wins. Row 0 asks for y = -1,
    // so noise has to accept negative coordinates.
    if (noise(x, y, kGrassSeed + 100) % 23 == 0) return s.light;
    if (noise(x, y - 1, kGrassSeed + 100) % 23 == 0) return s.dark;
    return speckled(x, y, kGrassSeed, s);
}

// Two wave crests per tile, the lower one shifted by half a tile. In rows 2 and 3 the light line
// covers x = 2 to 6 and the foam x = 3 to 5; in rows 10 and 11 they cover x = 10 to 14 and 11 to
// 13. No crest crosses the tile's side edge, so tiles repeat without a cut wave.
int waterAt(int x, int y) {
    const int band = y % 8, along = (x + 8 * (y / 8)) % 16;
    if (band == 2 && along >= 2 && along < 7) return water::kLight;
    if (band == 3 && along >= 3 && along < 6) return water::kFoam;
    if (noise(x, y, kWaterSeed) % 19 == 0) return water::kDeep;
    return water::kMid;
}

// Periodic over 16 pixels, so that edges line up from tile to tile.
int wobble(int t) {
    // The table's values stay within -1 to 1, and the mask below keeps the index in 0 to 15 for
    // arguments past 15, such as the y + 5 used for left edges.
    static constexpr int kWobble[16] = {0, 1, 1, 1, 0, 0, -1, -1, 0, 0, 1, 0, 0, -1, -1, 0};
    return kWobble[t & 15];
}

// The strip is 4 pixels wide give or take the wobble, so 3 to 5. The depth functions are negative
// inside the strip and 0 on the first pixel of the material. For example, at x = 1 the wobble is
// 1, so rows 0 to 4 are strip and row 5 has depth 0.
constexpr int kStripPx = 4;
int depthBelowTop(int x, int y) { return y - (kStripPx + wobble(x)); }
int depthRightOfLeft(int x, int y) { return x - (kStripPx + wobble(y + 5)); }

// `inner` is the cell's material, `outer` the strip's; `edge(d)` colours the
// first pixels of the material next to the strip (d = 0, 1, ...) or gives -1.
template <class Inner, class Outer, class Edge>
BlendTiles addBlend(TileBank& bank, Inner inner, Outer outer, Edge edge) {
    // Makes one tile from a depth function: a negative depth shows the strip, a small one the edge
    // colour, and anything deeper the plain material. All five tiles differ only in that function,
    // so their borders meet.
    auto tileFor = [&](auto depth) {
        PixelCanvas c(16, 16);
        c.paint([&](int x, int y) {
            const int d = depth(x, y);
            if (d < 0) return outer(x, y);
            const int e = edge(d);
            return e >= 0 ? e : inner(x, y);
        });
        return bank.add(c);
    };
    BlendTiles tiles{};
    // A constant depth of 100 means no strip at all. It relies on edge giving -1 for so large a
    // depth.
    tiles.full = tileFor([](int, int) { return 100; });
    tiles.edgeTop = tileFor(depthBelowTop);
    tiles.edgeLeft = tileFor(depthRightOfLeft);
    // The minimum is negative where either side's strip is, so the strip runs along both the top
    // and the left. At (0, 8) the depths are 4 from the top and -3 from the left; the minimum -3
    // makes it strip.
    tiles.outerCorner =
        tileFor([](int x, int y) { return std::min(depthBelowTop(x, y), depthRightOfLeft(x, y)); });
    // The maximum is negative only where both strips overlap, which leaves a small patch of strip
    // in the top left corner. At (0, 8) the maximum of 4 and -3 is 4, so that pixel is material
    // here.
    tiles.innerCorner =
        tileFor([](int x, int y) { return std::max(depthBelowTop(x, y), depthRightOfLeft(x, y)); });
    return tiles;
}

// Rounded stone lumps filling the tile, lit from the top left.
struct Lump {
    int x, y, w, h;
};
// The six rectangles cover the 16 x 16 tile exactly, without gap or overlap: their areas 54 + 56 +
// 50 + 24 + 56 + 16 add up to 256. Keep it so when changing one, since lumpsAt takes the first
// lump that contains the pixel.
constexpr Lump kLumps[] = {{0, 0, 9, 6}, {9, 0, 7, 8}, {0, 6, 5, 10},
                           {5, 6, 4, 6}, {9, 8, 7, 8}, {5, 12, 4, 4}};

struct StoneShades {
    std::uint8_t dark, mid, light, highlight;
};

int lumpsAt(int x, int y, StoneShades s) {
    for (const Lump& l : kLumps) {
        if (x < l.x || y < l.y || x >= l.x + l.w || y >= l.y + l.h) continue;
        // Distances to the lump's left, top, right and bottom edges, each 0 on the edge itself.
        const int lx = x - l.x, ly = y - l.y, rx = l.w - 1 - lx, ry = l.h - 1 - ly;
        // Rounded corners and a dark crack between lumps.
        if (std::min(lx, rx) == 0 && std::min(ly, ry) == 0) return s.dark;
        // Only the right and bottom edges are cracks. The neighbouring lump brings its own on the
        // other two sides, so cracks stay one pixel wide and the left and top edges are free for
        // the lit rim.
        if (rx == 0 || ry == 0) return s.dark;
        // Lit from the top left: a highlight on the upper rim, shadow on the lower.
        const int light = (rx + ry) - (lx + ly);
        // In the 7 x 8 lump, the pixel one step in from the top left has light = 11 - 2 = 9 and is
        // bright; the one a step in from the bottom right has 2 - 11 = -9 and is shaded. The noise
        // breaks up the flat areas.
        const std::uint32_t n = noise(x, y, kRockSeed) % 13;
        if (ly == 0 || lx == 0) return lx + ly < 3 ? s.highlight : s.light;
        if (light > 4) return n == 0 ? s.mid : s.light;
        if (light < -3) return n < 4 ? s.dark : s.mid;
        return n == 0 ? s.dark : s.mid;
    }
    // Reached only for coordinates outside the tile, as the lumps cover all of it.
    return s.mid;
}

// A round crown of leaves, lit from the top left, with an outline.
int crownAt(int x, int y, double cx, double cy, double radius) {
    // Beyond the radius the answer is -1, so the crown can be painted over a finished background.
    // The outline is a ring 0.9 pixels wide inside the radius.
    const double r = distance(x, y, cx, cy);
    if (r > radius) return -1;
    if (r > radius - 0.9) return wood::kOutline;
    // Negative towards the top left and positive towards the bottom right, so it serves as a light
    // level. About one leaf in nine takes a neighbouring shade to roughen the borders.
    const double light = (x + 0.5 - cx) + (y + 0.5 - cy);
    const std::uint32_t n = noise(x, y, kLeafSeed) % 9;
    if (light < -4.0) return n == 0 ? wood::kLeafMid : wood::kLeafLight;
    if (light > 3.5) return n == 0 ? wood::kLeafMid : wood::kLeafDark;
    if (n == 0) return wood::kLeafDark;
    if (n == 1) return wood::kLeafLight;
    return wood::kLeafMid;
}

// Grass exists once per colour group, so that a tree or boulder stands on grass taken from the
// same group as its own colours.
constexpr Shades kWoodGrass{wood::kGrassDark, wood::kGrassMid, wood::kGrassLight};
constexpr Shades kRockGrass{rock::kGrassDark, rock::kGrassMid, rock::kGrassLight};
constexpr Shades kGroundGrass{ground::kGrassDark, ground::kGrassMid, ground::kGrassLight};
constexpr StoneShades kRockStone{rock::kDark, rock::kMid, rock::kLight, rock::kHighlight};
constexpr StoneShades kWallStone{wall::kDark, wall::kMid, wall::kLight, wall::kHighlight};

// The trunk is four columns wide, x = 6 to 9, and both top and bottom are included. Elsewhere -1
// keeps what is already painted.
int trunkAt(int x, int y, int top, int bottom) {
    if (y < top || y > bottom || x < 6 || x > 9) return -1;
    if (x == 6 || x == 9) return wood::kTrunkDark;
    if (x == 7) return wood::kTrunkLight;
    return noise(x, y, kLeafSeed + 1) % 4 == 0 ? wood::kTrunkDark : wood::kTrunkMid;
}

PixelCanvas grassCanvas(Shades s) {
    PixelCanvas c(16, 16);
    c.paint([&](int x, int y) { return grassAt(x, y, s); });
    return c;
}

// Everything that draws an outline around a shape of non-zero pixels.
void outlineShape(PixelCanvas& c, std::uint8_t colour) {
    // The copy is needed because paint changes c while the neighbours are being read; without it,
    // fresh outline pixels would count as shape and the outline would spread.
    const PixelCanvas shape = c;
    c.paint([&](int x, int y) {
        // Shape pixels keep their colours, so highlights can be set before the outline. Empty
        // pixels inside a shape, such as the hole in the key's ring, are outlined too.
        if (shape.at(x, y) != 0) return -1;
        // Looks at the four direct neighbours, not the diagonal ones, which keeps the outline thin
        // at corners. On the canvas rim this reads one pixel outside, so at has to accept such
        // positions. A shape that fills the last row or column gets no outline on that side.
        const bool touches =
            shape.at(x - 1, y) || shape.at(x + 1, y) || shape.at(x, y - 1) || shape.at(x, y + 1);
        return touches ? int{colour} : -1;
    });
}

void paintOverworld(TileBank& bank, DemoTiles& t) {
    const Shades dirt{ground::kDirtDark, ground::kDirtMid, ground::kDirtLight};
    const Shades sand{water::kSandDark, water::kSandMid, water::kSandLight};

    t.grass = bank.add(grassCanvas(kGroundGrass));

    PixelCanvas flowers = grassCanvas(kGroundGrass);
    struct Flower {
        int x, y;
        std::uint8_t petals, centre;
    };
    for (const Flower& f : {Flower{3, 3, ground::kFlowerRed, ground::kFlowerYellow},
                            Flower{11, 5, ground::kFlowerWhite, ground::kFlowerYellow},
                            Flower{6, 11, ground::kFlowerYellow, ground::kFlowerRed},
                            Flower{13, 12, ground::kFlowerRed, ground::kFlowerWhite}}) {
        flowers.set(f.x - 1, f.y, f.petals);
        flowers.set(f.x + 1, f.y, f.petals);
        flowers.set(f.x, f.y - 1, f.petals);
        flowers.set(f.x, f.y + 1, f.petals);
        flowers.set(f.x, f.y, f.centre);
        // A dark pixel right under the lower petal serves as the stem.
        flowers.set(f.x, f.y + 2, ground::kGrassDark);
    }
    t.flowers = bank.add(flowers);

    // The cell is dirt with a strip of grass, and the first dirt pixel beside the grass is dark so
    // that the path looks sunk in.
    t.path = addBlend(
        bank, [&](int x, int y) { return speckled(x, y, kDirtSeed, dirt); },
        [](int x, int y) { return grassAt(x, y, kGroundGrass); },
        [](int d) { return d == 0 ? int{ground::kDirtDark} : -1; });
    // Here the material is water and the strip is sand: going inwards from the sand come one pixel
    // of foam, one of light water, then the open water.
    t.shore = addBlend(
        bank, waterAt, [&](int x, int y) { return speckled(x, y, kSandSeed, sand); },
        [](int d) { return d == 0   ? int{water::kFoam}
                           : d == 1 ? int{water::kLight}
                                    : -1; });
    t.rockFace = addBlend(
        bank, [](int x, int y) { return lumpsAt(x, y, kRockStone); },
        [](int x, int y) { return grassAt(x, y, kRockGrass); },
        [](int d) { return d == 0   ? int{rock::kOutline}
                           : d == 1 ? int{rock::kDark}
                                    : -1; });

    PixelCanvas tree = grassCanvas(kWoodGrass);
    // Back to front: shadow, trunk, crown. The trunk starts at row 10 but the crown hides it down
    // to row 12, so rows 13 and 14 are what shows; a trunk starting lower could leave a gap.
    tree.fillEllipse(8, 13.8, 5.5, 2.0, wood::kShadow);
    tree.paint([](int x, int y) { return trunkAt(x, y, 10, 14); });
    tree.paint([](int x, int y) { return crownAt(x, y, 8, 6.5, 6.8); });
    t.tree = bank.add(tree);

    // A tree two cells high: its crown's top half is drawn on an overlay layer
    // over the cell above the trunk, so the top half's background is colour 0.
    PixelCanvas bigTree(16, 32);
    bigTree.paint([](int x, int y) { return y >= 16 ? grassAt(x, y, kWoodGrass) : -1; });
    bigTree.fillEllipse(8, 29.6, 6.5, 2.1, wood::kShadow);
    bigTree.paint([](int x, int y) { return trunkAt(x, y, 22, 29); });
    // The crown is centred at 17.5 with radius 8.2, so it spans the cut at row 16. Painting it on
    // one tall canvas before cutting makes outline and shading run on from the canopy tile into
    // the trunk tile.
    bigTree.paint([](int x, int y) { return crownAt(x, y, 8, 17.5, 8.2); });
    t.bigTreeCanopy = bank.add(bigTree, 0, 0);
    t.bigTreeTrunk = bank.add(bigTree, 0, 16);

    PixelCanvas bush = grassCanvas(kWoodGrass);
    bush.fillEllipse(8, 13, 5.5, 1.8, wood::kShadow);
    bush.paint([](int x, int y) { return crownAt(x, y, 8, 9, 5.6); });
    t.bush = bank.add(bush);

    PixelCanvas boulder = grassCanvas(kRockGrass);
    boulder.fillEllipse(8, 13.2, 6.2, 2.2, rock::kGrassDark);
    boulder.paint([](int x, int y) {
        const double r = distance(x, y, 8, 8.5);
        if (r > 6.3) return -1;
        if (r > 5.5) return int{rock::kOutline};
        // The offsets equal those from the pixel's centre to the boulder's centre at (8, 8.5).
        const double light = (x - 7.5) + (y - 8.0);
        if (distance(x, y, 5.5, 5.5) < 1.3) return int{rock::kHighlight};
        if (light < -3.0) return int{rock::kLight};
        if (light > 3.0) return int{rock::kDark};
        return noise(x, y, kRockSeed + 3) % 11 == 0 ? int{rock::kDark} : int{rock::kMid};
    });
    t.boulder = bank.add(boulder);

    PixelCanvas cave(16, 16);
    cave.paint([](int x, int y) {
        // A rectangle topped by a disc makes the arch. The rim is the same shape about a pixel
        // wider, so the hole has to be tested first. Both reach row 15, which leaves the mouth
        // open at the bottom.
        const bool hole = (x >= 4 && x <= 11 && y >= 8) || distance(x, y, 8, 8.5) < 4.1;
        if (hole) return int{rock::kHole};
        const bool rim = (x >= 3 && x <= 12 && y >= 8) || distance(x, y, 8, 8.5) < 5.2;
        if (rim) return int{rock::kOutline};
        return lumpsAt(x, y, kRockStone);
    });
    t.caveMouth = bank.add(cave);

    // A bridge's northern half: a rail with posts, a gap that shows the water
    // beneath (colour 0 is transparent on overlay layers), then the planks.
    PixelCanvas bridge(16, 16);
    bridge.paint([](int x, int y) {
        // Tested before the rows below, so the posts pass through the gap in row 3 and join the
        // rail to the first row of planks.
        const bool post = (x >= 1 && x <= 2) || (x >= 13 && x <= 14);
        if (y <= 4 && post) return int{wood::kRail};
        if (y == 0) return int{wood::kRail};
        if (y == 1) return int{wood::kPlankLight};
        if (y == 2) return int{wood::kPlankDark};
        if (y == 3) return 0;
        if (x % 4 == 3) return int{wood::kPlankDark};
        if (x % 4 == 0) return int{wood::kPlankLight};
        if ((y == 6 || y == 13) && x % 4 == 1) return int{wood::kRail};
        return int{wood::kPlankMid};
    });
    t.bridge = bank.add(bridge);
}

// Stone bricks: rows of 8 x 4 bricks, every other row shifted by half a brick.
struct BrickShades {
    std::uint8_t dark, mid, light, mortar;
};
int brickAt(int x, int y, BrickShades s) {
    // A brick is 7 x 3 pixels plus a mortar line at its right and bottom. Row 0 has mortar at x =
    // 7 and 15; in rows 4 to 6 the shift of 4 moves it to x = 3 and 11. The joints repeat every 8
    // pixels both ways, so they also match across tile borders.
    const int row = y / 4, yy = y % 4, xx = (x + (row % 2) * 4) % 8;
    if (yy == 3 || xx == 7) return s.mortar;
    if (yy == 0 || xx == 0) return s.light;
    if (noise(x, y, kStoneSeed) % 17 == 0) return s.dark;
    return s.mid;
}

// The ledge along the room side of a wall; d counts pixels from the room.
struct LedgeShades {
    std::uint8_t shadow, dark, mid, light, highlight;
};
// The ledge is six pixels deep. Any other distance gives -1, which tells wallAt to draw bricks.
int ledgeAt(int d, LedgeShades s) {
    switch (d) {
        case 0:
            return s.shadow;
        case 1:
            return s.dark;
        case 2:
            return s.mid;
        case 3:
            return s.light;
        case 4:
            return s.highlight;
        case 5:
            return s.light;
        default:
            return -1;
    }
}

constexpr BrickShades kWallBricks{wall::kDark, wall::kMid, wall::kLight, wall::kMortar};
constexpr LedgeShades kWallLedge{wall::kShadow, wall::kDark, wall::kMid, wall::kLight,
                                 wall::kHighlight};
constexpr BrickShades kDoorBricks{door::kStoneDark, door::kStoneMid, door::kStoneLight,
                                  door::kMortar};
constexpr LedgeShades kDoorLedge{door::kStoneShadow, door::kStoneDark, door::kStoneMid,
                                 door::kStoneLight, door::kStoneHighlight};

int wallAt(int x, int y, int d, BrickShades bricks, LedgeShades ledge) {
    const int l = ledgeAt(d, ledge);
    return l >= 0 ? l : brickAt(x, y, bricks);
}

void paintDungeon(TileBank& bank, DemoTiles& t) {
    // One canvas serves several tiles in a row. That works because bank.add copies the pixels and
    // each function painted on c returns a colour for every pixel; one that returned -1 would let
    // the previous tile show through.
    PixelCanvas c(16, 16);
    c.paint([](int x, int y) { return brickAt(x, y, kWallBricks); });
    t.brick = bank.add(c);
    // The distance from the room is 15 - y, so the ledge fills rows 10 to 15 with its shadow on
    // the lowest row, next to the room.
    c.paint([](int x, int y) { return wallAt(x, y, 15 - y, kWallBricks, kWallLedge); });
    t.rimTop = bank.add(c);
    c.paint([](int x, int y) { return wallAt(x, y, 15 - x, kWallBricks, kWallLedge); });
    t.rimLeft = bank.add(c);
    c.paint([](int x, int y) {
        return wallAt(x, y, std::min(15 - x, 15 - y), kWallBricks, kWallLedge);
    });
    t.rimCorner = bank.add(c);

    // Four slabs of 8 x 8, so that the quarter cset rule can chequer them.
    c.paint([](int x, int y) {
        const int lx = x % 8, ly = y % 8;
        // Grout comes first, then the light edge, then the dark one, so the grout lines stay
        // unbroken. Each slab carries grout only on its right and bottom, which gives single lines
        // between slabs.
        if (lx == 7 || ly == 7) return int{floor::kGrout};
        if (lx == 0 || ly == 0) return int{floor::kLight};
        if (lx == 6 || ly == 6) return int{floor::kDark};
        const std::uint32_t n = noise(x, y, kStoneSeed + 1) % 29;
        return n == 0 ? int{floor::kDark} : n == 1 ? int{floor::kLight} : int{floor::kMid};
    });
    t.floor = bank.add(c);

    // Stairs two cells wide and high, going down from the top: the left half
    // is drawn, the right half is the same tiles mirrored.
    PixelCanvas stairs(16, 32);
    stairs.paint([](int x, int y) {
        if (x == 0) return int{accent::kDark};
        if (x <= 2) return x == 1 ? int{accent::kLight} : int{accent::kMid};
        // Four steps of 8 rows, each with a bright front edge, a body and a dark last row. The
        // tables get darker with depth: rows 8 to 15 are step 1, with a highlight in row 8, the
        // middle shade in 9 to 14 and dark in 15.
        const int step = y / 8, yy = y % 8;
        static constexpr std::uint8_t kBody[4] = {accent::kLight, accent::kMid, accent::kDark, 0};
        static constexpr std::uint8_t kEdge[4] = {accent::kHighlight, accent::kHighlight,
                                                  accent::kLight, accent::kMid};
        if (yy == 0) return int{kEdge[step]};
        if (yy == 7) return int{accent::kDark};
        return int{kBody[step]};
    });
    t.stairsTop = bank.add(stairs, 0, 0);
    t.stairsBottom = bank.add(stairs, 0, 16);

    c.paint([](int x, int y) {
        if (x == 0 || y == 0) return int{accent::kHighlight};
        if (x == 15 || y == 15) return int{accent::kDark};
        if (x == 1 || y == 1) return int{accent::kLight};
        if (x == 14 || y == 14) return int{accent::kDark};
        // The inner square swaps the lighting, dark at the top left and light at the bottom right,
        // so it looks pressed into the raised block.
        if (x >= 4 && x <= 11 && y >= 4 && y <= 11) {
            if (x == 4 || y == 4) return int{accent::kDark};
            if (x == 11 || y == 11) return int{accent::kLight};
        }
        return int{accent::kMid};
    });
    t.block = bank.add(c);

    PixelCanvas brazier(16, 16);
    brazier.fillRect(4, 12, 1, 4, accent::kMetalDark);
    brazier.fillRect(11, 12, 1, 4, accent::kMetalDark);
    brazier.fillRect(7, 12, 2, 3, accent::kMetalDark);
    brazier.fillEllipse(8, 10.5, 6, 2.6, accent::kMetalMid);
    brazier.fillRect(2, 9, 12, 1, accent::kMetalDark);
    // The flame is painted after the bowl and covers part of its rim. Red, orange and yellow
    // follow from large to small, so the order matters. Nothing fills the background, which stays
    // as the canvas began.
    brazier.fillDisc(8, 6.8, 3.6, accent::kFlameRed);
    brazier.fillEllipse(8, 5.6, 2.6, 3.7, accent::kFlameOrange);
    brazier.fillEllipse(8, 6.6, 1.4, 2.3, accent::kFlameYellow);
    brazier.set(8, 1, accent::kFlameOrange);
    brazier.set(6, 2, accent::kFlameRed);
    t.brazier = bank.add(brazier);

    c.paint([](int x, int y) { return lumpsAt(x, y, kWallStone); });
    t.caveWall = bank.add(c);
    c.paint([](int x, int y) {
        const std::uint32_t n = noise(x, y, kStoneSeed + 4) % 97;
        if (n < 3) return int{floor::kGrout};
        // Looks at the pixel above with the same noise, so a light pixel appears just below a dark
        // pit and gives it a lit lower edge.
        if (noise(x, y - 1, kStoneSeed + 4) % 97 < 3) return int{floor::kLight};
        return speckled(x, y, kStoneSeed + 5, Shades{floor::kDark, floor::kMid, floor::kLight});
    });
    t.caveFloor = bank.add(c);
}

// Doors are drawn in door coordinates: u along the wall (0 to length - 1),
// v inwards from the screen's edge (0 to depth - 1, the room side last), so
// one picture serves the top side as it is and the left side transposed.
struct DoorShape {
    int length, depth;
    // The opening is 20 pixels wide and centred for either length: u = 6 to 25 for a length of 32,
    // and 14 to 33 for 48.
    int openingFrom() const { return length / 2 - 10; }
    int openingTo() const { return length - 1 - openingFrom(); }
    bool inOpening(int u) const { return u >= openingFrom() && u <= openingTo(); }
};

// The wall around a door and the stone frame of its opening.
int doorWallAt(const DoorShape& s, int u, int v) {
    const int a = s.openingFrom(), b = s.openingTo();
    // The frame is three pixels wide on each side and is shaded in the same order along u on both,
    // as if lit from one direction. For a length of 32 it takes u = 3 to 5 and 26 to 28.
    if (u == a - 3 || u == b + 1) return door::kStoneHighlight;
    if (u == a - 2 || u == b + 2) return door::kStoneLight;
    if (u == a - 1 || u == b + 3) return door::kStoneDark;
    // v counts from the screen's edge and the ledge from the room, hence the reversal: the last
    // row has distance 0.
    return wallAt(u, v, s.depth - 1 - v, kDoorBricks, kDoorLedge);
}

// The four rows nearest the room are the sill; -1 leaves the other rows of the opening to the
// door's own picture.
int thresholdAt(const DoorShape& s, int v) {
    if (v >= s.depth - 2) return door::kStoneMid;
    if (v >= s.depth - 4) return door::kStoneLight;
    return -1;
}

template <class Opening>
PixelCanvas doorCanvas(const DoorShape& s, Opening opening) {
    PixelCanvas c(s.length, s.depth);
    c.paint([&](int u, int v) {
        if (!s.inOpening(u)) return doorWallAt(s, u, v);
        const int threshold = thresholdAt(s, v);
        // The opening function gets u counted from the opening's left edge, 0 to 19, but v from
        // the screen's edge. Patterns along u therefore look the same in both door lengths.
        return threshold >= 0 ? threshold : opening(u - s.openingFrom(), v);
    });
    return c;
}

PixelCanvas openDoorCanvas(const DoorShape& s) {
    return doorCanvas(s, [](int, int) { return int{door::kPassage}; });
}

PixelCanvas lockedDoorCanvas(const DoorShape& s) {
    PixelCanvas c = doorCanvas(s, [&](int u, int v) {
        // With a depth of 32 the metal bands lie at v = 6, 7, 22 and 23. The boards are 5 pixels
        // wide, four to the opening, with a gold stud where a band crosses a board's middle.
        const bool band = v == 6 || v == 7 || v == s.depth - 10 || v == s.depth - 9;
        if (band) return (u % 5 == 2) ? int{door::kGold} : int{door::kMetalMid};
        if (u % 5 == 0) return int{door::kWoodDark};
        if (u % 5 == 1) return int{door::kWoodLight};
        return int{door::kWoodMid};
    });
    // The lock uses canvas coordinates, not those of the opening. Plate, gold disc and keyhole
    // must be painted in this order, as each lies on the one before.
    const double cu = s.length / 2.0, cv = s.depth / 2.0 + 1;
    c.fillDisc(cu, cv, 4.2, door::kMetalDark);
    c.fillDisc(cu, cv, 3.4, door::kGold);
    c.fillDisc(cu, cv - 0.8, 1.3, door::kBlack);
    c.fillRect(s.length / 2 - 1, static_cast<int>(cv), 2, 3, door::kBlack);
    return c;
}

PixelCanvas shutterDoorCanvas(const DoorShape& s) {
    return doorCanvas(s, [&](int u, int v) {
        // The crossbars are tested first so that they run unbroken across the upright bars. Each
        // group of 5 columns has a two-pixel bar and three pixels of passage.
        const bool crossbar = v == 8 || v == 9 || v == s.depth - 10 || v == s.depth - 9;
        if (crossbar) return v % 2 == 0 ? int{door::kBars} : int{door::kMetalDark};
        if (u % 5 == 1) return int{door::kBars};
        if (u % 5 == 2) return int{door::kMetalMid};
        return int{door::kPassage};
    });
}

// A wall blown open: drawn in the wall's own cset, its hole in colour 0.
PixelCanvas bombedDoorCanvas(const DoorShape& s) {
    PixelCanvas c(s.length, s.depth);
    const double cu = s.length / 2.0, cv = s.depth / 2.0 + 1;
    c.paint([&](int u, int v) {
        const double du = (u + 0.5 - cu) / 9.5, dv = (v + 0.5 - cv) / 12.0;
        // A squared distance scaled so that 1 is the edge of an ellipse; the noise adds -0.14 to
        // 0.14 to make the edge ragged. For a length of 32, u = 25 and v = 16 give about 1.00, so
        // noise decides whether that pixel is hole.
        const double r =
            du * du + dv * dv + (static_cast<int>(noise(u, v, kStoneSeed + 2) % 5) - 2) * 0.07;
        if (r < 1.0) return int{wall::kHole};
        // Around the hole about a third of the pixels are scorched, the nearer ones in the shadow
        // colour; the rest fall through to the plain wall.
        if (r < 1.3 && noise(u, v, kStoneSeed + 3) % 3 == 0)
            return r < 1.15 ? int{wall::kShadow} : int{wall::kDark};
        return wallAt(u, v, s.depth - 1 - v, kWallBricks, kWallLedge);
    });
    return c;
}

// The grand arch of an Extended door: a wider opening, and past the block a
// strip of steps down into the room; the strip's colour 0 is transparent.
PixelCanvas archDoorCanvas(int length, int depth) {
    constexpr int kStrip = 16;
    PixelCanvas c(length, depth + kStrip);
    // The opening is 24 pixels wide, 4 more than DoorShape's: u = 4 to 27 for a length of 32, and
    // 12 to 35 for 48. The pillars add three pixels on each side.
    const int a = length / 2 - 12, b = length - 1 - a;
    c.paint([&](int u, int v) {
        const bool pillar = u >= a - 3 && u <= b + 3 && !(u >= a && u <= b);
        // The strip is handled before everything else, because beyond depth the ledge distance
        // would be negative and wallAt would draw bricks there.
        if (v >= depth) {
            const int sv = v - depth;
            if (pillar)
                return sv <= 5 ? (u < a ? int{door::kStoneLight} : int{door::kStoneDark}) : 0;
            if (u < a || u > b) return 0;
            // Three steps, each with a brighter first row and each darker than the last, end at
            // row 10 of the strip; the rows below stay 0.
            if (sv <= 3) return sv == 0 ? int{door::kStoneHighlight} : int{door::kStoneLight};
            if (sv <= 7) return sv == 4 ? int{door::kStoneLight} : int{door::kStoneMid};
            if (sv <= 10) return sv == 8 ? int{door::kStoneMid} : int{door::kStoneDark};
            return 0;
        }
        if (u == a - 3 || u == b + 1) return int{door::kGold};
        if (u == a - 2 || u == b + 2) return int{door::kStoneHighlight};
        if (u == a - 1 || u == b + 3) return int{door::kStoneDark};
        if (u < a || u > b) return wallAt(u, v, depth - 1 - v, kDoorBricks, kDoorLedge);
        if (v < 3) return int{door::kGold};
        return v % 6 == 5 ? int{door::kStoneShadow} : int{door::kPassage};
    });
    return c;
}

// Both pictures arrive in door coordinates; only the left one is transposed. Tiles are numbered
// row by row: the top door is 2 x 2 tiles, and the left door turns from 48 x 32 into 32 wide and
// 48 high, so 2 columns by 3 rows. Anything past the 32-pixel depth is not cut here.
DoorTiles cutDoor(TileBank& bank, const PixelCanvas& top, const PixelCanvas& leftUV) {
    const PixelCanvas left = leftUV.transposed();
    DoorTiles d{};
    for (int i = 0; i < 4; ++i)
        d.top[static_cast<std::size_t>(i)] = bank.add(top, 16 * (i % 2), 16 * (i / 2));
    for (int i = 0; i < 6; ++i)
        d.left[static_cast<std::size_t>(i)] = bank.add(left, 16 * (i % 2), 16 * (i / 2));
    return d;
}

void paintDoors(TileBank& bank, DemoTiles& t) {
    // A door on the top side spans two tiles along the wall and one on the left side three; both
    // are two tiles deep.
    const DoorShape top{32, 32}, left{48, 32};
    t.openDoor = cutDoor(bank, openDoorCanvas(top), openDoorCanvas(left));
    t.lockedDoor = cutDoor(bank, lockedDoorCanvas(top), lockedDoorCanvas(left));
    t.shutterDoor = cutDoor(bank, shutterDoorCanvas(top), shutterDoorCanvas(left));
    t.bombedDoor = cutDoor(bank, bombedDoorCanvas(top), bombedDoorCanvas(left));

    const PixelCanvas archTop = archDoorCanvas(32, 32), archLeftUV = archDoorCanvas(48, 32);
    t.archDoor = cutDoor(bank, archTop, archLeftUV);
    // cutDoor took only the door itself, so the strips of steps are cut here. They start at depth
    // 32: below the door in the top picture, and to its right in the transposed left one.
    const PixelCanvas archLeft = archLeftUV.transposed();
    for (int i = 0; i < 2; ++i)
        t.archSteps.top[static_cast<std::size_t>(i)] = bank.add(archTop, 16 * i, 32);
    for (int i = 0; i < 3; ++i)
        t.archSteps.left[static_cast<std::size_t>(i)] = bank.add(archLeft, 32, 16 * i);

    // A seal set into the wall; its black background is transparent or not
    // by the door combo set's flag.
    PixelCanvas seal(16, 16);
    seal.paint([](int x, int y) {
        const double r = distance(x, y, 8, 8);
        // Twice the distance from the centre, in whole numbers. The four middle pixels give 1 + 1
        // = 2 and the next ones 4 and 6, so the limits 3 and 7 pick the core and the gold around
        // it.
        const int diamond = std::abs(2 * x + 1 - 16) + std::abs(2 * y + 1 - 16);
        if (r > 6.9) return int{door::kBlack};
        if (r > 6.1) return int{door::kMetalDark};
        if (r > 5.0) return int{door::kGold};
        if (diamond <= 3) return int{door::kWoodLight};
        if (diamond <= 7) return int{door::kGold};
        return int{door::kStoneShadow};
    });
    t.doorSeal = bank.add(seal);
}

void paintItems(TileBank& bank, DemoTiles& t) {
    PixelCanvas key(16, 16);
    key.paint([](int x, int y) {
        const double r = distance(x, y, 8, 4.5);
        // The ring reaches down to row 7 and the shaft starts in row 8, so the key is one
        // connected shape.
        if (r <= 3.7 && r > 1.6) return (x < 8 && y < 5) ? int{item::kLight} : int{item::kMid};
        if (y >= 8 && y <= 14 && (x == 7 || x == 8))
            return x == 7 ? int{item::kLight} : int{item::kMid};
        if ((y == 11 || y == 13 || y == 14) && (x == 9 || x == 10)) return int{item::kDark};
        return -1;
    });
    key.set(6, 2, item::kHighlight);
    outlineShape(key, item::kOutline);
    t.key = bank.add(key);

    auto heartCanvas = [](double lobeY, double lobeRadius, double lobeApart, double tipY) {
        PixelCanvas c(16, 16);
        c.paint([&](int x, int y) {
            const bool lobes = distance(x, y, 8 - lobeApart, lobeY) <= lobeRadius ||
                               distance(x, y, 8 + lobeApart, lobeY) <= lobeRadius;
            // The lower part is a triangle that narrows to tipY. With tipY = 13.5, row 12 has a
            // half width of 0.95, which leaves columns 7 and 8; row 13 is empty and free for the
            // outline.
            const bool point =
                y + 0.5 >= lobeY && std::abs(x + 0.5 - 8) <= (tipY - (y + 0.5)) * 0.95;
            if (!lobes && !point) return -1;
            if (distance(x, y, 8 - lobeApart - 0.8, lobeY - 1.2) < 1.3)
                return int{item::kHighlight};
            if ((x + 0.5 - 8) + (y + 0.5 - lobeY) > 3.5) return int{item::kDark};
            return int{item::kMid};
        });
        return c;
    };
    PixelCanvas heart = heartCanvas(6.0, 3.4, 2.8, 13.5);
    outlineShape(heart, item::kOutline);
    t.heart = bank.add(heart);
    PixelCanvas bigHeart = heartCanvas(5.6, 4.3, 3.5, 15.0);
    outlineShape(bigHeart, item::kAccentLight);
    t.bigHeart = bank.add(bigHeart);

    // The sword fills rows 1 to 14, which leaves rows 0 and 15 for the outline.
    PixelCanvas sword(16, 16);
    sword.fillRect(7, 2, 1, 9, item::kLight);
    sword.fillRect(8, 2, 1, 9, item::kMid);
    sword.set(7, 1, item::kHighlight);
    sword.set(8, 1, item::kLight);
    sword.fillRect(4, 11, 8, 1, item::kAccentLight);
    sword.fillRect(7, 12, 2, 2, item::kAccent);
    sword.fillRect(7, 14, 2, 1, item::kAccentLight);
    outlineShape(sword, item::kOutline);
    t.sword = bank.add(sword);

    PixelCanvas gem(16, 16);
    gem.paint([](int x, int y) {
        const double dx = x + 0.5 - 8, dy = y + 0.5 - 8;
        // The factor 0.8 stretches the diamond upright: 6 pixels to each side but 7.5 up and down.
        // Rows 7 and 8 form a band in the middle shade, and the four facets around it are shaded
        // by quadrant.
        if (std::abs(dx) + std::abs(dy) * 0.8 > 6.0) return -1;
        if (std::abs(dy) < 0.6) return int{item::kMid};
        if (dx < 0 && dy < 0) return int{item::kLight};
        if (dx >= 0 && dy < 0) return int{item::kMid};
        if (dx < 0) return int{item::kMid};
        return int{item::kDark};
    });
    gem.set(5, 5, item::kHighlight);
    gem.set(6, 4, item::kHighlight);
    outlineShape(gem, item::kOutline);
    t.gem = bank.add(gem);

    PixelCanvas scroll(16, 16);
    scroll.fillRect(3, 4, 10, 8, item::kMid);
    scroll.fillRect(2, 2, 12, 2, item::kLight);
    scroll.fillRect(2, 12, 12, 2, item::kLight);
    scroll.fillRect(2, 3, 12, 1, item::kDark);
    scroll.fillRect(2, 13, 12, 1, item::kDark);
    // Three lines of writing; the last is only 3 pixels long so that it stops short of the seal
    // painted next.
    for (int y : {6, 8, 10}) scroll.fillRect(5, y, y == 10 ? 3 : 6, 1, item::kAccent);
    scroll.fillDisc(10.5, 10.5, 1.6, item::kAccentLight);
    outlineShape(scroll, item::kOutline);
    t.scroll = bank.add(scroll);
}

}  // namespace

// The order of these calls and of the adds inside them decides the tile numbers. Callers should
// use the returned fields rather than fixed numbers, and the numbers hold only for the bank passed
// in.
DemoTiles paintDemoTiles(TileBank& bank) {
    DemoTiles tiles{};
    paintOverworld(bank, tiles);
    paintDungeon(bank, tiles);
    paintDoors(bank, tiles);
    paintItems(bank, tiles);
    return tiles;
}

}  // namespace cartolux::demo
