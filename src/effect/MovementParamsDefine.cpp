/*
 * Converts easing curves to file text and back. Reading takes two steps: readEntries splits a file
 * into raw key and value texts, and parseCurve turns one value into numbers. A malformed number
 * therefore surfaces only in the second step, as an exception, while an unreadable file just gives
 * no entries.
 */
#include "effect/MovementParamsDefine.h"

#include <stdexcept>

#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/NumberText.h"
#include "system/Text.h"

namespace Effect {

MovementParamsDefine::MovementParamsDefine(std::u16string name, std::vector<double> params, int32_t order)
    : Menu::MenuDefineBase("Params", name, u"", order), name(std::move(name)), params(std::move(params))
{
}

void MovementParamsDefine::saveMovementParamsFile(const std::u16string& path, const std::vector<double>& values)
{
    System::Log::info("Effect::MovementParamsDefine::saveMovementParamsFile", "save movement params file : %s",
        System::WideToUtf8(path).c_str());
    std::string text = "params=";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            text += ',';
        text += System::WideToUtf8(System::formatNumber(values[i]));
    }
    text += "\r\n";
    System::File::writeAtomically(path, text);
}

std::vector<std::pair<std::string, std::string>> MovementParamsDefine::readEntries(const std::u16string& path)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::string bytes;
    if (!System::File::readBytes(System::FileName::expand(path), bytes))
        return entries;
    for (std::string line : System::splitText(bytes, '\n')) {
        // Splitting at LF leaves the CR of a CR LF ending on the line, where it would become part
        // of the last number.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.empty() || line.front() == ';')
            continue;
        // Exactly one equals sign is required: "abc" and "a=1=2" are skipped, while "=1,2" is kept
        // with an empty key.
        const size_t equals = line.find('=');
        if (equals == std::string::npos || line.find('=', equals + 1) != std::string::npos)
            continue;
        entries.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return entries;
}

std::vector<double> MovementParamsDefine::parseCurve(std::string_view text)
{
    std::vector<double> curve;
    if (text.empty())
        return curve;
    for (const std::string& field : System::splitComma(text)) {
        double value = 0;
        // One bad field rejects the whole curve: "0,x,1" throws at "x" and the numbers already
        // collected are dropped.
        if (!System::NumberText::parseDouble(field, value))
            throw std::invalid_argument("invalid number: " + field);
        curve.push_back(value);
    }
    return curve;
}

} // namespace Effect
