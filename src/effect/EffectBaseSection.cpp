// The effect's parameter section in project, alias and default files, and the legacy
// plo form.
#include "effect/EffectBase.h"

#include <exception>

#include "system/Log.h"
#include "system/SettingService.h"
#include "system/Text.h"

namespace Effect {

namespace {

// Any nonzero number turns a switch on; 0 is the fallback handed to toInt.
bool readSwitch(const System::IniFile::SectionRef& section, std::string_view key)
{
    return section.findValue(key).toInt(0) != 0;
}

// The shared body of both writeIniSection overloads, so a streamed file and an in-memory document
// get the same keys in the same order. Switches are written only when set: an effect with none of
// them on gives its name line followed by one line per item.
template <class Write>
void writeLines(const EffectBase& effect, Write write)
{
    write("effect.name", System::WideToUtf8(effect.name));
    if (effect.disabled)
        write("effect.disable", "1");
    if (effect.hidden)
        write("display.hide", "1");
    if (effect.locked)
        write("display.lock", "1");
    for (const EffectItem* item : effect.items)
        write(item->nameUtf8(), item->toString());
}

} // namespace

void EffectBase::writeIniSection(System::IniFile::Save& file) const
{
    writeLines(*this, [&](std::string_view key, std::string_view value) { file.writeValue(key, value); });
}

void EffectBase::writeIniSection(System::IniFile& document, std::string_view section) const
{
    writeLines(*this, [&](std::string_view key, std::string_view value) {
        document.getOrCreateValue(section, key).setText(value);
    });
}

void EffectBase::loadIniSectionParameter(const System::IniFile::SectionRef& section)
{
    // The switches are assigned on each load, while an item whose key is absent below keeps the
    // value it had.
    disabled = readSwitch(section, "effect.disable");
    hidden = readSwitch(section, "display.hide");
    locked = readSwitch(section, "display.lock");
    if (!section.exists())
        return;
    // Items come in the order they were written, so each key is found without converting
    // its name: projects read this for every effect.
    for (EffectItem* item : items) {
        const System::IniFile::VALUE* value = section.keyMap().find(std::u16string_view(item->name));
        if (!value)
            continue;
        // Caught per item, so one unreadable value costs only a log line. A check item given
        // "abc", for example, throws from parseItemInteger, and the items after it are still read.
        try {
            item->fromString(value->text);
        } catch (const std::exception& e) {
            System::Log::warn("Effect::EffectBase::loadIniSectionParameter", "ini file effect parameter invalid. (%s%s)",
                e.what(), System::WideToUtf8(section.getErrorContext(System::WideToUtf8(item->name))).c_str());
        }
    }
}

// Runs from the keys of the file to the items, the reverse of loadIniSectionParameter, because a
// key here may be an old name and the item itself may need to see which key it came from. hidden
// and locked are left alone.
void EffectBase::loadPloSectionParameter(const System::IniFile::SectionRef& section)
{
    disabled = readSwitch(section, "_disable");
    if (!section.exists())
        return;
    for (const auto& [key, value] : section.keyMap()) {
        if (key == "_name")
            continue;
        const std::u16string wideKey = System::Utf8ToWide(key);
        EffectItem* item = findItem(wideKey);
        // The legacy table is asked only after the current names, so an item's own name wins. Keys
        // that match neither are skipped without a log line.
        if (!item)
            item = findItemByLegacyName(wideKey);
        if (!item)
            continue;
        try {
            // The key goes along because EffectItemColor picks its reading by key prefix. With
            // converted false, a plain colour key is read as hexadecimal: "123456" gives red 0x12,
            // not the decimal number.
            item->fromPloString(value.text, wideKey, name, false);
        } catch (const std::exception&) {
            System::Log::warnWide("Effect::EffectBase::loadPloSectionParameter",
                System::formatText("ini file effect parameter invalid. [%s](%s)", System::WideToUtf8(name).c_str(),
                    key.c_str()));
        }
    }
}

// Maps an old key to an item in two steps: the "OldScript." section for this effect gives the
// present item name, and findItem looks that name up. Without settings, section or key the result
// is null, which loadPloSectionParameter takes as an unknown key.
EffectItem* EffectBase::findItemByLegacyName(std::u16string_view key) const
{
    auto* settings = Setting::SettingService::get();
    if (!settings)
        return nullptr;
    const std::string sectionName = "OldScript." + System::WideToUtf8(name);
    System::IniFile& conf = settings->effectConf();
    if (!conf.hasSection(sectionName))
        return nullptr;
    const System::IniFile::SectionRef section = conf.getSection(sectionName);
    const System::IniFile::VALUE* value = section.keyMap().find(System::WideToUtf8(key));
    if (!value)
        return nullptr;
    return findItem(System::Utf8ToWide(value->text));
}

} // namespace Effect
