// The text forms of effect items and movements as project and legacy object files hold
// them: one item of a real built-in effect reads the text (current, legacy object or
// legacy colour form). A text the item accepted is written again, and what it writes must
// read back to the same text.
#include <cstdlib>
#include <exception>
#include <utility>
#include <vector>

#include "FuzzRegistry.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"
#include "effect/EffectItemNumber.h"

namespace {

struct Target {
    std::u16string effect;
    const Effect::EffectItem* item;
};

std::vector<std::shared_ptr<Effect::EffectBase>>& effects()
{
    static std::vector<std::shared_ptr<Effect::EffectBase>> list;
    return list;
}

std::vector<Target>& targets()
{
    static std::vector<Target> list;
    return list;
}

[[noreturn]] void fail(const char* what, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", what, text.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize();
    Fuzz::startRegistry(argc, argv);
    auto* service = Effect::EffectService::get();
    for (const Effect::EffectKind* kind : Fuzz::builtinEffects()) {
        std::shared_ptr<Effect::EffectBase> effect;
        try {
            effect = service->createEffect(kind->name);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "effect %s not made: %s\n", System::WideToUtf8(kind->name).c_str(), e.what());
            continue;
        }
        for (const Effect::EffectItem* item : effect->items)
            targets().push_back({effect->name, item});
        effects().push_back(std::move(effect));
    }
    if (!Fuzz::seedFolder().empty()) {
        // Each item's own text, and the movements on every number item.
        for (size_t i = 0; i < targets().size(); ++i) {
            const Effect::EffectItem& item = *targets()[i].item;
            const std::string head{char(i & 0xff), char(i >> 8), '\0'};
            Fuzz::writeSeed("item" + std::to_string(i), head + item.toString());
            if (item.kind == Effect::kItemNumber && i % 8 == 0)
                for (size_t m = 0; m < std::size(Fuzz::kMovementTexts); ++m)
                    Fuzz::writeSeed("item" + std::to_string(i) + "-" + std::to_string(m), head + Fuzz::kMovementTexts[m]);
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Input input(data, size);
    const Target& target = targets()[input.u16() % targets().size()];
    const uint8_t mode = input.byte();
    const std::string_view text = input.remaining();
    auto item = target.item->clone();
    try {
        switch (mode % 4) {
        case 0:
            item->fromString(text);
            break;
        case 1:
        case 2:
            item->fromPloString(text, item->name, target.effect, mode % 4 == 2);
            break;
        case 3:
            item->fromLegacyColorString(text);
            break;
        }
    } catch (const std::exception&) {
        return 0;
    }
    const std::string written = item->toString();
    auto again = target.item->clone();
    try {
        again->fromString(written);
    } catch (const std::exception& e) {
        fail("a written text does not read back", written + " (" + e.what() + ")");
    }
    if (again->toString() != written)
        fail("a written text reads back differently", written + " -> " + again->toString());
    return 0;
}
