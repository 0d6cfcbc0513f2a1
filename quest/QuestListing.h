#pragma once

// What a quest lists, as every front end shows and names it: the listed
// DMaps and level palettes, the numbers as the lists, the grid and the atlas
// show them, the texts for a DMap, map or palette the quest does not offer,
// and the names of the pictures of a quest's DMaps and maps.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quest/QuestExport.h"

namespace cartolux {

// "0A": a DMap, palette or screen number as the window's lists, the grid,
// the atlas and info show it, in hexadecimal; typed so it selects the same.
std::string shownNumber(std::uint64_t number);
// The numbers of a list for a "not listed" text: "00, 02-05", runs of
// consecutive numbers joined; "none" for an empty list.
std::string shownNumbers(const std::vector<int>& numbers);

// The numbers of the DMap list, ascending.
std::vector<int> listedDMaps(const QuestExport& quest);
// The DMap list's first entry, as the window selects it after an open; none
// when no DMap is listed.
std::optional<int> firstListedDMap(const QuestExport& quest);
bool isListedDMap(const QuestExport& quest, std::uint64_t number);
// The level palettes of the palette list ("Main" left out).
std::vector<int> listedPalettes(const QuestExport& quest);
bool isListedPalette(const QuestExport& quest, int number);
// Whether `map` (1-based) lies within 1 to the quest's map count.
bool holdsMap(const QuestExport& quest, std::uint64_t map);

// "DMap 0A is not listed; the listed DMaps are 00-03": what a DMap that is
// not listed is told with.
std::string dmapNotListed(const QuestExport& quest, std::uint64_t number);
// "map 9 is outside 1 to 3", or that the quest has no maps.
std::string mapNotHeld(const QuestExport& quest, std::uint64_t map);
// "level palette 0A is not listed; the listed level palettes are ...".
std::string levelPaletteNotListed(const QuestExport& quest, std::uint64_t number);

// Appends the Latin-1 character `byte` to `text` in UTF-8.
void appendLatin1AsUtf8(std::string& text, unsigned char byte);
// Text from the export (names, labels), whose bytes are Latin-1, as UTF-8.
std::string latin1ToUtf8(std::string_view latin1);

// A DMap's name, its bytes taken as Latin-1, as a part of a file name in
// UTF-8: every letter kept, only control characters and the characters that
// Windows reserves (/ \ : * ? " < > |) replaced by '_'.
std::string safeFileNamePart(std::string_view latin1);
// "0A-Grotto": the DMap number in two hex digits, '-', its name made safe
// and stripped of spaces at either end; the number alone when that leaves
// nothing; cut, letters whole, so that with an extension it fits in a
// file name. In UTF-8, as every path of the program is.
std::string dmapPictureName(int number, std::string_view name);
// The same for DMap `number` of `quest`.
std::string dmapPictureName(const QuestExport& quest, int number);
// "map-007" for 1-based map 7.
std::string mapPictureName(int map);

// A picture of a batch: a listed DMap's, or a map's in Map mode, and its
// name without extension ("0A-Grotto", "map-001").
struct ListedPicture {
    std::string name;
    std::optional<int> dmap;
    std::optional<int> map;  // 1-based
};
// Each map's picture, 1 to the map count, with `maps`; else each listed
// DMap's, in the list's order.
std::vector<ListedPicture> listedPictures(const QuestExport& quest, bool maps);

}  // namespace cartolux
