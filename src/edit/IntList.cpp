/*
 * Converts between a list of integers and comma-separated text, with empty text standing for an
 * empty list.
 */
#include "edit/Scene.h"
#include "system/NumberText.h"
#include "system/Text.h"

namespace Edit::IntList {

std::vector<int32_t> fromText(std::u16string_view text)
{
    std::vector<int32_t> out;
    if (text.empty())
        return out;
    for (const auto& piece : System::splitTextWide(text, u',')) {
        int32_t value = 0;
        // Reading ends at the first piece that is not a number and keeps those before it:
        // "1,2,x,4" gives 1 and 2.
        if (!System::NumberText::parseInt(System::WideToUtf8(piece), value))
            break;
        out.push_back(value);
    }
    return out;
}

std::string toText(const std::vector<int32_t>& values)
{
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ',';
        out += std::to_string(values[i]);
    }
    return out;
}

} // namespace Edit::IntList
