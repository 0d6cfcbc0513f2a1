/*
 * Shows the About box, modally through run() or modeless through create(), each handing `this` to
 * the dialog procedure as creation parameter. onInitDialog() then attaches the two links and gives
 * them one shared font, which the destructor deletes only after destroying a window that still
 * uses it.
 */
#include "ui/AboutDialog.h"

#include <string>

#include "BuildSettings.h"
#include "resources/resource.h"
#include "shell/AppModule.h"
#include "ui/CentreWindow.h"

namespace cartolux {

namespace {
constexpr COLORREF kAboutLinkColour = RGB(0, 176, 0);
constexpr COLORREF kAboutVisitedColour = RGB(192, 0, 0);
}  // namespace

AboutDialog::~AboutDialog() {
    if (window_) DestroyWindow(window_);  // a modeless box; the links let go of it
    if (linkFont_) DeleteObject(linkFont_);
}

void AboutDialog::run(HWND owner) {
    DialogBoxParamA(moduleInstance(), MAKEINTRESOURCEA(IDD_ABOUT), owner, dialogProc,
                    reinterpret_cast<LPARAM>(this));
}

HWND AboutDialog::create(HWND owner) {
    return CreateDialogParamA(moduleInstance(), MAKEINTRESOURCEA(IDD_ABOUT), owner, dialogProc,
                              reinterpret_cast<LPARAM>(this));
}

INT_PTR AboutDialog::onMessage(UINT message, WPARAM wParam, LPARAM) {
    // The dialog manager reports Enter as IDOK, and Escape or the close box as IDCANCEL.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(window_, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

void AboutDialog::attachLink(HyperLink& link, int id, const LOGFONTA& record) {
    if (link.attach(GetDlgItem(window_, id))) link.init();
    link.setLinkColour(kAboutLinkColour);
    link.setVisitedColour(kAboutVisitedColour);
    // The first link creates the font and the second reuses it, so there is a single handle to
    // delete.
    if (!linkFont_) linkFont_ = CreateFontIndirectA(&record);
    if (linkFont_) link.setFont(linkFont_);
}

BOOL AboutDialog::onInitDialog() {
    // Stays zeroed when the dialog reports no font, which lets CreateFontIndirectA pick defaults;
    // otherwise the links keep the dialog's face and size.
    LOGFONTA record{};
    const auto dialogFont = reinterpret_cast<HFONT>(SendMessageA(window_, WM_GETFONT, 0, 0));
    if (dialogFont) GetObjectA(dialogFont, sizeof record, &record);
    record.lfUnderline = FALSE;
    attachLink(webLink_, IDC_WEB_LINK, record);
    attachLink(mailLink_, IDC_MAIL_LINK, record);
    mailLink_.setTarget(std::string("mailto:") + CARTOLUX_MAIL_ADDRESS);
    centreWindow(window_, GetParent(window_));
    return TRUE;
}

}  // namespace cartolux
