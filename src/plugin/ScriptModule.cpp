#include "plugin/ScriptModule.h"

#include "plugin/PluginTableText.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Text.h"

namespace Plugin {
namespace {

constexpr size_t kMaxEntries = 4096;

} // namespace

ScriptModule::ScriptModule(const SCRIPT_MODULE_TABLE* table, const std::u16string& ownerPath,
    std::shared_ptr<void> owner)
    : library(std::move(owner))
{
    callPluginFunction([&] { initializeScriptModule(*this, table, ownerPath); }, "initializeScriptModule",
        "Plugin::ScriptModule::ScriptModule", ownerPath);
}

ScriptModule::~ScriptModule() = default;

const ScriptModule::Entry* ScriptModule::findEntry(const std::string& key) const
{
    for (const Entry& entry : entries)
        if (entry.nameUtf8 == key)
            return &entry;
    return nullptr;
}

void ScriptModule::initializeScriptModule(ScriptModule& module, const SCRIPT_MODULE_TABLE* table,
    const std::u16string& path)
{
    constexpr const char* place = "Plugin::ScriptModule::initializeScriptModule";
    if (!table)
        throw System::Exception::make(place, "script module table not found");
    module.name = System::FileName::getBaseName(System::FileName::expand(path));
    module.information = TableText::copy(table->information);
    module.entries.clear();
    for (size_t i = 0; table->functions && table->functions[i].name; ++i) {
        if (i == kMaxEntries)
            throw System::Exception::make(place, "too many module functions");
        Entry entry;
        entry.name = TableText::copy(table->functions[i].name);
        entry.nameUtf8 = System::WideToUtf8(entry.name);
        entry.func = table->functions[i].func;
        if (!entry.func)
            throw System::Exception::make(place, "module function not found", entry.nameUtf8.c_str());
        module.entries.push_back(std::move(entry));
    }
}

} // namespace Plugin

namespace Plugin {
ScriptModule::ScriptModule(const std::u16string&) { throw System::Exception::make("Plugin::ScriptModule::ScriptModule", "not implement."); }
}
