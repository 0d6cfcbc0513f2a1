// For the documentation's screenshot: writes the sample export, or starts
// Cartolux.exe with an export opened through its open-file dialog and keeps
// it so until a stop file appears.
//
//   cartolux-ui-driver write-sample QUEST
//   cartolux-ui-driver show EXE QUEST STOPFILE
//   cartolux-ui-driver start-and-close EXE   (the packages' check: the window
//                                            shows, and Escape ends it with 2)
//   cartolux-ui-driver install-interactively SETUP /CurrentUser|/AllUsers FOLDER
//                                            (the packages' check: each page passed
//                                            as offered, the folder page showing FOLDER)

#include "platform/WindowsHeaders.h"

#include <cstdio>
#include <string>

#include "resources/resource.h"
#include "tests/ui/InstallerPages.h"
#include "tests/ui/UiDriver.h"
#include "tests/ui/UiTestSupport.h"

using namespace cartolux;

namespace {

// Ends the program that failed a step, with that step's complaint.
int abandon(PROCESS_INFORMATION& program, const char* what) {
    std::fprintf(stderr, "%s\n", what);
    TerminateProcess(program.hProcess, 1);
    driver::closeProcess(program);
    return 4;
}

// Starts the program and waits for its main window: 0, or the exit code of
// a program that did not start (3) or showed no window (4, and it is ended).
// The first start of a Wine prefix can take long.
int startMainWindow(const std::string& exe, PROCESS_INFORMATION& program, HWND& main) {
    if (!driver::startProcess(driver::windowsPath(exe), "", program)) return 3;
    main =
        driver::waitForWindow(program.dwProcessId, "#32770", "Cartolux v1.92b183", nullptr, 90000);
    return main ? 0 : abandon(program, "the main window did not appear");
}

// Escape ends the program with 2, the code of a window closed by its user.
int closeByEscape(HWND main, PROCESS_INFORMATION& program) {
    PostMessageA(GetDlgItem(main, IDC_OPEN), WM_KEYDOWN, VK_ESCAPE, 0);
    const int code = driver::waitForExit(program);
    driver::closeProcess(program);
    if (code != 2) std::fprintf(stderr, "the program ended with %d, not 2\n", code);
    return code == 2 ? 0 : 5;
}

int show(const std::string& exe, const std::string& quest, const std::string& stopFile) {
    PROCESS_INFORMATION program{};
    HWND main = nullptr;
    if (const int failed = startMainWindow(exe, program, main)) return failed;
    if (!driver::openThroughFileDialog(main, program.dwProcessId, driver::windowsPath(quest)))
        return abandon(program, "the export could not be opened through the file dialog");
    std::printf("ready\n");
    std::fflush(stdout);
    const std::string stop = driver::windowsPath(stopFile);
    for (int waited = 0; waited < 120000; waited += 200) {
        if (GetFileAttributesA(stop.c_str()) != INVALID_FILE_ATTRIBUTES) break;
        Sleep(200);
    }
    return closeByEscape(main, program);
}

int startAndClose(const std::string& exe) {
    PROCESS_INFORMATION program{};
    HWND main = nullptr;
    if (const int failed = startMainWindow(exe, program, main)) return failed;
    return closeByEscape(main, program);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "write-sample" && argc == 3)
        return test::sampleQuest().writeTo(driver::windowsPath(argv[2])) ? 0 : 1;
    if (command == "show" && argc == 5) return show(argv[2], argv[3], argv[4]);
    if (command == "start-and-close" && argc == 3) return startAndClose(argv[2]);
    if (command == "install-interactively" && argc == 5)
        return driver::installInteractively(argv[2], argv[3], argv[4]);
    std::fprintf(stderr,
                 "usage: cartolux-ui-driver write-sample QUEST | show EXE QUEST STOPFILE | "
                 "start-and-close EXE | install-interactively SETUP MODE FOLDER\n");
    return 2;
}
