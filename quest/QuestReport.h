#pragma once

// What a quest holds and lists, and its screen grid, as the program prints
// them: as text and as one JSON object each.

#include <string>

#include "quest/QuestExport.h"
#include "quest/SelectionModel.h"

namespace cartolux {

// version (the header's signed 16-bit field, 0x0192 shown as such), build,
// the four counts, then the DMap list and the palette list, one a line, their
// numbers shown as "0x0A (10)" and their names decoded from Latin-1 into
// UTF-8, control bytes as \xNN.
std::string infoText(const QuestExport& quest);
// The same as one JSON object: version and build as integers (402 for 0x0192),
// labels decoded as Latin-1 and written as UTF-8; each DMap also with its
// name, type, map (1-based), level and palette.
std::string infoJson(const QuestExport& quest);

// A header of the column numbers 0 to F, then eight lines of sixteen
// characters, grid row 0 first, each after its row number and its first
// screen number ('#' proposed, '-' enabled and checked, '.' disabled), then
// "doors: enabled" or "doors: disabled".
std::string gridText(const GridState& grid);
// The same as one JSON object: every box with its screen number, "enabled"
// and "checked" (left out), the proposal (the enabled boxes not checked, the
// screens a render draws) and "doorsEnabled".
std::string gridJson(const GridState& grid);

}  // namespace cartolux
