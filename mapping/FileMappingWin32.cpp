// Win32 side of the file-mapping layer's read side: CreateFile,
// CreateFileMapping, MapViewOfFile.

#include "platform/WindowsHeaders.h"

#include "mapping/FileMapping.h"
#include "mapping/LongPathWin32.h"
#include "mapping/NativePath.h"
#include "mapping/ViewFaults.h"
#include "platform/WindowsHandles.h"

namespace cartolux {

namespace {

SystemError errorOf(DWORD code) {
    return {static_cast<int>(code), systemErrorText(static_cast<int>(code))};
}

bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wideFromUtf8(path).c_str());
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
    handles->file.reset(CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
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
            CreateFileMappingW(handles->file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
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
    const FileHandle other(CreateFileW(wideFromUtf8(path).c_str(), 0,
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

}  // namespace cartolux
