#pragma once
// The definition record of a built-in effect kind: its registry name, its place in the fixed
// registration order (1 is registered first, right after the movements) and the function
// that registers its class. Each kind's source file ends with its record; the two effect
// libraries list their records in catalogue functions that the program hands to the
// registry, so nothing depends on static initialisers surviving the link.
#include <cstdint>
#include <vector>

namespace Effect {

class EffectService;

struct EffectKind {
    int32_t place;
    const char16_t* name;
    void (*registerKind)(EffectService& service);
};

// Every built-in kind the program offers, in any order; the registry sorts them by place.
using EffectCatalogue = std::vector<const EffectKind*>;

} // namespace Effect
