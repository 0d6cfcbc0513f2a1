#pragma once

// The file-mapping layer's read side: the export mapped read-only. The
// output side is OutputFile.h. One header, a POSIX and a Win32 source file
// chosen by CMake, and FileMapping.cpp for what does not depend on the system.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "mapping/ViewFaults.h"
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

    // The system's handles behind the view (the descriptor; the file and
    // the mapping object), defined by each system's source file.
    struct Handles;
    struct HandlesDeleter {
        void operator()(Handles* handles) const;
    };
    using HandlesPtr = std::unique_ptr<Handles, HandlesDeleter>;

  private:
    // Takes over what open() made: from here on the mapping is open.
    Failure adopt(HandlesPtr handles, MappedView view);
    // `why`, with the system's last error kept for error().
    Failure systemFailure(Failure why);

    // Declared before the view, so that the view is released first.
    HandlesPtr handles_;
    MappedView view_;  // none for an empty file
    SystemError error_;
};

}  // namespace cartolux
