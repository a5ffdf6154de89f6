#include "effect/LegacyTrackMode.h"

#include <cctype>

#include "effect/MovementBase.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/NumberText.h"
#include "system/SettingService.h"
#include "system/Text.h"

namespace Effect {

namespace {

constexpr const char* kPlace = "Edit::ProjectConvert::convertTrackMode";

thread_local LegacyImport* openImport = nullptr;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The old movement number: leading white space, a sign and digits; what follows the digits is
// not part of it.
int32_t readMovementNumber(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    int32_t value = 0;
    if (System::NumberText::parseInt(text, value))
        return value;
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (!digits.empty() && isDigit(digits.front()))
        throw System::Exception::make(kPlace, "stoi argument out of range");
    throw System::Exception::make(kPlace, "invalid stoi argument");
}

} // namespace

LegacyImport::LegacyImport() : outer(openImport) { openImport = this; }

LegacyImport::~LegacyImport() { openImport = outer; }

void LegacyImport::throwUnreadable()
{
    if (!openImport || !openImport->unreadable)
        return;
    std::exception_ptr failure = std::move(openImport->unreadable);
    openImport->unreadable = nullptr;
    std::rethrow_exception(failure);
}

std::string convertLegacyTrackMode(std::string_view text)
{
    const std::vector<std::string> fields = System::splitComma(text);
    if (fields.size() < 3)
        return std::string(text);
    std::string_view mode = fields[2];
    while (!mode.empty() && mode.front() == ' ')
        mode.remove_prefix(1);
    // The number ends at a control character or the at sign before a script movement's name.
    size_t length = 0;
    while (length < mode.size() && static_cast<unsigned char>(mode[length]) >= 32 && mode[length] != '@')
        ++length;
    std::string_view numberText = mode.substr(0, length);
    while (!numberText.empty() && numberText.back() == ' ')
        numberText.remove_suffix(1);
    int32_t number = 0;
    try {
        number = readMovementNumber(numberText);
    } catch (...) {
        if (openImport && !openImport->unreadable)
            openImport->unreadable = std::current_exception();
        throw;
    }
    std::string movementName;
    if (const size_t at = mode.find('@'); at != std::string_view::npos)
        movementName = mode.substr(at + 1);
    int32_t singleSection = -1;
    if (auto* settings = Setting::SettingService::get()) {
        System::IniFile& conf = settings->effectConf();
        if (conf.hasSection("OldScript.trackmode")) {
            const auto section = conf.getSection("OldScript.trackmode");
            if (const auto* value = section.keyMap().find(std::to_string(number & 15)))
                movementName = value->text;
            if (const auto* value = section.keyMap().find("SingleSection"))
                System::NumberText::parseInt(value->text, singleSection);
        }
    }
    if (movementName.empty()) {
        // An empty name is refused by the number reader, and with it both values. Without a
        // known movement the values are kept standing still: "瞬間移動" holds each section's
        // first value for the whole section, as no movement does, but keeps one value per
        // point, so the end value is not lost when the file is saved again.
        movementName = "瞬間移動";
        if (!openImport || !openImport->warned) {
            System::Log::warn(kPlace,
                "legacy movement %d has no entry in [OldScript.trackmode]: values are kept without movement",
                number & 15);
            if (openImport)
                openImport->warned = true;
        }
    }
    uint32_t flags = 0;
    if (number & 64)
        flags |= 1;
    if (number & 32)
        flags |= 2;
    if ((number & 15) == singleSection)
        flags |= 4;
    std::string out = fields[0] + "," + fields[1] + "," + movementName + "," + std::to_string(flags);
    if (fields.size() > 3)
        out += "|" + fields[3];
    return out;
}

} // namespace Effect
