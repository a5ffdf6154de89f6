#pragma once
// An output plugin as one more writer of the output service. The plugin gets the whole
// export in one call and pulls pictures and sound through five callbacks, which run on the
// output worker against the job's read-ahead; what it asks for is clamped to the export's
// range, and formats the program cannot deliver are refused.
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "plugin/OutputPlugin.h"
#include "plugin/PluginLibrary.h"
#include "plugin/PluginTableText.h"
#include "tarvok2_plugin.h"

namespace Plugin {

class ExternalOutputPlugin : public OutputPlugin {
public:
    // library: the library whose code the table runs (the general plugin that registered
    // it), kept loaded while the writer or a job of it lives; none for the program's own.
    ExternalOutputPlugin(const OUTPUT_PLUGIN_TABLE* table, PluginLibraryRef library);
    // Loads the library at path and takes its table.
    explicit ExternalOutputPlugin(const TrustedFile& file);
    ~ExternalOutputPlugin() override;

    std::shared_ptr<OutputFile> createOutputFile(OutputFrameSource& source) override;
    void showSetting() override;
    // The plugin's own short text of its settings; empty without one.
    std::u16string getSettingText() const override;

    const OUTPUT_PLUGIN_TABLE& getTable() const { return table; }
    const PluginLibraryRef& getLibrary() const { return library; }

private:
    using TableCopy = TableText::TableCopy<OUTPUT_PLUGIN_TABLE>;
    ExternalOutputPlugin(TableCopy copy, PluginLibraryRef library);
    ExternalOutputPlugin(PluginLibraryRef library, const OUTPUT_PLUGIN_TABLE* table);
    static TableCopy initializeExternalOutputPlugin(const OUTPUT_PLUGIN_TABLE* source, PluginLibrary* library);

    OUTPUT_PLUGIN_TABLE table{};
    PluginLibraryRef library;
    void* module = nullptr; // the library handle func_config gets: only a library's own table
};

class ExternalOutputFile : public OutputFile {
public:
    ExternalOutputFile(const SceneInfo& scene, std::u16string path, OutputFrameSource& source,
        const ExternalOutputPlugin& plugin);
    ~ExternalOutputFile() override;

    // The plugin's func_output with the export's description; its result.
    bool save() override;
    // The plugin writes the path itself and may stream into a FIFO; a folder takes no file.
    void checkTargets() const override;

    // The callbacks the plugin calls during save (a failure inside one is kept and thrown
    // once the plugin has returned; nothing is thrown into the plugin).
    static void* getVideo(int frame, uint32_t format) noexcept;
    static void* getAudio(int start, int length, int* readed, uint32_t format) noexcept;
    static bool abortRequested() noexcept;
    static void reportProgress(int progress, int total) noexcept;
    static void setPrefetchDepth(int video, int audio) noexcept;

    // The DXGI pixel format of a func_get_video format, or 0 for one the host refuses.
    static int32_t pixelFormatOf(uint32_t format);

    // The job whose func_output runs (the output service runs one export at a time).
    static std::atomic<ExternalOutputFile*> currentJob;

private:
    OUTPUT_PLUGIN_TABLE table;
    std::u16string information;
    PluginLibraryRef library;
};

} // namespace Plugin
