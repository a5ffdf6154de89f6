/*
 * Implements the functions behind the PROJECT_FILE table on top of a map of texts per plugin
 * inside the open project. The text functions check the thread and the key, then look up the map
 * of the plugin whose handler is running. The binary functions store bytes as hex digits and go
 * through the text functions, so they share those checks. Without an edit service, reads find
 * nothing and writes do nothing.
 */
#include "plugin/PluginProjectData.h"

#include <cstring>
#include <map>
#include <string>

#include "edit/EditService.h"
#include "platform/ui/MainThread.h"
#include "plugin/CommonPluginService.h"
#include "plugin/PluginLibrary.h"
#include "system/Exception.h"
#include "system/Log.h"

namespace Plugin::PluginProjectData {
namespace {

constexpr int kMaxBinarySize = 4096;

using ValueMap = std::map<std::string, std::string>;

// The project's map is the main thread's, where loads and saves run their handlers; a
// plugin that calls from a thread of its own is refused rather than let race with a save.
bool onMainThread(const char* place)
{
    if (Platform::isMainThread())
        return true;
    System::Log::warn(place, "project data used outside the main thread, refused");
    return false;
}

// With create, a missing map is added for the plugin; without it the result is null, so that a
// mere read leaves no empty entry in the project. The pointer leads into the project's own
// settings and must not be kept past the call, since clearParams erases the map it points to.
ValueMap* currentValues(bool create)
{
    auto* edit = Edit::EditService::get();
    if (!edit)
        return nullptr;
    auto& settings = edit->getProject().pluginSettings;
    const std::string& plugin = CommonPlugin::currentProjectPlugin;
    if (create)
        return &settings[plugin];
    auto found = settings.find(plugin);
    return found == settings.end() ? nullptr : &found->second;
}

bool checkKey(const char* key, const char* place)
{
    if (isAcceptableKey(key))
        return true;
    System::Log::warn(place, "invalid key refused");
    return false;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Zero is a valid digit, so a negative value has to mark a character that is none.
    return -1;
}

const char* getParamString(const char* key) noexcept
{
    return hostFunction<const char*>("Plugin::CommonPlugin::getParamString", nullptr, [&]() -> const char* {
        constexpr const char* kPlace = "Plugin::CommonPlugin::getParamString";
        if (!onMainThread(kPlace) || !checkKey(key, kPlace))
            return nullptr;
        ValueMap* values = currentValues(false);
        if (!values)
            return nullptr;
        auto found = values->find(key);
        // The text still belongs to the project's map: the pointer holds until the key is set
        // again or the parameters are cleared.
        return found == values->end() ? nullptr : found->second.c_str();
    });
}

void setParamString(const char* key, const char* value) noexcept
{
    constexpr const char* kPlace = "Plugin::CommonPlugin::setParamString";
    hostProcedure(kPlace, [&] {
        if (!onMainThread(kPlace) || !checkKey(key, kPlace))
            return;
        if (!isAcceptableValue(value)) {
            System::Log::warn(kPlace, "invalid value refused [%s]", key);
            return;
        }
        // The map is created here, after the checks, so a refused call does not add an empty one.
        if (ValueMap* values = currentValues(true))
            (*values)[key] = value;
    });
}

bool getParamBinary(const char* key, void* buffer, int size) noexcept
{
    constexpr const char* kPlace = "Plugin::CommonPlugin::getParamBinary";
    return hostFunction(kPlace, false, [&] {
        // A null buffer is fine with size 0, which then matches a stored empty text.
        if (size < 0 || (size > 0 && !buffer)) {
            System::Log::warn(kPlace, "invalid buffer refused");
            return false;
        }
        // The thread and the key are checked in this call, which gives null when it refuses them.
        const char* text = getParamString(key);
        // The stored length must fit exactly, two digits a byte: a size of 4 needs 8 characters.
        // This also keeps the loop's reads inside the text.
        if (!text || std::strlen(text) != size_t(size) * 2)
            return false;
        auto* bytes = static_cast<unsigned char*>(buffer);
        for (int i = 0; i < size; ++i) {
            // Reading stops at the first character that is no digit: a pair must start
            // with one, its second character may end the number early.
            const int high = hexDigit(text[2 * i]);
            if (high < 0) {
                System::Log::warn(kPlace, "invalid hex format");
                // Bytes decoded before the bad pair stay in the buffer, so its content counts only
                // when the result is true.
                return false;
            }
            const int low = hexDigit(text[2 * i + 1]);
            // "1f" gives 1 * 16 + 15 = 31, while "7g" gives 7.
            bytes[i] = static_cast<unsigned char>(low < 0 ? high : high * 16 + low);
        }
        return true;
    });
}

void setParamBinary(const char* key, const void* data, int size) noexcept
{
    constexpr const char* kPlace = "Plugin::CommonPlugin::setParamBinary";
    hostProcedure(kPlace, [&] {
        // An oversized block throws where other bad input is warned about. The enclosing function
        // is noexcept, so the exception has to end inside hostProcedure.
        if (size > kMaxBinarySize)
            throw System::Exception::make(kPlace, "invalid binary size");
        if (size < 0 || (size > 0 && !data)) {
            System::Log::warn(kPlace, "invalid data refused");
            return;
        }
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text(size_t(size) * 2, '0');
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (int i = 0; i < size; ++i) {
            // High digit first, as getParamBinary reads it: the byte 0xAF becomes "af".
            text[2 * size_t(i)] = kDigits[bytes[i] >> 4];
            text[2 * size_t(i) + 1] = kDigits[bytes[i] & 15];
        }
        setParamString(key, text.c_str());
    });
}

void clearParams() noexcept
{
    constexpr const char* kPlace = "Plugin::CommonPlugin::clearParams";
    hostProcedure(kPlace, [] {
        if (!onMainThread(kPlace))
            return;
        // Removes the plugin's whole map; the entries of other plugins stay.
        if (auto* edit = Edit::EditService::get())
            edit->getProject().pluginSettings.erase(CommonPlugin::currentProjectPlugin);
    });
}

} // namespace

bool isAcceptableKey(const char* key)
{
    // "[" and ";" are refused as the first character alone, "=" and line breaks anywhere: "a[0]"
    // passes, "[a" and "a=b" do not.
    if (!key || !*key || *key == '[' || *key == ';')
        return false;
    return std::strpbrk(key, "\r\n=") == nullptr;
}

bool isAcceptableValue(const char* value)
{
    return value && std::strpbrk(value, "\r\n") == nullptr;
}

PROJECT_FILE table()
{
    // The members are filled by position, so this order must follow the declaration of
    // PROJECT_FILE.
    return {&getParamString, &setParamString, &getParamBinary, &setParamBinary, &clearParams};
}

} // namespace Plugin::PluginProjectData
