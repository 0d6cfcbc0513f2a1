/*
 * Sends each request for a modal service through one replaceable pointer, falling back on the
 * Win32 implementation while that pointer is null. The pointer is neither owned nor locked, so a
 * replacement must outlive its time in force. A reference obtained earlier from `systemDialogs()`
 * does not follow a later change. Both file dialogs start from the same request and differ in
 * filter, flags and initial path.
 */
#include "ui/SystemDialogs.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstddef>
#include <cstring>

namespace cartolux {

namespace {

// The request structure without the fields that later systems added.
const DWORD kOpenFileNameSize = OPENFILENAME_SIZE_VERSION_400A;

// The request both file dialogs start from: one file of one type, into `path`.
template <std::size_t size>
OPENFILENAMEA fileRequest(HWND owner, const char* filter, char (&path)[size]) {
    // Zeroing leaves every field not set below at its default. The request only points at `filter`
    // and `path`, so both must live until the dialog returns.
    OPENFILENAMEA request{};
    request.lStructSize = kOpenFileNameSize;
    request.hwndOwner = owner;
    request.lpstrFilter = filter;
    request.nFilterIndex = 1;
    request.lpstrFile = path;
    request.nMaxFile = static_cast<DWORD>(size);
    return request;
}

class WindowsDialogs final : public SystemDialogs {
  public:
    void showMessage(HWND owner, const std::string& text, const std::string& title,
                     MessageIcon icon) override {
        const UINT iconStyle = icon == MessageIcon::Warning ? MB_ICONWARNING : 0;
        MessageBoxA(owner, text.c_str(), title.c_str(), MB_OK | iconStyle);
    }

    std::optional<std::string> chooseOpenFile(HWND owner) override {
        char path[kPathBufferSize] = {};
        OPENFILENAMEA request =
            fileRequest(owner, "Tessel Unencoded Quest Export (.qsu)\0*.qsu\0", path);
        request.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
        if (!GetOpenFileNameA(&request)) return std::nullopt;
        return std::string(path);
    }

    std::optional<std::string> chooseSaveFile(HWND owner, const std::string& initialPath) override {
        char path[kPathBufferSize] = {};
        // Copies at most 259 characters, so the zeroed last byte still ends the string when a
        // longer path is cut.
        std::strncpy(path, initialPath.c_str(), sizeof path - 1);
        OPENFILENAMEA request = fileRequest(owner, "Windows Bitmap File (.bmp)\0*.bmp\0", path);
        // Appended when the user types no extension: "map" comes back as "map.bmp".
        request.lpstrDefExt = "bmp";
        request.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                        OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
        if (!GetSaveFileNameA(&request)) return std::nullopt;
        return std::string(path);
    }

    bool shellOpen(const std::string& target) override {
        const HINSTANCE result =
            ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        // The handle is really a status number: 2 (file not found) yields false, 33 yields true.
        return reinterpret_cast<INT_PTR>(result) > 32;
    }
};

WindowsDialogs& windowsDialogs() {
    static WindowsDialogs dialogs;
    return dialogs;
}

SystemDialogs* inForce = nullptr;

}  // namespace

SystemDialogs& systemDialogs() { return inForce ? *inForce : windowsDialogs(); }

void setSystemDialogs(SystemDialogs* dialogs) { inForce = dialogs; }

}  // namespace cartolux
