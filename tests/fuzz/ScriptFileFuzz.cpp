// Script files as the script folder holds them (new and legacy kinds, installation files of
// several "@name" scripts): split into scripts, then each script's header directives read
// onto a fresh effect of its kind, or onto a movement. Nothing is registered, so every input
// starts from the same registry. The first byte chooses the kind, legacy text (CP932) and
// the installation form.
#include <memory>
#include <optional>
#include <string>

#include "FuzzRegistry.h"
#include "effect/ScriptEffect.h"
#include "effect/ScriptFileParser.h"
#include "effect/ScriptMovement.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize();
    Fuzz::startRegistry(argc, argv);
    return 0;
}

namespace {

std::shared_ptr<Effect::ScriptEffect> makeEffect(int kind, const std::u16string& name)
{
    switch (kind) {
    case 0:
        return std::make_shared<Effect::ScriptInput>(name);
    case 1:
        return std::make_shared<Effect::ScriptFilter>(name);
    case 2:
        return std::make_shared<Effect::CameraScript>(name);
    default:
        return std::make_shared<Effect::SceneChangeScript>(name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kExtensions[] = {"obj2", "anm2", "cam2", "scn2", "tra2"};
    Fuzz::Input input(data, size);
    const uint8_t choice = input.byte();
    const int kind = choice % 5;
    const bool legacy = (choice & 0x08) != 0;
    const bool installation = (choice & 0x10) != 0;
    std::string extension = kExtensions[kind];
    if (legacy)
        extension.pop_back();
    const std::string path = Fuzz::writeFile("fuzz." + extension, input.remaining());
    const std::optional<std::string> engineKey =
        legacy ? std::optional<std::string>("lua") : std::optional<std::string>();
    try {
        for (const Effect::ScriptEntry& entry :
            Effect::ScriptFileParser::loadScriptFile(Fuzz::wide(path), legacy, installation)) {
            std::u16string label;
            if (kind == 4) {
                Effect::ScriptMovement movement(entry.name);
                movement.script.text = entry.text;
                movement.makeScriptParams(&label, engineKey);
            } else {
                makeEffect(kind, entry.name)->setScript(entry, Fuzz::wide(Fuzz::folderPath()), &label, engineKey);
            }
        }
    } catch (const std::exception&) {
        // A refused file is reported as an exception, as the registry's walk reports it.
    }
    return 0;
}
