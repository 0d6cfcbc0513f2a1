#pragma once

// The one shape of an outcome below the front ends: success, or a Failure
// that says what failed, the file it concerns and, when the system refused,
// the system's own code. A failure of the program's own (a file cut by
// another program, a picture too large for memory) carries no code, so no
// value of a code ever stands for success.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace cartolux {

// What failed. The front ends choose their messages and exit codes by it.
enum class FailureKind {
    NothingToDo,    // no screen to draw: no file was created or touched
    Usage,          // a value outside what the caller may ask for
    OpenFailed,     // opening, mapping or viewing a file that is read
    CreateFailed,   // creating or sizing a new file, or a target that takes no file
    MappingFailed,  // mapping a new file for writing
    ViewFailed,     // a view of that mapping
    WriteFailed,    // writing bytes to a file or to standard output, or encoding them
    FinishFailed,   // flushing, closing or moving a new file into place
    OutOfMemory,    // a picture held in memory does not fit
    ExportChanged,  // the export changed under its view while it was read
    OutputChanged,  // an output changed under its view while it was written
    Interrupted,    // the run was asked to stop
};

struct Failure {
    FailureKind kind = FailureKind::WriteFailed;
    std::string path;               // the file it concerns; empty when none does
    std::optional<int> systemCode;  // the system's code (errno, GetLastError) when it refused
    std::string text;               // the system's text for it, or the program's own words
};

// A value, or the failure that stands in its place.
template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::move(value)) {}
    Result(Failure failure) : state_(std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    const Failure& failure() const { return std::get<1>(state_); }

  private:
    std::variant<T, Failure> state_;
};

// Success, or a failure.
class [[nodiscard]] Outcome {
  public:
    Outcome() = default;
    Outcome(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return !failure_; }
    explicit operator bool() const { return ok(); }
    const Failure& failure() const { return *failure_; }

  private:
    std::optional<Failure> failure_;
};

}  // namespace cartolux
