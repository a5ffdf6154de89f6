#pragma once
// One script module: native functions a script reaches through obj.module(name). The name
// is the stem of the library's file (or of the general plugin that registered the table);
// the functions are copied from the module's table when it loads.
#include <memory>
#include <string>
#include <vector>

#include "plugin/SdkStandIn.h"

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
    ScriptModule(const SCRIPT_MODULE_TABLE* table, const std::u16string& ownerPath, std::shared_ptr<void> library);
    // Loads the library at path and takes its table.
    explicit ScriptModule(const std::u16string& path);
    ~ScriptModule();
    ScriptModule(const ScriptModule&) = delete;
    ScriptModule& operator=(const ScriptModule&) = delete;

    const std::u16string& getName() const { return name; }
    const std::u16string& getInformation() const { return information; }
    const std::vector<Entry>& getEntries() const { return entries; }
    // The entry of that name, or null.
    const Entry* findEntry(const std::string& nameUtf8) const;

    // Name from the path's stem, information and entries copied from the table.
    static void initializeScriptModule(ScriptModule& module, const SCRIPT_MODULE_TABLE* table,
        const std::u16string& path);

private:
    ScriptModule() = default;

    std::u16string name;
    std::u16string information;
    std::vector<Entry> entries;
    std::shared_ptr<void> library;
};

} // namespace Plugin
