/*
 * Compresses bytes into DEFLATE blocks, trading time for size. deflateOptimal joins dictionary and
 * data into one buffer, has findMatches list the useful matches at each data position, and makes a
 * quick greedy parse whose statistics decide where to cut blocks. Each block is then parsed
 * repeatedly by a cheapest-path search whose costs come from the previous parse's symbol counts.
 * The result is cut once more if that is smaller, and writeBlock emits each block in the cheapest
 * of three forms. Size estimates and written bits share the same code builders, so a change to one
 * side must keep the other in step.
 */
#include "png/OptimalDeflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace cartolux {

namespace {

constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 258;
constexpr std::size_t kWindow = 32768;
constexpr std::size_t kLitLenSymbols = 288;
constexpr std::size_t kDistSymbols = 32;
constexpr std::size_t kEndOfBlock = 256;
// Bounds the work of splitPoints, which stops at this many blocks even if another cut would still
// pay.
constexpr int kMaxBlocks = 15;
// Costs are in 1/4096 bit: integers, so the parse is the same on every system.
constexpr std::uint32_t kBit = 4096;

// Entry i belongs to symbol 257 + i, and the extra bits hold how far a length lies above its base.
// Length 20 falls under base 19 at index 12, so it is symbol 269 with the value 1 in 2 extra bits.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
// A dynamic header lists its code-length code in this order. Symbols that are often unused stand
// last, so treeHeader can drop them from the end.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// One symbol of the parse: a literal byte (distance 0) or a match.
struct Symbol {
    std::uint16_t litLen = 0;  // the byte, or the match's length
    std::uint16_t distance = 0;
};

// Looks a match length up directly instead of searching kLengthBase. Entries below 3 stay zero and
// are no valid symbols, so callers must pass lengths from 3 to 258.
struct LengthTable {
    std::array<std::uint16_t, kMaxMatch + 1> symbol{};
    std::array<std::uint8_t, kMaxMatch + 1> extraBits{};
    LengthTable() {
        for (std::size_t code = 0; code < kLengthBase.size(); ++code) {
            // The 259 closes the last range, so length 258 gets symbol 285 with no extra bits,
            // while symbol 284 ends at 257.
            const std::size_t next = code + 1 < kLengthBase.size() ? kLengthBase[code + 1] : 259;
            for (std::size_t length = kLengthBase[code]; length < next; ++length) {
                symbol[length] = static_cast<std::uint16_t>(257 + code);
                extraBits[length] = kLengthExtra[code];
            }
        }
    }
};

const LengthTable& lengths() {
    static const LengthTable table;
    return table;
}

// Beyond distance 4 each power of two is split into two symbols: the top bit of distance - 1 picks
// the pair and the next bit the half. Distance 7 gives 6, binary 110, so log is 2 and the symbol 2
// * 2 + 1 = 5, whose base in kDistBase is 7. Distance 0 is not allowed.
std::size_t distSymbol(std::size_t distance) {
    if (distance <= 4) return distance - 1;
    const auto log = static_cast<int>(std::bit_width(distance - 1)) - 1;
    return 2 * static_cast<std::size_t>(log) + (((distance - 1) >> (log - 1)) & 1);
}

std::uint32_t distExtraBits(std::size_t symbol) {
    return symbol < 4 ? 0 : static_cast<std::uint32_t>(symbol / 2 - 1);
}

// Literals, the end of block and the two unused symbols 286 and 287 carry no extra bits; the upper
// bound keeps the last two from reading past the table.
std::uint32_t litLenExtraBits(std::size_t symbol) {
    return symbol > kEndOfBlock && symbol < 257 + kLengthExtra.size() ? kLengthExtra[symbol - 257]
                                                                      : 0;
}

// log2(x) in 1/4096 bit, x >= 1, by integers alone.
std::uint32_t fixedLog2(std::uint64_t x) {
    const auto whole = static_cast<int>(std::bit_width(x)) - 1;
    // x / 2^whole in [1, 2), as a fraction of 2^30.
    std::uint64_t y = whole >= 30 ? x >> (whole - 30) : x << (30 - whole);
    std::uint32_t fraction = 0;
    // Squaring y doubles its logarithm, so each round yields one more binary digit, the highest
    // first. For x = 3, y starts at 1.5; its square 2.25 reaches 2, so bit 11 (half a bit) is set
    // and y goes on as 1.125. As y stays below 2^31, the square fits 64 bits.
    for (int bit = 11; bit >= 0; --bit) {
        y = (y * y) >> 30;
        if (y >= (std::uint64_t{2} << 30)) {
            y >>= 1;
            fraction |= 1u << bit;
        }
    }
    return (static_cast<std::uint32_t>(whole) << 12) | fraction;
}

// ---- Matches ---------------------------------------------------------------

// From the previous step's length + 1 (at least 3) up to `length`, the
// shortest distance is `distance`.
struct MatchStep {
    // Steps of one position rise in both length and distance. With {4, 10} and {9, 200}, lengths 3
    // and 4 are cheapest at distance 10 and lengths 5 to 9 at distance 200.
    std::uint16_t length;
    std::uint16_t distance;
};

// Compares eight bytes at a time; on a little-endian machine the lowest differing bit of the XOR
// lies in the first differing byte, so dividing its index by 8 counts the equal bytes. The limit
// must keep both pointers inside the buffer. The ranges may overlap, as they do for a match whose
// distance is shorter than its length.
std::size_t matchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
    std::size_t length = 0;
    if constexpr (std::endian::native == std::endian::little) {
        while (length + 8 <= limit) {
            std::uint64_t x, y;
            std::memcpy(&x, a + length, 8);
            std::memcpy(&y, b + length, 8);
            if (x != y) return length + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
            length += 8;
        }
    }
    while (length < limit && a[length] == b[length]) ++length;
    return length;
}

// For every position from `start` on: the steps of its matches in the 32 KiB
// before it, found along hash chains of the first three bytes.
struct MatchTable {
    // Indexed from the start of the data, not of the buffer: steps of position i lie between
    // first[i] and first[i + 1], which is why one closing entry is needed.
    std::vector<std::uint32_t> first;  // per position, then one past the end
    std::vector<MatchStep> steps;
    // Indexed by position in the whole buffer, dictionary included, unlike first. Counts stop at
    // 65535 to fit the type.
    std::vector<std::uint16_t> same;  // bytes equal to this one from here on

    std::span<const MatchStep> at(std::size_t position) const {
        return {steps.data() + first[position], steps.data() + first[position + 1]};
    }
};

// Reads three bytes, so the caller checks that they exist. The upper 16 bits of the product index
// the 65536 chain heads; unequal bytes may share a hash, which matchLength sorts out.
std::uint32_t hashAt(const std::uint8_t* p) {
    const std::uint32_t bytes = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    return (bytes * 0x9E3779B1u) >> 16;
}

// Positions inside runs of one byte are chained again by the run's length:
// a match longer than the run must start where a run of the same byte and
// the same length does.
std::uint32_t runKeyAt(const MatchTable& table, const std::vector<std::uint8_t>& all,
                       std::size_t p) {
    // Runs longer than the longest match are equivalent for matching, so they share one key.
    const std::uint32_t run = std::min<std::uint32_t>(table.same[p], kMaxMatch);
    return ((run << 8 | all[p]) * 0x9E3779B1u) >> 16;
}

// Walks the buffer once, searching before inserting each position, so a position never finds
// itself. Positions before start are inserted but not searched, which lets the data match into the
// dictionary. chainHits caps the candidates tried per position and so trades speed for missed
// matches. Positions are kept as signed 32-bit numbers, with -1 ending a chain.
MatchTable findMatches(const std::vector<std::uint8_t>& all, std::size_t start, int chainHits) {
    MatchTable table;
    const std::size_t size = all.size();
    table.first.reserve(size - start + 1);
    table.same.assign(size, 0);
    // Goes backwards because each run count builds on the one after it: the bytes A A A B give 3,
    // 2, 1, 1.
    for (std::size_t i = size; i-- > 0;)
        table.same[i] =
            i + 1 < size && all[i + 1] == all[i]
                ? static_cast<std::uint16_t>(std::min<int>(table.same[i + 1] + 1, 65535))
                : 1;
    // Chains through the window only, so they stay in the cache.
    constexpr std::size_t kMask = kWindow - 1;
    // The links form a ring indexed by position modulo the window. A slot is overwritten 32768
    // positions later, just after the last search that may still need it.
    std::vector<std::int32_t> head(65536, -1), previous(kWindow, -1);
    std::vector<std::int32_t> runHead(65536, -1), runPrevious(kWindow, -1);
    for (std::size_t p = 0; p < size; ++p) {
        const bool hashable = p + kMinMatch <= size;
        const std::uint32_t hash = hashable ? hashAt(&all[p]) : 0;
        if (p >= start) {
            table.first.push_back(static_cast<std::uint32_t>(table.steps.size()));
            const std::size_t limit = std::min(kMaxMatch, size - p);
            const std::size_t run = std::min<std::size_t>(table.same[p], limit);
            std::size_t best = kMinMatch - 1;
            bool alongRuns = false;
            std::int32_t candidate = hashable && limit >= kMinMatch ? head[hash] : -1;
            for (int hits = 0; candidate >= 0 && hits < chainHits; ++hits) {
                const auto q = static_cast<std::size_t>(candidate);
                // Candidates only get older along a chain, so the first one out of reach ends the
                // search.
                if (p - q > kWindow) break;
                // A longer match must also agree at index best, so this one byte rejects most
                // useless candidates before the full comparison. best is still below limit here,
                // which keeps both reads inside the buffer.
                if (all[q + best] == all[p + best]) {
                    const std::size_t length = matchLength(&all[q], &all[p], limit);
                    if (length > best) {
                        table.steps.push_back({static_cast<std::uint16_t>(length),
                                               static_cast<std::uint16_t>(p - q)});
                        best = length;
                        // Nothing longer can follow, and an older candidate of equal length would
                        // only have a larger distance.
                        if (best == limit) break;
                    }
                }
                // Once the match covers the whole run, a longer one needs a start with the same
                // run length. Switching to that chain skips the many positions inside long runs.
                // It begins at its newest entry; entries seen before cannot beat best, so the
                // steps keep their order.
                if (!alongRuns && run >= kMinMatch && best >= run) {
                    alongRuns = true;
                    candidate = runHead[runKeyAt(table, all, p)];
                } else {
                    candidate = alongRuns ? runPrevious[q & kMask] : previous[q & kMask];
                }
            }
        }
        // Inserted after the search: at distance 32768 the candidate uses the same ring slot as p,
        // and its link would be lost if p were stored first.
        if (hashable) {
            previous[p & kMask] = head[hash];
            head[hash] = static_cast<std::int32_t>(p);
        }
        if (table.same[p] >= kMinMatch) {
            const std::uint32_t key = runKeyAt(table, all, p);
            runPrevious[p & kMask] = runHead[key];
            runHead[key] = static_cast<std::int32_t>(p);
        }
    }
    table.first.push_back(static_cast<std::uint32_t>(table.steps.size()));
    return table;
}

// ---- Codes -----------------------------------------------------------------

struct Histogram {
    std::array<std::uint32_t, kLitLenSymbols> litLen{};
    std::array<std::uint32_t, kDistSymbols> dist{};
};

// The lookup of length and distance symbols must agree with writeSymbols, or the sizes computed
// from these counts would not match the output.
Histogram histogramOf(std::span<const Symbol> symbols) {
    Histogram histogram;
    for (const Symbol& symbol : symbols) {
        if (symbol.distance == 0) {
            ++histogram.litLen[symbol.litLen];
        } else {
            ++histogram.litLen[lengths().symbol[symbol.litLen]];
            ++histogram.dist[distSymbol(symbol.distance)];
        }
    }
    // The end marker is written once per block, though it is not among the parsed symbols.
    // Counting it ensures that it gets a code.
    histogram.litLen[kEndOfBlock] = 1;
    return histogram;
}

struct BlockCode {
    std::vector<std::uint8_t> litLen;  // 288 lengths
    std::vector<std::uint8_t> dist;    // 32 lengths
};

// Some decoders refuse a code of one symbol, or none: a second symbol of
// length 1 keeps every code complete.
void keepTwoSymbols(std::vector<std::uint8_t>& lengths) {
    // With no symbol used, symbols 0 and 1 get length 1. With only symbol 5 used, symbol 0 joins
    // it; with only symbol 0 used, symbol 1 does. A lone symbol already has length 1 from
    // limitedCodeLengths, so both codes are one bit long.
    const auto used = std::count_if(lengths.begin(), lengths.end(), [](auto l) { return l > 0; });
    if (used >= 2) return;
    if (used == 0) lengths[0] = 1;
    lengths[lengths[0] == 0 ? 0 : 1] = 1;
}

// Evens out counts along stretches of near-equal counts, so the code
// lengths come in runs that the header's repeat codes write in few bits.
void smoothForRuns(std::span<std::uint32_t> counts) {
    std::size_t length = counts.size();
    while (length > 0 && counts[length - 1] == 0) --length;
    if (length == 0) return;
    // Stretches already long enough for a repeat code stay as they are.
    std::vector<bool> keep(length, false);
    std::uint32_t symbol = counts[0];
    std::size_t stride = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        if (i == length || counts[i] != symbol) {
            // The thresholds differ because runs of zeros have repeat codes of their own, while
            // another value must first be written out before it can be repeated.
            if ((symbol == 0 && stride >= 5) || (symbol != 0 && stride >= 7))
                for (std::size_t k = 0; k < stride; ++k) keep[i - k - 1] = true;
            stride = 1;
            if (i != length) symbol = counts[i];
        } else {
            ++stride;
        }
    }
    stride = 0;
    std::uint64_t limit = counts[0], sum = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        // The difference is taken in the order that stays positive, since the values are unsigned.
        const bool differs =
            i < length && (counts[i] > limit ? counts[i] - limit : limit - counts[i]) >= 4;
        if (i == length || keep[i] || differs) {
            if (stride >= 4 || (stride >= 3 && sum == 0)) {
                // The rounded mean is raised to at least 1, so a symbol that occurs is not left
                // without a code. Counts 5, 6, 7, 6 sum to 24 and all become (24 + 2) / 4 = 6.
                std::uint64_t count = std::max<std::uint64_t>(1, (sum + stride / 2) / stride);
                if (sum == 0) count = 0;
                for (std::size_t k = 0; k < stride; ++k)
                    counts[i - k - 1] = static_cast<std::uint32_t>(count);
            }
            stride = 0;
            sum = 0;
            // A new stretch is measured against the mean of its next four counts rather than its
            // first alone, so one odd count does not set the level. Near the end, fewer than four
            // are left and the single count serves.
            if (i + 3 < length)
                limit =
                    (std::uint64_t{counts[i]} + counts[i + 1] + counts[i + 2] + counts[i + 3] + 2) /
                    4;
            else
                limit = i < length ? counts[i] : 0;
        }
        ++stride;
        if (i != length) sum += counts[i];
    }
}

// Takes the histogram by value, since smoothing changes it; the caller keeps the true counts for
// measuring. Code lengths are made for the 286 and 30 symbols that can occur, then padded with
// zeros so tables can be indexed up to 288 and 32.
BlockCode dynamicCode(Histogram histogram, bool smoothed) {
    if (smoothed) {
        smoothForRuns(std::span(histogram.litLen).first(286));
        smoothForRuns(std::span(histogram.dist).first(30));
    }
    BlockCode code;
    code.litLen = limitedCodeLengths(std::span(histogram.litLen).first(286), 15);
    code.litLen.resize(kLitLenSymbols, 0);
    code.dist = limitedCodeLengths(std::span(histogram.dist).first(30), 15);
    code.dist.resize(kDistSymbols, 0);
    keepTwoSymbols(code.litLen);
    keepTwoSymbols(code.dist);
    return code;
}

const BlockCode& fixedCode() {
    static const BlockCode code = [] {
        BlockCode fixed;
        // The full 288 and 32 symbols get lengths, even those that never occur in data, because
        // canonicalCodes numbers the codes from the complete set. Symbols 280 to 287 keep the 8
        // set here.
        fixed.litLen.assign(kLitLenSymbols, 8);
        std::fill(fixed.litLen.begin() + 144, fixed.litLen.begin() + 256, 9);
        std::fill(fixed.litLen.begin() + 256, fixed.litLen.begin() + 280, 7);
        fixed.dist.assign(kDistSymbols, 5);
        return fixed;
    }();
    return code;
}

// Counts codes and extra bits, including the end marker, but not the three bits that open a block
// or a dynamic block's tables. A symbol with a count but no code length would look free, so the
// code must cover what the histogram holds.
std::uint64_t dataBits(const Histogram& histogram, const BlockCode& code) {
    std::uint64_t bits = 0;
    for (std::size_t s = 0; s < kLitLenSymbols; ++s)
        bits += std::uint64_t{histogram.litLen[s]} * (code.litLen[s] + litLenExtraBits(s));
    for (std::size_t s = 0; s < kDistSymbols; ++s)
        bits += std::uint64_t{histogram.dist[s]} * (code.dist[s] + distExtraBits(s));
    return bits;
}

// The code lengths of a dynamic header as code-length symbols (0 to 18)
// with their extra values.
struct TreeSymbol {
    std::uint8_t symbol;
    std::uint8_t extra;
};

struct TreeHeader {
    std::size_t litLenCount = 257;
    std::size_t distCount = 1;
    std::vector<TreeSymbol> symbols;
    std::vector<std::uint8_t> codeLengths;  // of the 19 code-length symbols
    std::size_t codeLengthCount = 4;
    std::uint64_t bits = 0;
};

// Bits 0, 1 and 2 of uses allow the repeat symbols 16, 17 and 18. With 18 allowed, 150 zeros
// become a repeat of 138 (extra 127) and one of 12 (extra 1). What the allowed repeats cannot
// cover is written value by value.
std::vector<TreeSymbol> runsOf(const std::vector<std::uint8_t>& values, int uses) {
    const bool use16 = uses & 1, use17 = uses & 2, use18 = uses & 4;
    std::vector<TreeSymbol> out;
    for (std::size_t i = 0; i < values.size();) {
        const std::uint8_t value = values[i];
        std::size_t run = 1;
        while (i + run < values.size() && values[i + run] == value) ++run;
        i += run;
        if (value == 0) {
            for (; use18 && run >= 11; run -= std::min<std::size_t>(run, 138))
                out.push_back(
                    {18, static_cast<std::uint8_t>(std::min<std::size_t>(run, 138) - 11)});
            for (; use17 && run >= 3; run -= std::min<std::size_t>(run, 10))
                out.push_back({17, static_cast<std::uint8_t>(std::min<std::size_t>(run, 10) - 3)});
        }
        // Symbol 16 repeats the value before it, so the value is written once first and at least
        // three more must follow. Eight fives become 5, a repeat of 6 (extra 3), and a last plain
        // 5.
        if (use16 && run >= 4) {
            out.push_back({value, 0});
            for (--run; run >= 3; run -= std::min<std::size_t>(run, 6))
                out.push_back({16, static_cast<std::uint8_t>(std::min<std::size_t>(run, 6) - 3)});
        }
        for (; run > 0; --run) out.push_back({value, 0});
    }
    return out;
}

// Repeat codes save symbols but also enlarge the code-length code, so which of them pay depends on
// the block. Each of the eight combinations is built and measured, and the smallest kept; on a tie
// the earlier one stays.
TreeHeader treeHeader(const BlockCode& code) {
    TreeHeader best;
    std::size_t litLenCount = 286, distCount = 30;
    while (litLenCount > 257 && code.litLen[litLenCount - 1] == 0) --litLenCount;
    while (distCount > 1 && code.dist[distCount - 1] == 0) --distCount;
    std::vector<std::uint8_t> values(code.litLen.begin(), code.litLen.begin() + litLenCount);
    // Both lists are joined before runs are sought, as a repeat may run from the literal lengths
    // into the distance lengths.
    values.insert(values.end(), code.dist.begin(), code.dist.begin() + distCount);
    for (int uses = 0; uses < 8; ++uses) {
        TreeHeader header;
        header.litLenCount = litLenCount;
        header.distCount = distCount;
        header.symbols = runsOf(values, uses);
        std::array<std::uint32_t, 19> counts{};
        for (const TreeSymbol& s : header.symbols) ++counts[s.symbol];
        header.codeLengths = limitedCodeLengths(counts, 7);
        keepTwoSymbols(header.codeLengths);
        header.codeLengthCount = 19;
        while (header.codeLengthCount > 4 &&
               header.codeLengths[kCodeLengthOrder[header.codeLengthCount - 1]] == 0)
            --header.codeLengthCount;
        // The 14 bits are the three counts of 5, 5 and 4 bits; each listed code length takes 3
        // more. These sums must mirror writeTreeHeader.
        header.bits = 14 + 3 * header.codeLengthCount;
        for (std::size_t s = 0; s < 19; ++s) header.bits += counts[s] * header.codeLengths[s];
        header.bits += 2 * counts[16] + 3 * counts[17] + 7 * counts[18];
        if (uses == 0 || header.bits < best.bits) best = std::move(header);
    }
    return best;
}

struct DynamicBlock {
    BlockCode code;
    TreeHeader header;
    std::uint64_t bits = 0;
};

// The smaller dynamic block of the plain code and the one smoothed for runs.
DynamicBlock dynamicBlock(const Histogram& histogram) {
    DynamicBlock best;
    for (const bool smoothed : {false, true}) {
        DynamicBlock block;
        block.code = dynamicCode(histogram, smoothed);
        block.header = treeHeader(block.code);
        // Measured with the real counts even when the code came from smoothed ones, so smoothing
        // wins only if the shorter header outweighs the longer data. The 3 is the final flag and
        // the block type.
        block.bits = 3 + block.header.bits + dataBits(histogram, block.code);
        if (!smoothed || block.bits < best.bits) best = std::move(block);
    }
    return best;
}

std::uint64_t dynamicBits(const Histogram& histogram) { return dynamicBlock(histogram).bits; }

// The smaller of the dynamic and the fixed block, in bits.
std::uint64_t blockBits(std::span<const Symbol> symbols) {
    const Histogram histogram = histogramOf(symbols);
    return std::min(dynamicBits(histogram), 3 + dataBits(histogram, fixedCode()));
}

// Canonical codes, their bits reversed for the LSB-first bit order.
std::vector<std::uint16_t> canonicalCodes(const std::vector<std::uint8_t>& lengths) {
    std::array<std::uint16_t, 16> count{}, next{};
    for (const std::uint8_t length : lengths) ++count[length];
    // Unused symbols have length 0; counting them would shift the codes of the others.
    count[0] = 0;
    std::uint16_t code = 0;
    for (std::size_t bits = 1; bits < 16; ++bits) {
        code = static_cast<std::uint16_t>((code + count[bits - 1]) << 1);
        next[bits] = code;
    }
    std::vector<std::uint16_t> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        const std::uint8_t length = lengths[s];
        if (length == 0) continue;
        const std::uint16_t value = next[length]++;
        std::uint16_t reversed = 0;
        for (std::uint8_t b = 0; b < length; ++b)
            reversed =
                static_cast<std::uint16_t>(reversed | (((value >> b) & 1) << (length - 1 - b)));
        codes[s] = reversed;
    }
    return codes;
}

// ---- Output ----------------------------------------------------------------

class BitWriter {
  public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    // The value must fit in the given number of bits, since higher bits would spill into what is
    // written next. Zero bits with value 0 writes nothing.
    void put(std::uint32_t value, unsigned bits) {
        pending_ |= std::uint64_t{value} << count_;
        count_ += bits;
        while (count_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(pending_));
            pending_ >>= 8;
            count_ -= 8;
        }
    }
    std::size_t bitCount() const { return 8 * out_.size() + count_; }
    // Fills the last byte with zero bits. Bytes may be appended through bytes() only after this,
    // or they would land before the pending bits.
    void align() {
        if (count_ > 0) out_.push_back(static_cast<std::uint8_t>(pending_));
        pending_ = 0;
        count_ = 0;
    }
    std::vector<std::uint8_t>& bytes() { return out_; }

  private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t pending_ = 0;
    unsigned count_ = 0;
};

void writeSymbols(BitWriter& writer, std::span<const Symbol> symbols, const BlockCode& code) {
    const std::vector<std::uint16_t> litLen = canonicalCodes(code.litLen);
    const std::vector<std::uint16_t> dist = canonicalCodes(code.dist);
    for (const Symbol& s : symbols) {
        if (s.distance == 0) {
            writer.put(litLen[s.litLen], code.litLen[s.litLen]);
            continue;
        }
        const std::size_t lengthSymbol = lengths().symbol[s.litLen];
        writer.put(litLen[lengthSymbol], code.litLen[lengthSymbol]);
        // For symbols without extra bits the length equals its base, so this puts 0 in 0 bits and
        // needs no special case. The same holds for distances 1 to 4 below.
        writer.put(s.litLen - kLengthBase[lengthSymbol - 257], kLengthExtra[lengthSymbol - 257]);
        const std::size_t distanceSymbol = distSymbol(s.distance);
        writer.put(dist[distanceSymbol], code.dist[distanceSymbol]);
        writer.put(s.distance - kDistBase[distanceSymbol], distExtraBits(distanceSymbol));
    }
    writer.put(litLen[kEndOfBlock], code.litLen[kEndOfBlock]);
}

// The counts are stored less their minimum of 257, 1 and 4, which is why treeHeader never trims
// below these.
void writeTreeHeader(BitWriter& writer, const TreeHeader& header) {
    writer.put(static_cast<std::uint32_t>(header.litLenCount - 257), 5);
    writer.put(static_cast<std::uint32_t>(header.distCount - 1), 5);
    writer.put(static_cast<std::uint32_t>(header.codeLengthCount - 4), 4);
    for (std::size_t i = 0; i < header.codeLengthCount; ++i)
        writer.put(header.codeLengths[kCodeLengthOrder[i]], 3);
    const std::vector<std::uint16_t> codes = canonicalCodes(header.codeLengths);
    for (const TreeSymbol& s : header.symbols) {
        writer.put(codes[s.symbol], header.codeLengths[s.symbol]);
        if (s.symbol == 16) writer.put(s.extra, 2);
        if (s.symbol == 17) writer.put(s.extra, 3);
        if (s.symbol == 18) writer.put(s.extra, 7);
    }
}

void writeStored(BitWriter& writer, std::span<const std::uint8_t> raw, bool final) {
    // Runs at least once, so empty input still yields a block. A stored block's length has 16
    // bits, so larger input is cut into pieces, and only the last piece may carry the final flag.
    do {
        const std::size_t size = std::min<std::size_t>(raw.size(), 65535);
        const bool lastPiece = size == raw.size();
        writer.put(final && lastPiece ? 1 : 0, 1);
        writer.put(0, 2);
        writer.align();
        writer.put(static_cast<std::uint32_t>(size), 16);
        // The length is followed by its complement, which a decoder checks. After align both take
        // whole bytes, so the raw bytes can be appended directly.
        writer.put(static_cast<std::uint32_t>(~size & 0xFFFF), 16);
        writer.bytes().insert(writer.bytes().end(), raw.begin(), raw.begin() + size);
        raw = raw.subspan(size);
    } while (!raw.empty());
}

// Writes one block of `symbols` (the bytes `raw`) in the smallest of the
// three block types.
void writeBlock(BitWriter& writer, std::span<const Symbol> symbols,
                std::span<const std::uint8_t> raw, bool final) {
    const Histogram histogram = histogramOf(symbols);
    const DynamicBlock dynamic = dynamicBlock(histogram);
    const std::uint64_t dynamicSize = dynamic.bits;
    const std::uint64_t fixedSize = 3 + dataBits(histogram, fixedCode());
    // An upper estimate: five bytes per piece for the header and its length fields, plus up to 7
    // bits of padding that depend on where the block begins. The stored form is thus chosen only
    // when it is surely smaller.
    const std::uint64_t storedSize = 8 * (raw.size() + 5 * (raw.size() / 65535 + 1)) + 7;
    if (storedSize < std::min(dynamicSize, fixedSize)) return writeStored(writer, raw, final);
    writer.put(final ? 1 : 0, 1);
    if (fixedSize <= dynamicSize) {
        writer.put(1, 2);
        return writeSymbols(writer, symbols, fixedCode());
    }
    writer.put(2, 2);
    writeTreeHeader(writer, dynamic.header);
    writeSymbols(writer, symbols, dynamic.code);
}

// ---- Parsing ---------------------------------------------------------------

struct CostModel {
    std::array<std::uint32_t, kMaxMatch + 1> length{};  // with extra bits
    std::array<std::uint32_t, kDistSymbols> dist{};     // with extra bits
    std::array<std::uint32_t, 256> literal{};

    std::uint32_t distance(std::size_t d) const { return dist[distSymbol(d)]; }
};

template <std::size_t N>
std::array<std::uint32_t, N> symbolCosts(const std::array<std::uint32_t, N>& counts) {
    std::uint64_t total = 0;
    for (const std::uint32_t c : counts) total += c;
    std::array<std::uint32_t, N> costs{};
    const std::uint32_t log2Total = fixedLog2(total > 0 ? total : N);
    for (std::size_t s = 0; s < N; ++s)
        costs[s] = total > 0 && counts[s] > 0 ? log2Total - fixedLog2(counts[s]) : log2Total;
    return costs;
}

CostModel modelOf(const Histogram& histogram) {
    CostModel model;
    const auto litLen = symbolCosts(histogram.litLen);
    const auto dist = symbolCosts(histogram.dist);
    for (std::size_t b = 0; b < 256; ++b) model.literal[b] = litLen[b];
    for (std::size_t l = kMinMatch; l <= kMaxMatch; ++l)
        model.length[l] = litLen[lengths().symbol[l]] + lengths().extraBits[l] * kBit;
    for (std::size_t s = 0; s < kDistSymbols; ++s)
        model.dist[s] = dist[s] + distExtraBits(s) * kBit;
    return model;
}

struct Parser {
    const std::vector<std::uint8_t>& all;
    const MatchTable& matches;
    std::size_t start;  // where the data begins in `all`

    // Positions are those of the whole buffer, while the match table starts at the data; p must
    // not lie before start.
    std::span<const MatchStep> stepsAt(std::size_t p) const { return matches.at(p - start); }

    // Takes the longest match at each position, at its shortest distance.
    std::vector<Symbol> greedy(std::size_t from, std::size_t to) const {
        std::vector<Symbol> out;
        for (std::size_t p = from; p < to;) {
            // Matches are cut at the end of the range, so a parse covers exactly its block and
            // never runs into the next one.
            const std::size_t limit = std::min(kMaxMatch, to - p);
            Symbol symbol{all[p], 0};
            for (const MatchStep& step : stepsAt(p)) {
                symbol = {static_cast<std::uint16_t>(std::min<std::size_t>(step.length, limit)),
                          step.distance};
                // The first step that reaches the limit has the smallest distance that does. With
                // limit 5 and steps {4, 10}, {9, 200}, {20, 3000}, the result is length 5 at
                // distance 200.
                if (step.length >= limit) break;
            }
            // Cutting at the range's end can leave one or two bytes, too short for a match, so a
            // literal takes their place.
            if (symbol.distance != 0 && symbol.litLen < kMinMatch) symbol = {all[p], 0};
            out.push_back(symbol);
            p += symbol.distance == 0 ? 1 : symbol.litLen;
        }
        return out;
    }

    std::vector<Symbol> shortestPath(std::size_t from, std::size_t to,
                                     const CostModel& model) const;
};

// cost[j] is the least price of the first j bytes and reach[j] the last symbol on that way. Going
// forward, cost[j] is settled when j is visited, as each symbol moves ahead by at least one byte.
// Each position offers a literal and each available match length at its nearest distance. Only a
// strictly lower price replaces an entry, so equal inputs give equal parses.
std::vector<Symbol> Parser::shortestPath(std::size_t from, std::size_t to,
                                         const CostModel& model) const {
    const std::size_t n = to - from;
    std::vector<std::uint64_t> cost(n + 1, std::numeric_limits<std::uint64_t>::max());
    std::vector<Symbol> reach(n + 1);
    cost[0] = 0;
    for (std::size_t j = 0; j < n; ++j) {
        std::size_t p = from + j;
        // Deep in a run of one byte: the longest match at distance 1, without
        // weighing every length.
        if (matches.same[p] > 2 * kMaxMatch && j > kMaxMatch + 1 && j + 2 * kMaxMatch + 1 < n &&
            matches.same[p - kMaxMatch] > kMaxMatch) {
            // Each of 258 positions is given just the full match at distance 1. The conditions
            // ensure that the run reaches far enough on both sides and that the writes stay within
            // n. The targets lie beyond the reach of earlier positions, so no cheaper entry is
            // overwritten. j moves along, and p must be set again to follow it.
            const std::uint64_t symbolCost = model.length[kMaxMatch] + model.distance(1);
            for (std::size_t k = 0; k < kMaxMatch; ++k, ++j) {
                cost[j + kMaxMatch] = cost[j] + symbolCost;
                reach[j + kMaxMatch] = {kMaxMatch, 1};
            }
            p = from + j;
        }
        const std::uint64_t base = cost[j];
        const std::uint64_t literal = base + model.literal[all[p]];
        if (literal < cost[j + 1]) {
            cost[j + 1] = literal;
            reach[j + 1] = {all[p], 0};
        }
        const std::size_t limit = std::min(kMaxMatch, n - j);
        std::size_t previous = kMinMatch - 1;
        for (const MatchStep& step : stepsAt(p)) {
            const std::size_t top = std::min<std::size_t>(step.length, limit);
            // The steps grow in length, so once the range's end cuts one down to a length already
            // handled, later ones add nothing.
            if (top <= previous) break;
            const std::uint64_t withDistance = base + model.distance(step.distance);
            for (std::size_t length = previous + 1; length <= top; ++length) {
                const std::uint64_t c = withDistance + model.length[length];
                if (c < cost[j + length]) {
                    cost[j + length] = c;
                    reach[j + length] = {static_cast<std::uint16_t>(length), step.distance};
                }
            }
            previous = top;
        }
    }
    std::vector<Symbol> out;
    // Follows the chosen symbols back from the end, each one leading to where it began; hence the
    // reversal afterwards.
    for (std::size_t j = n; j > 0;) {
        out.push_back(reach[j]);
        j -= reach[j].distance == 0 ? 1 : reach[j].litLen;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// A generator of its own, so the randomised passes are the same everywhere.
struct Random {
    std::uint32_t w = 1, z = 2;
    std::uint32_t next() {
        z = 36969 * (z & 65535) + (z >> 16);
        w = 18000 * (w & 65535) + (w >> 16);
        return (z << 16) + w;
    }
};

// About a third of the counts are replaced by another one drawn from the same table, which may
// have been replaced already in this pass.
template <std::size_t N>
void shuffleCounts(Random& random, std::array<std::uint32_t, N>& counts) {
    for (std::size_t i = 0; i < N; ++i)
        if ((random.next() >> 4) % 3 == 0) counts[i] = counts[random.next() % N];
}

// Parses [from, to) again and again, each pass over the costs of the last
// pass's symbols; once passes stop improving, the counts are stirred to
// leave the local best. Keeps the smallest parse.
std::vector<Symbol> optimiseBlock(const Parser& parser, std::size_t from, std::size_t to,
                                  int iterations) {
    // The greedy parse supplies the first costs and is also the fallback, so with no iterations,
    // or none that helps, it is returned as it is.
    std::vector<Symbol> best = parser.greedy(from, to);
    std::uint64_t bestBits = blockBits(best);
    Histogram counts = histogramOf(best), bestCounts = counts, lastCounts;
    Random random;
    bool stirred = false;
    std::uint64_t lastBits = 0;
    for (int i = 0; i < iterations; ++i) {
        std::vector<Symbol> parse = parser.shortestPath(from, to, modelOf(counts));
        const std::uint64_t bits = blockBits(parse);
        if (bits < bestBits) {
            bestBits = bits;
            // Keeps the counts whose costs led to the best parse, not the counts of that parse;
            // stirring later begins again from here.
            bestCounts = counts;
            best = std::move(parse);
            // The move emptied parse, but its symbols are still counted below.
            parse = best;
        }
        lastCounts = counts;
        counts = histogramOf(parse);
        // After the first stirring, half of the previous counts are blended in, which slows the
        // change from pass to pass and keeps the parse from falling straight back.
        if (stirred) {
            for (std::size_t s = 0; s < kLitLenSymbols; ++s)
                counts.litLen[s] += lastCounts.litLen[s] / 2;
            for (std::size_t s = 0; s < kDistSymbols; ++s) counts.dist[s] += lastCounts.dist[s] / 2;
            counts.litLen[kEndOfBlock] = 1;
        }
        // Two passes of equal size mean that the costs have settled. The first passes are let run,
        // and the end marker is set back to 1 since a block has just one.
        if (i > 5 && bits == lastBits) {
            counts = bestCounts;
            shuffleCounts(random, counts.litLen);
            shuffleCounts(random, counts.dist);
            counts.litLen[kEndOfBlock] = 1;
            stirred = true;
        }
        lastBits = bits;
    }
    return best;
}

// ---- Block splitting -------------------------------------------------------

template <typename Cost>
std::size_t findMinimum(const Cost& cost, std::size_t start, std::size_t end) {
    if (end - start < 1024) {
        std::size_t best = start;
        std::uint64_t bestCost = std::numeric_limits<std::uint64_t>::max();
        for (std::size_t i = start; i < end; ++i)
            if (const std::uint64_t c = cost(i); c < bestCost) bestCost = c, best = i;
        return best;
    }
    constexpr std::size_t kPoints = 9;
    std::size_t position = start;
    std::uint64_t lastBest = std::numeric_limits<std::uint64_t>::max();
    while (end - start > kPoints) {
        std::array<std::size_t, kPoints> p{};
        std::array<std::uint64_t, kPoints> value{};
        std::size_t best = 0;
        for (std::size_t i = 0; i < kPoints; ++i) {
            p[i] = start + (i + 1) * ((end - start) / (kPoints + 1));
            value[i] = cost(p[i]);
            if (value[i] < value[best]) best = i;
        }
        // A round worse than the one before means that narrowing no longer helps; the position
        // found earlier is returned.
        if (value[best] > lastBest) break;
        start = best == 0 ? start : p[best - 1];
        end = best == kPoints - 1 ? end : p[best + 1];
        position = p[best];
        lastBest = value[best];
    }
    return position;
}

// Where to cut `symbols` into blocks (indexes of the first symbol of each
// block after the first), cutting the largest block first while a cut pays.
std::vector<std::size_t> splitPoints(std::span<const Symbol> symbols) {
    std::vector<std::size_t> points;
    // A start identifies its block here, because a block put on this list is not cut again.
    std::vector<std::size_t> done;  // first symbols of blocks not worth cutting
    const auto bitsOf = [&](std::size_t from, std::size_t to) {
        return blockBits(symbols.subspan(from, to - from));
    };
    while (static_cast<int>(points.size()) + 1 < kMaxBlocks) {
        std::size_t from = 0, to = 0, size = 0;
        for (std::size_t b = 0; b <= points.size(); ++b) {
            const std::size_t s = b == 0 ? 0 : points[b - 1];
            const std::size_t e = b == points.size() ? symbols.size() : points[b];
            if (e - s > size && std::find(done.begin(), done.end(), s) == done.end())
                from = s, to = e, size = e - s;
        }
        // Also ends the search when the remaining blocks are all on the done list, as size then
        // stays 0.
        if (size < 10) break;
        const auto cost = [&](std::size_t i) { return bitsOf(from, i) + bitsOf(i, to); };
        const std::size_t cut = findMinimum(cost, from + 1, to);
        // A cut must not cost more than the whole block, and one at the very edge counts as no
        // cut. The block is then marked done, without which the loop would choose it again for
        // ever.
        if (cost(cut) > bitsOf(from, to) || cut == from + 1 || cut == to) {
            done.push_back(from);
            continue;
        }
        // The points stay sorted, since the loop above reads neighbouring points as the bounds of
        // a block.
        points.insert(std::upper_bound(points.begin(), points.end(), cut), cut);
    }
    return points;
}

std::size_t bytesOf(std::span<const Symbol> symbols) {
    std::size_t bytes = 0;
    for (const Symbol& s : symbols) bytes += s.distance == 0 ? 1 : s.litLen;
    return bytes;
}

// Blocks as ranges of symbols: one past each block's last.
using BlockEnds = std::vector<std::size_t>;

// Adding the total count closes the last block, so no cuts at all still give one block.
BlockEnds endsOf(const std::vector<std::size_t>& points, std::size_t count) {
    BlockEnds ends(points.begin(), points.end());
    ends.push_back(count);
    return ends;
}

std::uint64_t totalBits(std::span<const Symbol> symbols, const BlockEnds& ends) {
    std::uint64_t bits = 0;
    std::size_t from = 0;
    for (const std::size_t to : ends)
        bits += blockBits(symbols.subspan(from, to - from)), from = to;
    return bits;
}

}  // namespace

// Gives each counted symbol the code length that makes the total smallest under the limit, and 0
// to the others. 2^maxBits must be at least the number of counted symbols: 286 fits 15 bits and 19
// fits 7. Counts 1, 1, 2 with limit 2 give the top list 1, 1, 2 and the pair 1+1; its four nodes
// count the first two symbols twice and the third once, so the lengths are 2, 2, 1.
std::vector<std::uint8_t> limitedCodeLengths(std::span<const std::uint32_t> counts, int maxBits) {
    std::vector<std::uint8_t> lengths(counts.size(), 0);
    std::vector<std::uint16_t> leaves;
    for (std::size_t s = 0; s < counts.size(); ++s)
        if (counts[s] > 0) leaves.push_back(static_cast<std::uint16_t>(s));
    if (leaves.empty()) return lengths;
    // A lone symbol would take no nodes below, as 2n - 2 is 0, so its length is set here.
    if (leaves.size() == 1) {
        lengths[leaves[0]] = 1;
        return lengths;
    }
    // The stable sort leaves equal counts in symbol order, so the lengths do not depend on the
    // library's sorting.
    std::stable_sort(leaves.begin(), leaves.end(),
                     [&](auto a, auto b) { return counts[a] < counts[b]; });
    // Package-merge: each level's list holds the leaves and the pairs of the
    // level below, by weight; a node is a leaf (symbol) or a pair (children).
    struct Node {
        std::uint64_t weight;
        std::int32_t left;  // -1 for a leaf
        std::int32_t right;
    };
    std::vector<std::vector<Node>> levels(static_cast<std::size_t>(maxBits));
    for (std::size_t level = 0; level < levels.size(); ++level) {
        std::vector<Node>& list = levels[level];
        const std::vector<Node>* below = level == 0 ? nullptr : &levels[level - 1];
        std::size_t leaf = 0, pair = 0;
        // An odd node at the end of the level below has no partner and is dropped.
        const std::size_t pairs = below ? below->size() / 2 : 0;
        while (leaf < leaves.size() || pair < pairs) {
            const std::uint64_t pairWeight =
                pair < pairs ? (*below)[2 * pair].weight + (*below)[2 * pair + 1].weight : 0;
            // Merges two sorted lists; on equal weight the leaf goes first. A leaf keeps its
            // symbol number in right, a pair the indexes of its two nodes in the level below.
            if (leaf < leaves.size() && (pair >= pairs || counts[leaves[leaf]] <= pairWeight)) {
                list.push_back({counts[leaves[leaf]], -1, static_cast<std::int32_t>(leaves[leaf])});
                ++leaf;
            } else {
                list.push_back({pairWeight, static_cast<std::int32_t>(2 * pair),
                                static_cast<std::int32_t>(2 * pair + 1)});
                ++pair;
            }
        }
    }
    // Every leaf among the first 2n-2 nodes of the top list, and beneath
    // them, adds one bit to its symbol's length.
    std::vector<std::pair<std::size_t, std::int32_t>> stack;
    const std::size_t top = levels.size() - 1;
    for (std::size_t i = 0; i < 2 * leaves.size() - 2; ++i)
        stack.emplace_back(top, static_cast<std::int32_t>(i));
    while (!stack.empty()) {
        const auto [level, index] = stack.back();
        stack.pop_back();
        const Node& node = levels[level][static_cast<std::size_t>(index)];
        if (node.left < 0) {
            ++lengths[static_cast<std::size_t>(node.right)];
        } else {
            // The lowest level holds leaves only, so level is at least 1 here and the subtraction
            // cannot wrap.
            stack.emplace_back(level - 1, node.left);
            stack.emplace_back(level - 1, node.right);
        }
    }
    return lengths;
}

DeflateBits deflateOptimal(std::span<const std::uint8_t> dictionary,
                           std::span<const std::uint8_t> data, bool last,
                           OptimalDeflateEffort effort) {
    // No match reaches further back than the window, so older bytes would only cost time.
    if (dictionary.size() > kWindow) dictionary = dictionary.last(kWindow);
    std::vector<std::uint8_t> all(dictionary.begin(), dictionary.end());
    all.insert(all.end(), data.begin(), data.end());
    const std::size_t start = dictionary.size();
    std::vector<std::uint8_t> out;
    BitWriter writer(out);
    if (!data.empty()) {
        const MatchTable matches = findMatches(all, start, effort.chainHits);
        const Parser parser{all, matches, start};
        // Cut where the quick parse's statistics change, then parse each
        // block for its own costs.
        const std::vector<Symbol> quick = parser.greedy(start, all.size());
        std::vector<Symbol> symbols;
        BlockEnds ends;
        std::size_t from = start, symbolIndex = 0;
        const BlockEnds quickEnds = endsOf(splitPoints(quick), quick.size());
        for (const std::size_t quickEnd : quickEnds) {
            // Blocks were cut in symbols, but the new parse has other symbols for the same bytes,
            // so the bounds are carried over as byte positions.
            const std::size_t to =
                from + bytesOf(std::span(quick).subspan(symbolIndex, quickEnd - symbolIndex));
            const std::vector<Symbol> block = optimiseBlock(parser, from, to, effort.iterations);
            symbols.insert(symbols.end(), block.begin(), block.end());
            ends.push_back(symbols.size());
            from = to;
            symbolIndex = quickEnd;
        }
        // The optimised symbols may cut better than the quick ones did.
        const BlockEnds again = endsOf(splitPoints(symbols), symbols.size());
        // Only the block bounds are replaced, the symbols stay. Both ways are measured, as the
        // second search can also come out worse.
        if (totalBits(symbols, again) < totalBits(symbols, ends)) ends = again;
        std::size_t first = 0, byte = start;
        for (std::size_t b = 0; b < ends.size(); ++b) {
            const auto block = std::span(symbols).subspan(first, ends[b] - first);
            const std::size_t bytes = bytesOf(block);
            // The stored form needs the bytes behind the symbols, so byte advances with each
            // block. The final flag goes to the last block, and only if the caller says that the
            // data ends here.
            writeBlock(writer, block, std::span(all).subspan(byte, bytes),
                       last && b + 1 == ends.size());
            first = ends[b];
            byte += bytes;
        }
    } else if (last) {
        writer.put(1, 1);  // a final fixed block holding only its end
        writer.put(1, 2);
        writer.put(0, 7);
    }
    DeflateBits result;
    // Taken before align, so the count leaves out the zero bits that fill the last byte.
    result.bits = writer.bitCount();
    writer.align();
    result.bytes = std::move(out);
    return result;
}

}  // namespace cartolux
