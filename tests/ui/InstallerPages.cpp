#include "platform/WindowsHeaders.h"

#include "tests/ui/InstallerPages.h"

#include <cstdio>
#include <vector>

#include "tests/ui/UiDriver.h"

namespace cartolux::driver {

namespace {

// The installer's own window's parts: the default button, the folder
// page's field, the page's heading.
constexpr int kNextButton = IDOK;
constexpr int kFolderField = 1019;
constexpr int kHeaderTitle = 1037;
constexpr int kPollMs = 100;
constexpr int kSettleMs = 500;
constexpr int kPagesTimeoutMs = 120000;

std::vector<HWND> childrenOf(HWND parent) {
    std::vector<HWND> windows;
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// The last page's "Run ..." box, which would start the program.
HWND runBox(HWND installer) {
    for (HWND child : childrenOf(installer)) {
        char name[32] = {};
        GetClassNameA(child, name, sizeof name);
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        const bool checkBox =
            (style & BS_TYPEMASK) == BS_AUTOCHECKBOX || (style & BS_TYPEMASK) == BS_CHECKBOX;
        if (std::string(name) == "Button" && checkBox && IsWindowVisible(child) &&
            text(child).find("Run") != std::string::npos)
            return child;
    }
    return nullptr;
}

struct PageWalk {
    std::string offered;  // the folder page's text, once seen
    bool finished = false;
};

// The folder page's field, in the page made beside the installer's frame.
HWND folderField(HWND installer) {
    for (HWND child : childrenOf(installer))
        if (GetDlgCtrlID(child) == kFolderField && IsWindowVisible(child)) return child;
    return nullptr;
}

// A page as a person tells it from the last: its heading and its button's
// word (a new page may take the old one's window handle).
std::string pageKey(HWND installer, HWND next) {
    return text(GetDlgItem(installer, kHeaderTitle)) + "|" + text(next);
}

// Presses the default button once a new page shows; reads the folder page
// and clears the last page's box before its button.
bool walkPages(HWND installer, const PROCESS_INFORMATION& process, PageWalk& walk) {
    std::string handled;
    for (int waited = 0; waited < kPagesTimeoutMs; waited += kPollMs) {
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) return walk.finished;
        Sleep(kPollMs);
        const HWND next = GetDlgItem(installer, kNextButton);
        if (!next || !IsWindowEnabled(next) || pageKey(installer, next) == handled) continue;
        // The heading changes before the page is made: let it be made.
        Sleep(kSettleMs);
        if (const HWND field = folderField(installer)) walk.offered = text(field);
        if (const HWND box = runBox(installer)) {
            SendMessageA(box, BM_SETCHECK, BST_UNCHECKED, 0);
            walk.finished = true;
        }
        handled = pageKey(installer, next);
        PostMessageA(next, BM_CLICK, 0, 0);
    }
    return false;
}

}  // namespace

int installInteractively(const std::string& setup, const std::string& modeSwitch,
                         const std::string& folder) {
    PROCESS_INFORMATION process{};
    if (!startProcess(windowsPath(setup), modeSwitch + " /D=" + folder, process)) {
        std::fprintf(stderr, "the installer did not start\n");
        return 3;
    }
    const HWND installer = waitForWindow(process.dwProcessId, "#32770", nullptr, nullptr, 90000);
    PageWalk walk;
    const bool walked = installer && walkPages(installer, process, walk);
    const int code = waitForExit(process);
    if (code < 0) TerminateProcess(process.hProcess, 1);
    closeProcess(process);
    if (!walked) {
        std::fprintf(stderr, "the installer's pages did not run to their end\n");
        return 4;
    }
    if (walk.offered != folder) {
        std::fprintf(stderr, "the folder page offered '%s', not '%s'\n", walk.offered.c_str(),
                     folder.c_str());
        return 5;
    }
    if (code != 0) {
        std::fprintf(stderr, "the installer ended with %d\n", code);
        return 6;
    }
    return 0;
}

}  // namespace cartolux::driver
