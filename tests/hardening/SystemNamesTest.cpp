// Names the file systems treat apart: Windows' device names, and paths held
// as UTF-8 handed to the file-system library and the wide system calls.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "mapping/DeviceNames.h"
#include "mapping/NativePath.h"
#include "mapping/OutputFile.h"

namespace cartolux {
namespace {

// Pins down how paths are judged and converted before they reach the system. One group of tests
// feeds paths to the device-name search and checks which part it reports, then that the message
// built on it names that part. The other converts text between UTF-8 and wide strings in both
// directions, with malformed bytes going in one direction only. On Windows two more tests carry
// the results through to path objects and to an output's creation.
TEST(DeviceNamesTest, NamesAreFoundWithAnyExtensionAndCaseInAnyPart) {
    struct Case {
        const char* path;
        // The matching part exactly as the path spells it, without its folders, or nullopt when no
        // part matches.
        std::optional<std::string> device;
    };
    const Case cases[] = {
        {"aux.png", "aux.png"},          {"COM1.png", "COM1.png"},
        {"nul.bmp", "nul.bmp"},          {"Con", "Con"},
        {"prn.tar.png", "prn.tar.png"},  {"lpt9", "lpt9"},
        {"AUX .png", "AUX .png"},        {"CONOUT$", "CONOUT$"},
        {"pics/Com3.bmp", "Com3.bmp"},   {"pics\\nul\\map.png", "nul"},
        {"C:\\out\\aux", "aux"},         {"com0.png", std::nullopt},
        {"com10.png", std::nullopt},     {"lpt.png", std::nullopt},
        {"auxiliary.png", std::nullopt}, {"my-con.png", std::nullopt},
        {"nul_map.bmp", std::nullopt},   {"", std::nullopt},
        {"pics/", std::nullopt},         {"caf\xc3\xa9/x.png", std::nullopt},
        {"\\\\.\\NUL", std::nullopt},    {"\\\\?\\C:\\out\\aux.png", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(deviceNameIn(c.path), c.device);
    }
}

TEST(DeviceNamesTest, TheMessageNamesTheFile) {
    EXPECT_EQ(deviceNameMessage("out/COM1.png"),
              "the name COM1.png is a device name on Windows; give another name");
    EXPECT_FALSE(deviceNameMessage("out/map.png").has_value());
}

TEST(NativePathTest, Utf8AndUtf16ConvertBothWays) {
    struct Case {
        const char* utf8;
        std::wstring wide;
    };
    // The last row lies beyond U+FFFF, so it is one wide character where wchar_t has 32 bits and a
    // surrogate pair on Windows.
    const Case cases[] = {
        {"", L""},
        {"map.png", L"map.png"},
        {"caf\xc3\xa9", L"caf\u00e9"},
        {"\xe6\x97\xa5\xe6\x9c\xac", L"\u65e5\u672c"},
        {"\xf0\x9f\x97\xba", L"\U0001F5FA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(wideFromUtf8(c.utf8), c.wide);
        EXPECT_EQ(utf8FromWide(c.wide), c.utf8);
        EXPECT_EQ(nativeText(nativePath(c.utf8)), c.utf8);
    }
}

TEST(NativePathTest, BrokenSequencesBecomeReplacementCharacters) {
    const std::wstring replacement(1, static_cast<wchar_t>(0xFFFD));
    // The literal is split because a hex escape takes every hex digit after it, and "b" is one.
    EXPECT_EQ(wideFromUtf8("a\xff"
                           "b"),
              L"a" + replacement + L"b");
    EXPECT_EQ(wideFromUtf8("\xc3"), replacement);                                      // cut short
    EXPECT_EQ(wideFromUtf8("\xc0\xaf"), replacement + replacement);                    // overlong
    // One replacement stands for each rejected byte, not for the whole sequence: three bytes give
    // three.
    EXPECT_EQ(wideFromUtf8("\xed\xa0\x80"), replacement + replacement + replacement);  // surrogate
}

#ifdef _WIN32
TEST(NativePathTest, TheLibraryGetsTheLettersOnWindows) {
    EXPECT_EQ(nativePath("caf\xc3\xa9\\\xe6\x97\xa5\xe6\x9c\xac.png").wstring(),
              L"caf\u00e9\\\u65e5\u672c.png");
    EXPECT_EQ(genericText(nativePath("a\\b/c")), "a/b/c");
}

TEST(DeviceNamesTest, AnOutputWithADeviceNameIsRefusedBeforeAnythingIsWritten) {
    for (const char* name : {"aux.png", "COM1.png", "nul.bmp", "CON"}) {
        SCOPED_TRACE(name);
        OutputFile file;
        const Outcome created = file.create(name, {});
        // Stops here if creation succeeded, since the next check reads the failure.
        ASSERT_FALSE(created);
        EXPECT_NE(created.failure().text.find("is a device name on Windows; give another name"),
                  std::string::npos)
            << created.failure().text;
        EXPECT_FALSE(isStreamTarget(name));
    }
}
#endif

}  // namespace
}  // namespace cartolux
