/*
 * Runs the main window: it opens an export, shows its DMaps, palettes and screens, and has a
 * picture written from what the controls hold. Commands arrive through onMessage and onCommand.
 * Opening fills the lists from export_ and then sets the window's state; generating reads the
 * controls into plain values, turns these into a picture description and reports the outcome. The
 * grid is rebuilt whenever the mode, the DMap or the map number changes, but not before
 * initialised_ is set at the end of onInitDialog.
 */
#include "ui/MainDialog.h"

#include <commctrl.h>

#include <type_traits>

#include "render/PictureWriter.h"
#include "resources/resource.h"
#include "shell/AppModule.h"
#include "ui/AboutDialog.h"
#include "ui/CentreWindow.h"
#include "ui/MainDialogLogic.h"
#include "ui/SystemDialogs.h"

namespace cartolux {

// The plain logic's own values stand for the controls' answers.
static_assert(std::is_same_v<ControlAnswer, LRESULT>);
// currentItemDataOf hands CB_ERR on to currentItemData, so both sides must mean the same value by
// "no selection".
static_assert(kNoListSelection == CB_ERR);

namespace {

// Goes through UTF-16. The length -1 makes both counts include the closing zero, which the last
// resize drops: "abc" counts 4 and comes back as 3 characters. If a conversion fails, the text is
// returned unchanged.
std::string convertedText(const std::string& text, UINT from, UINT to) {
    const int wideLength = MultiByteToWideChar(from, 0, text.c_str(), -1, nullptr, 0);
    if (wideLength <= 0) return text;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(from, 0, text.c_str(), -1, wide.data(), wideLength);
    const int length = WideCharToMultiByte(to, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return text;
    std::string converted(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(to, 0, wide.c_str(), -1, converted.data(), length, nullptr, nullptr);
    converted.resize(static_cast<std::size_t>(length - 1));
    return converted;
}

// The window's texts are in the ANSI code page, the core's in UTF-8: paths
// are converted on their way in, messages on their way out.
std::string utf8FromWindow(const std::string& text) { return convertedText(text, CP_ACP, CP_UTF8); }
std::string windowFromUtf8(const std::string& text) { return convertedText(text, CP_UTF8, CP_ACP); }

// Only the text is converted; the title is passed on as it stands.
void showReport(HWND owner, const MessageSpec& report) {
    systemDialogs().showMessage(owner, windowFromUtf8(report.text), report.title, report.icon);
}

// Loaded without LR_SHARED, so the caller owns the icon; the destructor destroys both sizes.
HICON loadProgramIcon(int widthMetric, int heightMetric) {
    return static_cast<HICON>(LoadImageA(moduleInstance(), MAKEINTRESOURCEA(IDI_CARTOLUX),
                                         IMAGE_ICON, GetSystemMetrics(widthMetric),
                                         GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
}

void fillList(HWND list, const std::vector<ListEntry>& entries) {
    for (const ListEntry& entry : entries) {
        // The data is attached at the index the list returns, since a sorted list may not put the
        // entry last. A negative index means that the entry was not added.
        const LRESULT index =
            SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.label.c_str()));
        if (index >= 0)
            SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(index),
                         static_cast<LPARAM>(entry.data));
    }
    // Selecting by message sends no CBN_SELCHANGE, so whatever depends on the selection must be
    // refreshed by the caller, as fillLists does.
    SendMessageA(list, CB_SETCURSEL, 0, 0);
}

}  // namespace

MainDialog::~MainDialog() {
    // The window goes before the icons it displays. After exit, WM_NCDESTROY has already set
    // window_ to null and this step is skipped.
    if (window_) DestroyWindow(window_);
    if (bigIcon_) DestroyIcon(bigIcon_);
    if (smallIcon_) DestroyIcon(smallIcon_);
}

HWND MainDialog::create() {
    // The window is modeless and keeps a pointer to this object, so the object must stay where it
    // is while the window exists. window_ is set during this call, before onInitDialog runs.
    return CreateDialogParamA(moduleInstance(), MAKEINTRESOURCEA(IDD_MAIN), nullptr, dialogProc,
                              reinterpret_cast<LPARAM>(this));
}

INT_PTR MainDialog::onMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND) return FALSE;
    return onCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
}

BOOL MainDialog::onInitDialog() {
    centreWindow(window_);
    bigIcon_ = loadProgramIcon(SM_CXICON, SM_CYICON);
    smallIcon_ = loadProgramIcon(SM_CXSMICON, SM_CYSMICON);
    SendMessageA(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    SendMessageA(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    if (MessageLoop* loop = currentLoop()) {
        loop->addFilter(*this);
        loop->addIdleHandler(*this);
    }
    // Relies on the grid boxes having consecutive ids: box i is IDC_GRID_FIRST + i.
    for (int i = 0; i < kGridScreens; ++i) gridBoxes_[i] = control(IDC_GRID_FIRST + i);
    dmapList_ = control(IDC_DMAP_LIST);
    paletteList_ = control(IDC_PALETTE_LIST);
    // The spin control writes "1" into the map number; the refresh that this
    // causes is ignored until `initialised_` is set.
    SendMessageA(control(IDC_MAP_SPIN), UDM_SETPOS, 0, MAKELPARAM(1, 0));
    // The click comes back as BN_CLICKED and runs paletteChoiceChanged, which uses paletteList_;
    // the list handles must therefore be fetched first.
    SendMessageA(control(IDC_FIRST_PALETTE), BM_CLICK, 0, 0);
    initialised_ = true;
    return TRUE;  // the system focuses "open"
}

bool MainDialog::onCommand(int id, int code) {
    switch (id) {
        case IDC_OPEN:
            openCommand();
            return true;
        case IDC_GENERATE:
            generate();
            return true;
        case IDC_EXIT:
            exit();
            return true;
        case IDC_ABOUT:
            showAbout();
            return true;
        case IDC_BROWSE_OUTPUT:
            browseOutput();
            return true;
        case IDC_DMAP_MODE:
        case IDC_MAP_MODE:
            // Buttons can send other notifications too, such as focus changes; those are left
            // unhandled.
            if (code != BN_CLICKED) return false;
            modeChanged();
            return true;
        case IDC_FIRST_PALETTE:
        case IDC_ARBITRARY_PALETTE:
            if (code != BN_CLICKED) return false;
            paletteChoiceChanged();
            return true;
        case IDC_DMAP_LIST:
            if (code != CBN_SELCHANGE) return false;
            refreshGrid();
            return true;
        case IDC_MAP_NUMBER:
            // EN_UPDATE comes for typed digits as well as for numbers written by the spin control,
            // so one case covers both.
            if (code != EN_UPDATE) return false;
            refreshGrid();
            return true;
        default:
            return false;
    }
}

bool MainDialog::filterMessage(MSG& message) {
    // True means that the dialog manager has already processed the message, for example a Tab key,
    // and it must not be dispatched again. Once the window is gone, nothing is filtered.
    return window_ && IsDialogMessageA(window_, &message);
}

bool MainDialog::isChecked(int id) const { return IsDlgButtonChecked(window_, id) == BST_CHECKED; }

void MainDialog::enable(int id, bool enabled) const { EnableWindow(control(id), enabled); }

std::optional<int> MainDialog::currentItemDataOf(HWND list) const {
    const LRESULT selection = SendMessageA(list, CB_GETCURSEL, 0, 0);
    // Without a selection the list is not asked for data; CB_ERR stands in for the answer.
    const LRESULT data =
        selection == CB_ERR ? CB_ERR
                            : SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(selection), 0);
    return currentItemData(selection, data);
}

int MainDialog::mapPosition() const {
    return spinPosition(SendMessageA(control(IDC_MAP_SPIN), UDM_GETPOS, 0, 0));
}

void MainDialog::openCommand() {
    const std::optional<std::string> path = systemDialogs().chooseOpenFile(window_);
    if (!path) return;  // an open export stays open
    // The old export is closed and the lists emptied before the new file is read. If opening
    // fails, nothing is open and applyOpenState disables the mode buttons and "generate!".
    export_.close();
    SendMessageA(dmapList_, CB_RESETCONTENT, 0, 0);
    SendMessageA(paletteList_, CB_RESETCONTENT, 0, 0);
    const OpenResult result = export_.open(utf8FromWindow(*path));
    for (const MessageSpec& report : openReports(result)) showReport(window_, report);
    if (export_.isOpen()) {
        // The suggested name is made from the unconverted path, because it goes into a control and
        // has to stay in the ANSI code page.
        SetDlgItemTextA(window_, IDC_OUTPUT_PATH, defaultOutputName(*path).c_str());
        fillLists();
    }
    applyOpenState();
}

void MainDialog::fillLists() {
    fillList(dmapList_, dmapList(export_));
    // The grid follows the current DMap, so it is refreshed once that list has its selection; the
    // palettes play no part in it.
    refreshGrid();
    fillList(paletteList_, paletteList(export_));
}

// After an accepted open the window is in DMap mode, whatever it was before.
void MainDialog::applyOpenState() {
    const bool open = export_.isOpen();
    enable(IDC_DMAP_MODE, open);
    enable(IDC_MAP_MODE, open);
    enable(IDC_GENERATE, open);
    if (!open) return;
    // The click runs modeChanged, which sets the caption, enables the right controls and refreshes
    // the grid.
    SendMessageA(control(IDC_DMAP_MODE), BM_CLICK, 0, 0);
    SendMessageA(control(IDC_MAP_SPIN), UDM_SETRANGE32, 1, static_cast<LPARAM>(export_.mapCount()));
}

void MainDialog::generate() {
    // "generate!" is enabled only with an export open; Enter may still send
    // its command.
    if (!export_.isOpen()) return;
    const HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // All controls are read before writing starts, so the picture comes from one set of values.
    const ControlValues values = readControlValues();
    PictureDescription picture;
    picture.content = pictureContentOf(values);
    picture.output.path = utf8FromWindow(values.outputPath);
    const Outcome outcome = writePicture(export_, picture, outputs_);
    // The wait cursor ends before the report, which would otherwise appear under it.
    SetCursor(previous);
    showReport(window_, renderReport(outcome, picture.output.path));
}

ControlValues MainDialog::readControlValues() const {
    ControlValues values;
    // A longer path is cut to fit, with its closing zero, into the buffer.
    char path[kPathBufferSize] = {};
    GetDlgItemTextA(window_, IDC_OUTPUT_PATH, path, sizeof path);
    values.outputPath = path;
    values.dmapChecked = isChecked(IDC_DMAP_MODE);
    values.mapChecked = isChecked(IDC_MAP_MODE);
    values.currentDMap = currentItemDataOf(dmapList_);
    values.mapPosition = mapPosition();
    values.firstPaletteChecked = isChecked(IDC_FIRST_PALETTE);
    values.arbitraryPaletteChecked = isChecked(IDC_ARBITRARY_PALETTE);
    values.currentPalette = currentItemDataOf(paletteList_);
    values.doorsChecked = isChecked(IDC_DOORS);
    values.secretCombosChecked = isChecked(IDC_SECRET_COMBOS);
    values.itemsChecked = isChecked(IDC_ITEMS);
    // The layer boxes must have consecutive ids, from IDC_LAYER_1 for index 0 to IDC_LAYER_1 + 5
    // for index 5.
    for (int k = 0; k < 6; ++k) values.layerChecked[k] = isChecked(IDC_LAYER_1 + k);
    for (int i = 0; i < kGridScreens; ++i)
        values.gridChecked[i] = SendMessageA(gridBoxes_[i], BM_GETCHECK, 0, 0) == BST_CHECKED;
    return values;
}

void MainDialog::exit() {
    export_.close();
    // Destroying the window clears window_ through WM_NCDESTROY, so nothing after this line may
    // use it.
    DestroyWindow(window_);
    PostQuitMessage(2);
}

void MainDialog::showAbout() {
    AboutDialog about;
    about.run(GetActiveWindow());
}

void MainDialog::modeChanged() {
    const ModeControls controls = modeControls(isChecked(IDC_DMAP_MODE), isChecked(IDC_MAP_MODE));
    SetDlgItemTextA(window_, IDC_FIRST_PALETTE, controls.firstPaletteCaption);
    EnableWindow(dmapList_, controls.dmapListEnabled);
    enable(IDC_MAP_SPIN, controls.mapNumberEnabled);
    enable(IDC_MAP_NUMBER, controls.mapNumberEnabled);
    // The two modes choose their screens differently, so the grid has to follow the switch.
    refreshGrid();
}

void MainDialog::paletteChoiceChanged() {
    EnableWindow(paletteList_, isChecked(IDC_ARBITRARY_PALETTE));
}

void MainDialog::browseOutput() {
    char path[kPathBufferSize] = {};
    GetDlgItemTextA(window_, IDC_OUTPUT_PATH, path, sizeof path);
    const std::optional<std::string> chosen = systemDialogs().chooseSaveFile(window_, path);
    if (!chosen) return;
    SetDlgItemTextA(window_, IDC_OUTPUT_PATH, chosen->c_str());
    const HWND edit = control(IDC_OUTPUT_PATH);
    // SetFocus goes past the dialog manager, which would otherwise move the default button itself.
    // So "generate!" is made the default by hand, and the browse button gets its plain border
    // back.
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(window_, DM_SETDEFID, IDC_GENERATE, 0);
    SendMessageA(control(IDC_BROWSE_OUTPUT), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
}

void MainDialog::refreshGrid() {
    if (!initialised_) return;
    const GridChoice choice =
        gridChoiceOf(isChecked(IDC_DMAP_MODE), currentItemDataOf(dmapList_), mapPosition());
    // The qualifier is needed because the member function of the same name hides the free one.
    const GridState state = cartolux::refreshGrid(export_, choice);
    for (int i = 0; i < kGridScreens; ++i) {
        EnableWindow(gridBoxes_[i], state.boxes[i].enabled);
        // Setting a check by message sends no BN_CLICKED. Ticks made by the user are overwritten
        // at each refresh.
        SendMessageA(gridBoxes_[i], BM_SETCHECK,
                     state.boxes[i].checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    enable(IDC_DOORS, state.doorsEnabled);
}

}  // namespace cartolux
