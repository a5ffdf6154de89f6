#pragma once
// What a script run needs of the script effect or movement it belongs to: the script's name
// (the source of every log line the run writes), the folder of its file, its text and the
// engine that runs it.
#include <cstdint>
#include <memory>
#include <string>

namespace Plugin {
class ScriptPlugin;
}

namespace Effect {

// Where a script comes from decides the Lua state a run gets. A script file the trust list
// accepted runs in a pool state with every library. Lua that arrives with a project runs in
// a restricted state of its own, which keeps the date and the clock of the operating-system
// library where the script would otherwise have had a pool state (text blocks, values,
// script files not trusted); the script-control filter's state has no such library at all.
enum class ScriptOrigin : uint8_t { kTrustedFile, kProject, kScriptControl };

struct ScriptSource {
    std::u16string name;
    std::u16string information;
    std::u16string folder;
    std::string text; // UTF-8
    std::shared_ptr<Plugin::ScriptPlugin> engine;
};

} // namespace Effect
