#pragma once
// Connects the effect framework's script effects and script movements to the engines of
// the script service for as long as it lives: the engine of a key, and one run.
namespace Plugin {

class ScriptService;

class ScriptEngineBinding {
public:
    explicit ScriptEngineBinding(ScriptService& service);
    ~ScriptEngineBinding();
    ScriptEngineBinding(const ScriptEngineBinding&) = delete;
    ScriptEngineBinding& operator=(const ScriptEngineBinding&) = delete;
};

} // namespace Plugin
