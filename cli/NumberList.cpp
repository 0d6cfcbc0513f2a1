/*
 * Reads the numbers and number lists of the command line. parseNumberList cuts the text at its
 * commas and hands each item to addItem, which splits a range at its dash and has boundedNumber
 * check each end through parseNumber. A refusal travels back as false or an empty optional with
 * the reason in `error`, and the first one ends the reading. Numbers are collected in typed order,
 * then sorted and made unique at the end.
 */
#include "cli/NumberList.h"

#include <algorithm>
#include <limits>

namespace cartolux::cli {

namespace {

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // 99 is above both bases, so the single test against `base` in parseNumber refuses it, just as
    // it refuses 'a' (10) in a decimal number.
    return 99;
}

// Strips spaces but not tabs. The result views the caller's characters, so it must not outlive
// them.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// `word` must be in lower case, as only `text` is folded.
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

std::string outsideText(std::string_view item, int first, int last) {
    return std::string(item) + " is outside " + std::to_string(first) + " to " +
           std::to_string(last);
}

// One number of a list, bounded by [first, last].
std::optional<int> boundedNumber(std::string_view text, int first, int last, std::string& error) {
    const auto value = parseNumber(text);
    if (!value) {
        error = quoted(text) + " is not a number";
        return std::nullopt;
    }
    // The comparison is made in 64 bits, before the cast to int, so a huge value cannot wrap into
    // the range. The max keeps a negative `first` from turning into a huge lower limit; `last`
    // must not be negative.
    if (*value < static_cast<std::uint64_t>(std::max(first, 0)) ||
        *value > static_cast<std::uint64_t>(last)) {
        error = outsideText(text, first, last);
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// Adds one item (a number or a range) of a list; false with `error` set when refused.
bool addItem(std::string_view item, int first, int last, std::vector<int>& numbers,
             std::string& error) {
    if (item.empty()) {
        error = "an empty item";
        return false;
    }
    // The first dash splits the item, so a sign is never read: "-3" has an empty left end, and
    // "1-2-3" leaves "2-3" on the right; neither part is a number.
    const auto dash = item.find('-');
    if (dash == std::string_view::npos) {
        const auto number = boundedNumber(item, first, last, error);
        if (!number) return false;
        numbers.push_back(*number);
        return true;
    }
    const auto from = boundedNumber(trimmed(item.substr(0, dash)), first, last, error);
    if (!from) return false;
    const auto to = boundedNumber(trimmed(item.substr(dash + 1)), first, last, error);
    if (!to) return false;
    if (*from > *to) {
        error = "the range " + quoted(item) + " runs backwards";
        return false;
    }
    // Both ends lie within [first, last] by now, which bounds what a range can add. "3-3" adds 3
    // once.
    for (int n = *from; n <= *to; ++n) numbers.push_back(n);
    return true;
}

}  // namespace

std::optional<std::uint64_t> parseNumber(std::string_view text) {
    unsigned base = 10;
    // A bare "0x" is too short for this branch and fails below as decimal, at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = digitValue(c);
        if (static_cast<unsigned>(digit) >= base) return std::nullopt;
        const auto d = static_cast<std::uint64_t>(digit);
        // The test is made before multiplying, which could overflow. Twenty nines saturate at the
        // last digit, and further digits keep the maximum. The loop still runs on, so a bad
        // character later makes the text no number.
        value = value > (kMax - d) / base ? kMax : value * base + d;
    }
    return value;
}

NumberListResult parseNumberList(std::string_view text, int first, int last) {
    NumberListResult result;
    const std::string_view whole = trimmed(text);
    // An empty list with no error counts as read. "none" and "all" work as the whole text only; in
    // "all,3" the item "all" is refused as no number.
    if (equalsIgnoringCase(whole, "none")) return result;
    if (equalsIgnoringCase(whole, "all")) {
        for (int n = first; n <= last; ++n) result.numbers.push_back(n);
        return result;
    }
    std::string_view rest = whole;
    while (true) {
        const auto comma = rest.find(',');
        if (!addItem(trimmed(rest.substr(0, comma)), first, last, result.numbers, result.error)) {
            // Items before the refused one are dropped, so a failed result carries no partial
            // list.
            result.numbers.clear();
            return result;
        }
        // Leaving here rather than on empty `rest` makes a trailing comma count: "1," has an empty
        // second item and is refused, as is empty text.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // unique removes equal neighbours only, hence the sort first: "5,1-3,2" is collected as
    // 5,1,2,3,2 and ends as 1,2,3,5.
    std::sort(result.numbers.begin(), result.numbers.end());
    result.numbers.erase(std::unique(result.numbers.begin(), result.numbers.end()),
                         result.numbers.end());
    return result;
}

}  // namespace cartolux::cli
