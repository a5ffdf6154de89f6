/*
 * Connects plugin sources to the services that use them. A folder scan yields files that passed
 * the trust check, and a file or a function table is wrapped in a factory that the input or output
 * service calls to make its plugin object; filter and script module tables go to their services
 * directly. bindTableRegistrars stores callbacks in the registrar set that CommonPluginService
 * shares. They hold the services by reference, so the services must outlive the binding and
 * unbindTableRegistrars must run before one of them is destroyed.
 */
#include "plugin/PluginKinds.h"

#include "plugin/CommonPluginService.h"
#include "plugin/ExternalInputPlugin.h"
#include "plugin/ExternalOutputPlugin.h"
#include "plugin/FilterPluginService.h"
#include "plugin/InputService.h"
#include "plugin/ModuleService.h"
#include "plugin/OutputService.h"
#include "plugin/ScriptModuleService.h"
#include "system/File.h"
#include "system/FileName.h"

namespace Plugin {

std::vector<TrustedFile> findTrustedPlugins(const char16_t* extension)
{
    std::vector<TrustedFile> trusted;
    auto* trust = ModuleService::get();
    if (!trust)
        return trusted;
    const std::u16string folder = System::FileName::expand(u"%Plugin%");
    // A file the trust check refuses converts to false and is skipped without an error. An
    // accepted one is moved into the result still held, so the caller loads the very file that was
    // checked.
    for (const auto& file : System::File::findFiles(folder + u"/*." + extension, &folder))
        if (TrustedFile held = trust->confirmTrust(file.path))
            trusted.push_back(std::move(held));
    return trusted;
}

void registerInputTable(InputService& service, const INPUT_PLUGIN_TABLE* table, PluginLibraryRef library)
{
    service.registerPlugin("Plugin::ExternalInputPlugin",
        [&] { return std::make_shared<ExternalInputPlugin>(table, library); });
    service.updateExtTypeList();
}

void registerOutputFile(OutputService& service, const TrustedFile& file)
{
    service.registerPlugin("Plugin::ExternalOutputPlugin", [&] { return std::make_shared<ExternalOutputPlugin>(file); });
}

void registerOutputTable(OutputService& service, const OUTPUT_PLUGIN_TABLE* table, PluginLibraryRef library)
{
    service.registerPlugin("Plugin::ExternalOutputPlugin",
        [&] { return std::make_shared<ExternalOutputPlugin>(table, library); });
}

void bindTableRegistrars(InputService& input, OutputService& output, FilterPluginService& filters,
    ScriptModuleService& modules)
{
    auto& registrars = CommonPluginService::tableRegistrars();
    registrars.input = [&input](INPUT_PLUGIN_TABLE* table, const PluginLibraryRef& library) {
        registerInputTable(input, table, library);
    };
    registrars.output = [&output](OUTPUT_PLUGIN_TABLE* table, const PluginLibraryRef& library) {
        registerOutputTable(output, table, library);
    };
    registrars.filter = [&filters](FILTER_PLUGIN_TABLE* table, const PluginLibraryRef& library) {
        filters.registerPlugin(table, library);
    };
    registrars.scriptModule = [&modules](SCRIPT_MODULE_TABLE* table, const std::u16string& path,
                                  const PluginLibraryRef& library) { modules.registerPlugin(table, path, library); };
}

// Assigning an empty set drops the callbacks together with the service references they captured.
void unbindTableRegistrars() { CommonPluginService::tableRegistrars() = {}; }

} // namespace Plugin
