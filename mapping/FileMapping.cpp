// What the read side does the same way on every system: moving, closing and
// reading what is held. Opening is in each system's source file.

#include "mapping/FileMapping.h"

#include <utility>

#include "platform/MoveAssign.h"

namespace cartolux {

ReadOnlyMapping::ReadOnlyMapping() = default;
ReadOnlyMapping::~ReadOnlyMapping() { close(); }
ReadOnlyMapping::ReadOnlyMapping(ReadOnlyMapping&&) noexcept = default;
ReadOnlyMapping& ReadOnlyMapping::operator=(ReadOnlyMapping&& other) noexcept {
    return moveAssign(*this, std::move(other));
}

ReadOnlyMapping::Failure ReadOnlyMapping::adopt(HandlesPtr handles, MappedView view) {
    error_ = {};
    handles_ = std::move(handles);
    view_ = std::move(view);
    return Failure::None;
}

ReadOnlyMapping::Failure ReadOnlyMapping::systemFailure(Failure why) {
    error_ = lastSystemError();
    return why;
}

void ReadOnlyMapping::close() {
    view_.reset();
    handles_.reset();
}

bool ReadOnlyMapping::isOpen() const { return handles_ != nullptr; }
const std::uint8_t* ReadOnlyMapping::data() const {
    return static_cast<const std::uint8_t*>(view_.data());
}
std::size_t ReadOnlyMapping::size() const { return view_.size(); }
const SystemError& ReadOnlyMapping::error() const { return error_; }

}  // namespace cartolux
