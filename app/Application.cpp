/*
 * Sets up the process-wide services, runs one dialog until its message loop ends, then tears down
 * in reverse, the module state before COM. The loop's result passes up unchanged as the exit code.
 * The loop is entered before the dialog is created, and both ways out of the window's run remove
 * it while the loop object still exists.
 */
#include "app/Application.h"

#include <commctrl.h>
#include <objbase.h>

#include "mapping/OutputSignals.h"
#include "shell/AppModule.h"
#include "shell/MessageLoop.h"
#include "ui/MainDialog.h"

namespace cartolux {

int startUpShowCommand(const STARTUPINFOA& info) {
    // wShowWindow holds a meaningful value only when STARTF_USESHOWWINDOW is set.
    return (info.dwFlags & STARTF_USESHOWWINDOW) ? info.wShowWindow : SW_SHOWDEFAULT;
}

void startUp() {
    if (!GetCommandLineA()) ExitProcess(static_cast<UINT>(-1));
    ignoreOutputSignals();
    STARTUPINFOA info{};
    info.cb = sizeof info;
    info.dwFlags = 0;
    GetStartupInfoA(&info);
    ExitProcess(static_cast<UINT>(appMain(GetModuleHandleA(nullptr), startUpShowCommand(info))));
}

int appMain(HINSTANCE instance, int showCommand) {
    CoInitialize(nullptr);  // a failure is ignored, as the program can go on
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&controls);
    initModule(instance);
    const int exitCode = runMainWindow(showCommand);
    termModule();
    CoUninitialize();
    return exitCode;
}

int runMainWindow(int showCommand) {
    MessageLoop loop;
    enterLoop(loop);
    MainDialog dialog;
    const HWND window = dialog.create();
    if (!window) {
        removeLoop();
        return 0;
    }
    ShowWindow(window, showCommand);
    const int exitCode = loop.run();
    removeLoop();
    return exitCode;
}

}  // namespace cartolux
