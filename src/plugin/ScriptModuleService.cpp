/*
 * Registers script modules and runs their functions on behalf of scripts. The constructor loads
 * the libraries in the script folder, and tables of general plugins come in through the second
 * registerPlugin; both end in add, which refuses a name already taken. callModuleFunction sets up
 * a CallState for the thread and passes the module one shared host table. The table's functions
 * find their call through the thread's current pointer, read arguments from its Lua stack and push
 * results onto it, and the count of results and the error text go back to the caller.
 */
#include "plugin/ScriptModuleService.h"

#include <exception>

#include "plugin/ModuleService.h"
#include "system/ExceptionBox.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Plugin {
namespace {

// The state of the module call running on this thread. Each call has its own; a call made
// from inside another (a module that runs a script) puts the outer one back when it ends.
struct CallState {
    // Borrowed from the caller of callModuleFunction, which must keep it alive until the function
    // returns.
    ScriptModuleCall* call = nullptr;
    // Taken once before the function runs. Results are pushed onto the same stack, so a later
    // count would take them for arguments.
    int arguments = 0;
    // How many values the module has pushed as results; a table counts as one.
    int results = 0;
    std::string error;
};
// Null while no module function runs on this thread, which makes the host functions return their
// defaults or do nothing.
thread_local CallState* current = nullptr;

// The Lua stack index of argument i (counted from 0), or 0 when there is no such argument.
int argument(int index)
{
    CallState* state = current;
    if (!state || index < 0 || index >= state->arguments)
        return 0;
    return index + 1;
}

// Gives none when the index is out of range or no call is running. current may be used after the
// check because argument returns 0 without a call.
template <class T, class Read>
T readArgument(int index, T none, Read read)
{
    const int at = argument(index);
    return at ? read(*current->call, at) : none;
}

// A value of a field or element of a table argument: pushed, read, popped.
template <class T, class Push, class Read>
T readInner(int index, T none, Push push, Read read)
{
    // The index counts from the bottom of the stack, so it still names the same argument after
    // results or the inner value have been pushed.
    const int at = argument(index);
    if (!at)
        return none;
    ScriptModuleCall& call = *current->call;
    push(call, at);
    T value = read(call);
    // Takes the inner value off again. Left on the stack, it would end up among the results.
    call.pop();
    return value;
}

template <class Push>
void result(Push push)
{
    // Each use must leave exactly one more value on the stack, as the count goes up by one
    // whatever push does.
    if (CallState* state = current) {
        push(*state->call);
        ++state->results;
    }
}

template <class T, class Push>
void resultTable(const char** keys, const T* values, int count, Push push)
{
    result([&](ScriptModuleCall& call) {
        call.newTable();
        // Null arrays or a count of 0 or less still return an empty table, so the script gets a
        // value in either case.
        for (int i = 0; keys && values && i < count; ++i) {
            if (!keys[i])
                continue;
            // setField takes the value from the top and stores it in the table below it, so the
            // table is on top again for the next round.
            push(call, values[i]);
            call.setField(keys[i]);
        }
    });
}

template <class T, class Push>
void resultArray(const T* values, int count, Push push)
{
    result([&](ScriptModuleCall& call) {
        call.newTable();
        for (int i = 0; values && i < count; ++i) {
            push(call, values[i]);
            // Lua arrays start at 1: values[0] is stored at index 1.
            call.setIndex(i + 1);
        }
    });
}

void pushInt(ScriptModuleCall& call, int value) { call.pushInteger(value); }
void pushDouble(ScriptModuleCall& call, double value) { call.pushNumber(value); }
// A null text is pushed as an empty string. lua_pushstring turns null into nil, and storing nil in
// a table would leave the key out or make a hole in an array.
void pushText(ScriptModuleCall& call, const char* value)
{
    if (value)
        call.pushString(value);
    else
        call.pushString("");
}

// The lambdas stored here capture nothing, as plain function pointers require. That is why the
// running call is found through the thread's current pointer and not through the table.
SCRIPT_MODULE_CALL makeHostTable()
{
    SCRIPT_MODULE_CALL t{};
    t.argument_count = []() -> int { return current ? current->arguments : 0; };
    t.argument_int = [](int i) -> int {
        return readArgument<int>(i, 0, [](ScriptModuleCall& c, int at) { return int(c.toInteger(at)); });
    };
    t.argument_double = [](int i) -> double {
        return readArgument<double>(i, 0.0, [](ScriptModuleCall& c, int at) { return c.toNumber(at); });
    };
    t.argument_string = [](int i) -> const char* {
        return readArgument<const char*>(i, nullptr, [](ScriptModuleCall& c, int at) { return c.toString(at); });
    };
    t.argument_data = [](int i) -> void* {
        return readArgument<void*>(i, nullptr, [](ScriptModuleCall& c, int at) { return c.toUserData(at); });
    };
    t.argument_field_int = [](int i, const char* key) -> int {
        // Checked before the stack is touched, since the key goes straight to the Lua side; a null
        // key reads as a missing argument does.
        if (!key)
            return 0;
        return readInner<int>(i, 0, [key](ScriptModuleCall& c, int at) { c.pushField(at, key); },
            [](ScriptModuleCall& c) { return int(c.toInteger(-1)); });
    };
    t.argument_field_double = [](int i, const char* key) -> double {
        if (!key)
            return 0.0;
        return readInner<double>(i, 0.0, [key](ScriptModuleCall& c, int at) { c.pushField(at, key); },
            [](ScriptModuleCall& c) { return c.toNumber(-1); });
    };
    t.argument_field_string = [](int i, const char* key) -> const char* {
        if (!key)
            return nullptr;
        return readInner<const char*>(i, nullptr, [key](ScriptModuleCall& c, int at) { c.pushField(at, key); },
            [](ScriptModuleCall& c) { return c.toString(-1); });
    };
    t.argument_array_size = [](int i) -> int {
        return readArgument<int>(i, 0, [](ScriptModuleCall& c, int at) { return int(c.length(at)); });
    };
    t.argument_array_int = [](int i, int k) -> int {
        // The module counts elements from 0 and Lua from 1, so k = 0 reads element 1.
        return readInner<int>(i, 0, [k](ScriptModuleCall& c, int at) { c.pushElement(at, k + 1); },
            [](ScriptModuleCall& c) { return int(c.toInteger(-1)); });
    };
    t.argument_array_double = [](int i, int k) -> double {
        return readInner<double>(i, 0.0, [k](ScriptModuleCall& c, int at) { c.pushElement(at, k + 1); },
            [](ScriptModuleCall& c) { return c.toNumber(-1); });
    };
    t.argument_array_string = [](int i, int k) -> const char* {
        return readInner<const char*>(i, nullptr, [k](ScriptModuleCall& c, int at) { c.pushElement(at, k + 1); },
            [](ScriptModuleCall& c) { return c.toString(-1); });
    };
    t.return_int = [](int v) { result([v](ScriptModuleCall& c) { c.pushInteger(v); }); };
    t.return_double = [](double v) { result([v](ScriptModuleCall& c) { c.pushNumber(v); }); };
    t.return_string = [](const char* v) { result([v](ScriptModuleCall& c) { pushText(c, v); }); };
    t.return_data = [](void* v) { result([v](ScriptModuleCall& c) { c.pushLightUserData(v); }); };
    t.return_table_int = [](const char** k, const int* v, int n) { resultTable(k, v, n, pushInt); };
    t.return_table_double = [](const char** k, const double* v, int n) { resultTable(k, v, n, pushDouble); };
    t.return_table_string = [](const char** k, const char** v, int n) { resultTable(k, v, n, pushText); };
    t.return_array_int = [](const int* v, int n) { resultArray(v, n, pushInt); };
    t.return_array_double = [](const double* v, int n) { resultArray(v, n, pushDouble); };
    t.return_array_string = [](const char** v, int n) { resultArray(v, n, pushText); };
    // Only records the text, with no effect on the running function. A second call replaces the
    // first text, and null clears it.
    t.set_error_text = [](const char* text) {
        if (current)
            current->error = text ? text : "";
    };
    t.argument_bool = [](int i) -> bool {
        return readArgument<bool>(i, false, [](ScriptModuleCall& c, int at) { return c.toBoolean(at); });
    };
    t.return_bool = [](bool v) { result([v](ScriptModuleCall& c) { c.pushBoolean(v); }); };
    return t;
}

} // namespace

SCRIPT_MODULE_CALL* ScriptModuleService::hostTable()
{
    // Built on first use and shared by calls on all threads, which works because it holds function
    // pointers and nothing about a call.
    static SCRIPT_MODULE_CALL table = makeHostTable();
    return &table;
}

ScriptModuleService::ScriptModuleService()
{
    auto* trust = ModuleService::get();
    // Without the module service no file can be confirmed, so the folder is not searched. Tables
    // can still be registered later.
    if (!trust)
        return;
    // The script folder itself, then each sub-folder one level down; a module in a
    // sub-folder is trusted under "<sub-folder>/<name>" but named by its stem alone.
    const std::u16string folder = System::FileName::expand(u"%Script%");
    // The folder itself comes before its sub-folders, so with "a.mod2" in both places the upper
    // one gets the name "a" and the other is refused as a duplicate.
    for (const auto& file : System::File::findFiles(folder + u"/*.mod2", &folder))
        if (const TrustedFile trusted = trust->confirmTrust(file.path))
            registerPlugin(trusted);
    for (const auto& sub : System::File::findDirectories(folder + u"/*")) {
        const std::u16string subName = System::FileName::getFileName(sub.path);
        const std::u16string subFolder = folder + u"/" + subName;
        for (const auto& file : System::File::findFiles(subFolder + u"/*.mod2", &subFolder))
            if (const TrustedFile trusted = trust->confirmTrust(file.path, subName))
                registerPlugin(trusted);
    }
}

ScriptModuleService::~ScriptModuleService() = default;

// Takes a maker instead of a finished module so that an exception from either constructor is
// caught here. The failure is shown in a box and the function returns normally, which lets the
// constructor's search go on with the next file.
void ScriptModuleService::add(const std::function<std::unique_ptr<ScriptModule>()>& make)
{
    constexpr const char* place = "Plugin::ScriptModuleService::registerPlugin";
    std::unique_ptr<ScriptModule> module;
    try {
        module = make();
    } catch (const std::exception& e) {
        System::showErrorBox(System::Utf8ToWide(System::formatNarrow("Failed to register script module.\n\n%s", e.what())));
        return;
    }
    const std::u16string name = module->getName();
    // The module had to be built to learn its name. On a duplicate it is destroyed on return, and
    // the one registered first stays.
    if (modules.count(name)) {
        System::showErrorBox(System::formatText("Failed to register script module. [%s]\n\n%s",
            System::WideToUtf8(name).c_str(), "A script module with the same name is already registered."));
        return;
    }
    // The pointer has to be read before the next line moves module away.
    order.push_back(module.get());
    modules.emplace(name, std::move(module));
    System::Log::infoWide(place, u"register script module [" + name + u"]");
}

void ScriptModuleService::registerPlugin(const TrustedFile& file)
{
    add([&] { return std::make_unique<ScriptModule>(file); });
}

void ScriptModuleService::registerPlugin(const SCRIPT_MODULE_TABLE* table, const std::u16string& ownerPath,
    PluginLibraryRef library)
{
    add([&] { return std::make_unique<ScriptModule>(table, ownerPath, library); });
}

// Null for an unknown name. The module stays owned by the map, so the caller must not delete it.
const ScriptModule* ScriptModuleService::findModule(const std::u16string& name) const
{
    auto found = modules.find(name);
    return found == modules.end() ? nullptr : found->second.get();
}

// Runs one function of a module with its own CallState and returns the number of pushed results
// with the error text. An error set by the module is returned in the outcome, whereas an exception
// from the guarded call is passed on to the caller.
ScriptModuleService::CallResult ScriptModuleService::callModuleFunction(const ScriptModule& module,
    const ScriptModule::Entry& entry, ScriptModuleCall& call)
{
    CallState state;
    state.call = &call;
    state.arguments = call.argumentCount();
    // Kept for nested calls: if a function with 2 arguments runs a script that calls another with
    // 1, the outer one must see its own 2 again afterwards.
    CallState* outer = current;
    current = &state;
    try {
        auto func = entry.func;
        callPluginFunction([&] { func(hostTable()); }, "entry.func", "Plugin::ScriptModuleService::callModuleFunction",
            module.getInformation(), module.getLibrary());
    } catch (...) {
        // state lives on this stack frame, so current must be put back on the way out of an
        // exception too, or it would point to a dead object.
        current = outer;
        throw;
    }
    current = outer;
    CallResult outcome;
    outcome.results = state.results;
    // Moved out after current is restored, when the host functions can no longer reach this state.
    outcome.error = std::move(state.error);
    return outcome;
}

} // namespace Plugin
