/*
 * Operates a program in another process through window messages and process handles. startProcess
 * fills a PROCESS_INFORMATION: its process id selects the windows to look for, and its handles
 * stay open until closeProcess. Because the other process runs at its own pace, windows, dialog
 * controls and the result of opening an export are polled with a time limit.
 */
#include "tests/ui/UiDriver.h"

#include <vector>

#include "resources/resource.h"

namespace cartolux::driver {

namespace {

constexpr int kPollMs = 100;
constexpr int kFileNameComboId = 1148;

// Carried through EnumWindows as its LPARAM: waitForWindow fills in the conditions and matchWindow
// sets `found`. A null title accepts any caption.
struct WindowQuery {
    DWORD pid;
    const char* className;
    const char* title;
    HWND except;
    HWND found = nullptr;
};

std::string classOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

BOOL CALLBACK matchWindow(HWND window, LPARAM parameter) {
    auto& query = *reinterpret_cast<WindowQuery*>(parameter);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // TRUE continues the enumeration. The caption is compared last because reading it sends a
    // message and waits for the other process to answer.
    if (pid != query.pid || window == query.except || !IsWindowVisible(window)) return TRUE;
    if (classOf(window) != query.className) return TRUE;
    if (query.title && text(window) != query.title) return TRUE;
    query.found = window;
    return FALSE;
}

// EnumChildWindows also visits nested children, so an edit field deep inside a combo box is found.
std::vector<HWND> descendants(HWND parent) {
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

}  // namespace

std::string windowsPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return path;
    std::string converted = "Z:" + path;
    for (char& c : converted)
        if (c == '/') c = '\\';
    return converted;
}

bool startProcess(const std::string& exe, const std::string& arguments,
                  PROCESS_INFORMATION& process) {
    // The quotes keep a path with spaces together as one argument.
    std::string commandLine = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    process = {};
    return CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process) != FALSE;
}

int waitForExit(const PROCESS_INFORMATION& process, int timeoutMs) {
    // A timeout does not end the process; it runs on and its handles stay open.
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return static_cast<int>(code);
}

void closeProcess(PROCESS_INFORMATION& process) {
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
    process = {};
}

HWND waitForWindow(DWORD pid, const char* className, const char* title, HWND except,
                   int timeoutMs) {
    // Looks at least once, even with a timeout of 0. Only the sleeps are counted, so the real wait
    // can be somewhat longer.
    for (int waited = 0; waited <= timeoutMs; waited += kPollMs) {
        WindowQuery query{pid, className, title, except};
        EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&query));
        if (query.found) return query.found;
        Sleep(kPollMs);
    }
    return nullptr;
}

bool openThroughFileDialog(HWND mainWindow, DWORD pid, const std::string& path) {
    // Posted, because a sent click would not return until the modal dialog had closed.
    PostMessageA(GetDlgItem(mainWindow, IDC_OPEN), BM_CLICK, 0, 0);
    // Both windows have the dialog class, so the main window must be excepted.
    const HWND dialog = waitForWindow(pid, "#32770", nullptr, mainWindow);
    if (!dialog) return false;
    HWND nameEdit = nullptr;
    for (int waited = 0; !nameEdit && waited <= kWaitMs; waited += kPollMs) {
        if (const HWND combo = GetDlgItem(dialog, kFileNameComboId))
            for (HWND child : descendants(combo))
                if (classOf(child) == "Edit") nameEdit = child;
        if (!nameEdit) Sleep(kPollMs);
    }
    if (!nameEdit) return false;
    // Sent, so that the name is in the field before the posted IDOK is handled.
    SendMessageA(nameEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    const HWND dmapMode = GetDlgItem(mainWindow, IDC_DMAP_MODE);
    for (int waited = 0; waited <= kWaitMs; waited += kPollMs) {
        if (IsWindowEnabled(dmapMode) && SendMessageA(dmapMode, BM_GETCHECK, 0, 0) == BST_CHECKED)
            return true;
        Sleep(kPollMs);
    }
    return false;
}

void chooseListEntry(HWND mainWindow, int listId, int index) {
    const HWND list = GetDlgItem(mainWindow, listId);
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL does not notify the parent, so the selection change has to be reported here.
    SendMessageA(mainWindow, WM_COMMAND, MAKEWPARAM(listId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

std::string text(HWND window) {
    char buffer[1024] = {};
    // GetWindowText cannot read a control in another process; WM_GETTEXT can. Text beyond 1023
    // characters is cut off.
    SendMessageA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

std::string messageBoxText(HWND box) {
    for (HWND child : descendants(box))
        if (classOf(child) == "Static" && !text(child).empty()) return text(child);
    return {};
}

bool messageBoxHasIcon(HWND box) {
    for (HWND child : descendants(box))
        if (classOf(child) == "Static" && text(child).empty() &&
            SendMessageA(child, STM_GETICON, 0, 0))
            return true;
    return false;
}

}  // namespace cartolux::driver
