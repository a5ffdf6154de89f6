#pragma once
// Translation of the program's built-in Japanese texts through a language file chosen by
// the user ("%Language%/<name>.tvl2"): five tables, each mapping a built-in text to its
// translation. Without a language file every text shows as built in.
//
// Lookups run only while isActive() is true; callers pass the text unchanged otherwise:
//   if (Translate::TranslateService::isActive())
//       text = Translate::TranslateService::get()->translate(Translate::TranslateService::Menu, text);
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "system/Config.h"
#include "system/Service.h"

namespace Translate {

class TranslateService : public ::System::Service<TranslateService> {
public:
    enum Table : int { Effect = 0, Message, Menu, Dialog, Name, kTableCount };

    // The language folder is "%Language%" for the program; tests use a folder of their own.
    // Binds "Translate" "Language" in the user's settings document (which must be held)
    // and loads the selected language file.
    explicit TranslateService(std::u16string languageFolder = u"%Language%");
    ~TranslateService();
    TranslateService(const TranslateService&) = delete;
    TranslateService& operator=(const TranslateService&) = delete;

    // The translation of text in the table, or text itself; null gives null. The pointer
    // stays valid until the next language load.
    const char16_t* translate(int table, const char16_t* text) const;

    // (Re)loads the selected language file into the tables. On a first start (the name
    // "*") picks the first language file unless the user's language is Japanese. Failures
    // leave the built-in texts in use.
    void loadLanguageFile();
    // "Default" followed by the base names of the language files, sorted.
    std::vector<std::u16string> getLanguageList() const;
    // Applies a changed selection: reloads the language file and tells every registered
    // handler (menus, panes) to show their texts again.
    void buildLanguageMenu();
    // Copies a language file into the language folder (replacing one of the same name),
    // selects it, applies it and tells the user. A failed copy throws.
    void registerLanguageFile(const std::u16string& path);

    // The selected language name; empty: built-in texts.
    const std::u16string& getLanguageName() const { return languageName; }
    void setLanguageName(std::u16string name) { languageName = std::move(name); }

    static bool isActive() { return active.load(std::memory_order_relaxed); }

    // Called after every buildLanguageMenu, on the main thread. Returns an id for removal.
    using LanguageChangedHandler = std::function<void()>;
    static int addLanguageChangedHandler(LanguageChangedHandler handler);
    static void removeLanguageChangedHandler(int id);

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>{}(text); }
    };
    using TextTable = std::unordered_map<std::u16string, std::u16string, TextHash, std::equal_to<>>;

    static inline std::atomic<bool> active{false};

    std::u16string languageFolder;
    std::array<TextTable, kTableCount> tables;
    std::u16string languageName;
    ::System::Config::Section config{"Translate"};
    ::System::Config::String languageKey{config, "Language", &languageName, u"*"};
    ::System::Config::SectionSaver saver;
};

// The Menu-table translation of a text held in a wide string while a language is active,
// else the string's own characters.
const char16_t* translate(const std::u16string& text);
const char16_t* translate(std::u16string&& text) = delete; // the result would dangle

} // namespace Translate
