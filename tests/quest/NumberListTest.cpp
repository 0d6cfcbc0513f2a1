/*
 * Checks the text-to-number parsing in three layers: a single number, a number in the form the
 * program shows, and a comma-separated list with ranges held to given bounds. Tables pair each
 * input with the value or the exact error text expected, so rewording a message in the parser
 * breaks these tests. A single number that cannot be read gives an empty optional, while a list
 * reports through ok() and its error text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quest/NumberList.h"

namespace cartolux {
namespace {

TEST(ParseNumber, ReadsDecimalAndTheMarkedForms) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> expected;
    };
    // A leading zero does not mean octal: "0127" is 127. A prefix needs at least one digit after
    // it, and 0n takes decimal digits only. A value too large for 64 bits is still a number and
    // saturates at UINT64_MAX, so that a later bounds check can refuse it as out of range.
    const Case cases[] = {
        {"0", 0},
        {"7", 7},
        {"0127", 127},
        {"0x0A", 10},
        {"0X1f", 31},
        {"0xff", 255},
        {"0n58", 58},
        {"0N7", 7},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"0n", std::nullopt},
        {"0n1A", std::nullopt},
        {"x10", std::nullopt},
        {"12a", std::nullopt},
        {"0x1g", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1.5", std::nullopt},
        {"99999999999999999999999", UINT64_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseNumber(c.text), c.expected);
    }
}

// Screens, DMaps and palettes are typed as the program shows them.
TEST(ParseShownNumber, ReadsHexadecimalWithOrWithout0xAndDecimalOnlyWith0n) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> expected;
    };
    const Case cases[] = {
        {"17", 0x17},          {"3A", 0x3A},
        {"0a", 0x0A},          {"0x3A", 0x3A},
        {"0X3a", 0x3A},        {"0n58", 58},
        {"0N10", 10},          {"7F", 127},
        {"", std::nullopt},    {"0x", std::nullopt},
        {"0n", std::nullopt},  {"0n1A", std::nullopt},
        {"3g", std::nullopt},  {"-1", std::nullopt},
        {"ff ", std::nullopt}, {"FFFFFFFFFFFFFFFFFFFF", UINT64_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseShownNumber(c.text), c.expected);
        EXPECT_EQ(parseNumber(c.text, NumberForm::Shown), c.expected);
    }
    // The form alone decides how unmarked digits read: "17" is 17 here but 0x17, or 23, in the
    // table above.
    EXPECT_EQ(parseNumber("17", NumberForm::Decimal), 17u);
}

TEST(ParseNumberList, ShownListsAreHexadecimalAndSayTheirBoundsSo) {
    // The 0n item is decimal 3 and so sorts before 0x10, although it was typed last.
    EXPECT_EQ(parseNumberList("10-12,1F,0n3", 0, 127, NumberForm::Shown).numbers,
              (std::vector<int>{3, 0x10, 0x11, 0x12, 0x1F}));
    EXPECT_EQ(parseNumberList("all", 0, 127, NumberForm::Shown).numbers.size(), 128u);
    // Unmarked 80 is 0x80, or 128, one past the upper bound of 127.
    EXPECT_EQ(parseNumberList("80", 0, 127, NumberForm::Shown).error,
              "80 is outside 0 to 7F (hexadecimal)");
}

TEST(ParseNumberList, ReadsNumbersRangesAllAndNone) {
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    // Blanks around items and hyphens are accepted here, though parseNumber refuses " 1".
    const Case cases[] = {
        {"1,2,5", {1, 2, 5}},
        {"1-6", {1, 2, 3, 4, 5, 6}},
        {"all", {1, 2, 3, 4, 5, 6}},
        {"ALL", {1, 2, 3, 4, 5, 6}},
        {"none", {}},
        {"3", {3}},
        {"0x2,0x4-0x5", {2, 4, 5}},
        {"5,1,5,2-3,3", {1, 2, 3, 5}},  // sorted, each once
        {"4-4", {4}},
        {" 1 , 2 - 3 ", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = parseNumberList(c.text, 1, 6);
        EXPECT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(result.numbers, c.expected);
    }
}

TEST(ParseNumberList, RefusesBadItemsNamingThem) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Messages quote the item as typed, so 0x10 is not turned into 16. A range splits at its first
    // hyphen: "-3" has an empty start, and "1-2-3" leaves "2-3" as its end.
    const Case cases[] = {
        {"0", "0 is outside 1 to 6"},
        {"7", "7 is outside 1 to 6"},
        {"1,0x10", "0x10 is outside 1 to 6"},
        {"2-9", "9 is outside 1 to 6"},
        {"99999999999999999999", "99999999999999999999 is outside 1 to 6"},
        {"1,x", "'x' is not a number"},
        {"-3", "'' is not a number"},
        {"1-", "'' is not a number"},
        {"1-2-3", "'2-3' is not a number"},
        {"5-2", "the range '5-2' runs backwards"},
        {"1,,2", "an empty item"},
        {"", "an empty item"},
        {"1,", "an empty item"},
        {"some", "'some' is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = parseNumberList(c.text, 1, 6);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.error, c.error);
        // A failed list gives no numbers, even when earlier items such as the 1 in "1,x" were
        // good.
        EXPECT_TRUE(result.numbers.empty());
    }
}

TEST(ParseNumberList, AllCoversTheWholeRangeOfScreens) {
    const auto result = parseNumberList("all", 0, 127);
    // Must stop the test on a wrong size, since front() and back() are undefined on an empty
    // vector.
    ASSERT_EQ(result.numbers.size(), 128u);
    EXPECT_EQ(result.numbers.front(), 0);
    EXPECT_EQ(result.numbers.back(), 127);
    EXPECT_EQ(parseNumberList("0x7F", 0, 127).numbers, std::vector<int>{127});
    EXPECT_FALSE(parseNumberList("128", 0, 127).ok());
}

}  // namespace
}  // namespace cartolux
