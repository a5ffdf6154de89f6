#pragma once
// An input plugin as one more reader of the input service: its table decides the reader's
// name, filter and kinds, and each file it opens becomes an InputFile whose reads go through
// the process-wide staging buffers, like the built-in readers'. Plugins that do not declare
// themselves safe for concurrent calls are called under one lock per plugin.
//
// What the plugin reports about a file is checked before the program relies on it: sizes,
// rates, the pixel and sample formats the readers can convert, and the functions the file
// needs. A file that does not pass is one the plugin cannot open.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "plugin/InputPlugin.h"
#include "plugin/PluginLibrary.h"
#include "plugin/PluginTableText.h"
#include "tarvok2_plugin.h"

namespace Plugin {

class ExternalInputPlugin : public InputPlugin, public std::enable_shared_from_this<ExternalInputPlugin> {
public:
    static constexpr int32_t kTableVideo = 1;
    static constexpr int32_t kTableAudio = 2;
    static constexpr int32_t kTableConcurrent = 0x10;
    static constexpr int32_t kTableMultiTrack = 0x20;

    class ExternalInputFile;

    // library: the library whose code the table runs (the general plugin that registered
    // it), kept loaded while the reader or a file of it lives; none for the program's own.
    ExternalInputPlugin(const INPUT_PLUGIN_TABLE* table, PluginLibraryRef library);
    // Loads the library at path and takes its table.
    explicit ExternalInputPlugin(const TrustedFile& file);
    // Readers are held by shared pointers (the service's list, and each open file).
    ~ExternalInputPlugin() override;

    std::shared_ptr<InputFile> openFile(const std::u16string& path, int32_t track) override;
    void showSetting(void* owner) override;

    const INPUT_PLUGIN_TABLE& getTable() const { return table; }

    // Runs f under the plugin lock unless the plugin declared concurrent calls safe.
    template <class F>
    auto locked(F&& f)
    {
        if (table.flag & kTableConcurrent)
            return f();
        std::lock_guard lock(mutex);
        return f();
    }

private:
    using TableCopy = TableText::TableCopy<INPUT_PLUGIN_TABLE>;
    ExternalInputPlugin(TableCopy copy, PluginLibraryRef library);
    ExternalInputPlugin(PluginLibraryRef library, const INPUT_PLUGIN_TABLE* table);
    static TableCopy initializeExternalInputPlugin(const INPUT_PLUGIN_TABLE* source, PluginLibrary* library);
    static int32_t kindOf(const INPUT_PLUGIN_TABLE& table);
    // A fault of the plugin is shown once (the read or open then fails as usual).
    template <class F>
    auto call(F&& f, const char* callText, const char* place);

    INPUT_PLUGIN_TABLE table{};
    PluginLibraryRef library;
    void* module = nullptr; // the library handle func_config gets: only a library's own table
    std::mutex mutex;
};

class ExternalInputPlugin::ExternalInputFile : public InputFile {
public:
    // The file keeps its reader (and through it the plugin's code) for as long as it is open.
    explicit ExternalInputFile(std::shared_ptr<ExternalInputPlugin> plugin);
    ~ExternalInputFile() override;

    // Opens the file and takes its description; false when the plugin cannot open it or
    // described it in a way the program cannot read.
    bool open(const std::u16string& path, int32_t track);

    std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override;
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t block) override;
    int32_t timeToFrame(double seconds) const override;

    // What the file was described as, checked: the pixel format from the bitmap header, or
    // 0 when the program cannot read it.
    static int32_t pixelFormatOf(uint32_t compression, uint16_t bitCount);

private:
    bool describe(const INPUT_INFO& described);

    std::shared_ptr<ExternalInputPlugin> owner;
    ExternalInputPlugin& plugin;
    void* handle = nullptr;
};

} // namespace Plugin
