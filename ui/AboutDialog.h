#pragma once

// The About box, a modal dialog from template 100: the program's icon, name
// and version, and two links, to the web page and to the e-mail address.

#include "platform/WindowsHeaders.h"

#include "ui/HyperLink.h"

namespace cartolux {

class AboutDialog {
  public:
    AboutDialog() = default;
    ~AboutDialog();
    AboutDialog(const AboutDialog&) = delete;
    AboutDialog& operator=(const AboutDialog&) = delete;

    // Runs the box modally, owned by `owner`, until Enter, Escape or the close
    // box ends it.
    void run(HWND owner);
    // Creates the box modeless, for tests that look inside it.
    HWND create(HWND owner);

    HWND window() const { return window_; }
    HyperLink& webLink() { return webLink_; }
    HyperLink& mailLink() { return mailLink_; }
    HFONT linkFont() const { return linkFont_; }

  private:
    static INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL onInitDialog();
    void attachLink(HyperLink& link, int id, const LOGFONTA& record);

    HWND window_ = nullptr;
    HyperLink webLink_;
    HyperLink mailLink_;
    HFONT linkFont_ = nullptr;
};

}  // namespace cartolux
