// The optimal-parsing deflate compressor: zlib inflates every output, alone
// and joined band after band, for inputs that reach the edges of the format
// (empty, one byte, long runs, noise, lengths around the longest match and
// the window); its codes keep to their length limits; and it is no larger
// than zlib at its best on picture rows.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "png/OptimalDeflate.h"

namespace cartolux {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Raw inflate of `compressed` with `dictionary` as the window before it;
// nothing when zlib refuses it or it does not end as `last` says.
std::optional<Bytes> inflateRaw(const Bytes& dictionary, const Bytes& compressed, bool last,
                                std::size_t expected) {
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) return std::nullopt;
    if (!dictionary.empty() && inflateSetDictionary(&zs, dictionary.data(),
                                                    static_cast<uInt>(dictionary.size())) != Z_OK) {
        inflateEnd(&zs);
        return std::nullopt;
    }
    Bytes out(expected + 16);
    zs.next_in = const_cast<Bytef*>(compressed.data());
    zs.avail_in = static_cast<uInt>(compressed.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&zs, Z_SYNC_FLUSH);
    const bool ended = result == Z_STREAM_END;
    const bool consumed = zs.avail_in == 0 && (result == Z_OK || ended || result == Z_BUF_ERROR);
    out.resize(zs.total_out);  // a new stream: what it wrote into out
    inflateEnd(&zs);
    if (!consumed || ended != last) return std::nullopt;
    return out;
}

// The standard fixes the sequence of mt19937, so a seed gives the same bytes on every platform.
Bytes noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// As 37 is odd, 256 successive values differ. With a period above 256 the bytes also repeat every
// 256 until the period restarts: for 1000, index 256 gives 0 again, and index 1000 gives 0 where
// 136 would have followed.
Bytes pattern(std::size_t size, std::size_t period) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i % period) * 37);
    return bytes;
}

// Filtered rows of a map picture: tiles repeated along each row, a few
// pixels differing, a filter byte ahead of each row.
Bytes pictureRows(std::size_t rowBytes, std::size_t rows) {
    std::mt19937 random(7);
    Bytes bytes;
    for (std::size_t y = 0; y < rows; ++y) {
        bytes.push_back(0);
        // About one byte in 64 is random. The others repeat every 48 bytes and shift by one every
        // 16 rows, returning after 64 rows; their largest value is 47 * 5 + 3 = 238, so none
        // wraps.
        for (std::size_t i = 0; i < rowBytes; ++i)
            bytes.push_back(random() % 64 == 0 ? std::uint8_t(random())
                                               : std::uint8_t((i % 48) * 5 + (y / 16) % 4));
    }
    return bytes;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The bits of `second` after those of `first`.
Bytes joinBits(const DeflateBits& first, const DeflateBits& second) {
    Bytes out = first.bytes;
    // Rounds up to whole bytes: 13 and 6 bits make 19, which take 3 bytes. The bits are then
    // merged by OR, lowest bit first as deflate packs them, so the unused high bits in the last
    // byte of `first` must be zero.
    out.resize((first.bits + second.bits + 7) / 8, 0);
    for (std::size_t bit = 0; bit < second.bits; ++bit) {
        const std::size_t to = first.bits + bit;
        out[to / 8] = static_cast<std::uint8_t>(
            out[to / 8] | ((second.bytes[bit / 8] >> (bit % 8) & 1) << (to % 8)));
    }
    return out;
}

struct DeflateCase {
    const char* name;
    Bytes dictionary;
    Bytes data;
};

std::vector<DeflateCase> cases() {
    const Bytes window = noise(32768, 3);
    return {
        {"empty", {}, {}},
        {"one byte", {}, {42}},
        {"two bytes", {}, {42, 42}},
        {"a run of 1000", {}, Bytes(1000, 0)},
        {"a run of 70000", {}, Bytes(70000, 9)},
        {"noise", {}, noise(70000, 1)},
        {"period 7", {}, pattern(5000, 7)},
        {"257 bytes", {}, pattern(257, 251)},
        {"258 repeats", {}, concat(Bytes(1, 5), Bytes(258, 5))},
        {"259 repeats", {}, concat(Bytes(1, 5), Bytes(259, 5))},
        {"260 of a period 3", {}, pattern(260, 3)},
        {"32767 bytes", {}, pattern(32767, 1000)},
        {"32768 bytes", {}, pattern(32768, 1000)},
        {"32769 bytes", {}, pattern(32769, 1000)},
        {"a window's noise twice", {}, concat(window, window)},
        {"noise one past the window", {}, concat(concat(window, {1}), window)},
        {"picture rows", {}, pictureRows(900, 300)},
        {"a dictionary it repeats", window, Bytes(window.begin() + 100, window.begin() + 5000)},
        {"a dictionary of a run", Bytes(40000, 0), Bytes(3000, 0)},
        {"a dictionary, empty data", window, {}},
    };
}

TEST(OptimalDeflate, ZlibInflatesEveryOutputEndedOrNot) {
    for (const DeflateCase& c : cases())
        for (const bool last : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (last ? ", last" : ", not last"));
            const Bytes compressed = deflateOptimal(c.dictionary, c.data, last, {3, 256}).bytes;
            const auto inflated = inflateRaw(c.dictionary, compressed, last, c.data.size());
            ASSERT_TRUE(inflated);
            EXPECT_TRUE(*inflated == c.data);
        }
}

TEST(OptimalDeflate, BandsJoinIntoOneStream) {
    const Bytes rows = pictureRows(600, 200);
    // The cut falls inside a row, as 50000 is not a multiple of the 601 bytes a row takes with its
    // filter byte.
    const Bytes first(rows.begin(), rows.begin() + 50000);
    const Bytes second(rows.begin() + 50000, rows.end());
    // These are the 32768 bytes an inflater still holds when it reaches the second band, so
    // matches into them resolve in the joined stream although it is inflated without a dictionary.
    const Bytes dictionary(first.end() - 32768, first.end());
    const Bytes joined = joinBits(deflateOptimal({}, first, false, {3, 256}),
                                  deflateOptimal(dictionary, second, true, {3, 256}));
    const auto inflated = inflateRaw({}, joined, true, rows.size());
    ASSERT_TRUE(inflated);
    EXPECT_TRUE(*inflated == rows);
}

Bytes zlibBest(const Bytes& data) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())));
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);  // a new stream: what it wrote into out
    deflateEnd(&zs);
    return out;
}

TEST(OptimalDeflate, SmallerThanZlibAtItsBest) {
    for (const Bytes& data : {pictureRows(900, 300), pattern(100000, 1234), noise(20000, 5)}) {
        // Both sides are raw deflate in whole bytes, so no header or checksum tilts the
        // comparison. Equal sizes pass.
        const std::size_t ours = deflateOptimal({}, data, true, {5, 4096}).bytes.size();
        const std::size_t theirs = zlibBest(data).size();
        EXPECT_LE(ours, theirs);
    }
}

TEST(OptimalDeflate, CodeLengthsKeepTheirLimitAndFillTheCode) {
    // Fibonacci counts make the deepest unlimited codes.
    std::vector<std::uint32_t> fibonacci = {1, 1};
    while (fibonacci.size() < 30) fibonacci.push_back(fibonacci.end()[-1] + fibonacci.end()[-2]);
    // Symbols with a zero count lie before, between and after the used ones, so a length assigned
    // to the wrong index is noticed.
    const std::vector<std::uint32_t> sparse = {0, 5, 0, 0, 7, 0};
    const std::vector<std::uint32_t> one = {0, 0, 3};
    struct Limit {
        std::vector<std::uint32_t> counts;
        int maxBits;
    };
    for (const auto& [counts, maxBits] :
         {Limit{fibonacci, 15}, Limit{fibonacci, 7}, Limit{sparse, 7}, Limit{one, 15}}) {
        const std::vector<std::uint8_t> lengths = limitedCodeLengths(counts, maxBits);
        // Kraft sum: a code of n bits takes 1/2^n of the code space. A sum above 1 cannot be
        // decoded unambiguously, and one below 1 leaves codes unused. Powers of two this small add
        // up exactly in a double.
        double kraft = 0;
        for (std::size_t s = 0; s < counts.size(); ++s) {
            EXPECT_EQ(lengths[s] == 0, counts[s] == 0);
            EXPECT_LE(lengths[s], maxBits);
            if (lengths[s] > 0) kraft += 1.0 / double(1u << lengths[s]);
        }
        const auto used = std::count_if(counts.begin(), counts.end(), [](auto c) { return c; });
        // A lone symbol still gets a one-bit code, which fills only half the space.
        EXPECT_DOUBLE_EQ(kraft, used == 1 ? 0.5 : 1.0);
    }
    // Within the limit, the lengths of an unlimited Huffman code.
    const std::vector<std::uint32_t> small = {1, 1, 2, 4};
    // Merging 1 + 1, then 2 + 2, then 4 + 4 puts the symbols at depths 3, 3, 2 and 1. No tie
    // allows another shape, so the lengths can be compared exactly.
    EXPECT_EQ(limitedCodeLengths(small, 15), (std::vector<std::uint8_t>{3, 3, 2, 1}));
}

}  // namespace
}  // namespace cartolux
