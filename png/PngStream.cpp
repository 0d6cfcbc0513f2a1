#include "png/PngStream.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "platform/ResourceLimits.h"
#include "png/CompressionCores.h"

namespace cartolux {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Deflate with a 32 KiB window; FLEVEL 3 (the field tells, no decoder uses it).
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0xDA};
// zlib's search parameters.
struct SearchDepth {
    int good, lazy, nice, chain;
};
// Palette indexes, chosen by measurement on the demo quest's batches and
// atlas: zlib's level 8 (map pictures are tiles repeated along the rows, so
// the longest matches pay), within about 1 % of level 9's files at about
// half its time; shorter chains cost 4 % and more, level 1 twice the bytes.
constexpr SearchDepth kIndexesSearch{32, 128, 258, 1024};
// RGB rows, three times as long for the same picture: between levels 6 and
// 7, measured on a generated picture of 4096 x 1408 pixels of 1,240 colours
// and on it enlarged 4 times, within 1 to 2 % of level 9's bytes (level 6: 4
// to 8 %, level 1: 73 to 138 %) at a half of its time. Rows repeated within
// reach (the picture enlarged twice) cost 7 % more with it, so bands that
// hold them take the search of palette indexes: 1 % at a third more time.
constexpr SearchDepth kColoursSearch{16, 32, 258, 256};
constexpr SearchDepth kLongestSearch{32, 258, 258, 4096};  // level 9's
constexpr std::size_t kWindowBytes = 32 * 1024;
// How far back zlib finds a match: the window less its look-ahead.
constexpr std::size_t kMatchReach = kWindowBytes - 262;
// libdeflate's level for the optimised stream, measured on a generated
// picture of 4096 x 1408 pixels of 1,240 colours: level 12 makes 4.5 % fewer
// bytes than level 10 at three times its time.
constexpr int kNearOptimalLevel = 12;
// Its search, measured on that picture and on the demo quest's batches. Map
// pictures repeat at length (runs of a colour, tiles repeated whole), and
// the level skips the positions inside a match of the longest length: given
// at each of them the match that goes on from there at the same offset, the
// parse may start that match anywhere along it, 0.5 % fewer bytes of the RGB
// picture and 1 to 4 % of the demo's maps at no more time (every match found
// there too: 2 to 7 % fewer bytes of the maps at twice the time). Three
// passes in place of the level's four: a fifth less time, 0.1 % more bytes;
// palette indexes, shorter, take a deeper search.
struct NearOptimalSearch {
    unsigned depth, passes;
    unsigned insideLongMatches;  // 1: the match that goes on from there
};
constexpr NearOptimalSearch kIndexesNearOptimal{300, 3, 1};
constexpr NearOptimalSearch kColoursNearOptimal{150, 3, 1};
// Below this many bytes a band also tries zlib's search (a few bytes of a
// tiny picture); larger ones try it only where rows repeat.
constexpr std::size_t kSmallBandBytes = 16 * 1024;

// Where a raw deflate stream's last block starts and where the stream ends,
// in bits from its start, read by inflating it block by block.
struct BlockBounds {
    std::size_t lastBlock = 0;
    std::size_t end = 0;
    bool ok = false;
};

BlockBounds blockBounds(const std::vector<std::uint8_t>& data,
                        const std::vector<std::uint8_t>& dictionary, std::size_t rawSize) {
    BlockBounds bounds;
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) return bounds;
    if (!dictionary.empty() && inflateSetDictionary(&zs, dictionary.data(),
                                                    static_cast<uInt>(dictionary.size())) != Z_OK) {
        inflateEnd(&zs);
        return bounds;
    }
    std::vector<std::uint8_t> out;
    try {
        out.resize(std::max<std::size_t>(rawSize, 1));
    } catch (const std::bad_alloc&) {
        inflateEnd(&zs);
        return bounds;
    }
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    bool ended = false;
    for (;;) {
        // Z_BLOCK stops at the end of each block; data_type then counts the
        // bits of the last byte read that are not yet used, and has 128 set,
        // and 64 too at the end of the final block.
        const int result = inflate(&zs, Z_BLOCK);
        if (result == Z_STREAM_END) {
            bounds.ok = ended && zs.total_out == rawSize;
            break;
        }
        if (result != Z_OK || (zs.data_type & 128) == 0) break;
        const std::size_t at = 8 * std::size_t{zs.total_in} - (zs.data_type & 7);
        if (zs.data_type & 64) {
            bounds.end = at;
            ended = true;
        } else {
            bounds.lastBlock = at;
        }
    }
    inflateEnd(&zs);
    return bounds;
}

void putBigEndian32(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

// Gives the helper thread's core back when its band is done.
struct CoreGivenBack {
    CoreGivenBack() = default;
    CoreGivenBack(const CoreGivenBack&) = delete;
    CoreGivenBack& operator=(const CoreGivenBack&) = delete;
    ~CoreGivenBack() { CompressionCores::giveBack(); }
};

std::size_t threadsFor(unsigned threads) {
    if (threads == 0) threads = usableProcessors();
    return std::max<std::size_t>(threads, 1);
}

}  // namespace

std::size_t PngStream::bandBytes(const PngImageHeader& header) {
    if (header.effort == PngEffort::Optimize)
        return std::max(kBandBytes, kOptimisedBandRows * (pngRowBytes(header) + 1));
    return header.format == PngPixelFormat::Indexed8 ? kBandBytes : kLargeBandBytes;
}

PngStream::PngStream(const PngImageHeader& header, Sink sink, unsigned threads)
    : header_(header),
      sink_(std::move(sink)),
      threads_(threadsFor(threads)),
      rowBytes_(pngRowBytes(header)),
      bandRows_(std::max<std::size_t>(1, (bandBytes(header) + rowBytes_) / (rowBytes_ + 1))),
      search_(header.format == PngPixelFormat::Indexed8 ? Search::Indexes : Search::Colours),
      rowsLeft_(header.heightPx) {}

PngStream::~PngStream() {
    for (auto& band : inFlight_)
        if (band.valid()) band.wait();
}

bool PngStream::fail(std::string text, bool outOfMemory) {
    failed_ = true;
    outOfMemory_ = outOfMemory;
    error_ = std::move(text);
    return false;
}

bool PngStream::writeChunk(const char type[4],
                           std::initializer_list<std::span<const std::uint8_t>> parts) {
    std::size_t length = 0;
    for (const auto& part : parts) length += part.size();
    std::uint8_t head[8];
    putBigEndian32(head, static_cast<std::uint32_t>(length));
    std::copy(type, type + 4, head + 4);
    uLong crc = crc32(0, head + 4, 4);
    if (!sink_(head)) return failed_ = true, false;
    for (const auto& part : parts) {
        // An empty part is skipped: crc32_z given no buffer gives the initial
        // value, which would drop what the sum has taken in so far.
        if (part.empty()) continue;
        crc = crc32_z(crc, part.data(), part.size());
        if (!sink_(part)) return failed_ = true, false;
    }
    std::uint8_t tail[4];
    putBigEndian32(tail, static_cast<std::uint32_t>(crc));
    if (!sink_(tail)) return failed_ = true, false;
    return true;
}

bool PngStream::start() {
    if (!sink_(kSignature)) return failed_ = true, false;
    const bool indexed = header_.format == PngPixelFormat::Indexed8;
    std::uint8_t ihdr[13] = {};
    putBigEndian32(ihdr, header_.widthPx);
    putBigEndian32(ihdr + 4, header_.heightPx);
    ihdr[8] = indexed ? header_.bitDepth : 8;  // bits per sample
    // Colour type: palette, RGB or RGB with alpha.
    ihdr[9] = indexed ? 3 : header_.format == PngPixelFormat::Rgba8 ? 6 : 2;
    // Compression, filter method and interlace stay 0: deflate, adaptive, none.
    if (!writeChunk("IHDR", {ihdr})) return false;
    if (!indexed) return writeTransparency();
    std::uint8_t plte[256 * 3];
    const std::size_t entries = std::min<std::size_t>(header_.paletteSize, 256);
    for (std::size_t i = 0; i < entries; ++i) {
        plte[3 * i] = header_.palette[i].red;
        plte[3 * i + 1] = header_.palette[i].green;
        plte[3 * i + 2] = header_.palette[i].blue;
    }
    return writeChunk("PLTE", {std::span<const std::uint8_t>(plte, 3 * entries)}) &&
           writeTransparency();
}

// tRNS, after PLTE: paletted, the alpha of the entries up to the transparent
// one (the rest are opaque); RGB, the one colour that is transparent, each
// sample in two bytes.
bool PngStream::writeTransparency() {
    if (header_.format == PngPixelFormat::Rgba8) return true;  // its alpha is in every pixel
    if (header_.format == PngPixelFormat::Indexed8 && header_.alphaEntries > 0)
        return writeChunk("tRNS", {std::span<const std::uint8_t>(header_.paletteAlpha.data(),
                                                                 header_.alphaEntries)});
    if (header_.format == PngPixelFormat::Indexed8) {
        if (!header_.transparentIndex) return true;
        std::uint8_t alpha[256];
        const std::size_t count = std::size_t{*header_.transparentIndex} + 1;
        std::fill(alpha, alpha + count, std::uint8_t{255});
        alpha[count - 1] = 0;
        return writeChunk("tRNS", {std::span<const std::uint8_t>(alpha, count)});
    }
    if (!header_.transparentColour) return true;
    const PngColour colour = *header_.transparentColour;
    const std::uint8_t samples[6] = {0, colour.red, 0, colour.green, 0, colour.blue};
    return writeChunk("tRNS", {samples});
}

bool PngStream::addRow(const std::uint8_t* row) {
    if (failed_) return false;
    if (rowsLeft_ == 0) return fail("More rows than the PNG image has");
    try {
        if (band_.raw.empty()) band_.raw.reserve(bandRows_ * (rowBytes_ + 1));
        appendFiltered(row);
    } catch (const std::bad_alloc&) {
        return fail("Out of memory for the PNG image data", true);
    }
    --rowsLeft_;
    if (rowsLeft_ == 0) {
        band_.last = true;
        return submitBand();
    }
    if (band_.raw.size() >= bandRows_ * (rowBytes_ + 1)) return submitBand();
    return true;
}

// A row equal to the row above goes "up" (all zeros) where the row above
// lies beyond the compressor's reach: an enlarged picture repeats each row,
// and a repeat out of the window would cost as much as the row itself.
// Within reach the repeat is found whole, and the unfiltered row beside the
// next one keeps more of what that one repeats.
bool PngStream::repeatsGoUp() const { return rowBytes_ + 1 > kMatchReach; }

// Every other row goes unfiltered: map pictures are tiles repeated along
// each row and down the picture, which the compressor finds whole in
// unfiltered rows, palette indexes and RGB alike (the per-row choice of the
// filter of least sum, measured, costs 30 % more bytes on RGB pictures and
// its own time), by default and optimised alike.
void PngStream::appendFiltered(const std::uint8_t* row) {
    const std::size_t at = band_.raw.size();
    band_.raw.resize(at + 1 + rowBytes_);
    std::uint8_t* out = band_.raw.data() + at;
    if (previous_.empty()) previous_.assign(rowBytes_, 0);
    if (at == 0) above_ = previous_;
    const bool repeat =
        rowsLeft_ < header_.heightPx && std::equal(row, row + rowBytes_, previous_.begin());
    if (repeat && repeatsGoUp()) {
        band_.goesUp = true;
        out[0] = 2;
        std::fill_n(out + 1, rowBytes_, std::uint8_t{0});
        return;  // previous_ holds the row already
    }
    out[0] = 0;
    std::copy_n(row, rowBytes_, out + 1);
    if (repeat)
        band_.repeatsRows = true;
    else
        std::copy_n(row, rowBytes_, previous_.begin());
}

bool PngStream::submitBand() {
    // At most one band per thread waits or runs; the oldest is written first,
    // so the file keeps the rows' order and memory stays a few bands.
    while (inFlight_.size() >= threads_)
        if (!writeOldest()) return false;
    Band band;
    try {
        const std::size_t keep = std::min(band_.raw.size(), kWindowBytes);
        band.dictionary.assign(band_.raw.end() - static_cast<std::ptrdiff_t>(keep),
                               band_.raw.end());
    } catch (const std::bad_alloc&) {
        return fail("Out of memory for the PNG image data", true);
    }
    std::swap(band, band_);  // band_ starts the next band with its dictionary
    if (threads_ == 1) {
        compressHere(band);
        return writeOldest();
    }
    // Every core busy (a batch's other pictures): this thread compresses the
    // band itself, after the bands already handed out.
    if (!CompressionCores::tryTake()) {
        compressHere(band);
        return true;
    }
    try {
        inFlight_.push_back(std::async(
            std::launch::async, [b = std::move(band), effort = header_.effort, search = search_] {
                const CoreGivenBack core;
                return compress(b, effort, search);
            }));
    } catch (const std::system_error&) {
        // No thread to be had: this one compresses the band itself.
        CompressionCores::giveBack();
        compressHere(band);
    }
    return true;
}

void PngStream::compressHere(const Band& band) {
    std::promise<Compressed> done;
    done.set_value(compress(band, header_.effort, search_));
    inFlight_.push_back(done.get_future());
}

// The optimised stream compresses each band with libdeflate's near-optimal
// parser instead, its matches reaching into the band before as zlib's do
// (our copy takes the end of that band as a prefix), and all but the last
// band end in a block marked not final, so that the bands still join into
// one stream. zlib's band is kept where it is the smaller: a few bytes of a
// tiny picture, and 1 % of an enlarged one, whose long runs of zeros ("up"
// rows) and repeated pixels zlib's search takes whole. Elsewhere it never
// was, so other bands skip it (a tenth of their time).
PngStream::Compressed PngStream::compress(const Band& band, PngEffort effort, Search search) {
    const Search searched = band.repeatsRows ? Search::Indexes : search;
    if (effort == PngEffort::Default) return deflateBand(band, searched);
    Compressed best = deflateNearOptimal(band, search);
    if (!band.repeatsRows && !band.goesUp && band.raw.size() > kSmallBandBytes) return best;
    Compressed quick = deflateBand(band, searched);
    if (quick.ok && (!best.ok || quick.bits < best.bits)) return quick;
    return best;
}

PngStream::Compressed PngStream::deflateNearOptimal(const Band& band, Search search) {
    Compressed out;
    out.rawSize = band.raw.size();
    out.last = band.last;
    out.adler = static_cast<std::uint32_t>(adler32_z(1, band.raw.data(), band.raw.size()));
    const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(kNearOptimalLevel), libdeflate_free_compressor);
    if (!compressor) return out;
    const NearOptimalSearch& tuned =
        search == Search::Indexes ? kIndexesNearOptimal : kColoursNearOptimal;
    libdeflate_set_near_optimal_search(compressor.get(), tuned.depth, tuned.passes,
                                       tuned.insideLongMatches);
    // The prefix lies just before the band's bytes.
    std::vector<std::uint8_t> input;
    try {
        out.data.resize(libdeflate_deflate_compress_bound(compressor.get(), band.raw.size()));
        input.reserve(band.dictionary.size() + band.raw.size());
        input.assign(band.dictionary.begin(), band.dictionary.end());
        input.insert(input.end(), band.raw.begin(), band.raw.end());
    } catch (const std::bad_alloc&) {
        return out;
    }
    const std::size_t written = libdeflate_deflate_compress_with_prefix(
        compressor.get(), input.data() + band.dictionary.size(), band.dictionary.size(),
        band.raw.size(), out.data.data(), out.data.size());
    if (written == 0) return out;
    out.data.resize(written);
    const BlockBounds bounds = blockBounds(out.data, band.dictionary, band.raw.size());
    if (!bounds.ok) return out;
    out.bits = bounds.end;
    out.ok = true;
    if (band.last) return out;
    // BFINAL is the first bit of a block's header.
    out.data[bounds.lastBlock / 8] &= static_cast<std::uint8_t>(~(1u << bounds.lastBlock % 8));
    // An empty stored block (3 zero bits of header, zeros to the byte, then
    // lengths 0 and its complement) ends the band on a byte, as zlib's full
    // flush does: a stored block of the next band then lies on the byte
    // boundary it was made for.
    try {
        out.data.resize((bounds.end + 3 + 7) / 8, 0);
        out.data.insert(out.data.end(), {0x00, 0x00, 0xFF, 0xFF});
    } catch (const std::bad_alloc&) {
        out.ok = false;
        return out;
    }
    out.bits = 8 * out.data.size();
    return out;
}

PngStream::Compressed PngStream::deflateBand(const Band& band, Search search) {
    Compressed out;
    out.rawSize = band.raw.size();
    out.last = band.last;
    out.adler = static_cast<std::uint32_t>(adler32_z(1, band.raw.data(), band.raw.size()));
    z_stream zs{};
    // Raw deflate: the zlib header and checksum belong to the whole stream.
    if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return out;
    const SearchDepth depth = search == Search::Indexes   ? kIndexesSearch
                              : search == Search::Colours ? kColoursSearch
                                                          : kLongestSearch;
    if (deflateTune(&zs, depth.good, depth.lazy, depth.nice, depth.chain) != Z_OK) {
        deflateEnd(&zs);
        return out;
    }
    if (!band.dictionary.empty() &&
        deflateSetDictionary(&zs, band.dictionary.data(),
                             static_cast<uInt>(band.dictionary.size())) != Z_OK) {
        deflateEnd(&zs);
        return out;
    }
    try {
        // Room for the flush marker and the final block besides the bound.
        out.data.resize(deflateBound(&zs, static_cast<uLong>(band.raw.size())) + 64);
    } catch (const std::bad_alloc&) {
        deflateEnd(&zs);
        return out;
    }
    zs.next_in = const_cast<Bytef*>(band.raw.data());
    zs.avail_in = static_cast<uInt>(band.raw.size());
    // A full flush ends the band on a byte boundary with nothing carried
    // over, so the next band's output follows it directly.
    const int flush = band.last ? Z_FINISH : Z_FULL_FLUSH;
    std::size_t written = 0;
    for (;;) {
        zs.next_out = out.data.data() + written;
        zs.avail_out = static_cast<uInt>(out.data.size() - written);
        const int result = deflate(&zs, flush);
        written = out.data.size() - zs.avail_out;
        if (result == Z_STREAM_ERROR) break;
        const bool done = band.last ? result == Z_STREAM_END : zs.avail_in == 0 && zs.avail_out > 0;
        if (done) {
            out.data.resize(written);
            out.bits = 8 * written;
            out.ok = true;
            break;
        }
        try {
            out.data.resize(out.data.size() * 2);
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    deflateEnd(&zs);
    return out;
}

bool PngStream::writeOldest() {
    Compressed band;
    try {
        band = inFlight_.front().get();
    } catch (const std::bad_alloc&) {
    }
    inFlight_.pop_front();
    if (!band.ok) return fail("The PNG compressor failed (out of memory)", true);
    adler_ = static_cast<std::uint32_t>(
        adler32_combine(adler_, band.adler, static_cast<z_off_t>(band.rawSize)));
    try {
        joinBits(band);
    } catch (const std::bad_alloc&) {
        return fail("Out of memory for the PNG image data");
    }
    // The optimised stream's bands go into one chunk: each chunk costs bytes.
    if (header_.effort == PngEffort::Optimize && !band.last) return true;
    const std::span<const std::uint8_t> zlibHeader =
        headerWritten_ ? std::span<const std::uint8_t>() : std::span(kZlibHeader);
    headerWritten_ = true;
    std::uint8_t trailer[4];
    putBigEndian32(trailer, adler_);
    const std::span<const std::uint8_t> checksum =
        band.last ? std::span<const std::uint8_t>(trailer) : std::span<const std::uint8_t>();
    const bool written = writeChunk("IDAT", {zlibHeader, idat_, checksum});
    idat_.clear();
    return written;
}

// A band ends where its last block does, on a bit of its own: the next band
// follows from there, its bytes shifted past the bits held back.
void PngStream::joinBits(Compressed& band) {
    if (carryBits_ == 0 && band.bits % 8 == 0 && idat_.empty()) {
        band.data.resize(band.bits / 8);
        idat_ = std::move(band.data);
        return;
    }
    for (std::size_t i = 0; 8 * i < band.bits; ++i) {
        const auto bits = static_cast<unsigned>(std::min<std::size_t>(8, band.bits - 8 * i));
        carry_ |= std::uint32_t{band.data[i]} << carryBits_;
        carryBits_ += bits;
        if (carryBits_ >= 8) {
            idat_.push_back(static_cast<std::uint8_t>(carry_));
            carry_ >>= 8;
            carryBits_ -= 8;
        }
    }
    if (band.last && carryBits_ > 0) {
        idat_.push_back(static_cast<std::uint8_t>(carry_));
        carry_ = 0;
        carryBits_ = 0;
    }
}

bool PngStream::finish() {
    if (failed_) return false;
    if (rowsLeft_ != 0) return fail("Fewer rows than the PNG image has");
    while (!inFlight_.empty())
        if (!writeOldest()) return false;
    return writeChunk("IEND", {});
}

}  // namespace cartolux
