#pragma once

// What the program's dialogs share: the one dialog procedure, which keeps the
// object in DWLP_USER from WM_INITDIALOG until WM_NCDESTROY and hands it every
// message in between. A dialog derives from DialogWindow<itself>, befriends
// it, and has `BOOL onInitDialog()` and `INT_PTR onMessage(UINT, WPARAM, LPARAM)`.

#include "platform/WindowsHeaders.h"

namespace cartolux {

template <typename Dialog>
class DialogWindow {
  public:
    HWND window() const { return window_; }

  protected:
    // Passed with the object as the parameter to CreateDialogParam or
    // DialogBoxParam.
    static INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            auto* dialog = reinterpret_cast<Dialog*>(lParam);
            SetWindowLongPtrA(window, DWLP_USER, lParam);
            static_cast<DialogWindow*>(dialog)->window_ = window;
            return dialog->onInitDialog();
        }
        auto* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrA(window, DWLP_USER));
        if (!dialog) return FALSE;
        if (message == WM_NCDESTROY) {
            // From here on the object holds no window.
            static_cast<DialogWindow*>(dialog)->window_ = nullptr;
            SetWindowLongPtrA(window, DWLP_USER, 0);
            return FALSE;
        }
        return dialog->onMessage(message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

}  // namespace cartolux
