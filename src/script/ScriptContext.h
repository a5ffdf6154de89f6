#pragma once
// What the script functions reach of the run in progress: the current instance and the Lua
// function table of its engine, and the text state of obj.load "text". They are per thread:
// runs of the two engines on two threads never see each other's values, and runs nested on
// one thread save and restore them in strict order.
#include <array>
#include <string>

namespace Plugin {

class LuaModule;
class ScriptPluginInstance;

// The font settings of obj.load "text", reset at the start of every effect run.
struct ScriptTextState {
    std::u16string font;
    float size = 40;
    int32_t decoration = 0;
    std::array<float, 4> color{1, 1, 1, 1};
    std::array<float, 4> decorationColor{0, 0, 0, 1};
};

namespace ScriptContext {

ScriptPluginInstance* currentInstance();
const LuaModule* currentModule();
void setCurrent(ScriptPluginInstance* instance, const LuaModule* module);
ScriptTextState& textState();

} // namespace ScriptContext

} // namespace Plugin
