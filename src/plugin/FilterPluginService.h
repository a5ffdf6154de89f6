#pragma once
// The loaded filter plugins, in registration order: the trusted "*.tvf2" files of the
// plugin folder at start-up, then the tables general plugins register. The effect registry,
// made after every plugin service, turns each into an effect kind.
#include <memory>
#include <string>
#include <vector>

#include "effect/EffectService.h"
#include "plugin/FilterPlugin.h"
#include "system/Service.h"

namespace Plugin {

class FilterPluginService : public System::Service<FilterPluginService> {
public:
    // Registers every trusted "%Plugin%/*.tvf2".
    FilterPluginService();
    // Without a folder scan (tests register their own tables).
    struct NoScan {};
    explicit FilterPluginService(NoScan) {}
    ~FilterPluginService();
    FilterPluginService(const FilterPluginService&) = delete;
    FilterPluginService& operator=(const FilterPluginService&) = delete;

    // Loads a library. A failure shows "Failed to register filter plugin.\n\n<text>" and
    // adds nothing.
    void registerPlugin(const TrustedFile& file);
    // A table handed in by a general plugin; library keeps that plugin's code loaded.
    void registerPlugin(const FILTER_PLUGIN_TABLE* table, PluginLibraryRef library = nullptr);

    const std::vector<std::shared_ptr<FilterPlugin>>& getPlugins() const { return plugins; }
    // What the effect registry registers: one kind per plugin, in order.
    std::vector<Effect::EffectService::FilterPluginKind> effectKinds() const;

private:
    void add(const std::function<std::shared_ptr<FilterPlugin>()>& make);

    std::vector<std::shared_ptr<FilterPlugin>> plugins;
};

} // namespace Plugin
