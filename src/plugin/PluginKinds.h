#pragma once
// Where the plugin kinds enter their services: the trusted plugin files of a folder scan,
// and the tables general plugins hand in while they register, each bound to the service
// that takes it.
#include <string>
#include <vector>

#include "plugin/PluginLibrary.h"
#include "tarvok2_plugin.h"

namespace Plugin {

class InputService;
class OutputService;
class FilterPluginService;
class ScriptModuleService;

// The files "%Plugin%/*.<extension>" (listing order) that the trust list accepts; none
// without a trust list.
std::vector<TrustedFile> findTrustedPlugins(const char16_t* extension);

// A reader from a general plugin's table: registered, then the extension tables rebuilt.
void registerInputTable(InputService& service, const INPUT_PLUGIN_TABLE* table, PluginLibraryRef library);
// A writer from a plugin file or a general plugin's table; a failure shows "failed to
// register output plugin." and adds nothing.
void registerOutputFile(OutputService& service, const TrustedFile& file);
void registerOutputTable(OutputService& service, const OUTPUT_PLUGIN_TABLE* table, PluginLibraryRef library);

// Points the general plugins' table registration at the services (start-up, before the
// general plugins load); unbindTableRegistrars lets go of them again.
void bindTableRegistrars(InputService& input, OutputService& output, FilterPluginService& filters,
    ScriptModuleService& modules);
void unbindTableRegistrars();

} // namespace Plugin
