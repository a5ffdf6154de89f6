#pragma once
// One writer of the output service: its name (menu entry, save dialog title, settings
// section "Output." + name), its file filter and kind, its settings, and the save dialog
// with a setting row that shows what the export will be and opens the writer's settings.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dialog/FileDialogTemplate.h"
#include "plugin/OutputFile.h"
#include "system/Config.h"

namespace Plugin {

class OutputPlugin : public Dialog::FileDialogTemplate {
public:
    static constexpr uint32_t kFlagVideo = 1;
    static constexpr uint32_t kFlagAudio = 2;
    static constexpr uint32_t kFlagSetting = 4;
    static constexpr uint32_t kFlagStill = 8;

    OutputPlugin(std::u16string name, std::u16string filter, uint32_t flags);
    virtual ~OutputPlugin() = default;
    OutputPlugin(const OutputPlugin&) = delete;
    OutputPlugin& operator=(const OutputPlugin&) = delete;

    // Asks for the file (and whatever else the writer needs) and makes the job; none when
    // the user cancelled.
    virtual std::shared_ptr<OutputFile> createOutputFile(OutputFrameSource& source) = 0;
    // The writer's settings; the base has none and throws "not implement.".
    virtual void showSetting();
    // A short text of the current settings; the base gives the name.
    virtual std::u16string getSettingText() const;
    // Binds the writer's own values in its section; the base has none.
    virtual void loadSettings(System::Config::Section&) {}

    // "WxH / " and, unless a still image, rate, audio rate, the export length and the
    // selection word, each followed by " / "; empty for a writer of neither video nor audio.
    std::u16string getOutputInformation(const OutputFile::SceneInfo& scene) const;
    // The same for the edit service's current scene (empty without one).
    std::u16string getOutputInformation() const;

    // Binds "order" (default: the registration index) and the writer's values to the
    // section "Output." + name and reads them from the user's settings document.
    void bindSettings(int32_t registrationIndex);
    // Writes the section back into the user's settings document.
    void saveSettings();

    const std::u16string& getName() const { return name; }
    const std::u16string& getFilter() const { return filter; }
    const std::u16string& getInformation() const { return information; }
    uint32_t getFlags() const { return flags; }
    const std::string& getSectionName() const { return sectionName; }

    // The save dialog's strip: the summary of what will be written and "設定", lined up
    // with the dialog's accept button; the button opens the settings, after which the text
    // is the settings' own.
    void onInitDialog() override;
    void onSize() override;
    void onCommand(int32_t id) override;

protected:
    // The save dialog titled with the name, with the filter, the setting row when the
    // writer has settings, and the chosen path; none on Cancel.
    std::optional<std::u16string> askSavePath(bool defaultExtension, bool overwritePrompt);

    std::u16string name;
    std::u16string filter;
    std::u16string information;
    uint32_t flags = 0;
    std::string sectionName;
    System::Config::Section config{nullptr};

private:
    int32_t order = 0;
    std::unique_ptr<System::Config::Int> orderKey;
};

// The text translated through the language file's Message table while one is active.
std::u16string translateMessage(const char16_t* text);

} // namespace Plugin
