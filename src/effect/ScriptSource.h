#pragma once
// What a script run needs of the script effect or movement it belongs to: the script's name
// (the source of every log line the run writes), the folder of its file, its text and the
// engine that runs it.
#include <memory>
#include <string>

namespace Plugin {
class ScriptPlugin;
}

namespace Effect {

struct ScriptSource {
    std::u16string name;
    std::u16string information;
    std::u16string folder;
    std::string text; // UTF-8
    std::shared_ptr<Plugin::ScriptPlugin> engine;
};

} // namespace Effect
