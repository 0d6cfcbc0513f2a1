#include "render/CellPaint.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CARTOLUX_X86_PATHS 1
#endif

namespace cartolux {

namespace {

// --- The plain painters: the reference -------------------------------------

// Stores one pixel, or keeps the stored one where a transparent colour 0 is
// drawn. The keep is a select, not a branch: colour 0 is scattered through
// many tiles, where a branch would often be mispredicted. `colours` is what
// the pixel's cset gives: 5-5-5 words (2 bytes) or its 16 colours of three
// 6-bit components (3 bytes).
template <int kBytesPerPixel, bool kTransparent>
void paintPixel(std::uint8_t* pixels, std::size_t index, unsigned cset, const void* colours,
                unsigned colour) {
    if constexpr (kBytesPerPixel == 1) {
        const auto value = static_cast<std::uint8_t>(cset << 4 | colour);
        if constexpr (kTransparent)
            pixels[index] = colour == 0 ? pixels[index] : value;
        else
            pixels[index] = value;
    } else if constexpr (kBytesPerPixel == 2) {
        const auto* words = static_cast<const std::uint16_t*>(colours);
        std::uint8_t* const at = pixels + 2 * index;
        if constexpr (kTransparent)
            store16(at, colour == 0 ? load16(at) : words[colour]);
        else
            store16(at, words[colour]);
    } else {
        if (kTransparent && colour == 0) return;
        const auto* rgb = static_cast<const std::uint8_t*>(colours) + 3 * colour;
        std::memcpy(pixels + 3 * index, rgb, 3);
    }
}

// Paints the eight pixels of one half row, from the four tile bytes that
// hold them (in drawing order of the bytes when mirrored).
template <int kBytesPerPixel, bool kTransparent, bool kMirrorX>
void paintHalfRow(std::uint8_t* pixels, std::size_t index, unsigned cset, const void* colours,
                  const std::uint8_t* source) {
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t byte = kMirrorX ? source[3 - i] : source[i];
        const unsigned first = kMirrorX ? byte >> 4 : byte & 15u;
        const unsigned second = kMirrorX ? byte & 15u : byte >> 4;
        paintPixel<kBytesPerPixel, kTransparent>(pixels, index + 2 * i, cset, colours, first);
        paintPixel<kBytesPerPixel, kTransparent>(pixels, index + 2 * i + 1, cset, colours, second);
    }
}

const void* coloursOf(const CSetTable& csets, int bytesPerPixel, unsigned cset) {
    if (bytesPerPixel == 2) return csets.words555(cset);
    return csets.csetBytes(cset);
}

template <int kBytesPerPixel, bool kTransparent, bool kMirrorX>
void paintScalar(const PixelTarget& target, const CellPaint& cell, std::ptrdiff_t topLeftIndex) {
    std::uint8_t* const pixels = target.pixels;
    const auto widthPx = static_cast<std::ptrdiff_t>(target.widthPx);
    std::array<const void*, 4> colours{};
    if constexpr (kBytesPerPixel > 1)
        for (int quarter = 0; quarter < 4; ++quarter)
            colours[quarter] = coloursOf(*target.csets, kBytesPerPixel, cell.csets[quarter]);
    for (int y = 0; y < kCellPx; ++y) {
        const std::uint8_t* const source = cell.tile + 8 * (cell.mirrorY ? 15 - y : y);
        if constexpr (kTransparent) {
            // A tile row of colour 0 only leaves the pixels beneath as they are;
            // overlay layers are mostly such rows.
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, source, 8);
            if (bytes == 0) continue;
        }
        const auto row = static_cast<std::size_t>(topLeftIndex - y * widthPx);
        const int top = y < 8 ? 0 : 2;
        // Drawn columns 0 to 7 come from tile bytes 0 to 3, or 4 to 7 when mirrored.
        paintHalfRow<kBytesPerPixel, kTransparent, kMirrorX>(
            pixels, row, cell.csets[top], colours[top], source + (kMirrorX ? 4 : 0));
        paintHalfRow<kBytesPerPixel, kTransparent, kMirrorX>(
            pixels, row + 8, cell.csets[top + 1], colours[top + 1], source + (kMirrorX ? 0 : 4));
    }
}

template <int kBytesPerPixel>
void paintCellScalar(const PixelTarget& target, const CellPaint& cell, std::ptrdiff_t topLeftIndex,
                     bool colour0Transparent) {
    if (colour0Transparent)
        cell.mirrorX ? paintScalar<kBytesPerPixel, true, true>(target, cell, topLeftIndex)
                     : paintScalar<kBytesPerPixel, true, false>(target, cell, topLeftIndex);
    else
        cell.mirrorX ? paintScalar<kBytesPerPixel, false, true>(target, cell, topLeftIndex)
                     : paintScalar<kBytesPerPixel, false, false>(target, cell, topLeftIndex);
}

// Any other target, one plot at a time.
void paintCellByPlot(const PixelTarget& target, const CellPaint& cell, std::ptrdiff_t topLeftIndex,
                     bool colour0Transparent) {
    const Tile tile(cell.tile);
    const auto widthPx = static_cast<std::ptrdiff_t>(target.widthPx);
    for (int y = 0; y < kCellPx; ++y) {
        for (int x = 0; x < kCellPx; ++x) {
            const unsigned colour =
                tile.pixel(cell.mirrorX ? 15 - x : x, cell.mirrorY ? 15 - y : y);
            if (colour0Transparent && colour == 0) continue;
            const unsigned cset = cell.csets[(y < 8 ? 0 : 2) + (x < 8 ? 0 : 1)];
            plot(target, static_cast<std::size_t>(topLeftIndex + x - y * widthPx), cset, colour);
        }
    }
}

#ifdef CARTOLUX_X86_PATHS

// --- SSSE3 and AVX2 ---------------------------------------------------------
// A tile row is 8 bytes of two pixels each. Spread into 16 bytes of one
// colour number each, in drawing order (reversed when mirrored), it indexes a
// byte shuffle over a 16-entry table: the colour bytes of 8-bit output, or
// the low and the high bytes of a cset's 5-5-5 words. Where colour 0 is
// transparent, a mask of the zero colours keeps the bytes already stored.

template <bool kMirrorX>
__attribute__((target("ssse3"))) __m128i tileRowColours(const std::uint8_t* source) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    // Low nibble: the even pixel, high nibble: the odd one.
    const __m128i even = _mm_and_si128(bytes, nibble);
    const __m128i odd = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
    const __m128i colours = _mm_unpacklo_epi8(even, odd);
    if constexpr (!kMirrorX) return colours;
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm_shuffle_epi8(colours, reverse);
}

bool isBlankRow(const std::uint8_t* source) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, source, 8);
    return bytes == 0;
}

// The low bytes and the high bytes of a cset's 16 words, as two tables.
struct WordTables {
    __m128i low, high;
};

__attribute__((target("ssse3"))) WordTables wordTables(const std::uint16_t* words) {
    const __m128i split = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m128i first =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words)), split);
    const __m128i second =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 8)), split);
    return {_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second)};
}

__attribute__((target("ssse3"))) __m128i keepWhere(__m128i mask, __m128i kept, __m128i drawn) {
    return _mm_or_si128(_mm_and_si128(mask, kept), _mm_andnot_si128(mask, drawn));
}

// The colour bytes of 8-bit output for a row half in the cset of the left
// quarter and half in that of the right one.
__attribute__((target("ssse3"))) __m128i csetBytes8(unsigned left, unsigned right) {
    const __m128i l = _mm_set1_epi8(static_cast<char>(left << 4));
    const __m128i r = _mm_set1_epi8(static_cast<char>(right << 4));
    return _mm_unpacklo_epi64(l, r);
}

template <bool kTransparent, bool kMirrorX>
__attribute__((target("ssse3"))) void paint8Ssse3Rows(const PixelTarget& target,
                                                      const CellPaint& cell,
                                                      std::ptrdiff_t topLeftIndex) {
    const __m128i halves[2] = {csetBytes8(cell.csets[0], cell.csets[1]),
                               csetBytes8(cell.csets[2], cell.csets[3])};
    const auto widthPx = static_cast<std::ptrdiff_t>(target.widthPx);
    const __m128i zero = _mm_setzero_si128();
    for (int y = 0; y < kCellPx; ++y) {
        const std::uint8_t* const source = cell.tile + 8 * (cell.mirrorY ? 15 - y : y);
        if (kTransparent && isBlankRow(source)) continue;
        const __m128i colours = tileRowColours<kMirrorX>(source);
        __m128i drawn = _mm_or_si128(colours, halves[y < 8 ? 0 : 1]);
        auto* at = reinterpret_cast<__m128i*>(target.pixels + topLeftIndex - y * widthPx);
        if constexpr (kTransparent)
            drawn = keepWhere(_mm_cmpeq_epi8(colours, zero), _mm_loadu_si128(at), drawn);
        _mm_storeu_si128(at, drawn);
    }
}

template <bool kTransparent, bool kMirrorX>
__attribute__((target("ssse3"))) void paint16Ssse3Rows(const PixelTarget& target,
                                                       const CellPaint& cell,
                                                       std::ptrdiff_t topLeftIndex) {
    WordTables tables[4];
    for (int quarter = 0; quarter < 4; ++quarter)
        tables[quarter] = wordTables(target.csets->words555(cell.csets[quarter]));
    const auto widthPx = static_cast<std::ptrdiff_t>(target.widthPx);
    const __m128i zero = _mm_setzero_si128();
    for (int y = 0; y < kCellPx; ++y) {
        const std::uint8_t* const source = cell.tile + 8 * (cell.mirrorY ? 15 - y : y);
        if (kTransparent && isBlankRow(source)) continue;
        const __m128i colours = tileRowColours<kMirrorX>(source);
        const WordTables& left = tables[y < 8 ? 0 : 2];
        const WordTables& right = tables[y < 8 ? 1 : 3];
        // Drawn pixels 0 to 7 in the left quarter's cset, 8 to 15 in the right's.
        __m128i first = _mm_unpacklo_epi8(_mm_shuffle_epi8(left.low, colours),
                                          _mm_shuffle_epi8(left.high, colours));
        __m128i second = _mm_unpackhi_epi8(_mm_shuffle_epi8(right.low, colours),
                                           _mm_shuffle_epi8(right.high, colours));
        auto* at = reinterpret_cast<__m128i*>(target.pixels + 2 * (topLeftIndex - y * widthPx));
        if constexpr (kTransparent) {
            const __m128i blank = _mm_cmpeq_epi8(colours, zero);
            first = keepWhere(_mm_unpacklo_epi8(blank, blank), _mm_loadu_si128(at), first);
            second = keepWhere(_mm_unpackhi_epi8(blank, blank), _mm_loadu_si128(at + 1), second);
        }
        _mm_storeu_si128(at, first);
        _mm_storeu_si128(at + 1, second);
    }
}

// Three bytes a pixel: each component looked up in its plane, drawn pixels
// 0 to 7 in the left quarter's cset and 8 to 15 in the right's, then the
// three planes interleaved into the row's 48 bytes by byte shuffles.
struct RgbPlanes {
    __m128i red, green, blue;
};

__attribute__((target("ssse3"))) RgbPlanes planesOf(const CSetTable& csets, unsigned cset) {
    const std::uint8_t* const planes = csets.planes(cset);
    auto load = [planes](int plane) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes + 16 * plane));
    };
    return {load(0), load(1), load(2)};
}

// The shuffles that put plane bytes into output block k (bytes 16k to 16k +
// 15 of the row): byte n takes pixel n / 3 of plane n % 3, and -1 elsewhere.
struct Interleave {
    alignas(16) std::int8_t fromPlane[3][3][16];  // [block][plane][byte]
    alignas(16) std::int8_t pixelOf[3][16];       // [block][byte]: n / 3
    Interleave() {
        for (int block = 0; block < 3; ++block)
            for (int byte = 0; byte < 16; ++byte) {
                const int n = 16 * block + byte;
                pixelOf[block][byte] = static_cast<std::int8_t>(n / 3);
                for (int plane = 0; plane < 3; ++plane)
                    fromPlane[block][plane][byte] =
                        static_cast<std::int8_t>(n % 3 == plane ? n / 3 : -1);
            }
    }
};

const Interleave& interleave() {
    static const Interleave table;
    return table;
}

__attribute__((target("ssse3"))) __m128i lookUpHalves(__m128i left, __m128i right, __m128i colours,
                                                      __m128i rightHalf) {
    return keepWhere(rightHalf, _mm_shuffle_epi8(right, colours), _mm_shuffle_epi8(left, colours));
}

template <bool kTransparent, bool kMirrorX>
__attribute__((target("ssse3"))) void paint24Ssse3Rows(const PixelTarget& target,
                                                       const CellPaint& cell,
                                                       std::ptrdiff_t topLeftIndex) {
    // [top or bottom][left or right]: the quarters' csets.
    const RgbPlanes halves[2][2] = {
        {planesOf(*target.csets, cell.csets[0]), planesOf(*target.csets, cell.csets[1])},
        {planesOf(*target.csets, cell.csets[2]), planesOf(*target.csets, cell.csets[3])}};
    const Interleave& order = interleave();
    const auto shuffleOf = [](const std::int8_t* bytes) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
    };
    const __m128i rightHalf = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1);
    const auto widthPx = static_cast<std::ptrdiff_t>(target.widthPx);
    const __m128i zero = _mm_setzero_si128();
    for (int y = 0; y < kCellPx; ++y) {
        const std::uint8_t* const source = cell.tile + 8 * (cell.mirrorY ? 15 - y : y);
        if (kTransparent && isBlankRow(source)) continue;
        const __m128i colours = tileRowColours<kMirrorX>(source);
        const RgbPlanes& left = halves[y < 8 ? 0 : 1][0];
        const RgbPlanes& right = halves[y < 8 ? 0 : 1][1];
        const __m128i planes[3] = {lookUpHalves(left.red, right.red, colours, rightHalf),
                                   lookUpHalves(left.green, right.green, colours, rightHalf),
                                   lookUpHalves(left.blue, right.blue, colours, rightHalf)};
        const __m128i blank = _mm_cmpeq_epi8(colours, zero);
        auto* at = reinterpret_cast<__m128i*>(target.pixels + 3 * (topLeftIndex - y * widthPx));
        for (int block = 0; block < 3; ++block) {
            __m128i drawn = zero;
            for (int plane = 0; plane < 3; ++plane)
                drawn = _mm_or_si128(
                    drawn,
                    _mm_shuffle_epi8(planes[plane], shuffleOf(order.fromPlane[block][plane])));
            if constexpr (kTransparent)
                drawn = keepWhere(_mm_shuffle_epi8(blank, shuffleOf(order.pixelOf[block])),
                                  _mm_loadu_si128(at + block), drawn);
            _mm_storeu_si128(at + block, drawn);
        }
    }
}

__attribute__((target("avx2"))) __m256i bothLanes(__m128i low, __m128i high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Two rows at a time: the lanes hold rows y and y + 1, which lie in the same
// quarters.
template <bool kTransparent, bool kMirrorX>
__attribute__((target("avx2"))) void paint8Avx2Rows(const PixelTarget& target,
                                                    const CellPaint& cell,
                                                    std::ptrdiff_t topLeftIndex) {
    const __m128i top = csetBytes8(cell.csets[0], cell.csets[1]);
    const __m128i bottom = csetBytes8(cell.csets[2], cell.csets[3]);
    const __m256i halves[2] = {bothLanes(top, top), bothLanes(bottom, bottom)};
    const auto widthPx = static_cast<std::ptrdiff_t>(target.widthPx);
    const __m256i zero = _mm256_setzero_si256();
    for (int y = 0; y < kCellPx; y += 2) {
        const std::uint8_t* const first = cell.tile + 8 * (cell.mirrorY ? 15 - y : y);
        const std::uint8_t* const second = cell.tile + 8 * (cell.mirrorY ? 14 - y : y + 1);
        if (kTransparent && isBlankRow(first) && isBlankRow(second)) continue;
        const __m256i colours =
            bothLanes(tileRowColours<kMirrorX>(first), tileRowColours<kMirrorX>(second));
        __m256i drawn = _mm256_or_si256(colours, halves[y < 8 ? 0 : 1]);
        auto* upper = reinterpret_cast<__m128i*>(target.pixels + topLeftIndex - y * widthPx);
        auto* lower = reinterpret_cast<__m128i*>(target.pixels + topLeftIndex - (y + 1) * widthPx);
        if constexpr (kTransparent)
            drawn =
                _mm256_blendv_epi8(drawn, bothLanes(_mm_loadu_si128(upper), _mm_loadu_si128(lower)),
                                   _mm256_cmpeq_epi8(colours, zero));
        _mm_storeu_si128(upper, _mm256_castsi256_si128(drawn));
        _mm_storeu_si128(lower, _mm256_extracti128_si256(drawn, 1));
    }
}

// One row at a time in one register: the low lane looks up drawn pixels 0 to
// 7 in the left quarter's tables, the high lane pixels 8 to 15 in the right's.
template <bool kTransparent, bool kMirrorX>
__attribute__((target("avx2"))) void paint16Avx2Rows(const PixelTarget& target,
                                                     const CellPaint& cell,
                                                     std::ptrdiff_t topLeftIndex) {
    __m256i low[2], high[2];
    for (int half = 0; half < 2; ++half) {
        const WordTables left = wordTables(target.csets->words555(cell.csets[2 * half]));
        const WordTables right = wordTables(target.csets->words555(cell.csets[2 * half + 1]));
        low[half] = bothLanes(left.low, right.low);
        high[half] = bothLanes(left.high, right.high);
    }
    const auto widthPx = static_cast<std::ptrdiff_t>(target.widthPx);
    const __m256i zero = _mm256_setzero_si256();
    for (int y = 0; y < kCellPx; ++y) {
        const std::uint8_t* const source = cell.tile + 8 * (cell.mirrorY ? 15 - y : y);
        if (kTransparent && isBlankRow(source)) continue;
        const __m128i colours = tileRowColours<kMirrorX>(source);
        const __m256i index = bothLanes(colours, _mm_srli_si128(colours, 8));
        const int half = y < 8 ? 0 : 1;
        __m256i words = _mm256_unpacklo_epi8(_mm256_shuffle_epi8(low[half], index),
                                             _mm256_shuffle_epi8(high[half], index));
        auto* at = reinterpret_cast<__m256i*>(target.pixels + 2 * (topLeftIndex - y * widthPx));
        if constexpr (kTransparent) {
            const __m256i blank = _mm256_cmpeq_epi8(index, zero);
            words = _mm256_blendv_epi8(words, _mm256_loadu_si256(at),
                                       _mm256_unpacklo_epi8(blank, blank));
        }
        _mm256_storeu_si256(at, words);
    }
}

// The painter for one form, its branches on transparency and mirroring made
// once per cell instead of once per row.
#define CARTOLUX_CELL_PAINTER(name)                                                          \
    void name(const PixelTarget& target, const CellPaint& cell, std::ptrdiff_t topLeftIndex, \
              bool transparent) {                                                            \
        if (transparent)                                                                     \
            cell.mirrorX ? name##Rows<true, true>(target, cell, topLeftIndex)                \
                         : name##Rows<true, false>(target, cell, topLeftIndex);              \
        else                                                                                 \
            cell.mirrorX ? name##Rows<false, true>(target, cell, topLeftIndex)               \
                         : name##Rows<false, false>(target, cell, topLeftIndex);             \
    }
CARTOLUX_CELL_PAINTER(paint8Ssse3)
CARTOLUX_CELL_PAINTER(paint16Ssse3)
CARTOLUX_CELL_PAINTER(paint24Ssse3)
CARTOLUX_CELL_PAINTER(paint8Avx2)
CARTOLUX_CELL_PAINTER(paint16Avx2)
#undef CARTOLUX_CELL_PAINTER

PixelPath detectBestPath() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return PixelPath::Avx2;
    if (__builtin_cpu_supports("ssse3")) return PixelPath::Ssse3;
    return PixelPath::Scalar;
}

#else

PixelPath detectBestPath() { return PixelPath::Scalar; }

#endif

PixelPath bestPath() {
    static const PixelPath best = detectBestPath();
    return best;
}

// Set once by tests and benchmarks, read by every render; renders on other
// threads see either the old path or the new, both of which draw the same.
std::atomic<int> chosenPath{-1};

}  // namespace

bool pixelPathAvailable(PixelPath path) {
    return static_cast<int>(path) <= static_cast<int>(bestPath());
}

PixelPath pixelPath() {
    const int chosen = chosenPath.load(std::memory_order_relaxed);
    return chosen < 0 ? bestPath() : static_cast<PixelPath>(chosen);
}

bool usePixelPath(PixelPath path) {
    if (!pixelPathAvailable(path)) return false;
    chosenPath.store(static_cast<int>(path), std::memory_order_relaxed);
    return true;
}

const char* pixelPathName(PixelPath path) {
    // In the order of PixelPath.
    static constexpr std::array<const char*, 3> kNames = {"scalar", "SSSE3", "AVX2"};
    static_assert(static_cast<std::size_t>(PixelPath::Avx2) + 1 == kNames.size());
    const auto index = static_cast<std::size_t>(path);
    return index < kNames.size() ? kNames[index] : "?";
}

CellPainter cellPainter(int bytesPerPixel) {
#ifdef CARTOLUX_X86_PATHS
    // By bytes a pixel (one, two, three) and by pixel path: none on the
    // scalar path. Three bytes have one form: AVX2 would gain little over
    // three 16-byte stores.
    static constexpr CellPainter kVectorPainters[3][3] = {{nullptr, paint8Ssse3, paint8Avx2},
                                                          {nullptr, paint16Ssse3, paint16Avx2},
                                                          {nullptr, paint24Ssse3, paint24Ssse3}};
    if (bytesPerPixel >= 1 && bytesPerPixel <= 3) {
        const CellPainter vector =
            kVectorPainters[bytesPerPixel - 1][static_cast<int>(pixelPath())];
        if (vector) return vector;
    }
#endif
    switch (bytesPerPixel) {
        case 1:
            return paintCellScalar<1>;
        case 2:
            return paintCellScalar<2>;
        case 3:
            return paintCellScalar<3>;
        default:
            return paintCellByPlot;
    }
}

}  // namespace cartolux
