// Cartolux.exe as a person uses it: started as a process, an export opened
// through the real open-file dialog, choices made, "generate!" pressed, the
// bitmap compared with the command line's for the same choices, and Escape.

#include "platform/WindowsHeaders.h"

#include <gtest/gtest.h>

#include "resources/resource.h"
#include "tests/ui/UiDriver.h"
#include "tests/ui/UiTestSupport.h"

#ifndef CARTOLUX_CLI_PATH
#include "quest/QuestExport.h"
#include "tests/support/PictureRuns.h"
#endif

namespace cartolux {
namespace {

using test::TempFile;

constexpr const char* kMainCaption = "Cartolux v1.92b183";

// The same choices on the command line, or, without it, through the core.
void renderReference(const std::string& questPath, const std::string& output) {
#ifdef CARTOLUX_CLI_PATH
    PROCESS_INFORMATION cli{};
    const std::string arguments =
        "render \"" + questPath +
        "\" --dmap 7 --palette 2 --layers 2,5 --items --exclude 1D -o \"" + output + "\"";
    ASSERT_TRUE(driver::startProcess(driver::windowsPath(CARTOLUX_CLI_PATH), arguments, cli));
    EXPECT_EQ(driver::waitForExit(cli), 0);
    driver::closeProcess(cli);
#else
    QuestExport quest;
    ASSERT_TRUE(quest.open(questPath).accepted());
    PictureContent content;
    content.dmap = 7;
    content.palette = PaletteSource::Level;
    content.levelPalette = 2;
    content.passes.items = true;
    content.passes.layers = {false, true, false, false, true, false};
    for (int s = 0; s < 128; ++s) content.screens[s] = !(s % 16 < 12 || s == 29);
    ASSERT_EQ(kindOf(generate(quest, content, output)), "Written");
#endif
}

// Ends the program if a failed check left it running.
struct ProgramGuard {
    PROCESS_INFORMATION& process;
    ~ProgramGuard() {
        if (process.hProcess && WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 1);
        driver::closeProcess(process);
    }
};

TEST(EndToEndTest, OpenChooseGenerateAndEscapeThroughTheRealProgram) {
    TempFile questFile("e2e-quest.qsu");
    TempFile guiOutput("e2e-gui.bmp");
    TempFile referenceOutput("e2e-reference.bmp");
    ASSERT_TRUE(test::sampleQuest().writeTo(questFile.path()));

    // Arguments on the command line change nothing.
    PROCESS_INFORMATION program{};
    ASSERT_TRUE(driver::startProcess(driver::windowsPath(CARTOLUX_EXE_PATH),
                                     "ignored \"quoted argument\"", program));
    const ProgramGuard guard{program};
    const DWORD pid = program.dwProcessId;
    // The first window of a fresh Wine prefix can take long to appear.
    const HWND main = driver::waitForWindow(pid, "#32770", kMainCaption, nullptr, 90000);
    ASSERT_NE(main, nullptr);
    const auto item = [main](int id) { return GetDlgItem(main, id); };

    ASSERT_TRUE(driver::openThroughFileDialog(main, pid, questFile.path()));
    // DMap 7, the cave: columns 12 to 15; leave screen 29 (row 1, column 13) out.
    driver::chooseListEntry(main, IDC_DMAP_LIST, 2);
    ASSERT_TRUE(IsWindowEnabled(item(IDC_GRID_FIRST + 29)));
    SendMessageA(item(IDC_GRID_FIRST + 29), BM_CLICK, 0, 0);
    SendMessageA(item(1012), BM_CLICK, 0, 0);
    SendMessageA(item(1015), BM_CLICK, 0, 0);
    SendMessageA(item(IDC_ITEMS), BM_CLICK, 0, 0);
    SendMessageA(item(IDC_ARBITRARY_PALETTE), BM_CLICK, 0, 0);
    ASSERT_TRUE(IsWindowEnabled(item(IDC_PALETTE_LIST)));
    driver::chooseListEntry(main, IDC_PALETTE_LIST, 2);  // "02 - Dawn"
    SendMessageA(item(IDC_OUTPUT_PATH), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(guiOutput.path().c_str()));
    const std::string shownPath = driver::text(item(IDC_OUTPUT_PATH));

    PostMessageA(item(IDC_GENERATE), BM_CLICK, 0, 0);
    const HWND box = driver::waitForWindow(pid, "#32770", "Output Complete", main);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(driver::messageBoxText(box), shownPath + " successfully written.");
    EXPECT_FALSE(driver::messageBoxHasIcon(box));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    for (int waited = 0; IsWindow(box) && waited < driver::kWaitMs; waited += 100) Sleep(100);

    renderReference(questFile.path(), referenceOutput.path());
    const std::vector<std::uint8_t> written = test::readFile(guiOutput.path());
    // The cave's window, grid columns 12 to 15, all eight rows: 1024 x 1408.
    ASSERT_GE(written.size(), 26u);
    const auto u32 = [&](std::size_t at) {
        return written[at] | written[at + 1] << 8 | written[at + 2] << 16 | written[at + 3] << 24;
    };
    EXPECT_EQ(u32(18), 1024);
    EXPECT_EQ(u32(22), 1408);
    EXPECT_TRUE(written == test::readFile(referenceOutput.path()));

    PostMessageA(item(IDC_OPEN), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(driver::waitForExit(program), 2);
}

}  // namespace
}  // namespace cartolux
