#pragma once
// The registry of script engines by key: "lua" (Lua 5.1) and "luaJIT" (LuaJIT 2.1, the
// default), and the function lists every state of either engine receives.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "script/ScriptFunction.h"
#include "script/ScriptPlugin.h"
#include "system/Service.h"

namespace Plugin {

class ScriptFunctionSet;

class ScriptService : public System::Service<ScriptService> {
public:
    // Registers the two engines (no library is loaded yet) and the program's own functions.
    ScriptService();
    ~ScriptService();
    ScriptService(const ScriptService&) = delete;
    ScriptService& operator=(const ScriptService&) = delete;

    template <class T>
    void registerPlugin(const char* key, const char16_t* name, const char* libraryFile);

    // No key: "luaJIT". An unknown key throws "not found script plugin." with the key as note.
    std::shared_ptr<ScriptPlugin> findScriptPlugin(const std::optional<std::string>& key) const;

    // Adds one source file's function list to the "_G" or "obj" table of states made later.
    void addFunctions(ScriptTable table, std::span<const ScriptFunction> functions,
        ScriptTrust trust = ScriptTrust::kEveryState);
    const ScriptFunctionSet& functions() const { return *functionSet; }

private:
    std::shared_ptr<ScriptFunctionSet> functionSet;
    std::unordered_map<std::string, std::shared_ptr<ScriptPlugin>> plugins;
};

} // namespace Plugin
