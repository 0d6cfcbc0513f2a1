// The platform-independent part of the file-mapping layer: the order in
// which an output is flushed, released and put in its target's place.

#include "mapping/FileMapping.h"

#include "mapping/FileMappingPlatform.h"
#include "mapping/ViewFaults.h"

namespace cartolux {

bool WritableMapping::release() {
    Handles& handles = *handles_;
    SystemError failure;
    if (writable::hasView(handles) && !takeOutputFault(OutputStep::Flush, failure))
        failure = writable::flushView(handles);
    writable::releaseView(handles);
    // The data and the file's length reach the disk before the file takes
    // the target's place, so that a crash cannot leave a hollow picture.
    if (failure.code == 0) failure = writable::syncFile(handles);
    SystemError closeFailure;
    takeOutputFault(OutputStep::Close, closeFailure);
    if (const SystemError closed = writable::closeFile(handles); closed.code != 0)
        closeFailure = closed;
    writable::freeHandles(handles_);
    if (failure.code == 0) failure = closeFailure;
    if (failure.code != 0) error_ = failure;
    return failure.code == 0;
}

WritableMapping::Failure WritableMapping::close() {
    if (!handles_) return Failure::None;
    const bool released = release();
    if (released)
        error_ = replaceTarget(output_);  // removes the new file when it fails
    else
        removeTemporary(output_);
    output_ = {};
    return released && error_.code == 0 ? Failure::None : Failure::Finish;
}

void WritableMapping::discard() {
    if (!handles_) return;
    writable::freeHandles(handles_);  // unflushed: the file goes anyway
    removeTemporary(output_);
    output_ = {};
}

bool WritableMapping::isCreated() const { return handles_ != nullptr; }
std::uint64_t WritableMapping::size() const { return size_; }
const SystemError& WritableMapping::error() const { return error_; }

}  // namespace cartolux
