// Opens arbitrary bytes as a quest export, by the same rules as a mapped
// file, and computes everything the window would: both lists and the grid for
// every listed DMap, for every map number the spin control can hold and one on
// either side of it, and for DMap mode with no DMap.

#include <cstddef>
#include <cstdint>

#include "quest/QuestExport.h"
#include "quest/SelectionModel.h"

namespace {

// Keeps the optimiser from dropping results that are only computed.
volatile std::size_t gSink;

void consume(const cartolux::GridState& state) {
    std::size_t enabled = state.doorsEnabled ? 1 : 0;
    for (const auto& box : state.boxes) enabled += box.enabled ? 1 : 0;
    gSink = gSink + enabled;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cartolux;
    QuestExport quest;
    const OpenResult result = quest.openBytes(data, size, "fuzz.qsu");
    gSink = gSink + openFailureText(result).size();
    if (!result.accepted()) return 0;

    const auto dmaps = dmapList(quest);
    const auto palettes = paletteList(quest);
    for (const auto& entry : palettes) gSink = gSink + entry.label.size();
    for (const auto& entry : dmaps) {
        gSink = gSink + entry.label.size();
        consume(refreshGrid(quest, {SelectionMode::DMap, entry.data, 1}));
    }
    consume(refreshGrid(quest, {SelectionMode::DMap, std::nullopt, 1}));
    for (int map = 0; map <= static_cast<int>(quest.mapCount()) + 1; ++map)
        consume(refreshGrid(quest, {SelectionMode::Map, std::nullopt, map}));
    return 0;
}
