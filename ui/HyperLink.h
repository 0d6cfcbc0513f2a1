#pragma once

// A static text control taken over to act as a link: drawn in the link
// colour, a hand cursor and a tooltip over its text, focusable, and opened
// through the shell when clicked or when Enter or Space reaches it.

#include "platform/WindowsHeaders.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cartolux {

// A colour written R,G,B in decimal, as the browser settings keep it: each
// component cut to its low 8 bits, as 0x00BBGGRR. None for a text that is not
// of that form, or whose red or green is -1.
std::optional<COLORREF> parseColour(const char* text);

class HyperLink {
  public:
    static constexpr COLORREF kDefaultLinkColour = 0x00FF0000;     // blue
    static constexpr COLORREF kDefaultVisitedColour = 0x00800080;  // purple

    HyperLink() = default;
    ~HyperLink();
    HyperLink(const HyperLink&) = delete;
    HyperLink& operator=(const HyperLink&) = delete;

    // Takes `staticControl` over; false when its procedure cannot be replaced,
    // which leaves it a plain static.
    bool attach(HWND staticControl);
    // Prepares an attached link: style, cursor, font, texts, area, tooltip and
    // the browser's colours.
    void init();

    void setTarget(const std::string& target);
    void setLinkColour(COLORREF colour) { linkColour_ = colour; }
    void setVisitedColour(COLORREF colour) { visitedColour_ = colour; }
    // A font of the owner's: used from now on, never deleted by the link.
    void setFont(HFONT font);
    // Opens the target through the shell; true when the shell accepted it.
    bool navigate();

    // Draws the link into `dc`; shared by WM_PAINT and WM_PRINTCLIENT.
    void paintContent(HDC dc);

    HWND window() const { return window_; }
    HWND tooltip() const { return tooltip_; }
    HCURSOR cursor() const { return cursor_; }
    HFONT font() const { return font_; }
    const std::optional<std::string>& label() const { return label_; }
    const std::optional<std::string>& target() const { return target_; }
    const RECT& linkRect() const { return linkRect_; }
    bool drawsText() const { return drawsText_; }
    bool visited() const { return visited_; }
    COLORREF linkColour() const { return linkColour_; }
    COLORREF visitedColour() const { return visitedColour_; }

  private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Each message the link takes over goes to one handler; the others, and
    // those a handler passes on (none), go to the static's own procedure.
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void relayToTooltip(UINT message, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> onEraseBackground(HDC dc);
    std::optional<LRESULT> onPaint(HDC givenDc);  // givenDc: one sent with the message, or none
    std::optional<LRESULT> onFocusChange();
    std::optional<LRESULT> onMouseMove(POINT point);
    std::optional<LRESULT> onSetCursor();
    LRESULT onButtonDown(POINT point);
    LRESULT onButtonUp(POINT point);
    LRESULT onChar(WPARAM character);
    LRESULT onNcDestroy(WPARAM wParam, LPARAM lParam);
    LRESULT callPrevious(UINT message, WPARAM wParam, LPARAM lParam);
    void detach();
    void computeLinkRect();
    void createTooltip();
    void readBrowserColours();
    UINT textFormat() const;
    const std::string* shownText() const;
    bool inLinkRect(POINT point) const;
    void deleteOwnFont();

    HWND window_ = nullptr;
    WNDPROC previousProc_ = DefWindowProcA;
    std::optional<std::string> label_;
    std::optional<std::string> target_;
    HCURSOR cursor_ = nullptr;
    HFONT font_ = nullptr;
    bool ownsFont_ = false;
    RECT linkRect_{};
    bool drawsText_ = true;
    HWND tooltip_ = nullptr;
    bool visited_ = false;
    COLORREF linkColour_ = kDefaultLinkColour;
    COLORREF visitedColour_ = kDefaultVisitedColour;
};

// The hand cursor's masks: 32 x 32 pixels at one bit, hot spot (5, 0).
struct CursorMasks {
    std::uint8_t andMask[128];
    std::uint8_t xorMask[128];
};
CursorMasks handCursorMasks();
inline constexpr int kHandHotSpotX = 5;
inline constexpr int kHandHotSpotY = 0;

}  // namespace cartolux
