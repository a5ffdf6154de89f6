#pragma once
// The script modules by name: the trusted "*.mod2" files of the script folder and of its
// sub-folders (one level), and the tables general plugins register. The script engine's
// obj.module looks a module up here and calls its functions through callModuleFunction,
// handing in its own view of the Lua state for that one call.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugin/ScriptModule.h"
#include "plugin/ScriptModuleCall.h"
#include "system/Service.h"

namespace Plugin {

class ScriptModuleService : public System::Service<ScriptModuleService> {
public:
    // Registers every trusted module of the script folder and its sub-folders.
    ScriptModuleService();
    // Without a folder scan (tests register their own).
    struct NoScan {};
    explicit ScriptModuleService(NoScan) {}
    ~ScriptModuleService();
    ScriptModuleService(const ScriptModuleService&) = delete;
    ScriptModuleService& operator=(const ScriptModuleService&) = delete;

    // A module library. A name already taken keeps its first module (error box).
    void registerPlugin(const TrustedFile& file);
    // A table of the general plugin at ownerPath, under that plugin's stem.
    void registerPlugin(const SCRIPT_MODULE_TABLE* table, const std::u16string& ownerPath,
        PluginLibraryRef library = nullptr);

    // The module of that name (exact), or null. Modules live until the service goes.
    const ScriptModule* findModule(const std::u16string& name) const;
    // Every module in registration order.
    const std::vector<const ScriptModule*>& getModuleList() const { return order; }

    // What one call gave: the number of results it pushed, or the error text it set (the
    // results are then to be dropped). The engine raises the error as luaL_error(L, "%s",
    // text), so a "%" in it reaches the script unchanged.
    struct CallResult {
        int results = 0;
        std::string error;
        bool failed() const { return !error.empty(); }
    };
    // Runs the entry with the host's SCRIPT_MODULE_CALL table bound to call for its whole
    // duration (calls nest and run on several threads, each with its own state). A fault
    // inside the module throws the guarded-call failure.
    static CallResult callModuleFunction(const ScriptModule& module, const ScriptModule::Entry& entry,
        ScriptModuleCall& call);

    // The host's function table (the same for every call).
    static SCRIPT_MODULE_CALL* hostTable();

private:
    void add(const std::function<std::unique_ptr<ScriptModule>()>& make);

    std::unordered_map<std::u16string, std::unique_ptr<ScriptModule>> modules;
    std::vector<const ScriptModule*> order;
};

} // namespace Plugin
