#pragma once

// The numbers and lists of numbers a front end reads as typed, in two forms:
// counts and map numbers in decimal, and screen, DMap and palette numbers as
// the program shows them (quest/QuestListing.h), in hexadecimal ("17",
// "3A"). Either form takes 0x for hexadecimal ("0x3A") and 0n for decimal
// ("0n58"). Lists such as "1,2,5", "1-6", "10-1F,3", "all" and "none".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cartolux {

// Decimal digits, "0x" / "0X" followed by hexadecimal digits, or "0n" / "0N"
// followed by decimal digits; nothing else, no sign, no spaces. A value too
// large for 64 bits saturates, so that a range check reports it as out of
// range rather than as no number.
std::optional<std::uint64_t> parseNumber(std::string_view text);

// How a number option reads its digits.
enum class NumberForm {
    Decimal,  // counts, scales and 1-based map numbers: decimal, 0x and hexadecimal, 0n
    Shown,    // screens, DMaps, palettes: hexadecimal with or without 0x, or 0n and decimal
};

// Hexadecimal digits, with or without "0x" / "0X", or "0n" / "0N" followed by
// decimal digits; saturating as parseNumber does.
std::optional<std::uint64_t> parseShownNumber(std::string_view text);
std::optional<std::uint64_t> parseNumber(std::string_view text, NumberForm form);
// The words for a usage error that say how numbers of `form` are given.
const char* numberFormHint(NumberForm form);

struct NumberListResult {
    std::vector<int> numbers;  // ascending, each number once
    // Each item as typed: its first and last number (the same for a single
    // number); "all" is one item.
    std::vector<std::pair<int, int>> items;
    std::string error;  // why the list was refused; empty when it was read
    bool ok() const { return error.empty(); }
};

// Items separated by commas, each a number or a range a-b (a <= b), every
// number within [first, last]; "all" is every number from first to last and
// "none" no number at all. The error names the item that was refused, and
// the bounds in the numbers' own form.
NumberListResult parseNumberList(std::string_view text, int first, int last,
                                 NumberForm form = NumberForm::Decimal);

}  // namespace cartolux
