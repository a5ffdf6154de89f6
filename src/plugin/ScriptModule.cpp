/*
 * Fills a script module from a plugin's function table. Both constructors first take hold of the
 * library, then run initializeScriptModule under callPluginFunction, because the table being read
 * is plugin memory. Names and texts are copied, but the function pointers still lead into the
 * library, which the module therefore keeps for its whole life.
 */
#include "plugin/ScriptModule.h"

#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Text.h"

namespace Plugin {
namespace {

constexpr size_t kMaxEntries = 4096;
constexpr const char* kPlace = "Plugin::ScriptModule::ScriptModule";

} // namespace

ScriptModule::ScriptModule(const SCRIPT_MODULE_TABLE* table, const std::u16string& ownerPath, PluginLibraryRef owner)
    : library(std::move(owner))
{
    // library is already set here, since initializeScriptModule passes it on with each text it
    // copies.
    callPluginFunction([&] { initializeScriptModule(*this, table, ownerPath); }, "initializeScriptModule", kPlace,
        ownerPath, library.get());
}

ScriptModule::ScriptModule(const TrustedFile& file)
    : library(PluginLibrary::load(file, kPlace, "Plugin::ScriptModule::~ScriptModule"))
{
    const std::u16string& path = file.path;
    const auto* table = library->getTable<SCRIPT_MODULE_TABLE>("GetScriptModuleTable",
        "(SCRIPT_MODULE_TABLE * (*)())proc", kPlace);
    callPluginFunction([&] { initializeScriptModule(*this, table, path); }, "initializeScriptModule", kPlace, path,
        library.get());
}

ScriptModule::~ScriptModule() = default;

// Compares in table order, so the first of two equal names wins. The pointer leads into entries
// and holds until that vector changes.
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
    // The name is set before the entries are read, so a table that fails later leaves a partly
    // filled module; in the constructors the exception then discards it.
    module.name = System::FileName::getBaseName(System::FileName::expand(path));
    module.information = copyPluginText(table->information, place, path, module.library.get());
    module.entries.clear();
    // An entry with a null name ends the table, and a null function array gives a module without
    // entries.
    for (size_t i = 0; table->functions && table->functions[i].name; ++i) {
        // Bounds the walk over an array without its end mark: 4096 entries are accepted, a further
        // one throws.
        if (i == kMaxEntries)
            throw System::Exception::make(place, "too many module functions");
        Entry entry;
        entry.name = copyPluginText(table->functions[i].name, place, path, module.library.get());
        // Converted once here, so findEntry can compare with a script's key directly.
        entry.nameUtf8 = System::WideToUtf8(entry.name);
        entry.func = table->functions[i].func;
        if (!entry.func)
            throw System::Exception::make(place, "module function not found", entry.nameUtf8.c_str());
        module.entries.push_back(std::move(entry));
    }
}

} // namespace Plugin

