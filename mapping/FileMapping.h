#pragma once

// The file-mapping layer: the only place where the core meets the operating
// system. One header, a POSIX and a Win32 source file chosen by CMake.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "mapping/OutputFile.h"
#include "platform/SystemError.h"

namespace cartolux {

// A whole file mapped read-only. Other processes may read the file meanwhile,
// not write it. Releases view, mapping, file in that order.
class ReadOnlyMapping {
  public:
    enum class Failure { None, Open, IsDirectory, Mapping, View };

    ReadOnlyMapping();
    ~ReadOnlyMapping();
    ReadOnlyMapping(ReadOnlyMapping&&) noexcept;
    ReadOnlyMapping& operator=(ReadOnlyMapping&&) noexcept;
    ReadOnlyMapping(const ReadOnlyMapping&) = delete;
    ReadOnlyMapping& operator=(const ReadOnlyMapping&) = delete;

    // Opens and maps `path`. An empty file opens with size 0 and no view.
    // On failure nothing is held and `error()` tells why.
    Failure open(const std::string& path);
    void close();

    bool isOpen() const;
    const std::uint8_t* data() const;
    std::size_t size() const;
    const SystemError& error() const;

    // True when `path` names the file this mapping holds (also through a link).
    bool isSameFile(const std::string& path) const;

    struct Handles;

  private:
    std::unique_ptr<Handles> handles_;
    SystemError error_;
};

// An output file, sized once and mapped writable so that it is filled in
// place. It is written as a new file beside its target (shared for reading
// only, never with another writer) and takes the target's place only when
// close() has flushed it completely; until then, and after any failure, an
// existing file at the target stays as it was.
class WritableMapping {
  public:
    enum class Failure {
        None,
        Create,   // the file could not be created, or the target takes no picture
        Size,     // sizing it or reserving its space failed
        Mapping,  // creating its mapping failed
        View,     // mapping its view failed
        Finish,   // flushing, closing or putting it in the target's place failed
    };

    WritableMapping();
    ~WritableMapping();  // an output not closed is discarded
    WritableMapping(WritableMapping&&) noexcept;
    WritableMapping& operator=(WritableMapping&&) noexcept;
    WritableMapping(const WritableMapping&) = delete;
    WritableMapping& operator=(const WritableMapping&) = delete;

    // Starts an output for `path`: refuses a folder, a device or a pipe, and
    // creates the new file beside it. Nothing at `path` is touched.
    Failure create(const std::string& path);
    // Gives the file its final length, with the space reserved on disk, and
    // maps a writable view of all of it.
    Failure setSize(std::uint64_t size);
    // Flushes the view to the file, releases view, mapping, file, and moves
    // the file over the target. Failure::Finish with error() when any of
    // that failed; the new file is then removed and the target kept.
    Failure close();
    // Releases everything and removes the new file: for a run that did not
    // finish. The target stays as it was.
    void discard();

    bool isCreated() const;
    std::uint8_t* data();
    std::uint64_t size() const;
    const SystemError& error() const;

    struct Handles;

  private:
    // Releases view, mapping and file; false with error_ set when the flush
    // or the close failed.
    bool release();

    std::unique_ptr<Handles> handles_;
    OutputTarget output_;
    std::uint64_t size_ = 0;
    SystemError error_;
};

}  // namespace cartolux
