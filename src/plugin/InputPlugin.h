#pragma once
// One kind of media reader: its name, the file filter that names its extensions, what it
// reads (video, audio, still images) and its settings "priority" and "ext" in the section
// "Input.<name>" of the user settings, written back when the reader goes. The built-in
// readers and the plugin adapters derive from it; the input service asks them in order.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/InputFile.h"
#include "system/Config.h"

namespace Plugin {

class InputPlugin {
public:
    static constexpr int32_t kKindVideo = 1;
    static constexpr int32_t kKindAudio = 2;
    static constexpr int32_t kKindSetting = 4;
    static constexpr int32_t kKindImage = 8;

    // filter: label and pattern pairs, each ended by a NUL (System::FileName::makeFilterString).
    InputPlugin(std::u16string name, std::u16string filter, int32_t kind, std::u16string information = {});
    virtual ~InputPlugin();
    InputPlugin(const InputPlugin&) = delete;
    InputPlugin& operator=(const InputPlugin&) = delete;

    // The open file, or none when this reader does not take the file; a throw fails the
    // whole open.
    virtual std::shared_ptr<InputFile> openFile(const std::u16string& path, int32_t track) = 0;
    // The reader's settings dialog; readers without one refuse.
    virtual void showSetting(void* owner);

    // index: how many readers registered before this one (the default priority). Binds and
    // reads the section "Input.<name>"; it is written back when the reader goes.
    void loadSettings(int32_t index);
    // "ext" split at commas when it is set, else the extensions of the filter's patterns.
    std::vector<std::u16string> getExtensionList() const;
    // The filter's own extensions (or nothing) store an empty "ext"; anything else is kept.
    void setExtension(const std::u16string& text);

    const std::u16string& getName() const { return name; }
    const std::u16string& getFileFilter() const { return filter; }
    const std::u16string& getInformation() const { return information; }
    int32_t getKind() const { return kind; }
    int32_t getPriority() const { return priority; }
    void setPriority(int32_t value) { priority = value; }
    const std::u16string& getExt() const { return ext; }
    const std::string& getSectionName() const { return sectionName; }

private:
    const std::u16string name;
    const std::u16string filter;
    const std::u16string information;
    const int32_t kind;
    int32_t priority = 0;
    std::u16string ext;
    std::string sectionName;
    // Bound by loadSettings; the saver goes first and writes the values back.
    std::shared_ptr<System::IniFile> document;
    std::unique_ptr<System::Config::Section> config;
    std::unique_ptr<System::Config::Int> priorityValue;
    std::unique_ptr<System::Config::String> extValue;
    std::unique_ptr<System::Config::SectionSaver> saver;
};

} // namespace Plugin
