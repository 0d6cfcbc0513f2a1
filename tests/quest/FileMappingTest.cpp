/*
 * Exercises the read-only and the writable file mapping on real files in temporary folders,
 * together with the system error text that both report. A read-only mapping is opened, read
 * through its size and pointer, and then closed or moved. A writable one has to be created, sized
 * once and filled through its pointer, and it ends with close, which keeps the file, or discard,
 * which removes it. Written files are checked by reading them back separately. Failures are
 * checked twice over: by the kind the call returns and by the code and text left in error().
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "mapping/FileMapping.h"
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

// The empty check comes first because back() on an empty string is undefined. A carriage return
// counts too, since Windows ends its own message texts with both characters.
bool endsWithLineBreak(const std::string& text) {
    return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

TEST(ReadOnlyMapping, MapsTheWholeFile) {
    TempFile file("mapped.bin");
    // 70,000 bytes run past 64 KiB and stop in the middle of a page, so a size rounded up to whole
    // pages would show.
    std::vector<std::uint8_t> bytes(70000);
    // The i / 256 term shifts the pattern by one in each 256-byte block: byte 0 is 0, byte 256 is
    // 1792 + 1, which the cast cuts to 1. Without it the blocks would all be alike and a view
    // starting a page off would still compare equal.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    ASSERT_TRUE(writeFile(file.path(), bytes));

    ReadOnlyMapping mapping;
    ASSERT_EQ(mapping.open(file.path()), ReadOnlyMapping::Failure::None);
    EXPECT_TRUE(mapping.isOpen());
    // Asserted, not just expected: std::equal below reads bytes.size() bytes from the view and
    // would run past a shorter one.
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

// An empty file is open and yet has a null pointer, so open and closed are told apart by isOpen(),
// not by data().
TEST(ReadOnlyMapping, AnEmptyFileOpensWithoutAView) {
    TempFile file("empty.bin");
    ASSERT_TRUE(writeFile(file.path(), std::span<const std::uint8_t>{}));
    ReadOnlyMapping mapping;
    ASSERT_EQ(mapping.open(file.path()), ReadOnlyMapping::Failure::None);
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
    // Code and text have to belong to the same error, so the text is compared with the one looked
    // up for the stored code.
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

// A new open gives up the file held before even when the new path cannot be opened, so the old
// byte is no longer reachable afterwards.
TEST(ReadOnlyMapping, AFailedOpenReleasesTheFileHeldBefore) {
    TempFile file("held.bin");
    const std::uint8_t byte = 42;
    ASSERT_TRUE(writeFile(file.path(), std::span(&byte, 1)));
    ReadOnlyMapping mapping;
    ASSERT_EQ(mapping.open(file.path()), ReadOnlyMapping::Failure::None);
    EXPECT_EQ(mapping.open(file.folder() / "not-there.bin"), ReadOnlyMapping::Failure::Open);
    EXPECT_FALSE(mapping.isOpen());
    EXPECT_EQ(mapping.data(), nullptr);
}

// Both files hold the same single byte, so comparing contents would wrongly match other.bin, and
// "./same.bin" is spelled differently, so comparing path strings would wrongly reject it. A path
// that names nothing answers false.
TEST(ReadOnlyMapping, KnowsItsFileByAnyPathToIt) {
    const TestFolder folder;
    const std::string file = folder / "same.bin";
    const std::string other = folder / "other.bin";
    const std::uint8_t byte = 7;
    ASSERT_TRUE(writeFile(file, std::span(&byte, 1)));
    ASSERT_TRUE(writeFile(other, std::span(&byte, 1)));
    ReadOnlyMapping mapping;
    ASSERT_EQ(mapping.open(file), ReadOnlyMapping::Failure::None);
    EXPECT_TRUE(mapping.isSameFile(file));
    EXPECT_TRUE(mapping.isSameFile(folder / "./same.bin"));
    EXPECT_FALSE(mapping.isSameFile(other));
    EXPECT_FALSE(mapping.isSameFile(folder / "not-there.bin"));
}

#ifndef _WIN32
// Opening a pipe for reading normally waits for a writer, and none comes here: an open that blocks
// would hang this test instead of failing it.
TEST(ReadOnlyMapping, ANamedPipeOpensAtOnceAsEmpty) {
    TempFile pipe("pipe.qsu");
    ASSERT_EQ(::mkfifo(pipe.path().c_str(), 0600), 0);
    ReadOnlyMapping mapping;
    EXPECT_EQ(mapping.open(pipe.path()), ReadOnlyMapping::Failure::None);
    EXPECT_EQ(mapping.size(), 0u);
    EXPECT_EQ(mapping.data(), nullptr);
}

TEST(ReadOnlyMapping, AnUnreadableFileGivesTheSystemsError) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TempFile file("locked.bin");
    const std::uint8_t byte = 1;
    ASSERT_TRUE(writeFile(file.path(), std::span(&byte, 1)));
    // Mode 0 takes the read permission from the owner as well, which is what makes the open fail
    // with EACCES.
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
    // Kept to show that both the move constructor and the move assignment pass on the view itself:
    // the address stays the same, where mapping the file again could give another one.
    const std::uint8_t* view = first.data();
    ReadOnlyMapping second(std::move(first));
    EXPECT_EQ(second.data(), view);
    EXPECT_EQ(second.size(), 3u);
    ReadOnlyMapping third;
    third = std::move(second);
    EXPECT_EQ(third.data(), view);
    EXPECT_EQ(third.data()[2], 3);
}

TEST(SystemErrorText, IsTheSystemsTextWithoutALineBreak) {
    // These three codes name an error on Windows and on POSIX systems alike, so one list serves
    // both builds.
    for (const int code : {2, 3, 5}) {
        SCOPED_TRACE(code);
        const std::string text = systemErrorText(code);
        EXPECT_FALSE(text.empty());
        EXPECT_FALSE(endsWithLineBreak(text));
    }
    // Rules out one fixed text given for every code.
    EXPECT_NE(systemErrorText(2), systemErrorText(5));
}

TEST(WritableMapping, WritesInPlaceAndFlushesOnClose) {
    TempFile file("out.bin");
    WritableMapping output;
    ASSERT_EQ(output.create(file.path()), WritableMapping::Failure::None);
    EXPECT_TRUE(output.isCreated());
    ASSERT_EQ(output.setSize(100000), WritableMapping::Failure::None);
    EXPECT_EQ(output.size(), 100000u);
    ASSERT_NE(output.data(), nullptr);
    // 251 is prime, so the pattern does not fall into step with pages, whose sizes are powers of
    // two.
    for (std::size_t i = 0; i < 100000; ++i) output.data()[i] = static_cast<std::uint8_t>(i % 251);
    output.close();
    EXPECT_FALSE(output.isCreated());

    ReadOnlyMapping check;
    ASSERT_EQ(check.open(file.path()), ReadOnlyMapping::Failure::None);
    ASSERT_EQ(check.size(), 100000u);
    // Steps of 997 sample 101 places, the last at 99,700. The file's final byte is therefore
    // checked on its own below: 99,999 % 251 is 101.
    for (std::size_t i = 0; i < 100000; i += 997) ASSERT_EQ(check.data()[i], i % 251) << i;
    EXPECT_EQ(check.data()[99999], 99999 % 251);
}

// The old file is far longer than the new one, 5,000 bytes against 10, so anything left of it
// would show as extra 0xEE bytes.
TEST(WritableMapping, ReplacesAnExistingFile) {
    TempFile file("replaced.bin");
    const std::vector<std::uint8_t> old(5000, 0xEE);
    ASSERT_TRUE(writeFile(file.path(), old));
    WritableMapping output;
    ASSERT_EQ(output.create(file.path()), WritableMapping::Failure::None);
    ASSERT_EQ(output.setSize(10), WritableMapping::Failure::None);
    for (std::uint8_t i = 0; i < 10; ++i) output.data()[i] = i;
    output.close();
    EXPECT_EQ(readFile(file.path()), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(WritableMapping, DiscardRemovesTheFile) {
    TempFile file("discarded.bin");
    WritableMapping output;
    ASSERT_EQ(output.create(file.path()), WritableMapping::Failure::None);
    ASSERT_EQ(output.setSize(4096), WritableMapping::Failure::None);
    output.data()[0] = 1;
    output.discard();
    EXPECT_FALSE(output.isCreated());
    EXPECT_FALSE(std::filesystem::exists(file.path()));
    output.discard();  // nothing left to release
}

TEST(WritableMapping, SizeZeroGivesAnEmptyFileWithoutAView) {
    TempFile file("zero.bin");
    WritableMapping output;
    ASSERT_EQ(output.create(file.path()), WritableMapping::Failure::None);
    // Neither system can map zero bytes, so this size has to succeed without a view.
    EXPECT_EQ(output.setSize(0), WritableMapping::Failure::None);
    EXPECT_EQ(output.data(), nullptr);
    output.close();
    EXPECT_EQ(std::filesystem::file_size(file.path()), 0u);
}

TEST(WritableMapping, IsSizedOnlyOnce) {
    TempFile file("once.bin");
    WritableMapping output;
    EXPECT_EQ(output.setSize(10), WritableMapping::Failure::Size);  // nothing created yet
    EXPECT_NE(output.error().code, 0);
    ASSERT_EQ(output.create(file.path()), WritableMapping::Failure::None);
    ASSERT_EQ(output.setSize(10), WritableMapping::Failure::None);
    // The refused second call leaves the first in force: size() and the file on disk both stay at
    // 10 bytes.
    EXPECT_EQ(output.setSize(20), WritableMapping::Failure::Size);
    EXPECT_EQ(output.size(), 10u);
    output.close();
    EXPECT_EQ(std::filesystem::file_size(file.path()), 10u);
}

TEST(WritableMapping, CreateInAMissingFolderFails) {
    const TestFolder folder;
    WritableMapping output;
    const std::string path = folder / "no-such-folder/out.bin";
    EXPECT_EQ(output.create(path), WritableMapping::Failure::Create);
    EXPECT_FALSE(output.isCreated());
    // The code is not compared with a fixed number, because Windows and POSIX number an absent
    // folder differently (3 and 2).
    EXPECT_NE(output.error().code, 0);
    EXPECT_EQ(output.error().text, systemErrorText(output.error().code));
}

TEST(WritableMapping, CreateOverAFolderFails) {
    const TestFolder folder;
    WritableMapping output;
    EXPECT_EQ(output.create(folder.string()), WritableMapping::Failure::Create);
    EXPECT_FALSE(output.isCreated());
    // The failed create must not have removed or replaced the folder.
    EXPECT_TRUE(std::filesystem::is_directory(folder.path()));
}

}  // namespace
}  // namespace cartolux
