#pragma once
// One run of one script on a Lua engine: it holds the engine lock for its whole life, takes
// a state (a pool state for trusted script files and movements, a restricted state of its
// own for Lua from a project, Effect::ScriptOrigin), makes itself the current run of its thread, prepares the
// global and obj tables, runs the chunk in a protected call under the fault guard, and turns
// every failure into a SCRIPT log line with the script's context and an exception.
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "effect/ScriptSource.h"
#include "script/ScriptPlugin.h"
#include "script/LuaModule.h"
#include "script/LuaTimeBudget.h"

namespace Plugin {

class LuaBase;
class LuaSandbox;

class LuaInstance : public ScriptPluginInstance {
public:
    struct Movement {
        const Effect::ScriptMovement* movement;
        const Effect::EffectItemNumber* item;
        const Effect::SectionTime* time;
    };

    LuaInstance(LuaBase& engine, Movement movement, Render::RenderSection* section);
    LuaInstance(LuaBase& engine, Effect::EffectBase& effect, Render::RenderSection* section,
        Effect::ScriptOrigin origin);
    ~LuaInstance() override;

    void executeEffect(const std::string& text) override;
    double executeMovement(const std::string& text) override;
    void pushObjectFields() override;
    void pullObjectFields() override;
    void setScriptVariables() override;
    double getFieldNumber(const char* name) override;
    void setFieldNumber(const char* name, double value) override;
    void setFieldBoolean(const char* name, bool value) override;

    Lua::lua_State* getState() const { return state; }
    bool isRestricted() const { return ownState; }
    // Seconds since the protected call started (obj.getinfo "script_time").
    double secondsSinceStart() const;
    const std::u16string& scriptName() const;

    // How long Lua from a project may run at one time before it is stopped (a loop that
    // never ends must not hold the render for ever).
    static constexpr std::chrono::milliseconds kTimeLimit{10000};
    static void setRestrictedTimeLimit(std::chrono::milliseconds limit);
    // How many lines one run (with the runs nested in it) may write to the log.
    static constexpr size_t kLogLinesPerRun = 256;

    // The text made of the message proper and up to three lines of the chunk around the
    // line the message names, or the whole message when it names none.
    static std::u16string formatScriptError(std::string_view message, std::string_view chunk);

    // Pushes obj onto the stack for the field operations; "obj table not defined" when the
    // script replaced it with something else.
    class VariableAccessSection {
    public:
        explicit VariableAccessSection(LuaInstance& instance);
        ~VariableAccessSection();
        VariableAccessSection(const VariableAccessSection&) = delete;
        VariableAccessSection& operator=(const VariableAccessSection&) = delete;

    private:
        LuaInstance& instance;
    };

private:
    void enter(Effect::ScriptOrigin origin);
    void setPackagePath();
    // Restricted runs end with a Lua error once they run past their time: the limit, and
    // inside a video frame no more than the frame has left (script: the text that names
    // the script to the frame's budget).
    void armTimeLimit(Lua::lua_State* restricted, std::string_view script);
    void disarmTimeLimit(Lua::lua_State* restricted);
    void runChunk(const std::string& chunk, std::string_view script, int results, const char* place);
    // The chunk compiled, on top of the stack; a pool state keeps what it compiled.
    void loadChunk(const std::string& chunk);
    // lua_pcall of the function on the stack under the fault guard; its status.
    int callPcallGuarded(Lua::lua_State* target, int results, const char* place);
    [[noreturn]] void failWithTopMessage(const std::string& chunk);
    void logScriptError(std::string_view message, std::string_view chunk) const;
    void setValueVariable(const std::string& left, const std::string& expression);
    // What one value may cost to copy over: a table that holds itself many times would
    // otherwise be copied once per path through it (10 entries, 16 levels: 10^16 copies).
    struct CopyBudget {
        size_t values = size_t(1) << 20;
        size_t bytes = size_t(64) << 20;
        const LuaSandbox* sandbox = nullptr; // the value state's: the copy counts against it
        size_t copied = 0;
    };
    void copyValue(Lua::lua_State* from, int index, int depth, CopyBudget& budget);
    void pushObjectFieldsBase();
    void pullObjectFieldsBase();

    LuaBase& engine;
    const LuaModule& lua;
    Lua::lua_State* state = nullptr;
    const LuaModule* savedModule = nullptr;
    ScriptPluginInstance* savedInstance = nullptr;
    std::unique_lock<std::recursive_mutex> held;
    std::chrono::steady_clock::time_point runStart;
    LuaTimeBudget::Grant grant;
    std::string_view grantedScript;
    bool ownState = false;
    // Whether the restricted states of this run have os.date, os.time and os.clock.
    bool clock = true;
    bool entered = false;
    // The library faulted inside a restricted state: it is left as it is.
    bool stateLost = false;
    bool valueStateLost = false;
    // The variables prefix of this run and the values handed in beside it.
    std::string variablesPrefix;
    int32_t passedValues = 0;
    Lua::lua_State* valueState = nullptr; // restricted state evaluating expression items

    // Fields written into obj wait here and go in through one protected call, so that a
    // script's metatable on obj can refuse them without an unprotected Lua error.
    struct PendingField {
        const char* name;
        double number;
        int type; // LUA_TNUMBER or LUA_TBOOLEAN
    };
    std::vector<PendingField> pendingFields;
    void flushFields();
};

} // namespace Plugin
