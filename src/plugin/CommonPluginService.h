#pragma once
// General plugins ("*.tvx2" in the plugin folder): libraries that extend the program
// instead of processing media. At start-up each trusted one receives the host application
// table inside its RegisterPlugin call and may register plugin tables of the other kinds,
// menu entries, window clients, edit handles and project load and save handlers; after the
// scan every table function refuses.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/PluginLibrary.h"
#include "system/EventService.h"
#include "system/Service.h"
#include "tarvok2_plugin.h"

namespace Plugin {

class ModuleService;
class EditSectionAccess;
class CommonWindowClient;

// One loaded general plugin; its event listeners go with it.
class CommonPlugin : public Event::EventInstance {
public:
    // The shared load steps (logger, InitializePlugin); RegisterPlugin is called by the
    // service.
    explicit CommonPlugin(const TrustedFile& file);
    ~CommonPlugin() override;

    std::u16string name;        // the file stem of the library
    std::u16string information; // the full path until the plugin sets its own text
    PluginLibraryRef library;

    // The UTF-8 name of the plugin whose project handler runs; the project-data functions
    // act on its values.
    static std::string currentProjectPlugin;
};

class CommonPluginService : public System::Service<CommonPluginService> {
public:
    struct PluginMenuEntry {
        std::u16string name; // copied: the plugin's text may go
        EDIT_SECTION_CALLBACK callback = nullptr;
        PluginLibraryRef library;
    };

    // Where the tables that general plugins register go. The services that take them bind
    // these at start-up, before this service is made; an unbound kind is refused with a
    // warning. Each receives the registering plugin's library, which must stay loaded as
    // long as the table can be called.
    struct TableRegistrars {
        std::function<void(INPUT_PLUGIN_TABLE*, const PluginLibraryRef&)> input;
        std::function<void(OUTPUT_PLUGIN_TABLE*, const PluginLibraryRef&)> output;
        std::function<void(FILTER_PLUGIN_TABLE*, const PluginLibraryRef&)> filter;
        std::function<void(SCRIPT_MODULE_TABLE*, const std::u16string& pluginPath, const PluginLibraryRef&)>
            scriptModule;
    };
    static TableRegistrars& tableRegistrars();

    // Fills the tables, loads every trusted "%Plugin%/*.tvx2" and closes registration.
    explicit CommonPluginService(ModuleService* trust);
    CommonPluginService();
    ~CommonPluginService();
    CommonPluginService(const CommonPluginService&) = delete;
    CommonPluginService& operator=(const CommonPluginService&) = delete;

    // Loads one general plugin; failures are shown and the scan goes on.
    void registerPlugin(const TrustedFile& file);

    // Run entry #index as an edit section; an index outside the list throws. Whatever
    // ends the section early is shown in the error box (a fault once) and not thrown.
    void importMenuCallback(int index);
    void exportMenuCallback(int index);
    // The same for the timeline's "プラグイン" submenus of objects and of layers.
    void objectMenuCallback(int index);
    void layerMenuCallback(int index);
    // Runs a callback as one edit section on the main thread (one undo step).
    void callEditSection(EDIT_SECTION_CALLBACK callback);

    const std::vector<std::shared_ptr<CommonPlugin>>& getPlugins() const { return plugins; }
    const std::vector<PluginMenuEntry>& importMenus() const { return importList; }
    const std::vector<PluginMenuEntry>& exportMenus() const { return exportList; }
    const std::vector<PluginMenuEntry>& layerMenus() const { return layerList; }
    const std::vector<PluginMenuEntry>& objectMenus() const { return objectList; }
    bool isRegistrationClosed() const { return registrationClosed; }

    HOST_APP_TABLE* hostTable() { return &hostAppTable; }
    PROJECT_FILE* projectTable() { return &projectFileTable; }
    EditSectionAccess& editAccess() { return *access; }

    // The service while it exists (also during its own construction, when the plugins'
    // RegisterPlugin calls reach the table functions).
    static CommonPluginService* instance();

private:
    friend struct HostTableFunctions;

    void scanPluginFolder();
    void runMenuEntry(const std::vector<PluginMenuEntry>& list, int index, const char* place, const char* message);
    void addProjectHandler(bool load, PROJECT_HANDLER handler);

    ModuleService* trust = nullptr;
    HOST_APP_TABLE hostAppTable{};
    PROJECT_FILE projectFileTable{};
    std::unique_ptr<EditSectionAccess> access;
    std::vector<std::shared_ptr<CommonPlugin>> plugins;
    std::shared_ptr<CommonPlugin> currentPlugin;
    std::u16string currentPath;
    bool registrationClosed = false;
    std::vector<PluginMenuEntry> importList;
    std::vector<PluginMenuEntry> exportList;
    std::vector<PluginMenuEntry> layerList;
    std::vector<PluginMenuEntry> objectList;
    std::vector<std::unique_ptr<CommonWindowClient>> windowClients;
};

} // namespace Plugin
