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
#include "plugin/SdkStandIn.h"

namespace Plugin {

class ExternalOutputPlugin : public OutputPlugin {
public:
    // library: whatever keeps the plugin's code loaded (none for tables of the program).
    ExternalOutputPlugin(const OUTPUT_PLUGIN_TABLE* table, std::shared_ptr<void> library);
    // Loads the library at path and takes its table.
    explicit ExternalOutputPlugin(const std::u16string& path);
    ~ExternalOutputPlugin() override;

    std::shared_ptr<OutputFile> createOutputFile(OutputFrameSource& source) override;
    void showSetting() override;
    // The plugin's own short text of its settings; empty without one.
    std::u16string getSettingText() const override;

    const OUTPUT_PLUGIN_TABLE& getTable() const { return table; }
    const std::shared_ptr<void>& getLibrary() const { return library; }

private:
    struct TableCopy {
        OUTPUT_PLUGIN_TABLE table{};
        std::u16string name;
        std::u16string filter;
        std::u16string information;
    };
    ExternalOutputPlugin(TableCopy copy, std::shared_ptr<void> library);
    static TableCopy initializeExternalOutputPlugin(const OUTPUT_PLUGIN_TABLE* source);

    OUTPUT_PLUGIN_TABLE table{};
    std::shared_ptr<void> library;
};

class ExternalOutputFile : public OutputFile {
public:
    ExternalOutputFile(const SceneInfo& scene, std::u16string path, OutputFrameSource& source,
        const ExternalOutputPlugin& plugin);
    ~ExternalOutputFile() override;

    // The plugin's func_output with the export's description; its result.
    bool save() override;

    // The callbacks the plugin calls during save (noexcept: a host failure inside one is
    // kept and thrown once the plugin has returned).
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
    std::shared_ptr<void> library;
    std::exception_ptr failure;
};

} // namespace Plugin
