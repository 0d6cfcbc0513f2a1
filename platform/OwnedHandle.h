#pragma once

// One owning type per kind of system handle: the kind names the value that
// means "no handle" and the call that releases one. The handle is released
// when its owner goes, or earlier by close(), which reports the system's
// answer so that a failed release can fail the run.

#include <utility>

namespace cartolux {

// `Kind` provides: a type `Value`; `static Value none()`; and
// `static bool release(Value)`, true when the system released it.
template <typename Kind>
class OwnedHandle {
  public:
    using Value = typename Kind::Value;

    OwnedHandle() = default;
    explicit OwnedHandle(Value value) : value_(value) {}
    ~OwnedHandle() { reset(); }
    OwnedHandle(OwnedHandle&& other) noexcept : value_(other.take()) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other) {
            reset();
            value_ = other.take();
        }
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    Value get() const { return value_; }
    bool isValid() const { return value_ != Kind::none(); }

    // Releases the handle now. False when the system's call failed; the
    // handle is given up either way, and the thread's last error tells why.
    bool close() { return !isValid() || Kind::release(take()); }
    // Releases the handle held, ignoring the answer, and holds `value`.
    void reset(Value value = Kind::none()) {
        if (isValid()) Kind::release(value_);
        value_ = value;
    }
    // Gives the handle up without releasing it.
    Value take() { return std::exchange(value_, Kind::none()); }

  private:
    Value value_ = Kind::none();
};

}  // namespace cartolux
