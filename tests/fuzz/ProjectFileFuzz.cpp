// Project files: read as the program reads a .tvp2 file, loaded into a project
// over the real effect registry (so every effect's item texts are read too), then saved
// and read back.
#include <exception>

#include <cstdlib>

#include "FuzzRegistry.h"
#include "edit/Project.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "system/File.h"
#include "system/IniFile.h"

namespace {

// One project per built-in effect: an object of it with a key point in the middle, its
// numbers moving in turn by every movement, as the program saves it.
void writeSeeds()
{
    size_t movement = 0;
    for (const Effect::EffectKind* kind : Fuzz::builtinEffects()) {
        Edit::Project project;
        auto scene = project.getOrCreateScene(0);
        try {
            auto& object = scene->createObjectWithEffect(kind->name, 0, 0, 29);
            object->addSection(15, nullptr);
            for (auto& effect : object->effects)
                for (Effect::EffectItem* item : effect->items)
                    if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) {
                        try {
                            number->fromString(Fuzz::kMovementTexts[movement++ % std::size(Fuzz::kMovementTexts)]);
                            number->resizeValues(3);
                        } catch (const std::exception&) {
                        }
                    }
            scene->rebuild();
            const std::u16string file = Fuzz::wide(Fuzz::path("seed.tvp2"));
            project.save(file);
            std::string bytes;
            System::File::readBytes(file, bytes);
            Fuzz::writeSeed(System::WideToUtf8(kind->name) + ".tvp2", bytes);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "no seed for %s: %s\n", System::WideToUtf8(kind->name).c_str(), e.what());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize();
    Fuzz::startRegistry(argc, argv);
    if (!Fuzz::seedFolder().empty()) {
        writeSeeds();
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Read from a file, as the program opens one: the checks of the file as a whole (no
    // project at all, a last line cut short) run before the sections are read.
    const std::u16string input =
        Fuzz::wide(Fuzz::writeFile("input.tvp2", std::string_view(reinterpret_cast<const char*>(data), size)));
    Edit::Project project;
    try {
        project.load(input);
    } catch (const std::exception&) {
        return 0;
    }
    const std::u16string saved = Fuzz::wide(Fuzz::path("saved.tvp2"));
    try {
        project.save(saved);
    } catch (const std::exception&) {
        return 0;
    }
    Edit::Project again;
    try {
        again.load(saved);
    } catch (const std::exception&) {
    }
    return 0;
}
