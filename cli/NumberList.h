#pragma once

// The numbers and lists of numbers that the command line takes: decimal
// digits or 0x-prefixed hexadecimal digits; lists such as "1,2,5", "1-6",
// "0x10-0x1F,3", "all" and "none".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cartolux::cli {

// Decimal digits, or "0x" / "0X" followed by hexadecimal digits; nothing else,
// no sign, no spaces. A value too large for 64 bits saturates, so that a
// range check reports it as out of range rather than as no number.
std::optional<std::uint64_t> parseNumber(std::string_view text);

struct NumberListResult {
    std::vector<int> numbers;  // ascending, each number once
    std::string error;         // why the list was refused; empty when it was read
    bool ok() const { return error.empty(); }
};

// Items separated by commas, each a number or a range a-b (a <= b), every
// number within [first, last]; "all" is every number from first to last and
// "none" no number at all. The error names the item that was refused.
NumberListResult parseNumberList(std::string_view text, int first, int last);

}  // namespace cartolux::cli
