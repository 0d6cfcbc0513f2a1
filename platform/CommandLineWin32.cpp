// The command line on Windows: GetCommandLineW and CommandLineToArgvW, and
// the console's output code page.

#include "platform/WindowsHeaders.h"

#include <shellapi.h>

#include <cstdlib>

#include "platform/CommandLine.h"

namespace cartolux {

namespace {

// The length -1 makes the count include the terminating NUL, which the final resize drops: "é"
// gives size 3 and a text of 2 bytes. An empty result stands for a failed conversion.
std::string utf8Of(const wchar_t* wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(size - 1));
    return text;
}

UINT consoleCodePage = 0;

void restoreConsoleCodePage() { SetConsoleOutputCP(consoleCodePage); }

// GetConsoleMode fails on a file or a pipe, which tells redirected output from a console.
bool isConsole(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Falls back to the narrow arguments; otherwise argc and argv go unused.
    if (!wide) return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(utf8Of(wide[i]));
    LocalFree(wide);
    return arguments;
}

void showUtf8OnConsole() {
    if (!isConsole(STD_OUTPUT_HANDLE) && !isConsole(STD_ERROR_HANDLE)) return;
    consoleCodePage = GetConsoleOutputCP();
    // With nothing changed there is nothing to put back, so the exit handler is registered only
    // after a successful switch.
    if (consoleCodePage == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
    std::atexit(restoreConsoleCodePage);
}

}  // namespace cartolux
