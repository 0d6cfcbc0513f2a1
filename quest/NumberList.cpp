/*
 * Turns typed numbers and comma-separated lists into integers, or into a text saying why they were
 * refused. parseNumberList cuts the text at commas and hands each piece to addItem, which passes a
 * single number or both ends of a range through boundedNumber. That relies on parseNumber, where
 * the NumberForm picks the base of bare digits and digitsIn does the arithmetic. A refusal travels
 * back as false or an empty optional, with the reason in the error string the caller passed down.
 */
#include "quest/NumberList.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace cartolux {

namespace {

// 99 lies above both bases in use, so digitsIn refuses a foreign character with the same test that
// refuses 'A' in decimal.
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Only `text` is folded, and only A to Z, so `word` must be given in lower case.
bool equalsIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c =
            text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != word[i]) return false;
    }
    return true;
}

// Built by appending: the sum of literals and strings trips a false overlap
// warning of some compilers.
std::string quoted(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 2);
    result += '\'';
    result.append(text);
    result += '\'';
    return result;
}

std::string boundText(int number, NumberForm form) {
    if (form == NumberForm::Decimal) return std::to_string(number);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(number));
    return hex;
}

std::string outsideText(std::string_view item, int first, int last, NumberForm form) {
    return std::string(item) + " is outside " + boundText(first, form) + " to " +
           boundText(last, form) + (form == NumberForm::Shown ? " (hexadecimal)" : "");
}

// One number of a list, bounded by [first, last].
std::optional<int> boundedNumber(std::string_view text, int first, int last, NumberForm form,
                                 std::string& error) {
    const auto value = parseNumber(text, form);
    if (!value) {
        error = quoted(text) + " is not a number";
        return std::nullopt;
    }
    // The comparison runs in 64 bits before the value is narrowed to int, so a saturated number is
    // caught here. `first` is raised to 0 because a negative bound would turn into a huge unsigned
    // one.
    if (*value < static_cast<std::uint64_t>(std::max(first, 0)) ||
        *value > static_cast<std::uint64_t>(last)) {
        error = outsideText(text, first, last, form);
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// Adds one item (a number or a range) of a list; false with `error` set when refused.
bool addItem(std::string_view item, int first, int last, NumberForm form, std::vector<int>& numbers,
             std::vector<std::pair<int, int>>& items, std::string& error) {
    if (item.empty()) {
        error = "an empty item";
        return false;
    }
    // The first dash splits the item. "-5" therefore has an empty left end, and "1-2-3" a right
    // end of "2-3"; both are refused as not a number.
    const auto dash = item.find('-');
    if (dash == std::string_view::npos) {
        const auto number = boundedNumber(item, first, last, form, error);
        if (!number) return false;
        numbers.push_back(*number);
        items.emplace_back(*number, *number);
        return true;
    }
    const auto from = boundedNumber(trimmed(item.substr(0, dash)), first, last, form, error);
    if (!from) return false;
    const auto to = boundedNumber(trimmed(item.substr(dash + 1)), first, last, form, error);
    if (!to) return false;
    if (*from > *to) {
        error = "the range " + quoted(item) + " runs backwards";
        return false;
    }
    // Overlapping items add the same number more than once here; parseNumberList removes the
    // repeats at the end.
    for (int n = *from; n <= *to; ++n) numbers.push_back(n);
    items.emplace_back(*from, *to);
    return true;
}

}  // namespace

namespace {

std::optional<std::uint64_t> digitsIn(std::string_view text, unsigned base) {
    if (text.empty()) return std::nullopt;
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = digitValue(c);
        if (static_cast<unsigned>(digit) >= base) return std::nullopt;
        const auto d = static_cast<std::uint64_t>(digit);
        // The test is value * base + d > kMax rearranged so that it cannot overflow itself. Once
        // at kMax the value stays there, but later characters are still checked, so a long text
        // with a bad letter is no number.
        value = value > (kMax - d) / base ? kMax : value * base + d;
    }
    return value;
}

// At least one character must follow the prefix. A bare "0x" or "0n" falls through to plain digits
// and is refused there, as neither letter is a digit in base 10 or 16.
bool hasPrefix(std::string_view text, char letter) {
    return text.size() > 2 && text[0] == '0' &&
           (text[1] == letter || text[1] == static_cast<char>(letter - 'a' + 'A'));
}

}  // namespace

std::optional<std::uint64_t> parseNumber(std::string_view text) {
    if (hasPrefix(text, 'x')) return digitsIn(text.substr(2), 16);
    if (hasPrefix(text, 'n')) return digitsIn(text.substr(2), 10);
    return digitsIn(text, 10);
}

// Bare "12" is 18 here but 12 in parseNumber; "0n12" is 12 in both.
std::optional<std::uint64_t> parseShownNumber(std::string_view text) {
    if (hasPrefix(text, 'x')) return digitsIn(text.substr(2), 16);
    if (hasPrefix(text, 'n')) return digitsIn(text.substr(2), 10);
    return digitsIn(text, 16);
}

std::optional<std::uint64_t> parseNumber(std::string_view text, NumberForm form) {
    return form == NumberForm::Shown ? parseShownNumber(text) : parseNumber(text);
}

const char* numberFormHint(NumberForm form) {
    return form == NumberForm::Shown
               ? "give hexadecimal digits as the program shows them, with or without 0x, or 0n "
                 "and decimal digits"
               : "give decimal digits or 0x and hexadecimal digits";
}

NumberListResult parseNumberList(std::string_view text, int first, int last, NumberForm form) {
    NumberListResult result;
    const std::string_view whole = trimmed(text);
    // "none" succeeds with both vectors and the error empty, whereas an empty text reaches addItem
    // and is refused as an empty item. Both words count only as the whole list: "all,3" is
    // refused.
    if (equalsIgnoringCase(whole, "none")) return result;
    if (equalsIgnoringCase(whole, "all")) {
        for (int n = first; n <= last; ++n) result.numbers.push_back(n);
        result.items.emplace_back(first, last);
        return result;
    }
    std::string_view rest = whole;
    while (true) {
        const auto comma = rest.find(',');
        // Without a comma, `comma` is npos and substr takes all that is left. After a trailing
        // comma, as in "1,", one more pass sees an empty item and refuses the list.
        if (!addItem(trimmed(rest.substr(0, comma)), first, last, form, result.numbers,
                     result.items, result.error)) {
            // Items before the refused one were already added, so they are dropped.
            result.numbers.clear();
            result.items.clear();
            return result;
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // std::unique removes only neighbouring repeats, so the sort must come first. "3,1-3" gives
    // the numbers 1, 2, 3, while the items stay (3,3) and (1,3) in typed order.
    std::sort(result.numbers.begin(), result.numbers.end());
    result.numbers.erase(std::unique(result.numbers.begin(), result.numbers.end()),
                         result.numbers.end());
    return result;
}

}  // namespace cartolux
