#include "png/PngStream.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

#include "png/CompressionCores.h"
#include "png/PngFilters.h"

namespace cartolux {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Deflate with a 32 KiB window, at the best level (FLEVEL 3).
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0xDA};
// Map pictures are tiles repeated along the rows: the longest search for
// matches pays, and costs little beside the rest of a run.
constexpr int kLevel = 9;
constexpr std::size_t kWindowBytes = 32 * 1024;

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
    if (threads == 0) threads = std::thread::hardware_concurrency();
    return std::max<std::size_t>(threads, 1);
}

}  // namespace

PngStream::PngStream(const PngImageHeader& header, Sink sink, unsigned threads)
    : header_(header),
      sink_(std::move(sink)),
      threads_(threadsFor(threads)),
      rowBytes_(pngRowBytes(header)),
      bandRows_(std::max<std::size_t>(1, (kBandBytes + rowBytes_) / (rowBytes_ + 1))),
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
    ihdr[9] = indexed ? 3 : 2;                 // colour type: palette or RGB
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

// Palette indexes go unfiltered: map pictures are tiles repeated along each
// row, which the compressor finds whole in unfiltered rows, and differences
// of indexes mean nothing. RGB rows take the filter whose output has the
// smallest sum of magnitudes, the first of equals.
void PngStream::appendFiltered(const std::uint8_t* row) {
    const std::size_t at = band_.raw.size();
    band_.raw.resize(at + 1 + rowBytes_);
    std::uint8_t* out = band_.raw.data() + at;
    if (header_.format == PngPixelFormat::Indexed8) {
        out[0] = 0;
        std::copy_n(row, rowBytes_, out + 1);
    } else {
        if (previous_.empty()) previous_.assign(rowBytes_, 0);
        chooseFilter(row, previous_.data(), rowBytes_, 3, out);
        std::copy_n(row, rowBytes_, previous_.begin());
    }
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
        inFlight_.push_back(
            std::async(std::launch::async, [b = std::move(band), effort = header_.effort] {
                const CoreGivenBack core;
                return compress(b, effort);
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
    done.set_value(compress(band, header_.effort));
    inFlight_.push_back(done.get_future());
}

// The optimised stream tries each band with every strategy and both sizes of
// the match tables and keeps the smallest; the band's data and its
// dictionary stay the same, so the bands still join whatever each chose.
PngStream::Compressed PngStream::compress(const Band& band, PngEffort effort) {
    if (effort == PngEffort::Default) return deflateBand(band, 9, Z_DEFAULT_STRATEGY);
    Compressed best;
    for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE})
        for (const int memLevel : {8, 9}) {
            Compressed tried = deflateBand(band, memLevel, strategy);
            if (tried.ok && (!best.ok || tried.data.size() < best.data.size()))
                best = std::move(tried);
        }
    return best;
}

PngStream::Compressed PngStream::deflateBand(const Band& band, int memLevel, int strategy) {
    Compressed out;
    out.rawSize = band.raw.size();
    out.last = band.last;
    out.adler = static_cast<std::uint32_t>(adler32_z(1, band.raw.data(), band.raw.size()));
    z_stream zs{};
    // Raw deflate: the zlib header and checksum belong to the whole stream.
    if (deflateInit2(&zs, kLevel, Z_DEFLATED, -15, memLevel, strategy) != Z_OK) return out;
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
    const std::span<const std::uint8_t> zlibHeader =
        headerWritten_ ? std::span<const std::uint8_t>() : std::span(kZlibHeader);
    headerWritten_ = true;
    std::uint8_t trailer[4];
    putBigEndian32(trailer, adler_);
    const std::span<const std::uint8_t> checksum =
        band.last ? std::span<const std::uint8_t>(trailer) : std::span<const std::uint8_t>();
    return writeChunk("IDAT", {zlibHeader, band.data, checksum});
}

bool PngStream::finish() {
    if (failed_) return false;
    if (rowsLeft_ != 0) return fail("Fewer rows than the PNG image has");
    while (!inFlight_.empty())
        if (!writeOldest()) return false;
    return writeChunk("IEND", {});
}

}  // namespace cartolux
