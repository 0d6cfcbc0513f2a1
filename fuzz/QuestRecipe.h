#pragma once

// Exports that are valid by construction, for the recipe targets: the input
// is a short recipe (counts, tiles, combos, csets, items, door combo sets,
// DMaps, a block of at most 2 x 2 screens with their cells, layers, doors and
// item, and the selection), from which the quest builder writes the export.
// So every run opens and reaches the deep paths of the renderer: overlay
// layers, doors, items, both depths and every palette choice, with numbers in
// and just past their tables.

#include <cstddef>
#include <cstdint>

#include "quest/QuestExport.h"
#include "render/PictureDescription.h"

namespace cartolux::fuzzing {

// Builds the recipe's export, opens it as `opened` and gives the recipe's
// picture content. The export's bytes are kept until the next
// call, so `opened` must be closed or gone by then. An export that does not
// open is a finding.
PictureContent openRecipe(const std::uint8_t* data, std::size_t size, QuestExport& opened);

}  // namespace cartolux::fuzzing
