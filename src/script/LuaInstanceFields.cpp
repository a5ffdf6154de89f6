// The object fields and script variables of an effect run: written into the state before the
// chunk runs, the placement read back after it.
#include <algorithm>

#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemString.h"
#include "effect/EffectItemText.h"
#include "effect/ScriptEffect.h"
#include "render/RenderSection.h"
#include "script/LuaBase.h"
#include "script/LuaInstance.h"
#include "script/LuaSandbox.h"
#include "system/Exception.h"
#include "system/Text.h"

namespace Plugin {

namespace {

// The hidden global the values of a run travel in; the prefix takes it into a local and
// clears it before the script's first line runs.
constexpr char kValues[] = "__tarvok2_values";
constexpr char kValuesLocal[] = "__tarvok2";

template <class T>
const T& itemAs(const Effect::EffectItem& item)
{
    const T* typed = dynamic_cast<const T*>(&item);
    if (!typed)
        throw System::Exception::make("Effect::EffectItem::to", "invalid effect item type.");
    return *typed;
}

std::string fixed(double value) { return System::formatNarrow("%f", value); }

// Whether a text is the inside of one Lua string literal between double quotes: every
// quote and backslash inside is escaped and no line ends in it. Only such a text can be
// put between quotes and read by the lexer without anything of it becoming code.
bool isOneStringBody(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            if (++i == text.size() || text[i] == '\r' || text[i] == '\n' || text[i] == '\0')
                return false;
            continue;
        }
        if (c == '"' || c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    return true;
}

} // namespace

void LuaInstance::pushObjectFieldsBase()
{
    Render::RenderSection& section = getRenderVideoTarget();
    setFieldNumber("w", videoBuffer ? videoBuffer->getWidth() : 0);
    setFieldNumber("h", videoBuffer ? videoBuffer->getHeight() : 0);
    setFieldNumber("index", section.part);
    setFieldNumber("num", section.partCount);
    // The model has no object number of its own; the first effect's serial is unique per
    // object and stays while the object lives.
    const Edit::Object* object = section.object.get();
    setFieldNumber("id", object && !object->effects.empty() ? double(object->effects.front()->serial) : 0.0);
    Effect::EffectBase& runEffect = getEffect();
    const double rate = section.scene ? section.scene->videoRate : 30;
    const double scale = section.scene ? section.scene->videoScale : 1;
    setFieldNumber("effect_id", double(runEffect.serial));
    setFieldNumber("frame", section.frame - section.frameOffset - section.start);
    setFieldNumber("time", (section.time - section.start - section.frameOffset) * scale / rate);
    const double total = double(section.end) - section.frameOffset - section.start + 1;
    setFieldNumber("totalframe", total);
    setFieldNumber("totaltime", total * scale / rate);
    setFieldNumber("framerate", rate / scale);
    setFieldNumber("screen_w", section.scene ? section.scene->width : 0);
    setFieldNumber("screen_h", section.scene ? section.scene->height : 0);
    setFieldNumber("layer", (object ? object->layer : section.layer) + 1);
    if (!(runEffect.media & Effect::EffectBase::kVideo))
        return;
    const Effect::OutputView& a = section.state;
    const Effect::OutputView view = objectView(section);
    setFieldNumber("x", view.x - a.x);
    setFieldNumber("y", view.y - a.y);
    setFieldNumber("z", view.z - a.z);
    setFieldNumber("ox", a.x);
    setFieldNumber("oy", a.y);
    setFieldNumber("oz", a.z);
    setFieldNumber("rx", a.rotationX);
    setFieldNumber("ry", a.rotationY);
    setFieldNumber("rz", a.rotationZ);
    setFieldNumber("cx", a.centreX);
    setFieldNumber("cy", a.centreY);
    setFieldNumber("cz", a.centreZ);
    setFieldNumber("zoom", std::max({a.scaleX, a.scaleY, a.scaleZ}));
    double aspect = 0;
    if (a.scaleX > 0 || a.scaleY > 0)
        aspect = a.scaleX < a.scaleY ? 1.0 - double(a.scaleX) / a.scaleY : double(a.scaleY) / a.scaleX - 1.0;
    setFieldNumber("aspect", aspect);
    setFieldNumber("alpha", a.opacity);
}

void LuaInstance::pullObjectFieldsBase()
{
    Render::RenderSection& section = getRenderVideoTarget();
    if (!(getEffect().media & Effect::EffectBase::kVideo))
        return;
    Effect::OutputView& a = section.state;
    a.x = float(getFieldNumber("ox"));
    a.y = float(getFieldNumber("oy"));
    a.z = float(getFieldNumber("oz"));
    a.rotationX = float(getFieldNumber("rx"));
    a.rotationY = float(getFieldNumber("ry"));
    a.rotationZ = float(getFieldNumber("rz"));
    a.centreX = float(getFieldNumber("cx"));
    a.centreY = float(getFieldNumber("cy"));
    a.centreZ = float(getFieldNumber("cz"));
    const float largest = std::max({a.scaleX, a.scaleY, a.scaleZ});
    const float zoom = float(getFieldNumber("zoom"));
    if (largest <= 0) {
        a.scaleX = zoom;
        a.scaleY = zoom;
    } else {
        const float factor = zoom / largest;
        a.scaleX *= factor;
        a.scaleY *= factor;
        a.scaleZ *= factor;
    }
    const float aspect = float(getFieldNumber("aspect"));
    const float m = std::max(a.scaleX, a.scaleY);
    if (aspect < 0) {
        a.scaleX = m;
        a.scaleY = m * (1 + aspect);
    } else {
        a.scaleX = m * (1 - aspect);
        a.scaleY = m;
    }
    a.opacity = float(getFieldNumber("alpha"));
}

void LuaInstance::copyValue(Lua::lua_State* from, int index, int depth, CopyBudget& budget)
{
    if (budget.values == 0)
        throw std::runtime_error("value too large to pass to the script");
    --budget.values;
    // What the copy builds in this state also counts against the value state's memory
    // budget, which the copy would otherwise multiply unseen.
    constexpr size_t kValueBytes = 32;
    budget.copied += kValueBytes;
    if (budget.sandbox && budget.sandbox->exceeds(budget.copied))
        throw std::runtime_error("not enough memory");
    switch (lua.lua_type(from, index)) {
    case LUA_TBOOLEAN:
        lua.lua_pushboolean(state, lua.lua_toboolean(from, index));
        return;
    case LUA_TNUMBER:
        lua.lua_pushnumber(state, lua.lua_tonumber(from, index));
        return;
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua.lua_tolstring(from, index, &length);
        if (length > budget.bytes)
            throw std::runtime_error("value too large to pass to the script");
        budget.bytes -= length;
        budget.copied += length;
        if (budget.sandbox && budget.sandbox->exceeds(budget.copied))
            throw std::runtime_error("not enough memory");
        lua.lua_pushlstring(state, text, length);
        return;
    }
    case LUA_TTABLE:
        break;
    default:
        lua.lua_pushnil(state);
        return;
    }
    if (depth >= 16) {
        lua.lua_pushnil(state);
        return;
    }
    // Each level holds a table, a key and a value on both stacks.
    if (!lua.lua_checkstack(state, 4) || !lua.lua_checkstack(from, 4))
        throw std::runtime_error("not enough memory");
    lua.lua_createtable(state, 0, 0);
    const int target = lua.lua_gettop(state);
    lua.lua_pushnil(from);
    while (lua.lua_next(from, index) != 0) {
        const int key = lua.lua_gettop(from) - 1;
        const int keyType = lua.lua_type(from, key);
        if (keyType == LUA_TNUMBER || keyType == LUA_TSTRING || keyType == LUA_TBOOLEAN) {
            copyValue(from, key, depth + 1, budget);
            copyValue(from, key + 1, depth + 1, budget);
            lua.lua_settable(state, target);
        }
        lua.pop(from, 1);
    }
}

// Expression and table values come from the project: they are evaluated in a restricted
// state of their own, with the run's obj fields, and only their value crosses over.
void LuaInstance::setValueVariable(const std::string& left, const std::string& expression)
{
    if (!valueState) {
        valueState = engine.createLuaStateRestricted(clock);
        // The fields waiting for the run's own state stay aside meanwhile.
        std::vector<PendingField> waiting = std::move(pendingFields);
        pendingFields.clear();
        std::swap(state, valueState);
        try {
            pushObjectFields();
        } catch (...) {
            std::swap(state, valueState);
            pendingFields = std::move(waiting);
            throw;
        }
        std::swap(state, valueState);
        pendingFields = std::move(waiting);
    }
    const std::string chunk = "return " + expression;
    int status = lua.luaL_loadstring(valueState, chunk.c_str());
    if (status == 0) {
        runStart = std::chrono::steady_clock::now();
        armTimeLimit(valueState, expression);
        status = callPcallGuarded(valueState, 1, "Plugin::LuaInstance::setScriptVariables");
        if (!valueStateLost)
            disarmTimeLimit(valueState);
    }
    if (status != 0) {
        const char* text = lua.lua_tolstring(valueState, -1, nullptr);
        const std::string message = text ? text : "(error object is not a string)";
        logScriptError(message, chunk);
        lua.lua_settop(valueState, 0);
        throw std::runtime_error(message);
    }
    const int base = lua.lua_gettop(state);
    try {
        CopyBudget budget;
        budget.sandbox = LuaSandbox::of(lua, valueState);
        copyValue(valueState, lua.lua_gettop(valueState), 0, budget);
    } catch (const std::runtime_error& e) {
        lua.lua_settop(state, base);
        lua.lua_settop(valueState, 0);
        logScriptError(e.what(), chunk);
        throw;
    }
    lua.lua_settop(valueState, 0);
    lua.lua_rawseti(state, 1, ++passedValues);
    variablesPrefix += left + "=" + kValuesLocal + "[" + std::to_string(passedValues) + "];";
}

void LuaInstance::setScriptVariables()
{
    Effect::EffectBase& runEffect = getEffect();
    variablesPrefix.clear();
    passedValues = 0;
    auto* script = dynamic_cast<Effect::ScriptEffect*>(&runEffect);
    if (!script || script->scriptItems().empty())
        return;
    lua.lua_settop(state, 0);
    lua.lua_createtable(state, 0, 0); // index 1: the values handed in
    {
        VariableAccessSection access(*this);
        auto prefix = [&](const std::string& left, const std::string& value) {
            variablesPrefix += left + "=" + (value.empty() ? "nil" : value) + ";";
        };
        // Texts never become source: they travel as values. The value on top of the stack
        // goes into the values handed in, and the prefix takes it from there.
        auto passTop = [&](const std::string& left) {
            lua.lua_rawseti(state, 1, ++passedValues);
            variablesPrefix += left + "=" + kValuesLocal + "[" + std::to_string(passedValues) + "];";
        };
        auto pass = [&](const std::string& left, const std::string& text) {
            lua.lua_pushstring(state, text.c_str());
            passTop(left);
        };
        // A quoted value of the script's header is the inside of a Lua string: its escapes
        // (\n, \\, \") mean what they mean there, read by the engine's own lexer. A text
        // that is not one string's inside (an unescaped quote) passes as it is, so no part
        // of it ever becomes source.
        auto passLiteral = [&](const std::string& left, const std::string& text) {
            if (!isOneStringBody(text)) {
                pass(left, text);
                return;
            }
            const std::string chunk = "return \"" + text + "\"";
            if (lua.luaL_loadstring(state, chunk.c_str()) != 0 || lua.lua_pcall(state, 0, 1, 0) != 0)
                failWithTopMessage(chunk);
            passTop(left);
        };
        for (const auto& [key, item] : script->scriptItems()) {
            const bool at = !key.empty() && key[0] == '@';
            const std::string left = at ? key.substr(1) : key;
            switch (item->kind) {
            case Effect::kItemNumber: {
                const double value = itemAs<Effect::EffectItemNumber>(*item).getCurrentValue(getRenderVideoTarget());
                if (at)
                    prefix(left, fixed(value));
                else
                    setFieldNumber(key.c_str(), value);
                break;
            }
            case Effect::kItemCheck: {
                const bool value = itemAs<Effect::EffectItemCheck>(*item).value;
                if (at)
                    prefix(left, value ? "true" : "false");
                else
                    setFieldBoolean(key.c_str(), value);
                break;
            }
            case Effect::kItemCheckInteger: {
                const bool value = itemAs<Effect::EffectItemCheck>(*item).value;
                if (at)
                    prefix(left, fixed(value ? 1 : 0));
                else
                    setFieldBoolean(key.c_str(), value);
                break;
            }
            case Effect::kItemText:
                pass(left, System::WideToUtf8(itemAs<Effect::EffectItemText>(*item).text));
                break;
            case Effect::kItemString:
                passLiteral(left, System::WideToUtf8(itemAs<Effect::EffectItemString>(*item).text));
                break;
            case Effect::kItemScriptValue:
                setValueVariable(left, System::WideToUtf8(itemAs<Effect::EffectItemString>(*item).text));
                break;
            case Effect::kItemScriptTable:
                setValueVariable(left, "{" + System::WideToUtf8(itemAs<Effect::EffectItemString>(*item).text) + "}");
                break;
            case Effect::kItemFile:
                if (at)
                    pass(left, System::WideToUtf8(itemAs<Effect::EffectItemFile>(*item).path));
                break;
            case Effect::kItemColor:
            case Effect::kItemColorOptional:
                if (at) {
                    const auto& color = itemAs<Effect::EffectItemColor>(*item);
                    if (item->kind == Effect::kItemColorOptional && color.unspecified)
                        prefix(left, "nil");
                    else
                        prefix(left, std::to_string(color.red * 65536 + color.green * 256 + color.blue));
                }
                break;
            case Effect::kItemSelect:
                if (at)
                    prefix(left, std::to_string(itemAs<Effect::EffectItemSelect>(*item).value));
                break;
            case Effect::kItemFont:
            case Effect::kItemScriptFigure:
                if (at)
                    pass(left, item->toString());
                break;
            case Effect::kItemData:
                break;
            default:
                throw System::Exception::make("Plugin::LuaInstance::setScriptVariables", "not implement.");
            }
        }
    }
    flushFields();
    if (passedValues == 0) {
        lua.lua_settop(state, 0);
        return;
    }
    lua.setGlobal(state, kValues);
    variablesPrefix = std::string("local ") + kValuesLocal + "=" + kValues + ";" + kValues + "=nil;" + variablesPrefix;
}

} // namespace Plugin
