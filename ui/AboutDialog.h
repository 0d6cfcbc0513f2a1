#pragma once

// The About box, a modal dialog from template 100: the program's icon, name
// and version, and two links, to the web page and to the e-mail address.

#include "platform/WindowsHeaders.h"

#include "ui/DialogWindow.h"
#include "ui/HyperLink.h"

namespace cartolux {

class AboutDialog : public DialogWindow<AboutDialog> {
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

    HyperLink& webLink() { return webLink_; }
    HyperLink& mailLink() { return mailLink_; }
    HFONT linkFont() const { return linkFont_; }

  private:
    friend class DialogWindow<AboutDialog>;
    BOOL onInitDialog();
    INT_PTR onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void attachLink(HyperLink& link, int id, const LOGFONTA& record);

    HyperLink webLink_;
    HyperLink mailLink_;
    HFONT linkFont_ = nullptr;
};

}  // namespace cartolux
