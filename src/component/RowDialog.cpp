/*
 * Collects typed rows, shows them in a modal platform dialog and takes the values back only after
 * checking them. The caller adds rows, keeps the returned indexes, calls create() and then reads
 * the results by index. The rows serve as both input and output: their text fills the fields, and
 * the check callback writes the entered values over it. While the dialog runs the program's other
 * windows are disabled, and they are enabled again on every way out.
 */
#include "component/RowDialog.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/RowDialog.h"
#include "system/TranslateService.h"
#include "system/Text.h"
#include "window/ToolTips.h"
#include "window/WindowService.h"

namespace Component {

namespace {
// Dialog texts go through the language file's "Dialog" table.
std::u16string dialogText(const std::u16string& text)
{
    if (!Translate::TranslateService::isActive())
        return text;
    return Translate::TranslateService::get()->translate(Translate::TranslateService::Dialog, text.c_str());
}
} // namespace

size_t RowDialog::addText(const std::u16string& label, const std::u16string& value)
{
    rows.push_back({Kind::Text, label, value});
    return rows.size() - 1;
}

size_t RowDialog::addInteger(const std::u16string& label, int32_t value, int32_t minimum, int32_t maximum)
{
    // Limits and value are kept as double for both numeric kinds. A double holds every int32_t
    // exactly, so the casts back in create() and integer() lose nothing.
    rows.push_back({Kind::Integer, label, System::Utf8ToWide(std::to_string(value)), double(value), double(minimum),
        double(maximum)});
    return rows.size() - 1;
}

size_t RowDialog::addNumber(const std::u16string& label, double value, double minimum, double maximum)
{
    char text[64];
    // %g drops trailing zeros, so 2.0 appears in the field as 2.
    std::snprintf(text, sizeof text, "%g", value);
    rows.push_back({Kind::Number, label, System::Utf8ToWide(text), value, minimum, maximum});
    return rows.size() - 1;
}

std::optional<int32_t> RowDialog::parseInteger(const std::u16string& text, int32_t minimum, int32_t maximum,
    std::u16string& detail)
{
    // The range text is made before the first test, so detail is filled however the text is
    // refused, for example with (1 - 100).
    char range[64];
    std::snprintf(range, sizeof range, "(%d - %d)", minimum, maximum);
    detail = System::Utf8ToWide(range);
    const std::string narrow = System::WideToUtf8(text);
    if (narrow.empty())
        return std::nullopt;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(narrow.c_str(), &end, 10);
    // An unmoved end means that no digits were found. The INT limits matter where long is wider
    // than 32 bits, and they keep the cast below exact. With a range of 1 to 100, 250 converts
    // well but is refused here.
    if (end == narrow.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX || value < minimum
        || value > maximum)
        return std::nullopt;
    return int32_t(value);
}

std::optional<double> RowDialog::parseNumber(const std::u16string& text, double minimum, double maximum,
    std::u16string& detail)
{
    char range[96];
    std::snprintf(range, sizeof range, "(%.16lg - %.16lg)", minimum, maximum);
    detail = System::Utf8ToWide(range);
    std::string narrow = System::WideToUtf8(text);
    // Spaces are stripped from both ends first, so a field holding only spaces counts as empty and
    // is refused.
    while (!narrow.empty() && narrow.front() == ' ')
        narrow.erase(narrow.begin());
    while (!narrow.empty() && narrow.back() == ' ')
        narrow.pop_back();
    if (narrow.empty())
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(narrow.c_str(), &end);
    // The range test is written as a negation because strtod accepts "nan": every comparison with
    // NaN is false, so NaN is refused too.
    if (end == narrow.c_str() || errno == ERANGE || !(value >= minimum && value <= maximum))
        return std::nullopt;
    return value;
}

bool RowDialog::create()
{
    std::vector<Platform::RowDialogField> fields;
    // Fields are added in row order, and the check relies on this when it uses one index for rows,
    // values and widgets.
    for (const Row& row : rows)
        fields.push_back({dialogText(row.label), row.text, row.kind != Kind::Text});
    auto check = [this](const std::vector<Platform::RowDialogField>& values, const std::vector<const QWidget*>& widgets) {
        for (size_t i = 0; i < rows.size(); ++i) {
            Row& row = rows[i];
            std::u16string detail;
            if (row.kind == Kind::Text) {
                row.text = values[i].text;
                continue;
            }
            std::optional<double> value;
            if (row.kind == Kind::Integer) {
                if (auto whole = parseInteger(values[i].text, int32_t(row.minimum), int32_t(row.maximum), detail))
                    value = double(*whole);
            } else {
                value = parseNumber(values[i].text, row.minimum, row.maximum, detail);
            }
            // The check stops at the first refused row and shows the hint at that row's widget.
            // Returning false keeps the dialog open.
            if (!value) {
                Window::ToolTips::showAtWindow(widgets[i], u"値が不正です", detail);
                return false;
            }
            row.number = *value;
            row.text = values[i].text;
        }
        return true;
    };
    auto* windows = Window::WindowService::get();
    Window::WindowService::DisabledWindows disabled;
    if (windows)
        disabled = windows->disableWindows();
    bool accepted = false;
    // An exception from the dialog must not leave the other windows disabled, so they are enabled
    // before it is passed on.
    try {
        accepted = Platform::runRowDialog(dialogText(title), fields, check);
    } catch (...) {
        if (windows)
            windows->enableWindows(disabled);
        throw;
    }
    if (windows)
        windows->enableWindows(disabled);
    return accepted;
}

} // namespace Component
