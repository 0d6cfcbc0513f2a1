#pragma once

// Exports for the hardening tests, made with the quest builder, and the
// helpers that run every reader over an open export and damage exports.

#include <cstdint>
#include <random>
#include <string>

#include "quest/QuestExport.h"
#include "tests/support/GuardedRegion.h"
#include "tools/questbuilder/QuestBuilder.h"

namespace cartolux::hardening {

using builder::Bytes;
using builder::QuestBuilder;

// The bytes as text, for tests that compare files with strings.
inline std::string asText(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The counts of a wild export.
struct WildShape {
    std::uint8_t maps = 1;
    std::uint16_t doorComboSets = 1;
    std::uint16_t combos = 2;
    std::uint16_t tiles = 2;
};

// An export whose records refer past every table: combos, tiles, door combo
// sets, DMap maps, overlay maps and screens, item tiles; also references to the
// last record of each table. Nothing follows its last section.
QuestBuilder wildQuest(const WildShape& shape);

// A small export whose every reference lies inside its table: one lead
// record, one door combo set, one map, four combos, four tiles. Its first
// listed DMap is a dungeon that proposes a few screens.
QuestBuilder soundQuest();

// Noise that pictures take a while to write and do not compress to a few
// bytes: an export of `maps` maps whose four tiles, shown by combos 0 to 3,
// are of random colours, and a valid screen whose every cell picks one of
// them with a random cset.
QuestBuilder noiseQuest(std::uint8_t maps, std::mt19937& random);
void fillWithNoise(builder::MapScreenWriter screen, std::mt19937& random);

// What running the readers over an export came to.
struct ReaderTally {
    std::size_t dmaps = 0, palettes = 0, grids = 0, enabledBoxes = 0;
};

// Both lists and the grid for every DMap number (listed or not), DMap mode
// with no DMap, and every map number from -1 to mapCount + 2 and 256.
ReaderTally runEveryReader(const QuestExport& quest);

// One damaged copy of an export: random cuts, random bytes in counts and in
// references, random bytes anywhere. The same seed gives the same damage.
struct Damage {
    Bytes bytes;
    std::string what;  // for the test's trace
};
Damage damaged(const Bytes& sound, std::uint32_t seed);

// Opens the export laid at the very end of `region`, so that any read past
// its last byte faults; true when the reader accepts it.
inline bool openAtGuardedEnd(QuestExport& quest, test::GuardedRegion& region, const Bytes& bytes,
                             const char* name = "wild.qsu") {
    return quest.openBytes(region.placeAtEnd(bytes.data(), bytes.size()), bytes.size(), name)
        .accepted();
}

}  // namespace cartolux::hardening
