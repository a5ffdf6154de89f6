/*
 * Fills one hash table per text category from the selected language file and answers lookups from
 * them. The stored settings give languageName, loadLanguageFile turns that name into tables and
 * sets the active flag, and the free functions at the end consult the tables only while the flag
 * is set. A changed selection goes through buildLanguageMenu, which reloads before it calls the
 * handlers. The handler list lives outside the service object, so handlers can be registered
 * before one exists.
 */
#include "system/TranslateService.h"

#include <algorithm>
#include <cerrno>
#include <map>

#include "platform/os/Locale.h"
#include "platform/ui/ToolkitLanguage.h"
#include "system/Exception.h"
#include "system/ExceptionBox.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/Log.h"
#include "system/MessageText.h"
#include "system/Text.h"

namespace Translate {

namespace {

// The order must match the Table enum, because loadLanguageFile uses the table number as the index
// here.
constexpr const char* kSectionNames[TranslateService::kTableCount] = {"Effect", "Message", "Menu", "Dialog", "Name"};
constexpr char16_t kExtension[] = u"tvl2";
constexpr char16_t kBuiltIn[] = u"Default";

// Language files write a line break as the two characters backslash and n.
std::u16string expandLineBreaks(std::u16string text)
{
    size_t at = 0;
    while ((at = text.find(u"\\n", at)) != std::u16string::npos) {
        text.replace(at, 2, u"\n");
        // Steps past the inserted break, so the search goes on with the text behind it.
        ++at;
    }
    return text;
}

struct HandlerList {
    int nextId = 1;
    std::map<int, TranslateService::LanguageChangedHandler> handlers;
};

// Built on first use, which makes registration independent of the order in which static objects
// start. The map is ordered by id, so handlers run in the order they were added.
HandlerList& handlerList()
{
    static HandlerList list;
    return list;
}

} // namespace

TranslateService::TranslateService(std::u16string folder)
    : languageFolder(std::move(folder)), saver(config, ::System::Config::userDocument())
{
    // Must come before loadLanguageFile, which reads the languageName that is bound to this
    // section.
    config.load(::System::Config::userDocument());
    loadLanguageFile();
}

TranslateService::~TranslateService()
{
    // The flag is static and outlives the object; callers test it before they look anything up.
    active = false;
}

const char16_t* TranslateService::translate(int table, const char16_t* text) const
{
    if (!text || table < 0 || table >= kTableCount)
        return text;
    const TextTable& entries = tables[static_cast<size_t>(table)];
    const auto found = entries.find(std::u16string_view(text));
    // A miss returns the caller's own pointer, not a copy. translateMessage relies on this to tell
    // a miss from a hit by comparing pointers.
    return found == entries.end() ? text : found->second.c_str();
}

std::vector<std::u16string> TranslateService::getLanguageList() const
{
    std::vector<std::u16string> names;
    for (const ::System::File::FileEntry& entry :
        ::System::File::findFiles(::System::FileName::expand(languageFolder + u"/*." + kExtension))) {
        std::u16string name = ::System::FileName::getBaseName(entry.path);
        // "Default" is the choice of the built-in texts: a file of that name would be a second
        // "Default" that the choice could not tell apart.
        if (name == kBuiltIn) {
            ::System::Log::warnWide("Translate::TranslateService::getLanguageList",
                u"language file not offered, its name is the built-in texts' [" + entry.path + u"]");
            continue;
        }
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    // Inserted after the sort so that it stays in front whatever the files are called;
    // loadLanguageFile counts on the first file being at index 1.
    names.insert(names.begin(), kBuiltIn);
    return names;
}

void TranslateService::loadLanguageFile()
{
    // Qt's own dialogs follow, whichever way the load ends: the built-in texts are Japanese.
    struct ToolkitLanguage {
        // A reference, and declared ahead of the try block, so the destructor sees the final name
        // and flag after an early return or a caught exception alike.
        const std::u16string& name;
        ~ToolkitLanguage() { Platform::useToolkitLanguage(TranslateService::isActive() ? name : std::u16string()); }
    } toolkit{languageName};
    try {
        if (languageName == u"*") {
            // First start: the choice made here is stored and kept from then on.
            languageName.clear();
            if (!Platform::isJapaneseUserInterface()) {
                const std::vector<std::u16string> list = getLanguageList();
                // The list always holds "Default", so a size of 1 means there is no language file
                // and the name stays empty. With "Default", "A" and "B" the choice is "A".
                if (list.size() >= 2)
                    languageName = list[1];
            }
        }
        if (languageName.empty() || languageName == kBuiltIn) {
            // The tables keep their old entries; clearing the flag is enough to stop lookups by
            // callers that test it.
            active = false;
            return;
        }

        ::System::IniFile document;
        document.loadFile(::System::FileName::expand(languageFolder + u"/" + languageName + u"." + kExtension));
        for (int table = 0; table < kTableCount; ++table) {
            const ::System::IniFile::SectionRef section = document.getSection(kSectionNames[table]);
            TextTable& entries = tables[static_cast<size_t>(table)];
            // Ends the life of pointers that translate returned earlier from this table.
            entries.clear();
            entries.reserve(section.keyMap().size());
            for (const auto& [key, value] : section.keyMap()) {
                std::u16string text = expandLineBreaks(::System::Utf8ToWide(key));
                // An empty translation keeps the built-in text.
                std::u16string translation = expandLineBreaks(value.toString(text));
                // Different keys can become the same text once decoded and expanded; the last one
                // visited wins.
                entries.insert_or_assign(std::move(text), std::move(translation));
            }
        }
        active = true;
    } catch (const std::exception&) {
        // A failed load drops the selection too, so getLanguageName agrees with the built-in texts
        // being shown.
        languageName.clear();
        active = false;
    }
}

void TranslateService::buildLanguageMenu()
{
    // Reloading comes first because the handlers fetch their texts from the new tables.
    loadLanguageFile();
    // A copy: a handler may register or remove handlers.
    const auto handlers = handlerList().handlers;
    for (const auto& [id, handler] : handlers)
        handler();
}

void TranslateService::registerLanguageFile(const std::u16string& path)
{
    const std::u16string source = ::System::FileName::expand(path);
    const std::u16string target =
        ::System::FileName::expand(languageFolder + u"/" + ::System::FileName::getFileName(source));
    // Dropping the installed file itself needs no copy (and must not lose it).
    if (source != target) {
        try {
            ::System::File::copy(source, target);
        } catch (const std::exception&) {
            const int error = errno;
            throw ::System::Exception::makeLastError("CopyFile", "Translate::TranslateService::registerLanguageFile",
                error);
        }
    }
    // The selection is a bare name: "French.tvl2" gives "French", and loadLanguageFile adds the
    // folder and extension again.
    languageName = ::System::FileName::getBaseName(target);
    buildLanguageMenu();

    const char16_t* text = u"言語ファイルを設定しました";
    if (isActive())
        text = translate(Message, text);
    ::System::showInformationBox(text, u"Tarvok Plenar2");
}

int TranslateService::addLanguageChangedHandler(LanguageChangedHandler handler)
{
    HandlerList& list = handlerList();
    // Ids count up from 1 and are not handed out again after a removal, so a stale id does not
    // remove a newer handler.
    const int id = list.nextId++;
    list.handlers.emplace(id, std::move(handler));
    return id;
}

void TranslateService::removeLanguageChangedHandler(int id)
{
    handlerList().handlers.erase(id);
}

std::u16string translateMessage(const std::u16string& text)
{
    const TranslateService* service = TranslateService::get();
    if (!service || !TranslateService::isActive() || text.empty())
        return text;
    const char16_t* whole = service->translate(TranslateService::Message, text.c_str());
    // A different pointer means the table had an entry for the whole text, line breaks included.
    if (whole != text.c_str())
        return whole;
    const size_t lineEnd = text.find(u'\n');
    if (lineEnd == std::u16string::npos)
        return text;
    // Otherwise only the first line is looked up and the rest is kept: "A\nB" becomes the
    // translation of "A" followed by "\nB". The lookup may return a pointer into this local, so
    // the result is joined into a new string before it goes away.
    const std::u16string first = text.substr(0, lineEnd);
    return service->translate(TranslateService::Message, first.c_str()) + text.substr(lineEnd);
}

const char16_t* translate(const std::u16string& text)
{
    const TranslateService* service = TranslateService::get();
    if (!service || !TranslateService::isActive())
        return text.c_str();
    // On a miss the result points into the argument, so the caller must keep that string alive and
    // unchanged while using it.
    return service->translate(TranslateService::Menu, text.c_str());
}

} // namespace Translate
