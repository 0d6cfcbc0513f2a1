/*
 * Turns a static control into a clickable link by replacing its window procedure and finding the
 * object again through a window property. attach comes first, since init does nothing without a
 * window; init then settles the texts, font, cursor, tooltip and colours. From there a message
 * runs from windowProc through handle and dispatch to its handler, and an empty result sends it on
 * to the static's own procedure. Painting, hit tests and the focus rectangle share linkRect_,
 * which is computed again when the font or the shown text changes. WM_NCDESTROY or the destructor,
 * whichever comes first, undoes the takeover.
 */
#include "ui/HyperLink.h"

#include <commctrl.h>

#include <cstring>

#include "shell/AppModule.h"
#include "ui/SystemDialogs.h"

namespace cartolux {

namespace {

// attach stores the object under this name, windowProc looks it up and detach removes it, so the
// three must agree on it.
constexpr const char* kLinkProperty = "Cartolux.HyperLink";
constexpr const char* kBrowserSettingsKey = "Software\\Microsoft\\Internet Explorer\\Settings";
// Room for "255,255,255": 11 characters and the closing zero. A longer value makes the query fail,
// and the colour stays as it was.
constexpr DWORD kColourValueSize = 12;

// One decimal part: blanks, an optional sign, digits up to the first other
// character; no digits give 0. Wraps like 32-bit arithmetic instead of
// overflowing, which keeps the low 8 bits that the colour uses.
std::int32_t decimalValue(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    std::uint32_t value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10u + static_cast<std::uint32_t>(*text++ - '0');
    // Negated as unsigned so that it wraps: "-1" becomes 0xFFFFFFFF, which reads back as -1 and
    // has 255 in its low 8 bits.
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

// The first comma at or after `text`, stepping by characters of the system's
// code page so that a trail byte is never taken for a comma.
const char* findComma(const char* text) {
    for (const char* p = text; *p; p = CharNextA(p))
        if (*p == ',') return p;
    return nullptr;
}

std::uint32_t low8(std::int32_t value) { return static_cast<std::uint32_t>(value) & 0xFFu; }

// For the types listed here the link leaves painting to the static. Flags such as SS_NOTIFY
// (0x100) lie outside the mask and do not disturb the comparison.
bool isPictureStyle(LONG style) {
    switch (style & 0xFF) {
        case SS_ICON:
        case SS_BLACKRECT:
        case SS_GRAYRECT:
        case SS_WHITERECT:
        case SS_BLACKFRAME:
        case SS_GRAYFRAME:
        case SS_WHITEFRAME:
        case SS_OWNERDRAW:
        case SS_BITMAP:
        case SS_ENHMETAFILE:
            return true;
        default:
            return false;
    }
}

POINT pointOf(LPARAM lParam) {
    // Signed words: a captured mouse may report points left of or above the link.
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

std::optional<std::string> windowText(HWND window) {
    const int length = GetWindowTextLengthA(window);
    if (length <= 0) return std::nullopt;
    // One character more for the closing zero. The length reported beforehand may be larger than
    // the real one, so the resize cuts the string to what was copied.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), length + 1)));
    if (text.empty()) return std::nullopt;
    return text;
}

// A pointing hand, black outline, white inside: X black, o white, the rest
// transparent. The finger tip is column 5 of row 0.
constexpr const char* kHandPicture[] = {
    ".....X",        "....XoX",       "....XoX",       "....XoX",       "....XoX",
    "....XoXXX",     "....XoXoXXX",   "....XoXoXoXX",  ".XX.XoXoXoXoX", ".XoXXoooooXoX",
    ".XooXoooooooX", "..XoXoooooooX", "..XoooooooooX", "...XooooooooX", "...XoooooooX",
    "....XooooooX",  "....XooooooX",  "....XXXXXXXX",
};

}  // namespace

std::optional<COLORREF> parseColour(const char* text) {
    const char* firstComma = findComma(text);
    if (!firstComma) return std::nullopt;
    const char* secondComma = findComma(firstComma + 1);
    // "1,2," is refused because nothing follows the second comma. An empty red or green part is
    // accepted and reads as 0, so ",,5" gives 0, 0, 5.
    if (!secondComma || secondComma[1] == '\0') return std::nullopt;
    // Each part ends at its comma, where the reading of its digits stops anyway.
    const std::int32_t red = decimalValue(text);
    const std::int32_t green = decimalValue(firstComma + 1);
    const std::int32_t blue = decimalValue(secondComma + 1);
    if (red == -1 || green == -1) return std::nullopt;
    // "0,0,255" gives 0x00FF0000, pure blue. A part above 255 is cut, not limited: 300 becomes 44.
    return static_cast<COLORREF>((low8(blue) << 16) | (low8(green) << 8) | low8(red));
}

CursorMasks handCursorMasks() {
    CursorMasks masks;
    // AND 1 with XOR 0 leaves the screen unchanged, so the cursor starts fully transparent. The
    // picture then clears the AND bit of each drawn pixel, which makes it black, and sets the XOR
    // bit as well where it is white.
    std::memset(masks.andMask, 0xFF, sizeof masks.andMask);
    std::memset(masks.xorMask, 0x00, sizeof masks.xorMask);
    int row = 0;
    for (const char* line : kHandPicture) {
        for (int column = 0; line[column]; ++column) {
            const char pixel = line[column];
            if (pixel == '.') continue;
            // A row of 32 pixels takes four bytes, with the leftmost pixel in the highest bit. The
            // 'o' at row 8, column 11 lands in byte 8 * 4 + 1 = 33, bit 0x80 >> 3 = 0x10.
            const int byte = row * 4 + column / 8;
            const auto bit = static_cast<std::uint8_t>(0x80u >> (column % 8));
            masks.andMask[byte] = static_cast<std::uint8_t>(masks.andMask[byte] & ~bit);
            if (pixel == 'o')
                masks.xorMask[byte] = static_cast<std::uint8_t>(masks.xorMask[byte] | bit);
        }
        ++row;
    }
    return masks;
}

HyperLink::~HyperLink() {
    // If the window went first, onNcDestroy has already detached and window_ is null.
    if (window_) detach();
    if (cursor_) DestroyCursor(cursor_);
    deleteOwnFont();
}

bool HyperLink::attach(HWND staticControl) {
    if (!staticControl || window_) return false;
    // The property goes in before the procedure is swapped, because windowProc needs it from its
    // first message on.
    if (!SetPropA(staticControl, kLinkProperty, this)) return false;
    window_ = staticControl;
    // SetWindowLongPtrA returns 0 on failure but also when the old value was 0. Clearing the last
    // error first lets the test below tell the two apart.
    SetLastError(0);
    const LONG_PTR previous =
        SetWindowLongPtrA(staticControl, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(windowProc));
    if (!previous && GetLastError() != 0) {
        RemovePropA(staticControl, kLinkProperty);
        window_ = nullptr;
        return false;
    }
    previousProc_ = reinterpret_cast<WNDPROC>(previous);
    return true;
}

void HyperLink::detach() {
    // When another subclass has been put on top since, its procedure stays in place. Messages that
    // still reach windowProc then find no property and go to DefWindowProcA.
    if (GetWindowLongPtrA(window_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(windowProc))
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
    RemovePropA(window_, kLinkProperty);
    // The tooltip may already have been destroyed along with its owner window.
    if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
    tooltip_ = nullptr;
    window_ = nullptr;
}

// The steps build on each other: the style decides whether the link draws text, the font and the
// label must be known before the area is measured, and the target before the tooltip takes its
// text.
void HyperLink::init() {
    if (!window_) return;
    // Holds "static" and its zero with one byte to spare. A longer class name is cut to 7
    // characters, so it cannot match the 6 of "static".
    char className[8] = {};
    GetClassNameA(window_, className, sizeof className);
    if (lstrcmpiA(className, "static") == 0) {
        const LONG style = GetWindowLongA(window_, GWL_STYLE);
        // Without SS_NOTIFY a static answers hit tests as transparent, and the mouse messages
        // would go to the window behind it.
        if (!(style & SS_NOTIFY)) SetWindowLongA(window_, GWL_STYLE, style | SS_NOTIFY);
        if (isPictureStyle(style)) drawsText_ = false;
    }

    const CursorMasks masks = handCursorMasks();
    cursor_ = CreateCursor(moduleInstance(), kHandHotSpotX, kHandHotSpotY, 32, 32, masks.andMask,
                           masks.xorMask);

    if (drawsText_) {
        // The link's font is the parent's with an underline. The copy made here belongs to the
        // link and is deleted by deleteOwnFont; without a parent font the device context's own
        // font is used.
        const auto parentFont =
            reinterpret_cast<HFONT>(SendMessageA(GetParent(window_), WM_GETFONT, 0, 0));
        LOGFONTA record{};
        if (parentFont && GetObjectA(parentFont, sizeof record, &record)) {
            record.lfUnderline = TRUE;
            font_ = CreateFontIndirectA(&record);
            ownsFont_ = font_ != nullptr;
        }
    }
    if (!label_) label_ = windowText(window_);
    // A target set before init is kept; otherwise the window's text serves as both label and
    // target.
    if (!target_ && label_) target_ = label_;
    if (label_ || target_) computeLinkRect();
    createTooltip();
    if (drawsText_) readBrowserColours();
}

void HyperLink::createTooltip() {
    tooltip_ =
        CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, window_, nullptr, moduleInstance(), nullptr);
    if (!tooltip_) return;
    SendMessageA(tooltip_, TTM_ACTIVATE, TRUE, 0);
    TOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V1_SIZE;  // the record without the later fields
    // With TTF_IDISHWND the tool is the whole control named by uId, not just linkRect_.
    // TTF_SUBCLASS is not set, so the tooltip learns of the mouse through relayToTooltip.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = GetParent(window_);
    tool.uId = reinterpret_cast<UINT_PTR>(window_);
    tool.hinst = moduleInstance();
    tool.lpszText = target_ ? target_->data() : nullptr;  // the tooltip copies the text
    SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

// A colour changes only when its value can be read and parsed; otherwise the present one stays.
// Values found here replace colours given to the setters before init.
void HyperLink::readBrowserColours() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kBrowserSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    const auto readColour = [key](const char* name, COLORREF& colour) {
        char data[kColourValueSize] = {};
        DWORD size = sizeof data;
        if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size) !=
            ERROR_SUCCESS)
            return;
        // The text ends at its first zero byte or at the end of what was read.
        const std::string text(data, strnlen(data, size));
        if (const std::optional<COLORREF> parsed = parseColour(text.c_str())) colour = *parsed;
    };
    readColour("Anchor Color", linkColour_);
    readColour("Anchor Color Visited", visitedColour_);
    RegCloseKey(key);
}

void HyperLink::setTarget(const std::string& target) {
    target_ = target;
    // With a label the shown text is still the label, so the area does not change.
    if (!label_) computeLinkRect();
}

void HyperLink::deleteOwnFont() {
    if (font_ && ownsFont_) DeleteObject(font_);
    font_ = nullptr;
    ownsFont_ = false;
}

void HyperLink::setFont(HFONT font) {
    // Deletes the font that init made, if there is one. ownsFont_ is then false, so the owner has
    // to keep the new font alive while the link uses it.
    deleteOwnFont();
    font_ = font;
    computeLinkRect();  // the text's extent follows the font
}

const std::string* HyperLink::shownText() const {
    // The label wins over the target. The pointer leads into the member itself and holds only
    // until that member is assigned again.
    if (label_) return &*label_;
    if (target_) return &*target_;
    return nullptr;
}

UINT HyperLink::textFormat() const {
    const LONG style = GetWindowLongA(window_, GWL_STYLE);
    if (style & SS_CENTER) return DT_WORDBREAK | DT_CENTER;
    if (style & SS_RIGHT) return DT_WORDBREAK | DT_RIGHT;
    return DT_WORDBREAK | DT_LEFT;
}

void HyperLink::computeLinkRect() {
    const std::string* text = shownText();
    if (!window_ || !text) return;
    RECT client{};
    GetClientRect(window_, &client);
    // A picture link keeps the whole client area, so all of the picture reacts to the mouse.
    linkRect_ = client;
    if (!drawsText_) return;

    const HDC dc = GetDC(window_);
    const HGDIOBJ previousFont = font_ ? SelectObject(dc, font_) : nullptr;
    RECT measured = client;
    DrawTextA(dc, text->c_str(), -1, &measured, DT_CALCRECT | textFormat());
    if (previousFont) SelectObject(dc, previousFont);
    ReleaseDC(window_, dc);

    const LONG style = GetWindowLongA(window_, GWL_STYLE);
    // The measured rectangle starts at the left edge, so it is moved to where the text will be
    // drawn. In a client area 200 wide, a text 80 wide moves by 60 when centred and by 120 when
    // aligned right.
    LONG shift = 0;
    if (style & SS_CENTER)
        shift = (client.right - measured.right) / 2;
    else if (style & SS_RIGHT)
        shift = client.right - measured.right;
    OffsetRect(&measured, shift, 0);
    linkRect_ = measured;
}

// The left and top edges count as inside, the right and bottom edges as outside. Before the first
// measurement the rectangle is empty and contains no point.
bool HyperLink::inLinkRect(POINT point) const { return PtInRect(&linkRect_, point) != FALSE; }

bool HyperLink::navigate() {
    // The link turns visited only when the shell accepted the target; a missing target or a
    // refusal leaves its colour alone.
    if (!target_ || !systemDialogs().shellOpen(*target_)) return false;
    visited_ = true;
    if (window_) InvalidateRect(window_, nullptr, TRUE);
    return true;
}

void HyperLink::paintContent(HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, visited_ ? visitedColour_ : linkColour_);
    const HGDIOBJ previousFont = font_ ? SelectObject(dc, font_) : nullptr;
    if (const std::string* text = shownText()) {
        RECT area = linkRect_;
        DrawTextA(dc, text->c_str(), -1, &area, textFormat());
    }
    // DrawFocusRect inverts pixels, so drawing it twice would remove it. That is why onFocusChange
    // asks for the background to be erased too.
    if (GetFocus() == window_) DrawFocusRect(dc, &linkRect_);
    // The context may belong to the sender of the message, so it gets its font back.
    if (previousFont) SelectObject(dc, previousFont);
}

LRESULT CALLBACK HyperLink::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* link = static_cast<HyperLink*>(GetPropA(window, kLinkProperty));
    if (!link) return DefWindowProcA(window, message, wParam, lParam);
    return link->handle(message, wParam, lParam);
}

LRESULT HyperLink::callPrevious(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcA(previousProc_, window_, message, wParam, lParam);
}

LRESULT HyperLink::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // The range ends before the wheel messages. The tooltip sees the message first, whatever the
    // handler then does with it.
    if (message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK && tooltip_)
        relayToTooltip(message, wParam, lParam);
    if (const std::optional<LRESULT> result = dispatch(message, wParam, lParam)) return *result;
    return callPrevious(message, wParam, lParam);
}

std::optional<LRESULT> HyperLink::dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return onEraseBackground(reinterpret_cast<HDC>(wParam));
        case WM_PAINT:
        case WM_PRINTCLIENT:
            return onPaint(reinterpret_cast<HDC>(wParam));
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            return onFocusChange();
        case WM_MOUSEMOVE:
            return onMouseMove(pointOf(lParam));
        case WM_SETCURSOR:
            return onSetCursor();
        case WM_LBUTTONDOWN:
            return onButtonDown(pointOf(lParam));
        case WM_LBUTTONUP:
            return onButtonUp(pointOf(lParam));
        case WM_CHAR:
            return onChar(wParam);
        case WM_GETDLGCODE:
            // Asks the dialog manager to leave characters to the link, so that onChar can receive
            // them.
            return DLGC_WANTCHARS;
        case WM_NCDESTROY:
            return onNcDestroy(wParam, lParam);
        default:
            return std::nullopt;
    }
}

void HyperLink::relayToTooltip(UINT message, WPARAM wParam, LPARAM lParam) {
    MSG relayed{window_, message, wParam, lParam, 0, {0, 0}};
    SendMessageA(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

std::optional<LRESULT> HyperLink::onEraseBackground(HDC dc) {
    if (!drawsText_) return std::nullopt;
    // The parent's static-control brush, so that the link sits on the
    // dialog's own background.
    if (const auto brush = reinterpret_cast<HBRUSH>(
            SendMessageA(GetParent(window_), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(window_)))) {
        RECT client{};
        GetClientRect(window_, &client);
        FillRect(dc, &client, brush);
    }
    return 1;
}

std::optional<LRESULT> HyperLink::onPaint(HDC givenDc) {
    if (!drawsText_) return std::nullopt;
    // A given context is drawn into as it is. Without one, BeginPaint and EndPaint are needed:
    // they validate the area, and WM_PAINT would otherwise keep coming.
    if (givenDc) {
        paintContent(givenDc);
        return 0;
    }
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window_, &paint);
    paintContent(dc);
    EndPaint(window_, &paint);
    return 0;
}

std::optional<LRESULT> HyperLink::onFocusChange() {
    if (!drawsText_) return std::nullopt;
    InvalidateRect(window_, nullptr, TRUE);  // the focus rectangle comes or goes
    return 0;
}

std::optional<LRESULT> HyperLink::onMouseMove(POINT point) {
    if (!target_ || !inLinkRect(point)) return std::nullopt;
    SetCursor(cursor_);
    return 0;
}

std::optional<LRESULT> HyperLink::onSetCursor() {
    POINT cursorPoint{};
    // WM_SETCURSOR carries no position, so the pointer is fetched in screen coordinates and
    // converted to the client coordinates of linkRect_. Outside the text the static's own
    // procedure chooses the cursor.
    if (!target_ || !GetCursorPos(&cursorPoint) || !ScreenToClient(window_, &cursorPoint) ||
        !inLinkRect(cursorPoint))
        return std::nullopt;
    return TRUE;  // keeps the hand
}

LRESULT HyperLink::onButtonDown(POINT point) {
    if (inLinkRect(point)) {
        SetFocus(window_);
        // The capture brings the button's release here even when it happens outside the control.
        SetCapture(window_);
    }
    return 0;
}

LRESULT HyperLink::onButtonUp(POINT point) {
    // Holding the capture shows that the press began on the link. Releasing outside linkRect_
    // cancels the click, and the capture is given up before the shell is called.
    if (GetCapture() == window_) {
        ReleaseCapture();
        if (inLinkRect(point)) navigate();
    }
    return 0;
}

LRESULT HyperLink::onChar(WPARAM character) {
    // For these two keys the character code equals the virtual key code (13 and 32), so WM_CHAR
    // can be compared with them.
    if (character == VK_RETURN || character == VK_SPACE) navigate();
    return 0;  // every other character is swallowed
}

LRESULT HyperLink::onNcDestroy(WPARAM wParam, LPARAM lParam) {
    // The last message: the previous procedure gets it after the link has
    // let go of the window.
    const HWND window = window_;
    const WNDPROC previous = previousProc_;
    detach();
    return CallWindowProcA(previous, window, WM_NCDESTROY, wParam, lParam);
}

}  // namespace cartolux
