/*
 * Turns a script into a movement by reading option lines from its text and then handing each
 * evaluation to a script engine. The engine arrives as two callbacks through setEngine, held in
 * one shared object: find is asked while the header is read, run on every getValue. The caller
 * fills script.text before makeScriptParams, since that is what gets parsed. Standard exceptions
 * from parsing, engine lookup and runs are logged here and not passed on.
 */
#include "effect/ScriptMovement.h"

#include <exception>
#include <stdexcept>

#include "effect/ScriptFileParser.h"
#include "system/Log.h"
#include "system/NumberText.h"
#include "system/Text.h"

namespace Effect {

namespace {

ScriptMovement::Engine& engine()
{
    static ScriptMovement::Engine e;
    return e;
}

std::shared_ptr<Plugin::ScriptPlugin> findEngine(const std::optional<std::string>& key)
{
    // Without a find callback the result is null, the same as having no engine, so a header can be
    // read before setEngine.
    if (!engine().find)
        return {};
    return engine().find(key);
}

// Number fields run to the next ',' or control character; spaces around them dropped.
std::vector<std::string> numberFields(std::string_view argument)
{
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = 0;; ++i) {
        const bool end = i >= argument.size() || static_cast<unsigned char>(argument[i]) < 0x20;
        if (end || argument[i] == ',') {
            const size_t first = field.find_first_not_of(' ');
            const size_t last = field.find_last_not_of(' ');
            // Pushed even when blank, so the result has at least one field and callers may read
            // fields[0]; "3, ,5" gives "3", "" and "5".
            fields.push_back(first == std::string::npos ? std::string() : field.substr(first, last - first + 1));
            field.clear();
            if (end)
                break;
        } else {
            field += argument[i];
        }
    }
    return fields;
}

int32_t integerField(const std::string& field)
{
    // A blank field counts as 0, so "--speed:,1" turns acceleration off and deceleration on.
    if (field.empty())
        return 0;
    int32_t value = 0;
    if (!System::NumberText::parseInt(field, value))
        throw std::invalid_argument("invalid integer: " + field);
    return value;
}

} // namespace

void ScriptMovement::setEngine(Engine e)
{
    engine() = std::move(e);
}

ScriptMovement::ScriptMovement(std::u16string name)
    : MovementBase(nullptr, {.valueCount = -1}), script{.name = std::move(name), .information = {}, .folder = {}, .text = {}, .engine = {}}
{
    // The base gets nullptr first because script is built after it. The pointer holds only while
    // script.name is neither changed nor moved.
    this->name = script.name.c_str();
}

// Directives are read in line order, and a bad one ends the reading: options set before it stay,
// later lines are not looked at. Defaults are appended, so a second call on the same movement
// would add them again.
void ScriptMovement::makeScriptParams(std::u16string* label, std::optional<std::string> engineKey)
{
    bool engineChosen = false;
    try {
        const std::vector<std::string_view> lines = ScriptFileParser::splitLines(script.text);
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string_view line = lines[i];
            if (!line.starts_with("--"))
                continue;
            if (line.starts_with("--twopoint")) {
                ignoreMidpointsMode = 2;
            } else if (line.starts_with("--speed")) {
                const auto fields = numberFields(ScriptFileParser::FieldReader::afterColon(line));
                accelerateMode = integerField(fields[0]) > 0 ? 1 : 0;
                decelerateMode = integerField(fields.size() > 1 ? fields[1] : std::string()) > 0 ? 1 : 0;
            } else if (line.starts_with("--param")) {
                double value = 0;
                const auto fields = numberFields(ScriptFileParser::FieldReader::afterColon(line));
                if (!System::NumberText::parseDouble(fields[0], value))
                    throw std::invalid_argument("invalid number: " + fields[0]);
                defaultSettings.push_back(value);
            } else if (line.starts_with("--timecontrol")) {
                timeControl = true;
                anchorAtSections = false;
            } else if (line.starts_with("--script")) {
                script.engine = findEngine(std::string(ScriptFileParser::FieldReader::afterColon(line)));
                engineChosen = true;
            } else if (line.starts_with("--label")) {
                if (label)
                    *label = System::Utf8ToWide(ScriptFileParser::FieldReader::afterColon(line));
            } else if (line.starts_with("--information")) {
                script.information = System::Utf8ToWide(ScriptFileParser::FieldReader::afterColon(line));
            } else if (line.starts_with("--[[")) {
                // A block comment: go on after the line holding the closing brackets.
                size_t j = i;
                // On the opening line the search starts at 4, past "--[[" itself. With no closing
                // brackets j reaches lines.size() and the outer loop ends.
                while (j < lines.size() && lines[j].find("]]", j == i ? 4 : 0) == std::string_view::npos)
                    ++j;
                i = j;
            }
        }
    } catch (const std::exception& e) {
        System::Log::warnWide("Effect::ScriptMovement::makeScriptParams",
            System::formatText("script params load faild [%s]\n%s", System::WideToUtf8(script.name).c_str(), e.what()));
    }
    // Falls back to the caller's key when no "--script" was reached, its lookup threw, or it gave
    // null.
    if (!engineChosen || !script.engine) {
        try {
            script.engine = findEngine(engineKey);
        } catch (const std::exception& e) {
            System::Log::warn("Effect::ScriptMovement::makeScriptParams", "%s", e.what());
        }
    }
}

double ScriptMovement::getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame& frame) const
{
    try {
        // An empty callback is thrown so that it takes the same path as a failing script: one log
        // line and the value 0.
        if (!engine().run)
            throw std::runtime_error("no script engine");
        return engine().run(*this, item, time, frame);
    } catch (const std::exception& e) {
        System::Log::warn("Effect::ScriptMovement::getValue", "script exception: %s", e.what());
        return 0;
    }
}

} // namespace Effect
