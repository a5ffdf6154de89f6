#pragma once
// The configuration root, acquired first at start-up: the installation's setting files
// (system.conf, style.conf, effect.conf; the data folder's copy read first, the
// installation's copy filling the missing keys), the user's document tarvok2.ini, the
// measured system information, high-DPI scaling of the style sizes, the "Edit" defaults
// and the loaders registered before start-up.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "system/Config.h"
#include "system/IniFile.h"
#include "system/Service.h"
#include "system/SettingValueCheck.h"

namespace Setting {

class SettingService : public ::System::Service<SettingService> {
public:
    // The system information record, filled once at construction.
    struct System {
        int32_t keyRepeatDelay = 500;      // ms
        int32_t keyRepeatInterval = 100;   // ms
        int32_t caretBlinkTime = 500;      // ms; 0 means no blinking
        int32_t dragWidth = 6;
        int32_t dragHeight = 6;
        int32_t doubleClickTime = 500;     // ms
        int32_t screenWidth = 1920;
        int32_t screenHeight = 1080;
        int32_t physicalMemory = 16384;    // MB
        int32_t videoMemoryBound = 65536;  // MB
        float displayScale = 1.0f;
    };

    // The "Edit" section of tarvok2.ini: defaults for new projects and scenes.
    struct Edit {
        int32_t projectWidth = 1920;
        int32_t projectHeight = 1080;
        int32_t projectVideoRate = 30;
        int32_t projectVideoScale = 1;
        int32_t projectAudioRate = 44100;
        float tempoBeatPerMinute = 120.0f;
        int32_t tempoBeatTime = 4;
        float tempoOffsetTime = 0.0f;
        int32_t gridWidth = 200;
        int32_t gridHeight = 200;
        std::u16string gridX = u"16,-16";
        std::u16string gridY = u"16,-16";
        float gridStep = 200.0f;
        float gridRange = 10000.0f;
        int32_t enableEnterSubmit = 0;
    };

    using Loader = std::function<void(SettingService&)>;

    // Where the setting files are read from. The program uses the defaults; tests point
    // the service at folders of their own.
    struct Sources {
        std::u16string dataFolder = u"%AppData%";              // user copies and tarvok2.ini
        std::u16string installFolder = u"%AppInstall%/assets"; // the installation's copies
        int32_t systemDpi = 0;                                 // 0: ask the desktop
    };

    SettingService();
    explicit SettingService(const Sources& sources);
    ~SettingService();
    SettingService(const SettingService&) = delete;
    SettingService& operator=(const SettingService&) = delete;

    const System& system() const { return systemInfo; }
    Edit& edit() { return editValues; }

    ::System::IniFile& systemConf() { return *systemDocument; }
    ::System::IniFile& styleConf() { return *styleDocument; }
    ::System::IniFile& effectConf() { return *effectDocument; }
    ::System::IniFile& userIni() { return *userDocument; }
    // Why tarvok2.ini was left unread and unwritten in this run; empty when it was read (or
    // was not there). Made before the logger runs, so the program logs it again later.
    const std::string& userIniProblem() const { return userFileProblem; }
    // The values of system.conf and style.conf that were not taken, each with the value used
    // instead, file and key; made before the logger runs, logged once it does.
    const std::vector<std::string>& settingWarnings() const { return valueWarnings; }

    // Section references of the setting files.
    ::System::IniFile::SectionRef config() { return systemDocument->getSection("Config"); }
    ::System::IniFile::SectionRef frameRate() { return systemDocument->getSection("FrameRate"); }
    ::System::IniFile::SectionRef keyCode() { return systemDocument->getSection("KeyCode"); }
    ::System::IniFile::SectionRef color() { return styleDocument->getSection("Color"); }
    ::System::IniFile::SectionRef layout() { return styleDocument->getSection("Layout"); }
    ::System::IniFile::SectionRef font() { return styleDocument->getSection("Font"); }
    ::System::IniFile::SectionRef format() { return styleDocument->getSection("Format"); }

    // Seconds since the service was built (the performance counter).
    double elapsedSeconds() const;

    // Loaders run once, in registration order, at the end of construction. Register them
    // during static initialisation.
    static void addLoader(Loader loader);
    // Loader storing an int of a style section into a process-wide int; add is added to
    // the value read. required: a missing or empty value fails start-up with the INI
    // format error instead of taking the default.
    static void bindInt(int32_t* target, const char* section, const char* key, int32_t defaultValue,
        bool required = false, int32_t add = 0);
    static void bindString(std::u16string* target, const char* section, const char* key,
        std::u16string defaultValue);

    // Reads the user's copy of a shared setting file, then lets the installation's copy
    // add the sections and keys still missing.
    static void loadSettingFile(::System::IniFile& document, const std::u16string& dataPath,
        const std::u16string& installPath);
    // The display scale the user's "HighDpiMode" asks for at the given density, or none
    // when the style is used as stored. Reading creates the empty key when missing.
    static std::optional<float> readHighDpiScale(::System::IniFile& user, int32_t systemDpi);
    // Scales the "Layout" sizes and the "Font" sizes of a style document.
    static void scaleStyle(::System::IniFile& style, float scale);

private:
    static std::vector<Loader>& loaderList();
    // Replaces the values the rules refuse by the installation's, keeping the warnings.
    void checkValues(::System::IniFile& document, const std::u16string& installPath,
        std::span<const SettingValueCheck::Rule> rules);
    // Fills the system information record; returns the display density.
    int32_t measureSystem(const Sources& sources);

    System systemInfo;
    Edit editValues;
    std::unique_ptr<::System::IniFile> systemDocument;
    std::unique_ptr<::System::IniFile> styleDocument;
    std::unique_ptr<::System::IniFile> effectDocument;
    std::shared_ptr<::System::IniFile> userDocument;
    std::string userFileProblem;
    std::vector<std::string> valueWarnings;
    int64_t startNanoseconds = 0;
    // Declared last so the values exist before loading and are written back first.
    struct Bindings;
    std::unique_ptr<Bindings> bindings;
};

} // namespace Setting
