/*
 * Holds the values in thread_local variables; setCurrent overwrites both pointers and keeps no
 * stack, so a nested run must save the old pair itself, and the text state stays untouched.
 */
#include "script/ScriptContext.h"

namespace Plugin::ScriptContext {

namespace {
thread_local ScriptPluginInstance* instance = nullptr;
thread_local const LuaModule* module = nullptr;
thread_local ScriptTextState text;
} // namespace

ScriptPluginInstance* currentInstance() { return instance; }
const LuaModule* currentModule() { return module; }

void setCurrent(ScriptPluginInstance* newInstance, const LuaModule* newModule)
{
    instance = newInstance;
    module = newModule;
}

ScriptTextState& textState() { return text; }

} // namespace Plugin::ScriptContext
