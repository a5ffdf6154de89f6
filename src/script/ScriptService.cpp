/*
 * Builds the registry of script engines and the one function set they share. The constructor first
 * fills the set from the function groups, then makes the two engines, giving each a shared pointer
 * to the same set. Later addFunctions calls therefore reach that set too. Effects and movements
 * get their engine through findScriptPlugin, by key.
 */
#include "script/ScriptService.h"

#include <cxxabi.h>
#include <typeinfo>

#include "script/LuaBase.h"
#include "script/ScriptBufferFunctions.h"
#include "script/ScriptFunctionSet.h"
#include "script/ScriptEffects.h"
#include "script/ScriptGlobals.h"
#include "script/ScriptModules.h"
#include "script/ScriptObjects.h"
#include "script/ScriptQueries.h"
#include "system/Exception.h"
#include "system/ExceptionBox.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Plugin {

namespace {

// Gives a readable class name for the error box, or the raw type name if demangling fails.
// __cxa_demangle allocates its result with malloc, so it must be released with free, which accepts
// null.
std::string className(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return "class " + name;
}

} // namespace

ScriptService::ScriptService() : functionSet(std::make_shared<ScriptFunctionSet>())
{
    addFunctions(ScriptTable::kGlobal, ScriptGlobals::globalFunctions());
    addFunctions(ScriptTable::kObject, ScriptGlobals::objectFunctions());
    addFunctions(ScriptTable::kObject, ScriptBufferFunctions::objectFunctions());
    addFunctions(ScriptTable::kGlobal, ScriptObjects::globalFunctions());
    addFunctions(ScriptTable::kObject, ScriptObjects::objectFunctions());
    addFunctions(ScriptTable::kObject, ScriptQueries::objectFunctions());
    addFunctions(ScriptTable::kObject, ScriptEffects::objectFunctions());
    // The module functions are the one group added as kTrustedOnly; the others use the default,
    // kEveryState.
    addFunctions(ScriptTable::kObject, ScriptModules::objectFunctions(), ScriptTrust::kTrustedOnly);
    registerPlugin<LuaScript>("lua", u"Lua5.1.4", "liblua5.1.so.0");
    registerPlugin<LuaJitScript>("luaJIT", u"LuaJIT2.1", "libluajit-5.1.so.2");
}

ScriptService::~ScriptService() = default;

// The template's body is in this source file, so it can be instantiated only from here; an engine
// registered elsewhere would need the definition moved to the header.
template <class T>
void ScriptService::registerPlugin(const char* key, const char16_t* name, const char* libraryFile)
{
    try {
        auto plugin = std::make_shared<T>(functionSet);
        plugin->key = key;
        plugin->name = name;
        plugin->libraryFile = libraryFile;
        // Stored under its key, so registering the same key again replaces the earlier engine.
        plugins[plugin->key] = plugin;
        System::Log::infoWide("Plugin::ScriptService::registerPlugin",
            System::formatText("register script plugin [%s]", System::WideToUtf8(plugin->name).c_str()));
    } catch (const std::exception& e) {
        // A failure is shown and not passed on, so the constructor goes on to the next engine. The
        // failed key stays unregistered, and asking for it later throws.
        System::showErrorBox(System::Utf8ToWide(System::formatNarrow("failed to register script plugin. [%s]\n\n%s",
            className(typeid(T)).c_str(), e.what())));
    }
}

std::shared_ptr<ScriptPlugin> ScriptService::findScriptPlugin(const std::optional<std::string>& key) const
{
    const std::string wanted = key ? *key : std::string("luaJIT");
    auto it = plugins.find(wanted);
    if (it == plugins.end())
        throw System::Exception::make("Plugin::ScriptService::findScriptPlugin", "not found script plugin.",
            wanted.c_str());
    return it->second;
}

void ScriptService::addFunctions(ScriptTable table, std::span<const ScriptFunction> functions, ScriptTrust trust)
{
    functionSet->add(table, functions, trust);
}

} // namespace Plugin
