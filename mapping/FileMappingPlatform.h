#pragma once

// Inside the file-mapping layer: the system calls each platform's source file
// provides to the common part (FileMapping.cpp) for finishing an output.

#include <memory>

#include "mapping/FileMapping.h"
#include "platform/SystemError.h"

namespace cartolux::writable {

// True when the output has a view (a file of length 0 has none).
bool hasView(const WritableMapping::Handles& handles);
// Writes the view's pages to the file; code 0 when that worked.
SystemError flushView(WritableMapping::Handles& handles);
// Releases the view, then the mapping.
void releaseView(WritableMapping::Handles& handles);
// Puts the file's data and its length on the disk; code 0 when that worked.
SystemError syncFile(WritableMapping::Handles& handles);
// Closes the file; code 0 when that worked.
SystemError closeFile(WritableMapping::Handles& handles);
// Frees the handles, releasing what they still hold without flushing it.
void freeHandles(std::unique_ptr<WritableMapping::Handles>& handles);

}  // namespace cartolux::writable
