#pragma once

// The program's main window, a modeless dialog from template 129. It owns the
// one open export and keeps the controls consistent with each other; loading,
// the selection model and rendering are the core's.

#include "platform/WindowsHeaders.h"

#include <array>
#include <optional>

#include "mapping/OutputFile.h"
#include "quest/QuestExport.h"
#include "quest/QuestRecords.h"
#include "shell/MessageLoop.h"
#include "ui/ControlValues.h"
#include "ui/DialogWindow.h"

namespace cartolux {

class MainDialog final : public DialogWindow<MainDialog>, public MessageFilter, public IdleHandler {
  public:
    MainDialog() = default;
    ~MainDialog() override;
    MainDialog(const MainDialog&) = delete;
    MainDialog& operator=(const MainDialog&) = delete;

    // Creates the window with no owner, not yet shown; none on failure.
    HWND create();

    const QuestExport& questExport() const { return export_; }
    bool initialised() const { return initialised_; }

    // The commands, as the window's controls run them.
    void openCommand();
    void generate();
    void exit();
    void showAbout();
    void modeChanged();
    void paletteChoiceChanged();
    void browseOutput();
    void refreshGrid();

    // The controls' values at this moment, as the render run reads them.
    ControlValues readControlValues() const;

    // What the render run's output meets: for tests, the faults to inject.
    void setOutputContext(const OutputContext& context) { outputs_ = context; }

    bool filterMessage(MSG& message) override;
    void onIdle() override {}

  private:
    friend class DialogWindow<MainDialog>;
    BOOL onInitDialog();
    INT_PTR onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool onCommand(int id, int code);

    HWND control(int id) const { return GetDlgItem(window_, id); }
    bool isChecked(int id) const;
    void enable(int id, bool enabled) const;
    std::optional<int> currentItemDataOf(HWND list) const;
    int mapPosition() const;
    void fillLists();
    void applyOpenState();

    QuestExport export_;
    HWND dmapList_ = nullptr;
    HWND paletteList_ = nullptr;
    std::array<HWND, kGridScreens> gridBoxes_{};
    bool initialised_ = false;
    OutputContext outputs_;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
};

}  // namespace cartolux
