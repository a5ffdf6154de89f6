#include "effect/LegacyTrackMode.h"

#include "system/NumberText.h"
#include "system/SettingService.h"
#include "system/Text.h"

namespace Effect {

std::string convertLegacyTrackMode(std::string_view text)
{
    const std::vector<std::string> fields = System::splitComma(text);
    if (fields.size() < 3)
        return std::string(text);
    std::string_view mode = fields[2];
    while (!mode.empty() && mode.front() == ' ')
        mode.remove_prefix(1);
    int32_t number = 0;
    System::NumberText::parseInt(mode, number);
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
