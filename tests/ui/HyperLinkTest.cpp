// The link control over a real static, driven with window messages, and the
// About box that holds two of them.

// clang-format off
#include "ui/HyperLink.h"
// clang-format on

#include <commctrl.h>
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "resources/resource.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/AboutDialog.h"
#include "ui/CentreWindow.h"

namespace cartolux {
namespace {

using test::ScriptedDialogs;

TEST(ParseColourTest, ReadsRedGreenBlueAndRejectsWhatIsNotOfThatForm) {
    struct Case {
        const char* text;
        std::optional<COLORREF> expected;
    };
    // A COLORREF holds red in its low byte and blue in its third, hence 0x00FF0000 for pure blue.
    // Components are cut to a byte: 300 is 256 + 44 and gives 44, and a blue of -1 gives 255. A
    // negative red or green is refused, though, as is an absent or empty third part, while letters
    // read as 0.
    const Case cases[] = {
        {"0,0,255", 0x00FF0000},
        {"128,0,128", 0x00800080},
        {"300,0,0", 44},
        {" 12, 34, 56", RGB(12, 34, 56)},
        {"+1,2,3", RGB(1, 2, 3)},
        {"1,2,-1", RGB(1, 2, 255)},
        {"a,b,c", 0},
        {"255,0", std::nullopt},
        {"1,2,", std::nullopt},
        {"-1,0,0", std::nullopt},
        {"0,-1,0", std::nullopt},
        {"", std::nullopt},
        {"255", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseColour(c.text), c.expected);
    }
}

TEST(HandCursorTest, IsAPointingHandWithItsTipAtColumnFiveOfRowZero) {
    const CursorMasks masks = handCursorMasks();
    // A clear AND bit makes a pixel opaque, and its XOR bit then chooses white or black. A row of
    // 32 pixels takes 4 bytes with the leftmost pixel in the highest bit, so column 5 of row 0 is
    // bit 0x04 of byte 0.
    const auto opaque = [&](int x, int y) {
        return !(masks.andMask[y * 4 + x / 8] & (0x80 >> (x % 8)));
    };
    const auto white = [&](int x, int y) {
        return (masks.xorMask[y * 4 + x / 8] & (0x80 >> (x % 8))) != 0;
    };
    EXPECT_TRUE(opaque(5, 0));
    EXPECT_FALSE(white(5, 0));  // black outline
    // The pixels on both sides of the tip must not be opaque, which pins it to a single column.
    EXPECT_FALSE(opaque(4, 0));
    EXPECT_FALSE(opaque(6, 0));
    EXPECT_TRUE(white(5, 2));  // white inside the finger
    EXPECT_FALSE(opaque(31, 31));
}

// A top-level host window with one left-aligned static, 300 x 20 pixels.
class HyperLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::initCommonControls();
        // Installed before the link exists, so that whatever the link asks the shell to open is
        // recorded in dialogs.shellTargets.
        setSystemDialogs(&dialogs);
        host = CreateWindowExA(0, "#32770", "link host", WS_POPUP, 10, 10, 400, 100, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(host, nullptr);
        staticControl = CreateWindowExA(
            0, "STATIC", "https://example.invalid/", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 300, 20,
            host, reinterpret_cast<HMENU>(1040), GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(staticControl, nullptr);
        link = std::make_unique<HyperLink>();
        ASSERT_TRUE(link->attach(staticControl));
        link->init();
        // Set after init, which reads the user's browser colours and would replace them. Fixed
        // colours let the tests count painted pixels on any machine.
        link->setLinkColour(RGB(0, 176, 0));
        link->setVisitedColour(RGB(192, 0, 0));
    }
    // The link goes while its static still exists, then the host, which takes the static with it.
    // The test for null covers a SetUp that stopped early.
    void TearDown() override {
        link.reset();
        if (host) DestroyWindow(host);
        setSystemDialogs(nullptr);
    }

    // Sent straight to the static in its client coordinates, so the real pointer plays no part,
    // and handled before the call returns.
    void mouse(UINT message, int x, int y) {
        SendMessageA(staticControl, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                     MAKELPARAM(x, y));
    }
    POINT insideText() const { return {link->linkRect().left + 2, link->linkRect().top + 2}; }
    // The init test checks that the link's rectangle ends left of 290, so this point is on the
    // static but beside the text.
    POINT outsideText() const { return {290, 10}; }

    // How many pixels of `colour` the link paints over white.
    int paintedPixels(COLORREF colour) {
        const HDC screen = GetDC(nullptr);
        const HDC dc = CreateCompatibleDC(screen);
        // Made from the screen's DC, because a new memory DC holds a monochrome bitmap and would
        // lead to another without colours.
        const HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 20);
        ReleaseDC(nullptr, screen);
        const HGDIOBJ previous = SelectObject(dc, bitmap);
        RECT all{0, 0, 300, 20};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // Has the control paint into this DC, which works although the host is never shown.
        SendMessageA(staticControl, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        int count = 0;
        // Only exact matches count, so blended edge pixels of smoothed text are missed. The tests
        // therefore ask for none or more than none, not for a number.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 300; ++x)
                if (GetPixel(dc, x, y) == colour) ++count;
        // A bitmap cannot be deleted while a DC has it selected, so the previous one goes back
        // first.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return count;
    }

    ScriptedDialogs dialogs;
    HWND host = nullptr;
    HWND staticControl = nullptr;
    std::unique_ptr<HyperLink> link;
};

TEST_F(HyperLinkTest, InitTakesTheTextAsLabelAndTargetAndCoversOnlyTheText) {
    EXPECT_EQ(link->label(), "https://example.invalid/");
    EXPECT_EQ(link->target(), "https://example.invalid/");
    EXPECT_TRUE(link->drawsText());
    // Without SS_NOTIFY a static answers hit tests as transparent, and real mouse messages go to
    // the window beneath it.
    EXPECT_TRUE(GetWindowLongA(staticControl, GWL_STYLE) & SS_NOTIFY);
    const RECT area = link->linkRect();
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    EXPECT_GT(area.right, 0);
    EXPECT_LT(area.right, 290);  // the space right of the text is inert
    EXPECT_NE(link->cursor(), nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(link->cursor(), &info));
    // False marks a cursor, not an icon. The hotspot below is the finger tip that the mask test
    // finds at column 5 of row 0.
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 5u);
    EXPECT_EQ(info.yHotspot, 0u);
    // GetIconInfo creates these bitmaps for its caller, who has to delete them.
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    // In a dialog this answer lets typed characters through to the control, where WM_CHAR opens
    // the link.
    EXPECT_EQ(SendMessageA(staticControl, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS);

    ASSERT_NE(link->tooltip(), nullptr);
    char tip[256] = {};
    TOOLINFOA tool{};
    // The V1 size ends before the fields added later, which older common controls would refuse.
    tool.cbSize = TTTOOLINFOA_V1_SIZE;
    // The tooltip finds a tool by its owner window and id together, here the host and the static's
    // handle; with either one different the text would stay empty.
    tool.hwnd = host;
    tool.uId = reinterpret_cast<UINT_PTR>(staticControl);
    tool.lpszText = tip;
    SendMessageA(link->tooltip(), TTM_GETTEXTA, sizeof tip, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(tip, "https://example.invalid/");
}

TEST_F(HyperLinkTest, ClickOnTheTextOpensTheTargetAndTurnsTheLinkVisited) {
    EXPECT_GT(paintedPixels(RGB(0, 176, 0)), 0);
    EXPECT_EQ(paintedPixels(RGB(192, 0, 0)), 0);

    const POINT in = insideText();
    // The press must take the capture, so that a release away from the static still reaches it,
    // and the focus, so that keys go there next.
    mouse(WM_LBUTTONDOWN, in.x, in.y);
    EXPECT_EQ(GetCapture(), staticControl);
    EXPECT_EQ(GetFocus(), staticControl);
    mouse(WM_LBUTTONUP, in.x, in.y);
    EXPECT_NE(GetCapture(), staticControl);
    ASSERT_EQ(dialogs.shellTargets.size(), 1u);
    EXPECT_EQ(dialogs.shellTargets[0], "https://example.invalid/");
    // An accepted open marks the link visited, and the next painting shows it: red pixels where
    // green ones were, and no green left.
    EXPECT_TRUE(link->visited());
    EXPECT_GT(paintedPixels(RGB(192, 0, 0)), 0);
    EXPECT_EQ(paintedPixels(RGB(0, 176, 0)), 0);
}

TEST_F(HyperLinkTest, HandCursorShowsOverTheTextOnly) {
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    // Starting from the arrow keeps a hand left by earlier messages from deciding either check.
    SetCursor(arrow);
    const POINT out = outsideText();
    mouse(WM_MOUSEMOVE, out.x, out.y);
    EXPECT_NE(GetCursor(), link->cursor());
    const POINT in = insideText();
    mouse(WM_MOUSEMOVE, in.x, in.y);
    EXPECT_EQ(GetCursor(), link->cursor());
    SetCursor(arrow);
}

TEST_F(HyperLinkTest, PressAndReleaseMustBothBeOnTheText) {
    const POINT in = insideText(), out = outsideText();
    mouse(WM_LBUTTONDOWN, in.x, in.y);
    mouse(WM_LBUTTONUP, out.x, out.y);
    EXPECT_NE(GetCapture(), staticControl);  // released all the same
    mouse(WM_LBUTTONDOWN, out.x, out.y);
    EXPECT_NE(GetCapture(), staticControl);  // outside the text: no capture
    // The press before this missed the text, so a release on it must not count as a click.
    mouse(WM_LBUTTONUP, in.x, in.y);
    EXPECT_TRUE(dialogs.shellTargets.empty());
    EXPECT_FALSE(link->visited());
}

TEST_F(HyperLinkTest, SpaceAndEnterOpenTheLinkAndOtherCharactersAreSwallowed) {
    // The letter opens nothing, then space and Enter open the target once each, which makes two.
    // The second open shows that a visited link still works.
    SendMessageA(staticControl, WM_CHAR, 'a', 0);
    EXPECT_TRUE(dialogs.shellTargets.empty());
    SendMessageA(staticControl, WM_CHAR, VK_SPACE, 0);
    SendMessageA(staticControl, WM_CHAR, VK_RETURN, 0);
    EXPECT_EQ(dialogs.shellTargets.size(), 2u);
    EXPECT_TRUE(link->visited());
}

TEST_F(HyperLinkTest, RefusedOpenLeavesTheLinkUnvisited) {
    // The scripted shell now refuses. The attempt is still recorded, so the count of 1 shows that
    // the link did ask.
    dialogs.shellAccepts = false;
    SendMessageA(staticControl, WM_CHAR, VK_SPACE, 0);
    EXPECT_EQ(dialogs.shellTargets.size(), 1u);
    EXPECT_FALSE(link->visited());
    EXPECT_GT(paintedPixels(RGB(0, 176, 0)), 0);
}

TEST_F(HyperLinkTest, DestroyingTheStaticPutsItsProcedureBackAndTakesTheTooltip) {
    // Kept here because the link forgets its tooltip once the static is gone, and IsWindow needs
    // the old handle.
    const HWND tooltip = link->tooltip();
    ASSERT_TRUE(IsWindow(tooltip));
    // The static goes before the link, the reverse of TearDown, so the link has to drop both
    // windows by itself.
    DestroyWindow(staticControl);
    EXPECT_EQ(link->window(), nullptr);
    EXPECT_FALSE(IsWindow(tooltip));
    EXPECT_EQ(link->tooltip(), nullptr);
}

TEST_F(HyperLinkTest, TargetOfItsOwnKeepsTheLabel) {
    // init took both label and target from the static's text; this replaces only what is opened,
    // not what is shown.
    link->setTarget("mailto:maps@example.invalid");
    EXPECT_EQ(link->label(), "https://example.invalid/");
    SendMessageA(staticControl, WM_CHAR, VK_RETURN, 0);
    ASSERT_EQ(dialogs.shellTargets.size(), 1u);
    EXPECT_EQ(dialogs.shellTargets[0], "mailto:maps@example.invalid");
}

// The browser's colours replace the defaults when init reads them.
TEST(HyperLinkRegistryTest, BrowserColoursAreReadAtInit) {
    test::initCommonControls();
    constexpr const char* kKey = "Software\\Microsoft\\Internet Explorer\\Settings";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // These are the real settings of the user who runs the test, so they are read before being
    // changed. An absent value gives nullopt, which restore turns into a deletion.
    const auto saved = [key](const char* name) {
        char data[64] = {};
        DWORD size = sizeof data;
        return RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                                &size) == ERROR_SUCCESS
                   ? std::optional<std::string>(std::string(data))
                   : std::nullopt;
    };
    const std::optional<std::string> savedLink = saved("Anchor Color");
    const std::optional<std::string> savedVisited = saved("Anchor Color Visited");
    const auto set = [key](const char* name, const std::string& value) {
        // The length of a REG_SZ value includes its terminating zero, hence the + 1.
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    };
    set("Anchor Color", "1,2,3");
    set("Anchor Color Visited", "4,5");  // not of the form: the default stays

    const HWND host = CreateWindowExA(0, "#32770", "", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
    const HWND label = CreateWindowExA(0, "STATIC", "x", WS_CHILD | SS_LEFT, 0, 0, 50, 20, host,
                                       nullptr, GetModuleHandleA(nullptr), nullptr);
    {
        // The block ends the link's life before its static is destroyed with the host.
        HyperLink link;
        ASSERT_TRUE(link.attach(label));
        link.init();
        EXPECT_EQ(link.linkColour(), RGB(1, 2, 3));
        EXPECT_EQ(link.visitedColour(), HyperLink::kDefaultVisitedColour);
    }
    DestroyWindow(host);

    const auto restore = [&](const char* name, const std::optional<std::string>& value) {
        if (value)
            set(name, *value);
        else
            RegDeleteValueA(key, name);
    };
    restore("Anchor Color", savedLink);
    restore("Anchor Color Visited", savedVisited);
    RegCloseKey(key);
}

TEST(AboutDialogTest, LinksShowTheAddressesAndOpenTheWebPageAndMailto) {
    test::initCommonControls();
    ScriptedDialogs dialogs;
    setSystemDialogs(&dialogs);
    {
        // The block destroys the dialog and its links while the scripted dialogs are still
        // installed.
        AboutDialog about;
        const HWND box = about.create(nullptr);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(test::windowText(box), "About Cartolux");
        EXPECT_TRUE(GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

        EXPECT_EQ(about.webLink().label(), CARTOLUX_WEB_ADDRESS);
        EXPECT_EQ(about.webLink().target(), CARTOLUX_WEB_ADDRESS);
        EXPECT_EQ(about.mailLink().label(), CARTOLUX_MAIL_ADDRESS);
        EXPECT_EQ(about.mailLink().target(), std::string("mailto:") + CARTOLUX_MAIL_ADDRESS);
        // The dialog gives its links fixed colours, so the browser's settings must not show
        // through here.
        for (HyperLink* link : {&about.webLink(), &about.mailLink()}) {
            EXPECT_EQ(link->linkColour(), RGB(0, 176, 0));
            EXPECT_EQ(link->visitedColour(), RGB(192, 0, 0));
            ASSERT_NE(about.linkFont(), nullptr);
            EXPECT_EQ(link->font(), about.linkFont());
        }
        LOGFONTA record{};
        GetObjectA(about.linkFont(), sizeof record, &record);
        EXPECT_FALSE(record.lfUnderline);

        char tip[256] = {};
        TOOLINFOA tool{};
        tool.cbSize = TTTOOLINFOA_V1_SIZE;
        tool.hwnd = box;
        // Each link registers its own static as the tool, so the mail link's tip is asked for by
        // that control's handle.
        tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(box, IDC_MAIL_LINK));
        tool.lpszText = tip;
        SendMessageA(about.mailLink().tooltip(), TTM_GETTEXTA, sizeof tip,
                     reinterpret_cast<LPARAM>(&tool));
        // The tip follows the label, not the target, and so lacks the "mailto:" prefix.
        EXPECT_STREQ(tip, CARTOLUX_MAIL_ADDRESS);

        // The mail link is opened first, so it is entry 0 of shellTargets and the web link entry
        // 1.
        SendMessageA(GetDlgItem(box, IDC_MAIL_LINK), WM_CHAR, VK_SPACE, 0);
        SendMessageA(GetDlgItem(box, IDC_WEB_LINK), WM_CHAR, VK_RETURN, 0);
        ASSERT_EQ(dialogs.shellTargets.size(), 2u);
        EXPECT_EQ(dialogs.shellTargets[0], std::string("mailto:") + CARTOLUX_MAIL_ADDRESS);
        EXPECT_EQ(dialogs.shellTargets[1], CARTOLUX_WEB_ADDRESS);
    }
    setSystemDialogs(nullptr);
}

TEST(CentreWindowTest, CentresOnTheReferenceAndStaysInsideTheArea) {
    struct Case {
        const char* name;
        RECT centre;
        RECT area;
        POINT expected;
    };
    // The window is 100 x 100, so its corner is the middle of the reference less 50, then moved
    // into the area. The first row gives 200 - 50 = 150 and 150 - 50 = 100. At the left edge -200
    // - 50 = -250 becomes 0, and at the right 950 becomes 1000 - 100 = 900. In the last row -5 / 2
    // gives -2 and so -52; rounding down would give -53.
    const Case cases[] = {
        {"centred", {0, 0, 400, 300}, {0, 0, 1000, 1000}, {150, 100}},
        {"odd sizes truncate", {0, 0, 401, 301}, {0, 0, 1000, 1000}, {150, 100}},
        {"left edge", {-300, 0, -100, 300}, {0, 0, 1000, 1000}, {0, 100}},
        {"right edge", {900, 0, 1100, 300}, {0, 0, 1000, 1000}, {900, 100}},
        {"bottom edge", {0, 950, 400, 1050}, {0, 0, 1000, 1000}, {150, 900}},
        {"negative centre truncates toward zero",
         {-5, -5, 0, 0},
         {-1000, -1000, 1000, 1000},
         {-52, -52}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const POINT corner = centredPosition(100, 100, c.centre, c.area);
        EXPECT_EQ(corner.x, c.expected.x);
        EXPECT_EQ(corner.y, c.expected.y);
    }
}

}  // namespace
}  // namespace cartolux
