/*
 * Checks read-only mappings and sized outputs against real files in temporary folders. The mapping
 * tests follow one object through open, view, move and close, and through opens that fail, where
 * the kind of failure and the system's code and text must agree. The output tests hold to an order
 * of calls: create, then map once with the final size, then finish. Cases that need pipes or
 * permission bits are built only outside Windows.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "mapping/FileMapping.h"
#include "mapping/OutputFile.h"
#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cartolux {
namespace {

using test::readFile;
using test::TempFile;
using test::TestFolder;
using test::writeFile;

// The empty check comes first because back() on an empty string is undefined.
bool endsWithLineBreak(const std::string& text) {
    return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

TEST(ReadOnlyMapping, MapsTheWholeFile) {
    TempFile file("mapped.bin");
    // 70000 is past 64 KiB and no multiple of 4096, so the view spans many pages and ends partway
    // through one.
    std::vector<std::uint8_t> bytes(70000);
    // Without the i / 256 term the pattern would repeat every 256 bytes, as 256 * 7 is 0 modulo
    // 256. With it, byte 0 is 0 and byte 256 is 1, so a view shifted by one such block would be
    // noticed.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    ASSERT_TRUE(writeFile(file.path(), bytes));

    ReadOnlyMapping mapping;
    ASSERT_EQ(mapping.open(file.path()), ReadOnlyMapping::Failure::None);
    EXPECT_TRUE(mapping.isOpen());
    // Must hold before the comparison below, which reads bytes.size() bytes from the view.
    ASSERT_EQ(mapping.size(), bytes.size());
    ASSERT_NE(mapping.data(), nullptr);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), mapping.data()));
    EXPECT_TRUE(mapping.isSameFile(file.path()));
    EXPECT_EQ(mapping.error().code, 0);

    // Other readers may open it meanwhile.
    ReadOnlyMapping second;
    EXPECT_EQ(second.open(file.path()), ReadOnlyMapping::Failure::None);
    EXPECT_EQ(readFile(file.path()), bytes);

    mapping.close();
    EXPECT_FALSE(mapping.isOpen());
    EXPECT_EQ(mapping.data(), nullptr);
    EXPECT_EQ(mapping.size(), 0u);
    mapping.close();  // closing twice does nothing
    EXPECT_FALSE(mapping.isSameFile(file.path()));
}

TEST(ReadOnlyMapping, AnEmptyFileOpensWithoutAView) {
    TempFile file("empty.bin");
    ASSERT_TRUE(writeFile(file.path(), std::span<const std::uint8_t>{}));
    ReadOnlyMapping mapping;
    ASSERT_EQ(mapping.open(file.path()), ReadOnlyMapping::Failure::None);
    // Open and having data are separate states: an empty file is open with a null pointer, so
    // callers cannot use data() to tell whether a file is held.
    EXPECT_TRUE(mapping.isOpen());
    EXPECT_EQ(mapping.size(), 0u);
    EXPECT_EQ(mapping.data(), nullptr);
}

TEST(ReadOnlyMapping, AFolderIsRefusedAsAFolder) {
    const TestFolder folder;
    ReadOnlyMapping mapping;
    EXPECT_EQ(mapping.open(folder.string()), ReadOnlyMapping::Failure::IsDirectory);
    EXPECT_FALSE(mapping.isOpen());
    EXPECT_NE(mapping.error().code, 0);
    // The text belongs to the code reported with it, whichever code the system gives for a folder.
    EXPECT_EQ(mapping.error().text, systemErrorText(mapping.error().code));
}

TEST(ReadOnlyMapping, AMissingFileGivesTheSystemsError) {
    const TestFolder folder;
    ReadOnlyMapping mapping;
    EXPECT_EQ(mapping.open(folder / "not-there.bin"), ReadOnlyMapping::Failure::Open);
    EXPECT_FALSE(mapping.isOpen());
    EXPECT_EQ(mapping.error().code, 2);  // ENOENT and ERROR_FILE_NOT_FOUND alike
    EXPECT_EQ(mapping.error().text, systemErrorText(2));
    EXPECT_FALSE(mapping.error().text.empty());
}

TEST(ReadOnlyMapping, AFailedOpenReleasesTheFileHeldBefore) {
    TempFile file("held.bin");
    const std::uint8_t byte = 42;
    ASSERT_TRUE(writeFile(file.path(), std::span(&byte, 1)));
    ReadOnlyMapping mapping;
    ASSERT_EQ(mapping.open(file.path()), ReadOnlyMapping::Failure::None);
    // Reuses the object that already holds a file. The old view must not survive the failure, or a
    // caller could read the earlier file's bytes as the new one's.
    EXPECT_EQ(mapping.open(file.folder() / "not-there.bin"), ReadOnlyMapping::Failure::Open);
    EXPECT_FALSE(mapping.isOpen());
    EXPECT_EQ(mapping.data(), nullptr);
}

TEST(ReadOnlyMapping, KnowsItsFileByAnyPathToIt) {
    const TestFolder folder;
    const std::string file = folder / "same.bin";
    const std::string other = folder / "other.bin";
    const std::uint8_t byte = 7;
    ASSERT_TRUE(writeFile(file, std::span(&byte, 1)));
    // Both files hold the same byte, so equal contents cannot pass for the same file.
    ASSERT_TRUE(writeFile(other, std::span(&byte, 1)));
    ReadOnlyMapping mapping;
    ASSERT_EQ(mapping.open(file), ReadOnlyMapping::Failure::None);
    EXPECT_TRUE(mapping.isSameFile(file));
    // A different spelling of the path, so comparing the strings would not be enough.
    EXPECT_TRUE(mapping.isSameFile(folder / "./same.bin"));
    EXPECT_FALSE(mapping.isSameFile(other));
    // A path that leads to no file answers false.
    EXPECT_FALSE(mapping.isSameFile(folder / "not-there.bin"));
}

#ifndef _WIN32
TEST(ReadOnlyMapping, ANamedPipeOpensAtOnceAsEmpty) {
    TempFile pipe("pipe.qsu");
    // Nobody writes to this pipe, so a plain blocking open for reading would wait forever and hang
    // the test.
    ASSERT_EQ(::mkfifo(pipe.path().c_str(), 0600), 0);
    ReadOnlyMapping mapping;
    EXPECT_EQ(mapping.open(pipe.path()), ReadOnlyMapping::Failure::None);
    EXPECT_EQ(mapping.size(), 0u);
    EXPECT_EQ(mapping.data(), nullptr);
}

TEST(ReadOnlyMapping, AnUnreadableFileGivesTheSystemsError) {
    // Root reads the file whatever its mode, so the open would succeed.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TempFile file("locked.bin");
    const std::uint8_t byte = 1;
    ASSERT_TRUE(writeFile(file.path(), std::span(&byte, 1)));
    ASSERT_EQ(::chmod(file.path().c_str(), 0), 0);
    ReadOnlyMapping mapping;
    EXPECT_EQ(mapping.open(file.path()), ReadOnlyMapping::Failure::Open);
    EXPECT_EQ(mapping.error().code, EACCES);
    EXPECT_EQ(mapping.error().text, systemErrorText(EACCES));
}
#endif

TEST(ReadOnlyMapping, MovingHandsOverTheView) {
    TempFile file("moved.bin");
    const std::uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(writeFile(file.path(), bytes));
    ReadOnlyMapping first;
    ASSERT_EQ(first.open(file.path()), ReadOnlyMapping::Failure::None);
    // Kept to show that both moves below pass on this very address instead of mapping the file
    // again.
    const std::uint8_t* view = first.data();
    ReadOnlyMapping second(std::move(first));
    EXPECT_EQ(second.data(), view);
    EXPECT_EQ(second.size(), 3u);
    ReadOnlyMapping third;
    // Move assignment is checked apart from move construction above.
    third = std::move(second);
    EXPECT_EQ(third.data(), view);
    EXPECT_EQ(third.data()[2], 3);
}

TEST(SystemErrorText, IsTheSystemsTextWithoutALineBreak) {
    for (const int code : {2, 3, 5}) {
        SCOPED_TRACE(code);
        const std::string text = systemErrorText(code);
        EXPECT_FALSE(text.empty());
        EXPECT_FALSE(endsWithLineBreak(text));
    }
    // Rules out one fixed text that would pass the loop for every code.
    EXPECT_NE(systemErrorText(2), systemErrorText(5));
}

TEST(OutputFileMapping, IsSizedOnlyOnce) {
    TempFile file("once.bin");
    OutputFile output;
    // Mapping before create is a mistake in the order of calls, not a system error, so the failure
    // is of kind Usage and carries no system code.
    const Result<std::uint8_t*> early = output.map(10);  // nothing created yet
    ASSERT_FALSE(early.ok());
    EXPECT_EQ(early.failure().kind, FailureKind::Usage);
    EXPECT_FALSE(early.failure().systemCode.has_value());
    ASSERT_TRUE(output.create(file.path()));
    ASSERT_TRUE(output.map(10).ok());
    // The second size is refused and the first stays in force. The output remains usable too:
    // finish succeeds and leaves 10 bytes, not 20.
    const Result<std::uint8_t*> again = output.map(20);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.failure().kind, FailureKind::Usage);
    EXPECT_EQ(output.size(), 10u);
    EXPECT_TRUE(output.finish());
    EXPECT_EQ(std::filesystem::file_size(file.path()), 10u);
}

TEST(OutputFileMapping, CreateInAMissingFolderFails) {
    const TestFolder folder;
    OutputFile output;
    const std::string path = folder / "no-such-folder/out.bin";
    const Outcome created = output.create(path);
    ASSERT_FALSE(created);
    EXPECT_FALSE(output.isCreated());
    // Checked first because the next line dereferences the optional code.
    ASSERT_TRUE(created.failure().systemCode.has_value());
    EXPECT_EQ(created.failure().text, systemErrorText(*created.failure().systemCode));
}

TEST(OutputFileMapping, CreateOverAFolderFails) {
    const TestFolder folder;
    OutputFile output;
    EXPECT_FALSE(output.create(folder.string()));
    EXPECT_FALSE(output.isCreated());
    // The refused create must leave the folder in place.
    EXPECT_TRUE(std::filesystem::is_directory(folder.path()));
}

}  // namespace
}  // namespace cartolux
