#pragma once

// The modal services of the system that the windows use: message boxes, the
// open-file and save-file dialogs, and the shell's "open". They go through
// this interface so that tests can script the answers and see every message
// box; the program uses the system's own.

#include "platform/WindowsHeaders.h"

#include <optional>
#include <string>

#include "ui/MainDialogLogic.h"

namespace cartolux {

class SystemDialogs {
  public:
    virtual ~SystemDialogs() = default;
    // A message box with an OK button, owned by `owner`.
    virtual void showMessage(HWND owner, const std::string& text, const std::string& title,
                             MessageIcon icon) = 0;
    // The chosen export's path, or none when cancelled.
    virtual std::optional<std::string> chooseOpenFile(HWND owner) = 0;
    // The chosen bitmap path, starting from `initialPath`; none when
    // cancelled or when the dialog fails.
    virtual std::optional<std::string> chooseSaveFile(HWND owner,
                                                      const std::string& initialPath) = 0;
    // Hands `target` to the shell with the verb "open"; true when accepted.
    virtual bool shellOpen(const std::string& target) = 0;
};

// The services in force: the system's, unless a test has set its own.
SystemDialogs& systemDialogs();
// Replaces the services in force; nullptr restores the system's.
void setSystemDialogs(SystemDialogs* dialogs);

// The path buffers of the file dialogs: 260 characters with the NUL.
inline constexpr int kPathBufferSize = 260;

}  // namespace cartolux
