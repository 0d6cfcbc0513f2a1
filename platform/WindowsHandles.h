#pragma once

// The owning types of the Windows handles the program holds: a file
// (INVALID_HANDLE_VALUE when none), a file mapping and a process (NULL when
// none), and a COM object's reference. (A mapped view is the mapping layer's MappedView,
// which also watches it.) Declared in the order file, mapping, view, they are
// released view first.

#include "platform/WindowsHeaders.h"

#include <utility>

#include "platform/OwnedHandle.h"

namespace cartolux {

struct FileHandleKind {
    using Value = HANDLE;
    static Value none() { return INVALID_HANDLE_VALUE; }
    static bool release(Value file) { return CloseHandle(file) != 0; }
};

struct MappingHandleKind {
    using Value = HANDLE;
    static Value none() { return nullptr; }
    static bool release(Value mapping) { return CloseHandle(mapping) != 0; }
};

// A process opened to ask about it: NULL when none, as a mapping.
struct ProcessHandleKind {
    using Value = HANDLE;
    static Value none() { return nullptr; }
    static bool release(Value process) { return CloseHandle(process) != 0; }
};

using FileHandle = OwnedHandle<FileHandleKind>;
using MappingHandle = OwnedHandle<MappingHandleKind>;
using ProcessHandle = OwnedHandle<ProcessHandleKind>;

// One reference to a COM object, released when its owner goes.
template <typename Interface>
class ComPtr {
  public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    Interface* get() const { return object_; }
    Interface* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // Where a call that hands out an object stores it: the reference held
    // before is released first.
    Interface** put() {
        reset();
        return &object_;
    }
    void reset() {
        if (object_) object_->Release();
        object_ = nullptr;
    }

  private:
    Interface* object_ = nullptr;
};

}  // namespace cartolux
