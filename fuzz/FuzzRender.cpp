// For an export that opens, renders a bounded selection chosen by the first
// bytes of the input into a bitmap file, through `generate`, the same code
// path as a real run. The rest of the input is the export.
//
// Selection bytes:
//   0: bit 0 Map mode; bit 1 "Use arbitrary palette"; bit 2 "Dungeon Doors";
//      bit 3 "Items"; bit 4 "Secret Combos"; bit 5 no current DMap;
//      bit 6 DMap by raw number instead of list position
//   1: layers 1 to 6 in bits 0 to 5
//   2: the DMap: a position in the DMap list, or a raw number (byte 0, bit 6)
//   3: the map number of the spin control, 0 to 255
//   4: the palette: a position in the palette list
//   5: first grid row (bits 0-2), two rows when bit 3 is set
//   6: first grid column (bits 0-3), 1 to 3 columns from bits 4-5
//   7: cells of that block left out, one bit each

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quest/QuestExport.h"
#include "quest/SelectionModel.h"
#include "tests/support/PictureRuns.h"

namespace {

constexpr std::size_t kSelectionBytes = 8;

std::string outputPath() {
    const char* folder = std::getenv("CARTOLUX_FUZZ_OUTPUT_DIR");
    std::string path = folder ? folder : "/dev/shm";
    return path + "/cartolux-fuzz-" + std::to_string(::getpid()) + ".bmp";
}

void selectBlock(const std::uint8_t* selection, cartolux::PictureContent& content) {
    content.screens.reset();
    const int firstRow = selection[5] & 7;
    const int rows = (selection[5] & 8) ? 2 : 1;
    const int firstColumn = selection[6] & 15;
    const int columns = 1 + ((selection[6] >> 4) & 3) % 3;
    int bit = 0;
    for (int row = firstRow; row < firstRow + rows && row < cartolux::kGridRows; ++row) {
        for (int column = firstColumn;
             column < firstColumn + columns && column < cartolux::kGridColumns; ++column, ++bit) {
            const bool leftOut = (selection[7] >> bit) & 1;
            content.screens[static_cast<std::size_t>(cartolux::kGridColumns * row + column)] =
                !leftOut;
        }
    }
}

// Bit 16 of the first byte, once the window's "Secret Combos", has no meaning.
cartolux::PictureContent contentFrom(const std::uint8_t* selection,
                                     const cartolux::QuestExport& quest) {
    using namespace cartolux;
    PictureContent content;
    content.mode = (selection[0] & 1) != 0 ? PictureMode::Map : PictureMode::DMap;
    const bool ownPalette = (selection[0] & 2) == 0;
    content.passes.doors = (selection[0] & 4) != 0;
    content.passes.items = (selection[0] & 8) != 0;
    for (std::size_t k = 0; k < content.passes.layers.size(); ++k)
        content.passes.layers[k] = ((selection[1] >> k) & 1) != 0;

    const auto dmaps = dmapList(quest);
    if (selection[0] & 32)
        content.dmap.reset();
    else if (selection[0] & 64)
        content.dmap = selection[2];
    else if (!dmaps.empty())
        content.dmap = dmaps[selection[2] % dmaps.size()].data;
    content.map = selection[3];
    const auto palettes = paletteList(quest);
    const int palette = palettes[selection[4] % palettes.size()].data;
    if (ownPalette)
        content.palette = PaletteSource::Own;
    else if (palette < 0)
        content.palette = PaletteSource::Main;
    else
        content.palette = PaletteSource::Level;
    content.levelPalette = palette;
    selectBlock(selection, content);
    return content;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cartolux;
    if (size < kSelectionBytes) return 0;
    QuestExport quest;
    if (!quest.openBytes(data + kSelectionBytes, size - kSelectionBytes, "fuzz.qsu").accepted())
        return 0;
    const std::string path = outputPath();
    const Outcome outcome = generate(quest, contentFrom(data, quest), path);
    if (kindOf(outcome) == "Written") std::remove(path.c_str());
    // A run that writes nothing, or fails, must leave no file behind.
    else if (::access(path.c_str(), F_OK) == 0)
        std::abort();
    return 0;
}
