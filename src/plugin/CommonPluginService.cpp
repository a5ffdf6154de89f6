/*
 * Loads the plugins found in the plugin folder, lets each one register itself through a table of
 * host functions, and later runs what they registered. The constructor does the whole scan: a file
 * that passes the trust check becomes a CommonPlugin, and its RegisterPlugin receives the table.
 * Those functions carry no context argument, so they find the service through a file-wide pointer
 * and the plugin through the service's current plugin, which is set only during that call. Menu
 * callbacks later run as edit sections, and project handlers run as event listeners. Registrars
 * for the other plugin tables must therefore be in place before the service is constructed.
 */
#include "plugin/CommonPluginService.h"

#include "platform/ui/ForeignWindow.h"
#include "plugin/CommonEditAccess.h"
#include "plugin/CommonEditSection.h"
#include "plugin/CommonWindowClient.h"
#include "plugin/ModuleService.h"
#include "plugin/PluginLogger.h"
#include "plugin/PluginProjectData.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"
#include "window/WindowService.h"

namespace Plugin {
namespace {

// Set at the start of the constructor's body and cleared at the end of the destructor, so the
// table functions can reach the service during the scan and while the libraries unload.
CommonPluginService* currentService = nullptr;

std::string utf8(const std::u16string& text)
{
    return System::WideToUtf8(text);
}

// Texts that plugins hand over are copied at once; an endless one is cut.
std::u16string copyText(const char16_t* text)
{
    return toLogLine(text, 1024);
}

} // namespace

// Holds the UTF-8 name of the plugin whose project handler was called last. It is set before each
// handler call and not cleared afterwards.
std::string CommonPlugin::currentProjectPlugin;

CommonPlugin::CommonPlugin(const TrustedFile& file)
    : library(PluginLibrary::load(file, "Plugin::CommonPlugin::CommonPlugin", "Plugin::CommonPlugin::~CommonPlugin"))
{
}

CommonPlugin::~CommonPlugin() = default;

// The thirteen functions of HOST_APP_TABLE. Each refuses once start-up is over.
struct HostTableFunctions {
    // Gate for the table functions: throws unless a service exists, registration is still open and
    // a plugin is being registered right now. Callers can therefore use currentPlugin on the
    // returned service without a null check. A plugin that keeps the table pointer and calls it
    // after the scan ends up in the throw.
    static CommonPluginService& open(const char* field, const char* refusal = "not register except initialize")
    {
        CommonPluginService* service = currentService;
        const std::string place = std::string("Plugin::CommonPluginService::") + field;
        if (!service || service->registrationClosed || !service->currentPlugin)
            throw System::Exception::make(place.c_str(), refusal);
        return *service;
    }

    // Replaces the expanded file path that registerPlugin stored as the default information. The
    // function is noexcept and called from plugin code, so the throwing work stays inside
    // hostProcedure; an exception that got past it would end the program.
    static void setPluginInformation(const char16_t* information) noexcept
    {
        hostProcedure("Plugin::CommonPluginService::setPluginInformation", [&] {
            open("setPluginInformation").currentPlugin->information = copyText(information);
        });
    }

    // Common path for the plugin tables. The gate comes first, then the null check, and only then
    // the registrar, which receives the table together with the library it came from.
    template <class Table, class Registrar>
    static void handTable(const char* field, Table* table, const Registrar& registrar)
    {
        CommonPluginService& service = open(field);
        const std::string place = std::string("Plugin::CommonPluginService::") + field;
        if (!table)
            throw System::Exception::make(place.c_str(), "null plugin table");
        // A missing registrar is not treated as the plugin's mistake: the table is dropped with a
        // warning and the call returns normally, so the plugin can go on registering other things.
        if (!registrar) {
            System::Log::warn(place.c_str(), "no service takes this plugin table [%s]",
                utf8(service.currentPath).c_str());
            return;
        }
        registrar(table, service.currentPlugin->library);
    }

    static void registerInputPlugin(INPUT_PLUGIN_TABLE* table) noexcept
    {
        hostProcedure("Plugin::CommonPluginService::registerInputPlugin", [&] {
            handTable("registerInputPlugin", table, CommonPluginService::tableRegistrars().input);
        });
    }

    static void registerOutputPlugin(OUTPUT_PLUGIN_TABLE* table) noexcept
    {
        hostProcedure("Plugin::CommonPluginService::registerOutputPlugin", [&] {
            handTable("registerOutputPlugin", table, CommonPluginService::tableRegistrars().output);
        });
    }

    static void registerFilterPlugin(FILTER_PLUGIN_TABLE* table) noexcept
    {
        hostProcedure("Plugin::CommonPluginService::registerFilterPlugin", [&] {
            handTable("registerFilterPlugin", table, CommonPluginService::tableRegistrars().filter);
        });
    }

    static void registerScriptModule(SCRIPT_MODULE_TABLE* table) noexcept
    {
        hostProcedure("Plugin::CommonPluginService::registerScriptModule", [&] {
            CommonPluginService& service = open("registerScriptModule");
            const auto& registrar = CommonPluginService::tableRegistrars().scriptModule;
            const std::u16string path = service.currentPath;
            // The module is named after the general plugin that registers it.
            std::function<void(SCRIPT_MODULE_TABLE*, const PluginLibraryRef&)> withPath;
            // withPath stays empty when there is no registrar, so that handTable sees this and
            // warns. Wrapping unconditionally would give a non-empty function that passes that
            // test and then throws when it calls the empty registrar. Capturing by reference is
            // enough because handTable calls it before this scope ends.
            if (registrar)
                withPath = [&](SCRIPT_MODULE_TABLE* t, const PluginLibraryRef& owner) { registrar(t, path, owner); };
            handTable("registerScriptModule", table, withPath);
        });
    }

    // Appends to the list chosen by the member pointer. The position in that list is the index the
    // menu callbacks take later, so entries must keep their registration order: the first import
    // menu registered is index 0, the second index 1.
    static void addMenu(const char* field, const char* what, const char16_t* name, EDIT_SECTION_CALLBACK callback,
        std::vector<CommonPluginService::PluginMenuEntry> CommonPluginService::*list)
    {
        CommonPluginService& service = open(field);
        const std::string place = std::string("Plugin::CommonPluginService::") + field;
        if (!name || !callback)
            throw System::Exception::make(place.c_str(), "null menu name or callback");
        // The entry takes the library along with the bare callback pointer, since the callback is
        // code inside that library.
        CommonPluginService::PluginMenuEntry entry{copyText(name), callback, service.currentPlugin->library};
        System::Log::info(place.c_str(), "register %s menu [%s]", what, utf8(entry.name).c_str());
        (service.*list).push_back(std::move(entry));
    }

    static void registerImportMenu(const char16_t* name, EDIT_SECTION_CALLBACK callback) noexcept
    {
        hostProcedure("Plugin::CommonPluginService::registerImportMenu", [&] {
            addMenu("registerImportMenu", "import", name, callback, &CommonPluginService::importList);
        });
    }

    static void registerExportMenu(const char16_t* name, EDIT_SECTION_CALLBACK callback) noexcept
    {
        hostProcedure("Plugin::CommonPluginService::registerExportMenu", [&] {
            addMenu("registerExportMenu", "export", name, callback, &CommonPluginService::exportList);
        });
    }

    static void registerLayerMenu(const char16_t* name, EDIT_SECTION_CALLBACK callback) noexcept
    {
        hostProcedure("Plugin::CommonPluginService::registerLayerMenu", [&] {
            addMenu("registerLayerMenu", "layer", name, callback, &CommonPluginService::layerList);
        });
    }

    static void registerObjectMenu(const char16_t* name, EDIT_SECTION_CALLBACK callback) noexcept
    {
        hostProcedure("Plugin::CommonPluginService::registerObjectMenu", [&] {
            addMenu("registerObjectMenu", "object", name, callback, &CommonPluginService::objectList);
        });
    }

    static void registerWindowClient(const char16_t* name, void* window) noexcept
    {
        constexpr const char* kPlace = "Plugin::CommonPluginService::registerWindowClient";
        hostProcedure(kPlace, [&] {
            CommonPluginService& service = open("registerWindowClient");
            const std::u16string title = copyText(name);
            if (title.empty())
                throw System::Exception::make(kPlace, "empty window client name");
            // The title is checked before the window is adopted, so a call with an empty name
            // leaves the plugin's window untouched.
            auto adopted = Platform::ForeignWindow::adopt(reinterpret_cast<uintptr_t>(window));
            if (!adopted || !Window::WindowService::get()) {
                // Only X11 lets a window of the plugin live inside ours; elsewhere the
                // plugin's window stays a window of its own.
                System::Log::warn(kPlace, "window client not embedded [%s]", utf8(title).c_str());
                return;
            }
            service.windowClients.push_back(std::make_unique<CommonWindowClient>(title, std::move(adopted)));
            System::Log::info(kPlace, "register window client [%s]", utf8(title).c_str());
        });
    }

    static EDIT_ACCESS* createEditHandle() noexcept
    {
        return hostFunction<EDIT_ACCESS*>("Plugin::CommonPluginService::createEditHandle", nullptr, [] {
            CommonPluginService& service = open("createEditHandle", "not create except initialize");
            // The handle comes from the service's access object, which the destructor keeps until
            // after the plugins are cleared. The plugin may hold on to the pointer after
            // registration.
            EDIT_ACCESS* handle = service.access->createHandle();
            System::Log::info("Plugin::CommonPluginService::createEditHandle", "create edit handle [%s]",
                utf8(service.currentPath).c_str());
            return handle;
        });
    }

    static void registerProjectLoadHandler(PROJECT_HANDLER handler) noexcept
    {
        // The flag selects the event: true for project loaded, false for project saved.
        hostProcedure("Plugin::CommonPluginService::registerProjectLoadHandler", [&] {
            open("registerProjectLoadHandler").addProjectHandler(true, handler);
        });
    }

    static void registerProjectSaveHandler(PROJECT_HANDLER handler) noexcept
    {
        hostProcedure("Plugin::CommonPluginService::registerProjectSaveHandler", [&] {
            open("registerProjectSaveHandler").addProjectHandler(false, handler);
        });
    }
};

// A function-local static, created on first use, so registrars can be filled in before any service
// exists. That is necessary because the constructor already runs the scan; one set later misses
// every table handed over in it.
CommonPluginService::TableRegistrars& CommonPluginService::tableRegistrars()
{
    static TableRegistrars registrars;
    return registrars;
}

// Null before construction and after destruction, but already valid while plugins are registering.
CommonPluginService* CommonPluginService::instance()
{
    return currentService;
}

CommonPluginService::CommonPluginService() : CommonPluginService(ModuleService::get()) {}

// The order matters: the service pointer and both tables must be ready before the scan, because
// RegisterPlugin calls back into them. With a null trust the scan registers nothing.
CommonPluginService::CommonPluginService(ModuleService* trust) : trust(trust), access(std::make_unique<EditSectionAccess>())
{
    currentService = this;
    // Entries are matched to HOST_APP_TABLE by position. The four menu functions share one
    // signature, as do the two project handler functions, so swapping them would compile and
    // silently register in the wrong place.
    hostAppTable = {
        &HostTableFunctions::setPluginInformation,
        &HostTableFunctions::registerInputPlugin,
        &HostTableFunctions::registerOutputPlugin,
        &HostTableFunctions::registerFilterPlugin,
        &HostTableFunctions::registerScriptModule,
        &HostTableFunctions::registerImportMenu,
        &HostTableFunctions::registerExportMenu,
        &HostTableFunctions::registerWindowClient,
        &HostTableFunctions::createEditHandle,
        &HostTableFunctions::registerProjectLoadHandler,
        &HostTableFunctions::registerProjectSaveHandler,
        &HostTableFunctions::registerLayerMenu,
        &HostTableFunctions::registerObjectMenu,
    };
    projectFileTable = PluginProjectData::table();
    // Plugin threads that wait for an edit section are released as soon as shutdown
    // begins: the main loop that would run their sections has ended.
    if (auto* events = Event::EventService::get())
        events->addListener<Event::kShutdown>(this, [this] { access->beginShutdown(); });
    scanPluginFolder();
    // Closed for the rest of the service's life. From here on each registration function refuses,
    // also when called from a menu callback.
    registrationClosed = true;
}

// Tears down in dependency order: waiting edit sections are released first, then everything that
// refers to plugin code goes, then the plugins, and last the access object and the service
// pointer.
CommonPluginService::~CommonPluginService()
{
    if (auto* events = Event::EventService::get())
        events->removeListeners(this);
    // Repeated here because the shutdown event may not have been delivered, for example when there
    // was no event service. beginShutdown can therefore run twice on the same object.
    access->beginShutdown();
    windowClients.clear();
    // Menu entries were built with their plugin's library, so they go before the plugins;
    // otherwise they could keep a library loaded beyond plugins.clear().
    importList.clear();
    exportList.clear();
    layerList.clear();
    objectList.clear();
    currentPlugin.reset();
    // The libraries are unloaded here (each UninitializePlugin stops the plugin's own
    // threads); the edit handles they were given stay answerable until then.
    plugins.clear();
    access.reset();
    currentService = nullptr;
}

void CommonPluginService::scanPluginFolder()
{
    const std::u16string folder = System::FileName::expand(u"%Plugin%");
    for (const auto& file : System::File::findFiles(folder + u"/*.tvx2", &folder)) {
        if (!trust)
            continue;
        // A file for which confirmTrust gives an empty result is skipped, and the scan continues
        // with the next one.
        if (const TrustedFile trusted = trust->confirmTrust(file.path))
            registerPlugin(trusted);
    }
}

// Loads one plugin and calls its RegisterPlugin with the host table. Failures are reported and end
// here, so one broken plugin does not stop the scan.
void CommonPluginService::registerPlugin(const TrustedFile& file)
{
    const std::u16string& path = file.path;
    constexpr const char* kPlace = "Plugin::CommonPluginService::registerPlugin";
    // Resets the current plugin and path on every way out. It is declared outside the try, so both
    // are still set while the catch block reports, and the gate in open refuses again once this
    // function has returned.
    struct Current {
        CommonPluginService& service;
        ~Current()
        {
            service.currentPlugin.reset();
            service.currentPath.clear();
        }
    } current{*this};
    try {
        auto plugin = std::make_shared<CommonPlugin>(file);
        System::Log::info(kPlace, "register common plugin [%s]", utf8(path).c_str());
        // Stored before RegisterPlugin runs, so a plugin that fails halfway stays in the list.
        // That keeps alive what it registered up to then: project handlers hold a bare pointer to
        // this object. If loading the library throws, nothing is added.
        plugins.push_back(plugin);
        currentPlugin = plugin;
        currentPath = path;
        const std::u16string expanded = System::FileName::expand(path);
        plugin->name = System::FileName::getBaseName(expanded);
        // Default text, kept unless the plugin calls setPluginInformation.
        plugin->information = expanded;
        auto* proc = reinterpret_cast<void (*)(HOST_APP_TABLE*)>(plugin->library->requireSymbol("RegisterPlugin", kPlace));
        callPluginFunction([&] { proc(&hostAppTable); }, "(void(*)(HOST_APP_TABLE*))proc", kPlace, path,
            plugin->library.get());
    } catch (const std::exception& e) {
        reportPluginFailure(e, u"Failed to register common plugin.\n\n");
    }
}

// Wraps the handler in a listener for the loaded or saved event. It must be reached through open,
// because it uses currentPlugin without a check.
void CommonPluginService::addProjectHandler(bool load, PROJECT_HANDLER handler)
{
    const char* place = load ? "Plugin::CommonPluginService::registerProjectLoadHandler"
                             : "Plugin::CommonPluginService::registerProjectSaveHandler";
    if (!handler)
        throw System::Exception::make(place, "null project handler");
    auto* events = Event::EventService::get();
    if (!events)
        throw System::Exception::make(place, "no event service");
    // The bare pointer is captured because currentPlugin is already reset when the event fires. It
    // stays valid as long as the plugin is in the plugins list.
    CommonPlugin* plugin = currentPlugin.get();
    const char* wrapperPlace = load ? "Plugin::CommonPluginService::registerProjectLoadHandler::funcProjectLoad"
                                    : "Plugin::CommonPluginService::registerProjectSaveHandler::funcProjectSave";
    auto wrapper = [this, plugin, handler, load, wrapperPlace] {
        CommonPlugin::currentProjectPlugin = utf8(plugin->name);
        try {
            callPluginFunction([&] { handler(&projectFileTable); }, load ? "funcProjectLoad" : "funcProjectSave",
                wrapperPlace, plugin->name, plugin->library.get());
        } catch (const PluginDisabled&) {
            // Skipped with its warning; the other plugins' handlers still run.
        } catch (const PluginFault& e) {
            // The faulting library is disabled; its fault is not the other plugins' failure.
            reportPluginFailure(e, u"");
        } catch (const std::exception& e) {
            reportPluginFailure(e, u"");
            // Other errors are shown and then passed on to whoever raised the event, unlike the
            // two cases above, which end in this wrapper.
            throw;
        }
    };
    if (load)
        events->addListener<Event::kProjectLoaded>(plugin, wrapper);
    else
        events->addListener<Event::kProjectSaved>(plugin, wrapper);
    System::Log::info(place, load ? "register project load handler [%s]" : "register project save handler [%s]",
        utf8(plugin->name).c_str());
}

// Runs the callback at the given position as an edit section. A bad index throws to the caller,
// since the check stands outside the try: with three entries, 0 to 2 run, while -1 and 3 throw.
// Errors from the section itself are reported here and not passed on.
void CommonPluginService::runMenuEntry(const std::vector<PluginMenuEntry>& list, int index, const char* place,
    const char* message)
{
    if (index < 0 || size_t(index) >= list.size())
        throw System::Exception::make(place, message);
    // Whatever ends the section (a fault, a value the item refused, a table function that
    // refuses after start-up) is shown in the error box here and the program goes on:
    // the menus that call these do not all stand between a failure and the main loop.
    try {
        callEditSection(list[size_t(index)].callback);
    } catch (const std::exception& e) {
        reportPluginFailure(e, u"");
    }
}

void CommonPluginService::importMenuCallback(int index)
{
    runMenuEntry(importList, index, "Plugin::CommonPluginService::importMenuCallback", "not found import menu.");
}

void CommonPluginService::exportMenuCallback(int index)
{
    runMenuEntry(exportList, index, "Plugin::CommonPluginService::exportMenuCallback", "not found export menu.");
}

void CommonPluginService::objectMenuCallback(int index)
{
    runMenuEntry(objectList, index, "Plugin::CommonPluginService::objectMenuCallback", "not found object menu.");
}

void CommonPluginService::layerMenuCallback(int index)
{
    runMenuEntry(layerList, index, "Plugin::CommonPluginService::layerMenuCallback", "not found layer menu.");
}

// Lets a failure of the section through to the caller; runMenuEntry is what turns it into a
// report.
void CommonPluginService::callEditSection(EDIT_SECTION_CALLBACK callback)
{
    CommonEditSection::run(callback);
}

} // namespace Plugin
