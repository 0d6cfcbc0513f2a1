/*
 * Turns the bytes of an export and a picture request into a complete bitmap held in memory, or
 * into nothing when the request selects nothing to draw. The constructor walks the variable-length
 * sections to find where each table begins. run() then settles map, depth, palette and the
 * bounding box of the selected screens, writes the header, fills the background and paints screen
 * by screen. All painting ends in set(), which relies on the picture size, pixel offset and cset
 * pointers that run() has put in place first. Later passes overwrite earlier ones, so the order of
 * the calls is part of the result.
 */
#include "ReferenceRender.h"

#include <algorithm>
#include <array>

namespace cartolux::test {
namespace {

// Sixteen colours of three components from 0 to 63. They serve as cset 15, the one cset that does
// not come from the export.
constexpr std::uint8_t kBuiltInColourBytes[48] = {
    63, 31, 0,  63, 48, 0,  63, 63, 0,  33, 0,  0,  0,  23, 5,  0, 32, 9, 42, 42, 42, 21, 21, 21,
    0,  0,  42, 21, 21, 63, 35, 63, 26, 21, 63, 63, 63, 21, 21, 0, 0,  0, 63, 63, 63, 63, 63, 0};

// Good for one picture: the constructor finds the tables, and run() fills the remaining state as
// it goes.
class Reference {
  public:
    Reference(const std::vector<std::uint8_t>& f, const PictureContent& r) : f_(f), r_(r) {
        // Each section's start depends on the counts before it, so the steps cannot be reordered.
        // With two lead records the door set count is at 602 + 2 + 216 = 820 and the sets begin at
        // 822.
        std::size_t p = 602;
        const unsigned lead = u16(p);
        p += 2 + 108 * lead;
        doorSetCount_ = u16(p);
        doorSets_ = p + 2;
        dmaps_ = doorSets_ + 638 * doorSetCount_;
        // 52224 is 256 DMap records of 204 bytes; the 4512 bytes after them are stepped over.
        items_ = dmaps_ + 52224 + 4512;
        // The first 2048 bytes are 256 item records of 8 bytes, the second 2048 are stepped over.
        maps_ = items_ + 2048 + 2048;
        mapCount_ = f_[39];
        // A map takes 136 screens of 1400 bytes, 190400 in all.
        p = maps_ + 190400 * mapCount_;
        comboCount_ = u16(p);
        combos_ = p + 2;
        palettes_ = combos_ + 24 * comboCount_;
        tileCount_ = u16(palettes_ + 166256);
        tiles_ = palettes_ + 166258;
    }

    std::optional<std::vector<std::uint8_t>> run() {
        const bool mapMode = r_.mode == PictureMode::Map;
        // A DMap number outside 0 to 255 counts as no DMap. Map mode can go on without one, DMap
        // mode cannot.
        const bool hasDMap = r_.dmap && *r_.dmap >= 0 && *r_.dmap <= 255;
        const std::size_t dmap = hasDMap ? dmaps_ + 204 * static_cast<std::size_t>(*r_.dmap) : 0;
        unsigned map = 0;
        if (mapMode) {
            if (r_.map < 1 || r_.map > static_cast<int>(mapCount_)) return std::nullopt;
            map = static_cast<unsigned>(r_.map - 1);
        } else {
            // hasDMap has to be tested first: without a DMap the offset is 0 and would read an
            // unrelated byte.
            if (!hasDMap || f_[dmap] >= mapCount_) return std::nullopt;
            map = f_[dmap];
        }
        // At 16 bits each screen can bring its own level palette. An 8-bit picture has one colour
        // table for all its screens, so it gets one palette.
        bits_ = mapMode && r_.palette == PaletteSource::Own ? 16 : 8;
        // -1 means the main palette: csets 2, 3, 4 and 9 then stay as the first table gives them.
        int palette = -1;
        if (r_.palette == PaletteSource::Level) {
            const int p = r_.levelPalette;
            palette = p >= 0 && p <= 255 ? p : -1;
        } else if (r_.palette == PaletteSource::Own && hasDMap) {
            palette = f_[dmap + 4];
        }
        // -1 without a DMap matches no type, which also turns the doors off below.
        const int type = hasDMap ? f_[dmap + 7] & 3 : -1;
        const int columns = mapMode || type == 1 ? 16 : 8;
        doors_ = type == 0 && r_.passes.doors;
        // The offset byte is signed: 0xFC is -4, so d = 0 to 3 fall left of the map and d = 4 is
        // map column 0.
        const int x0 = columns == 8 ? static_cast<std::int8_t>(f_[dmap + 2]) : 0;

        // The bounds start inside out, so with no screen found firstRow stays 8 and lastRow 0,
        // which the test after the loops recognises.
        int firstRow = 8, lastRow = 0, firstColumn = columns, lastColumn = 0;
        for (int row = 0; row < 8; ++row) {
            for (int d = 0; d < columns; ++d) {
                const int column = columns == 8 ? x0 + d : d;
                if (column < 0 || column > 15 ||
                    !r_.screens[static_cast<std::size_t>(16 * row + column)])
                    continue;
                firstRow = std::min(firstRow, row);
                lastRow = std::max(lastRow, row);
                firstColumn = std::min(firstColumn, d);
                lastColumn = std::max(lastColumn, d);
            }
        }
        if (firstRow > lastRow) return std::nullopt;
        width_ = 256 * (lastColumn - firstColumn + 1);
        height_ = 176 * (lastRow - firstRow + 1);
        // From here the columns are map columns again. With x0 = -4, map columns 0 and 2 were
        // found as d = 4 and 6, which gives a width of 768, and become 0 and 2 here.
        firstColumn += x0;
        lastColumn += x0;

        // The headers take 14 + 40 = 54 bytes. An 8-bit picture adds 256 table entries of 4 bytes,
        // giving 1078; a 16-bit one leaves 4 zero bytes before its pixels.
        const std::size_t offset = bits_ == 16 ? 58 : 1078;
        // Bitmap rows are padded to 4 bytes, but a width that is a multiple of 256 needs no
        // padding. One 8-bit screen takes 1078 + 256 * 176 = 46134 bytes.
        const std::size_t size = offset + static_cast<std::size_t>(width_ * height_ * bits_ / 8);
        // The zeros also stand for the header fields not written below, such as the compression.
        out_.assign(size, 0);
        put(0, 'B', 1);
        put(1, 'M', 1);
        put(2, static_cast<std::uint32_t>(size), 4);
        put(10, static_cast<std::uint32_t>(offset), 4);
        put(14, 40, 4);
        put(18, static_cast<std::uint32_t>(width_), 4);
        put(22, static_cast<std::uint32_t>(height_), 4);
        put(26, 1, 2);
        put(28, static_cast<std::uint32_t>(bits_), 2);
        for (int e = 0; e < 15; ++e) csets_[e] = &f_[palettes_ + 48 * static_cast<std::size_t>(e)];
        csets_[15] = kBuiltInColourBytes;
        if (bits_ == 8) {
            // Has to come before the table is written, because it redirects the cset pointers the
            // loop reads.
            if (palette >= 0) levelPalette(palette);
            for (int i = 0; i < 256; ++i) {
                const std::uint8_t* rgb = csets_[i / 16] + 3 * (i % 16);
                // Table entries are stored blue, green, red, zero. Times 4 takes 63 to 252, and
                // the cast drops the top two bits of larger bytes: 200 gives 800, stored as 32,
                // the same as for 8.
                out_[54 + 4 * i] = static_cast<std::uint8_t>(rgb[2] * 4);
                out_[54 + 4 * i + 1] = static_cast<std::uint8_t>(rgb[1] * 4);
                out_[54 + 4 * i + 2] = static_cast<std::uint8_t>(rgb[0] * 4);
            }
        }
        pixels_ = offset;
        // The background is index 252 at 8 bits, colour 12 of cset 15. At 16 bits it is the word
        // 0x7C7C, red 31, green 3, blue 28, which is a different colour.
        for (std::size_t i = offset; i < size; ++i) out_[i] = bits_ == 16 ? 0x7C : 0xFC;

        // Row by row, left to right: an item that reaches into a screen to the right or below is
        // painted over when that screen is drawn later.
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                // A screen inside the box that is not selected keeps the background, apart from
                // what a neighbour's item paints there.
                if (!r_.screens[static_cast<std::size_t>(16 * row + column)]) continue;
                const std::size_t screen =
                    maps_ + 1400 * (136 * std::size_t{map} + 16 * static_cast<std::size_t>(row) +
                                    static_cast<std::size_t>(column));
                // Must precede drawScreen(), as set() looks colours up at once. The same four
                // csets are replaced each time, so nothing is left of the previous screen's
                // palette.
                if (bits_ == 16) levelPalette(f_[screen + 16]);
                screenX_ = 256 * (column - firstColumn);
                screenY_ = 176 * (row - firstRow);
                drawScreen(screen);
            }
        }
        return out_;
    }

  private:
    // Low byte first.
    unsigned u16(std::size_t at) const { return f_[at] | f_[at + 1] << 8; }
    void put(std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    // Redirects four cset pointers into level palette n, which must be 0 to 255. Level palettes
    // start 720 bytes in, after 15 csets of 48 bytes, and are 624 bytes apart.
    void levelPalette(int n) {
        const std::size_t level = palettes_ + 720 + 624 * static_cast<std::size_t>(n);
        csets_[2] = &f_[level];
        csets_[3] = &f_[level + 48];
        csets_[4] = &f_[level + 96];
        csets_[9] = &f_[level + 144];
    }

    // Image pixel (x, y) from the top-left of the picture.
    void set(int x, int y, int cset, int colour) {
        // Bitmap rows run from the bottom up: in a picture of one screen, pixel (0, 175) has index
        // 0 and pixel (0, 0) has 175 * 256 = 44800.
        const std::size_t index = static_cast<std::size_t>((height_ - 1 - y) * width_ + x);
        if (bits_ == 8) {
            out_[pixels_ + index] = static_cast<std::uint8_t>(16 * cset + colour);
            return;
        }
        const std::uint8_t* rgb = csets_[cset] + 3 * colour;
        // Halving brings the 6-bit components to 5 bits, with red highest: 63, 21, 21 becomes 31,
        // 10, 10 and the word 32074.
        const unsigned word =
            ((rgb[0] % 64) / 2) * 1024 + ((rgb[1] % 64) / 2) * 32 + (rgb[2] % 64) / 2;
        out_[pixels_ + 2 * index] = static_cast<std::uint8_t>(word % 256);
        out_[pixels_ + 2 * index + 1] = static_cast<std::uint8_t>(word / 256);
    }

    // Two pixels share a byte and the left one is the low half: 0x3A gives 10, then 3. A row is 8
    // bytes, a tile 128.
    int tilePixel(std::size_t tile, int x, int y) const {
        const std::uint8_t byte =
            f_[tile + 8 * static_cast<std::size_t>(y) + static_cast<std::size_t>(x / 2)];
        return x % 2 == 0 ? byte % 16 : byte / 16;
    }

    // Cell whose top-left pixel is screen pixel (cx, cy).
    void drawCombo(unsigned combo, int cellCset, int cx, int cy, bool transparent) {
        // A number past its table draws nothing and leaves what is beneath, even on the opaque
        // bottom layer.
        if (combo >= comboCount_) return;
        const std::size_t record = combos_ + 24 * std::size_t{combo};
        const unsigned tileNumber = u16(record);
        if (tileNumber >= tileCount_) return;
        const std::size_t tile = tiles_ + 128 * std::size_t{tileNumber};
        const int flip = f_[record + 2];
        const int csetFlags = f_[record + 5];
        // The low four bits are a signed step from -8 to 7: 15 means -1.
        int d = csetFlags % 16;
        if (d >= 8) d -= 16;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Flipping mirrors the tile's pixels only. The quarters below go by the place on
                // the cell, so their csets do not move with the flip.
                const int colour = tilePixel(tile, flip & 1 ? 15 - x : x, flip & 2 ? 15 - y : y);
                const int quarterBit = x < 8 ? (y < 8 ? 0x10 : 0x40) : (y < 8 ? 0x20 : 0x80);
                // Wraps in both directions, since % keeps the sign: cset 0 with a step of -1 gives
                // 15.
                const int cset = ((cellCset + ((csetFlags & quarterBit) ? d : 0)) % 16 + 16) % 16;
                if (transparent && colour == 0) continue;
                set(screenX_ + cx + x, screenY_ + cy + y, cset, colour);
            }
        }
    }

    void drawLayer(std::size_t screen, bool transparent) {
        for (int cell = 0; cell < 176; ++cell)
            drawCombo(u16(screen + 696 + 2 * static_cast<std::size_t>(cell)),
                      f_[screen + 1224 + static_cast<std::size_t>(cell)], 16 * (cell % 16),
                      16 * (cell / 16), transparent);
    }

    // k counts from 1. The overlay's own cells are drawn, but not the overlays, doors or item that
    // its record names.
    void drawOverlay(std::size_t screen, int k) {
        if (!r_.passes.layers[static_cast<std::size_t>(k - 1)]) return;
        const unsigned m = f_[screen + 65 + static_cast<std::size_t>(k - 1)];
        const unsigned s = f_[screen + 71 + static_cast<std::size_t>(k - 1)];
        // Map numbers count from 1 here and 0 means no overlay; ruling it out first keeps m - 1
        // from wrapping round.
        if (m == 0 || m > mapCount_ || s >= 136) return;
        const std::size_t overlay = maps_ + 1400 * (136 * std::size_t{m - 1} + s);
        if ((f_[overlay] & 1) == 0) return;
        drawLayer(overlay, true);
    }

    // Sides 0 to 3 are top, bottom, left and right. The door's value picks an entry of the
    // screen's door set, and values without a case draw nothing.
    void drawDoor(std::size_t screen, int side) {
        const unsigned set = u16(screen + 8);
        if (set >= doorSetCount_) return;
        const std::size_t ds = doorSets_ + 638 * std::size_t{set};
        const int value = f_[screen + 18 + static_cast<std::size_t>(side)];
        // Each side has nine entries, combos first and csets after. For the top that is 9 * 4 * 2
        // = 72 bytes from 22 to 94, then 36 csets up to 130, where the bottom side begins.
        const std::size_t comboAt[4] = {22, 130, 238, 400}, csetAt[4] = {94, 202, 346, 508};
        const std::size_t extraComboAt[4] = {562, 568, 574, 584},
                          extraCsetAt[4] = {566, 572, 580, 590};
        const int cells = side < 2 ? 4 : 6;
        int entry = -1;
        switch (value) {
            case 1:
                entry = 5;
                break;
            case 2:
                entry = 1;
                break;
            case 4:
            case 14:
                entry = 2;
                break;
            case 10:
                entry = 3;
                break;
            case 6:
                entry = 8;
                break;
            case 8:
                break;
            default:
                return;
        }
        const auto doorCombo = [&](int e, int i) {
            return u16(ds + comboAt[side] + 2 * static_cast<std::size_t>(cells * e + i));
        };
        const auto doorCset = [&](int e, int i) {
            return int{f_[ds + csetAt[side] + static_cast<std::size_t>(cells * e + i)]};
        };
        // A single combo centred on its side and one cell in from the edge. It is placed by pixel
        // because 120 is seven and a half cells. It has no entry, so it must return before entry
        // is used.
        if (value == 8) {
            const bool transparent = f_[ds + 606] != 0;
            const int positions[4][2] = {{120, 16}, {120, 144}, {16, 80}, {224, 80}};
            drawCombo(u16(ds + 594 + 2 * static_cast<std::size_t>(side)),
                      f_[ds + 602 + static_cast<std::size_t>(side)], positions[side][0],
                      positions[side][1], transparent);
            return;
        }
        const int firstRow[4] = {0, 9, 4, 4}, firstColumn[4] = {7, 7, 0, 14};
        // These entries are two cells wide, two rows at top and bottom and three at the sides.
        // They are opaque, and combo 0 is drawn like any other.
        if (value != 6) {
            for (int i = 0; i < cells; ++i)
                drawCombo(doorCombo(entry, i), doorCset(entry, i), 16 * (firstColumn[side] + i % 2),
                          16 * (firstRow[side] + i / 2), false);
            return;
        }
        // Extended: the entry-8 block and the strip, cells of combo 0 left out.
        struct Cell {
            unsigned combo;
            int cset, row, column;
            bool strip;
        };
        std::vector<Cell> block;
        const auto extra = [&](int i) {
            return std::pair<unsigned, int>{
                u16(ds + extraComboAt[side] + 2 * static_cast<std::size_t>(i)),
                f_[ds + extraCsetAt[side] + static_cast<std::size_t>(i)]};
        };
        // The strip lies on the door's inner side: row 2 below the top door, row 8 above the
        // bottom one, columns 2 and 13 beside the others. It is drawn transparent, the block
        // opaque.
        if (side == 0) {
            for (int i = 0; i < 4; ++i)
                block.push_back({doorCombo(8, i), doorCset(8, i), i / 2, 7 + i % 2, false});
            for (int i = 0; i < 2; ++i)
                block.push_back({extra(i).first, extra(i).second, 2, 7 + i, true});
        } else if (side == 1) {
            for (int i = 0; i < 2; ++i)
                block.push_back({extra(i).first, extra(i).second, 8, 7 + i, true});
            for (int i = 0; i < 4; ++i)
                block.push_back({doorCombo(8, i), doorCset(8, i), 9 + i / 2, 7 + i % 2, false});
        } else if (side == 2) {
            for (int i = 0; i < 3; ++i) {
                block.push_back({doorCombo(8, 2 * i), doorCset(8, 2 * i), 4 + i, 0, false});
                block.push_back({doorCombo(8, 2 * i + 1), doorCset(8, 2 * i + 1), 4 + i, 1, false});
                block.push_back({extra(i).first, extra(i).second, 4 + i, 2, true});
            }
        } else {
            for (int i = 0; i < 3; ++i) {
                block.push_back({extra(i).first, extra(i).second, 4 + i, 13, true});
                block.push_back({doorCombo(8, 2 * i), doorCset(8, 2 * i), 4 + i, 14, false});
                block.push_back(
                    {doorCombo(8, 2 * i + 1), doorCset(8, 2 * i + 1), 4 + i, 15, false});
            }
        }
        for (const Cell& cell : block)
            if (cell.combo != 0)
                drawCombo(cell.combo, cell.cset, 16 * cell.column, 16 * cell.row, cell.strip);
    }

    void drawItem(std::size_t screen) {
        const unsigned n = f_[screen + 5];
        if (n == 0) return;
        const std::size_t item = items_ + 8 * std::size_t{n};
        const unsigned tileNumber = u16(item);
        if (tileNumber >= tileCount_) return;
        const std::size_t tile = tiles_ + 128 * std::size_t{tileNumber};
        const int flags = f_[item + 2], cset = f_[item + 3] % 16;
        // Positions are unsigned bytes, so an item can leave its screen only to the right or
        // downwards. It is cut at the picture's edge, not the screen's: at x = 250 it covers 250
        // to 265, ten columns of them in the next screen.
        const int ix = f_[screen + 14], iy = f_[screen + 15];
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const int colour = tilePixel(tile, flags & 4 ? 15 - x : x, flags & 8 ? 15 - y : y);
                const int px = screenX_ + ix + x, py = screenY_ + iy + y;
                if (colour == 0 || px >= width_ || py >= height_) continue;
                set(px, py, cset, colour);
            }
        }
    }

    // Doors lie above overlays 1 and 2 and below 3 to 6; the item comes last. Any other order
    // changes which pixels remain.
    void drawScreen(std::size_t screen) {
        drawLayer(screen, false);
        drawOverlay(screen, 1);
        drawOverlay(screen, 2);
        if (doors_)
            for (int side = 0; side < 4; ++side) drawDoor(screen, side);
        for (int k = 3; k <= 6; ++k) drawOverlay(screen, k);
        if (r_.passes.items) drawItem(screen);
    }

    // Both are references, and csets_ points into the file's bytes, so the file and request must
    // stay alive and unchanged until run() returns.
    const std::vector<std::uint8_t>& f_;
    const PictureContent& r_;
    std::size_t doorSets_ = 0, dmaps_ = 0, items_ = 0, maps_ = 0, combos_ = 0, palettes_ = 0,
                tiles_ = 0;
    unsigned doorSetCount_ = 0, mapCount_ = 0, comboCount_ = 0, tileCount_ = 0;
    int bits_ = 8, width_ = 0, height_ = 0, screenX_ = 0, screenY_ = 0;
    bool doors_ = false;
    std::size_t pixels_ = 0;
    std::array<const std::uint8_t*, 16> csets_{};
    std::vector<std::uint8_t> out_;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> referenceRender(const std::vector<std::uint8_t>& file,
                                                         const PictureContent& content) {
    return Reference(file, content).run();
}

}  // namespace cartolux::test
