#pragma once

// Drives Cartolux.exe from another process, as a person would: finds its
// windows, fills the real open-file dialog, reads message boxes.

#include "platform/WindowsHeaders.h"

#include <string>

namespace cartolux::driver {

constexpr int kWaitMs = 30000;

// "/a/b" on the Unix side is "Z:\a\b" under Wine; Windows paths stay.
std::string windowsPath(const std::string& path);

// Starts `exe` with `arguments`; false when it cannot be started.
bool startProcess(const std::string& exe, const std::string& arguments,
                  PROCESS_INFORMATION& process);
// Waits for the process to end; its exit code, or -1 on timeout.
int waitForExit(const PROCESS_INFORMATION& process, int timeoutMs = kWaitMs);
void closeProcess(PROCESS_INFORMATION& process);

// A visible top-level window of process `pid` with class `className`
// and, when given, the caption `title`, other than `except`; none after
// the timeout.
HWND waitForWindow(DWORD pid, const char* className, const char* title, HWND except = nullptr,
                   int timeoutMs = kWaitMs);

// Presses "open", types `path` into the open-file dialog and accepts it;
// true once the main window shows the export open ("DMap" enabled).
bool openThroughFileDialog(HWND mainWindow, DWORD pid, const std::string& path);

// Sets a drop-down list's entry and tells the window, as a person's choice does.
void chooseListEntry(HWND mainWindow, int listId, int index);

std::string text(HWND window);
// A message box's text: its non-empty static.
std::string messageBoxText(HWND box);
// Whether the message box shows an icon.
bool messageBoxHasIcon(HWND box);

}  // namespace cartolux::driver
