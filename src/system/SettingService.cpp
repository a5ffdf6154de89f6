#include "system/SettingService.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <string_view>
#include <variant>

#include "platform/ui/SystemMetrics.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/NumberText.h"
#include "system/SettingValueCheck.h"
#include "system/StyleMetrics.h"
#include "system/Text.h"

namespace Setting {

using ::System::IniFile;

namespace {

int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Scaled, rounded with halves away from zero and never below 1.
std::string scaleSize(int32_t value, float scale)
{
    const double scaled = std::round(static_cast<double>(static_cast<float>(value) * scale));
    const int64_t result = scaled < 1.0 ? 1
        : scaled > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
        : static_cast<int64_t>(scaled);
    return std::to_string(result);
}

// Counts, not pixels: they keep their value on any screen.
bool isCountKey(std::string_view key)
{
    return key == "ExplorerWindowNum";
}

} // namespace

// The "Edit" section of tarvok2.ini, loaded at construction and written back first on
// release (declared last in the service).
struct SettingService::Bindings {
    using Member = std::variant<int32_t Edit::*, float Edit::*, std::u16string Edit::*>;
    struct Key {
        const char* name;
        Member member;
    };
    static constexpr Key kKeys[] = {
        {"ProjectWidth", &Edit::projectWidth},
        {"ProjectHeight", &Edit::projectHeight},
        {"ProjectVideoRate", &Edit::projectVideoRate},
        {"ProjectVideoScale", &Edit::projectVideoScale},
        {"ProjectAudioRate", &Edit::projectAudioRate},
        {"TempoBeatPerMinute", &Edit::tempoBeatPerMinute},
        {"TempoBeatTime", &Edit::tempoBeatTime},
        {"TempoOffsetTime", &Edit::tempoOffsetTime},
        {"GridWidth", &Edit::gridWidth},
        {"GridHeight", &Edit::gridHeight},
        {"GridX", &Edit::gridX},
        {"GridY", &Edit::gridY},
        {"GridStep", &Edit::gridStep},
        {"GridRange", &Edit::gridRange},
        {"EnableEnterSubmit", &Edit::enableEnterSubmit},
    };

    Bindings(Edit& values, IniFile& document)
    {
        static const Edit defaults;
        for (const Key& key : kKeys) {
            std::visit([&](auto member) { add(key.name, &(values.*member), defaults.*member); }, key.member);
        }
        saver = std::make_unique<::System::Config::SectionSaver>(section, document);
        section.load(document);
    }

    void add(const char* key, int32_t* member, int32_t defaultValue)
    {
        parameters.push_back(std::make_unique<::System::Config::Int>(section, key, member, defaultValue));
    }
    void add(const char* key, float* member, float defaultValue)
    {
        parameters.push_back(std::make_unique<::System::Config::Float>(section, key, member, defaultValue));
    }
    void add(const char* key, std::u16string* member, const std::u16string& defaultValue)
    {
        parameters.push_back(std::make_unique<::System::Config::String>(section, key, member, defaultValue));
    }

    ::System::Config::Section section{"Edit"};
    std::vector<std::unique_ptr<::System::Config::Parameter>> parameters;
    std::unique_ptr<::System::Config::SectionSaver> saver; // goes first: writes the values back
};

SettingService::SettingService() : SettingService(Sources{}) {}

SettingService::SettingService(const Sources& sources)
    : systemDocument(std::make_unique<IniFile>()),
      styleDocument(std::make_unique<IniFile>()),
      effectDocument(std::make_unique<IniFile>())
{
    // Reading the flag keeps the style loaders linked in with the service: they register
    // themselves from a static initialiser that nothing else refers to.
    [[maybe_unused]] volatile bool styleLoadersLinked = styleMetricsRegistered;

    loadSettingFile(*systemDocument, sources.dataFolder + u"/system.conf", sources.installFolder + u"/system.conf");
    checkValues(*systemDocument, sources.installFolder + u"/system.conf", SettingValueCheck::systemRules());
    userDocument = ::System::Config::acquireUserDocument();
    startNanoseconds = steadyNanoseconds();
    const int32_t dpi = measureSystem(sources);
    const std::u16string userPath = sources.dataFolder + u"/tarvok2.ini";
    if (userDocument->loadFile(userPath)) {
        userDocument->setSaveAtDestruction(true);
    } else {
        // The user's file is there but could not be read: writing the defaults back at exit
        // would replace every setting in it. It is left as it is for this run.
        const int error = errno;
        userFileProblem = "settings file not read, it is kept and not written in this run: "
            + ::System::WideToUtf8(::System::FileName::expand(userPath)) + " ("
            + ::System::File::readErrorText(error) + ")";
        ::System::Log::error("Setting::SettingService::SettingService", "%s", userFileProblem.c_str());
        userDocument->detachFile();
    }

    loadSettingFile(*styleDocument, sources.dataFolder + u"/style.conf", sources.installFolder + u"/style.conf");
    // Before the sizes are scaled and read: a bad one must not reach them.
    checkValues(*styleDocument, sources.installFolder + u"/style.conf", SettingValueCheck::styleRules());
    loadSettingFile(*effectDocument, sources.dataFolder + u"/effect.conf", sources.installFolder + u"/effect.conf");

    // Made only now, after tarvok2.ini is read: a failure before this point must not
    // write defaults over the user's "Edit" values.
    bindings = std::make_unique<Bindings>(editValues, *userDocument);

    if (const std::optional<float> scale = readHighDpiScale(*userDocument, dpi)) {
        systemInfo.displayScale = *scale;
        scaleStyle(*styleDocument, *scale);
    }

    for (const Loader& loader : loaderList())
        loader(*this);
}

SettingService::~SettingService() = default;

void SettingService::checkValues(IniFile& document, const std::u16string& installPath,
    std::span<const SettingValueCheck::Rule> rules)
{
    for (std::string& warning : SettingValueCheck::apply(document, installPath, rules))
        valueWarnings.push_back(std::move(warning));
}

int32_t SettingService::measureSystem(const Sources& sources)
{
    const Platform::SystemMetrics metrics = Platform::querySystemMetrics();
    systemInfo.keyRepeatDelay = metrics.keyRepeatDelay;
    systemInfo.keyRepeatInterval = metrics.keyRepeatInterval;
    // A caret blink time of 0 means the desktop turned blinking off; it is a setting, not
    // a failure.
    systemInfo.caretBlinkTime = metrics.caretBlinkTime;
    systemInfo.dragWidth = std::max(1, metrics.dragWidth);
    systemInfo.dragHeight = std::max(1, metrics.dragHeight);
    systemInfo.doubleClickTime = metrics.doubleClickTime;
    systemInfo.screenWidth = std::max(1, metrics.screenWidth);
    systemInfo.screenHeight = std::max(1, metrics.screenHeight);

    int32_t memory = 0;
    if (Platform::queryPhysicalMemory(memory)) {
        systemInfo.physicalMemory = memory;
    } else {
        const int error = errno;
        // Logged by its builder; the machine is assumed to have 16 GB.
        (void)::System::Exception::makeLastError("GetPhysicallyInstalledSystemMemory",
            "Setting::SettingService::System::System", error);
        systemInfo.physicalMemory = 16384;
    }
    return sources.systemDpi > 0 ? sources.systemDpi : metrics.systemDpi;
}

double SettingService::elapsedSeconds() const
{
    return static_cast<double>(steadyNanoseconds() - startNanoseconds) / 1e9;
}

void SettingService::loadSettingFile(IniFile& document, const std::u16string& dataPath,
    const std::u16string& installPath)
{
    document.loadFile(dataPath);
    document.loadFile(installPath, true);
}

std::optional<float> SettingService::readHighDpiScale(IniFile& user, int32_t systemDpi)
{
    int mode = 0;
    try {
        mode = user.getOrCreateValue("Direct3D", "HighDpiMode").toInt(0);
    } catch (const std::exception&) {
        // Unreadable text must not stop every later start: the style is used as stored,
        // and the Direct3D settings write a valid value back at exit.
        mode = 0;
    }
    if (mode == 0 || systemDpi == 96 || systemDpi <= 0)
        return std::nullopt;
    return static_cast<float>(systemDpi) / 96.0f;
}

void SettingService::scaleStyle(IniFile& style, float scale)
{
    for (auto& [key, value] : style.getSection("Layout").keyMap()) {
        // The leading integer; text after it is ignored, a value without one stays.
        int32_t number = 0;
        if (!isCountKey(key) && ::System::NumberText::parseInt(value.text, number))
            value.setText(scaleSize(number, scale));
    }
    for (auto& [key, value] : style.getSection("Font").keyMap()) {
        const std::string_view text = value.text;
        const size_t comma = text.find(',');
        int32_t number = 0;
        if (!::System::NumberText::parseInt(text.substr(0, comma), number))
            continue;
        std::string scaled = scaleSize(number, scale);
        if (comma != std::string_view::npos) {
            // "size,family[,more]": the family stays, anything after it is dropped.
            const std::string_view rest = text.substr(comma + 1);
            scaled += ',';
            scaled += rest.substr(0, rest.find(','));
        }
        value.setText(scaled);
    }
}

std::vector<SettingService::Loader>& SettingService::loaderList()
{
    static std::vector<Loader> list;
    return list;
}

void SettingService::addLoader(Loader loader)
{
    loaderList().push_back(std::move(loader));
}

void SettingService::bindInt(int32_t* target, const char* section, const char* key, int32_t defaultValue,
    bool required, int32_t add)
{
    addLoader([=](SettingService& service) {
        const IniFile::VALUE& value = service.styleConf().getOrCreateValue(section, key);
        if (required)
            *target = value.toInt() + add;
        else
            *target = value.text.empty() ? defaultValue : value.toInt(defaultValue) + add;
    });
}

void SettingService::bindString(std::u16string* target, const char* section, const char* key,
    std::u16string defaultValue)
{
    addLoader([=](SettingService& service) {
        *target = service.styleConf().getOrCreateValue(section, key).toString(defaultValue);
    });
}

} // namespace Setting
