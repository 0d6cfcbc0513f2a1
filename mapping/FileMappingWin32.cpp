// Win32 side of the file-mapping layer: CreateFile, CreateFileMapping,
// MapViewOfFile; SetFilePointer/SetEndOfFile, FlushViewOfFile and
// FlushFileBuffers for output; the new file's name and its move over the
// target are OutputFile's.

#include "platform/WindowsHeaders.h"

#include "mapping/FileMapping.h"
#include "mapping/LongPathWin32.h"
#include "mapping/ViewFaults.h"

namespace cartolux {

namespace {

SystemError errorOf(DWORD code) {
    return {static_cast<int>(code), systemErrorText(static_cast<int>(code))};
}

bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

struct ReadOnlyMapping::Handles {
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mapping = nullptr;
    const void* view = nullptr;
    std::size_t size = 0;
};

ReadOnlyMapping::ReadOnlyMapping() = default;
ReadOnlyMapping::~ReadOnlyMapping() { close(); }
ReadOnlyMapping::ReadOnlyMapping(ReadOnlyMapping&&) noexcept = default;
ReadOnlyMapping& ReadOnlyMapping::operator=(ReadOnlyMapping&& other) noexcept {
    if (this != &other) {
        close();
        handles_ = std::move(other.handles_);
        error_ = std::move(other.error_);
    }
    return *this;
}

ReadOnlyMapping::Failure ReadOnlyMapping::open(const std::string& path) {
    close();
    auto handles = std::make_unique<Handles>();
    handles->file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handles->file == INVALID_HANDLE_VALUE) {
        error_ = lastSystemError();
        if (isFolder(path)) {
            error_ = errorOf(ERROR_DIRECTORY);
            return Failure::IsDirectory;
        }
        return Failure::Open;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handles->file, &size)) {
        error_ = lastSystemError();
        CloseHandle(handles->file);
        return Failure::Open;
    }
    handles->size = static_cast<std::size_t>(size.QuadPart);
    // A mapping of an empty file cannot be made; an empty file simply has no view.
    if (handles->size > 0) {
        handles->mapping = CreateFileMappingA(handles->file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (!handles->mapping) {
            error_ = lastSystemError();
            CloseHandle(handles->file);
            return Failure::Mapping;
        }
        handles->view = MapViewOfFile(handles->mapping, FILE_MAP_READ, 0, 0, 0);
        if (!handles->view) {
            error_ = lastSystemError();
            CloseHandle(handles->mapping);
            CloseHandle(handles->file);
            return Failure::View;
        }
        watchView(handles->view, handles->size, ViewAccess::ReadOnly);
    }
    error_ = {};
    handles_ = std::move(handles);
    return Failure::None;
}

void ReadOnlyMapping::close() {
    if (!handles_) return;
    if (handles_->view) unmapWatchedView(handles_->view, handles_->size);
    if (handles_->mapping) CloseHandle(handles_->mapping);
    if (handles_->file != INVALID_HANDLE_VALUE) CloseHandle(handles_->file);
    handles_.reset();
}

bool ReadOnlyMapping::isOpen() const { return handles_ != nullptr; }
const std::uint8_t* ReadOnlyMapping::data() const {
    return handles_ ? static_cast<const std::uint8_t*>(handles_->view) : nullptr;
}
std::size_t ReadOnlyMapping::size() const { return handles_ ? handles_->size : 0; }
const SystemError& ReadOnlyMapping::error() const { return error_; }

bool ReadOnlyMapping::isSameFile(const std::string& path) const {
    if (!handles_) return false;
    HANDLE other =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION mine{}, theirs{};
    const bool same = GetFileInformationByHandle(handles_->file, &mine) &&
                      GetFileInformationByHandle(other, &theirs) &&
                      mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
                      mine.nFileIndexHigh == theirs.nFileIndexHigh &&
                      mine.nFileIndexLow == theirs.nFileIndexLow;
    CloseHandle(other);
    return same;
}

struct WritableMapping::Handles {
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mapping = nullptr;
    void* view = nullptr;
};

WritableMapping::WritableMapping() = default;
WritableMapping::~WritableMapping() { discard(); }
WritableMapping::WritableMapping(WritableMapping&&) noexcept = default;
WritableMapping& WritableMapping::operator=(WritableMapping&& other) noexcept {
    if (this != &other) {
        discard();
        handles_ = std::move(other.handles_);
        output_ = std::move(other.output_);
        size_ = other.size_;
        error_ = std::move(other.error_);
    }
    return *this;
}

WritableMapping::Failure WritableMapping::create(const std::string& path) {
    discard();
    OutputTarget output;
    error_ = prepareOutput(path, output);
    if (error_.code != 0) return Failure::Create;
    auto handles = std::make_unique<Handles>();
    // CREATE_NEW: the new file is this run's alone; shared for reading only,
    // so that no other writer reaches it.
    handles->file =
        CreateFileW(longPathOf(output.temporaryPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handles->file == INVALID_HANDLE_VALUE) {
        error_ = explainCreateFailure(output, lastSystemError());
        return Failure::Create;
    }
    error_ = {};
    output_ = std::move(output);
    size_ = 0;
    handles_ = std::move(handles);
    return Failure::None;
}

WritableMapping::Failure WritableMapping::setSize(std::uint64_t size) {
    if (!handles_ || handles_->view) {
        error_ = errorOf(ERROR_INVALID_HANDLE);
        return Failure::Size;
    }
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(handles_->file, position, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(handles_->file)) {
        error_ = lastSystemError();
        return Failure::Size;
    }
    FlushFileBuffers(handles_->file);
    size_ = size;
    if (size == 0) return Failure::None;
    handles_->mapping = CreateFileMappingA(handles_->file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    if (!handles_->mapping) {
        error_ = lastSystemError();
        return Failure::Mapping;
    }
    handles_->view = MapViewOfFile(handles_->mapping, FILE_MAP_WRITE, 0, 0, 0);
    if (!handles_->view) {
        error_ = lastSystemError();
        return Failure::View;
    }
    watchView(handles_->view, static_cast<std::size_t>(size), ViewAccess::ReadWrite);
    return Failure::None;
}

bool WritableMapping::release() {
    SystemError failure;
    if (handles_->view) {
        if (!takeOutputFault(OutputStep::Flush, failure) && !FlushViewOfFile(handles_->view, 0))
            failure = lastSystemError();
        unmapWatchedView(handles_->view, static_cast<std::size_t>(size_));
        handles_->view = nullptr;
    }
    if (handles_->mapping) CloseHandle(handles_->mapping);
    handles_->mapping = nullptr;
    // The flushed view reaches the disk before the file takes the target's
    // place, so that a crash cannot leave a hollow picture.
    if (failure.code == 0 && !FlushFileBuffers(handles_->file)) failure = lastSystemError();
    SystemError closeFailure;
    takeOutputFault(OutputStep::Close, closeFailure);
    if (!CloseHandle(handles_->file)) closeFailure = lastSystemError();
    handles_.reset();
    if (failure.code == 0) failure = closeFailure;
    if (failure.code != 0) error_ = failure;
    return failure.code == 0;
}

WritableMapping::Failure WritableMapping::close() {
    if (!handles_) return Failure::None;
    if (!release()) {
        removeTemporary(output_);
        output_ = {};
        return Failure::Finish;
    }
    error_ = replaceTarget(output_);
    output_ = {};
    return error_.code == 0 ? Failure::None : Failure::Finish;
}

void WritableMapping::discard() {
    if (!handles_) return;
    if (handles_->view) unmapWatchedView(handles_->view, static_cast<std::size_t>(size_));
    if (handles_->mapping) CloseHandle(handles_->mapping);
    if (handles_->file != INVALID_HANDLE_VALUE) CloseHandle(handles_->file);
    handles_.reset();
    removeTemporary(output_);
    output_ = {};
}

bool WritableMapping::isCreated() const { return handles_ != nullptr; }
std::uint8_t* WritableMapping::data() {
    return handles_ ? static_cast<std::uint8_t*>(handles_->view) : nullptr;
}
std::uint64_t WritableMapping::size() const { return size_; }
const SystemError& WritableMapping::error() const { return error_; }

}  // namespace cartolux
