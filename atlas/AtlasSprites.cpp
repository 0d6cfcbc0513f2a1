/*
 * Gathers the items on the pictures' screens into one sheet of sprites and tells the atlas's
 * description which cell shows each. itemSpriteSheet collects the pairs of item and palette,
 * colours each through itemSprite and gives an item one cell for each distinct look.
 * writeItemSheet draws those cells and describeItemSprites puts their numbers into the
 * description, so both must be given the same sheet. atlasScreenPalette has to choose the palette
 * both for the description and for the sheet, or cellFor would not find the pairs.
 */
#include "atlas/AtlasSprites.h"

#include <algorithm>
#include <set>

#include "png/PngWriter.h"
#include "render/CSetTable.h"
#include "render/RenderJob.h"
#include "render/ScreenItem.h"

namespace cartolux {

namespace {

// The sheet's transparent colour: no sprite pixel has it, as every colour
// drawn is a 6-bit component times 4.
constexpr PngColour kSheetTransparent{1, 1, 1};

CSetTable csetsOf(const QuestExport& quest, int palette) {
    CSetTable csets;
    csets.reset(quest.palettes());
    // A negative palette stands for no level palette: the CSets stay as the quest's palettes set
    // them.
    if (palette >= 0) csets.useLevelPalette(palette);
    return csets;
}

// For each item the pictures' screens hold, the palettes they are drawn with.
std::map<int, std::set<int>> itemPalettes(const QuestExport& quest,
                                          const std::vector<AtlasPicture>& pictures) {
    // Both containers are sorted, so the same quest and pictures give the same cell numbers on
    // each run.
    std::map<int, std::set<int>> palettes;
    for (const AtlasPicture& picture : pictures) {
        // Without a job there is no picture, and so no screen whose item needs a sprite.
        if (!picture.job) continue;
        const RenderJob& job = *picture.job;
        for (int row = job.firstRow; row <= job.lastRow; ++row) {
            for (int column = job.firstColumn; column <= job.lastColumn; ++column) {
                if (!job.isSelected(row, column)) continue;
                const std::optional<MapScreen> screen = quest.screen(
                    job.mapIndex, static_cast<std::uint32_t>(kGridColumns * row + column));
                if (screen && screen->item() != 0)
                    palettes[screen->item()].insert(atlasScreenPalette(job, *screen));
            }
        }
    }
    return palettes;
}

}  // namespace

int atlasScreenPalette(const RenderJob& job, const MapScreen& screen) {
    // At 16 bits per pixel each screen has its own palette; at other depths one choice holds for
    // the whole picture.
    return job.bitsPerPixel == 16 ? screen.color() : job.paletteChoice;
}

std::optional<ItemSprite> itemSprite(const QuestExport& quest, std::uint8_t number, int palette) {
    const std::optional<ItemTile> tile = itemTile(quest, number);
    // Colour 0 is transparent, so a tile of nothing else has no sprite, just like an item without
    // a tile.
    if (!tile || std::all_of(tile->colours.begin(), tile->colours.end(),
                             [](std::uint8_t colour) { return colour == 0; }))
        return std::nullopt;
    const CSetTable csets = csetsOf(quest, palette);
    // Starts as all zeros, so the pixels skipped below keep an alpha of 0.
    ItemSprite sprite{};
    for (std::size_t i = 0; i < tile->colours.size(); ++i) {
        const unsigned colour = tile->colours[i];
        if (colour == 0) continue;
        // As the PNG pictures hold it, at either depth.
        const Rgb6 rgb = csets.colour(static_cast<int>(tile->cset), static_cast<int>(colour));
        // Four bytes to a pixel, red, green, blue and alpha: pixel 5 takes bytes 20 to 23.
        sprite[4 * i] = component8(rgb.red);
        sprite[4 * i + 1] = component8(rgb.green);
        sprite[4 * i + 2] = component8(rgb.blue);
        sprite[4 * i + 3] = 255;
    }
    return sprite;
}

// A sheet with less than one full row is only as wide as its cells.
int ItemSpriteSheet::columns() const { return std::min(kColumns, static_cast<int>(cells.size())); }

int ItemSpriteSheet::rows() const {
    // Rounds up: kColumns cells take one row, one more takes two, and none takes none.
    return (static_cast<int>(cells.size()) + kColumns - 1) / kColumns;
}

std::optional<int> ItemSpriteSheet::cellFor(int item, int palette) const {
    const auto found = cellOf.find({item, palette});
    // Also the answer for an item without a sprite, as such a pair is not entered.
    if (found == cellOf.end()) return std::nullopt;
    return found->second;
}

ItemSpriteSheet itemSpriteSheet(const QuestExport& quest,
                                const std::vector<AtlasPicture>& pictures) {
    ItemSpriteSheet sheet;
    for (const auto& [item, palettes] : itemPalettes(quest, pictures)) {
        // Palettes that give the item the same colours share its cell.
        std::map<ItemSprite, int> itemCells;
        // itemCells starts anew for each item, so two items that look alike still get a cell each.
        for (const int palette : palettes) {
            std::optional<ItemSprite> sprite =
                itemSprite(quest, static_cast<std::uint8_t>(item), palette);
            // Whether there is a sprite depends on the item's tile and not on the palette, so the
            // other palettes would fail too.
            if (!sprite) break;
            // The size before the push is the new cell's index. If palettes 1 and 3 look alike and
            // 2 differs, a first item gets cells 0, 1 and 0.
            const auto [at, added] =
                itemCells.try_emplace(*sprite, static_cast<int>(sheet.cells.size()));
            if (added) sheet.cells.push_back(*sprite);
            sheet.cellOf[{item, palette}] = at->second;
            // Keeps the first entry, so the item's general cell is that of its lowest palette.
            sheet.itemCell.try_emplace(item, at->second);
        }
    }
    return sheet;
}

Outcome writeItemSheet(const ItemSpriteSheet& sheet, const std::string& path,
                       const OutputContext& context) {
    // No file is written then, and this counts as success; describeItemSprites names no file in
    // the same case.
    if (sheet.cells.empty()) return {};
    constexpr int kSize = ItemSpriteSheet::kCellSize;
    PngImageHeader header;
    header.widthPx = static_cast<std::uint32_t>(sheet.columns() * kSize);
    header.heightPx = static_cast<std::uint32_t>(sheet.rows() * kSize);
    header.format = PngPixelFormat::Rgb8;
    header.transparentColour = kSheetTransparent;
    PngWriter writer;
    if (Outcome started = writer.create(path, header, context); !started) return started;
    std::vector<std::uint8_t> row(pngRowBytes(header));
    for (int y = 0; y < static_cast<int>(header.heightPx); ++y) {
        for (int x = 0; x < static_cast<int>(header.widthPx); ++x) {
            // Cells run left to right, then down, and are numbered as in sheet.cells.
            const std::size_t cell =
                static_cast<std::size_t>(y / kSize * ItemSpriteSheet::kColumns + x / kSize);
            std::uint8_t* const out = &row[3 * static_cast<std::size_t>(x)];
            // The last row may have places beyond the last cell; they have no source and are
            // filled with the transparent colour.
            const std::uint8_t* const in =
                cell < sheet.cells.size()
                    ? &sheet.cells[cell]
                                  [4 * static_cast<std::size_t>(kSize * (y % kSize) + x % kSize)]
                    : nullptr;
            const bool opaque = in && in[3] != 0;
            out[0] = opaque ? in[0] : kSheetTransparent.red;
            out[1] = opaque ? in[1] : kSheetTransparent.green;
            out[2] = opaque ? in[2] : kSheetTransparent.blue;
        }
        if (Outcome written = writer.writeRow(row); !written) return written;
    }
    return writer.finish();
}

// Changes the description in place; its "pictures" must already hold their screens, each with
// "item" and "palette".
void describeItemSprites(Json& description, const ItemSpriteSheet& sheet) {
    for (Json& picture : description["pictures"]) {
        for (Json& screen : picture["screens"]) {
            Json& item = screen["item"];
            if (item.is_null()) continue;
            const std::optional<int> cell = sheet.cellFor(item["number"], screen["palette"]);
            // Set on each item even when the sheet is empty, as null, so the member is always
            // there to read.
            item["cell"] = cell ? Json(*cell) : Json(nullptr);
        }
    }
    if (sheet.cells.empty()) {
        description["itemSprites"] = nullptr;
        return;
    }
    Json items = Json::array();
    // One cell for each item whatever the palette, beside the exact cells set on the screens
    // above.
    for (const auto& [item, cell] : sheet.itemCell)
        items.push_back({{"number", item}, {"cell", cell}});
    description["itemSprites"] = {{"file", kItemSheetFile},
                                  {"cellSize", ItemSpriteSheet::kCellSize},
                                  {"columns", ItemSpriteSheet::kColumns},
                                  {"width", sheet.columns() * ItemSpriteSheet::kCellSize},
                                  {"height", sheet.rows() * ItemSpriteSheet::kCellSize},
                                  {"items", items}};
}

}  // namespace cartolux
