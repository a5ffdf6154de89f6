#pragma once
// The menu entry of one object or effect alias file in "%Alias%". Its media and object kind
// are those of the effect that the file's first effect section names, read when first
// asked and read again on every ask until the file could be read.
#include <functional>

#include "effect/EffectMenuDefine.h"

namespace Effect {

class EffectDefine;

class AliasDefine : public EffectMenuDefine {
public:
    // Finds the definition of an effect name; null when there is none.
    using EffectFinder = std::function<EffectDefine*(std::u16string_view name)>;

    // extension: "object" or "effect"; kind: 100 or 101.
    AliasDefine(std::u16string name, std::u16string extension, uint8_t kind, int32_t order, EffectFinder finder);

    const std::u16string& getName() const override { return name; }
    uint8_t getType() const override { return kind; }
    uint8_t getMedia() override;
    uint8_t getObjectKind() override;
    bool isDefineOf(const EffectBase&) const override { return false; }

    const std::u16string& getExtension() const { return extension; }
    // "%Alias%/<name>.<extension>", expanded.
    std::u16string getFilePath() const;

private:
    void readMedia();

    std::u16string name;
    std::u16string extension;
    uint8_t kind;
    uint8_t media = 0;
    uint8_t objectKind = 0;
    EffectFinder finder;
};

} // namespace Effect
