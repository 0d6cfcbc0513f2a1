#pragma once

// The owning type of a POSIX file descriptor (-1 when none). POSIX has no
// separate mapping object: a mapping is its view, the mapping layer's
// MappedView. Declared after the descriptor, the view is released first.

#include <unistd.h>

#include "platform/OwnedHandle.h"

namespace cartolux {

struct FileDescriptorKind {
    using Value = int;
    static Value none() { return -1; }
    static bool release(Value fd) { return ::close(fd) == 0; }
};

using FileDescriptor = OwnedHandle<FileDescriptorKind>;

}  // namespace cartolux
