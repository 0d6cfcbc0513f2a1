// Start-up: the main window run by the shell with the start-up show command,
// exit code 2 after Escape, 0 when the window cannot be made.

#include <gtest/gtest.h>

#include "app/Application.h"
#include "resources/resource.h"
#include "shell/AppModule.h"
#include "tests/ui/UiTestSupport.h"

namespace cartolux {
namespace {

// Each search continues after the window found before, so a Cartolux window of another process is
// passed over until one of this process turns up or none is left.
HWND ownMainWindow() {
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, "#32770", "Cartolux v1.92b183"))) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (pid == GetCurrentProcessId()) return window;
    }
    return nullptr;
}

struct Seen {
    bool found = false;
    bool iconic = false;
};
// Global because the timer callbacks capture nothing, as a plain function pointer requires.
Seen seen;

TEST(ApplicationTest, RunsTheMainWindowAsShownAndEndsWithTwoAfterEscape) {
    test::initCommonControls();
    seen = {};
    // runMainWindow does not return while the window is open, so the test acts from timers. This
    // one looks every 100 ms until the window exists, then stops itself, notes its state and posts
    // the Escape that ends the run.
    const UINT_PTR watcher = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
        const HWND main = ownMainWindow();
        if (!main) return;
        KillTimer(nullptr, id);
        seen.found = true;
        seen.iconic = IsIconic(main) != FALSE;
        PostMessageA(GetDlgItem(main, IDC_OPEN), WM_KEYDOWN, VK_ESCAPE, 0);
    });
    // After 15 seconds this posts a quit message, so that a window that never appears or never
    // closes does not hang the test.
    const UINT_PTR giveUp =
        SetTimer(nullptr, 0, 15000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(99); });
    // The unusual show command lets the iconic check below prove that it reached the window.
    EXPECT_EQ(runMainWindow(SW_SHOWMINNOACTIVE), 2);
    KillTimer(nullptr, watcher);
    KillTimer(nullptr, giveUp);
    EXPECT_TRUE(seen.found);
    EXPECT_TRUE(seen.iconic);
    EXPECT_EQ(currentLoop(), nullptr);  // the loop left the table
    EXPECT_EQ(ownMainWindow(), nullptr);
}

TEST(ApplicationTest, EndsWithZeroWhenTheWindowCannotBeCreated) {
    // A module without the templates.
    initModule(GetModuleHandleA("kernel32.dll"));
    EXPECT_EQ(runMainWindow(SW_SHOWNORMAL), 0);
    termModule();
    EXPECT_EQ(currentLoop(), nullptr);
}

TEST(ApplicationTest, ShowCommandComesFromTheStartUpInformationWhenItIsGiven) {
    STARTUPINFOA info{};
    EXPECT_EQ(startUpShowCommand(info), SW_SHOWDEFAULT);
    info.wShowWindow = SW_SHOWMINIMIZED;
    EXPECT_EQ(startUpShowCommand(info), SW_SHOWDEFAULT);
    // wShowWindow counts only with this flag: the same minimized value gave the default one line
    // earlier.
    info.dwFlags = STARTF_USESHOWWINDOW;
    EXPECT_EQ(startUpShowCommand(info), SW_SHOWMINIMIZED);
}

// Icon 128: a 32 x 32 and a 16 x 16 image of 16 colours each.
TEST(ResourcesTest, IconHasTwoSixteenColourImages) {
    // Type 14 is RT_GROUP_ICON, the directory that lists the images, not an image itself.
    const HRSRC found =
        FindResourceA(nullptr, MAKEINTRESOURCEA(IDI_CARTOLUX), MAKEINTRESOURCEA(14));
    ASSERT_NE(found, nullptr);
    const auto* group = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_NE(group, nullptr);
    // A little-endian word at offset 4, so bytes 2 and 0 give 2; the 14-byte entries start at
    // offset 6.
    const int count = group[4] | group[5] << 8;
    ASSERT_EQ(count, 2);
    for (int i = 0; i < count; ++i) {
        const BYTE* entry =
            group + 6 + 14 * i;  // width, height, colours, reserved, planes, bits, ...
        SCOPED_TRACE(i);
        EXPECT_EQ(entry[0], i == 0 ? 32 : 16);
        EXPECT_EQ(entry[1], i == 0 ? 32 : 16);
        EXPECT_EQ(entry[2], 16);
        EXPECT_EQ(entry[6] | entry[7] << 8, 4);
    }
}

TEST(ResourcesTest, VersionResourceNamesTheProgram) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    ASSERT_GT(size, 0u);
    std::string data(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, data.data()));
    char* name = nullptr;
    UINT length = 0;
    // The query gives a pointer into data, which must therefore outlive name. The block 040904B0
    // is US English with the Unicode code page.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\ProductName",
                               reinterpret_cast<void**>(&name), &length));
    EXPECT_STREQ(name, "Cartolux");
}

}  // namespace
}  // namespace cartolux
