// Script modules: registration by name, and a call through the host's function table
// against a stand-in of the Lua stack.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OutputTestSupport.h"
#include "plugin/ModuleService.h"
#include "system/FilesTestSupport.h"
#include "system/Text.h"
#include "plugin/ScriptModuleService.h"

namespace fs = std::filesystem;
using OutputTest::ThreadLogCapture;

namespace {

// A Lua stack as far as module calls reach it: nil, numbers, texts, booleans, pointers and
// tables (of string keys and of indexes).
struct Table;
// Checks how script modules are registered, found by name and called, with a vector of tagged
// values in place of the Lua stack. A test fills a FakeStack with arguments, callModuleFunction
// runs a module function on it, and the function reads arguments and pushes results through the
// host's table. The results then lie above the arguments on the same stack, while the inspecting
// function leaves what it read in a global record that setup resets. The scan tests instead build
// a script folder from a sample module and let the service find it.
struct Value {
    enum Kind { Nil, Number, Text, Boolean, Data, TableValue } kind = Nil;
    double number = 0;
    std::string text;
    bool boolean = false;
    void* data = nullptr;
    // Copies of a Value share one table, so a table filled through the stack entry is also changed
    // for other holders. The shared pointer also allows Table to be incomplete here.
    std::shared_ptr<Table> table;

    Value() = default;
    Value(double n) : kind(Number), number(n) {}
    Value(std::string t) : kind(Text), text(std::move(t)) {}
    // A named function instead of a constructor: with Value(bool), a const char* would turn into a
    // boolean, since that conversion ranks ahead of the one to std::string.
    static Value of(bool b)
    {
        Value v;
        v.kind = Boolean;
        v.boolean = b;
        return v;
    }
    static Value of(void* p)
    {
        Value v;
        v.kind = Data;
        v.data = p;
        return v;
    }
    Value(std::shared_ptr<Table> t) : kind(TableValue), table(std::move(t)) {}
};
// String keys and indexes are kept apart, so the length of a table counts its indexed elements and
// ignores named fields.
struct Table {
    std::map<std::string, Value> fields;
    std::map<int, Value> elements;
};

// The bottom of the stack is the front of the vector. Reads of the wrong kind give 0 or null
// instead of converting, so a number is not readable as text.
class FakeStack : public Plugin::ScriptModuleCall {
public:
    std::vector<Value> stack;

    explicit FakeStack(std::vector<Value> arguments) : stack(std::move(arguments)) {}
    // Positive indexes count from 1 at the bottom and negative ones from the top: with three
    // values, 1 is stack[0] and -1 is stack[2]. The index must lie within the stack. The reference
    // is good only until the vector changes.
    const Value& at(int index) const
    {
        return index < 0 ? stack[stack.size() + size_t(index)] : stack[size_t(index - 1)];
    }
    // Pushed results count too, so this equals the number of arguments only while nothing has been
    // pushed on top.
    int argumentCount() override { return int(stack.size()); }
    long long toInteger(int i) override { return at(i).kind == Value::Number ? (long long)at(i).number : 0; }
    double toNumber(int i) override { return at(i).kind == Value::Number ? at(i).number : 0; }
    // The text belongs to the stack entry, so the pointer must not be used after the entry is
    // popped or the vector moves it.
    const char* toString(int i) override { return at(i).kind == Value::Text ? at(i).text.c_str() : nullptr; }
    void* toUserData(int i) override { return at(i).kind == Value::Data ? at(i).data : nullptr; }
    // Follows Lua's rule: nil and false are false, and other values are true, including the number
    // 0.
    bool toBoolean(int i) override { return at(i).kind == Value::Boolean ? at(i).boolean : at(i).kind != Value::Nil; }
    size_t length(int i) override { return at(i).kind == Value::TableValue ? at(i).table->elements.size() : 0; }
    // Pushes exactly one value, nil when the field or the table is missing, so the caller can pop
    // once in either case.
    void pushField(int i, const char* key) override
    {
        const Value& v = at(i);
        Value found;
        if (v.kind == Value::TableValue && v.table->fields.count(key))
            found = v.table->fields[key];
        // A copy is pushed, because v refers into the vector and push_back may move its elements.
        stack.push_back(found);
    }
    void pushElement(int i, int n) override
    {
        const Value& v = at(i);
        Value found;
        if (v.kind == Value::TableValue && v.table->elements.count(n))
            found = v.table->elements[n];
        stack.push_back(found);
    }
    void pop() override { stack.pop_back(); }
    void pushInteger(long long v) override { stack.emplace_back(double(v)); }
    void pushNumber(double v) override { stack.emplace_back(v); }
    void pushString(const char* v) override { stack.emplace_back(std::string(v)); }
    void pushLightUserData(void* v) override { stack.push_back(Value::of(v)); }
    void pushBoolean(bool v) override { stack.push_back(Value::of(v)); }
    void newTable() override { stack.emplace_back(std::make_shared<Table>()); }
    // Expects the value on top and its table just below. It pops the value and leaves the table on
    // top, ready for the next field: table, 2.5 becomes table with h = 2.5.
    void setField(const char* key) override
    {
        Value v = stack.back();
        stack.pop_back();
        stack.back().table->fields[key] = v;
    }
    // Same stack order as setField, with the value stored under the index as given, so the caller
    // supplies Lua's counting from 1.
    void setIndex(int n) override
    {
        Value v = stack.back();
        stack.pop_back();
        stack.back().table->elements[n] = v;
    }
};

// What the module functions saw.
struct Seen {
    int count = -1;
    int first = -1;
    std::string text;
    int outside = -1;
    // Starts as a non-null pointer because the test expects null; a function that never ran would
    // otherwise pass.
    const char* missing = "unset";
    int field = 0;
    std::string element;
    int size = 0;
} seen;

// Expects a number, a text and a table. Module functions are plain function pointers that receive
// just the call, so what they see goes into the global record.
void inspect(SCRIPT_MODULE_CALL* call)
{
    seen.count = call->argument_count();
    seen.first = call->argument_int(0);
    // A std::string must not be built from a null pointer, so a missing text is recorded as a
    // marker.
    seen.text = call->argument_string(1) ? call->argument_string(1) : "(null)";
    seen.outside = call->argument_int(5);
    seen.missing = call->argument_string(-1);
    seen.field = call->argument_field_int(2, "x");
    // Array positions count from 0 here, so position 1 is the element with Lua index 2.
    seen.element = call->argument_array_string(2, 1) ? call->argument_array_string(2, 1) : "(null)";
    seen.size = call->argument_array_size(2);
}

void twoResults(SCRIPT_MODULE_CALL* call)
{
    call->return_int(7);
    call->return_int(8);
}

void tables(SCRIPT_MODULE_CALL* call)
{
    // A null array of size 0 still produces a result, an empty table, which is why the test counts
    // three results.
    call->return_array_int(nullptr, 0);
    const int values[] = {4, 5};
    call->return_array_int(values, 2);
    // The null key drops its value 9 as well; "w" and "h" keep 1.5 and 2.5, so the pairing by
    // position is not shifted.
    const char* keys[] = {"w", nullptr, "h"};
    const double sizes[] = {1.5, 9, 2.5};
    call->return_table_double(keys, sizes, 3);
}

// Pushes a result before the error, so the call has to count as failed even though something was
// returned. The percent sign would show if the text were used as a format.
void failing(SCRIPT_MODULE_CALL* call)
{
    call->return_int(1);
    call->set_error_text("100% wrong");
}

void crashing(SCRIPT_MODULE_CALL*) { std::raise(SIGSEGV); }

// The entry with a null name ends the list and is not itself listed as a function.
SCRIPT_MODULE_ENTRY entries[] = {{u"inspect", &inspect}, {u"two", &twoResults}, {u"tables", &tables},
    {u"failing", &failing}, {u"crash", &crashing}, {nullptr, nullptr}};
SCRIPT_MODULE_TABLE moduleTable{u"test module 1.0", entries};

class ScriptModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The record is global and would otherwise carry values over from the test before.
        seen = {};
        // The module's name comes from the path: folder and extension are dropped, so
        // "/plugins/tools.tvx2" is found as "tools".
        service.registerPlugin(&moduleTable, u"/plugins/tools.tvx2");
        module = service.findModule(u"tools");
        ASSERT_TRUE(module);
    }
    Plugin::ScriptModuleService::CallResult call(const char* name, FakeStack& stack)
    {
        const Plugin::ScriptModule::Entry* entry = module->findEntry(name);
        EXPECT_TRUE(entry) << name;
        return Plugin::ScriptModuleService::callModuleFunction(*module, *entry, stack);
    }

    Plugin::ScriptModuleService service{Plugin::ScriptModuleService::NoScan{}};
    // Points at a module held by the service, which is why a later lookup can be compared by
    // address.
    const Plugin::ScriptModule* module = nullptr;
};

} // namespace

TEST_F(ScriptModuleTest, ModuleIsNamedByTheFileStemAndListsItsFunctions)
{
    EXPECT_EQ(module->getInformation(), u"test module 1.0");
    std::vector<std::string> names;
    for (const auto& entry : module->getEntries())
        names.push_back(entry.nameUtf8);
    EXPECT_EQ(names, (std::vector<std::string>{"inspect", "two", "tables", "failing", "crash"}));

    ThreadLogCapture log;
    // Another folder and another extension but the same stem, so it collides with the module from
    // setup. The first registration stays, at the same address.
    service.registerPlugin(&moduleTable, u"/other/tools.mod2");
    EXPECT_TRUE(log.has("Failed to register script module. [tools]"));
    EXPECT_EQ(service.findModule(u"tools"), module);
    // Lookup by name distinguishes upper and lower case.
    EXPECT_EQ(service.findModule(u"Tools"), nullptr);
}

TEST_F(ScriptModuleTest, ArgumentsAreReadByIndexFromZero)
{
    auto table = std::make_shared<Table>();
    table->fields["x"] = 12.0;
    // Index 2 is set before index 1 to show that the index, not the order of insertion, decides
    // which element is read.
    table->elements[2] = std::string("second");
    table->elements[1] = std::string("first");
    FakeStack stack({1.0, std::string("a"), table});
    auto result = call("inspect", stack);
    EXPECT_EQ(result.results, 0);
    EXPECT_FALSE(result.failed());
    EXPECT_EQ(seen.count, 3);
    EXPECT_EQ(seen.first, 1);
    EXPECT_EQ(seen.text, "a");
    EXPECT_EQ(seen.outside, 0);
    EXPECT_EQ(seen.missing, nullptr);
    EXPECT_EQ(seen.field, 12);
    EXPECT_EQ(seen.element, "second");
    EXPECT_EQ(seen.size, 2);
    // Reading fields and elements leaves the stack as it was.
    EXPECT_EQ(stack.stack.size(), 3u);
}

TEST_F(ScriptModuleTest, ResultsAreCountedAsPushed)
{
    FakeStack stack({});
    EXPECT_EQ(call("two", stack).results, 2);
    EXPECT_EQ(stack.stack[0].number, 7.0);

    FakeStack tableStack({});
    // Stops the test when a table is missing, because the lines below index the stack by position.
    ASSERT_EQ(call("tables", tableStack).results, 3);
    EXPECT_TRUE(tableStack.stack[0].table->elements.empty());
    // The second number of the C array, 5, lands at Lua index 2.
    EXPECT_EQ(tableStack.stack[1].table->elements[2].number, 5.0);
    const auto& sizes = tableStack.stack[2].table->fields;
    EXPECT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes.at("h").number, 2.5);
}

// The error text goes back as it is (the engine raises it as "%s"), the results are to be
// dropped.
TEST_F(ScriptModuleTest, ErrorTextEndsTheCall)
{
    FakeStack stack({});
    auto result = call("failing", stack);
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.error, "100% wrong");
}

// Every call has its own state: calls on two threads at once never see each other's
// arguments.
TEST_F(ScriptModuleTest, CallsOnSeveralThreadsKeepTheirOwnState)
{
    // Static, so the entries are still there when the test body has returned and the fixture's
    // service is being destroyed.
    static SCRIPT_MODULE_ENTRY echo[] = {{u"echo",
                                             [](SCRIPT_MODULE_CALL* c) {
                                                 // Yielding before the arguments are read stretches
                                                 // each call, so calls on different threads overlap
                                                 // and shared state would show.
                                                 for (int i = 0; i < 200; ++i)
                                                     std::this_thread::yield();
                                                 c->return_int(c->argument_int(0) + c->argument_count());
                                             }},
        {nullptr, nullptr}};
    static SCRIPT_MODULE_TABLE echoTable{u"echo", echo};
    // Registered and looked up before the threads start, so they share just the finished module.
    service.registerPlugin(&echoTable, u"/plugins/echo.tvx2");
    const Plugin::ScriptModule* echoModule = service.findModule(u"echo");
    ASSERT_TRUE(echoModule);
    // One counter for each thread, so the threads need no lock; the counters are read after the
    // joins.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Both the number of arguments and their value depend on the thread. For t = 2 and
                // i = 5 there are three arguments of 2005, and the echo must return 2005 + 3 =
                // 2008, so state from another thread gives a wrong sum.
                std::vector<Value> arguments(size_t(t + 1), Value(double(t * 1000 + i)));
                FakeStack stack(arguments);
                auto result = Plugin::ScriptModuleService::callModuleFunction(*echoModule,
                    echoModule->getEntries()[0], stack);
                if (result.results != 1 || stack.stack.back().number != double(t * 1000 + i + t + 1))
                    ++wrong[size_t(t)];
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST_F(ScriptModuleTest, FaultInsideAModuleFailsTheCall)
{
    FakeStack stack({});
    ThreadLogCapture log;
    // The signal raised in the module arrives here as an exception, so the test process goes on.
    EXPECT_THROW(call("crash", stack), std::runtime_error);
    EXPECT_TRUE(log.has("entry.func() structured exception in Plugin::ScriptModuleService::callModuleFunction()"));
    // The next call finds no state left behind.
    FakeStack next({});
    EXPECT_EQ(call("two", next).results, 2);
}

// The script folder's scan: a module at the top and one in a sub-folder, asked about by
// their keys; the same stem twice is refused as a duplicate, the first one kept.
class ScriptModuleScanTest : public FilesTest::FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        // The module service has to exist before its question can be replaced, and the replacement
        // must be in place before a scan asks it.
        Plugin::ModuleService::acquire();
        Plugin::ModuleService::get()->question = [this](const std::u16string& key, const std::u16string&, bool) {
            asked.push_back(System::WideToUtf8(key));
            return true;
        };
    }
    void TearDown() override
    {
        // Released before the folder is torn down; the question also holds a pointer to this
        // fixture.
        Plugin::ModuleService::release();
        FolderTest::TearDown();
    }
    // Copies the same sample module to the given path under the script folder, so the tests vary
    // just name and depth.
    void place(const std::string& relative)
    {
        const fs::path target = fs::path(data) / "Script" / relative;
        fs::create_directories(target.parent_path());
        // Whatever the umask: a folder others can write would be refused.
        for (fs::path folder = target.parent_path(); folder != fs::path(data); folder = folder.parent_path())
            fs::permissions(folder, fs::perms::owner_all);
        fs::copy_file(fs::path(TARVOK2_SAMPLE_DIR) / "module_sample.mod2", target);
        fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    }
    std::vector<std::string> asked;
};

TEST_F(ScriptModuleScanTest, ModulesOfTheFolderAndItsSubFoldersAreTrustedByKey)
{
    place("module_sample.mod2");
    place("Tools/module_sample.mod2");
    // Two folders down, and absent from the expected questions: the scan goes one level below the
    // script folder and no deeper.
    place("Tools/Deeper/other.mod2");
    ThreadLogCapture log;
    // Constructed without NoScan, so the scan takes place here, after the files are placed and the
    // log capture has begun.
    Plugin::ScriptModuleService service;
    // The key is the path relative to the script folder with a backslash between the parts, and
    // the top folder comes first. The second file is asked about too, although its registration is
    // then refused for the repeated stem.
    EXPECT_EQ(asked, (std::vector<std::string>{"module_sample.mod2", "Tools\\module_sample.mod2"}));
    EXPECT_TRUE(log.has("register script module [module_sample]"));
    EXPECT_TRUE(log.has("Failed to register script module. [module_sample]"));
    const Plugin::ScriptModule* module = service.findModule(u"module_sample");
    ASSERT_TRUE(module);
    EXPECT_EQ(module->getInformation(), u"module_sample 1.0");
    ASSERT_TRUE(module->findEntry("sum"));

    // The sample's functions through the host table.
    FakeStack stack({1.0, 2.5, 4.0});
    auto result = Plugin::ScriptModuleService::callModuleFunction(*module, *module->findEntry("sum"), stack);
    ASSERT_EQ(result.results, 1);
    // 1 + 2.5 + 4 = 7.5, pushed above the three arguments and therefore read from the top.
    EXPECT_EQ(stack.stack.back().number, 7.5);
    FakeStack none({});
    // The percent sign at the end must come back unchanged from a loaded module as well.
    EXPECT_EQ(Plugin::ScriptModuleService::callModuleFunction(*module, *module->findEntry("fail"), none).error,
        "module_sample failed at 100%");
}
