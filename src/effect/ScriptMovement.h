#pragma once
// A movement defined by a script file: its header directives set the movement's options,
// its text runs on every evaluation and returns the value.
#include <functional>
#include <memory>
#include <optional>

#include "effect/MovementBase.h"
#include "effect/ScriptSource.h"

namespace Plugin {
class ScriptPlugin;
}

namespace Effect {

class ScriptMovement : public MovementBase {
public:
    explicit ScriptMovement(std::u16string name);

    // The script's name (the movement's name points into it), folder, text and engine.
    ScriptSource script;

    // Reads the header directives; label receives the "--label" text when given.
    void makeScriptParams(std::u16string* label, std::optional<std::string> engineKey);
    // Never throws: a failing script logs "script exception: %s" and gives 0.
    double getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame& frame) const override;

    // What the script engine provides: the engine for a key (none: the default engine;
    // an unknown key throws "not found script plugin."), and one run of a movement script.
    struct Engine {
        std::function<std::shared_ptr<Plugin::ScriptPlugin>(const std::optional<std::string>& key)> find;
        std::function<double(const ScriptMovement& movement, const EffectItemNumber& item, const SectionTime& time,
            const ObjectFrame& frame)> run;
    };
    static void setEngine(Engine engine);
};

} // namespace Effect
