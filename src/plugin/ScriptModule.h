#pragma once
// One script module: native functions a script reaches through obj.module(name). The name
// is the stem of the library's file (or of the general plugin that registered the table);
// the functions are copied from the module's table when it loads.
#include <memory>
#include <string>
#include <vector>

#include "plugin/PluginLibrary.h"
#include "tarvok2_plugin.h"

namespace Plugin {

class ScriptModule {
public:
    struct Entry {
        std::u16string name;
        std::string nameUtf8; // the key in the table obj.module returns
        void (*func)(SCRIPT_MODULE_CALL*) = nullptr;
    };

    // A table registered by a general plugin whose library lies at ownerPath; library keeps
    // that plugin's code loaded.
    ScriptModule(const SCRIPT_MODULE_TABLE* table, const std::u16string& ownerPath, PluginLibraryRef library);
    // Loads the library at path and takes its table.
    explicit ScriptModule(const TrustedFile& file);
    ~ScriptModule();
    ScriptModule(const ScriptModule&) = delete;
    ScriptModule& operator=(const ScriptModule&) = delete;

    const std::u16string& getName() const { return name; }
    const std::u16string& getInformation() const { return information; }
    const std::vector<Entry>& getEntries() const { return entries; }
    PluginLibrary* getLibrary() const { return library.get(); }
    // The entry of that name, or null.
    const Entry* findEntry(const std::string& nameUtf8) const;

    // Name from the path's stem, information and entries copied from the table.
    static void initializeScriptModule(ScriptModule& module, const SCRIPT_MODULE_TABLE* table,
        const std::u16string& path);

private:
    PluginLibraryRef library;
    std::u16string name;
    std::u16string information;
    std::vector<Entry> entries;
};

} // namespace Plugin
