#pragma once
// A small template dialog for the timeline until the program's template dialogs arrive: a
// title and ranged rows (text, integer, number). A row that refuses its value shows why
// under its field for three seconds, and the dialog stays open.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Component {

class RowDialog {
public:
    explicit RowDialog(std::u16string title) : title(std::move(title)) {}

    // Each returns the row's index; after create the values hold what was accepted.
    size_t addText(const std::u16string& label, const std::u16string& value);
    size_t addInteger(const std::u16string& label, int32_t value, int32_t minimum, int32_t maximum);
    size_t addNumber(const std::u16string& label, double value, double minimum, double maximum);
    // True when OK closed the dialog.
    bool create();

    const std::u16string& text(size_t row) const { return rows[row].text; }
    int32_t integer(size_t row) const { return int32_t(rows[row].number); }
    double number(size_t row) const { return rows[row].number; }

    // The integer and number rules: the value, or none when the text is refused; detail
    // gets the range shown beside the refusal.
    static std::optional<int32_t> parseInteger(const std::u16string& text, int32_t minimum, int32_t maximum,
        std::u16string& detail);
    static std::optional<double> parseNumber(const std::u16string& text, double minimum, double maximum,
        std::u16string& detail);

private:
    enum class Kind { Text, Integer, Number };
    struct Row {
        Kind kind;
        std::u16string label;
        std::u16string text;
        double number = 0;
        double minimum = 0, maximum = 0;
    };
    std::u16string title;
    std::vector<Row> rows;
};

} // namespace Component
