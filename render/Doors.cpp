#include "render/Doors.h"

#include <array>

namespace cartolux {

namespace {

constexpr int kExtendedEntry = 8;

struct DoorCell {
    std::uint16_t combo = 0;
    std::uint8_t cset = 0;
    bool colour0Transparent = false;
};

// At most 3 x 3 cells, row by row; fixed storage reused for every door.
using DoorBlock = std::array<DoorCell, 9>;

void formPlain(const DoorComboSet& set, int side, int entry, DoorBlock& block) {
    for (int cell = 0; cell < DoorComboSet::cellsOnSide(side); ++cell)
        block[static_cast<std::size_t>(cell)] = {set.combo(side, entry, cell),
                                                 set.cset(side, entry, cell), false};
}

void formSingle(const DoorComboSet& set, int side, DoorBlock& block) {
    block[0] = {set.singleCombo(side), set.singleCSet(side), set.singleFlag() != 0};
}

// The entry-8 block joined with the side's strip, which faces the middle of
// the screen: below a top door, above a bottom door, right of a left door,
// left of a right door. Strip cells have colour 0 transparent.
void formExtended(const DoorComboSet& set, int side, DoorBlock& block) {
    const auto door = [&](int cell) {
        return DoorCell{set.combo(side, kExtendedEntry, cell), set.cset(side, kExtendedEntry, cell),
                        false};
    };
    const auto strip = [&](int cell) {
        return DoorCell{set.extraCombo(side, cell), set.extraCSet(side, cell), true};
    };
    switch (side) {
        case MapScreen::kTop:  // 3 rows x 2 columns, strip in row 2
            for (int i = 0; i < 4; ++i) block[static_cast<std::size_t>(i)] = door(i);
            block[4] = strip(0);
            block[5] = strip(1);
            break;
        case MapScreen::kBottom:  // strip in row 0
            block[0] = strip(0);
            block[1] = strip(1);
            for (int i = 0; i < 4; ++i) block[static_cast<std::size_t>(2 + i)] = door(i);
            break;
        case MapScreen::kLeft:  // 3 rows x 3 columns, strip in column 2
            for (int row = 0; row < 3; ++row) {
                const auto at = static_cast<std::size_t>(3 * row);
                block[at] = door(2 * row);
                block[at + 1] = door(2 * row + 1);
                block[at + 2] = strip(row);
            }
            break;
        default:  // right: strip in column 0
            for (int row = 0; row < 3; ++row) {
                const auto at = static_cast<std::size_t>(3 * row);
                block[at] = strip(row);
                block[at + 1] = door(2 * row);
                block[at + 2] = door(2 * row + 1);
            }
            break;
    }
}

}  // namespace

std::optional<DoorStyle> doorStyle(std::uint8_t doorValue) {
    switch (doorValue) {
        case 1:
            return DoorStyle{DoorKind::Plain, 5};
        case 2:
            return DoorStyle{DoorKind::Plain, 1};
        case 4:
            return DoorStyle{DoorKind::Plain, 2};
        case 6:
            return DoorStyle{DoorKind::Extended, kExtendedEntry};
        case 8:
            return DoorStyle{DoorKind::Single, -1};
        case 10:
            return DoorStyle{DoorKind::Plain, 3};
        case 14:
            return DoorStyle{DoorKind::Plain, 2};
        default:
            return std::nullopt;
    }
}

DoorGeometry doorGeometry(int side, DoorKind kind) {
    // DoorKind has exactly the three values of the table's columns.
    return kDoorGeometry[side & 3][static_cast<unsigned>(kind) % 3];
}

void drawDoor(const DrawContext& context, const MapScreen& screen, int side,
              std::ptrdiff_t screenOrigin) {
    side &= 3;
    const std::optional<DoorStyle> style = doorStyle(screen.door(side));
    if (!style) return;
    const std::optional<DoorComboSet> set = context.quest->doorComboSet(screen.doorComboSet());
    if (!set) return;

    DoorBlock block{};
    switch (style->kind) {
        case DoorKind::Plain:
            formPlain(*set, side, style->entry, block);
            break;
        case DoorKind::Extended:
            formExtended(*set, side, block);
            break;
        case DoorKind::Single:
            formSingle(*set, side, block);
            break;
    }

    const DoorGeometry geometry = doorGeometry(side, style->kind);
    // A single door on the top or bottom sits half a cell right of column 7,
    // centred on the span of a plain door.
    const bool shiftHalfCell = style->kind == DoorKind::Single && side <= MapScreen::kBottom;
    const auto widthPx = static_cast<std::ptrdiff_t>(context.target.widthPx);
    for (int blockRow = 0; blockRow < geometry.rows; ++blockRow) {
        for (int blockColumn = 0; blockColumn < geometry.columns; ++blockColumn) {
            const DoorCell& cell =
                block[static_cast<std::size_t>(blockRow * geometry.columns + blockColumn)];
            if (style->kind == DoorKind::Extended && cell.combo == 0) continue;
            const int row = geometry.firstRow + blockRow;
            const int column = geometry.firstColumn + blockColumn;
            std::ptrdiff_t topLeft = screenOrigin + kCellPx * column - kCellPx * row * widthPx;
            if (shiftHalfCell) topLeft += kCellPx / 2;
            drawCombo(context, cell.combo, cell.cset, topLeft, cell.colour0Transparent);
        }
    }
}

}  // namespace cartolux
