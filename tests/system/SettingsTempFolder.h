/*
 * Lets tests name files relative to a folder of their own, as in "data/style.conf", and write,
 * read or pass on their paths. The object owns the folder from construction to destruction.
 */
#pragma once
// A fresh temporary folder for one test, removed with everything in it afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "system/Text.h"

class SettingsTempFolder {
public:
    SettingsTempFolder()
    {
        // mkdtemp fills in the X characters in place, so the pattern is a modifiable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvok2-settings-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        root = pattern;
    }
    ~SettingsTempFolder()
    {
        // The overload with an error code is used because an exception leaving a destructor would
        // end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    SettingsTempFolder(const SettingsTempFolder&) = delete;
    SettingsTempFolder& operator=(const SettingsTempFolder&) = delete;

    std::string path(const std::string& name) const { return (root / name).string(); }
    std::u16string widePath(const std::string& name) const { return System::Utf8ToWide(path(name)); }

    void write(const std::string& name, const std::string& text) const
    {
        // Creates "data" or "install" on first use.
        std::filesystem::create_directories((root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path root;
};
