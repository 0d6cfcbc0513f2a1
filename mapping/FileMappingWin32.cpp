// Win32 side of the file-mapping layer's read side: CreateFile,
// CreateFileMapping, MapViewOfFile.

#include "platform/WindowsHeaders.h"

#include <utility>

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

// A path whose attributes cannot be read counts as no folder, so open() then keeps the error of
// its own failed call.
bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Declared in the order they are made, so that they are released mapping,
// file (the view, held beside them, goes first).
struct ReadOnlyMapping::Handles {
    FileHandle file;
    MappingHandle mapping;
};

void ReadOnlyMapping::HandlesDeleter::operator()(Handles* handles) const { delete handles; }

ReadOnlyMapping::Failure ReadOnlyMapping::open(const std::string& path) {
    close();
    // Held locally until adopt(), so an early return closes whatever was made and the object stays
    // closed.
    HandlesPtr handles(new Handles);
    // Sharing only reads makes this fail while another process has the file open for writing, and
    // refuses new writers as long as the handle lives.
    handles->file.reset(CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handles->file.isValid()) {
        // Taken before isFolder(), whose own system call can replace the thread's last error.
        error_ = lastSystemError();
        if (isFolder(path)) {
            error_ = errorOf(ERROR_DIRECTORY);
            return Failure::IsDirectory;
        }
        return Failure::Open;
    }
    LARGE_INTEGER fileSize{};
    if (!GetFileSizeEx(handles->file.get(), &fileSize)) return systemFailure(Failure::Open);
    const auto size = static_cast<std::size_t>(fileSize.QuadPart);
    // A mapping of an empty file cannot be made; an empty file simply has no view.
    MappedView view;
    if (size > 0) {
        // A maximum size of 0 means the file's current length.
        handles->mapping.reset(
            CreateFileMappingW(handles->file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
        if (!handles->mapping.isValid()) return systemFailure(Failure::Mapping);
        void* base = MapViewOfFile(handles->mapping.get(), FILE_MAP_READ, 0, 0, 0);
        // The last error is read before the local handles close, so closing them cannot change it.
        if (!base) return systemFailure(Failure::View);
        view = MappedView(base, size, ViewAccess::ReadOnly);
    }
    return adopt(std::move(handles), std::move(view));
}

bool ReadOnlyMapping::isSameFile(const std::string& path) const {
    if (!handles_) return false;
    // Access 0 asks for no reading or writing, only enough to query the file, so the held file's
    // sharing mode does not refuse it.
    const FileHandle other(CreateFileW(wideFromUtf8(path).c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!other.isValid()) return false;
    BY_HANDLE_FILE_INFORMATION mine{}, theirs{};
    // Volume serial number and both halves of the file index together identify a file, so another
    // spelling or a hard link matches. A failed query gives false. Both handles are open during
    // the comparison, which keeps the indexes comparable.
    return GetFileInformationByHandle(handles_->file.get(), &mine) &&
           GetFileInformationByHandle(other.get(), &theirs) &&
           mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
           mine.nFileIndexHigh == theirs.nFileIndexHigh &&
           mine.nFileIndexLow == theirs.nFileIndexLow;
}

}  // namespace cartolux
