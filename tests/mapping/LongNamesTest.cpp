// Names as long as the file system takes: a file or folder whose name fits
// is written, through a new file or folder beside it whose own name fits
// too; two long names with the same start keep apart.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mapping/NativePath.h"
#include "mapping/OutputFile.h"
#include "mapping/OutputFilePlatform.h"
#include "mapping/OutputFolder.h"
#include "tests/support/Files.h"
#include "tests/support/TestFolder.h"

namespace cartolux {
namespace {

namespace fs = std::filesystem;

// A name of exactly `bytes` bytes: 'é' (two bytes) as far as it goes, then
// 'a'. On Windows 'a' alone: Wine, which keeps names in UTF-8 on its host,
// refuses some names of two-byte letters near that length which Windows
// itself takes (the cut keeping letters whole is checked on every system
// below).
std::string nameOf(std::size_t bytes, const std::string& end = "") {
    std::string name;
#ifndef _WIN32
    while (name.size() + 2 + end.size() <= bytes) name += "\xC3\xA9";
#endif
    while (name.size() + end.size() < bytes) name += 'a';
    return name + end;
}

// Whole-file reads and writes by UTF-8 names, on every system.
std::string readAll(const std::string& path) {
    std::ifstream in(nativePath(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
bool writeAll(const std::string& path, const std::string& text) {
    std::ofstream out(nativePath(path), std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

const std::vector<std::size_t> kLengths = {40, 205, 206, 212, 230, 254, 255};

TEST(LongNamesTest, AFileWhoseNameFitsIsWritten) {
    const test::TestFolder folder;
    for (const std::size_t length : kLengths) {
        SCOPED_TRACE(length);
        const std::string target = folder / nameOf(length, ".png");
        for (const char* text : {"first", "second"}) {  // new, then replacing
            OutputFile file;
            Outcome out = file.create(target);
            ASSERT_TRUE(out) << out.failure().text;
            EXPECT_LE(nativeText(nativePath(file.temporaryPath()).filename()).size(),
                      kLongestFileName);
            out = file.write({reinterpret_cast<const std::uint8_t*>(text), 5});
            if (out) out = file.finish();
            ASSERT_TRUE(out) << out.failure().text;
            EXPECT_EQ(readAll(target), std::string(text, 5));
        }
    }
    EXPECT_EQ(test::contentsOf(folder.path()).size(), kLengths.size());
}

TEST(LongNamesTest, AFolderWhoseNameFitsIsBuiltAndSwappedIn) {
    const test::TestFolder folder;
    for (const std::size_t length : kLengths) {
        SCOPED_TRACE(length);
        const std::string target = folder / nameOf(length);
        for (const char* text : {"first", "second"}) {
            OutputFolder building;
            Outcome out = building.create(target);
            ASSERT_TRUE(out) << out.failure().text;
            ASSERT_TRUE(writeAll(building.path() + "/file", text));
            out = building.finish();
            ASSERT_TRUE(out) << out.failure().text;
            EXPECT_FALSE(building.leftoverFailure());
            EXPECT_EQ(readAll(target + "/file"), text);
        }
    }
    // Nothing but the folders themselves is left.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, kLengths.size());
}

TEST(LongNamesTest, TwoLongNamesWithTheSameStartHaveTheirOwnNewFiles) {
    const test::TestFolder folder;
    std::string letters;
    for (int i = 0; i < 124; ++i) letters += "\xC3\xA9";
    const fs::path first = folder.path() / nativePath(letters + "a1");
    const fs::path second = folder.path() / nativePath(letters + "a2");
    const std::string a = nativeText(nativePath(output::newTemporaryName(first)).filename());
    const std::string b = nativeText(nativePath(output::newTemporaryName(second)).filename());
    const std::size_t mark = a.find(kTemporaryOutputMark);
    ASSERT_NE(mark, std::string::npos);
    EXPECT_NE(a.substr(0, mark), b.substr(0, b.find(kTemporaryOutputMark)));
    // The cut keeps every letter whole.
    EXPECT_EQ(utf8FromWide(wideFromUtf8(a)), a);
}

}  // namespace
}  // namespace cartolux
