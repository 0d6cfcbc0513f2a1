#pragma once

// The file-mapping layer: the only place where the core meets the operating
// system. One header, a POSIX and a Win32 source file chosen by CMake.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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

// An output file created for reading and writing, shared for reading only,
// then sized once and mapped writable so that it is filled in place.
class WritableMapping {
  public:
    enum class Failure { None, Create, Size, Mapping, View };

    WritableMapping();
    ~WritableMapping();
    WritableMapping(WritableMapping&&) noexcept;
    WritableMapping& operator=(WritableMapping&&) noexcept;
    WritableMapping(const WritableMapping&) = delete;
    WritableMapping& operator=(const WritableMapping&) = delete;

    // Creates `path`, replacing a file of that name.
    Failure create(const std::string& path);
    // Gives the file its final length, with the space reserved on disk, and
    // maps a writable view of all of it.
    Failure setSize(std::uint64_t size);
    // Flushes the view to the file, then releases view, mapping, file.
    void close();
    // Releases everything and removes the file: for a run that did not finish.
    void discard();

    bool isCreated() const;
    std::uint8_t* data();
    std::uint64_t size() const;
    const SystemError& error() const;

    struct Handles;

  private:
    std::unique_ptr<Handles> handles_;
    std::string path_;
    std::uint64_t size_ = 0;
    SystemError error_;
};

}  // namespace cartolux
