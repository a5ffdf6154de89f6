/*
 * Starts 2D drawing by registering the fonts of the installation folder for the user's language,
 * and gives access to the running service.
 */
#include "media/Direct2DService.h"

#include <clocale>

#include "platform/os/Locale.h"
#include "system/Exception.h"
#include "system/FileName.h"

namespace Media {
namespace {

// "ja_JP.UTF-8" -> "ja"; the C and POSIX locales name no language.
std::string userLanguage()
{
    std::string locale = Platform::userInterfaceLocale();
    // Without a separator the whole name is kept, so "de" stays "de".
    std::string language = locale.substr(0, locale.find_first_of("_.@"));
    if (language.empty() || language == "C" || language == "POSIX")
        return "en";
    return language;
}

} // namespace

Direct2DService::Direct2DService() : fonts(std::make_unique<FontManager>())
{
    // When the variable is empty, an empty folder is passed rather than "/fonts" at the file
    // system root.
    std::u16string install = System::FileName::getVariable(u"%AppInstall%");
    fonts->registerFont(install.empty() ? std::u16string() : install + u"/fonts", userLanguage());
}

Direct2DService::~Direct2DService() = default;

Direct2DService& Direct2DService::Get()
{
    // get gives null when the service is not acquired; this turns that into an exception.
    Direct2DService* service = get();
    if (!service)
        throw System::Exception::make("Media::Direct2DService::Get", "Direct2D service not acquired.");
    return *service;
}

} // namespace Media
