// Windows: while the export is open, and while a run's output is mapped, a
// second process can read the file but neither write it nor cut it short:
// the sharing mode of the program's handle refuses both, so the views never
// see the file change under them.

#include "platform/WindowsHeaders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "mapping/FileMapping.h"
#include "mapping/OutputFile.h"
#include "tests/hardening/HardeningQuests.h"
#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"

namespace cartolux::hardening {
namespace {

using test::readText;
using test::writeFile;

constexpr const char* kTargetVariable = "CARTOLUX_SHARING_TARGET";

// What the second process tries, each on a handle of its own: opening the
// file for writing, opening it truncated, and the two ways of cutting it.
TEST(SharingModeSecondProcess, DISABLED_WritesAndTruncationsAreRefused) {
    const char* target = std::getenv(kTargetVariable);
    ASSERT_NE(target, nullptr);
    struct Attempt {
        const char* name;
        DWORD access;
        DWORD disposition;
    };
    const Attempt attempts[] = {
        {"open for writing", GENERIC_WRITE, OPEN_EXISTING},
        {"open truncated", GENERIC_WRITE, TRUNCATE_EXISTING},
        {"create over it", GENERIC_WRITE, CREATE_ALWAYS},
    };
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        HANDLE file = CreateFileA(target, attempt.access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, attempt.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = GetLastError();
        if (file != INVALID_HANDLE_VALUE) {
            SetFilePointer(file, 0, nullptr, FILE_BEGIN);
            EXPECT_FALSE(SetEndOfFile(file)) << "the file could be cut short";
            CloseHandle(file);
            ADD_FAILURE() << "the file could be opened for writing";
            continue;
        }
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // Reading stays allowed.
    HANDLE reader = CreateFileA(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    // Tells the first process that the attempts were made at all.
    writeFile(std::string(target) + ".tried", "");
}

// Runs the test above in a second process of this program against `path`;
// its exit code is 0 when every attempt was refused.
DWORD secondProcessExitCode(const std::string& path) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string commandLine = std::string("\"") + self +
                              "\" --gtest_also_run_disabled_tests "
                              "--gtest_filter=SharingModeSecondProcess.*";
    SetEnvironmentVariableA(kTargetVariable, path.c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return GetLastError() | 0x80000000u;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    SetEnvironmentVariableA(kTargetVariable, nullptr);
    return exitCode;
}

void expectSecondProcessRefused(const std::string& path) {
    EXPECT_EQ(secondProcessExitCode(path), 0u);
    EXPECT_TRUE(std::filesystem::exists(path + ".tried")) << "the second process tried nothing";
}

TEST(SharingMode, ASecondProcessCannotWriteOrCutTheOpenExport) {
    test::TestFolder folder;
    const std::string path = folder / "quest.qsu";
    const std::string bytes = asText(soundQuest().bytes());
    ASSERT_TRUE(writeFile(path, bytes));
    ReadOnlyMapping mapping;
    ASSERT_EQ(mapping.open(path), ReadOnlyMapping::Failure::None);
    expectSecondProcessRefused(path);
    mapping.close();
    EXPECT_EQ(readText(path), bytes);
}

TEST(SharingMode, ASecondProcessCannotWriteOrCutAMappedOutput) {
    test::TestFolder folder;
    const std::string path = folder / "picture.bmp";
    OutputFile mapping;
    ASSERT_TRUE(mapping.create(path));
    ASSERT_TRUE(mapping.map(65536).ok());
    mapping.data()[65535] = 7;
    // Until it is closed the mapping writes a new file beside its target.
    const auto names = test::contentsOf(folder.path());
    ASSERT_EQ(names.size(), 1u);
    expectSecondProcessRefused(folder / *names.begin());
    ASSERT_TRUE(mapping.finish());
    const std::string written = readText(path);
    ASSERT_EQ(written.size(), 65536u);
    EXPECT_EQ(written[65535], 7);
}

}  // namespace
}  // namespace cartolux::hardening
