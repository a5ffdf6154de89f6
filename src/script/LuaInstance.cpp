#include "script/LuaInstance.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "effect/EffectBase.h"
#include "effect/ScriptMovement.h"
#include "effect/ScriptSource.h"
#include "effect/ScriptTimeScope.h"
#include "platform/os/FaultGuard.h"
#include "platform/os/NumericLocale.h"
#include "render/RenderSeams.h"
#include "render/RenderSection.h"
#include "script/LuaBase.h"
#include "script/LuaSandbox.h"
#include "script/ScriptContext.h"
#include "script/ScriptFunction.h"
#include "system/Exception.h"
#include "system/LineQuota.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Plugin {

namespace {

std::atomic<int64_t> restrictedLimitMs{LuaInstance::kTimeLimit.count()};

} // namespace

void LuaInstance::armTimeLimit(Lua::lua_State* restricted, std::string_view script)
{
    LuaSandbox* sandbox = LuaSandbox::of(lua, restricted);
    if (!sandbox)
        return;
    // Sections of a video walk carry the frame's cache; bare and audio sections do not, and
    // their runs share the time scope open on this thread, if any.
    const uint64_t frame = renderSection && renderSection->cache ? Render::Seams::currentVideoFrame() : 0;
    Effect::ScriptTimeScope* scope = frame ? nullptr : Effect::ScriptTimeScope::current();
    const std::chrono::milliseconds limit(restrictedLimitMs.load());
    grant = LuaTimeBudget::instance().open(frame, Render::Seams::currentRender(), scriptName(), script, limit,
        scope ? &scope->spent : nullptr);
    grantedScript = script;
    sandbox->arm(restricted, grant.allowed);
}

void LuaInstance::disarmTimeLimit(Lua::lua_State* restricted)
{
    LuaSandbox* sandbox = LuaSandbox::of(lua, restricted);
    if (!sandbox)
        return;
    sandbox->disarm();
    if (!LuaTimeBudget::instance().close(grant, sandbox->hasExpired()))
        return;
    // Named by its first line, since several scripts of one object share its name.
    const std::string_view firstLine = grantedScript.substr(0, std::min(grantedScript.find_first_of("\r\n"), size_t(80)));
    System::Log::scriptWide(scriptName(),
        u"script stopped for the rest of the render: it used up the frame's script time [" + System::Utf8ToWide(firstLine)
            + u"]");
}

void LuaInstance::setRestrictedTimeLimit(std::chrono::milliseconds limit)
{
    restrictedLimitMs = limit.count();
}

LuaInstance::LuaInstance(LuaBase& engine, Movement run, Render::RenderSection* section)
    : engine(engine), lua(engine.module)
{
    renderSection = section;
    movement = run.movement;
    movementItem = run.item;
    sectionTime = run.time;
    source = &run.movement->script;
    enter(Effect::ScriptOrigin::kTrustedFile);
}

LuaInstance::LuaInstance(LuaBase& engine, Effect::EffectBase& runEffect, Render::RenderSection* section,
    Effect::ScriptOrigin origin)
    : engine(engine), lua(engine.module)
{
    renderSection = section;
    effectSection = section;
    effect = &runEffect;
    enter(origin);
}

void LuaInstance::enter(Effect::ScriptOrigin origin)
{
    pendingFields.reserve(40);
    held = std::unique_lock(engine.lock);
    const bool restricted = origin != Effect::ScriptOrigin::kTrustedFile;
    clock = origin != Effect::ScriptOrigin::kScriptControl;
    // A failure here leaves nothing taken: the lock goes with the member.
    state = restricted ? engine.createLuaStateRestricted(clock) : engine.createLuaState();
    ownState = restricted;
    savedModule = ScriptContext::currentModule();
    savedInstance = ScriptContext::currentInstance();
    ScriptContext::setCurrent(this, &engine.module);
    entered = true;
}

LuaInstance::~LuaInstance()
{
    if (valueState && !valueStateLost)
        engine.releaseState(valueState, true);
    if (entered) {
        if (!stateLost)
            engine.releaseState(state, ownState);
        ScriptContext::setCurrent(savedInstance, savedModule);
    }
}

const std::u16string& LuaInstance::scriptName() const
{
    static const std::u16string unnamed;
    if (source)
        return source->name;
    return unnamed;
}

double LuaInstance::secondsSinceStart() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
}

void LuaInstance::setPackagePath()
{
    if (ownState)
        return;
    lua.rawGetGlobal(state, "package");
    // A script may have replaced package with anything; then there is nothing to set.
    if (lua.isTable(state, -1)) {
        std::string folder = source ? System::WideToUtf8(source->folder) : std::string();
        const std::string path = (folder.empty() ? std::string(".") : folder) + "/?.lua";
        lua.lua_pushstring(state, path.c_str());
        lua.rawSetField(state, -2, "path");
        // Trusted scripts still load no native modules.
        lua.lua_pushstring(state, "");
        lua.rawSetField(state, -2, "cpath");
    }
    lua.pop(state, 1);
}

void LuaInstance::executeEffect(const std::string& text)
{
    // Scripts (and the values written into them) show numbers with a point under every locale.
    Platform::NumericLocaleScope numbers;
    System::Log::LineQuota quota(System::WideToUtf8(scriptName()), kLogLinesPerRun);
    lua.lua_settop(state, 0);
    ScriptContext::textState() = ScriptTextState();
    setPackagePath();
    variablesPrefix.clear();
    setScriptVariables();
    pushObjectFields();
    const std::string chunk = variablesPrefix.empty() ? text : variablesPrefix + text;
    runChunk(chunk, text, 0, "Plugin::LuaInstance::executeEffect");
    pullObjectFields();
    if (drawn && videoBuffer) {
        getRenderVideoTarget().anchorDraw(int32_t(videoBuffer->getWidth()), int32_t(videoBuffer->getHeight()));
        videoBuffer.reset();
    }
}

double LuaInstance::executeMovement(const std::string& text)
{
    Platform::NumericLocaleScope numbers;
    System::Log::LineQuota quota(System::WideToUtf8(scriptName()), kLogLinesPerRun);
    lua.lua_settop(state, 0);
    setPackagePath();
    runChunk(text, text, 1, "Plugin::LuaInstance::executeMovement");
    return lua.lua_tonumber(state, 1);
}

void LuaInstance::runChunk(const std::string& chunk, std::string_view script, int results, const char* place)
{
    loadChunk(chunk);
    runStart = std::chrono::steady_clock::now();
    if (ownState)
        armTimeLimit(state, script);
    const int status = callPcallGuarded(state, results, place);
    if (ownState)
        disarmTimeLimit(state);
    if (status != 0)
        failWithTopMessage(chunk);
}

// Trusted scripts run on the pool's states frame after frame with the same text: each
// state keeps the functions compiled from the texts it ran (keyed by the whole text, the
// variables written before it included), so a repeated run costs no compile. The cache
// holds at most kCachedChunks texts, then starts over. Restricted states live for one run
// and compile every time.
void LuaInstance::loadChunk(const std::string& chunk)
{
    constexpr const char* kCache = "tarvok2.chunks";
    constexpr const char* kCurrent = "tarvok2.chunk";
    constexpr lua_Integer kCachedChunks = 64;
    const char* text = chunk.c_str();
    if (ownState) {
        if (lua.luaL_loadstring(state, text) != 0)
            failWithTopMessage(chunk);
        return;
    }
    const int base = lua.lua_gettop(state);
    lua.lua_getfield(state, LUA_REGISTRYINDEX, kCache);
    if (lua.lua_type(state, -1) != LUA_TTABLE) {
        lua.lua_settop(state, base);
        lua.lua_createtable(state, 0, 0);
        lua.lua_setfield(state, LUA_REGISTRYINDEX, kCache);
        lua.lua_getfield(state, LUA_REGISTRYINDEX, kCache);
    }
    const int cache = base + 1;
    lua.lua_pushstring(state, text);
    lua.lua_rawget(state, cache);
    if (lua.lua_type(state, -1) == LUA_TFUNCTION) {
        lua.lua_setfield(state, LUA_REGISTRYINDEX, kCurrent);
    } else {
        lua.lua_settop(state, cache);
        if (lua.luaL_loadstring(state, text) != 0)
            failWithTopMessage(chunk);
        lua.lua_rawgeti(state, cache, 1); // the count, under a key no text can be
        const lua_Integer count = lua.lua_tointeger(state, -1);
        lua.lua_settop(state, cache + 1);
        lua.lua_setfield(state, LUA_REGISTRYINDEX, kCurrent);
        if (count < kCachedChunks) {
            lua.lua_pushstring(state, text);
            lua.lua_getfield(state, LUA_REGISTRYINDEX, kCurrent);
            lua.lua_settable(state, cache);
            lua.lua_pushinteger(state, count + 1);
            lua.lua_rawseti(state, cache, 1);
        } else {
            lua.lua_pushnil(state);
            lua.lua_setfield(state, LUA_REGISTRYINDEX, kCache);
        }
    }
    lua.lua_settop(state, base);
    lua.lua_getfield(state, LUA_REGISTRYINDEX, kCurrent);
}

int LuaInstance::callPcallGuarded(Lua::lua_State* target, int results, const char* place)
{
    int status = 0;
    Platform::Fault fault;
    struct Call {
        const LuaModule& lua;
        Lua::lua_State* state;
        int results;
        int* status;
        void operator()() const { *status = lua.lua_pcall(state, 0, results, 0); }
    } call{lua, target, results, &status};
    // Known before the call: a state the library faulted in is not touched again.
    LuaSandbox* sandbox = LuaSandbox::of(lua, target);
    if (!Platform::runGuarded(call, fault)) {
        if (sandbox) {
            // A state of its own (Lua from a project): that state is given up, never closed
            // or touched again, but its memory is freed; the engine goes on, since a project
            // cannot switch scripting off.
            LuaSandbox::abandon(sandbox);
            LuaTimeBudget::instance().close(grant, false);
            (target == valueState ? valueStateLost : stateLost) = true;
        } else {
            // A pool state: the library's state is unknown, the engine runs nothing more.
            engine.markFaulted();
        }
        throw System::Exception::makeStructured("lua.pcall", place, System::Exception::toFaultRecord(fault));
    }
    return status;
}

void LuaInstance::failWithTopMessage(const std::string& chunk)
{
    const int type = lua.lua_type(state, -1);
    const char* text = (type == LUA_TSTRING || type == LUA_TNUMBER) ? lua.lua_tolstring(state, -1, nullptr) : nullptr;
    const std::string message = text ? std::string(text)
                                     : System::formatNarrow("(error object is a %s value)", ScriptCall::typeName(type));
    logScriptError(message, chunk);
    lua.pop(state, 1);
    throw std::runtime_error(message);
}

std::u16string LuaInstance::formatScriptError(std::string_view message, std::string_view chunk)
{
    // The chunk name is bracketed ([string "..."]); the line number follows its colon.
    size_t i = 0;
    int depth = 0;
    bool closed = false;
    for (; i < message.size(); ++i) {
        if (message[i] == '[')
            ++depth;
        else if (message[i] == ']' && --depth == 0) {
            ++i;
            closed = true;
            break;
        }
    }
    std::string number;
    std::string_view proper;
    if (closed && i < message.size() && message[i] == ':') {
        ++i;
        while (i < message.size() && message[i] == ' ')
            ++i;
        while (i < message.size() && message[i] != ':' && static_cast<unsigned char>(message[i]) >= 0x20) {
            if (message[i] != ' ')
                number += message[i];
            ++i;
        }
        if (i < message.size() && message[i] == ':')
            ++i;
        const size_t blank = message.find(' ', i);
        proper = blank == std::string_view::npos ? std::string_view() : message.substr(blank + 1);
    }
    long line = 0;
    bool valid = !number.empty() && number.size() < 10;
    for (char c : number)
        valid = valid && c >= '0' && c <= '9';
    if (valid)
        line = std::stol(number);
    if (proper.empty() || !valid)
        return System::Utf8ToWide(message);

    // Lines end at CR LF, CR or LF.
    long first = line < 3 ? 1 : line - 1;
    std::string text(proper);
    size_t position = 0;
    for (long current = 1; current < first && position < chunk.size(); ++current) {
        const size_t end = chunk.find_first_of("\r\n", position);
        if (end == std::string_view::npos) {
            position = chunk.size();
            break;
        }
        position = end + (chunk.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    for (int shown = 0; shown < 3 && position < chunk.size(); ++shown) {
        const size_t end = chunk.find_first_of("\r\n", position);
        const size_t stop = end == std::string_view::npos ? chunk.size() : end;
        text += "\r\n> ";
        text += chunk.substr(position, stop - position);
        if (end == std::string_view::npos)
            break;
        position = end + (chunk.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return System::Utf8ToWide(text);
}

void LuaInstance::logScriptError(std::string_view message, std::string_view chunk) const
{
    System::Log::scriptWide(scriptName(), formatScriptError(message, chunk));
}

LuaInstance::VariableAccessSection::VariableAccessSection(LuaInstance& instance) : instance(instance)
{
    instance.lua.rawGetGlobal(instance.state, "obj");
    if (!instance.lua.isTable(instance.state, -1)) {
        instance.lua.pop(instance.state, 1);
        throw System::Exception::make("Plugin::LuaInstance::VariableAccessSection::VariableAccessSection",
            "obj table not defined");
    }
}

LuaInstance::VariableAccessSection::~VariableAccessSection()
{
    instance.lua.pop(instance.state, 1);
}

double LuaInstance::getFieldNumber(const char* name)
{
    // Read without metamethods: a script's metatable on obj cannot raise outside a
    // protected call.
    lua.lua_pushstring(state, name);
    lua.lua_rawget(state, -2);
    const double value = lua.lua_type(state, -1) == LUA_TNUMBER || lua.lua_isnumber(state, -1)
        ? lua.lua_tonumber(state, -1)
        : 0.0;
    lua.pop(state, 1);
    return value;
}

void LuaInstance::setFieldNumber(const char* name, double value)
{
    pendingFields.push_back({name, value, LUA_TNUMBER});
}

void LuaInstance::setFieldBoolean(const char* name, bool value)
{
    pendingFields.push_back({name, value ? 1.0 : 0.0, LUA_TBOOLEAN});
}

namespace {

struct FieldBatch {
    const LuaModule* lua;
    const void* fields; // LuaInstance::PendingField[count]
    size_t count;
};

} // namespace

void LuaInstance::flushFields()
{
    if (pendingFields.empty())
        return;
    // Runs inside lua_pcall: it owns nothing, so a Lua error may leave it at any point.
    static constexpr lua_CFunction kWrite = [](lua_State* L) -> int {
        const auto* batch = static_cast<const FieldBatch*>(ScriptContext::currentModule()
                ? ScriptContext::currentModule()->lua_touserdata(L, 1)
                : nullptr);
        if (!batch)
            return 0;
        const LuaModule& api = *batch->lua;
        const auto* fields = static_cast<const PendingField*>(batch->fields);
        api.rawGetGlobal(L, "obj");
        for (size_t i = 0; i < batch->count; ++i) {
            if (fields[i].type == LUA_TBOOLEAN)
                api.lua_pushboolean(L, fields[i].number != 0);
            else
                api.lua_pushnumber(L, fields[i].number);
            api.rawSetField(L, -2, fields[i].name);
        }
        return 0;
    };
    FieldBatch batch{&lua, pendingFields.data(), pendingFields.size()};
    // The writer is made once per state and kept in its registry.
    lua.lua_getfield(state, LUA_REGISTRYINDEX, "tarvok2.fields");
    if (lua.lua_type(state, -1) != LUA_TFUNCTION) {
        lua.pop(state, 1);
        lua.lua_pushcclosure(state, kWrite, 0);
        lua.lua_setfield(state, LUA_REGISTRYINDEX, "tarvok2.fields");
        lua.lua_getfield(state, LUA_REGISTRYINDEX, "tarvok2.fields");
    }
    lua.lua_pushlightuserdata(state, &batch);
    const int status = lua.lua_pcall(state, 1, 0, 0);
    pendingFields.clear();
    if (status != 0) {
        const char* text = lua.lua_tolstring(state, -1, nullptr);
        const std::string message = text ? text : "obj fields refused";
        lua.pop(state, 1);
        System::Log::scriptWide(scriptName(), System::Utf8ToWide(message));
        throw std::runtime_error(message);
    }
}

void LuaInstance::pushObjectFields()
{
    {
        VariableAccessSection section(*this);
        pushObjectFieldsBase();
    }
    flushFields();
}

void LuaInstance::pullObjectFields()
{
    VariableAccessSection section(*this);
    pullObjectFieldsBase();
}

} // namespace Plugin
