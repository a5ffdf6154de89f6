#pragma once
// A language file written into the data folder's language folder and made the program's
// language for the life of the object; the built-in texts and no file again afterwards.
#include <filesystem>
#include <fstream>
#include <string>

#include "system/FileName.h"
#include "system/Text.h"
#include "system/TranslateService.h"

class LanguageFileInUse {
public:
    LanguageFileInUse(const std::u16string& name, const std::string& text)
        : file(std::filesystem::path(System::WideToUtf8(System::FileName::expand(u"%Language%")))
            / (System::WideToUtf8(name) + ".tvl2"))
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        if (auto* language = Translate::TranslateService::get()) {
            language->setLanguageName(name);
            language->loadLanguageFile();
        }
    }
    ~LanguageFileInUse()
    {
        if (auto* language = Translate::TranslateService::get()) {
            language->setLanguageName(u"");
            language->loadLanguageFile();
        }
        std::filesystem::remove(file);
    }
    LanguageFileInUse(const LanguageFileInUse&) = delete;
    LanguageFileInUse& operator=(const LanguageFileInUse&) = delete;

private:
    std::filesystem::path file;
};
