// The main window, created from its real template and driven with window
// messages; file dialogs and message boxes go through the scripted seam.

// clang-format off
#include "ui/MainDialog.h"
// clang-format on

#include <commctrl.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <string>

#include "BuildSettings.h"
#include "mapping/OutputFile.h"
#include "platform/SystemError.h"
#include "resources/resource.h"
#include "shell/AppModule.h"
#include "shell/MessageLoop.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/MainDialogLogic.h"

namespace cartolux {
namespace {

using test::ScriptedDialogs;
using test::TempFile;

// Creates the real main window for each test, drives it with window messages and reads back texts,
// check marks, enabled states and list entries. The fixture installs the scripted dialogs and a
// message loop before it creates the window, and its helpers queue an answer or send the
// notification that a user's action would cause. Sent messages are finished when the call returns,
// so most tests check at once; those about Enter and closing post messages and run a loop, because
// keys are handled on their way through it. In the grid a checked box means that the screen is
// left out, which reads the opposite way from most check boxes.
constexpr int kGridBox0 = IDC_GRID_FIRST;

// Rows hold 16 boxes, so gridId(1, 2) is the first id plus 18, the box of screen 18.
int gridId(int row, int column) { return IDC_GRID_FIRST + 16 * row + column; }

class MainDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The template contains an up-down control, whose window class has to be registered before
        // the dialog can be created.
        test::initCommonControls();
        // This comes before the window exists, so that no real file dialog or message box can open
        // and wait for a user.
        setSystemDialogs(&dialogs);
        enterLoop(loop);
        ASSERT_TRUE(test::sampleQuest().writeTo(quest.path()));
        window = dialog.create();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // window without checking it again.
        ASSERT_NE(window, nullptr);
    }
    // This runs before the members are destroyed: the dialog object still exists here, but from
    // now on it has neither the loop nor the scripted dialogs.
    void TearDown() override {
        removeLoop();
        setSystemDialogs(nullptr);
    }

    HWND item(int id) const { return GetDlgItem(window, id); }
    bool enabled(int id) const { return IsWindowEnabled(item(id)) != FALSE; }
    bool checked(int id) const { return IsDlgButtonChecked(window, id) == BST_CHECKED; }
    std::string text(int id) const { return test::windowText(item(id)); }
    // The controls that follow the mode: the first palette choice's caption,
    // the DMap list in DMap mode, the map number and its spin in map mode.
    void expectModeControls(bool dmapMode) const {
        SCOPED_TRACE(dmapMode ? "DMap mode" : "map mode");
        EXPECT_EQ(text(IDC_FIRST_PALETTE), dmapMode ? "Use DMap palette" : "Use screen palette");
        EXPECT_EQ(enabled(IDC_DMAP_LIST), dmapMode);
        EXPECT_EQ(enabled(IDC_MAP_NUMBER), !dmapMode);
        EXPECT_EQ(enabled(IDC_MAP_SPIN), !dmapMode);
    }
    // The message is sent, not posted, so the window has handled the click by the time this
    // returns.
    void click(int id) { SendMessageA(item(id), BM_CLICK, 0, 0); }
    void command(int id, int code) {
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(item(id)));
    }
    // CB_SETCURSEL does not notify the parent window, so the selection change is sent by hand;
    // without it the window would not react.
    void select(int listId, int index) {
        SendMessageA(item(listId), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        command(listId, CBN_SELCHANGE);
    }
    int listCount(int listId) const {
        return static_cast<int>(SendMessageA(item(listId), CB_GETCOUNT, 0, 0));
    }
    int currentSelection(int listId) const {
        return static_cast<int>(SendMessageA(item(listId), CB_GETCURSEL, 0, 0));
    }
    // CB_ERR is also -1, the data of the "Main" palette entry, so a failed read looks like that
    // entry. Check the list's count or the text as well.
    int itemData(int listId, int index) const {
        return static_cast<int>(
            SendMessageA(item(listId), CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    }
    std::string itemText(int listId, int index) const {
        // CB_GETLBTEXT takes no buffer size, so labels must stay below 256 characters. The zero
        // fill makes a failed read return an empty string.
        char label[256] = {};
        SendMessageA(item(listId), CB_GETLBTEXT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(label));
        return label;
    }
    void open(const std::optional<std::string>& path) {
        // The answer must be queued before the click, because the window asks for the file while
        // it handles the click. An empty optional stands for a cancelled dialog.
        dialogs.openAnswers.push_back(path);
        click(IDC_OPEN);
    }
    void openSample() {
        open(quest.path());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(dialog.questExport().isOpen());
    }

    // After an open, {true, false} is a proposed screen, {true, true} one that can be chosen but
    // is left out, and {false, true} one that is not on offer.
    struct BoxState {
        bool enabled;
        bool checked;
        bool operator==(const BoxState&) const = default;
    };
    std::array<BoxState, 128> grid() const {
        std::array<BoxState, 128> boxes{};
        for (int i = 0; i < 128; ++i) boxes[i] = {enabled(kGridBox0 + i), checked(kGridBox0 + i)};
        return boxes;
    }
    // Checks every enabled box that is not checked, so nothing is selected.
    void leaveEveryScreenOut() {
        // Disabled boxes are passed over because an open leaves them checked already. Clicking a
        // box that is checked would put its screen back in.
        for (int i = 0; i < 128; ++i)
            if (enabled(kGridBox0 + i) && !checked(kGridBox0 + i)) click(kGridBox0 + i);
    }

    // Members are destroyed in reverse order, so the dialog goes first, while the loop, the export
    // file and the script still exist. Keep dialog below quest: an export that is still open could
    // not be removed.
    ScriptedDialogs dialogs;
    TempFile quest{"ui-sample.qsu"};
    MessageLoop loop;
    MainDialog dialog;
    HWND window = nullptr;
};

// The controls of template 129 in template order, which is the tab order:
// what the program finds them by and the styles its handling relies on.
// Texts, places and sizes are the template's own business and not repeated.
struct ControlSpec {
    // Ids need not be unique: 65535 stands in three rows. The test therefore walks the controls by
    // position and does not look them up by id.
    int id;
    const char* className;
    // Both bits are compared exactly, so a missing one and an extra one both fail.
    LONG groupTab;  // WS_GROUP and WS_TABSTOP as the template sets them
    // A mask of 0 with a type of 0 compares 0 with 0 and so passes for every style.
    LONG typeMask;  // the style bits that give the control's type (0: not checked)
    LONG type;      // their value
    LONG relied;    // further style bits that must be set
};

constexpr LONG kGroup = WS_GROUP, kTab = WS_TABSTOP, kGroupTab = WS_GROUP | WS_TABSTOP;
// The two lowest style bits tell the combo box types apart. CBS_DROPDOWNLIST has both set, so the
// mask must cover both to rule out the other types.
constexpr LONG kButton = BS_TYPEMASK, kCombo = 3;

// A row without kGroup belongs to the group begun above it: 1002 joins 1001 and 1022 joins 1021.
// Checking one automatic radio button clears the others of its group, so a lost or added group bit
// would change which choices exclude each other.
const ControlSpec kMainControls[] = {
    {1052, "Button", kGroupTab, kButton, BS_PUSHBUTTON, 0},
    // The default button is what Enter presses.
    {1, "Button", 0, kButton, BS_DEFPUSHBUTTON, 0},
    {2, "Button", 0, kButton, BS_PUSHBUTTON, 0},
    {57664, "Button", 0, kButton, BS_PUSHBUTTON, 0},
    // The mode buttons check themselves; the program reads which one is set.
    {1001, "Button", kGroupTab, kButton, BS_AUTORADIOBUTTON, 0},
    {1002, "Button", 0, kButton, BS_AUTORADIOBUTTON, 0},
    {1003, "ComboBox", kGroupTab, kCombo, CBS_DROPDOWNLIST, 0},
    // The map number is changed by its spin only, which writes the number itself.
    {1050, "Edit", kGroupTab, 0, 0, ES_READONLY | ES_NUMBER},
    {1051, "msctls_updown32", 0, 0, 0, UDS_WRAP | UDS_SETBUDDYINT | UDS_AUTOBUDDY},
    {1010, "Button", kGroupTab, kButton, BS_AUTOCHECKBOX, 0},
    {1020, "Button", kTab, kButton, BS_AUTOCHECKBOX, 0},
    {1024, "Button", 0, kButton, BS_AUTOCHECKBOX, 0},
    {65535, "Button", 0, kButton, BS_GROUPBOX, 0},
    {1011, "Button", kGroupTab, kButton, BS_AUTOCHECKBOX, 0},
    {1012, "Button", 0, kButton, BS_AUTOCHECKBOX, 0},
    {1013, "Button", 0, kButton, BS_AUTOCHECKBOX, 0},
    {1014, "Button", 0, kButton, BS_AUTOCHECKBOX, 0},
    {1015, "Button", 0, kButton, BS_AUTOCHECKBOX, 0},
    {1016, "Button", 0, kButton, BS_AUTOCHECKBOX, 0},
    {1021, "Button", kGroupTab, kButton, BS_AUTORADIOBUTTON, 0},
    {1022, "Button", 0, kButton, BS_AUTORADIOBUTTON, 0},
    // A group starts here, so the two palette buttons make a group of their own.
    {65535, "Static", kGroup, 0, 0, 0},
    {1023, "ComboBox", kGroupTab, kCombo, CBS_DROPDOWNLIST, 0},
    {65535, "Static", kGroup, 0, 0, 0},
    {1030, "Edit", kGroupTab, 0, 0, ES_AUTOHSCROLL | ES_LOWERCASE},
    {1031, "Button", kGroupTab, kButton, BS_PUSHBUTTON, 0},
};

RECT clientRectOf(HWND dialog, HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    // A RECT is two points in a row, so a count of 2 converts both corners from screen to client
    // coordinates in one call.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::string classOf(HWND window) {
    // If the call fails, the zeroed buffer gives an empty name, which matches no expected class.
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

TEST_F(MainDialogTest, TemplateHoldsTheControlsInTabOrderWithTheStylesTheProgramReliesOn) {
    EXPECT_EQ(test::windowText(window), "Cartolux v1.92b183");
    const LONG frame = GetWindowLongA(window, GWL_STYLE);
    EXPECT_EQ(frame & (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX),
              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    EXPECT_EQ(GetMenu(window), nullptr);

    // GetWindow steps through the child windows in their stacking order, which for a new dialog is
    // the order of the template.
    HWND child = GetWindow(window, GW_CHILD);
    for (const ControlSpec& control : kMainControls) {
        SCOPED_TRACE(std::string("control ") + std::to_string(control.id));
        // Stops at a missing control, so the calls below never get a null handle.
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetDlgCtrlID(child), control.id);
        EXPECT_EQ(classOf(child), control.className);
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        EXPECT_EQ(style & (WS_GROUP | WS_TABSTOP), control.groupTab);
        EXPECT_EQ(style & control.typeMask, control.type);
        EXPECT_EQ(style & control.relied, control.relied);
        EXPECT_TRUE(style & WS_VISIBLE);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    // The grid follows "...", 16 boxes a row, each row below the one before,
    // without gaps between the boxes, so that box i shows screen i.
    RECT rowStart{}, previous{};
    for (int i = 0; i < 128; ++i) {
        SCOPED_TRACE("grid box " + std::to_string(i));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetDlgCtrlID(child), IDC_GRID_FIRST + i);
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        // The low four bits hold the button type. The push-like look is a bit of its own outside
        // them, so it needs the separate check below.
        EXPECT_EQ(style & 0xF, BS_AUTOCHECKBOX);
        EXPECT_TRUE(style & BS_PUSHLIKE);
        EXPECT_FALSE(style & WS_TABSTOP);
        EXPECT_FALSE(IsWindowEnabled(child));
        EXPECT_FALSE(checked(IDC_GRID_FIRST + i));
        const RECT place = clientRectOf(window, child);
        if (i == 0) {
            // Box 16 starts the second row: its top must be the bottom of box 0 and its left edge
            // the same. Box 17 must then begin exactly where box 16 ends.
            rowStart = place;
        } else if (i % 16 == 0) {
            EXPECT_EQ(place.top, rowStart.bottom);
            EXPECT_EQ(place.left, rowStart.left);
            rowStart = place;
        } else {
            EXPECT_EQ(place.left, previous.right);
            EXPECT_EQ(place.top, previous.top);
        }
        previous = place;
        child = GetWindow(child, GW_HWNDNEXT);
    }
    // No sibling may be left after the table and the 128 boxes, so a control added to the template
    // has to be added to the table too.
    EXPECT_EQ(child, nullptr);
}

TEST_F(MainDialogTest, BeforeAnyOpenOnlyTheChoicesThatNeedNoExportCanBeUsed) {
    EXPECT_TRUE(dialog.initialised());
    EXPECT_FALSE(dialog.questExport().isOpen());
    for (int id : {IDC_DMAP_MODE, IDC_MAP_MODE, IDC_GENERATE, IDC_DMAP_LIST, IDC_MAP_NUMBER,
                   IDC_MAP_SPIN, IDC_DOORS, IDC_SECRET_COMBOS, IDC_PALETTE_LIST}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(enabled(id));
    }
    for (int id : {IDC_OPEN, IDC_EXIT, IDC_ABOUT, IDC_ITEMS, 1011, 1016, IDC_FIRST_PALETTE,
                   IDC_ARBITRARY_PALETTE, IDC_OUTPUT_PATH, IDC_BROWSE_OUTPUT}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(enabled(id));
    }
    EXPECT_TRUE(checked(IDC_FIRST_PALETTE));
    EXPECT_FALSE(checked(IDC_ARBITRARY_PALETTE));
    EXPECT_FALSE(checked(IDC_DMAP_MODE));
    EXPECT_FALSE(checked(IDC_MAP_MODE));
    // Neither mode button is checked, yet the caption is the DMap one, while modeControls(false,
    // false) gives "Use screen palette". The caption of a fresh window is therefore not the one
    // that function returns.
    EXPECT_EQ(text(IDC_FIRST_PALETTE), "Use DMap palette");
    EXPECT_EQ(text(IDC_MAP_NUMBER), "1");
    EXPECT_EQ(listCount(IDC_DMAP_LIST), 0);
    EXPECT_EQ(listCount(IDC_PALETTE_LIST), 0);
    // Before the first open the boxes are disabled and unchecked. After an open a disabled box is
    // checked, so the two states can be told apart.
    for (const auto& box : grid()) EXPECT_EQ(box, (BoxState{false, false}));
    EXPECT_EQ(GetFocus(), item(IDC_OPEN));
    // WM_GETICON returns 0 when no icon has been set on the window itself, so both sizes have to
    // be set explicitly.
    EXPECT_NE(SendMessageA(window, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageA(window, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MainDialogTest, AcceptedOpenFromMapModeEndsInDMapModeWithTheFirstDMapSelected) {
    openSample();
    // Moves away from the state that an open ends in; otherwise the second open would have nothing
    // to reset.
    click(IDC_MAP_MODE);
    ASSERT_TRUE(checked(IDC_MAP_MODE));

    open(quest.path());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(checked(IDC_DMAP_MODE));
    EXPECT_FALSE(checked(IDC_MAP_MODE));
    EXPECT_TRUE(enabled(IDC_DMAP_MODE));
    EXPECT_TRUE(enabled(IDC_MAP_MODE));
    EXPECT_TRUE(enabled(IDC_GENERATE));
    expectModeControls(true);

    ASSERT_EQ(listCount(IDC_DMAP_LIST), 3);
    EXPECT_EQ(currentSelection(IDC_DMAP_LIST), 0);
    EXPECT_EQ(itemText(IDC_DMAP_LIST, 0), "00 - Dungeon - Keep - Level 01 - Color 00");
    EXPECT_EQ(itemText(IDC_DMAP_LIST, 2), "07 - Cave - Grotto - Level 03 - Color 00");
    EXPECT_EQ(itemData(IDC_DMAP_LIST, 0), 0);
    // The item data is the DMap number, not the position in the list: entry 1 carries 3 and entry
    // 2 carries 7.
    EXPECT_EQ(itemData(IDC_DMAP_LIST, 1), 3);
    EXPECT_EQ(itemData(IDC_DMAP_LIST, 2), 7);

    ASSERT_EQ(listCount(IDC_PALETTE_LIST), 3);
    EXPECT_EQ(currentSelection(IDC_PALETTE_LIST), 0);
    EXPECT_EQ(itemText(IDC_PALETTE_LIST, 0), "Main");
    // The "Main" entry carries -1 because 0 and up are the numbers of level palettes. Entry 2
    // therefore carries palette 2, with palette 0 at entry 1.
    EXPECT_EQ(itemData(IDC_PALETTE_LIST, 0), -1);
    EXPECT_EQ(itemText(IDC_PALETTE_LIST, 2), "02 - Dawn");
    EXPECT_EQ(itemData(IDC_PALETTE_LIST, 2), 2);

    int minimum = 0, maximum = 0;
    SendMessageA(item(IDC_MAP_SPIN), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&minimum),
                 reinterpret_cast<LPARAM>(&maximum));
    // Map positions count from 1, so the spin starts at 1 and not at 0.
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, 2);

    // The edit box lowercases what it is given.
    EXPECT_EQ(text(IDC_OUTPUT_PATH), test::lowerCase(defaultOutputName(quest.path())));

    // The dungeon's window is grid columns 2 to 9; row 0 proposes columns 2 to
    // 5, of which screen 5 is not valid.
    EXPECT_TRUE(enabled(IDC_DOORS));
    // Box 1 × 16 + 2 = 18 lies in the window's columns but below the proposed row, so it is
    // enabled and checked. Screen 5 is inside the window too, but being invalid it is disabled
    // like the columns outside.
    const auto boxes = grid();
    EXPECT_EQ((boxes[0]), (BoxState{false, true}));
    for (int c = 2; c <= 4; ++c) EXPECT_EQ((boxes[c]), (BoxState{true, false})) << c;
    EXPECT_EQ((boxes[5]), (BoxState{false, true}));
    for (int c = 6; c <= 9; ++c) EXPECT_EQ((boxes[c]), (BoxState{true, true})) << c;
    EXPECT_EQ((boxes[10]), (BoxState{false, true}));
    EXPECT_EQ((boxes[16 + 2]), (BoxState{true, true}));
}

TEST_F(MainDialogTest, NewerExportIsWarnedAboutAndOpened) {
    // In the fixture's folder: the window still holds it open when the test's
    // own objects go, and an open file cannot be removed on Windows.
    const std::string newer = quest.folder() / "ui-newer.qsu";
    // Build 184 is the first one after the 183 that the warning names.
    ASSERT_TRUE(test::sampleQuest().build(184).writeTo(newer));
    open(newer);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "QSU files after v1.92b183 may be incompatible.\nIf I crash soon, you'll know why.");
    EXPECT_EQ(dialogs.messages[0].title, "QSU File Warning");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(dialogs.messages[0].owner, window);
    EXPECT_TRUE(dialog.questExport().isOpen());
    EXPECT_TRUE(checked(IDC_DMAP_MODE));
    EXPECT_EQ(listCount(IDC_DMAP_LIST), 3);
}

TEST_F(MainDialogTest, RefusedOrFailedOpenAfterAnAcceptedOneEmptiesTheListsAndLeavesTheGrid) {
    TempFile tooOld("ui-too-old.qsu");
    ASSERT_TRUE(test::sampleQuest().build(181).writeTo(tooOld.path()));
    TempFile tooShort("ui-too-short.qsu");
    builder::QuestBuilder shortQuest = test::sampleQuest();
    builder::Bytes bytes = shortQuest.bytes();
    // One byte less is the smallest shortfall, so a check that is off by one would let the file
    // through.
    bytes.resize(bytes.size() - 1);
    ASSERT_TRUE(test::writeFile(tooShort.path(), bytes));
    // The folder is missing, not just the file, because that is what makes Windows report
    // ERROR_PATH_NOT_FOUND.
    const std::string missing = tooShort.folder() / "ui-missing-folder\\none.qsu";

    struct Case {
        const char* name;
        std::string path;
        std::string title;
        // False for the short file, whose message quotes byte counts that depend on the sample;
        // there the text only has to be non-empty.
        bool expectExactText;
        std::string text;
    };
    const Case cases[] = {
        {"too old", tooOld.path(), "QSU File Error", true, kTooOldText},
        {"too short", tooShort.path(), "QSU File Error", false, ""},
        {"failed", missing, "General Error", true, systemErrorText(ERROR_PATH_NOT_FOUND)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round needs a new accepted open, since the refusal of the round before closed the
        // export and disabled the mode buttons.
        openSample();
        click(IDC_MAP_MODE);
        click(gridId(0, 0));  // a toggle the failed open must not undo
        const auto gridBefore = grid();
        const std::string outputBefore = text(IDC_OUTPUT_PATH);
        // Dropped so that the count of one below belongs to this open alone.
        dialogs.messages.clear();

        open(c.path);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].title, c.title);
        EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
        EXPECT_EQ(dialogs.messages[0].owner, window);
        if (c.expectExactText)
            EXPECT_EQ(dialogs.messages[0].text, c.text);
        else
            EXPECT_FALSE(dialogs.messages[0].text.empty());
        EXPECT_FALSE(dialog.questExport().isOpen());
        EXPECT_EQ(listCount(IDC_DMAP_LIST), 0);
        EXPECT_EQ(listCount(IDC_PALETTE_LIST), 0);
        EXPECT_FALSE(enabled(IDC_DMAP_MODE));
        EXPECT_FALSE(enabled(IDC_MAP_MODE));
        EXPECT_FALSE(enabled(IDC_GENERATE));
        // The click on box 0 is part of the snapshot, so a refresh during the failed open would
        // show up here.
        EXPECT_TRUE(grid() == gridBefore);
        EXPECT_EQ(text(IDC_OUTPUT_PATH), outputBefore);
        // Other enabled states stay as they were: Map mode's map number.
        EXPECT_TRUE(enabled(IDC_MAP_NUMBER));
    }
}

TEST_F(MainDialogTest, CancelledOpenKeepsTheOpenExport) {
    openSample();
    open(std::nullopt);
    // A cancelled dialog differs from a refused file, which closes the export and empties the
    // lists.
    EXPECT_TRUE(dialog.questExport().isOpen());
    EXPECT_EQ(listCount(IDC_DMAP_LIST), 3);
    EXPECT_TRUE(enabled(IDC_GENERATE));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MainDialogTest, ModeChangeSetsTheCaptionAndWhichChoicesAreEnabled) {
    openSample();
    // Chosen before the mode changes to show that the palette choice and its enabled list survive
    // a switch in both directions.
    click(IDC_ARBITRARY_PALETTE);
    EXPECT_TRUE(enabled(IDC_PALETTE_LIST));

    click(IDC_MAP_MODE);
    expectModeControls(false);
    EXPECT_FALSE(enabled(IDC_DOORS));
    EXPECT_TRUE(checked(IDC_ARBITRARY_PALETTE));
    EXPECT_TRUE(enabled(IDC_PALETTE_LIST));
    // Map 1 of the map number: every valid screen proposed, screen 5 left out.
    const auto boxes = grid();
    // Box 5 is expected as {false, true} and every other box as {true, false}.
    for (int i = 0; i < 128; ++i) EXPECT_EQ(boxes[i], (BoxState{i != 5, i == 5})) << i;

    click(IDC_MAP_MODE);  // clicking the checked button again gives the same
    expectModeControls(false);

    click(IDC_DMAP_MODE);
    expectModeControls(true);
    EXPECT_TRUE(enabled(IDC_DOORS));
    EXPECT_TRUE(checked(IDC_ARBITRARY_PALETTE));

    click(IDC_FIRST_PALETTE);
    EXPECT_FALSE(enabled(IDC_PALETTE_LIST));
}

TEST_F(MainDialogTest, DMapChoiceRefreshesTheGridAndTheDoorsBox) {
    openSample();
    select(IDC_DMAP_LIST, 1);  // the overworld on map 1: screens 0 to 15
    EXPECT_FALSE(enabled(IDC_DOORS));
    const auto overworld = grid();
    for (int i = 0; i < 128; ++i) EXPECT_EQ(overworld[i], (BoxState{i < 16, i >= 16})) << i;
    select(IDC_DMAP_LIST, 2);  // the cave at xOffset 12: columns 12 to 15
    const auto cave = grid();
    for (int i = 0; i < 128; ++i) {
        // The window repeats in each row: box 28 is row 1, column 12 and inside, while box 27 is
        // column 11 and outside.
        const bool inWindow = i % 16 >= 12 && i != 5;
        EXPECT_EQ(cave[i], (BoxState{inWindow, !inWindow})) << i;
    }
    // Notifications other than the selection change do nothing.
    click(gridId(0, 12));
    // The box checked just before serves as a probe, since a refresh would propose its screen
    // again and clear the mark.
    command(IDC_DMAP_LIST, CBN_DROPDOWN);
    command(IDC_DMAP_LIST, CBN_CLOSEUP);
    EXPECT_TRUE(checked(gridId(0, 12)));
}

TEST_F(MainDialogTest, MapNumberUpdateRefreshesTheGridWhileItsChangeDoesNot) {
    openSample();
    click(IDC_MAP_MODE);
    // This mark is the probe for the two notifications below: it survives as long as the grid is
    // not refreshed.
    click(gridId(0, 0));
    ASSERT_TRUE(checked(gridId(0, 0)));

    command(IDC_MAP_NUMBER, EN_CHANGE);
    EXPECT_TRUE(checked(gridId(0, 0)));
    command(IDC_MAP_NUMBER, EN_UPDATE);
    EXPECT_FALSE(checked(gridId(0, 0)));

    // The spin control rewrites its buddy, whose update refreshes for map 2.
    SendMessageA(item(IDC_MAP_SPIN), UDM_SETPOS, 0, MAKELPARAM(2, 0));
    // The spin writes the text itself because of UDS_SETBUDDYINT. That raises the edit box's
    // update notification, which is why no command is sent by hand here.
    EXPECT_EQ(text(IDC_MAP_NUMBER), "2");
    const auto boxes = grid();
    for (int i = 0; i < 128; ++i) EXPECT_EQ(boxes[i], (BoxState{i < 16, i >= 16})) << i;
    EXPECT_EQ(dialog.readControlValues().mapPosition, 2);
}

TEST_F(MainDialogTest, GridTogglesSurviveUntilTheNextRefresh) {
    openSample();
    click(gridId(0, 2));  // proposed: now left out
    click(gridId(0, 6));  // left out: now proposed
    click(IDC_ITEMS);
    // Control 1013 is the third of the six layer boxes that start at 1011, so it appears as
    // layerChecked[2] below.
    click(1013);
    click(IDC_ARBITRARY_PALETTE);
    SendMessageA(item(IDC_PALETTE_LIST), CB_SETCURSEL, 1, 0);
    command(IDC_PALETTE_LIST, CBN_SELCHANGE);
    // The same notification code refreshes the grid when the map number sends it, so the window
    // has to look at the sender too.
    command(IDC_OUTPUT_PATH, EN_UPDATE);
    EXPECT_TRUE(checked(gridId(0, 2)));
    EXPECT_FALSE(checked(gridId(0, 6)));

    const ControlValues request = dialog.readControlValues();
    EXPECT_TRUE(request.gridChecked[2]);
    EXPECT_FALSE(request.gridChecked[6]);
    EXPECT_TRUE(request.itemsChecked);
    EXPECT_TRUE(request.layerChecked[2]);
    EXPECT_FALSE(request.layerChecked[0]);
    EXPECT_TRUE(request.arbitraryPaletteChecked);
    // List entry 1 was selected, but the value read is its item data, palette 0.
    EXPECT_EQ(request.currentPalette, 0);
    EXPECT_EQ(request.currentDMap, 0);
    EXPECT_TRUE(request.dmapChecked);

    // Choosing the entry that is already current still refreshes the grid and drops both toggles.
    select(IDC_DMAP_LIST, 0);
    EXPECT_FALSE(checked(gridId(0, 2)));
    EXPECT_TRUE(checked(gridId(0, 6)));
}

TEST_F(MainDialogTest, SecretCombosIsNeverEnabled) {
    EXPECT_FALSE(enabled(IDC_SECRET_COMBOS));
    openSample();
    EXPECT_FALSE(enabled(IDC_SECRET_COMBOS));
    // Goes through all three DMaps and then both modes, because these are the choices that switch
    // the doors box on and off.
    for (int index = 0; index < 3; ++index) {
        select(IDC_DMAP_LIST, index);
        EXPECT_FALSE(enabled(IDC_SECRET_COMBOS)) << index;
    }
    click(IDC_MAP_MODE);
    EXPECT_FALSE(enabled(IDC_SECRET_COMBOS));
    click(IDC_DMAP_MODE);
    EXPECT_FALSE(enabled(IDC_SECRET_COMBOS));
}

TEST_F(MainDialogTest, BrowseOutputPutsThePathInAndMakesGenerateTheDefaultAgain) {
    // The path is all lower case, so the lowercasing edit box leaves it as it is and it can be
    // compared directly.
    SetDlgItemTextA(window, IDC_OUTPUT_PATH, "c:\\maps\\old.bmp");
    dialogs.saveAnswers.push_back("c:\\maps\\chosen.bmp");
    click(IDC_BROWSE_OUTPUT);
    ASSERT_EQ(dialogs.saveInitialPaths.size(), 1u);
    EXPECT_EQ(dialogs.saveInitialPaths[0], "c:\\maps\\old.bmp");
    EXPECT_EQ(text(IDC_OUTPUT_PATH), "c:\\maps\\chosen.bmp");
    EXPECT_EQ(GetFocus(), item(IDC_OUTPUT_PATH));
    DWORD start = 0, end = 0;
    SendMessageA(item(IDC_OUTPUT_PATH), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    // The whole text is selected, characters 0 to 18, so typing replaces the path.
    EXPECT_EQ(end, std::string("c:\\maps\\chosen.bmp").size());
    // The answer holds two values: the high word says whether there is a default button and the
    // low word gives its id.
    const LRESULT defaultId = SendMessageA(window, DM_GETDEFID, 0, 0);
    EXPECT_EQ(HIWORD(defaultId), DC_HASDEFID);
    EXPECT_EQ(LOWORD(defaultId), IDC_GENERATE);
    // A clicked push button can keep the look of the default button, so its style is checked as
    // well as the dialog's default id.
    EXPECT_EQ(GetWindowLongA(item(IDC_BROWSE_OUTPUT), GWL_STYLE) & 0xF, BS_PUSHBUTTON);

    // Cancelled: nothing changes.
    click(IDC_BROWSE_OUTPUT);
    // No second answer was queued, so the script acts as a cancelled dialog and the chosen path
    // has to stay.
    EXPECT_EQ(text(IDC_OUTPUT_PATH), "c:\\maps\\chosen.bmp");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MainDialogTest, EnterGeneratesAfterBrowseOutput) {
    TempFile output("ui-enter.bmp");
    openSample();
    dialogs.saveAnswers.push_back(output.path());
    click(IDC_BROWSE_OUTPUT);
    ASSERT_EQ(GetFocus(), item(IDC_OUTPUT_PATH));
    // Posted to the edit box, because Enter only becomes a press of the default button while the
    // loop handles the message.
    PostMessageA(item(IDC_OUTPUT_PATH), WM_KEYDOWN, VK_RETURN, 0);
    // The quit message is delivered only once the posted messages are used up, so Enter is handled
    // first and the loop then ends by itself.
    PostQuitMessage(0);
    loop.run();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Output Complete");
}

TEST_F(MainDialogTest, GenerateWithNothingSelectedSaysNothingToDo) {
    TempFile output("ui-nothing.bmp");
    openSample();
    SetDlgItemTextA(window, IDC_OUTPUT_PATH, output.path().c_str());
    leaveEveryScreenOut();
    click(IDC_GENERATE);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Nothing to do");
    EXPECT_EQ(dialogs.messages[0].title, "Output Error");
    // Having nothing to do is shown without an icon, unlike the failures, which carry the warning
    // icon.
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(dialogs.messages[0].owner, window);
}

TEST_F(MainDialogTest, GenerateWritesTheBitmapAndSaysOutputComplete) {
    TempFile output("ui-complete.bmp");
    openSample();
    SetDlgItemTextA(window, IDC_OUTPUT_PATH, output.path().c_str());
    // Read back from the box because the edit control lowercases it, and the message quotes the
    // path as the box holds it.
    const std::string path = text(IDC_OUTPUT_PATH);
    click(IDC_GENERATE);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, path + " successfully written.");
    EXPECT_EQ(dialogs.messages[0].title, "Output Complete");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(dialogs.messages[0].owner, window);

    // Grid columns 2 to 4 of row 0: three screens across, one down, 8 bits.
    const std::vector<std::uint8_t> bitmap = test::readFile(output.path());
    // 54 bytes are the two bitmap headers, 14 + 40; a shorter file would make the reads below run
    // past its end.
    ASSERT_GE(bitmap.size(), 54u);
    EXPECT_EQ(bitmap[0], 'B');
    EXPECT_EQ(bitmap[1], 'M');
    // Bitmap headers store their numbers with the lowest byte first.
    const auto u32 = [&](std::size_t at) {
        return bitmap[at] | bitmap[at + 1] << 8 | bitmap[at + 2] << 16 | bitmap[at + 3] << 24;
    };
    // Offset 18 is the width: three screens of 256 pixels make 768. Offset 22 is the height, one
    // screen of 176.
    EXPECT_EQ(u32(18), 768);
    EXPECT_EQ(u32(22), 176);
    EXPECT_EQ(bitmap[28], 8);
    // 1078 is 54 header bytes plus 256 palette entries of 4 bytes. A row of 768 bytes is already a
    // multiple of four and needs no padding, so the file has 1078 + 135168 = 136246 bytes.
    EXPECT_EQ(bitmap.size(), 1078u + 768u * 176u);
}

TEST_F(MainDialogTest, GenerateOntoTheOpenExportReportsTheSharingViolation) {
    openSample();
    SetDlgItemTextA(window, IDC_OUTPUT_PATH, quest.path().c_str());
    click(IDC_GENERATE);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The window itself holds the export open, so Windows refuses to open the same file for
    // output.
    EXPECT_EQ(dialogs.messages[0].text, systemErrorText(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(dialogs.messages[0].title, "General Error");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(dialog.questExport().isOpen());
    // The export is untouched.
    EXPECT_EQ(test::readFile(quest.path()), test::sampleQuest().bytes());
}

// The window writes through the same replace-whole rule: a run that fails
// to finish (the flush refused, injected through its output context) shows the
// system's text and leaves the older bitmap as it was, with nothing beside it.
TEST_F(MainDialogTest, AGenerateThatFailsToFinishKeepsTheOlderBitmap) {
    TempFile output("ui-kept.bmp");
    // The content need not be a real bitmap; it only has to be recognisable when it is read back.
    ASSERT_TRUE(test::writeFile(output.path(), "an older bitmap"));
    openSample();
    SetDlgItemTextA(window, IDC_OUTPUT_PATH, output.path().c_str());
    const StepFault fault(OutputStep::Flush,
                          {ERROR_WRITE_FAULT, systemErrorText(ERROR_WRITE_FAULT)});
    dialog.setOutputContext({&fault});
    click(IDC_GENERATE);
    // The context holds the address of the local fault, so it is taken back before the first
    // ASSERT, which could leave the test early and end the fault's life.
    dialog.setOutputContext({});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, systemErrorText(ERROR_WRITE_FAULT));
    EXPECT_EQ(dialogs.messages[0].title, "General Error");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(test::readText(output.path()), "an older bitmap");
    // The whole folder is listed, so a temporary file left behind by the failed run would be
    // found.
    EXPECT_EQ(test::contentsOf(output.folder().path()), std::set<std::string>{"ui-kept.bmp"});
}

// Runs the loop until the quit message, or gives up after ten seconds.
int runLoopWithTimeout(MessageLoop& loop) {
    // Without a window SetTimer ignores the id passed in and returns a new one, which KillTimer
    // needs. The callback runs from the loop's own dispatching, and its code 99 differs from the
    // expected 2, so a window that does not close fails the test and does not hang it.
    const UINT_PTR timer =
        SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(99); });
    const int code = loop.run();
    KillTimer(nullptr, timer);
    return code;
}

// Tells whether somebody still holds the file open. It asks for write access and shares nothing,
// so any other open handle that reads or writes makes it fail; a missing file gives false too.
bool canOpenForWriting(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

TEST_F(MainDialogTest, EscapeTheCloseBoxAndExitAllEndWithCodeTwoAndCloseTheExport) {
    struct Case {
        const char* name;
        // The action is posted, not sent, so that it is handled inside the loop that the case then
        // runs and whose exit code it checks.
        std::function<void(HWND)> post;
    };
    const Case cases[] = {
        {"Escape", [](HWND w) { PostMessageA(GetDlgItem(w, IDC_OPEN), WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"close box", [](HWND w) { PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"exit!", [](HWND w) { PostMessageA(GetDlgItem(w, IDC_EXIT), BM_CLICK, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageLoop caseLoop;
        // Each case ends its own loop and destroys its own window, so the fixture's loop and
        // window stay usable.
        enterLoop(caseLoop);
        MainDialog caseDialog;
        const HWND caseWindow = caseDialog.create();
        ASSERT_NE(caseWindow, nullptr);
        dialogs.openAnswers.push_back(quest.path());
        SendMessageA(GetDlgItem(caseWindow, IDC_OPEN), BM_CLICK, 0, 0);
        ASSERT_TRUE(caseDialog.questExport().isOpen());
        // Shows that the export really is held open, without which the matching check after
        // closing would prove nothing.
        EXPECT_FALSE(canOpenForWriting(quest.path()));

        c.post(caseWindow);
        EXPECT_EQ(runLoopWithTimeout(caseLoop), 2);
        EXPECT_FALSE(IsWindow(caseWindow));
        EXPECT_FALSE(caseDialog.questExport().isOpen());
        EXPECT_TRUE(canOpenForWriting(quest.path()));
        // The destroyed window's filter passes messages on.
        MSG message{};
        EXPECT_FALSE(caseDialog.filterMessage(message));
    }
    // The last case's loop no longer exists, so the fixture's loop is made current again before
    // TearDown.
    enterLoop(loop);
}

// Looks into the About box from a timer of its modal loop, then closes it
// the way the case says.
struct AboutVisit {
    HWND main = nullptr;
    int closeWith = 0;  // 0 Escape, 1 Enter, 2 the close box
    HWND about = nullptr;
    HWND owner = nullptr;
    // Starts as true, the opposite of what is expected, so a value that was never recorded cannot
    // pass.
    bool mainEnabled = true;
    std::string webText;
};
// Global because a timer callback receives no pointer of the caller's; the test resets it before
// each round.
AboutVisit visit;

void CALLBACK lookIntoAbout(HWND, UINT, UINT_PTR id, DWORD) {
    const HWND about = FindWindowA("#32770", "About Cartolux");
    // The timer may fire before the box exists. It is left running in that case, so the next tick
    // tries again.
    if (!about) return;
    // Stopped before anything is read, so each box is looked into and closed only once.
    KillTimer(nullptr, id);
    visit.about = about;
    visit.owner = GetWindow(about, GW_OWNER);
    // Recorded while the box is open, because the main window is enabled again as soon as the
    // modal loop ends.
    visit.mainEnabled = IsWindowEnabled(visit.main) != FALSE;
    visit.webText = test::windowText(GetDlgItem(about, IDC_WEB_LINK));
    const HWND link = GetDlgItem(about, IDC_WEB_LINK);
    // The keys are posted so that they pass through the modal loop, which turns Escape and Enter
    // into the dialog's commands.
    if (visit.closeWith == 0) PostMessageA(link, WM_KEYDOWN, VK_ESCAPE, 0);
    if (visit.closeWith == 1) PostMessageA(link, WM_KEYDOWN, VK_RETURN, 0);
    if (visit.closeWith == 2) PostMessageA(about, WM_SYSCOMMAND, SC_CLOSE, 0);
}

TEST_F(MainDialogTest, AboutBoxIsModalOverTheMainWindowAndGoesWithEscapeEnterOrTheCloseBox) {
    for (int closeWith = 0; closeWith < 3; ++closeWith) {
        SCOPED_TRACE(closeWith);
        visit = AboutVisit{};
        visit.main = window;
        visit.closeWith = closeWith;
        // The window must be active before the box opens, since the test checks that activation
        // comes back to it afterwards.
        SetActiveWindow(window);
        // Set before the click, which does not return until the box has been closed; only the
        // timer can act in between.
        const UINT_PTR timer = SetTimer(nullptr, 0, 100, lookIntoAbout);
        click(IDC_ABOUT);
        // Needed when the box never appeared and the callback did not stop the timer itself.
        // Otherwise the timer is already gone and this has no effect.
        KillTimer(nullptr, timer);
        ASSERT_NE(visit.about, nullptr);
        EXPECT_EQ(visit.owner, window);
        EXPECT_FALSE(visit.mainEnabled);
        // The handle was noted while the box was open, so this shows that the box was destroyed
        // and not merely hidden.
        EXPECT_FALSE(IsWindow(visit.about));
        EXPECT_TRUE(IsWindowEnabled(window));
        EXPECT_EQ(GetActiveWindow(), window);
        EXPECT_EQ(visit.webText, CARTOLUX_WEB_ADDRESS);
    }
}

}  // namespace
}  // namespace cartolux
