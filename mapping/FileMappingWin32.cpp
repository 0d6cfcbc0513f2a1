// Win32 side of the file-mapping layer: CreateFile, CreateFileMapping,
// MapViewOfFile; SetFilePointer/SetEndOfFile, FlushViewOfFile and
// FlushFileBuffers for output; the order of an output's last steps is
// FileMapping.cpp's, the new file's name and its move over the target are
// OutputFile's.

#include "platform/WindowsHeaders.h"

#include "mapping/FileMapping.h"
#include "mapping/FileMappingPlatform.h"
#include "mapping/LongPathWin32.h"
#include "mapping/ViewFaults.h"
#include "platform/WindowsHandles.h"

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

// Declared in the order they are made, so that they are released view,
// mapping, file.
struct ReadOnlyMapping::Handles {
    FileHandle file;
    MappingHandle mapping;
    MappedView view;  // none for an empty file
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
    handles->file.reset(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handles->file.isValid()) {
        error_ = lastSystemError();
        if (isFolder(path)) {
            error_ = errorOf(ERROR_DIRECTORY);
            return Failure::IsDirectory;
        }
        return Failure::Open;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handles->file.get(), &size)) {
        error_ = lastSystemError();
        return Failure::Open;
    }
    handles->size = static_cast<std::size_t>(size.QuadPart);
    // A mapping of an empty file cannot be made; an empty file simply has no view.
    if (handles->size > 0) {
        handles->mapping.reset(
            CreateFileMappingA(handles->file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
        if (!handles->mapping.isValid()) {
            error_ = lastSystemError();
            return Failure::Mapping;
        }
        void* view = MapViewOfFile(handles->mapping.get(), FILE_MAP_READ, 0, 0, 0);
        if (!view) {
            error_ = lastSystemError();
            return Failure::View;
        }
        handles->view = MappedView(view, handles->size, ViewAccess::ReadOnly);
    }
    error_ = {};
    handles_ = std::move(handles);
    return Failure::None;
}

void ReadOnlyMapping::close() { handles_.reset(); }

bool ReadOnlyMapping::isOpen() const { return handles_ != nullptr; }
const std::uint8_t* ReadOnlyMapping::data() const {
    return handles_ ? static_cast<const std::uint8_t*>(handles_->view.data()) : nullptr;
}
std::size_t ReadOnlyMapping::size() const { return handles_ ? handles_->size : 0; }
const SystemError& ReadOnlyMapping::error() const { return error_; }

bool ReadOnlyMapping::isSameFile(const std::string& path) const {
    if (!handles_) return false;
    const FileHandle other(CreateFileA(path.c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!other.isValid()) return false;
    BY_HANDLE_FILE_INFORMATION mine{}, theirs{};
    return GetFileInformationByHandle(handles_->file.get(), &mine) &&
           GetFileInformationByHandle(other.get(), &theirs) &&
           mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
           mine.nFileIndexHigh == theirs.nFileIndexHigh &&
           mine.nFileIndexLow == theirs.nFileIndexLow;
}

struct WritableMapping::Handles {
    FileHandle file;
    MappingHandle mapping;
    MappedView view;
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
    handles->file.reset(CreateFileW(longPathOf(output.temporaryPath).c_str(),
                                    GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handles->file.isValid()) {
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
    if (!handles_ || handles_->view.isValid()) {
        error_ = errorOf(ERROR_INVALID_HANDLE);
        return Failure::Size;
    }
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    const HANDLE file = handles_->file.get();
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
        error_ = lastSystemError();
        return Failure::Size;
    }
    FlushFileBuffers(file);
    size_ = size;
    if (size == 0) return Failure::None;
    handles_->mapping.reset(CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr));
    if (!handles_->mapping.isValid()) {
        error_ = lastSystemError();
        return Failure::Mapping;
    }
    void* view = MapViewOfFile(handles_->mapping.get(), FILE_MAP_WRITE, 0, 0, 0);
    if (!view) {
        error_ = lastSystemError();
        return Failure::View;
    }
    handles_->view = MappedView(view, static_cast<std::size_t>(size), ViewAccess::ReadWrite);
    return Failure::None;
}

namespace writable {

bool hasView(const WritableMapping::Handles& handles) { return handles.view.isValid(); }

SystemError flushView(WritableMapping::Handles& handles) {
    if (!FlushViewOfFile(handles.view.data(), 0)) return lastSystemError();
    return {};
}

void releaseView(WritableMapping::Handles& handles) {
    handles.view.reset();
    handles.mapping.reset();
}

SystemError syncFile(WritableMapping::Handles& handles) {
    if (!FlushFileBuffers(handles.file.get())) return lastSystemError();
    return {};
}

SystemError closeFile(WritableMapping::Handles& handles) {
    if (!handles.file.close()) return lastSystemError();
    return {};
}

void freeHandles(std::unique_ptr<WritableMapping::Handles>& handles) { handles.reset(); }

}  // namespace writable

std::uint8_t* WritableMapping::data() {
    return handles_ ? static_cast<std::uint8_t*>(handles_->view.data()) : nullptr;
}

}  // namespace cartolux
