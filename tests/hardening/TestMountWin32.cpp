// Win32 side of the test mounts: Windows has no tmpfs to mount, so the tests
// that need one skip; the probes ask CreateFile.

#include "platform/WindowsHeaders.h"

#include "tests/hardening/TestMount.h"

namespace cartolux::hardening {

// Gives the tests the same interface on Windows, where mounts and pipes report a reason instead of
// being made. The two probes still ask the system, by opening a file for writing and reading any
// invalid handle as a refusal.
std::unique_ptr<TestMount> TestMount::mountTmpfs(const std::string&, std::size_t,
                                                 std::string& whyNot) {
    whyNot = "Windows has no tmpfs to mount";
    return nullptr;
}

// Nothing to unmount: the factory above hands out no object.
TestMount::~TestMount() = default;

bool TestMount::remountReadOnly(std::string& whyNot) {
    whyNot = "Windows has no tmpfs to mount";
    return false;
}

bool makeNamedPipe(const std::string&, std::string& whyNot) {
    whyNot = "Windows has no named pipes in its file system";
    return false;
}

bool refusesNewFiles(const std::string& folder) {
    const std::string probe = folder + "\\.write-probe";
    // CREATE_NEW fails on an existing file, so the delete below cannot hit someone else's.
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return true;
    // The handle shares nothing, so the delete would fail while it is open.
    CloseHandle(file);
    DeleteFileA(probe.c_str());
    return false;
}

bool refusesWritesTo(const std::string& path) {
    // OPEN_EXISTING neither creates nor truncates, so the probed file keeps its bytes.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return true;
    CloseHandle(file);
    return false;
}

}  // namespace cartolux::hardening
