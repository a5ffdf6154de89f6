#pragma once
// The answers of an automation run (TARVOK2_AUTOMATION=1 with TARVOK2_AUTOMATION_ANSWERS
// naming a UTF-8 JSON array): steps that drive the main window in order (a menu item
// chosen by its labels, a key pressed, a menu's items listed in the log, files dropped on
// the preview pane) and answers that dialogs and boxes take by their title, first come
// first served. A malformed file is logged at ERROR and leaves no steps and no answers.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

struct AutomationListOp {
    int line = -1;
    std::u16string set;        // typed into column 1's editor, which is then committed
    std::u16string type;       // typed into column 1's editor, which stays open
    bool edit = false;         // column 1's editor opened (a click on the cell), nothing typed
    std::u16string key;        // a key pressed and released on the open editor ("Enter", "Tab")
    std::optional<bool> check;
    std::u16string menu;       // a context-menu entry (on the line, or on the list without one)
    int sort = -1;             // a column header clicked
    int scroll = 0;            // the list scrolled sideways by so many pixels (its scroll bar)
};

struct AutomationAnswer {
    std::u16string dialog;
    std::vector<std::pair<std::u16string, std::u16string>> rows; // label, text
    std::vector<AutomationListOp> list;
    std::u16string button;     // "OK", "Enter", "Cancel"; boxes also "Yes", "No"; empty: OK
    std::optional<std::u16string> path;
    std::u16string press;      // a button of the file dialog's strip, pressed before the path
};

struct AutomationStep {
    enum class Kind { Menu, Key, Show, Drop };
    Kind kind = Kind::Menu;
    std::vector<std::u16string> labels; // Menu, Show; Drop: the files dropped on the preview
    std::u16string key;                 // Key: "Ctrl+S"
};

class AutomationAnswers {
public:
    // The answers of this run: read once from the file on first use; empty outside
    // automation mode or without the variable.
    static AutomationAnswers& instance();
    // Reads a JSON text (tests, and the file); false (logged at ERROR) when malformed.
    bool parse(const std::string& json);

    // The first answer not yet taken for the title, taken. With accepts, only an answer it
    // accepts is taken (a box leaves an answer of a button it does not have to the next box).
    std::optional<AutomationAnswer> take(const std::u16string& title,
        const std::function<bool(const AutomationAnswer&)>& accepts = {});
    const std::vector<AutomationStep>& steps() const { return stepList; }
    bool empty() const { return stepList.empty() && answers.empty(); }

private:
    std::vector<AutomationStep> stepList;
    std::vector<std::pair<AutomationAnswer, bool>> answers; // answer, taken
};

} // namespace Platform
