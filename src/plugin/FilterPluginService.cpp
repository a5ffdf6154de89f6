/*
 * Turns plugin files and tables into loaded plugins and offers each as a factory of effects. Both
 * ways of registering pass a closure that builds the plugin to one shared routine, which logs and
 * stores the result or reports the failure. The factories are made from the stored list on
 * request, so a plugin registered later is absent from kinds already returned.
 */
#include "plugin/FilterPluginService.h"

#include <exception>

#include "plugin/FilterPluginEffect.h"
#include "plugin/PluginKinds.h"
#include "system/ExceptionBox.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Plugin {

FilterPluginService::FilterPluginService()
{
    for (const TrustedFile& file : findTrustedPlugins(u"tvf2"))
        registerPlugin(file);
}

FilterPluginService::~FilterPluginService() = default;

void FilterPluginService::add(const std::function<std::shared_ptr<FilterPlugin>()>& make)
{
    try {
        std::shared_ptr<FilterPlugin> plugin = make();
        System::Log::infoWide("Plugin::FilterPluginService::registerPlugin",
            u"register filter plugin [" + plugin->getName() + u"]");
        // Last, since the move empties the pointer whose name the log line reads.
        plugins.push_back(std::move(plugin));
    } catch (const std::exception& e) {
        System::showErrorBox(System::Utf8ToWide(System::formatNarrow("Failed to register filter plugin.\n\n%s", e.what())));
    }
}

void FilterPluginService::registerPlugin(const TrustedFile& file)
{
    // Capturing by reference holds because add() runs the closure before it returns and does not
    // keep it.
    add([&] { return std::make_shared<FilterPlugin>(file); });
}

void FilterPluginService::registerPlugin(const FILTER_PLUGIN_TABLE* table, PluginLibraryRef library)
{
    add([&] { return std::make_shared<FilterPlugin>(table, library); });
}

std::vector<Effect::EffectService::FilterPluginKind> FilterPluginService::effectKinds() const
{
    std::vector<Effect::EffectService::FilterPluginKind> kinds;
    // Each factory captures its own shared pointer, so a kind keeps its plugin alive without the
    // service, and all effects from one kind share that plugin.
    for (const auto& plugin : plugins)
        kinds.push_back({[plugin]() -> std::shared_ptr<Effect::EffectBase> {
                             return std::make_shared<FilterPluginEffect>(plugin);
                         },
            plugin->getCategory(), &typeid(FilterPluginEffect)});
    return kinds;
}

} // namespace Plugin
