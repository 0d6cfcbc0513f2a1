#pragma once

// A PNG as a stream of bytes, with no file of its own: the signature and the
// header chunks, then the rows compressed in bands on several threads into
// one zlib stream carried by IDAT chunks, then the end chunk. Each band is
// compressed with the last 32 KiB of the band before it as its dictionary
// and ends where its last block does (zlib's on a full flush), so the bands
// join into one standard stream of about the size one thread would give;
// their checksums are combined in order. The optimised stream compresses
// each band with a near-optimal parser (png/libdeflate), the same 32 KiB
// before it as its prefix, its last block marked not final, and joins the
// bands at the bit.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <span>
#include <string>
#include <vector>

#include "png/PngWriter.h"

namespace cartolux {

class PngStream {
  public:
    // Takes the next bytes of the file; false stops the stream.
    using Sink = std::function<bool(std::span<const std::uint8_t>)>;

    // Rows are gathered into bands of at least this many bytes (whole rows,
    // at least one), so a band's work outweighs handing it to a thread.
    static constexpr std::size_t kBandBytes = 256 * 1024;
    // RGB rows are gathered into larger bands by default: each band costs
    // its own codes and starts from its dictionary alone, which an enlarged
    // picture's long rows outgrow (at 4 times, 256 KiB bands of 5 rows cost
    // 4 % more bytes than 1 MiB ones). The optimised stream's bands, whose
    // work is long enough, are small but of at least this many rows: 256
    // KiB bands lose 0.2 to 0.3 % of the bytes of 1 MiB ones and spread
    // over more cores, but an enlarged picture's long rows need as many
    // rows as the RGB default's bands hold (1.5 % at 4 times).
    static constexpr std::size_t kLargeBandBytes = 1024 * 1024;
    static constexpr std::size_t kOptimisedBandRows = 20;
    // The band size for `header`'s rows.
    static std::size_t bandBytes(const PngImageHeader& header);

    // `threads` 0: one per core. Bands go to helper threads only while
    // CompressionCores has a free core. The sink is called on the caller's thread
    // only, in the order of the file.
    PngStream(const PngImageHeader& header, Sink sink, unsigned threads = 0);
    ~PngStream();  // waits for bands still being compressed
    PngStream(const PngStream&) = delete;
    PngStream& operator=(const PngStream&) = delete;

    // Each returns false when the sink refused bytes or compression failed;
    // error() then says which, and the stream takes nothing more.
    // Writes the signature and the chunks before the image data.
    bool start();
    // REQUIRES: row holds pngRowBytes(header) bytes; at most heightPx rows.
    bool addRow(const std::uint8_t* row);
    // After the last row: the rest of the image data and the end chunk.
    bool finish();

    // Empty while nothing failed, and for a sink that refused (its own
    // failure is the sink's to record).
    const std::string& error() const { return error_; }
    // Whether what failed was the memory for the image data or its compression.
    bool outOfMemory() const { return outOfMemory_; }

  private:
    struct Band {
        std::vector<std::uint8_t> raw;         // filter byte and pixels of each row
        std::vector<std::uint8_t> dictionary;  // the end of the band before
        bool last = false;
        bool repeatsRows = false;  // holds a row equal to the one above, unfiltered
        bool goesUp = false;       // holds a row filtered "up"
    };
    struct Compressed {
        std::vector<std::uint8_t> data;
        std::size_t bits = 0;  // of data, the rest of its last byte padding
        std::uint32_t adler = 0;
        std::size_t rawSize = 0;
        bool last = false;
        bool ok = false;
    };

    // zlib's search for each kind of row: palette indexes, RGB colours, and
    // the longest, which the optimised stream tries.
    enum class Search { Indexes, Colours, Longest };

    static Compressed compress(const Band& band, PngEffort effort, Search search);
    static Compressed deflateBand(const Band& band, Search search);
    static Compressed deflateNearOptimal(const Band& band, Search search);
    bool repeatsGoUp() const;
    void appendFiltered(const std::uint8_t* row);
    void compressHere(const Band& band);
    bool submitBand();
    bool writeOldest();
    void joinBits(Compressed& band);
    bool writeChunk(const char type[4], std::initializer_list<std::span<const std::uint8_t>> parts);
    bool writeTransparency();
    bool fail(std::string text, bool outOfMemory = false);

    PngImageHeader header_;
    Sink sink_;
    std::size_t threads_;
    std::size_t rowBytes_;
    std::size_t bandRows_;
    Search search_;
    std::uint32_t rowsLeft_;
    Band band_;
    std::vector<std::uint8_t> previous_;  // the last row given, unfiltered
    std::vector<std::uint8_t> above_;     // the row above the band's first, unfiltered
    std::deque<std::future<Compressed>> inFlight_;
    bool headerWritten_ = false;      // the zlib header, ahead of the first band
    std::vector<std::uint8_t> idat_;  // image data not yet in a chunk
    std::uint32_t carry_ = 0;         // bits of a byte not yet whole
    unsigned carryBits_ = 0;
    std::uint32_t adler_ = 1;
    bool failed_ = false;
    bool outOfMemory_ = false;
    std::string error_;
};

}  // namespace cartolux
